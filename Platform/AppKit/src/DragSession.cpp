// One drag of table rows: the offered operations, placement over a target, and the drop.
#include "AppKit/TableView.h"

#include <algorithm>

namespace AppKit {

namespace {

// The operation each held modifier key asks for; none held leaves the whole mask.
DragOperation operationsChosenBy(std::uint32_t modifierFlags) {
    DragOperation chosen = kDragOperationNone;
    if ((modifierFlags & kAlternateKeyMask) != 0) chosen |= kDragOperationCopy;
    if ((modifierFlags & kControlKeyMask) != 0) chosen |= kDragOperationLink;
    if ((modifierFlags & kCommandKeyMask) != 0) chosen |= kDragOperationGeneric;
    return chosen == kDragOperationNone ? kDragOperationEvery : chosen;
}

bool sharesAType(const std::vector<std::string>& registered, const std::vector<std::string>& offered) {
    return std::any_of(offered.begin(), offered.end(), [&](const std::string& type) {
        return std::find(registered.begin(), registered.end(), type) != registered.end();
    });
}

}  // namespace

DragSession::DragSession(TableView& source, std::vector<std::int32_t> rows) : mSource(source), mRows(std::move(rows)) {
    std::sort(mRows.begin(), mRows.end());
    mRows.erase(std::unique(mRows.begin(), mRows.end()), mRows.end());
}

DragOperation DragSession::draggingSourceOperationMask() const {
    const DragOperation offered = mSource.draggingSourceOperationMaskForLocal(true);
    if (mSource.ignoreModifierKeysWhileDragging()) return offered;
    return offered & operationsChosenBy(mModifierFlags);
}

DragOperation DragSession::placeOver(TableView& target, std::int32_t row, TableViewDropOperation position) {
    mTarget = nullptr;
    mDropRow = -1;
    mDropPosition = TableViewDropOperation::Above;
    mOperation = kDragOperationNone;
    if (mDropped || !sharesAType(target.registeredDraggedTypes(), mPasteboard.types())) return kDragOperationNone;

    target.setDropRow(row, position);
    DragOperation operation = kDragOperationNone;
    if (TableViewDataSource* dataSource = target.dataSource()) {
        operation = dataSource->tableViewValidateDrop(target, *this, row, position);
    }
    mTarget = &target;
    mDropRow = target.dropRow();
    mDropPosition = target.dropOperation();
    mOperation = operation;
    return operation;
}

bool DragSession::drop() {
    // A drag ends with one drop at most: a second would carry out the same drop again.
    if (mDropped || mTarget == nullptr || mOperation == kDragOperationNone) return false;
    mDropped = true;
    TableViewDataSource* dataSource = mTarget->dataSource();
    if (dataSource == nullptr) return false;
    return dataSource->tableViewAcceptDrop(*mTarget, *this, mDropRow, mDropPosition);
}

}  // namespace AppKit
