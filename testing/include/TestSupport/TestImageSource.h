// An in-memory host image source for tests: photos given as values, every operation recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ExportHost/ExportImageSource.h"
#include "Foundation/Object.h"
#include "Foundation/Value.h"

namespace TestSupport {

/// One photo as the source answers for it; none where the host has no value.
struct TestPhoto {
    std::optional<std::string> path;
    std::optional<std::string> title;
    std::optional<Foundation::RecordedDate> date;
    std::optional<Foundation::Record> tiffProperties;
    ExportHost::ImageSize size;
    std::vector<std::string> keywords;
    std::optional<std::string> comments;
    std::int32_t rating = 0;
    double rotation = 0;
    ExportHost::ImageFormat format = 0;
};

/// The host's export controller: keeps the sender of every cancel: and every outcome a run reports.
class TestExportController final : public ExportHost::ExportController {
public:
    void cancel(Foundation::Object* sender) override {
        cancelSenders.push_back(sender);
        if (onCancel) onCancel();
    }
    void exportEnded(Foundation::Object* sender, const ExportHost::WriteOutcome& outcome) override {
        outcomeSenders.push_back(sender);
        outcomes.push_back(outcome);
    }

    std::vector<Foundation::Object*> cancelSenders;
    std::function<void()> onCancel;
    std::vector<Foundation::Object*> outcomeSenders;
    std::vector<ExportHost::WriteOutcome> outcomes;
};

/// Answers from photos and extensions, and records each operation asked, in order, as its name
/// and argument: "imageCount()", "imageTitleAtIndex(2)", "getExtensionForImageFormat(7)",
/// "exportController()", "clickExport()". An index past the photos answers an empty photo.
class TestImageSource final : public ExportHost::ExportImageSource {
public:
    TestImageSource() = default;
    explicit TestImageSource(std::vector<TestPhoto> photoList) : photos(std::move(photoList)) {}

    /// A photo with a value for every operation, distinct for each i.
    static TestPhoto samplePhoto(std::uint32_t i) {
        using namespace std::chrono;
        const std::string n = std::to_string(i + 1);
        TestPhoto photo;
        photo.path = "/photos/IMG_" + n + ".jpg";
        photo.title = "Photo " + n;
        const Foundation::Date taken(sys_days(year(2024) / 5 / 1) + hours(12) + minutes(i));
        photo.date = Foundation::RecordedDate{taken};
        photo.tiffProperties = Foundation::Record{
            {"ImportedDate", Foundation::Value(taken + hours(48))},
            {"ModifiedDate", Foundation::Value(taken + hours(24))},
        };
        photo.size = {4032.0f + static_cast<float>(i), 3024.5f};
        photo.keywords = {"beach", "summer"};
        photo.comments = "Comment " + n;
        photo.rating = static_cast<std::int32_t>(i % 6);
        photo.rotation = 90.0 * (i % 4);
        photo.format = 1;
        return photo;
    }
    static TestImageSource withSamplePhotos(std::uint32_t count) {
        TestImageSource source;
        for (std::uint32_t i = 0; i < count; ++i) source.photos.push_back(samplePhoto(i));
        source.extensions = {{1, "jpg"}, {2, "png"}};
        return source;
    }

    std::int32_t imageCount() override {
        record("imageCount()");
        return static_cast<std::int32_t>(photos.size());
    }
    std::optional<std::string> imagePathAtIndex(std::uint32_t index) override {
        return photoAt("imagePathAtIndex", index).path;
    }
    std::optional<std::string> imageTitleAtIndex(std::uint32_t index) override {
        return photoAt("imageTitleAtIndex", index).title;
    }
    std::optional<Foundation::RecordedDate> imageDateAtIndex(std::uint32_t index) override {
        return photoAt("imageDateAtIndex", index).date;
    }
    std::optional<Foundation::Record> imageTiffPropertiesAtIndex(std::uint32_t index) override {
        return photoAt("imageTiffPropertiesAtIndex", index).tiffProperties;
    }
    ExportHost::ImageSize imageSizeAtIndex(std::uint32_t index) override {
        return photoAt("imageSizeAtIndex", index).size;
    }
    std::vector<std::string> imageKeywordsAtIndex(std::uint32_t index) override {
        return photoAt("imageKeywordsAtIndex", index).keywords;
    }
    std::optional<std::string> imageCommentsAtIndex(std::uint32_t index) override {
        return photoAt("imageCommentsAtIndex", index).comments;
    }
    std::int32_t imageRatingAtIndex(std::uint32_t index) override {
        return photoAt("imageRatingAtIndex", index).rating;
    }
    double imageRotationAtIndex(std::uint32_t index) override {
        return photoAt("imageRotationAtIndex", index).rotation;
    }
    ExportHost::ImageFormat imageFormatAtIndex(std::uint32_t index) override {
        return photoAt("imageFormatAtIndex", index).format;
    }
    std::optional<std::string> getExtensionForImageFormat(ExportHost::ImageFormat format) override {
        record("getExtensionForImageFormat(" + std::to_string(format) + ")");
        const auto found = extensions.find(format);
        if (found == extensions.end()) return std::nullopt;
        return found->second;
    }
    ExportHost::ExportController* exportController() override {
        record("exportController()");
        return &controller;
    }
    void clickExport() override { record("clickExport()"); }

    /// The recorded operations whose name starts with prefix.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& call : calls) {
            if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
        }
        return found;
    }

    std::vector<TestPhoto> photos;
    std::map<ExportHost::ImageFormat, std::string> extensions;
    std::vector<std::string> calls;
    /// Called after each operation is recorded, with its record: a way to look at the plug-in mid-run.
    std::function<void(const std::string& call)> onCall;
    TestExportController controller;

private:
    void record(std::string call) {
        calls.push_back(call);
        if (onCall) onCall(call);
    }
    const TestPhoto& photoAt(const char* operation, std::uint32_t index) {
        record(std::string(operation) + "(" + std::to_string(index) + ")");
        static const TestPhoto kNoPhoto;
        return index < photos.size() ? photos[index] : kNoPhoto;
    }
};

}  // namespace TestSupport
