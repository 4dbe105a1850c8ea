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

#include "Foundation/Result.h"
#include "PhotoFolder/PhotoFolderSource.h"
#include "PluginLoader/PluginLoader.h"
#include "Settings/FieldNames.h"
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
    CLI::App app{"Exports the metadata of photos with the Gleanery plug-in, in a dialog.", "gleanery-gui"};
    app.set_version_flag("--version", "gleanery-gui " GLEANERY_VERSION);
    std::string screenshot;
    std::string fields;
    std::string format;
    std::vector<std::string> paths;
    app.add_option("--screenshot", screenshot, "Draw the dialog into this PNG file and exit");
    app.add_option("--fields", fields, "Fields to choose first, by label or key, in this order (Title,Path)");
    app.add_option("--format", format,
                   "Format to choose first: " + std::string(Settings::kFormatNames) + ", or its title");
    app.add_option("paths", paths, "Photo files and folders");
    GuiHost::LibraryArguments library;
    GuiHost::addLibraryOptions(app, library, "paths");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? kExitSuccess : kExitUsage;
    }
    // Photos named here are opened before Qt starts its threads: the reader forks its workers.
    GuiHost::ChosenPhotos photos;
    if (!paths.empty()) {
        std::string error;
        auto source = PhotoFolderSource::open({paths.begin(), paths.end()},
                                              photoOptions(PhotoFolderSource::Options::defaultWorkers(), photos));
        if (!source) return fail(source.error().message);
        photos.setPhotos(std::move(*source));
    }

    if (!screenshot.empty() && std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("gleanery-gui"));
    QApplication::setDesktopFileName(QStringLiteral("gleanery-gui"));
    // Qt's own dialogs (the destination prompt) speak the language of the host's texts.
    GuiHost::installQtTranslations(qt);

    const auto pluginPath = PluginLoader::defaultPluginPath();
    if (!pluginPath) return fail(pluginPath.error().message);
    auto opened = PluginLoader::open(*pluginPath, &photos);
    if (!opened) return fail(opened.error().message);
    const std::unique_ptr<BundledPlugin> loaded = std::move(opened).value();

    // A library's photos are there before the dialog, which then offers no folder to choose.
    std::unique_ptr<GuiHost::LibraryChooser> chooser;
    if (library.named()) {
        const auto location = library.location();
        if (!location) return fail(location.error().message);
        auto made = GuiHost::LibraryChooser::open(location.value());
        if (!made) return fail(made.error().message);
        chooser = std::move(made).value();
        auto initial = chooser->openSelection();
        if (!initial) return fail(initial.error().message);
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
    }
    if (const auto chosen = chooseNamed(*loaded, fields, format); !chosen) {
        return fail(chosen.error().message, chosen.error().status);
    }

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
