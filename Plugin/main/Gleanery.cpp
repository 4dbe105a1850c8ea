// Gleanery: the key catalogue, the plug-in's strings, its host protocol answers, and the outlets and
// actions that the interface description connects.
#include "Gleanery.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <typeinfo>
#include <utility>

#include "AppKit/Control.h"
#include "AppKit/ProgressIndicator.h"
#include "AppKit/Window.h"
#include "Foundation/Bundle.h"
#include "Foundation/FileManager.h"
#include "Foundation/UTF8.h"
#include "GleaneryBox.h"
#include "Outlet.h"
#include "Scribant/Scribant.h"

// Connects the host's plug-in protocol to the exporter's state: it holds the catalogue of field
// keys, looks up their labels, and routes outlets and actions by name. The constructor copies the
// catalogue, fetches a label for each key and sorts the keys by label. Later setOutlet stores the
// interface objects, awakeFromNib prepares those that need it, and performAction calls the handler
// matching a selector. Names unknown here pass on to ExportPluginProtocol. File names and types
// depend on the current exporter, mScribant, which may be null.
const std::string kArchivedDateKey = "ArchivedDateKey";
const std::string kCommentsKey = "CommentsKey";
const std::string kCreatedDateKey = "CreatedDateKey";
const std::string kFormatKey = "FormatKey";
const std::string kHeightKey = "HeightKey";
const std::string kKeywordsKey = "KeywordsKey";
const std::string kModifiedDateKey = "ModifiedDateKey";
const std::string kPathKey = "PathKey";
const std::string kRatingKey = "RatingKey";
const std::string kRotationKey = "RotationKey";
const std::string kTitleKey = "TitleKey";
const std::string kWidthKey = "WidthKey";
const std::string kExportKeyPboardType = "ExportKeyPboardType";

namespace {

// The catalogue, in ascending order of the key strings.
const std::array<const std::string*, 12> sKeys = {
    &kArchivedDateKey, &kCommentsKey,     &kCreatedDateKey, &kFormatKey,
    &kHeightKey,       &kKeywordsKey,     &kModifiedDateKey, &kPathKey,
    &kRatingKey,       &kRotationKey,     &kTitleKey,       &kWidthKey,
};

// The strings table that holds the field labels; the plug-in's own name and description are looked
// up without naming a table.
constexpr std::string_view kFieldsTable = "Fields";

using Action = void (Gleanery::*)(Foundation::Object*);

// Selector names keep their trailing colon, and the match is exact, so "clickedCopyAll" without it
// finds nothing. The array size is fixed at 6 and has to grow with a new action.
const std::array<std::pair<std::string_view, Action>, 6> kActions = {{
    {"clickedCopyClear:", &Gleanery::clickedCopyClear},
    {"clickedClearAll:", &Gleanery::clickedClearAll},
    {"clickedCopyAll:", &Gleanery::clickedCopyAll},
    {"tableViewAction:", &Gleanery::tableViewAction},
    {"exportFormatAction:", &Gleanery::exportFormatAction},
    {"cancelExportAction:", &Gleanery::cancelExportAction},
}};

// Returns null for an unknown name, which both respondsToAction and performAction take as the sign
// to ask the base class.
Action findAction(std::string_view name) {
    for (const auto& [selector, action] : kActions) {
        if (selector == name) return action;
    }
    return nullptr;
}

}  // namespace

// Compares two keys by their labels, ignoring case. A key without a label is compared by its own
// text, so it still gets a definite place. The result is negative, zero or positive.
int sortKeysWithDictionary(const std::string& first, const std::string& second,
                           const std::unordered_map<std::string, std::string>& context) {
    const auto firstLabel = context.find(first);
    const auto secondLabel = context.find(second);
    return Foundation::UTF8::compareIgnoringCase(firstLabel != context.end() ? firstLabel->second : first,
                                                 secondLabel != context.end() ? secondLabel->second : second);
}

Gleanery::Gleanery(ExportHost::ExportImageSource* exportImageObj)
    // The bundle comes first: the labels below are looked up through it.
    : mBundle(Foundation::Bundle::forClass(typeid(Gleanery))),
      mExportManager(exportImageObj),
      mDefaultFile("Gleanery") {
    mExportKeys.reserve(sKeys.size());
    // The catalogue holds addresses, so the strings are copied here. They are globals initialized
    // at run time and must exist before an object of this class is constructed.
    for (const std::string* key : sKeys) mExportKeys.push_back(*key);
    // The labels must be complete before the sort below, whose comparison reads them from
    // mExportDict.
    for (const std::string& key : mExportKeys) mExportDict[key] = localizedStringForKey(key, kFieldsTable);
    mCouldKeys = mExportKeys;
    // The sort is stable, so keys whose labels are equal but for case stay in catalogue order. The
    // comparison must be a strict "less than"; "<= 0" would break the sort's precondition.
    std::stable_sort(mCouldKeys.begin(), mCouldKeys.end(), [this](const std::string& a, const std::string& b) {
        return sortKeysWithDictionary(a, b, mExportDict) < 0;
    });
}

Gleanery::~Gleanery() = default;

