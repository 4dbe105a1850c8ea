// Table views: rows from a data source, a selection, a delegate told of selection changes, and drag and drop.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AppKit/Control.h"
#include "AppKit/Pasteboard.h"

namespace AppKit {

using IndexSet = std::set<std::int32_t>;

/// Drag operations, a bit set.
using DragOperation = std::uint32_t;
inline constexpr DragOperation kDragOperationNone = 0;
inline constexpr DragOperation kDragOperationCopy = 1;
inline constexpr DragOperation kDragOperationLink = 2;
inline constexpr DragOperation kDragOperationGeneric = 4;
inline constexpr DragOperation kDragOperationPrivate = 8;
inline constexpr DragOperation kDragOperationMove = 16;
inline constexpr DragOperation kDragOperationDelete = 32;
inline constexpr DragOperation kDragOperationEvery = 0xFFFFFFFFu;

/// Where a drop lands relative to its row.
enum class TableViewDropOperation : std::int32_t { On = 0, Above = 1 };

class TableView;

class TableColumn : public Foundation::Object {
public:
    const std::string& identifier() const { return mIdentifier; }
    void setIdentifier(std::string identifier) { mIdentifier = std::move(identifier); }
    const std::string& title() const { return mTitle; }
    void setTitle(std::string title) { mTitle = std::move(title); }
    double width() const { return mWidth; }
    void setWidth(double width) { mWidth = width; }
    TableView* tableView() const { return mTableView; }
    /// What a column entry of an interface description may set: "title", "width", "identifier".
    const PropertyTable& interfaceProperties() const;

private:
    friend class TableView;
    std::string mIdentifier;
    std::string mTitle;
    double mWidth = 100;
    TableView* mTableView = nullptr;
};

/// What a drop target learns of a drag.
class DraggingInfo {
public:
    virtual ~DraggingInfo() = default;
    virtual Pasteboard& draggingPasteboard() = 0;
    /// The operations the source offers, narrowed by modifier keys unless the source ignores them.
    virtual DragOperation draggingSourceOperationMask() const = 0;
    virtual Foundation::Object* draggingSource() const = 0;
};

/// The table's rows and their drag and drop. Default answers: no rows, no value, refuse.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual std::int32_t numberOfRowsInTableView(TableView& tableView) = 0;
    virtual std::optional<Foundation::Value> tableViewObjectValueForTableColumn(TableView& tableView,
                                                                                TableColumn* column,
                                                                                std::int32_t row) = 0;
    virtual void tableViewSetObjectValue(TableView& tableView, const Foundation::Value& value,
                                         TableColumn* column, std::int32_t row) {
        (void)tableView, (void)value, (void)column, (void)row;
    }
    /// Writes the dragged rows (ascending) to the pasteboard; false refuses the drag.
    virtual bool tableViewWriteRowsToPasteboard(TableView& tableView, const std::vector<std::int32_t>& rows,
                                                Pasteboard& pasteboard) {
        (void)tableView, (void)rows, (void)pasteboard;
        return false;
    }
    /// Places a drop; may retarget it with tableView.setDropRow. Answers the operation, or none.
    virtual DragOperation tableViewValidateDrop(TableView& tableView, DraggingInfo& info, std::int32_t row,
                                                TableViewDropOperation operation) {
        (void)tableView, (void)info, (void)row, (void)operation;
        return kDragOperationNone;
    }
    /// Carries out a drop; true when it did.
    virtual bool tableViewAcceptDrop(TableView& tableView, DraggingInfo& info, std::int32_t row,
                                     TableViewDropOperation operation) {
        (void)tableView, (void)info, (void)row, (void)operation;
        return false;
    }
};

/// A selection notification: its object is the table view.
struct Notification {
    std::string name;
    Foundation::Object* object = nullptr;
};
inline constexpr const char* kTableViewSelectionDidChangeNotification = "TableViewSelectionDidChangeNotification";
inline constexpr const char* kTableViewSelectionIsChangingNotification = "TableViewSelectionIsChangingNotification";

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    virtual void tableViewSelectionDidChange(const Notification& notification) { (void)notification; }
    virtual void tableViewSelectionIsChanging(const Notification& notification) { (void)notification; }
};

class DragSession;

/// A table view. The selection is always within the rows; every change of it, by the user or by
/// code, tells the delegate once (selection did change) when the set of rows actually changed.
class TableView : public Control {
public:
    TableView();
    ~TableView() override;

    TableViewDataSource* dataSource() const { return mDataSource; }
    void setDataSource(TableViewDataSource* dataSource);
    TableViewDelegate* delegate() const { return mDelegate; }
    void setDelegate(TableViewDelegate* delegate) { mDelegate = delegate; }

