// The choice the dialog remembers from one start to the next: fields in their order, header row,
// format, the dialog's own choices (only recorded values, the keyword separator), and where the photos
// came from.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "Settings/FieldNames.h"

namespace Settings {
class SettingsDriver;
}

namespace GuiHost {

/// Where the choice is kept, in QSettings' terms: the desktop's configuration folder
/// ($XDG_CONFIG_HOME or ~/.config), then gleanery/gleanery-gui.conf.
inline constexpr const char* kSettingsOrganization = "gleanery";
inline constexpr const char* kSettingsApplication = "gleanery-gui";

/// Remembers what the settings view shows now: the chosen fields' keys in their order, whether the
/// header box is ticked, and the picked format's extension (names that do not depend on the
/// language). formats are the settings' formats() in menu order.
void rememberChoice(Settings::SettingsDriver& settings, const Settings::FormatList& formats);

/// Works the settings view as a user would to show the remembered choice: chooses the fields in
/// their order, ticks or clears the header box and picks the format. A field or format the plug-in
/// no longer offers is left out without a word; what was never remembered stays as the plug-in has it.
void replayChoice(Settings::SettingsDriver& settings, const Settings::FormatList& formats);

/// Remembers whether only what the photos record is exported (the dialog's check box).
void rememberRecordedOnly(bool recordedOnly);
/// Whether only recorded values were chosen last; false when that was never remembered.
bool rememberedRecordedOnly();

/// Remembers the keyword separator the dialog's own choice shows.
void rememberKeywordSeparator(const std::string& separator);

/// The remembered keyword separator; none when none was remembered or the one kept cannot stand
/// between keywords (see Settings::keywordSeparatorProblem).
std::optional<std::string> rememberedKeywordSeparator();

/// Where the photos came from: "folders", or a library's application ("digikam", "shotwell",
/// "darktable") and its file, empty for the application's usual place.
struct RememberedSource {
    QString kind;
    QString place;
};

/// Remembers where the photos came from, for the next start to open again.
void rememberSource(const RememberedSource& source);
/// The source last remembered; none when none was.
std::optional<RememberedSource> rememberedSource();

}  // namespace GuiHost
