// Table views: rows from the data source, the selection and its notifications, the table's side of dragging.
#include "AppKit/TableView.h"

#include <algorithm>

namespace AppKit {

// With no inherited table, a lookup ends after these three names. The table is built on the first
// call and shared by all columns.
const PropertyTable& TableColumn::interfaceProperties() const {
    static const PropertyTable table(nullptr, {
        {"title",
         [](Foundation::Object& o, const PropertyValue& v) { static_cast<TableColumn&>(o).setTitle(v.text()); }},
        {"width",
         [](Foundation::Object& o, const PropertyValue& v) { static_cast<TableColumn&>(o).setWidth(v.number()); }},
        {"identifier",
         [](Foundation::Object& o, const PropertyValue& v) { static_cast<TableColumn&>(o).setIdentifier(v.string()); }},
    });
    return table;
}

TableView::TableView() = default;
TableView::~TableView() = default;

// Reloads at once, so the row count and the selection fit the new source. A null source gives zero
// rows and so empties the selection.
void TableView::setDataSource(TableViewDataSource* dataSource) {
    mDataSource = dataSource;
    reloadData();
}

void TableView::addTableColumn(std::unique_ptr<TableColumn> column) {
    if (column == nullptr) return;
    // The link is set before the move below, which leaves the local pointer null.
    column->mTableView = this;
    mColumns.push_back(std::move(column));
    didChange();
}

void TableView::reloadData() {
    const std::int32_t rows = mDataSource != nullptr ? mDataSource->numberOfRowsInTableView(*this) : 0;
    // A negative count from the data source is taken as zero, so the range checks elsewhere can
    // rely on it.
    mNumberOfRows = std::max<std::int32_t>(rows, 0);
    const IndexSet before = mSelection;
    // The selection is ordered, so the rows that no longer exist form one tail. With rows 1, 3 and
    // 4 selected and three rows left, only row 1 stays.
    mSelection.erase(mSelection.lower_bound(mNumberOfRows), mSelection.end());
    // The rows' contents may have changed even when their number has not.
    didChange();
    notifySelectionChange(before);
}

std::optional<Foundation::Value> TableView::objectValueAt(TableColumn* column, std::int32_t row) {
    // Rows past the last reload are not the data source's to answer.
    if (mDataSource == nullptr || row < 0 || row >= mNumberOfRows) return std::nullopt;
    return mDataSource->tableViewObjectValueForTableColumn(*this, column, row);
}

bool TableView::isRowSelected(std::int32_t row) const { return mSelection.contains(row); }

// Rows outside the table are skipped without an error. Selecting only row 7 of a five-row table
// therefore clears the selection when not extending, and changes nothing when extending.
void TableView::selectRowIndexes(const IndexSet& rows, bool byExtendingSelection) {
    const IndexSet before = mSelection;
    if (!byExtendingSelection) mSelection.clear();
    for (std::int32_t row : rows) {
        if (row >= 0 && row < mNumberOfRows) mSelection.insert(row);
    }
    notifySelectionChange(before);
}

void TableView::selectRow(std::int32_t row, bool byExtendingSelection) {
    selectRowIndexes(IndexSet{row}, byExtendingSelection);
}

void TableView::deselectAll(Foundation::Object* sender) {
    (void)sender;
    const IndexSet before = mSelection;
    mSelection.clear();
    notifySelectionChange(before);
}

// Takes the selection as its caller saved it before the change. Selecting the same rows again is
// no change, so neither the observers nor the delegate hear of it.
void TableView::notifySelectionChange(const IndexSet& before) {
    if (mSelection == before) return;
    didChange();
    if (mDelegate != nullptr) {
        mDelegate->tableViewSelectionDidChange(Notification{kTableViewSelectionDidChangeNotification, this});
    }
}

void TableView::registerForDraggedTypes(std::vector<std::string> types) {
    for (std::string& type : types) {
        // The search has to read the name before the move empties it.
        if (std::find(mDraggedTypes.begin(), mDraggedTypes.end(), type) == mDraggedTypes.end()) {
            mDraggedTypes.push_back(std::move(type));
        }
    }
}

// These are the defaults; a subclass can override them to offer another set.
DragOperation TableView::draggingSourceOperationMaskForLocal(bool isLocal) const {
    return isLocal ? kDragOperationEvery : kDragOperationCopy;
}

void TableView::setDropRow(std::int32_t row, TableViewDropOperation operation) {
    mDropRow = row;
    mDropOperation = operation;
}

std::unique_ptr<DragSession> TableView::beginDrag(const IndexSet& rows) {
    if (mDataSource == nullptr || rows.empty()) return nullptr;
    // Only rows that the table shows can be dragged.
    if (*rows.begin() < 0 || *rows.rbegin() >= mNumberOfRows) return nullptr;
    auto session = std::make_unique<DragSession>(*this, std::vector<std::int32_t>(rows.begin(), rows.end()));
    // The data source fills the session's own pasteboard. If it refuses, the session is destroyed
    // here and the caller gets null.
    if (!mDataSource->tableViewWriteRowsToPasteboard(*this, session->rows(), session->draggingPasteboard())) {
        return nullptr;
    }
    return session;
}

}  // namespace AppKit
