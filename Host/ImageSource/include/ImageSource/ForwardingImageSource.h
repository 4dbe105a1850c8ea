// ForwardingImageSource: an image source that answers for photos handed to it later, or for none.
#pragma once

#include <memory>
#include <utility>

#include "ImageSource/HostedImageSource.h"

namespace ImageSource {

/// Answers the plug-in's photo questions from the photos set now, and as an export of no photos while
/// none are: so a front end can make the plug-in first and read the photos only once it knows the
/// export can go ahead. The host side (controller, Export click) stays this object's own.
class ForwardingImageSource : public HostedImageSource {
public:
    /// Replaces the photos; the plug-in sees the new ones from its next call on.
    void setPhotos(std::unique_ptr<ExportHost::ExportImageSource> photos) {
        mPhotos = std::move(photos);
        passAnswersOn();
    }
    ExportHost::ExportImageSource* photos() const { return mPhotos.get(); }

    /// Keeps the answers for the photos set now and later, for those that follow answers.
    void setAnswers(HostAnswers answers) override {
        HostedImageSource::setAnswers(std::move(answers));
        passAnswersOn();
    }

    std::int32_t imageCount() override { return mPhotos ? mPhotos->imageCount() : 0; }
    std::optional<std::string> imagePathAtIndex(std::uint32_t index) override {
        return mPhotos ? mPhotos->imagePathAtIndex(index) : std::nullopt;
    }
    std::optional<std::string> imageTitleAtIndex(std::uint32_t index) override {
        return mPhotos ? mPhotos->imageTitleAtIndex(index) : std::nullopt;
    }
    std::optional<Foundation::RecordedDate> imageDateAtIndex(std::uint32_t index) override {
        return mPhotos ? mPhotos->imageDateAtIndex(index) : std::nullopt;
    }
    std::optional<Foundation::Record> imageTiffPropertiesAtIndex(std::uint32_t index) override {
        return mPhotos ? mPhotos->imageTiffPropertiesAtIndex(index) : std::nullopt;
    }
    ExportHost::ImageSize imageSizeAtIndex(std::uint32_t index) override {
        return mPhotos ? mPhotos->imageSizeAtIndex(index) : ExportHost::ImageSize{};
    }
    std::vector<std::string> imageKeywordsAtIndex(std::uint32_t index) override {
        return mPhotos ? mPhotos->imageKeywordsAtIndex(index) : std::vector<std::string>{};
    }
    std::optional<std::string> imageCommentsAtIndex(std::uint32_t index) override {
        return mPhotos ? mPhotos->imageCommentsAtIndex(index) : std::nullopt;
    }
    std::int32_t imageRatingAtIndex(std::uint32_t index) override {
        return mPhotos ? mPhotos->imageRatingAtIndex(index) : 0;
    }
    double imageRotationAtIndex(std::uint32_t index) override {
        return mPhotos ? mPhotos->imageRotationAtIndex(index) : 0;
    }
    ExportHost::ImageFormat imageFormatAtIndex(std::uint32_t index) override {
        return mPhotos ? mPhotos->imageFormatAtIndex(index) : 0;
    }
    std::optional<std::string> getExtensionForImageFormat(ExportHost::ImageFormat format) override {
        return mPhotos ? mPhotos->getExtensionForImageFormat(format) : std::nullopt;
    }

private:
    void passAnswersOn() {
        if (auto* hosted = dynamic_cast<HostedImageSource*>(mPhotos.get())) hosted->setAnswers(answers());
    }

    std::unique_ptr<ExportHost::ExportImageSource> mPhotos;
};

}  // namespace ImageSource
