// Applying a front end's choice: names matched first, then the clicks.
#include "Settings/SettingsChoice.h"

#include "Settings/FieldNames.h"
#include "Settings/SettingsDriver.h"

namespace Settings {

Foundation::Result<void, Failure> applyChoice(SettingsDriver& settings, const SettingsChoice& choice) {
    std::optional<FieldList> fields;
    if (choice.fieldNames) {
        auto named = fieldsNamed(settings.availableFields(), *choice.fieldNames);
        if (!named) return Failure{kExitUsage, named.error().message};
        fields = std::move(*named);
    } else if (choice.allFields) {
        // One by one in the catalogue's order: copy all would follow the table, which the labels sort.
        fields = inCatalogueOrder(settings.availableFields());
    } else if (!choice.defaultFieldKeys.empty()) {
        auto keyed = fieldsWithKeys(settings.availableFields(), choice.defaultFieldKeys);
        if (!keyed) return Failure{kExitFailure, keyed.error().message};
        fields = std::move(*keyed);
    }
    std::optional<std::size_t> format;
    if (const auto& name = choice.formatName ? choice.formatName : choice.defaultFormatName) {
        const auto named = formatNamed(settings.formats(), *name);
        if (!named) return Failure{choice.formatName ? kExitUsage : kExitFailure, named.error().message};
        format = *named;
    }

    if (fields) {
        if (auto taken = settings.chooseFields(*fields); !taken) return Failure{kExitFailure, taken.error().message};
    }
    if (choice.header) settings.setHeader(*choice.header);
    if (format) settings.chooseFormat(*format);
    return {};
}

}  // namespace Settings
