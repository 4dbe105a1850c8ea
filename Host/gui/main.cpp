// gleanery-gui: parses the command line, wires photos, plug-in and dialog together, and reports.
#include <CLI/CLI.hpp>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Result.h"
#include "PhotoFolder/PhotoFolderSource.h"
#include "PluginLoader/PluginLoader.h"
#include "Settings/FieldNames.h"
#include "Settings/Outcome.h"
#include "Settings/SettingsChoice.h"
#include "Settings/SettingsDriver.h"
#include "Settings/StandardDescriptors.h"
#include "Settings/UsageMessages.h"
#include "host/ExportDialog.h"
#include "host/ChosenPhotos.h"
#include "host/LibraryChooser.h"
#include "host/LibraryOpening.h"
#include "host/HostTexts.h"
#include "host/Screenshot.h"
#include "host/SourceChoice.h"
#include "host/StartupError.h"

namespace {

using PhotoFolder::PhotoFolderSource;
using PluginLoader::BundledPlugin;

using Settings::kExitFailure;
using Settings::kExitSuccess;
using Settings::kExitUsage;

constexpr const char* kFooter = R"(
Without --fields and --format the dialog starts with the fields, header row and format of the last
export, remembered in gleanery/gleanery-gui.conf in your configuration folder (~/.config). Field
names are those `gleanery fields` lists, in any case. Formats: csv, txt, html, plist, json, or their
descriptions; see `gleanery formats`. The extension of the file name typed in the save dialog chooses
the format (.csv, .txt or .tsv, .html, .plist, .json); for a name with another one the dialog asks.
Started without PATH or a library, the dialog offers photo folders or a digiKam, Shotwell or darktable
library as the source of its photos, and opens the one chosen last again.
Errors that keep the dialog from opening are shown in a message box too when standard error is not a
terminal, as when a desktop menu starts the program.

Exit status: 0 when the file was written, 1 when nothing was exported, 2 for a usage error.)";

// What the program needs before its dialog: Qt's application, made when first needed (the photos
// named are opened before it), and the way to end when something stops it.
class Startup {
public:
    Startup(int& argc, char** argv) : mArgc(argc), mArgv(argv) {}

    QApplication& application() {
        if (mQt) return *mQt;
        if (!screenshot.empty() && std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        mQt.emplace(mArgc, mArgv);
        QApplication::setApplicationName(QStringLiteral("gleanery-gui"));
        QApplication::setDesktopFileName(QStringLiteral("gleanery-gui"));
        // Qt's own dialogs (the destination prompt) speak the language of the host's texts.
        GuiHost::installQtTranslations(*mQt);
        return *mQt;
    }

    /// Says why the dialog does not open: on standard error as "gleanery-gui: error: …" (a usage
    /// error with where the help is), and in a message box when nobody may read standard error.
    int fail(const std::string& message, int status = kExitFailure) {
        std::cerr << "gleanery-gui: error: " << message << '\n';
        if (status == kExitUsage) std::cerr << "Try 'gleanery-gui --help' for more information.\n";
        if (GuiHost::startupErrorsAreShown(!screenshot.empty())) {
            application();
            if (!GuiHost::showStartupError(QString::fromStdString(message), QString::fromLocal8Bit(screenshot.c_str())))
                std::cerr << "gleanery-gui: error: cannot write the screenshot to " << screenshot << '\n';
        }
        return status;
    }

    /// --screenshot: the file to draw the first window into (the dialog, or the error) instead.
    std::string screenshot;

private:
    int& mArgc;
    char** mArgv;
    std::optional<QApplication> mQt;
};

// A parse error as the house says it; the screenshot it names is taken all the same.
int failParse(Startup& startup, const CLI::App& app, const CLI::ParseError& error) {
    if (const CLI::Option* screenshot = app.get_option("--screenshot"); !screenshot->results().empty())
        startup.screenshot = screenshot->results().back();
    const std::vector<std::string> extras = app.remaining();
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && !extras.empty() && extras.front().starts_with('-'))
        return startup.fail(Settings::unknownOptionMessage(app, extras.front()), kExitUsage);
    return startup.fail(Settings::usageMessage(error.what()), kExitUsage);
}

PhotoFolderSource::Options photoOptions(unsigned workers, GuiHost::ChosenPhotos& photos) {
    PhotoFolderSource::Options options;
    options.workers = workers;
    // Warnings about single photos are not the plug-in's failures: they go to standard error, and
    // the dialog sums them up after the export.
    options.warn = [&photos](const std::string& warning) {
        std::cerr << "gleanery-gui: warning: " << warning << '\n';
        photos.addWarning(warning);
    };
    return options;
}

