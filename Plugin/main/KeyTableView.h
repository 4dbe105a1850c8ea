// The two key tables' classes: which drag operations each offers as a drag source.
#pragma once

#include "AppKit/TableView.h"

/// The available-keys table: offers copy and link within the application, nothing outside it.
class KeyTableView : public AppKit::TableView {
public:
    AppKit::DragOperation draggingSourceOperationMaskForLocal(bool isLocal) const override;
    bool ignoreModifierKeysWhileDragging() const override;
};

/// The chosen-keys table: offers move and delete within the application, nothing outside it.
class MutableKeyTableView final : public KeyTableView {
public:
    AppKit::DragOperation draggingSourceOperationMaskForLocal(bool isLocal) const override;
    bool ignoreModifierKeysWhileDragging() const override;
};
