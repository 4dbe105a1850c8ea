// Where each field's value comes from, as the manual page's FIELDS section tells it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Cli {

/// The lines the manual tells of the field with key ("TitleKey"): one for folders, one for
/// libraries, and what --recorded-only changes; without the page's markup. Empty for a key it does
/// not tell of.
std::vector<std::string> fieldSources(std::string_view key);

}  // namespace Cli
