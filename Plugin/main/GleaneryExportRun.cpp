// The export run: the progress sheet, one Record per photo, and the exporter's bytes written safely.
#include <chrono>
#include <exception>
#include <string>
#include <utility>

#include "AppKit/Control.h"
#include "AppKit/ProgressIndicator.h"
#include "AppKit/RunLoop.h"
#include "AppKit/Window.h"
#include "Foundation/DestinationFile.h"
#include "Foundation/Log.h"
#include "Foundation/TextEncoding.h"
#include "Gleanery.h"
#include "GleaneryBox.h"
#include "GleaneryText.h"
#include "Scribant/Scribant.h"

namespace {

// Lets pending input (the sheet's Cancel button) through; returns at once when there is none.
void pumpRunLoop() {
    AppKit::RunLoop::current().runFor(std::chrono::milliseconds(10));
}

// The main thread stays busy during a run, so each change is drawn at once.
void showText(AppKit::TextField* field, const std::string& text) {
    if (field == nullptr) return;
    field->setStringValue(text);
    field->display();
}

void advance(AppKit::ProgressIndicator* bar) {
    if (bar == nullptr) return;
    bar->incrementBy(1.0);
    bar->display();
}

// Runs an action when the scope ends, also when it ends by an exception.
template <class Action>
class OnScopeExit {
public:
    explicit OnScopeExit(Action action) : mAction(std::move(action)), mUncaught(std::uncaught_exceptions()) {}
    OnScopeExit(const OnScopeExit&) = delete;
    OnScopeExit& operator=(const OnScopeExit&) = delete;
    ~OnScopeExit() noexcept(false) {
        if (std::uncaught_exceptions() == mUncaught) {
            mAction();
            return;
        }
        // Another exception is already leaving; a second one would end the process.
        try {
            mAction();
        } catch (const std::exception& error) {
            Foundation::Log(std::string("Closing the export run failed: ") + error.what());
        } catch (...) {
            Foundation::Log("Closing the export run failed");
        }
    }

private:
    Action mAction;
    int mUncaught;
};

// Logs why nothing was written and answers it as the run's outcome.
ExportHost::WriteOutcome nothingWritten(std::string reason) {
    Foundation::Log(reason);
    return Foundation::failure(std::move(reason));
}

}  // namespace

void Gleanery::startExport(const std::string& path) {
    // What the host is told unless the export step is reached and says otherwise.
    ExportHost::WriteOutcome outcome =
        Foundation::failure("Nothing written to " + path + ": the export run ended early");
    // The closing steps, the outcome and cancel: run on every path, cancel: last.
    const OnScopeExit closing([this, &outcome] {
        if (mProgressSheet != nullptr) {
            AppKit::Application::shared().endSheet(*mProgressSheet);
            mProgressSheet->orderOut(this);
        }
        if (mProgressText != nullptr) mProgressText->setStringValue("");
        if (mProgressBar != nullptr) {
            mProgressBar->setIndeterminate(false);
            mProgressBar->stopAnimation(this);
            mProgressBar->setDoubleValue(0.0);
        }
        if (mExportManager != nullptr) {
            if (ExportHost::ExportController* controller = mExportManager->exportController()) {
                controller->exportEnded(this, outcome);
                controller->cancel(this);
            }
        }
    });

    const std::int32_t count = mExportManager != nullptr ? mExportManager->imageCount() : 0;
    if (mProgressText != nullptr) mProgressText->setStringValue("");
    if (mProgressBar != nullptr) {
        mProgressBar->setIndeterminate(false);
        mProgressBar->setMinValue(0.0);
        mProgressBar->setMaxValue(2.0 * count);
        mProgressBar->setDoubleValue(0.0);
    }
    Foundation::RecordList photos;
    if (mProgressSheet != nullptr) {
        AppKit::Application::shared().beginSheet(*mProgressSheet,
                                                 mSettingsView != nullptr ? mSettingsView->window() : nullptr);
    }
    extractMetadataToPhotos(photos);
    outcome = exportMetadataFromPhotos(&photos, &path);
}

void Gleanery::extractMetadataToPhotos(Foundation::RecordList& photos) {
    const std::int32_t count = mExportManager != nullptr ? mExportManager->imageCount() : 0;
    // Handlers run inside the pumps; a copy keeps every Record on the header's keys.
    const KeyList keys = mWillKeys;
    if (mExportKeysCheck != nullptr && mExportKeysCheck->state() != AppKit::ControlState::Off) {
        Foundation::Record header;
        header.reserve(keys.size());
        for (const std::string& key : keys) {
            const auto label = mExportDict.find(key);
            header.set(key, Foundation::Value(label != mExportDict.end() ? label->second : key));
        }
        photos.push_back(std::move(header));
    }
    const std::string status = localizedStringForKey("ExtractStatusKey");
    const std::string progressFormat = localizedStringForKey("ExtractProgressKey");
    for (std::int32_t i = 0; i < count; ++i) {
        showText(mStatusText, status);
        showText(mProgressText, formatPhotoProgress(progressFormat, i + 1, count));
        advance(mProgressBar);
        pumpRunLoop();
        Foundation::Record photo;
        photo.reserve(keys.size());
        extractMetadataToPhoto(&photo, static_cast<std::uint32_t>(i), &keys);
        photos.push_back(std::move(photo));
        advance(mProgressBar);
        pumpRunLoop();
    }
}

ExportHost::WriteOutcome Gleanery::exportMetadataFromPhotos(const Foundation::RecordList* photos,
                                                            const std::string* path) {
    if (photos == nullptr || path == nullptr) return Foundation::failure("Nothing written: no photos or no path");
    std::string error;
    std::optional<Foundation::DestinationFile> file = Foundation::DestinationFile::open(*path, &error);
    if (!file) return nothingWritten("Cannot write the export to " + error);
    showText(mStatusText, localizedStringForKey("ExportStatusKey"));
    std::optional<Foundation::ByteBuffer> data;
    if (mScribant != nullptr) data = mScribant->ExportRecords(*photos, Foundation::kUTF8StringEncoding, false);
    if (!data) {
        // A failed export leaves what was at the destination as it was.
        file->abandon();
        const std::string format = mScribant == nullptr ? std::string("no format is chosen")
                                                        : "the " + mScribant->GetExtension() + " export failed";
        return nothingWritten("Nothing written to " + *path + ": " + format);
    }
    if (!file->write(data->view(), &error) || !file->commit(&error)) {
        file->abandon();
        return nothingWritten("Cannot write the export to " + error);
    }
    return {};
}

void Gleanery::cancelExportAction(Foundation::Object* sender) {
    (void)sender;
    if (mProgressSheet == nullptr) return;
    AppKit::Application::shared().endSheet(*mProgressSheet);
    mProgressSheet->orderOut(this);
}
