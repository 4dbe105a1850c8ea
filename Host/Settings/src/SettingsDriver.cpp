// SettingsDriver: the controls found in the loaded interface, and the clicks a user makes on them.
#include "Settings/SettingsDriver.h"

#include <algorithm>
#include <map>
#include <set>

#include "AppKit/Control.h"
#include "AppKit/TableView.h"
#include "Foundation/FileManager.h"
#include "Foundation/StringTable.h"
#include "Foundation/UTF8.h"
#include "PluginLoader/InterfaceLookup.h"

namespace Settings {

using PluginLoader::findById;
using PluginLoader::findOnly;

namespace {

// The texts a table shows, row by row (every column shows the same label).
std::vector<std::string> rowLabels(AppKit::TableView& table) {
    std::vector<std::string> labels;
    // A row without a value still gets an entry, an empty label, so an index into the result is
    // the table's own row number. chooseFields relies on this when it selects a row by the
    // position of its label.
    AppKit::TableColumn* column = table.tableColumns().empty() ? nullptr : table.tableColumns().front().get();
    for (std::int32_t row = 0; row < table.numberOfRows(); ++row) {
        const std::optional<Foundation::Value> value = table.objectValueAt(column, row);
        labels.push_back(value ? value->description() : std::string());
    }
    return labels;
}

// The entries of one of the bundle's string tables; none when it cannot be read.
Foundation::StringTable readTable(const std::filesystem::path& path) {
    // A failed read and a failed parse both end as an empty table. Without the English one,
    // readAvailableFields still goes on and makes short names from the key stems.
    const auto bytes = Foundation::FileManager::defaultManager().contentsAtPath(path);
    if (!bytes) return {};
    return Foundation::parseStringTable(bytes->view()).value_or(Foundation::StringTable{});
}

// Which key each row of the available-keys table stands for, through the labels the bundle gives; its
// short name is its English label, read from the English table whatever the user's language.
Foundation::Result<FieldList> readAvailableFields(AppKit::TableView& table, const Foundation::Bundle& bundle) {
    const Foundation::StringTable english = readTable(bundle.resourcePath() / "en.lproj" / "Fields.strings");
    // The keys of English, which every language falls back to, and of the user's own table.
    std::set<std::string> keys;
    for (const auto& entry : english) keys.insert(entry.first);
    if (auto own = bundle.pathForResource("Fields", "strings")) {
        for (const auto& entry : readTable(*own)) keys.insert(entry.first);
    }
    std::map<std::string, std::string> keyOfLabel;
    for (const std::string& key : keys) {
        const std::string label = bundle.localizedStringForKey(key, "", "Fields");
        // A row shows nothing but its label, so two keys sharing one would leave the row's key
        // undecided. emplace keeps the entry already there, which is how the message can name the
        // earlier key beside the new one.
        if (!keyOfLabel.emplace(label, key).second) {
            return Foundation::failure("the plug-in's Fields table gives the label \"" + label + "\" to both " +
                                       keyOfLabel[label] + " and " + key);
        }
    }
    FieldList fields;
    for (const std::string& label : rowLabels(table)) {
        const auto found = keyOfLabel.find(label);
        if (found == keyOfLabel.end()) {
            return Foundation::failure("the available fields show \"" + label +
                                       "\", which the plug-in's Fields table does not name");
        }
        const std::string& key = found->second;
        const auto englishLabel = english.find(key);
        // For the key HeightKey on a row labelled Höhe, an English entry Height gives the short
        // name height; without that entry the stem of the key gives the same. Fields are added in
        // row order.
        const std::string name = englishLabel != english.end() ? englishLabel->second : std::string(keyStem(key));
        fields.push_back({label, key, Foundation::UTF8::lowercased(name)});
    }
    if (fields.empty()) return Foundation::failure("the plug-in offers no fields");
    return fields;
}

// Keeps what a lookup found in control; the first lookup that finds nothing leaves its error in missing.
template <class Control>
void take(Control*& control, const Foundation::Result<Control*>& lookup, std::optional<Foundation::Error>& missing) {
    // The lookup is an argument, so it has run before this test; after a miss its result is
    // dropped. The error kept is thus that of the earliest missing control in attach's order.
    if (missing) return;
    if (lookup) {
        control = *lookup;
    } else {
        missing = lookup.error();
    }
}

}  // namespace

// Nothing is handed out until every control is found and every row has a key, so the other methods
// use the control pointers without testing them.
Foundation::Result<std::unique_ptr<SettingsDriver>> SettingsDriver::attach(PluginLoader::BundledPlugin& plugin) {
    const AppKit::LoadedInterface& interface = plugin.interface();
    AppKit::View* settings = plugin.plugin().settingsView();
    if (settings == nullptr) return Foundation::failure("the plug-in has no settings view");
    std::unique_ptr<SettingsDriver> driver(new SettingsDriver(plugin));
    std::optional<Foundation::Error> missing;
    take(driver->mAvailable, findById<AppKit::TableView>(interface, settings, "couldTable", "table"), missing);
    take(driver->mChosen, findById<AppKit::TableView>(interface, settings, "willTable", "table"), missing);
    take(driver->mCopyClear, findById<AppKit::Button>(interface, settings, "copyClearButton", "button"), missing);
    take(driver->mClearAll, findById<AppKit::Button>(interface, settings, "clearAllButton", "button"), missing);
    // The check box and the pop-up are looked up by kind instead of identifier: the first must be
    // a switch button, while the second test accepts whatever pop-up it meets.
    take(driver->mHeader,
         findOnly<AppKit::Button>(
             settings, [](const AppKit::Button& button) { return button.buttonType() == AppKit::ButtonType::Switch; },
             "check box"),
         missing);
    take(driver->mFormat,
         findOnly<AppKit::PopUpButton>(settings, [](const AppKit::PopUpButton&) { return true; }, "format pop-up"),
         missing);
    // This must come before the table is read, since mAvailable may not have been set when a
    // lookup failed.
    if (missing) return *missing;
    auto fields = readAvailableFields(*driver->mAvailable, plugin.bundle());
    if (!fields) return fields.error();
    driver->mFields = std::move(*fields);
    return driver;
}

std::vector<std::string> SettingsDriver::chosenLabels() { return rowLabels(*mChosen); }

// Labels are turned back into fields through the list attach read, in the chosen table's order. A
// label that list does not hold is left out, so the result can be shorter than chosenLabels.
FieldList SettingsDriver::chosenFields() {
    FieldList chosen;
    for (const std::string& label : chosenLabels()) {
        const auto field = std::find_if(mFields.begin(), mFields.end(), [&](const Field& f) { return f.label == label; });
        if (field != mFields.end()) chosen.push_back(*field);
    }
    return chosen;
}

bool SettingsDriver::header() const { return mHeader->state() == AppKit::ControlState::On; }

std::optional<std::size_t> SettingsDriver::chosenFormat() const {
    const std::int32_t picked = mFormat->indexOfSelectedItem();
    // A negative index means no item is selected; cast to size_t it would become a huge position.
    if (picked < 0) return std::nullopt;
    return static_cast<std::size_t>(picked);
}

// The plug-in tells a file type only for the format now selected, so each item is chosen in turn
// and the plug-in asked. The user's pick is put back afterwards. Positions in the result are the
// ones chooseFormat takes.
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

Foundation::Result<void> SettingsDriver::chooseFields(const FieldList& fields) {
    // Copying adds to what is chosen already, so the table is emptied first. Rows are then copied
    // singly, which gives the order of fields and not that of the table.
    mClearAll->performClick();
    // The labels are read once, so the row numbers hold only while copying neither removes nor
    // reorders rows of the available table.
    const std::vector<std::string> labels = rowLabels(*mAvailable);
    for (const Field& field : fields) {
        std::int32_t row = 0;
        while (row < static_cast<std::int32_t>(labels.size()) && labels[static_cast<std::size_t>(row)] != field.label)
            ++row;
        if (row == static_cast<std::int32_t>(labels.size())) {
            return Foundation::failure("the available fields do not show " + field.label);
        }
        // The false replaces the selection instead of extending it; otherwise earlier rows would
        // be copied again with this one.
        mAvailable->selectRowIndexes({row}, false);
        mCopyClear->performClick();
    }
    return expectChosen(fields);
}

// Reads the chosen table back, because a click reports no result. Labels, count and order must all
// agree: with Path, Title expected, a table showing Title, Path fails.
Foundation::Result<void> SettingsDriver::expectChosen(const FieldList& fields) {
    std::vector<std::string> expected;
    for (const Field& field : fields) expected.push_back(field.label);
    if (chosenLabels() == expected) return {};
    std::string shown;
    for (const std::string& label : chosenLabels()) shown += (shown.empty() ? "" : ", ") + label;
    return Foundation::failure("the plug-in did not take the fields as chosen; it shows: " +
                               (shown.empty() ? "none" : shown));
}

void SettingsDriver::setHeader(bool on) {
    // A click toggles the box, so it is made only when the state differs; asking twice for the
    // same state clicks once at most.
    if (header() != on) mHeader->performClick();
}

// index is a position in the list formats returns, and must fit an int32_t.
void SettingsDriver::chooseFormat(std::size_t index) { mFormat->chooseItemAtIndex(static_cast<std::int32_t>(index)); }

}  // namespace Settings
