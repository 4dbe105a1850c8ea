// Case folding for the names a user types: the one place Settings lowers texts.
#pragma once

#include <string>
#include <string_view>

namespace Settings {

/// The text as lower-case code points; bytes that are no valid UTF-8 stand for themselves.
std::wstring folded(std::string_view text);

}  // namespace Settings
