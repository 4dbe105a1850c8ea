// RecordImageSource: the host's answers to the plug-in's photo questions, from PhotoRecords.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ImageSource/HostedImageSource.h"
#include "ImageSource/PhotoRecord.h"

namespace ImageSource {

/// An image source that answers every photo operation from the photos' records, so that a source
/// says only how many photos it holds and how it finds and fills each record. Past the last photo
/// every operation answers none, 0 or empty; a format code answers its extension from the shared
/// table (ImageFormats.h). Meant for one calling thread, as the host's main thread is.
class RecordImageSource : public HostedImageSource {
public:
    std::int32_t imageCount() final;
    std::optional<std::string> imagePathAtIndex(std::uint32_t index) final;
    std::optional<std::string> imageTitleAtIndex(std::uint32_t index) final;
    std::optional<Foundation::Date> imageDateAtIndex(std::uint32_t index) final;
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
    /// The same with its TIFF properties complete, for a source that looks some of them up only when
    /// they are asked for (a file's birth time); recordAt by default.
    virtual const PhotoRecord& recordWithPropertiesAt(std::uint32_t index) { return recordAt(index); }

private:
    // Answers from the records of the source it filters.
    friend class FilteredImageSource;

    const PhotoRecord* record(std::uint32_t index);
};

}  // namespace ImageSource
