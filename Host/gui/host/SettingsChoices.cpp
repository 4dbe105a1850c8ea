// Driving the settings view's model controls as a user's clicks do.
#include "host/SettingsChoices.h"

#include <QString>
#include <optional>

#include "AppKit/Control.h"
#include "AppKit/InterfaceLoader.h"
#include "AppKit/TableView.h"
#include "ExportHost/ExportPluginProtocol.h"

namespace GuiHost {

namespace {

// Applies the field and format choices by working the settings view's own controls, so that the
// plug-in's model reacts as it does to a user. Fields are found by their label in the table of
// available ones and copied one at a time; then the format menu is tried item by item. Names are
// compared without regard to case. The first name that is not found ends the work with an error
// text.
bool sameText(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// Looks at the first column only and answers the topmost match; rows without a value are passed
// over.
std::optional<std::int32_t> rowLabelled(AppKit::TableView& table, const std::string& label) {
    AppKit::TableColumn* column = table.tableColumns().empty() ? nullptr : table.tableColumns().front().get();
    for (std::int32_t row = 0; row < table.numberOfRows(); ++row) {
        const auto value = table.objectValueAt(column, row);
        if (value && sameText(value->description(), label)) return row;
    }
    return std::nullopt;
}

void setError(std::string* error, std::string text) {
    if (error != nullptr) *error = std::move(text);
}

}  // namespace

// Not all or nothing: if the third field is unknown, the first two have already been copied.
// Choices without fields or format succeed without touching a control.
bool applySettingsChoices(const SettingsChoices& choices, const AppKit::LoadedInterface& interface,
                          ExportHost::ExportPluginProtocol& plugin, std::string* error) {
    auto* available = dynamic_cast<AppKit::TableView*>(interface.view("couldTable"));
    auto* copy = dynamic_cast<AppKit::Button*>(interface.view("copyClearButton"));
    auto* formats = dynamic_cast<AppKit::PopUpButton*>(interface.view("formatPopUp"));
    if (available == nullptr || copy == nullptr || formats == nullptr) {
        setError(error, "the settings view has no available-fields table, copy button or format menu");
        return false;
    }
    for (const std::string& field : choices.fields) {
        // Looked up afresh for each field, as the click before may have changed the table.
        const auto row = rowLabelled(*available, field);
        if (!row) {
            setError(error, "no field called \"" + field + "\"");
            return false;
        }
        available->selectRow(*row, false);
        copy->performClick();
    }
    if (choices.format.empty()) return true;
    const std::int32_t before = formats->indexOfSelectedItem();
    for (std::int32_t i = 0; i < formats->numberOfItems(); ++i) {
        // The plug-in tells its file type only for the format chosen now, so each item has to be
        // chosen before it can be compared. A match stays chosen.
        formats->chooseItemAtIndex(i);
        if (sameText(plugin.requiredFileType(), choices.format) || sameText(formats->items()[i].title, choices.format)) {
            return true;
        }
    }
    // Puts the earlier format back after a failed search; a negative index means that none was
    // chosen.
    if (before >= 0) formats->chooseItemAtIndex(before);
    setError(error, "no format called \"" + choices.format + "\"");
    return false;
}

}  // namespace GuiHost
