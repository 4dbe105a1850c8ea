// Conversion of libplist trees to values, shared by the property-list reader and Info.plist loading.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Value.h"

namespace Foundation::detail {

/// Parses an XML or binary property list. Strictly, any node without a value kind (booleans,
/// data, wider integers) makes it fail with error set; leniently such nodes are left out.
[[nodiscard]] std::optional<Value> parsePropertyList(std::string_view data, bool lenient, std::string* error);

}  // namespace Foundation::detail