// A known name returns whatever assignOutlet reports for the value, without trying the base class
// afterwards. The names are those used in the interface description, so renaming a member does not
// allow its string here to change.
bool Gleanery::setOutlet(std::string_view name, Foundation::Object* value) {
    if (name == "mFirstView") return assignOutlet(mFirstView, value);
    if (name == "mLastView") return assignOutlet(mLastView, value);
    if (name == "mSettingsView") return assignOutlet(mSettingsView, value);
    if (name == "mCouldExportColumn") return assignOutlet(mCouldExportColumn, value);
    if (name == "mCouldExportTable") return assignOutlet(mCouldExportTable, value);
    if (name == "mWillExportColumn") return assignOutlet(mWillExportColumn, value);
    if (name == "mWillExportTable") return assignOutlet(mWillExportTable, value);
    if (name == "mCopyClearButton") return assignOutlet(mCopyClearButton, value);
    if (name == "mClearAllButton") return assignOutlet(mClearAllButton, value);
    if (name == "mCopyAllButton") return assignOutlet(mCopyAllButton, value);
    if (name == "mExportFormatPopUp") return assignOutlet(mExportFormatPopUp, value);
    if (name == "mExportKeysCheck") return assignOutlet(mExportKeysCheck, value);
    if (name == "mProgressSheet") return assignOutlet(mProgressSheet, value);
    if (name == "mProgressBar") return assignOutlet(mProgressBar, value);
    if (name == "mStatusText") return assignOutlet(mStatusText, value);
    if (name == "mProgressText") return assignOutlet(mProgressText, value);
    return ExportPluginProtocol::setOutlet(name, value);
}

bool Gleanery::respondsToAction(std::string_view name) const {
    return findAction(name) != nullptr || ExportPluginProtocol::respondsToAction(name);
}

// Returns true once a handler has been called, whatever that handler did. The sender is passed on
// unchanged, even when null.
bool Gleanery::performAction(std::string_view name, Foundation::Object* sender) {
    const Action action = findAction(name);
    if (action == nullptr) return ExportPluginProtocol::performAction(name, sender);
    (this->*action)(sender);
    return true;
}

void Gleanery::awakeFromNib() {
    // The button starts disabled. It is checked for null because an outlet may not have been
    // connected.
    if (mCopyClearButton != nullptr) mCopyClearButton->setEnabled(false);
    setUpExportFormatMenu();
    setUpKeyTablesForDragging();
}

std::string Gleanery::description() const { return localizedStringForKey("PlugInDescriptionKey"); }

// Without a bundle the key itself serves as the text. The constructor relies on the same rule in
// the overload with a table: the labels then equal the keys.
std::string Gleanery::localizedStringForKey(std::string_view key) const {
    if (mBundle == nullptr) return std::string(key);
    return mBundle->localizedStringForKey(key, "");
}

std::string Gleanery::localizedStringForKey(std::string_view key, std::string_view table) const {
    if (mBundle == nullptr) return std::string(key);
    return mBundle->localizedStringForKey(key, "", table);
}

std::string Gleanery::name() { return localizedStringForKey("PlugInNameKey"); }

void Gleanery::cancelExport() {}

void Gleanery::unlockProgress() {}

void Gleanery::lockProgress() {}

ExportHost::ExportPluginProgress* Gleanery::progress() { return nullptr; }

void Gleanery::performExport(Foundation::Object* unused) { (void)unused; }

void Gleanery::clickExport() {
    // The host object is the pointer given to the constructor and may be null, in which case the
    // click does nothing.
    if (mExportManager != nullptr) mExportManager->clickExport();
}

bool Gleanery::validateUserCreatedPath(const std::string& path) {
    (void)path;
    return true;
}

bool Gleanery::handlesMovieFiles() { return false; }

bool Gleanery::treatSingleSelectionDifferently() { return false; }

std::string Gleanery::defaultDirectory() { return Foundation::homeDirectory().string(); }

std::string Gleanery::defaultFileName() {
    // Without a current exporter there is no extension to give.
    if (mScribant == nullptr) return mDefaultFile;
    // The dot is added here, so GetExtension has to return the extension without one: "txt" turns
    // "Gleanery" into "Gleanery.txt".
    return mDefaultFile + "." + mScribant->GetExtension();
}

std::string Gleanery::getDestinationPath() {
    // The path operator adds the separator where needed. An absolute file name would replace the
    // directory, so defaultFileName must stay relative.
    return (std::filesystem::path(defaultDirectory()) / defaultFileName()).string();
}

bool Gleanery::wantsDestinationPrompt() { return true; }

// An empty string stands for no current exporter, the case in which defaultFileName leaves out the
// extension.
std::string Gleanery::requiredFileType() { return mScribant != nullptr ? mScribant->GetExtension() : std::string(); }

void Gleanery::viewWillBeDeactivated() {}

void Gleanery::viewWillBeActivated() {}

// This and the two getters below return the pointers stored by setOutlet, so they are useful only
// after the interface has been connected.
AppKit::View* Gleanery::lastView() { return mLastView; }

AppKit::View* Gleanery::firstView() { return mFirstView; }

AppKit::View* Gleanery::settingsView() { return mSettingsView; }

void Gleanery::setKeywordSeparator(const std::string& separator) { mKeywordSeparator = separator; }
