// SettingsDriver: the controls found in the loaded interface, and the clicks a user makes on them.
#include "Settings/SettingsDriver.h"

#include <map>
#include <set>

#include "AppKit/Control.h"
#include "AppKit/TableView.h"
#include "Foundation/FileManager.h"
#include "Foundation/StringTable.h"
#include "PluginLoader/InterfaceLookup.h"

namespace Settings {

using PluginLoader::findById;
using PluginLoader::findOnly;

namespace {

// The texts a table shows, row by row (every column shows the same label).
std::vector<std::string> rowLabels(AppKit::TableView& table) {
    std::vector<std::string> labels;
    AppKit::TableColumn* column = table.tableColumns().empty() ? nullptr : table.tableColumns().front().get();
    for (std::int32_t row = 0; row < table.numberOfRows(); ++row) {
        const std::optional<Foundation::Value> value = table.objectValueAt(column, row);
        labels.push_back(value ? value->description() : std::string());
    }
    return labels;
}

// The keys the bundle's "Fields" tables name: English, which every language falls back to, and the
// user's own.
std::set<std::string> fieldKeys(const Foundation::Bundle& bundle) {
    std::set<std::string> keys;
    std::vector<std::filesystem::path> tables = {bundle.resourcePath() / "en.lproj" / "Fields.strings"};
    if (auto own = bundle.pathForResource("Fields", "strings")) tables.push_back(*own);
    for (const auto& path : tables) {
        const auto bytes = Foundation::FileManager::defaultManager().contentsAtPath(path);
        if (!bytes) continue;
        if (const auto table = Foundation::parseStringTable(bytes->view())) {
            for (const auto& entry : *table) keys.insert(entry.first);
        }
    }
    return keys;
}

// Which key each row of the available-keys table stands for, through the labels the bundle gives.
std::optional<FieldList> readAvailableFields(AppKit::TableView& table, const Foundation::Bundle& bundle,
                                             std::string* error) {
    std::map<std::string, std::string> keyOfLabel;
    for (const std::string& key : fieldKeys(bundle)) {
        const std::string label = bundle.localizedStringForKey(key, "", "Fields");
        if (!keyOfLabel.emplace(label, key).second) {
            *error = "the plug-in's Fields table gives the label \"" + label + "\" to both " + keyOfLabel[label] +
                     " and " + key;
            return std::nullopt;
        }
    }
    FieldList fields;
    for (const std::string& label : rowLabels(table)) {
        const auto found = keyOfLabel.find(label);
        if (found == keyOfLabel.end()) {
            *error = "the available fields show \"" + label + "\", which the plug-in's Fields table does not name";
            return std::nullopt;
        }
        fields.push_back({label, found->second});
    }
    if (fields.empty()) {
        *error = "the plug-in offers no fields";
        return std::nullopt;
    }
    return fields;
}

}  // namespace

std::unique_ptr<SettingsDriver> SettingsDriver::attach(PluginLoader::BundledPlugin& plugin, std::string* error) {
    const AppKit::LoadedInterface& interface = plugin.interface();
    AppKit::View* settings = plugin.plugin().settingsView();
    if (settings == nullptr) {
        *error = "the plug-in has no settings view";
        return nullptr;
    }
    std::unique_ptr<SettingsDriver> driver(new SettingsDriver(plugin));
    if (!(driver->mAvailable = findById<AppKit::TableView>(interface, settings, "couldTable", "table", error)) ||
        !(driver->mChosen = findById<AppKit::TableView>(interface, settings, "willTable", "table", error)) ||
        !(driver->mCopyClear = findById<AppKit::Button>(interface, settings, "copyClearButton", "button", error)) ||
        !(driver->mCopyAll = findById<AppKit::Button>(interface, settings, "copyAllButton", "button", error)) ||
        !(driver->mClearAll = findById<AppKit::Button>(interface, settings, "clearAllButton", "button", error))) {
        return nullptr;
    }
    driver->mHeader = findOnly<AppKit::Button>(
        settings, [](const AppKit::Button& button) { return button.buttonType() == AppKit::ButtonType::Switch; },
        "check box", error);
    driver->mFormat = findOnly<AppKit::PopUpButton>(
        settings, [](const AppKit::PopUpButton&) { return true; }, "format pop-up", error);
    if (driver->mHeader == nullptr || driver->mFormat == nullptr) return nullptr;
    auto fields = readAvailableFields(*driver->mAvailable, plugin.bundle(), error);
    if (!fields) return nullptr;
    driver->mFields = std::move(*fields);
    return driver;
}

std::vector<std::string> SettingsDriver::chosenLabels() { return rowLabels(*mChosen); }

FormatList SettingsDriver::formats() {
    FormatList formats;
    const std::int32_t picked = mFormat->indexOfSelectedItem();
    const std::vector<AppKit::MenuItem> items = mFormat->items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        chooseFormat(i);
        formats.push_back({items[i].title, mPlugin.plugin().requiredFileType()});
    }
    if (picked >= 0) mFormat->chooseItemAtIndex(picked);
    return formats;
}

bool SettingsDriver::chooseFields(const FieldList& fields, std::string* error) {
    mClearAll->performClick();
    const std::vector<std::string> labels = rowLabels(*mAvailable);
    for (const Field& field : fields) {
        std::int32_t row = 0;
        while (row < static_cast<std::int32_t>(labels.size()) && labels[static_cast<std::size_t>(row)] != field.label)
            ++row;
        if (row == static_cast<std::int32_t>(labels.size())) {
            *error = "the available fields do not show " + field.label;
            return false;
        }
        mAvailable->selectRowIndexes({row}, false);
        mCopyClear->performClick();
    }
    return expectChosen(fields, error);
}

bool SettingsDriver::chooseAllFields(std::string* error) {
    mClearAll->performClick();
    mCopyAll->performClick();
    return expectChosen(mFields, error);
}

bool SettingsDriver::expectChosen(const FieldList& fields, std::string* error) {
    std::vector<std::string> expected;
    for (const Field& field : fields) expected.push_back(field.label);
    if (chosenLabels() == expected) return true;
    std::string shown;
    for (const std::string& label : chosenLabels()) shown += (shown.empty() ? "" : ", ") + label;
    *error = "the plug-in did not take the fields as chosen; it shows: " + (shown.empty() ? "none" : shown);
    return false;
}

void SettingsDriver::setHeader(bool on) {
    if ((mHeader->state() == AppKit::ControlState::On) != on) mHeader->performClick();
}

void SettingsDriver::chooseFormat(std::size_t index) { mFormat->chooseItemAtIndex(static_cast<std::int32_t>(index)); }

}  // namespace Settings
