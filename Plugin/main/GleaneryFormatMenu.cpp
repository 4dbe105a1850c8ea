// The format choice: the pop-up of exporters sorted by description, and the current exporter.
#include <algorithm>
#include <iterator>

#include "AppKit/Control.h"
#include "Foundation/Assertion.h"
#include "Gleanery.h"
#include "ScribantRegistry.h"

namespace {

constexpr std::string_view kSourceFile = "Plugin/main/Gleanery";

// The tag of the pop-up's selected item; a missing pop-up or item reads as tag 0.
std::int32_t selectedTag(AppKit::PopUpButton* popUp) {
    if (popUp == nullptr) return 0;
    const AppKit::MenuItem* item = popUp->selectedItem();
    return item != nullptr ? item->tag : 0;
}

// Hands a failed check to the current assertion handler. A handler need not raise, so the caller
// goes on only when this answers true.
[[nodiscard]] bool checkParameter(bool condition, std::string_view conditionText, std::string_view method,
                                  const Gleanery* plugin, int line) {
    Foundation::parameterAssert(condition, conditionText, method, plugin, kSourceFile, line);
    return condition;
}

}  // namespace

void Gleanery::setUpExportFormatMenu() { setUpExportFormatMenu(GetScribants()); }

void Gleanery::setUpExportFormatMenu(const std::vector<Scribant*>* theExporters) {
    constexpr std::string_view method = "-[Gleanery setUpExportFormatMenu]";
    AppKit::PopUpButton* const popUp = mExportFormatPopUp;
    if (popUp != nullptr) popUp->removeAllItems();
    if (!checkParameter(popUp == nullptr || popUp->numberOfItems() == 0, "[mExportFormatPopUp numberOfItems] == 0",
                        method, this, 338)) {
        return;
    }
    if (!checkParameter(theExporters != nullptr, "theExporters != NULL", method, this, 343)) return;

    ScribantList sorted;
    std::copy_if(theExporters->begin(), theExporters->end(), std::back_inserter(sorted),
                 [](const Scribant* exporter) { return exporter != nullptr; });
    std::stable_sort(sorted.begin(), sorted.end(), [](const Scribant* a, const Scribant* b) {
        return sortExportersByDescription(a, b, nullptr) < 0;
    });
    if (popUp != nullptr) {
        for (const Scribant* exporter : sorted) {
            popUp->addItemWithTitle(ScribantMenuTitle(*exporter));
            if (AppKit::MenuItem* item = popUp->lastItem()) item->tag = static_cast<std::int32_t>(exporter->GetFormat());
        }
        popUp->selectItemAtIndex(0);
        popUp->synchronizeTitleAndSelectedItem();
    }

    // Stored whether or not one is found: the check reports a selected item that names no exporter.
    mScribant = FindScribant(*theExporters, static_cast<Scribant::Format>(selectedTag(popUp)));
    Foundation::parameterAssert(mScribant != nullptr, "mScribant != NULL", method, this, kSourceFile, 382);
}

void Gleanery::exportFormatAction(Foundation::Object* sender) {
    if (sender != mExportFormatPopUp) return;
    Scribant* const theExporter = GetScribant(static_cast<Scribant::Format>(selectedTag(mExportFormatPopUp)));
    // An item that names no exporter keeps the current one.
    if (!checkParameter(theExporter != nullptr, "theExporter != NULL", "-[Gleanery exportFormatAction:]", this, 1093)) {
        return;
    }
    mScribant = theExporter;
}
