// Test doubles shared by the AppKit tests: an observer, an action target, a table data source and delegate.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AppKit/Observer.h"
#include "AppKit/TableView.h"
#include "AppKit/Window.h"
#include "Foundation/Object.h"

namespace AppKitTest {

/// Observes the application for as long as it lives, counting what each view and window was told.
class RecordingObserver : public AppKit::DisplayObserver {
public:
    // Registration happens here, so a test builds its views and windows first and the observer
    // after them; whatever changed earlier is not counted.
    RecordingObserver() { AppKit::Application::shared().addObserver(this); }
    // The application is given a raw pointer to this object, so the pointer is taken back before
    // the vectors below are destroyed.
    ~RecordingObserver() override { AppKit::Application::shared().removeObserver(this); }
    // A copy would not pass through the constructor that registers, so it would carry old records
    // and hear nothing new.
    RecordingObserver(const RecordingObserver&) = delete;
    RecordingObserver& operator=(const RecordingObserver&) = delete;

    void viewDidChange(AppKit::View& view) override { changed.push_back(&view); }
    void displayView(AppKit::View& view) override { displayed.push_back(&view); }
    void windowDidChange(AppKit::Window& window) override { windows.push_back(&window); }

    // Compares addresses, not contents. With seen holding A, B, A, asking for A gives 2 and asking
    // for an object that was never told gives 0.
    template <class T>
    static int count(const std::vector<T*>& seen, const void* which) {
        int n = 0;
        for (T* item : seen) n += static_cast<const void*>(item) == which ? 1 : 0;
        return n;
    }
    int changes(const AppKit::View& view) const { return count(changed, &view); }
    int displays(const AppKit::View& view) const { return count(displayed, &view); }
    int windowChanges(const AppKit::Window& window) const { return count(windows, &window); }
    // Empties the records but stays registered, so a test can count a second step from zero.
    void clear() { changed.clear(), displayed.clear(), windows.clear(); }

    // These pointers are only compared, never followed, so an entry may outlive its view. A later
    // view built at the same address would match the old entries.
    std::vector<AppKit::View*> changed;
    std::vector<AppKit::View*> displayed;
    std::vector<AppKit::Window*> windows;
};

/// An object that answers the actions it is given and records each one performed.
class RecordingTarget : public Foundation::Object {
public:
    // With no argument the set is empty and the target answers no action at all.
    explicit RecordingTarget(std::set<std::string, std::less<>> actions = {}) : mActions(std::move(actions)) {}

    bool respondsToAction(std::string_view name) const override { return mActions.contains(name); }
    // A refused action returns false and leaves no record, so performed holds only actions from
    // the set, in call order.
    bool performAction(std::string_view name, Foundation::Object* sender) override {
        if (!respondsToAction(name)) return false;
        performed.emplace_back(std::string(name), sender);
        return true;
    }

    std::vector<std::pair<std::string, Foundation::Object*>> performed;

private:
    // std::less<> lets contains() look up a string_view without first building a std::string.
    std::set<std::string, std::less<>> mActions;
};

/// A table's rows as texts, with every drag call recorded and each answer scriptable.
class RecordingDataSource : public AppKit::TableViewDataSource {
public:
    struct ValidateCall {
        AppKit::TableView* table;
        std::int32_t row;
        AppKit::TableViewDropOperation position;
        std::int32_t dropRowSeen;  // the table's drop row while validating
    };
    struct AcceptCall {
        AppKit::TableView* table;
        AppKit::DraggingInfo* info;
        std::int32_t row;
        AppKit::TableViewDropOperation position;
    };

    std::vector<std::string> rows;
    int rowCountCalls = 0;
    std::vector<std::int32_t> valueRowsAsked;

    // When false, the write is still recorded but the pasteboard is left as it was.
    bool writeAnswer = true;
    std::vector<std::vector<std::int32_t>> writeCalls;
    std::vector<std::string> typesSeenAtWrite;
    // Stays -1 until the first write, which tells "never asked" from a real count.
    std::int32_t changeCountSeenAtWrite = -1;

    AppKit::DragOperation validateAnswer = AppKit::kDragOperationCopy;
    // When set, validation moves the table's drop target to this row and position before it
    // answers.
    std::optional<std::pair<std::int32_t, AppKit::TableViewDropOperation>> retarget;
    std::vector<ValidateCall> validateCalls;

    bool acceptAnswer = true;
    std::vector<AcceptCall> acceptCalls;

    std::int32_t numberOfRowsInTableView(AppKit::TableView&) override {
        ++rowCountCalls;
        return static_cast<std::int32_t>(rows.size());
    }
    std::optional<Foundation::Value> tableViewObjectValueForTableColumn(AppKit::TableView&, AppKit::TableColumn*,
                                                                        std::int32_t row) override {
        valueRowsAsked.push_back(row);
        // The row is recorded before this lookup, so a bad request still shows in valueRowsAsked.
        // at() throws std::out_of_range for a row past the end, and for a negative one, which the
        // cast turns into a huge index.
        return Foundation::Value(rows.at(static_cast<std::size_t>(row)));
    }
    bool tableViewWriteRowsToPasteboard(AppKit::TableView&, const std::vector<std::int32_t>& dragged,
                                        AppKit::Pasteboard& pasteboard) override {
        writeCalls.push_back(dragged);
        // Types and change count are read before declareTypes below, so they show the pasteboard
        // as the table handed it over.
        typesSeenAtWrite = pasteboard.types();
        changeCountSeenAtWrite = pasteboard.changeCount();
        if (!writeAnswer) return false;
        pasteboard.declareTypes({"RowsType"}, nullptr);
        Foundation::Value::List list;
        // Keeps the order the table gave: dragged rows 2 and 0 are stored as the list 2, 0.
        for (std::int32_t row : dragged) list.emplace_back(row);
        return pasteboard.setPropertyList(Foundation::Value(list), "RowsType");
    }
    AppKit::DragOperation tableViewValidateDrop(AppKit::TableView& table, AppKit::DraggingInfo&, std::int32_t row,
                                                AppKit::TableViewDropOperation position) override {
        // Must come before the retarget, or dropRowSeen would show the row set here instead of the
        // one the table held when it asked.
        validateCalls.push_back(ValidateCall{&table, row, position, table.dropRow()});
        if (retarget) table.setDropRow(retarget->first, retarget->second);
        return validateAnswer;
    }
    bool tableViewAcceptDrop(AppKit::TableView& table, AppKit::DraggingInfo& info, std::int32_t row,
                             AppKit::TableViewDropOperation position) override {
        acceptCalls.push_back(AcceptCall{&table, &info, row, position});
        return acceptAnswer;
    }
};

/// Records each selection notification.
class RecordingDelegate : public AppKit::TableViewDelegate {
public:
    void tableViewSelectionDidChange(const AppKit::Notification& notification) override {
        // Stores a copy, so a test can inspect the notification after the call has returned.
        didChange.push_back(notification);
    }
    std::vector<AppKit::Notification> didChange;
};

}  // namespace AppKitTest
