// Table mirror: Qt's selection and drag events turned into the model table's selection and drag session.
#include "mirror/TableMirror.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <cstdlib>

#include "mirror/KeyEvents.h"

namespace QtMirror {

namespace {

// Keeps a Qt table and the model table in step, with the model deciding. Model changes arrive in
// refreshState, which syncs the rows before it selects them; the user's selection leaves through
// forwardSelection, and mShowingModel keeps one from setting off the other. Drag moves and drops
// take the session from the mime data, turn the pointer into a drop place and ask the item model.
// An accepted move sets mDropTarget, which paintEvent reads to draw the indicator at the model's
// own drop row.
Qt::DropAction preferredAction(Qt::DropActions actions) {
    for (Qt::DropAction action : {Qt::MoveAction, Qt::CopyAction, Qt::LinkAction}) {
        if (actions & action) return action;
    }
    return Qt::IgnoreAction;
}

// selectedIndexes lists cells, so a selected row in a table of three columns arrives three times;
// the set folds these into one row number and can be compared directly with the model's set.
AppKit::IndexSet rowsOf(const QItemSelectionModel& selection) {
    AppKit::IndexSet rows;
    for (const QModelIndex& index : selection.selectedIndexes()) rows.insert(index.row());
    return rows;
}

}  // namespace

TableMirror::TableMirror(AppKit::TableView& table, QWidget* parent)
    : QTableView(parent), ViewMirror(table), mTable(table), mItems(new TableItemModel(table, this)) {
    setModel(mItems);
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setEditTriggers(NoEditTriggers);
    // Tab leaves the table for the next control, as it does a model table view; arrows walk the rows.
    setTabKeyNavigation(false);
    setDragDropMode(DragDrop);
    setDragDropOverwriteMode(false);
    // Qt's own indicator shows where Qt would drop; ours shows where the model puts the keys.
    setDropIndicatorShown(false);
    viewport()->setAcceptDrops(true);
    setShowGrid(false);
    setWordWrap(false);
    setAlternatingRowColors(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->hide();
    // Fixed stops the user from resizing rows, whose height updateGeometries computes;
    // setDefaultSectionSize still works.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Comes after setModel, because that call gives the view the selection model connected here.
    // Replacing the model later would need a new connection.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { forwardSelection(); });
}

// Leaves out the size hint that the base version grows to, so the table asks for its frame and no
// more.
QSize TableMirror::neededSize() {
    const AppKit::Rect& frame = view().frame();
    return {static_cast<int>(std::lround(frame.width)), static_cast<int>(std::lround(frame.height))};
}

// The flag is up throughout, so selection signals raised by syncing or selecting return early from
// forwardSelection instead of reaching the model as the user's choice. Rows are synced first
// because the selection is built from item indexes.
void TableMirror::refreshState() {
    mShowingModel = true;
    mItems->sync();
    const auto& columns = mTable.tableColumns();
    bool titled = false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        titled = titled || !columns[i]->title().empty();
        // With three columns only 0 and 1 get the model's width; the last one stretches over what
        // is left.
        if (i + 1 < columns.size()) setColumnWidth(static_cast<int>(i), static_cast<int>(columns[i]->width()));
    }
    // One non-empty title is enough to show the header.
    horizontalHeader()->setVisible(titled);
    showModelSelection();
    setEnabled(mTable.isEnabled());
    mShowingModel = false;
}

// Call this only with mShowingModel set, as both callers do: select emits selectionChanged, whose
// handler would otherwise write a half-finished state back to the model.
void TableMirror::showModelSelection() {
    const AppKit::IndexSet& rows = mTable.selectedRowIndexes();
    // An equal selection ends here, which also leaves the current index, and so the start of the
    // next arrow key move, where the user put it.
    if (rowsOf(*selectionModel()) == rows) return;
    QItemSelection selection;
    const int lastColumn = mItems->columnCount() - 1;
    for (std::int32_t row : rows) {
        // Rows the item model does not have are skipped: with five rows, {2, 7} selects only row
        // 2.
        if (row < mItems->rowCount()) selection.select(mItems->index(row, 0), mItems->index(row, lastColumn));
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // Keyboard moves start from the model's selection, not from wherever Qt's cursor was.
    if (!rows.empty() && *rows.begin() < mItems->rowCount()) {
        // NoUpdate moves the cursor without touching the selection of possibly several rows made
        // just above.
        selectionModel()->setCurrentIndex(mItems->index(*rows.begin(), 0), QItemSelectionModel::NoUpdate);
    }
}

// Sends the whole set of selected rows, not the difference the signal reports, then reads the
// model's set back. If the user picks rows 1 and 2 and the model keeps only 1, row 2 is deselected
// in Qt too.
void TableMirror::forwardSelection() {
    if (mShowingModel) return;
    mTable.selectRowIndexes(rowsOf(*selectionModel()), false);
    // The model keeps only rows it has; show what it holds even where no observer tells us.
    mShowingModel = true;
    showModelSelection();
    mShowingModel = false;
}

std::pair<int, QModelIndex> TableMirror::dropPlaceAt(QPoint position) const {
    const QModelIndex index = indexAt(position);
    if (!index.isValid()) return {-1, QModelIndex()};
    const QRect rect = visualRect(index);
    // For a row 24 high at top 72, bottom is 95 and the margin 6: y below 78 gives {row, none}, y
    // above 89 gives {row + 1, none}, and 78 to 89 means onto the row. Very low rows keep edges of
    // 2 pixels.
    const int margin = std::max(2, rect.height() / 4);
    if (position.y() < rect.top() + margin) return {index.row(), QModelIndex()};
    if (position.y() > rect.bottom() - margin) return {index.row() + 1, QModelIndex()};
    // Column 0 stands for the whole row, whichever cell is under the pointer.
    return {-1, mItems->index(index.row(), 0)};
}

Qt::DropAction TableMirror::dropActionFor(const AppKit::DragSession& session, AppKit::DragOperation answered) {
    const Qt::DropActions offered = dropActionsFor(session.draggingSourceOperationMask());
    const Qt::DropActions agreed = dropActionsFor(answered) & offered;
    // If copy and move are offered and the answer is copy, the result is copy. If the answer
    // shares nothing with the offer, move wins by preferredAction's order. An empty offer gives
    // IgnoreAction.
    return preferredAction(agreed ? agreed : offered);
}

void TableMirror::setDropTarget(bool target) {
    // Only off to off is skipped. On to on still repaints, since the model's drop row may have
    // changed between two moves.
    if (target == mDropTarget && !target) return;
    mDropTarget = target;
    viewport()->update();
}

void TableMirror::startDrag(Qt::DropActions supportedActions) {
    QMimeData* dragData = mItems->mimeData(selectionModel()->selectedRows());
    if (dragData == nullptr) return;  // the data source refused the drag
    auto* drag = new QDrag(this);     // Qt deletes it, and with it the data and the session, when done
    drag->setMimeData(dragData);
    // The drop has already done what the model decided; nothing is removed here afterwards.
    drag->exec(supportedActions, preferredAction(supportedActions));
}

void TableMirror::dragEnterEvent(QDragEnterEvent* event) {
    if (DragMimeData::sessionOf(event->mimeData()) == nullptr) {
        event->ignore();
        return;
    }
    // This only lets the drag in so that move events follow; whether a given place takes the drop
    // is settled in dragMoveEvent.
    event->acceptProposedAction();
}

void TableMirror::dragMoveEvent(QDragMoveEvent* event) {
    AppKit::DragSession* session = DragMimeData::sessionOf(event->mimeData());
    if (session == nullptr) {
        event->ignore();
        return;
    }
    session->setModifierFlags(modifierFlagsFor(event->modifiers()));
    const auto [row, parent] = dropPlaceAt(event->position().toPoint());
    const bool accepted = mItems->canDropMimeData(event->mimeData(), event->dropAction(), row, 0, parent);
    // The session's operation is read after canDropMimeData has put this position to the model, so
    // keep the two in this order.
    const Qt::DropAction action = accepted ? dropActionFor(*session, session->operation()) : Qt::IgnoreAction;
    setDropTarget(action != Qt::IgnoreAction);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void TableMirror::dragLeaveEvent(QDragLeaveEvent* event) {
    setDropTarget(false);
    event->accept();
}

void TableMirror::dropEvent(QDropEvent* event) {
    // Comes before any return, so the indicator goes away for refused drops too.
    setDropTarget(false);
    AppKit::DragSession* session = DragMimeData::sessionOf(event->mimeData());
    if (session == nullptr) {
        event->ignore();
        return;
    }
    session->setModifierFlags(modifierFlagsFor(event->modifiers()));
    const Qt::DropAction action = dropActionFor(*session, AppKit::kDragOperationNone);
    const auto [row, parent] = dropPlaceAt(event->position().toPoint());
    // An ignored action ends the test early, so the item model is not handed a drop that the drag
    // does not offer.
    if (action == Qt::IgnoreAction || !mItems->dropMimeData(event->mimeData(), action, row, 0, parent)) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void TableMirror::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (!mDropTarget) return;
    const int rows = mItems->rowCount();
    const int row = mTable.dropRow();
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    if (mTable.dropOperation() == AppKit::TableViewDropOperation::On && row >= 0 && row < rows) {
        // The pen is 2 wide and straddles its path; moving the rectangle in by 1 keeps the stroke
        // inside the row.
        painter.drawRect(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)).adjusted(1, 1, -1, -1));
        return;
    }
    int y = 1;
    if (row >= 0 && row < rows) {
        y = std::max(1, rowViewportPosition(row));
    } else if (rows > 0) {
        // A row outside the table puts the line under the last row: four rows of 24, unscrolled,
        // give 72 + 24 - 1 = 95. An empty table keeps y at 1, at the top edge.
        y = rowViewportPosition(rows - 1) + rowHeight(rows - 1) - 1;
    }
    painter.drawLine(0, y, viewport()->width(), y);
}

void TableMirror::updateGeometries() {
    QTableView::updateGeometries();
    // Rows share the visible height evenly, so the last visible row is never cut off.
    const int minimum = fontMetrics().height() + 6;
    const int available = viewport()->height();
    // With 100 pixels and a minimum of 22, four rows fit and each becomes 25 high. A viewport
    // lower than one row takes the minimum, which also avoids dividing by zero.
    const int height = available >= minimum ? available / (available / minimum) : minimum;
    // A new section size can bring the view back here; the comparison ends that loop.
    if (verticalHeader()->defaultSectionSize() != height) verticalHeader()->setDefaultSectionSize(height);
}

void TableMirror::mousePressEvent(QMouseEvent* event) {
    mPressPosition = event->position().toPoint();
    QTableView::mousePressEvent(event);
}

void TableMirror::mouseMoveEvent(QMouseEvent* event) {
    // Where vertical motion cannot begin a drag, it extends the selection instead.
    if (!mTable.verticalMotionCanBeginDrag() && (event->buttons() & Qt::LeftButton) &&
        (state() == NoState || state() == DraggingState)) {
        const QPoint motion = event->position().toPoint() - mPressPosition;
        // With a drag distance of 10, a motion of (3, 8) has length 11 and is mostly vertical, so
        // it selects; (8, 3) is left to become a drag. The state must change before the base
        // handler runs, because that handler acts on it.
        if (motion.manhattanLength() >= QApplication::startDragDistance() &&
            std::abs(motion.y()) > std::abs(motion.x())) {
            setState(DragSelectingState);
        }
    }
    QTableView::mouseMoveEvent(event);
}

}  // namespace QtMirror
