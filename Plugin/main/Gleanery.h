// Gleanery, the plug-in's principal class: the key catalogue, photo extraction, the export run, the
// format choice, the host protocol answers, and the two key tables with their drag and drop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "AppKit/TableView.h"
#include "ExportHost/ExportImageSource.h"
#include "ExportHost/ExportPluginProtocol.h"
#include "Foundation/Value.h"

namespace AppKit {
class Button;
class PopUpButton;
class ProgressIndicator;
class TextField;
class View;
class Window;
}  // namespace AppKit
namespace Foundation {
class Bundle;
}
class GleaneryBox;
class Scribant;

/// The twelve Metadata keys; each value is its name without the leading k.
extern const std::string kArchivedDateKey;
extern const std::string kCommentsKey;
extern const std::string kCreatedDateKey;
extern const std::string kFormatKey;
extern const std::string kHeightKey;
extern const std::string kKeywordsKey;
extern const std::string kModifiedDateKey;
extern const std::string kPathKey;
extern const std::string kRatingKey;
extern const std::string kRotationKey;
extern const std::string kTitleKey;
extern const std::string kWidthKey;
/// The drag pasteboard type of the key tables; not a Metadata key.
extern const std::string kExportKeyPboardType;

/// Orders two keys by their labels in context (a key-to-label map), ignoring case:
/// negative, zero or positive.
int sortKeysWithDictionary(const std::string& first, const std::string& second,
                           const std::unordered_map<std::string, std::string>& context);

