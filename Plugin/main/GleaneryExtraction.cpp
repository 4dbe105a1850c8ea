// Photo record extraction: one Record per photo from the host image source, for the chosen keys.
#include <optional>
#include <string>

#include "Gleanery.h"

namespace {

// Every requested key gets a value, so no photo's row is shorter than the header.
Foundation::Value textOrEmpty(std::optional<std::string> text) {
    return Foundation::Value(text ? std::move(*text) : std::string());
}

// The separator goes before every keyword except the first, so none leads or trails: "sea" and
// "sun" with the default separator " " give "sea sun", one keyword stands alone, and an empty list
// gives empty text.
std::string joinKeywords(const std::vector<std::string>& keywords, const std::string& separator) {
    std::string joined;
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        if (i > 0) joined += separator;
        joined += keywords[i];
    }
    return joined;
}

// Answers a copy of the date, so the result stays valid after the properties Record is gone. A
// missing entry and one that holds something other than a date both give none.
std::optional<Foundation::RecordedDate> dateEntry(const Foundation::Record& properties, std::string_view name) {
    const Foundation::Value* entry = properties.find(name);
    if (entry == nullptr || entry->recordedDate() == nullptr) return std::nullopt;
    return *entry->recordedDate();
}

}  // namespace

// Fills the Record in the order of keys, one host query per key. A null argument or a missing host
// leaves it untouched, and a key that matches no branch adds no entry. The index goes to the host
// unchecked; extractMetadataToPhotos keeps it below the image count.
void Gleanery::extractMetadataToPhoto(Foundation::Record* photo, std::uint32_t index, const KeyList* keys) {
    if (photo == nullptr || keys == nullptr || mExportManager == nullptr) return;
    ExportHost::ExportImageSource& host = *mExportManager;
    for (std::size_t i = 0; i < keys->size(); ++i) {
        const std::string& key = (*keys)[i];
        if (kPathKey == key) {
            photo->set(key, textOrEmpty(host.imagePathAtIndex(index)));
        } else if (kTitleKey == key) {
            photo->set(key, textOrEmpty(host.imageTitleAtIndex(index)));
        } else if (kArchivedDateKey == key || kCreatedDateKey == key || kModifiedDateKey == key) {
            const std::optional<Foundation::RecordedDate> date = imageChooseDate(key, index);
            // A date stays a date value here, leaving its formatting to later steps; only a
            // missing one becomes empty text.
            photo->set(key, date ? Foundation::Value(*date) : Foundation::Value(std::string()));
        } else if (kHeightKey == key) {
            photo->set(key, Foundation::Value(host.imageSizeAtIndex(index).height));
        } else if (kWidthKey == key) {
            photo->set(key, Foundation::Value(host.imageSizeAtIndex(index).width));
        } else if (kKeywordsKey == key) {
            photo->set(key, Foundation::Value(joinKeywords(host.imageKeywordsAtIndex(index), mKeywordSeparator)));
        } else if (kCommentsKey == key) {
            photo->set(key, textOrEmpty(host.imageCommentsAtIndex(index)));
        } else if (kRatingKey == key) {
            photo->set(key, Foundation::Value(host.imageRatingAtIndex(index)));
        } else if (kRotationKey == key) {
            photo->set(key, Foundation::Value(static_cast<float>(host.imageRotationAtIndex(index))));
        } else if (kFormatKey == key) {
            // Takes two host calls: the photo's format first, then the extension for it, with
            // empty text when there is none.
            const ExportHost::ImageFormat format = host.imageFormatAtIndex(index);
            photo->set(key, textOrEmpty(host.getExtensionForImageFormat(format)));
        }
    }
}

// Chooses the source of a date by key; none reaches the Record as empty text through
// extractMetadataToPhoto.
std::optional<Foundation::RecordedDate> Gleanery::imageChooseDate(std::string_view key, std::uint32_t index) {
    if (mExportManager == nullptr) return std::nullopt;
    ExportHost::ExportImageSource& host = *mExportManager;
    if (kCreatedDateKey == key) return host.imageDateAtIndex(index);
    const bool archived = kArchivedDateKey == key;
    // Other keys leave before the properties are fetched, so past this point a key that is not
    // archived must be the modified one.
    if (!archived && kModifiedDateKey != key) return std::nullopt;
    const std::optional<Foundation::Record> properties = host.imageTiffPropertiesAtIndex(index);
    // Only a photo without a properties map falls back to its date; a map without the entry gives none.
    if (!properties) return host.imageDateAtIndex(index);
    return dateEntry(*properties, archived ? "ImportedDate" : "ModifiedDate");
}
