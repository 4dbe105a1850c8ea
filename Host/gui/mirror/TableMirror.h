// The mirror of a model table view: rows, selection, and drag and drop with the model's drop place.
#pragma once

#include <QPoint>
#include <QTableView>

#include "mirror/TableItemModel.h"
#include "mirror/ViewMirror.h"

namespace QtMirror {

/// Shows the model table's rows and selection; the user's selection goes to the model table
/// (which tells its delegate), drags begin and drop through the model's drag sessions, and the
/// drop indicator shows the place the model retargeted the drop to.
class TableMirror final : public QTableView, public ViewMirror {
public:
    TableMirror(AppKit::TableView& table, QWidget* parent);
    QWidget& widget() override { return *this; }
    /// The frame's size: rows past it scroll.
    QSize neededSize() override;
    Qt::Orientations stretches() const override { return Qt::Horizontal | Qt::Vertical; }
    TableItemModel& items() const { return *mItems; }

    /// The Qt drop place (row and parent, as dropMimeData takes them) for a point in the viewport:
    /// the upper or lower quarter of a row is above it or above the next, its middle onto it,
    /// below the last row above the row past the end.
    std::pair<int, QModelIndex> dropPlaceAt(QPoint position) const;
    /// Whether a drag the model accepts is over the table (the drop indicator is shown).
    bool showsDropIndicator() const { return mDropTarget; }

protected:
    void refreshState() override;

    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void updateGeometries() override;

private:
    void forwardSelection();
    void showModelSelection();
    /// The action a drop is shown and reported with: the model's answer where the drag offers it,
    /// else what the drag offers (the data source decides by the source's operations).
    static Qt::DropAction dropActionFor(const AppKit::DragSession& session, AppKit::DragOperation answered);
    void setDropTarget(bool target);

    AppKit::TableView& mTable;
    TableItemModel* mItems;
    bool mShowingModel = false;
    bool mDropTarget = false;
    QPoint mPressPosition;
};

}  // namespace QtMirror
