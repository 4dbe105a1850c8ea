// Fields, header and format chosen by name in the settings view, as both front ends' options ask.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Foundation/Result.h"
#include "Settings/Outcome.h"

namespace Settings {

class SettingsDriver;

/// What a front end's options ask of the settings view. Names come from the user, so one the
/// plug-in does not offer is a usage error; defaults come from the front end, so one it lacks is a
/// failure. What is left empty stays as the plug-in has it.
struct SettingsChoice {
    /// Fields as a comma-separated list of names (see fieldsNamed), in the order of the columns.
    std::optional<std::string> fieldNames;
    /// Without names: every field in the catalogue's order, the same in every language (allFields),
    /// else the fields with these keys.
    bool allFields = false;
    std::vector<std::string> defaultFieldKeys;
    /// A format by its extension or description, as the user names it, else the front end's default.
    std::optional<std::string> formatName;
    std::optional<std::string> defaultFormatName;
    std::optional<bool> header;
};

/// Works the settings view as choice asks: names are all matched before anything is clicked, so a
/// usage error leaves the view untouched. The failure to end with when something could not be chosen.
Foundation::Result<void, Failure> applyChoice(SettingsDriver& settings, const SettingsChoice& choice);

}  // namespace Settings