class Gleanery final : public ExportHost::ExportPluginProtocol,
                       public AppKit::TableViewDataSource,
                       public AppKit::TableViewDelegate {
public:
    using KeyList = std::vector<std::string>;
    using LabelMap = std::unordered_map<std::string, std::string>;

    /// Builds the catalogue and an empty chosen list; keeps exportImageObj without owning it.
    explicit Gleanery(ExportHost::ExportImageSource* exportImageObj);
    ~Gleanery() override;

    // Connections made by the interface description.
    bool setOutlet(std::string_view name, Foundation::Object* value) override;
    bool respondsToAction(std::string_view name) const override;
    bool performAction(std::string_view name, Foundation::Object* sender) override;
    /// Disables the copy/clear button, sets up the format menu, prepares both tables for dragging.
    void awakeFromNib() override;

    std::string description() const;

    // Strings, from the plug-in's own bundle; a missing key gives the key itself.
    std::string localizedStringForKey(std::string_view key) const;
    std::string localizedStringForKey(std::string_view key, std::string_view table) const;

    // Host protocol.
    std::string name() override;
    void cancelExport() override;
    void unlockProgress() override;
    void lockProgress() override;
    ExportHost::ExportPluginProgress* progress() override;
    void performExport(Foundation::Object* unused) override;
    void startExport(const std::string& path) override;
    void clickExport() override;
    bool validateUserCreatedPath(const std::string& path) override;
    bool handlesMovieFiles() override;
    bool treatSingleSelectionDifferently() override;
    std::string defaultDirectory() override;
    std::string defaultFileName() override;
    std::string getDestinationPath() override;
    bool wantsDestinationPrompt() override;
    std::string requiredFileType() override;
    void viewWillBeDeactivated() override;
    void viewWillBeActivated() override;
    AppKit::View* lastView() override;
    AppKit::View* firstView() override;
    AppKit::View* settingsView() override;
    void setKeywordSeparator(const std::string& separator) override;

    // The export run.
    /// Appends the header Record (when the check box is on) and one Record per photo.
    void extractMetadataToPhotos(Foundation::RecordList& photos);
    /// Turns photos into bytes with the current exporter and writes them to path; none does nothing.
    /// Answers whether path now holds them, else why not (also logged).
    ExportHost::WriteOutcome exportMetadataFromPhotos(const Foundation::RecordList* photos, const std::string* path);
    /// Closes the progress sheet.
    void cancelExportAction(Foundation::Object* sender);

    // Photo record extraction.
    void extractMetadataToPhoto(Foundation::Record* photo, std::uint32_t index, const KeyList* keys);
    std::optional<Foundation::RecordedDate> imageChooseDate(std::string_view key, std::uint32_t index);

    // Format choice.
    void setUpExportFormatMenu();
    void exportFormatAction(Foundation::Object* sender);

    // Key tables: data source and delegate.
    std::int32_t numberOfRowsInTableView(AppKit::TableView& tableView) override;
    std::optional<Foundation::Value> tableViewObjectValueForTableColumn(AppKit::TableView& tableView,
                                                                        AppKit::TableColumn* column,
                                                                        std::int32_t row) override;
    void tableViewSetObjectValue(AppKit::TableView& tableView, const Foundation::Value& value,
                                 AppKit::TableColumn* column, std::int32_t row) override;
    void tableViewSelectionDidChange(const AppKit::Notification& notification) override;
    void tableViewSelectionIsChanging(const AppKit::Notification& notification) override;

    // Key tables: actions and the chosen-list operations (callers reload the chosen-keys table).
    void tableViewAction(Foundation::Object* sender);
    void clickedCopyClear(Foundation::Object* sender);
    void clickedClearAll(Foundation::Object* sender);
    void clickedCopyAll(Foundation::Object* sender);
    void addKeysFromArray(const KeyList& keys);
    void removeKeysAtIndexes(const AppKit::IndexSet& indexes);
    void removeAllKeys();

    // Key tables: drag and drop.
    bool tableViewWriteRowsToPasteboard(AppKit::TableView& tableView, const std::vector<std::int32_t>& rows,
                                        AppKit::Pasteboard& pasteboard) override;
    AppKit::DragOperation tableViewValidateDrop(AppKit::TableView& tableView, AppKit::DraggingInfo& info,
                                                std::int32_t row, AppKit::TableViewDropOperation operation) override;
    bool tableViewAcceptDrop(AppKit::TableView& tableView, AppKit::DraggingInfo& info, std::int32_t row,
                             AppKit::TableViewDropOperation operation) override;
    void addKeys(const std::vector<std::int32_t>& rows, std::int32_t toIndex);
    void moveKeys(const std::vector<std::int32_t>& rows, std::int32_t toIndex);

private:
    /// Registers both key tables for the key pasteboard type and sets which may begin a drag
    /// by vertical motion; the third step of awakeFromNib.
    void setUpKeyTablesForDragging();

    friend struct GleaneryTestAccess;
    /// setUpExportFormatMenu over theExporters in place of the registry's list (tests feed their own).
    void setUpExportFormatMenu(const std::vector<Scribant*>* theExporters);

    // Outlets (set by the interface description; not owned).
    AppKit::View* mFirstView = nullptr;
    AppKit::View* mLastView = nullptr;
    GleaneryBox* mSettingsView = nullptr;
    AppKit::TableColumn* mCouldExportColumn = nullptr;
    AppKit::TableView* mCouldExportTable = nullptr;
    AppKit::TableColumn* mWillExportColumn = nullptr;
    AppKit::TableView* mWillExportTable = nullptr;
    AppKit::Button* mCopyClearButton = nullptr;
    AppKit::Button* mClearAllButton = nullptr;
    AppKit::Button* mCopyAllButton = nullptr;
    AppKit::PopUpButton* mExportFormatPopUp = nullptr;
    AppKit::Button* mExportKeysCheck = nullptr;
    AppKit::Window* mProgressSheet = nullptr;
    AppKit::ProgressIndicator* mProgressBar = nullptr;
    AppKit::TextField* mStatusText = nullptr;
    AppKit::TextField* mProgressText = nullptr;
    // Owned.
    KeyList mExportKeys;
    LabelMap mExportDict;
    KeyList mCouldKeys;
    KeyList mWillKeys;
    // Not owned.
    Foundation::Bundle* mBundle = nullptr;
    ExportHost::ExportImageSource* mExportManager = nullptr;
    // Owned.
    std::string mDefaultFile;
    // What the extraction puts between a photo's keywords.
    std::string mKeywordSeparator = " ";
    // Not owned: one of the registry's exporters, none until the format menu is set up.
    Scribant* mScribant = nullptr;
};