    /// Columns are owned by their table.
    void addTableColumn(std::unique_ptr<TableColumn> column);
    const std::vector<std::unique_ptr<TableColumn>>& tableColumns() const { return mColumns; }

    /// The row count the data source gave at the last reload.
    std::int32_t numberOfRows() const { return mNumberOfRows; }
    /// Asks the data source again for the rows; selected rows past the new end are dropped.
    void reloadData();
    /// The value shown at row in column (asks the data source); none for a row the table does not have.
    std::optional<Foundation::Value> objectValueAt(TableColumn* column, std::int32_t row);

    const IndexSet& selectedRowIndexes() const { return mSelection; }
    bool isRowSelected(std::int32_t row) const;
    /// Selects rows (ignoring rows outside the table), replacing or extending the selection.
    void selectRowIndexes(const IndexSet& rows, bool byExtendingSelection);
    void selectRow(std::int32_t row, bool byExtendingSelection);
    void deselectAll(Foundation::Object* sender);

    // Drag and drop, the table's side.
    /// Adds types to those the table takes as a drop target.
    void registerForDraggedTypes(std::vector<std::string> types);
    const std::vector<std::string>& registeredDraggedTypes() const { return mDraggedTypes; }
    bool verticalMotionCanBeginDrag() const { return mVerticalMotionCanBeginDrag; }
    void setVerticalMotionCanBeginDrag(bool can) { mVerticalMotionCanBeginDrag = can; }
    /// The operations this table offers as a drag source, within the application or outside it.
    virtual DragOperation draggingSourceOperationMaskForLocal(bool isLocal) const;
    virtual bool ignoreModifierKeysWhileDragging() const { return false; }
    /// Retargets the drop being validated.
    void setDropRow(std::int32_t row, TableViewDropOperation operation);
    std::int32_t dropRow() const { return mDropRow; }
    TableViewDropOperation dropOperation() const { return mDropOperation; }

    /// A user's drag of rows (ascending) out of this table: asks the data source to write a new
    /// drag pasteboard; none when it refuses, or for no rows or rows the table does not have.
    std::unique_ptr<DragSession> beginDrag(const IndexSet& rows);

private:
    friend class DragSession;
    void notifySelectionChange(const IndexSet& before);

    TableViewDataSource* mDataSource = nullptr;
    TableViewDelegate* mDelegate = nullptr;
    std::vector<std::unique_ptr<TableColumn>> mColumns;
    std::int32_t mNumberOfRows = 0;
    IndexSet mSelection;
    std::vector<std::string> mDraggedTypes;
    bool mVerticalMotionCanBeginDrag = true;
    std::int32_t mDropRow = -1;
    TableViewDropOperation mDropOperation = TableViewDropOperation::Above;
};

/// One drag in progress: begun on a source table, placed over target tables, dropped or abandoned.
class DragSession : public DraggingInfo {
public:
    DragSession(TableView& source, std::vector<std::int32_t> rows);

    Pasteboard& draggingPasteboard() override { return mPasteboard; }
    DragOperation draggingSourceOperationMask() const override;
    Foundation::Object* draggingSource() const override { return &mSource; }

    TableView& source() const { return mSource; }
    const std::vector<std::int32_t>& rows() const { return mRows; }
    /// Modifier keys held now (kAlternateKeyMask: copy, kControlKeyMask: link, kCommandKeyMask: generic).
    void setModifierFlags(std::uint32_t flags) { mModifierFlags = flags; }

    /// Moves the drag over target at a proposed row and position: the target's data source validates
    /// it and may retarget it. Answers the operation (none: no drop here). A target that has not
    /// registered any of the pasteboard's types answers none without asking.
    DragOperation placeOver(TableView& target, std::int32_t row, TableViewDropOperation position);
    /// Where the last placement put the drop, after any retargeting.
    TableView* target() const { return mTarget; }
    std::int32_t dropRow() const { return mDropRow; }
    TableViewDropOperation dropPosition() const { return mDropPosition; }
    DragOperation operation() const { return mOperation; }

    /// Drops at the last placement: hands the drop to the target's data source when validation
    /// answered an operation; true when the target carried it out. A drag drops once: later drops
    /// and placements answer false and none.
    bool drop();

private:
    TableView& mSource;
    std::vector<std::int32_t> mRows;
    Pasteboard mPasteboard;
    std::uint32_t mModifierFlags = kNoModifiers;
    TableView* mTarget = nullptr;
    std::int32_t mDropRow = -1;
    TableViewDropOperation mDropPosition = TableViewDropOperation::Above;
    DragOperation mOperation = kDragOperationNone;
    bool mDropped = false;
};

}  // namespace AppKit
