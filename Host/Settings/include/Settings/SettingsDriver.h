// SettingsDriver: works the plug-in's settings view as a user does: selects rows, clicks buttons,
// ticks the check box and picks from the format pop-up.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Result.h"
#include "PluginLoader/PluginLoader.h"
#include "Settings/FieldNames.h"

namespace AppKit {
class Button;
class PopUpButton;
class TableView;
}  // namespace AppKit

namespace Settings {

class SettingsDriver {
public:
    /// Finds the controls of plugin's settings view and reads which key each available row shows
    /// (from the bundle's "Fields" tables); an error when something is missing.
    static Foundation::Result<std::unique_ptr<SettingsDriver>> attach(PluginLoader::BundledPlugin& plugin);

    /// The rows of the available-keys table, in their order.
    const FieldList& availableFields() const { return mFields; }
    /// The pop-up's items with the file type the plug-in answers for each, in menu order. Picks each
    /// item in turn, then the one that was picked before.
    FormatList formats();

    /// Empties the chosen list, then selects each field's row and clicks copy, one at a time so that
    /// the order holds; an error when the chosen table does not show them so afterwards.
    Foundation::Result<void> chooseFields(const FieldList& fields);
    /// Clicks the header check box when its state differs from on.
    void setHeader(bool on);
    /// Picks the pop-up's item at index, as a choice in its menu does.
    void chooseFormat(std::size_t index);
    /// The labels the chosen-keys table shows, in its order.
    std::vector<std::string> chosenLabels();
    /// The available fields the chosen-keys table shows, in its order.
    FieldList chosenFields();
    /// Whether the header check box is ticked.
    bool header() const;
    /// The index of the pop-up's picked item; none while none is picked.
    std::optional<std::size_t> chosenFormat() const;

private:
    SettingsDriver(PluginLoader::BundledPlugin& plugin) : mPlugin(plugin) {}
    Foundation::Result<void> expectChosen(const FieldList& fields);

    PluginLoader::BundledPlugin& mPlugin;
    AppKit::TableView* mAvailable = nullptr;
    AppKit::TableView* mChosen = nullptr;
    AppKit::Button* mCopyClear = nullptr;
    AppKit::Button* mClearAll = nullptr;
    AppKit::Button* mHeader = nullptr;
    AppKit::PopUpButton* mFormat = nullptr;
    FieldList mFields;
};

}  // namespace Settings
