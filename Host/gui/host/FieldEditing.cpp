// Field editing: keys and double-clicks as drags and clicks on the model's tables and button.
#include "host/FieldEditing.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>
#include <set>
#include <string>

#include "AppKit/Control.h"
#include "AppKit/TableView.h"
#include "mirror/Mirror.h"

namespace GuiHost {

namespace {

std::string labelAt(AppKit::TableView& table, std::int32_t row) {
    AppKit::TableColumn* column = table.tableColumns().empty() ? nullptr : table.tableColumns().front().get();
    const auto value = table.objectValueAt(column, row);
    return value ? value->description() : std::string();
}

/// Drags rows of source and drops them above row of target, as the mouse does; true when dropped.
bool dragRows(AppKit::TableView& source, const AppKit::IndexSet& rows, AppKit::TableView& target, std::int32_t row) {
    std::unique_ptr<AppKit::DragSession> drag = source.beginDrag(rows);
    if (drag == nullptr) return false;
    if (drag->placeOver(target, row, AppKit::TableViewDropOperation::Above) == AppKit::kDragOperationNone) return false;
    return drag->drop();
}

bool isReturn(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

FieldEditing::FieldEditing(QtMirror::Mirror& mirror, const FieldControls& controls, QObject* parent)
    : QObject(parent), mMirror(mirror), mControls(controls) {
    if (QWidget* available = mMirror.widgetOf(*mControls.available)) {
        available->installEventFilter(this);
        if (auto* view = qobject_cast<QAbstractItemView*>(available)) {
            // The press before it has already selected the row in the model.
            connect(view, &QAbstractItemView::doubleClicked, this, [this] { addSelected(); });
        }
    }
    if (QWidget* chosen = mMirror.widgetOf(*mControls.chosen)) chosen->installEventFilter(this);
}

bool FieldEditing::addSelected() {
    AppKit::TableView& available = *mControls.available;
    AppKit::TableView& chosen = *mControls.chosen;
    const AppKit::IndexSet rows = available.selectedRowIndexes();
    std::set<std::string> chosenLabels;
    for (std::int32_t row = 0; row < chosen.numberOfRows(); ++row) chosenLabels.insert(labelAt(chosen, row));
    const bool anyNew = std::any_of(rows.begin(), rows.end(),
                                    [&](std::int32_t row) { return !chosenLabels.contains(labelAt(available, row)); });
    if (!anyNew) return false;
    return dragRows(available, rows, chosen, chosen.numberOfRows());
}

bool FieldEditing::removeSelected() {
    AppKit::TableView& chosen = *mControls.chosen;
    const AppKit::IndexSet rows = chosen.selectedRowIndexes();
    if (rows.empty() || mControls.copyClear == nullptr) return false;
    // The button clears when the chosen table's selection changed last.
    chosen.deselectAll(nullptr);
    chosen.selectRowIndexes(rows, false);
    if (!mControls.copyClear->isEnabled()) return false;
    mControls.copyClear->performClick();
    return true;
}

bool FieldEditing::moveSelected(int by) {
    AppKit::TableView& chosen = *mControls.chosen;
    const AppKit::IndexSet rows = chosen.selectedRowIndexes();
    if (rows.empty()) return false;
    // A drop goes above its row: one up is above the row before the first; one down, above the
    // row after the one that follows the last.
    const std::int32_t target = by < 0 ? std::max(0, *rows.begin() - 1) : std::min(chosen.numberOfRows(), *rows.rbegin() + 2);
    dragRows(chosen, rows, chosen, target);
    return true;
}

bool FieldEditing::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* press = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = press->modifiers() & ~Qt::KeypadModifier;
    const int key = press->key();
    if (watched == mMirror.widgetOf(*mControls.available)) {
        return isReturn(key) && modifiers == Qt::NoModifier && addSelected();
    }
    if (watched != mMirror.widgetOf(*mControls.chosen)) return false;
    if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && modifiers == Qt::NoModifier) {
        removeSelected();
        return true;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && modifiers == Qt::AltModifier) {
        moveSelected(key == Qt::Key_Up ? -1 : 1);
        return true;
    }
    return false;
}

}  // namespace GuiHost
