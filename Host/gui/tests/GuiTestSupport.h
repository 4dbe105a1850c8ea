// Small doubles for the mirror tests: an action target and a list-backed table data source.
#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AppKit/TableView.h"
#include "Foundation/Object.h"
#include "mirror/Mirror.h"

namespace GuiTests {

/// Records every action sent to it.
class ActionRecorder final : public Foundation::Object {
public:
    bool respondsToAction(std::string_view name) const override { (void)name; return true; }
    bool performAction(std::string_view name, Foundation::Object* sender) override {
        actions.emplace_back(std::string(name), sender);
        return true;
    }
    std::vector<std::pair<std::string, Foundation::Object*>> actions;
};

/// A table with fixed drag operations, as the plug-in's table classes have.
class OperationsTable final : public AppKit::TableView {
public:
    explicit OperationsTable(AppKit::DragOperation local) : mLocal(local) {}
    AppKit::DragOperation draggingSourceOperationMaskForLocal(bool isLocal) const override {
        return isLocal ? mLocal : AppKit::kDragOperationNone;
    }
    bool ignoreModifierKeysWhileDragging() const override { return true; }

private:
    AppKit::DragOperation mLocal;
};

/// Rows from a list of texts; drags put the row numbers on the pasteboard; every drop proposal
/// and drop is recorded. A drop onto a row is moved above the next one, as the plug-in does.
class ListDataSource final : public AppKit::TableViewDataSource, public AppKit::TableViewDelegate {
public:
    static constexpr const char* kType = "TestRowsPboardType";
    struct Drop {
        std::int32_t row;
        AppKit::TableViewDropOperation position;
        bool operator==(const Drop&) const = default;
    };

    std::vector<std::string> rows;
    bool refuseDrags = false;
    AppKit::DragOperation answer = AppKit::kDragOperationCopy;
    std::vector<std::vector<std::int32_t>> written;
    std::vector<Drop> proposals;
    std::vector<Drop> drops;
    std::vector<AppKit::DragOperation> dropMasks;
    int selectionChanges = 0;

    std::int32_t numberOfRowsInTableView(AppKit::TableView& tableView) override;
    std::optional<Foundation::Value> tableViewObjectValueForTableColumn(AppKit::TableView& tableView,
                                                                        AppKit::TableColumn* column,
                                                                        std::int32_t row) override;
    bool tableViewWriteRowsToPasteboard(AppKit::TableView& tableView, const std::vector<std::int32_t>& dragged,
                                        AppKit::Pasteboard& pasteboard) override;
    AppKit::DragOperation tableViewValidateDrop(AppKit::TableView& tableView, AppKit::DraggingInfo& info,
                                                std::int32_t row, AppKit::TableViewDropOperation position) override;
    bool tableViewAcceptDrop(AppKit::TableView& tableView, AppKit::DraggingInfo& info, std::int32_t row,
                             AppKit::TableViewDropOperation position) override;
    void tableViewSelectionDidChange(const AppKit::Notification& notification) override;
};

/// The widget of the given kind that mirrors view.
template <class Widget>
Widget* mirrorWidget(const QtMirror::Mirror& mirror, const AppKit::View& view) {
    return dynamic_cast<Widget*>(mirror.widgetOf(view));
}

}  // namespace GuiTests
