// RecordImageSource: the host's answers to the plug-in's photo questions, from PhotoRecords.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "ImageSource/HostedImageSource.h"
#include "ImageSource/PhotoRecord.h"

namespace ImageSource {

/// An image source that answers every photo operation from the photos' records, so that a source
/// says only how many photos it holds and how it finds and fills each record. Past the last photo
/// every operation answers none, 0 or empty; a format code answers its extension from the shared
/// table (ImageFormats.h). Meant for one calling thread, as the host's main thread is.
///
/// The one place where the host fills in what a photo does not record, unless answers() ask for
/// recorded values only: the file name without its extension as the title (its stray bytes read as
/// Latin-1, as a path given as text is, and made fit for XML), the file's modification time as the
/// capture date, the file's birth time as the imported date of a photo with TIFF properties. Paths
/// keep their bytes unless answers() ask for them as text.
class RecordImageSource : public HostedImageSource {
public:
    std::int32_t imageCount() final;
    std::optional<std::string> imagePathAtIndex(std::uint32_t index) final;
    std::optional<std::string> imageTitleAtIndex(std::uint32_t index) final;
    std::optional<RecordedDate> imageDateAtIndex(std::uint32_t index) final;
    std::optional<Foundation::Record> imageTiffPropertiesAtIndex(std::uint32_t index) final;
    ExportHost::ImageSize imageSizeAtIndex(std::uint32_t index) final;
    std::vector<std::string> imageKeywordsAtIndex(std::uint32_t index) final;
    std::optional<std::string> imageCommentsAtIndex(std::uint32_t index) final;
    std::int32_t imageRatingAtIndex(std::uint32_t index) final;
    double imageRotationAtIndex(std::uint32_t index) final;
    ExportHost::ImageFormat imageFormatAtIndex(std::uint32_t index) final;
    std::optional<std::string> getExtensionForImageFormat(ExportHost::ImageFormat format) final;

protected:
    /// How many photos the source holds; may block until that is known.
    virtual std::size_t recordCount() = 0;
    /// The record of the photo at index, below recordCount(); may block until the photo is read. The
    /// record stays where it is, unchanged but for what recordWithPropertiesAt fills in, while the
    /// source lives.
    virtual const PhotoRecord& recordAt(std::uint32_t index) = 0;
    /// The same with the file's birth time filled in, for a source that looks it up only when it is
    /// asked for; recordAt by default.
    virtual const PhotoRecord& recordWithPropertiesAt(std::uint32_t index) { return recordAt(index); }

private:
    // Answers from the records of the source it filters.
    friend class FilteredImageSource;

    const PhotoRecord* record(std::uint32_t index);
    void warn(const std::string& message) const;

    // Each photo's path is warned about once while the source lives, as its other warnings are.
    std::unordered_set<std::uint32_t> mPathsWarned;
};

}  // namespace ImageSource
