// Applying a front end's choice: names matched first, then the clicks.
#include "Settings/SettingsChoice.h"

#include "Settings/FieldNames.h"
#include "Settings/SettingsDriver.h"

namespace Settings {

std::optional<Failure> applyChoice(SettingsDriver& settings, const SettingsChoice& choice) {
    std::string error;
    std::optional<FieldList> fields;
    if (choice.fieldNames) {
        fields = fieldsNamed(settings.availableFields(), *choice.fieldNames, &error);
        if (!fields) return Failure{kExitUsage, error};
    } else if (!choice.allFields && !choice.defaultFieldKeys.empty()) {
        fields = fieldsWithKeys(settings.availableFields(), choice.defaultFieldKeys, &error);
        if (!fields) return Failure{kExitFailure, error};
    }
    std::optional<std::size_t> format;
    if (const auto& name = choice.formatName ? choice.formatName : choice.defaultFormatName) {
        format = formatNamed(settings.formats(), *name, &error);
        if (!format) return Failure{choice.formatName ? kExitUsage : kExitFailure, error};
    }

    bool taken = true;
    if (fields) {
        taken = settings.chooseFields(*fields, &error);
    } else if (choice.allFields) {
        taken = settings.chooseAllFields(&error);
    }
    if (!taken) return Failure{kExitFailure, error};
    if (choice.header) settings.setHeader(*choice.header);
    if (format) settings.chooseFormat(*format);
    return std::nullopt;
}

}  // namespace Settings
