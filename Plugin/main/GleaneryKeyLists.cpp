// The key tables' data source and selection delegate, the three buttons, and the chosen-list operations.
#include <algorithm>

#include "AppKit/Control.h"
#include "Gleanery.h"

namespace {

// Feeds the two key tables from mCouldKeys and mWillKeys and edits the second of these lists. A
// table row is a position in its list, and the label shown for it comes from mExportDict. A
// selection change gives the shared copy/clear button a tag, and a later click reads that tag to
// choose between adding the selected available keys and removing the selected chosen ones. The
// list operations touch no view, so the button handlers reload the chosen table after calling
// them.
constexpr std::int32_t kCopyTag = 0;
constexpr std::int32_t kClearTag = 1;

}  // namespace

std::int32_t Gleanery::numberOfRowsInTableView(AppKit::TableView& tableView) {
    // Tables are told apart by address, so an outlet that is still null matches nothing and a
    // third table gets no rows.
    if (&tableView == mCouldExportTable) return static_cast<std::int32_t>(mCouldKeys.size());
    if (&tableView == mWillExportTable) return static_cast<std::int32_t>(mWillKeys.size());
    return 0;
}

std::optional<Foundation::Value> Gleanery::tableViewObjectValueForTableColumn(AppKit::TableView& tableView,
                                                                              AppKit::TableColumn* column,
                                                                              std::int32_t row) {
    (void)column;  // every column of a row shows its label
    const KeyList* keys = nullptr;
    if (&tableView == mCouldExportTable) {
        keys = &mCouldKeys;
    } else if (&tableView == mWillExportTable) {
        keys = &mWillKeys;
    } else {
        return std::nullopt;
    }
    if (row < 0 || static_cast<std::size_t>(row) >= keys->size()) return std::nullopt;
    const auto label = mExportDict.find((*keys)[static_cast<std::size_t>(row)]);
    if (label == mExportDict.end()) return std::nullopt;
    return Foundation::Value(label->second);
}

void Gleanery::tableViewSetObjectValue(AppKit::TableView& tableView, const Foundation::Value& value,
                                       AppKit::TableColumn* column, std::int32_t row) {
    // Labels are not editable: an edited cell changes nothing.
    (void)tableView, (void)value, (void)column, (void)row;
}

void Gleanery::tableViewSelectionDidChange(const AppKit::Notification& notification) {
    auto* tableView = dynamic_cast<AppKit::TableView*>(notification.object);
    // The cast gives null both for a null object and for a sender that is not a table view.
    if (tableView == nullptr || mCopyClearButton == nullptr) return;
    // The button follows whichever table reported last: an emptied selection disables it even if
    // the other table still has rows selected.
    if (tableView->selectedRowIndexes().empty()) {
        mCopyClearButton->setEnabled(false);
        return;
    }
    if (tableView == mCouldExportTable) {
        mCopyClearButton->setTag(kCopyTag);
        mCopyClearButton->setEnabled(true);
        mCopyClearButton->setTitle(localizedStringForKey("CopyKey"));
    } else if (tableView == mWillExportTable) {
        mCopyClearButton->setTag(kClearTag);
        mCopyClearButton->setEnabled(true);
        mCopyClearButton->setTitle(localizedStringForKey("ClearKey"));
    }
}

void Gleanery::tableViewSelectionIsChanging(const AppKit::Notification& notification) { (void)notification; }

void Gleanery::tableViewAction(Foundation::Object* sender) { (void)sender; }

void Gleanery::clickedCopyClear(Foundation::Object* sender) {
    (void)sender;
    if (mCopyClearButton == nullptr) return;
    const std::int32_t tag = mCopyClearButton->tag();
    if (tag == kCopyTag) {
        KeyList keys;
        if (mCouldExportTable != nullptr) {
            // The set is ascending, so the keys come in label order whatever order they were picked in.
            for (const std::int32_t row : mCouldExportTable->selectedRowIndexes()) {
                if (row >= 0 && static_cast<std::size_t>(row) < mCouldKeys.size())
                    keys.push_back(mCouldKeys[static_cast<std::size_t>(row)]);
            }
        }
        addKeysFromArray(keys);
    } else if (tag == kClearTag) {
        if (mWillExportTable != nullptr) removeKeysAtIndexes(mWillExportTable->selectedRowIndexes());
    } else {
        return;
    }
    if (mWillExportTable != nullptr) mWillExportTable->reloadData();
}

void Gleanery::clickedClearAll(Foundation::Object* sender) {
    (void)sender;
    removeAllKeys();
    if (mWillExportTable != nullptr) mWillExportTable->reloadData();
}

void Gleanery::clickedCopyAll(Foundation::Object* sender) {
    (void)sender;
    addKeysFromArray(mCouldKeys);
    if (mWillExportTable != nullptr) mWillExportTable->reloadData();
}

void Gleanery::addKeysFromArray(const KeyList& keys) {
    for (const std::string& key : keys) {
        // The search also sees keys appended earlier in this loop, so a key repeated in keys is
        // added once and the first appearance sets its place. With A, B chosen, adding C, A, C
        // gives A, B, C.
        if (std::find(mWillKeys.begin(), mWillKeys.end(), key) == mWillKeys.end()) mWillKeys.push_back(key);
    }
}

void Gleanery::removeKeysAtIndexes(const AppKit::IndexSet& indexes) {
    // Indexes refer to the list as it was, so the kept entries are collected in one pass.
    KeyList kept;
    kept.reserve(mWillKeys.size());
    for (std::size_t i = 0; i < mWillKeys.size(); ++i) {
        // An index beyond the list never equals i and so has no effect. Removing 1 and 3 from A,
        // B, C, D leaves A, C.
        if (!indexes.contains(static_cast<std::int32_t>(i))) kept.push_back(std::move(mWillKeys[i]));
    }
    mWillKeys = std::move(kept);
}

void Gleanery::removeAllKeys() { mWillKeys.clear(); }
