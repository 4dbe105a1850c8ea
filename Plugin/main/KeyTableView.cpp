// KeyTableView and MutableKeyTableView: the drag operations each key table offers as a source.
#include "KeyTableView.h"

// Nothing leaves the application: another program could otherwise take, or delete, the keys.
AppKit::DragOperation KeyTableView::draggingSourceOperationMaskForLocal(bool isLocal) const {
    return isLocal ? (AppKit::kDragOperationCopy | AppKit::kDragOperationLink) : AppKit::kDragOperationNone;
}

// The receiver tells the source table by its whole set of operations, so keys must not narrow it.
bool KeyTableView::ignoreModifierKeysWhileDragging() const { return true; }

AppKit::DragOperation MutableKeyTableView::draggingSourceOperationMaskForLocal(bool isLocal) const {
    return isLocal ? (AppKit::kDragOperationMove | AppKit::kDragOperationDelete) : AppKit::kDragOperationNone;
}

bool MutableKeyTableView::ignoreModifierKeysWhileDragging() const { return true; }