// Chooses the fields and the format the options name, in the settings view as a user would, or
// says why not. Nothing is touched when neither is named.
Foundation::Result<void, Settings::Failure> chooseNamed(BundledPlugin& plugin, const std::string& fields,
                                                        const std::string& format) {
    if (fields.empty() && format.empty()) return {};
    const auto settings = Settings::SettingsDriver::attach(plugin);
    if (!settings) return Settings::Failure{Settings::kExitFailure, settings.error().message};
    Settings::SettingsChoice choice;
    if (!fields.empty()) choice.fieldNames = fields;
    if (!format.empty()) choice.formatName = format;
    return Settings::applyChoice(**settings, choice);
}

}  // namespace

int main(int argc, char** argv) {
    // Qt's and the photo reader's descriptors must not take the numbers of streams that are closed.
    Settings::holdStandardDescriptors();
    CLI::App app{"Exports the metadata of photos as CSV, tab-separated text, an XHTML table, an XML property list "
                 "or JSON, in a dialog around the Gleanery plug-in.",
                 "gleanery-gui"};
    app.set_version_flag("--version", "gleanery-gui " GLEANERY_VERSION);
    Startup startup(argc, argv);
    std::string fields;
    std::string format;
    std::vector<std::string> paths;
    app.add_option("PATH", paths, "Photo files and folders (folders are read with their subfolders)");
    app.add_option("--fields", fields, "Comma-separated fields to choose first, in the order of the columns")
        ->type_name("LIST");
    app.add_option("--format", format,
                   std::string(Settings::kFormatNames) + " to choose first (default: the last export's, else csv)")
        ->type_name("FORMAT");
    app.add_option("--screenshot", startup.screenshot, "Draw the dialog, or the error that keeps it closed, into FILE (PNG) and exit")
        ->type_name("FILE");
    GuiHost::LibraryArguments library;
    GuiHost::addLibraryOptions(app, library, "PATH");
    app.footer(kFooter);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version end parsing too, printed and with success.
        if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(error);
        return failParse(startup, app, error);
    }
    // Photos named here are opened before Qt starts its threads: the reader forks its workers.
    GuiHost::ChosenPhotos photos;
    if (!paths.empty()) {
        auto source = PhotoFolderSource::open({paths.begin(), paths.end()},
                                              photoOptions(PhotoFolderSource::Options::defaultWorkers(), photos));
        if (!source) return startup.fail(source.error().message);
        photos.setPhotos(std::move(*source));
    }

    startup.application();
    const auto pluginPath = PluginLoader::defaultPluginPath();
    if (!pluginPath) return startup.fail(pluginPath.error().message);
    auto opened = PluginLoader::open(*pluginPath, &photos);
    if (!opened) return startup.fail(opened.error().message);
    const std::unique_ptr<BundledPlugin> loaded = std::move(opened).value();

    // A library's photos are there before the dialog, which then offers no folder to choose.
    std::unique_ptr<GuiHost::LibraryChooser> chooser;
    if (const auto named = library.named()) {
        auto read = GuiHost::openLibrary(*named);
        if (!read) return startup.fail(read.error().message);
        auto made = GuiHost::LibraryChooser::open(std::move(read).value());
        if (!made) return startup.fail(made.error().message);
        chooser = std::move(made).value();
        auto initial = chooser->openSelection();
        if (!initial) return startup.fail(initial.error().message);
        photos.setPhotos(std::move(initial).value());
    }

    // Folders chosen in the dialog are read on a thread: Qt's threads are running by then.
    GuiHost::ExportDialog dialog(*loaded, photos,
                                 [&photos](const std::vector<std::filesystem::path>& chosen)
                                     -> Foundation::Result<std::unique_ptr<ExportHost::ExportImageSource>> {
                                     auto source = PhotoFolderSource::open(chosen, photoOptions(1, photos));
                                     if (!source) return source.error();
                                     return std::unique_ptr<ExportHost::ExportImageSource>(std::move(*source));
                                 });
    if (chooser) {
        chooser->setPhotosChosen([&dialog](auto chosen) { dialog.setPhotos(std::move(chosen)); });
        dialog.addPhotoChooser(chooser.release());
    } else if (paths.empty()) {
        // Started without photos: the user chooses where they come from, as last time.
        (new GuiHost::SourceChoice(dialog))->reopenRemembered();
    }
    // What the options name wins over what the dialog remembered.
    if (const auto chosen = chooseNamed(*loaded, fields, format); !chosen) {
        return startup.fail(chosen.error().message, chosen.error().status);
    }

    if (!startup.screenshot.empty()) {
        if (!GuiHost::saveScreenshot(dialog, QString::fromLocal8Bit(startup.screenshot.c_str()), dialog.windowTitle())) {
            std::cerr << "gleanery-gui: error: cannot write the screenshot to " << startup.screenshot << '\n';
            return kExitFailure;
        }
        return kExitSuccess;
    }

    dialog.exec();
    if (const auto& outcome = dialog.outcome()) {
        std::cout << Settings::closingLine(outcome->photoCount, outcome->destination) << '\n';
        return kExitSuccess;
    }
    std::cout << "Nothing was exported.\n";
    return kExitFailure;
}
