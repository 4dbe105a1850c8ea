// gleanery-gui: parses the command line, wires photos, plug-in and dialog together, and reports.
#include <CLI/CLI.hpp>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PhotoFolder/PhotoFolderSource.h"
#include "PluginLoader/PluginLoader.h"
#include "Settings/Outcome.h"
#include "Settings/SettingsChoice.h"
#include "Settings/SettingsDriver.h"
#include "Settings/StandardDescriptors.h"
#include "host/ExportDialog.h"
#include "host/ChosenPhotos.h"
#include "host/LibraryChooser.h"
#include "host/HostTexts.h"

namespace {

using PhotoFolder::PhotoFolderSource;
using PluginLoader::BundledPlugin;

using Settings::kExitFailure;
using Settings::kExitSuccess;
using Settings::kExitUsage;

int fail(const std::string& message, int status = kExitFailure) {
    std::cerr << "gleanery-gui: " << message << '\n';
    return status;
}

PhotoFolderSource::Options photoOptions(unsigned workers, GuiHost::ChosenPhotos& photos) {
    PhotoFolderSource::Options options;
    options.workers = workers;
    // Warnings about single photos are not the plug-in's failures: they go to standard error, and
    // the dialog sums them up after the export.
    options.warn = [&photos](const std::string& warning) {
        std::cerr << "gleanery-gui: " << warning << '\n';
        photos.addWarning(warning);
    };
    return options;
}

// Chooses the fields and the format the options name, in the settings view as a user would; none,
// or why not. Nothing is touched when neither is named.
std::optional<Settings::Failure> chooseNamed(BundledPlugin& plugin, const std::string& fields,
                                             const std::string& format) {
    if (fields.empty() && format.empty()) return std::nullopt;
    std::string error;
    const auto settings = Settings::SettingsDriver::attach(plugin, &error);
    if (settings == nullptr) return Settings::Failure{Settings::kExitFailure, error};
    Settings::SettingsChoice choice;
    if (!fields.empty()) choice.fieldNames = fields;
    if (!format.empty()) choice.formatName = format;
    return Settings::applyChoice(*settings, choice);
}

}  // namespace

int main(int argc, char** argv) {
    // Qt's and the photo reader's descriptors must not take the numbers of streams that are closed.
    Settings::holdStandardDescriptors();
    CLI::App app{"Exports the metadata of photos with the Gleanery plug-in, in a dialog.", "gleanery-gui"};
    app.set_version_flag("--version", "gleanery-gui " GLEANERY_VERSION);
    std::string screenshot;
    std::string fields;
    std::string format;
    std::vector<std::string> paths;
    app.add_option("--screenshot", screenshot, "Draw the dialog into this PNG file and exit");
    app.add_option("--fields", fields, "Fields to choose first, by label or key, in this order (Title,Path)");
    app.add_option("--format", format, "Format to choose first: csv, txt, html, plist or its title");
    app.add_option("paths", paths, "Photo files and folders");
    GuiHost::LibraryArguments library;
    GuiHost::addLibraryOptions(app, library, "paths");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? kExitSuccess : kExitUsage;
    }
    std::string error;

    // Photos named here are opened before Qt starts its threads: the reader forks its workers.
    GuiHost::ChosenPhotos photos;
    if (!paths.empty()) {
        auto source = PhotoFolderSource::open({paths.begin(), paths.end()},
                                              photoOptions(PhotoFolderSource::Options::defaultWorkers(), photos), &error);
        if (!source) return fail(error);
        photos.setPhotos(std::move(source));
    }

    if (!screenshot.empty() && std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("gleanery-gui"));
    QApplication::setDesktopFileName(QStringLiteral("gleanery-gui"));
    // Qt's own dialogs (the destination prompt) speak the language of the host's texts.
    GuiHost::installQtTranslations(qt);

    const auto pluginPath = PluginLoader::defaultPluginPath(&error);
    if (!pluginPath) return fail(error);
    const std::unique_ptr<BundledPlugin> loaded = PluginLoader::open(*pluginPath, &photos, &error);
    if (!loaded) return fail(error);

    // A library's photos are there before the dialog, which then offers no folder to choose.
    std::unique_ptr<GuiHost::LibraryChooser> chooser;
    if (library.named()) {
        const auto location = library.location();
        if (!location) return fail(location.error().message);
        chooser = GuiHost::LibraryChooser::open(location.value(), &error);
        auto initial = chooser ? chooser->openSelection(&error) : nullptr;
        if (!initial) return fail(error);
        photos.setPhotos(std::move(initial));
    }

    // Folders chosen in the dialog are read on a thread: Qt's threads are running by then.
    GuiHost::ExportDialog dialog(*loaded, photos,
                                 [&photos](const std::vector<std::filesystem::path>& chosen, std::string* why)
                                     -> std::unique_ptr<ExportHost::ExportImageSource> {
                                     return PhotoFolderSource::open(chosen, photoOptions(1, photos), why);
                                 });
    if (chooser) {
        chooser->setPhotosChosen([&dialog](auto chosen) { dialog.setPhotos(std::move(chosen)); });
        dialog.addPhotoChooser(chooser.release());
    }
    if (const auto failure = chooseNamed(*loaded, fields, format)) return fail(failure->message, failure->status);

    if (!screenshot.empty()) {
        dialog.show();
        QApplication::processEvents();
        if (!dialog.grab().toImage().save(QString::fromLocal8Bit(screenshot.c_str()), "PNG")) {
            return fail("cannot write the screenshot to " + screenshot);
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
