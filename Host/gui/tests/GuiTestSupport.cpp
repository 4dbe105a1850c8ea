// The list-backed data source of the table mirror tests.
#include "GuiTestSupport.h"

#include "AppKit/Pasteboard.h"

namespace GuiTests {

std::int32_t ListDataSource::numberOfRowsInTableView(AppKit::TableView& tableView) {
    (void)tableView;
    return static_cast<std::int32_t>(rows.size());
}

std::optional<Foundation::Value> ListDataSource::tableViewObjectValueForTableColumn(AppKit::TableView& tableView,
                                                                                    AppKit::TableColumn* column,
                                                                                    std::int32_t row) {
    (void)tableView, (void)column;
    if (row < 0 || row >= static_cast<std::int32_t>(rows.size())) return std::nullopt;
    return Foundation::Value(rows[static_cast<std::size_t>(row)]);
}

bool ListDataSource::tableViewWriteRowsToPasteboard(AppKit::TableView& tableView,
                                                    const std::vector<std::int32_t>& dragged,
                                                    AppKit::Pasteboard& pasteboard) {
    (void)tableView;
    written.push_back(dragged);
    if (refuseDrags) return false;
    Foundation::Value::List list;
    for (std::int32_t row : dragged) list.emplace_back(row);
    pasteboard.declareTypes({kType}, nullptr);
    return pasteboard.setPropertyList(Foundation::Value(std::move(list)), kType);
}

AppKit::DragOperation ListDataSource::tableViewValidateDrop(AppKit::TableView& tableView, AppKit::DraggingInfo& info,
                                                            std::int32_t row, AppKit::TableViewDropOperation position) {
    (void)info;
    proposals.push_back({row, position});
    if (position == AppKit::TableViewDropOperation::On) {
        tableView.setDropRow(row + 1, AppKit::TableViewDropOperation::Above);
    }
    return answer;
}

bool ListDataSource::tableViewAcceptDrop(AppKit::TableView& tableView, AppKit::DraggingInfo& info, std::int32_t row,
                                         AppKit::TableViewDropOperation position) {
    (void)tableView;
    drops.push_back({row, position});
    dropMasks.push_back(info.draggingSourceOperationMask());
    return true;
}

void ListDataSource::tableViewSelectionDidChange(const AppKit::Notification& notification) {
    (void)notification;
    ++selectionChanges;
}

}  // namespace GuiTests
