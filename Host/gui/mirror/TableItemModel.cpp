// Table rows and drag and drop, translated between Qt's item model and the model table.
#include "mirror/TableItemModel.h"

#include <algorithm>

#include "AppKit/Pasteboard.h"

namespace QtMirror {

// Presents a model table to Qt's views and carries its drags as mime data. The counts that Qt sees
// are cached and change only in sync, while cell values, titles and flags are read from the table
// when asked for. A drag starts in mimeData, which wraps the table's drag session in a
// DragMimeData; hovering and dropping get that session back from the mime data and place it over
// this table. Sync must therefore run after the table changes, or Qt keeps working with the old
// counts.
QString mimeTypeForPasteboardType(std::string_view type) {
    return QStringLiteral("application/x-gleanery-") +
           QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size())).toLower();
}

Qt::DropActions dropActionsFor(AppKit::DragOperation operations) {
    Qt::DropActions actions;
    if (operations & AppKit::kDragOperationCopy) actions |= Qt::CopyAction;
    if (operations & AppKit::kDragOperationMove) actions |= Qt::MoveAction;
    if (operations & AppKit::kDragOperationLink) actions |= Qt::LinkAction;
    return actions;
}

DragMimeData::DragMimeData(std::unique_ptr<AppKit::DragSession> session) : mSession(std::move(session)) {
    // Read through the member: the parameter has been moved from and is null by now.
    const AppKit::Pasteboard& pasteboard = mSession->draggingPasteboard();
    for (const std::string& type : pasteboard.types()) {
        // A type without data is left out, so the drag doesn't offer it. The QByteArray copies the
        // bytes, which need to last only for this step.
        if (auto bytes = pasteboard.dataForType(type)) {
            const std::string_view view = bytes->view();
            setData(mimeTypeForPasteboardType(type), QByteArray(view.data(), static_cast<qsizetype>(view.size())));
        }
    }
}

DragMimeData::~DragMimeData() = default;

// The cast gives null for null data and for data of another class. The session still belongs to
// the mime data, so the pointer must not outlive it.
AppKit::DragSession* DragMimeData::sessionOf(const QMimeData* data) {
    const auto* ours = qobject_cast<const DragMimeData*>(data);
    return ours != nullptr ? &ours->session() : nullptr;
}

TableItemModel::TableItemModel(AppKit::TableView& table, QObject* parent)
    : QAbstractTableModel(parent), mTable(table) {
    sync();
}

void TableItemModel::sync() {
    const int rows = std::max(0, mTable.numberOfRows());
    // A table without columns still counts as one, so its rows have a cell to show; data then asks
    // for the value with a null column.
    const int columns = std::max<int>(1, static_cast<int>(mTable.tableColumns().size()));
    // A reset makes attached views drop their selection and current cell, so it is kept for
    // changed counts. With equal counts the cells are only announced as changed.
    if (rows != mRows || columns != mColumns) {
        beginResetModel();
        mRows = rows;
        mColumns = columns;
        endResetModel();
    } else if (rows > 0) {
        Q_EMIT dataChanged(index(0, 0), index(rows - 1, columns - 1), {Qt::DisplayRole});
    }
    // Titles aren't compared with earlier ones, so the header is announced on each sync.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columns - 1);
}

// Rows have no children, so a valid parent has none to count.
int TableItemModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : mRows; }

int TableItemModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : mColumns; }

QVariant TableItemModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    // The table may have reloaded since the last sync; ask only for rows it still has.
    if (index.row() >= mTable.numberOfRows()) return {};
    const auto& columns = mTable.tableColumns();
    AppKit::TableColumn* column =
        index.column() < static_cast<int>(columns.size()) ? columns[static_cast<std::size_t>(index.column())].get()
                                                          : nullptr;
    const auto value = mTable.objectValueAt(column, index.row());
    if (!value) return {};
    return QString::fromStdString(value->description());
}

QVariant TableItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    const auto& columns = mTable.tableColumns();
    if (section < 0 || section >= static_cast<int>(columns.size())) return {};
    return QString::fromStdString(columns[static_cast<std::size_t>(section)]->title());
}

Qt::ItemFlags TableItemModel::flags(const QModelIndex& index) const {
    // Drops between rows and past the last one land on the root.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    // Rows accept drops themselves, which is what lets a drop land on a row and not just between
    // two.
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (mTable.isEnabled()) flags |= Qt::ItemIsEnabled;
    return flags;
}

QStringList TableItemModel::mimeTypes() const {
    QStringList types;
    for (const std::string& type : mTable.registeredDraggedTypes()) types << mimeTypeForPasteboardType(type);
    return types;
}

QMimeData* TableItemModel::mimeData(const QModelIndexList& indexes) const {
    // Qt passes one index per cell; collecting rows in a set turns two selected rows of three
    // columns, six indexes, into two rows.
    AppKit::IndexSet rows;
    for (const QModelIndex& index : indexes) {
        if (index.isValid()) rows.insert(index.row());
    }
    if (rows.empty()) return nullptr;
    std::unique_ptr<AppKit::DragSession> session = mTable.beginDrag(rows);
    // Without mime data Qt's views start no drag.
    if (!session) return nullptr;
    // The caller takes ownership of the mime data, and with it of the session.
    return new DragMimeData(std::move(session));
}

TableItemModel::Proposal TableItemModel::proposalFor(int row, const QModelIndex& parent) const {
    if (parent.isValid()) return {parent.row(), AppKit::TableViewDropOperation::On};
    if (row >= 0) return {row, AppKit::TableViewDropOperation::Above};
    // With three rows, -1 becomes above row 3, while row 1 with no parent stays above row 1. The
    // cached count is used, as Qt's row numbers refer to it.
    return {mRows, AppKit::TableViewDropOperation::Above};
}

AppKit::DragSession* TableItemModel::placeDrop(const QMimeData* data, int row, const QModelIndex& parent) const {
    AppKit::DragSession* session = DragMimeData::sessionOf(data);
    if (session == nullptr) return nullptr;
    const Proposal proposal = proposalFor(row, parent);
    // This updates the session even when called from the const canDropMimeData, so the session
    // remembers the place asked about last.
    if (session->placeOver(mTable, proposal.row, proposal.position) == AppKit::kDragOperationNone) return nullptr;
    return session;
}

bool TableItemModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                     const QModelIndex& parent) const {
    (void)action, (void)column;
    // Qt's action isn't consulted; the session's answer for this place decides.
    return placeDrop(data, row, parent) != nullptr;
}

bool TableItemModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                  const QModelIndex& parent) {
    (void)column;
    if (action == Qt::IgnoreAction) return true;
    // Place the session again before dropping, because the last hover may have asked about another
    // place.
    AppKit::DragSession* session = placeDrop(data, row, parent);
    return session != nullptr && session->drop();
}

Qt::DropActions TableItemModel::supportedDragActions() const {
    // The mask is the one for drags within the application, so these actions don't describe drags
    // to other programs.
    return dropActionsFor(mTable.draggingSourceOperationMaskForLocal(true));
}

Qt::DropActions TableItemModel::supportedDropActions() const {
    // All three are offered for the whole table; whether a given place takes the drag is settled
    // in placeDrop.
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

}  // namespace QtMirror
