// GuiExportRun: gleanery-gui's export of photo folders, scripted: the same dialog, plug-in and photo
// source as the program, under Qt's offscreen platform, with the Export button clicked and the
// destination prompt answered. For bench/compare-gui, beside `gleanery export`.
//
//   GuiExportRun -o FILE PATH...    every field, the plug-in's default format
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "PhotoFolder/PhotoFolderSource.h"
#include "PluginLoader/PluginLoader.h"
#include "Settings/SettingsChoice.h"
#include "Settings/SettingsDriver.h"
#include "host/ChosenPhotos.h"
#include "host/ExportDialog.h"

namespace {

using Clock = std::chrono::steady_clock;

/// Answers the destination prompt with the path the moment it is shown, and closes the outcome's
/// message box.
class PromptAnswer final : public QObject {
public:
    // A filter on the application object sees the events of every widget, so the prompts need not
    // be known beforehand. Qt drops the filter when this object is destroyed, so it has to live
    // until the export is over.
    explicit PromptAnswer(QString path) : mPath(std::move(path)) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        if (auto* box = qobject_cast<QMessageBox*>(watched)) {
            // Queued, because the Show event arrives before the box has finished opening; the call
            // runs once an event loop turns. With the box as its context, the call is dropped if
            // the box goes first.
            QMetaObject::invokeMethod(box, [box] { box->accept(); }, Qt::QueuedConnection);
            return false;
        }
        auto* prompt = qobject_cast<QFileDialog*>(watched);
        if (prompt == nullptr) return false;
        QMetaObject::invokeMethod(prompt, [this, prompt] {
            prompt->selectFile(mPath);
            // accept() is protected in QFileDialog but public in QDialog, hence the cast. It is
            // virtual, so the file dialog's own version still runs and takes up the file selected
            // just before.
            static_cast<QDialog*>(prompt)->accept();
        }, Qt::QueuedConnection);
        return false;
    }

private:
    QString mPath;
};

int fail(const std::string& message) {
    std::cerr << "GuiExportRun: " << message << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string output;
    std::vector<std::filesystem::path> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // An -o with nothing after it counts as a path, which keeps argv[++i] within bounds. When
        // -o is given twice, the last one holds.
        if (argument == "-o" && i + 1 < argc) output = argv[++i];
        else paths.emplace_back(argument);
    }
    if (output.empty() || paths.empty()) return fail("usage: GuiExportRun -o FILE PATH...");
    // The prompt would ask whether to replace a file that is there.
    std::filesystem::remove(output);
    // The whole-run time starts here, so it takes in opening the photos, starting Qt and loading
    // the plug-in.
    const Clock::time_point start = Clock::now();

    std::string error;
    PhotoFolder::PhotoFolderSource::Options options;
    options.workers = PhotoFolder::PhotoFolderSource::Options::defaultWorkers();
    GuiHost::ChosenPhotos photos;
    // Each warning goes to the error output at once and is also handed to the photos that the
    // dialog is built on.
    options.warn = [&photos](const std::string& warning) {
        std::cerr << warning << '\n';
        photos.addWarning(warning);
    };
    auto source = PhotoFolder::PhotoFolderSource::open(paths, options);
    if (!source) return fail(source.error().message);
    photos.setPhotos(std::move(*source));

    // Has to come before the QApplication, which picks its platform when it is constructed. A
    // platform the caller has set is kept.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    const auto pluginPath = PluginLoader::defaultPluginPath();
    if (!pluginPath) return fail(pluginPath.error().message);
    // The plug-in gets a pointer to photos, which is declared earlier and so outlives both it and
    // the dialog.
    auto opened = PluginLoader::open(*pluginPath, &photos);
    if (!opened) return fail(opened.error().message);
    const auto loaded = std::move(opened).value();
    GuiHost::ExportDialog dialog(*loaded, photos, {});
    const auto settings = Settings::SettingsDriver::attach(*loaded);
    if (!settings) return fail(settings.error().message);
    Settings::SettingsChoice choice;
    choice.allFields = true;
    if (const auto chosen = Settings::applyChoice(**settings, choice); !chosen) return fail(chosen.error().message);

    // Must be in place before the click, or nothing would answer the prompt. Declared after the
    // dialog, it is also destroyed before it.
    const PromptAnswer answer(QString::fromStdString(output));
    dialog.show();
    // Handles the pending show and paint events now, so that the first drawing of the dialog is
    // not counted as export time.
    QApplication::processEvents();
    const Clock::time_point exportStart = Clock::now();
    // The button is found by its object name, which the dialog has to keep. click() returns after
    // the connected slots have run, so the time taken next covers the work they do, including
    // prompts they wait for.
    dialog.findChild<QPushButton*>(QStringLiteral("export"))->click();
    const Clock::time_point end = Clock::now();
    // The click itself reports nothing; an empty outcome is the sign that the export failed or was
    // given up.
    if (!dialog.outcome()) return fail("the export did not go through");
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    std::printf("%d photos: export %.3f s, whole run %.3f s, %d paintings of the sheet\n",
                dialog.outcome()->photoCount, seconds(end - exportStart), seconds(end - start),
                dialog.mirror().pacer().flushCount());
    return 0;
}
