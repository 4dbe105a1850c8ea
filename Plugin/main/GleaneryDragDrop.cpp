// Drag and drop of keys: copying from the available-keys table, reordering within the chosen-keys table.
#include <algorithm>
#include <set>

#include "Gleanery.h"

namespace {

using Rows = std::vector<std::int32_t>;

/// The row numbers that a property list carries, or none when it is not a list of integers.
std::optional<Rows> rowsFromPropertyList(const std::optional<Foundation::Value>& plist) {
    if (!plist) return std::nullopt;
    const Foundation::Value::List* list = plist->list();
    if (list == nullptr) return std::nullopt;
    Rows rows;
    rows.reserve(list->size());
    for (const Foundation::Value& entry : *list) {
        const std::int32_t* row = entry.integer();
        if (row == nullptr) return std::nullopt;
        rows.push_back(*row);
    }
    return rows;
}

bool isRowOf(std::int32_t row, std::size_t count) { return row >= 0 && static_cast<std::size_t>(row) < count; }

/// An insertion index kept within a list of count entries.
std::size_t insertionIndex(std::int32_t index, std::size_t count) {
    if (index < 0) return 0;
    return std::min(static_cast<std::size_t>(index), count);
}

bool contains(const Gleanery::KeyList& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

void Gleanery::setUpKeyTablesForDragging() {
    if (mCouldExportTable != nullptr) mCouldExportTable->registerForDraggedTypes({kExportKeyPboardType});
    if (mWillExportTable != nullptr) mWillExportTable->registerForDraggedTypes({kExportKeyPboardType});
    // Vertical motion extends the selection among the available keys; the chosen keys are reordered by it.
    if (mCouldExportTable != nullptr) mCouldExportTable->setVerticalMotionCanBeginDrag(false);
    if (mWillExportTable != nullptr) mWillExportTable->setVerticalMotionCanBeginDrag(true);
}

bool Gleanery::tableViewWriteRowsToPasteboard(AppKit::TableView& tableView, const std::vector<std::int32_t>& rows,
                                              AppKit::Pasteboard& pasteboard) {
    for (const std::int32_t row : rows) {
        if (!tableView.isRowSelected(row)) return false;
    }
    if (&tableView != mCouldExportTable && &tableView != mWillExportTable) return false;
    Foundation::Value::List list;
    list.reserve(rows.size());
    for (const std::int32_t row : rows) list.emplace_back(row);
    pasteboard.declareTypes({kExportKeyPboardType}, nullptr);
    return pasteboard.setPropertyList(Foundation::Value(std::move(list)), kExportKeyPboardType);
}

AppKit::DragOperation Gleanery::tableViewValidateDrop(AppKit::TableView& tableView, AppKit::DraggingInfo& info,
                                                      std::int32_t row, AppKit::TableViewDropOperation operation) {
    (void)info;
    const std::int32_t rowCount = tableView.numberOfRows();
    // Row -1 means past the last row, whatever the position: such a drop goes to the end.
    if (row == -1) {
        tableView.setDropRow(rowCount, AppKit::TableViewDropOperation::Above);
    } else if (operation == AppKit::TableViewDropOperation::On) {
        tableView.setDropRow(row < rowCount ? row + 1 : rowCount, AppKit::TableViewDropOperation::Above);
    }
    return AppKit::kDragOperationCopy;
}

bool Gleanery::tableViewAcceptDrop(AppKit::TableView& tableView, AppKit::DraggingInfo& info, std::int32_t row,
                                   AppKit::TableViewDropOperation operation) {
    (void)operation;  // validation always leaves the drop above a row
    if (&tableView != mWillExportTable) return false;
    const std::optional<Rows> rows =
        rowsFromPropertyList(info.draggingPasteboard().propertyListForType(kExportKeyPboardType));
    if (!rows) return false;

    const AppKit::DragOperation offered = info.draggingSourceOperationMask();
    KeyList placed;
    if ((offered & AppKit::kDragOperationMove) != 0) {
        for (const std::int32_t moved : std::set<std::int32_t>(rows->begin(), rows->end())) {
            if (isRowOf(moved, mWillKeys.size())) placed.push_back(mWillKeys[static_cast<std::size_t>(moved)]);
        }
        moveKeys(*rows, row);
    } else if ((offered & AppKit::kDragOperationCopy) != 0) {
        const KeyList before = mWillKeys;
        addKeys(*rows, row);
        for (const std::string& key : mWillKeys) {
            if (!contains(before, key)) placed.push_back(key);
        }
        tableView.reloadData();  // the row count may have grown
    } else {
        return false;
    }

    // Exactly the keys this drop put in place end up selected; keys that were already chosen do not.
    tableView.deselectAll(nullptr);
    for (const std::string& key : placed) {
        const auto at = std::find(mWillKeys.begin(), mWillKeys.end(), key);
        tableView.selectRow(static_cast<std::int32_t>(at - mWillKeys.begin()), true);
    }
    tableView.reloadData();
    return true;
}

void Gleanery::addKeys(const std::vector<std::int32_t>& rows, std::int32_t toIndex) {
    std::size_t index = insertionIndex(toIndex, mWillKeys.size());
    for (const std::int32_t row : rows) {
        if (!isRowOf(row, mCouldKeys.size())) continue;
        const std::string& key = mCouldKeys[static_cast<std::size_t>(row)];
        if (contains(mWillKeys, key)) continue;
        mWillKeys.insert(mWillKeys.begin() + static_cast<std::ptrdiff_t>(index), key);
        ++index;
    }
}

void Gleanery::moveKeys(const std::vector<std::int32_t>& rows, std::int32_t toIndex) {
    // Each row once, and only rows of the list, so every key taken out is put back exactly once.
    std::set<std::int32_t> moved;
    for (const std::int32_t row : rows) {
        if (isRowOf(row, mWillKeys.size())) moved.insert(row);
    }
    std::size_t destination = insertionIndex(toIndex, mWillKeys.size());
    // Taking the highest row out first keeps every lower row number valid.
    KeyList holding;
    holding.reserve(moved.size());
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        const auto row = static_cast<std::size_t>(*it);
        holding.push_back(std::move(mWillKeys[row]));
        mWillKeys.erase(mWillKeys.begin() + static_cast<std::ptrdiff_t>(row));
        if (row < destination) --destination;
    }
    for (auto it = holding.rbegin(); it != holding.rend(); ++it) {
        mWillKeys.insert(mWillKeys.begin() + static_cast<std::ptrdiff_t>(destination), std::move(*it));
        ++destination;
    }
}
