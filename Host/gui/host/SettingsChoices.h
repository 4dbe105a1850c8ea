// Choices made in the settings view before the dialog is shown, the way a user makes them.
#pragma once

#include <string>
#include <vector>

namespace AppKit {
class LoadedInterface;
}
namespace ExportHost {
class ExportPluginProtocol;
}

namespace GuiHost {

struct SettingsChoices {
    /// Field labels, matched ignoring case, copied one by one so they keep this order.
    std::vector<std::string> fields;
    /// A file type ("csv", "txt", "html", "plist") or a format's title, ignoring case; empty keeps the format.
    std::string format;
};

/// Selects each field's row in the available-fields table and clicks the copy button, then picks
/// the format pop-up's item for the format, as a user would. False, with error naming the field or
/// format that the settings view does not offer; the choices before it stay made.
bool applySettingsChoices(const SettingsChoices& choices, const AppKit::LoadedInterface& interface,
                          ExportHost::ExportPluginProtocol& plugin, std::string* error);

}  // namespace GuiHost
