// The host image source: what the host knows of the photos of one export.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Object.h"
#include "Foundation/Result.h"
#include "Foundation/Value.h"

namespace ExportHost {

/// A photo's pixel size, width first.
struct ImageSize {
    float width = 0;
    float height = 0;
};

/// An image format code, opaque to the plug-in.
using ImageFormat = std::uint32_t;

/// What an export run left at its destination: the whole export written, or the error that kept it
/// from being written ("<what>: <reason>", the line the run also logs).
using WriteOutcome = Foundation::Result<void>;

/// The host's export controller; the plug-in hands control back to the host with cancel().
class ExportController {
public:
    virtual ~ExportController() = default;
    virtual void cancel(Foundation::Object* sender) = 0;
    /// Told once by each export run as it ends, before cancel(): whether the destination now holds the
    /// export. A host judges the run by this, not by what it finds at the destination, which may be a
    /// file from before. A controller that does not judge runs need not listen.
    virtual void exportEnded(Foundation::Object* sender, const WriteOutcome& outcome) {
        (void)sender;
        (void)outcome;
    }
};

/// The photos of an export, named by index from 0 to imageCount() - 1. Operations that may have
/// no value for a photo answer none.
class ExportImageSource {
public:
    virtual ~ExportImageSource() = default;

    virtual std::int32_t imageCount() = 0;
    virtual std::optional<std::string> imagePathAtIndex(std::uint32_t index) = 0;
    virtual std::optional<std::string> imageTitleAtIndex(std::uint32_t index) = 0;
    /// The capture date, with the offset from UTC the photo recorded it at, if it recorded one.
    virtual std::optional<Foundation::RecordedDate> imageDateAtIndex(std::uint32_t index) = 0;
    /// A map with "ImportedDate" and "ModifiedDate" dates where known, or none.
    virtual std::optional<Foundation::Record> imageTiffPropertiesAtIndex(std::uint32_t index) = 0;
    virtual ImageSize imageSizeAtIndex(std::uint32_t index) = 0;
    virtual std::vector<std::string> imageKeywordsAtIndex(std::uint32_t index) = 0;
    virtual std::optional<std::string> imageCommentsAtIndex(std::uint32_t index) = 0;
    virtual std::int32_t imageRatingAtIndex(std::uint32_t index) = 0;
    /// Clockwise degrees.
    virtual double imageRotationAtIndex(std::uint32_t index) = 0;
    virtual ImageFormat imageFormatAtIndex(std::uint32_t index) = 0;
    virtual std::optional<std::string> getExtensionForImageFormat(ImageFormat format) = 0;
    virtual ExportController* exportController() = 0;
    /// Starts the export as the dialog's Export button would.
    virtual void clickExport() = 0;
};

}  // namespace ExportHost
