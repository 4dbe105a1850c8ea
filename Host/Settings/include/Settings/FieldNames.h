// The names a user gives for fields and formats (a front end's --fields and --format), matched
// against what the settings view offers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Result.h"

namespace Settings {

/// A row of the available-keys table: the label it shows, the Metadata key behind it, and its short
/// name, which is the same in every language: the English label in lower case ("created").
struct Field {
    std::string label;
    std::string key;
    std::string name;
    bool operator==(const Field&) const = default;
};
using FieldList = std::vector<Field>;

/// An item of the format pop-up: its title and the file type the plug-in answers while it is chosen.
struct Format {
    std::string description;
    std::string extension;
};
using FormatList = std::vector<Format>;

/// The names --format takes for the plug-in's formats, as the front ends' help lists them.
inline constexpr std::string_view kFormatNames = "csv, txt, html, plist or json";

/// The key without its "Key" suffix ("TitleKey" gives "Title"), a field's short name; the key itself
/// when it has no such suffix or is nothing else.
[[nodiscard]] std::string_view keyStem(std::string_view key);

/// The keys exported when no fields are named, in this order.
const std::vector<std::string>& defaultFieldKeys();

/// The fields a comma-separated list names, in its order. Each name is a short name, a key
/// ("TitleKey"), a key without its "Key" suffix or a label, ignoring Unicode case (so "HÖHE" names
/// "Höhe") and surrounding blanks. The names that are the same in every language come first: a label
/// names a field only when no short name, key or key stem does, so a translation never changes what
/// a script's names choose. An error for an empty, unknown, ambiguous or repeated name; the error for
/// an unknown name lists the valid ones.
Foundation::Result<FieldList> fieldsNamed(const FieldList& fields, std::string_view list);

/// fields in the order of the plug-in's catalogue, the byte order of their keys: the same in every
/// language, unlike the table's order, which follows the labels.
FieldList inCatalogueOrder(FieldList fields);

/// The fields with these keys, in this order; an error when one is not offered.
Foundation::Result<FieldList> fieldsWithKeys(const FieldList& fields, const std::vector<std::string>& keys);

/// The index of the format named by its extension or its description, ignoring case; an error that
/// lists the valid names when there is none.
Foundation::Result<std::size_t> formatNamed(const FormatList& formats, std::string_view name);

}  // namespace Settings
