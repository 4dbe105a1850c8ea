// Matching field and format names: labels, keys and extensions, ignoring case.
#include "Settings/FieldNames.h"

#include <algorithm>

#include "Foundation/UTF8.h"
#include "Settings/NearestName.h"

namespace Settings {

namespace {

// Turns names typed by a user into entries of the field and format lists, or into a message that
// lists what could have been named. fieldsNamed splits a list at its commas, trims each piece and
// resolves it through fieldsMatching; formatNamed does the like for one name, by extension or
// description. When either finds no match, the possible names go through suggestion to
// nearestName. fieldsWithKeys is stricter, as it compares keys exactly and makes no suggestion.
// Apart from the constant default keys no state is kept, so the functions can be called in any
// order.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t";
    const std::size_t first = text.find_first_not_of(kBlanks);
    // Text of blanks alone ends here, since substr from npos would throw. Otherwise "  ab " has
    // its first character at 2 and its last at 3, so the length is 3 - 2 + 1 = 2. The result is a
    // view into the argument and must not outlive it.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Whether two texts are equal ignoring case.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return Foundation::UTF8::compareIgnoringCase(a, b) == 0;
}

// "Path (PathKey), Title (TitleKey), …"
std::string describeFields(const FieldList& fields) {
    std::string text;
    for (const Field& field : fields) {
        if (!text.empty()) text += ", ";
        text += field.label + " (" + field.key + ")";
    }
    return text;
}

// "csv (\"CSV (comma-separated values)\"), …"
std::string describeFormats(const FormatList& formats) {
    std::string text;
    for (const Format& format : formats) {
        if (!text.empty()) text += ", ";
        text += format.extension + " (\"" + format.description + "\")";
    }
    return text;
}

// " (did you mean \"title\"?)" when one of names is near enough to name, else nothing.
std::string suggestion(std::string_view name, const std::vector<std::string>& names) {
    const std::optional<std::string> nearest = nearestName(name, names);
    return nearest ? " (did you mean \"" + *nearest + "\"?)" : std::string();
}

// Every name that names a field: its label, key, key stem and short name.
std::vector<std::string> fieldNames(const FieldList& fields) {
    std::vector<std::string> names;
    for (const Field& field : fields) {
        names.push_back(field.label);
        names.push_back(field.key);
        // A key without the suffix is its own stem and would be listed twice.
        if (const std::string_view stem = keyStem(field.key); stem != field.key) names.emplace_back(stem);
        if (!field.name.empty()) names.push_back(field.name);
    }
    return names;
}

// By a name that is the same in every language: short name, key or key stem.
bool namesFieldInEveryLanguage(const Field& field, std::string_view name) {
    // A field without a short name is left to its key and stem, so that an empty short name never
    // takes part in a comparison.
    return (!field.name.empty() && equalIgnoringCase(name, field.name)) || equalIgnoringCase(name, field.key) ||
           equalIgnoringCase(name, keyStem(field.key));
}

// The fields that name names, by the names of every language first, else by label.
std::vector<const Field*> fieldsMatching(const FieldList& fields, std::string_view name) {
    // The pointers lead into the caller's list, which has to outlive them unchanged.
    std::vector<const Field*> matches;
    for (const Field& field : fields)
        if (namesFieldInEveryLanguage(field, name)) matches.push_back(&field);
    // A match here ends the search, so a label that happens to equal another field's key cannot
    // make that key ambiguous.
    if (!matches.empty()) return matches;
    for (const Field& field : fields)
        if (equalIgnoringCase(name, field.label)) matches.push_back(&field);
    return matches;
}

}  // namespace

std::string_view keyStem(std::string_view key) {
    constexpr std::string_view kSuffix = "Key";
    // With <= a key that is just "Key" comes back whole instead of as an empty stem. "PathKey"
    // keeps 7 - 3 = 4 characters, "Path". The suffix must match in case.
    if (key.size() <= kSuffix.size() || !key.ends_with(kSuffix)) return key;
    return key.substr(0, key.size() - kSuffix.size());
}

const std::vector<std::string>& defaultFieldKeys() {
    static const std::vector<std::string> theKeys = {"PathKey",   "TitleKey",    "CreatedDateKey", "WidthKey",
                                                     "HeightKey", "KeywordsKey", "RatingKey"};
    return theKeys;
}

Foundation::Result<FieldList> fieldsNamed(const FieldList& fields, std::string_view list) {
    FieldList chosen;
    // The bound is <= so that the end of the list still counts as a piece: for "a," the second
    // round starts at 2, finds nothing and reports an empty name. An empty list fails the same
    // way, while for "a" the position moves to 2, past the size of 1, and the loop ends.
    for (std::size_t at = 0; at <= list.size();) {
        std::size_t comma = list.find(',', at);
        if (comma == std::string_view::npos) comma = list.size();
        const std::string_view name = trimmed(list.substr(at, comma - at));
        at = comma + 1;

        if (name.empty()) return Foundation::failure("--fields: an empty field name in \"" + std::string(list) + "\"");
        const std::vector<const Field*> matches = fieldsMatching(fields, name);
        if (matches.empty()) {
            return Foundation::failure("--fields: unknown field \"" + std::string(name) + "\"" +
                                       suggestion(name, fieldNames(fields)) + "; the fields are " +
                                       describeFields(fields));
        }
        if (matches.size() > 1) {
            // Two matches are enough to show the clash, however many there are.
            return Foundation::failure("--fields: \"" + std::string(name) + "\" names several fields: " +
                                       describeFields({*matches[0], *matches[1]}) + "; use a key");
        }
        // The resolved fields are compared, not the typed names, so "path,PathKey" is caught as
        // one field named twice.
        if (std::find(chosen.begin(), chosen.end(), *matches.front()) != chosen.end()) {
            return Foundation::failure("--fields: " + matches.front()->label + " is named twice");
        }
        chosen.push_back(*matches.front());
    }
    return chosen;
}

FieldList inCatalogueOrder(FieldList fields) {
    // Keys do not change with the language as labels do, which makes this order the same
    // everywhere. The comparison is by bytes, so capitals sort before small letters.
    std::stable_sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.key < b.key; });
    return fields;
}

// The result follows the order of keys, not that of fields, and the first key not found ends the
// call without a partial list.
Foundation::Result<FieldList> fieldsWithKeys(const FieldList& fields, const std::vector<std::string>& keys) {
    FieldList chosen;
    for (const std::string& key : keys) {
        const auto found =
            std::find_if(fields.begin(), fields.end(), [&](const Field& field) { return field.key == key; });
        if (found == fields.end()) return Foundation::failure("the plug-in offers no field " + key);
        chosen.push_back(*found);
    }
    return chosen;
}

Foundation::Result<std::size_t> formatNamed(const FormatList& formats, std::string_view name) {
    const std::string_view wanted = trimmed(name);
    // The first format that matches wins, so menu order decides when two share an extension.
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (equalIgnoringCase(wanted, formats[i].extension) || equalIgnoringCase(wanted, formats[i].description))
            return i;
    }
    std::vector<std::string> names;
    for (const Format& format : formats) {
        names.push_back(format.extension);
        names.push_back(format.description);
    }
    // The message quotes the name as it was typed, blanks included, while the suggestion is sought
    // for the trimmed one.
    return Foundation::failure("--format: unknown format \"" + std::string(name) + "\"" + suggestion(wanted, names) +
                               "; the formats are " + describeFormats(formats));
}

}  // namespace Settings
