// The Qt item model over a model table view: rows from its data source, drags through its drag sessions.
#pragma once

#include <QAbstractTableModel>
#include <QMimeData>
#include <cstdint>
#include <memory>
#include <string_view>

#include "AppKit/TableView.h"

namespace QtMirror {

/// The mime type that carries a pasteboard type's data: "application/x-gleanery-" and the type's
/// name in lower case ("application/x-gleanery-exportkeypboardtype").
QString mimeTypeForPasteboardType(std::string_view type);

/// Qt's drop actions for a set of drag operations: copy, move and link (the others have none).
Qt::DropActions dropActionsFor(AppKit::DragOperation operations);

/// The mime data of one drag out of a model table: the drag pasteboard's bytes under their mime
/// types, and the drag session itself, which lives as long as the data.
class DragMimeData final : public QMimeData {
    Q_OBJECT

public:
    explicit DragMimeData(std::unique_ptr<AppKit::DragSession> session);
    ~DragMimeData() override;

    AppKit::DragSession& session() const { return *mSession; }
    /// The drag that data carries, or none for data that did not come from a model table.
    static AppKit::DragSession* sessionOf(const QMimeData* data);

private:
    std::unique_ptr<AppKit::DragSession> mSession;
};

/// Rows and values come from the model table as it stood at the last sync; drags begin with
/// its beginDrag and drops go through the drag session's placeOver and drop.
class TableItemModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TableItemModel(AppKit::TableView& table, QObject* parent = nullptr);

    AppKit::TableView& table() const { return mTable; }
    /// Takes in the model table's rows and values as they are now.
    void sync();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QStringList mimeTypes() const override;
    /// Begins the model drag of the rows of indexes; none when the data source refuses it.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    /// Places the drag over this table; true when the model answers an operation there.
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    /// Places the drag over this table and drops it; true when the data source carried it out.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    /// What this table offers as a drag source within the application.
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

    /// A drop place in the model table's terms.
    struct Proposal {
        std::int32_t row = 0;
        AppKit::TableViewDropOperation position = AppKit::TableViewDropOperation::Above;
        bool operator==(const Proposal&) const = default;
    };
    /// Qt's drop place as the model table proposes it: onto parent's row when parent is valid,
    /// else above row, or above the row past the last when row is -1.
    Proposal proposalFor(int row, const QModelIndex& parent) const;

private:
    AppKit::DragSession* placeDrop(const QMimeData* data, int row, const QModelIndex& parent) const;

    AppKit::TableView& mTable;
    int mRows = 0;
    int mColumns = 1;
};

}  // namespace QtMirror
