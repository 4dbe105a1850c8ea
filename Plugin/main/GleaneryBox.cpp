// GleaneryBox: the settings view; Return and Enter inside it start the export.
#include "GleaneryBox.h"

#include <cstdint>

#include "Gleanery.h"
#include "Outlet.h"

namespace {

// Bits 3, 10, 12 and 13: keypad Enter, line feed, form feed and Return.
constexpr std::uint32_t kExportKeyMask = 0x3408;

}  // namespace

bool GleaneryBox::performKeyEquivalent(const AppKit::Event& event) {
    const std::u16string& characters = event.charactersIgnoringModifiers();
    if (!characters.empty()) {
        const char16_t c = characters.front();
        if (c <= 13 && ((kExportKeyMask >> c) & 1u) != 0) {
            if (mPlugin != nullptr) mPlugin->clickExport();
            return true;
        }
    }
    return AppKit::Box::performKeyEquivalent(event);
}

bool GleaneryBox::setOutlet(std::string_view name, Foundation::Object* value) {
    if (name != "mPlugin") return AppKit::Box::setOutlet(name, value);
    return assignOutlet(mPlugin, value);
}
