// Where in a property list a value stands, as error messages name it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Foundation::detail {

/// One step into a property list: list items count from 1.
struct Step {
    std::size_t item;  // 0 for a dictionary key
    std::string_view key;
};

/// A key as a message can show it: quoted, with what a log line should not hold spelled out.
std::string quotedName(std::string_view key);

/// The place that path leads to, innermost first ("item 2 in the value of \"KeywordsKey\"").
std::string describePlace(const std::vector<Step>& path);

}  // namespace Foundation::detail
