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
#include <string>
#include <vector>

#include "PhotoFolder/PhotoFolderSource.h"
#include "PluginLoader/PluginLoader.h"
#include "Settings/FieldNames.h"
#include "Settings/SettingsDriver.h"
#include "host/ExportDialog.h"
#include "host/HostImageSource.h"

namespace {

using PhotoFolder::PhotoFolderSource;
using PluginLoader::BundledPlugin;

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int fail(const std::string& message, int status = kExitFailure) {
    std::cerr << "gleanery-gui: " << message << '\n';
    return status;
}

PhotoFolderSource::Options photoOptions(unsigned workers) {
    PhotoFolderSource::Options options;
    options.workers = workers;
    // Warnings about single photos are not the plug-in's failures: they go to standard error.
    options.warn = [](const std::string& warning) { std::cerr << "gleanery-gui: " << warning << '\n'; };
    return options;
}

// Chooses the fields and the format the options name, in the settings view as a user would;
// kExitSuccess, or the status to end with. Nothing is touched when neither is named.
int chooseSettings(BundledPlugin& plugin, const std::string& fields, const std::string& format) {
    if (fields.empty() && format.empty()) return kExitSuccess;
    std::string error;
    const auto settings = Settings::SettingsDriver::attach(plugin, &error);
    if (settings == nullptr) return fail(error);
    if (!fields.empty()) {
        const auto chosen = Settings::fieldsNamed(settings->availableFields(), fields, &error);
        if (!chosen) return fail(error, kExitUsage);
        if (!settings->chooseFields(*chosen, &error)) return fail(error);
    }
    if (!format.empty()) {
        const auto index = Settings::formatNamed(settings->formats(), format, &error);
        if (!index) return fail(error, kExitUsage);
        settings->chooseFormat(*index);
    }
    return kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Exports the metadata of photos with the Gleanery plug-in, in a dialog."};
    std::string screenshot;
    std::string fields;
    std::string format;
    std::vector<std::string> paths;
    app.add_option("--screenshot", screenshot, "Draw the dialog into this PNG file and exit");
    app.add_option("--fields", fields, "Fields to choose first, by label or key, in this order (Title,Path)");
    app.add_option("--format", format, "Format to choose first: csv, txt, html, plist or its title");
    app.add_option("paths", paths, "Photo files and folders");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? 0 : kExitUsage;
    }
    std::string error;

    // Photos named here are opened before Qt starts its threads: the reader forks its workers.
    GuiHost::HostImageSource photos;
    if (!paths.empty()) {
        auto source = PhotoFolderSource::open({paths.begin(), paths.end()},
                                              photoOptions(PhotoFolderSource::Options::defaultWorkers()), &error);
        if (!source) return fail(error);
        photos.setPhotos(std::move(source));
    }

    if (!screenshot.empty() && std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("gleanery-gui"));

    const auto pluginPath = PluginLoader::defaultPluginPath(&error);
    if (!pluginPath) return fail(error);
    const std::unique_ptr<BundledPlugin> loaded = PluginLoader::open(*pluginPath, &photos, &error);
    if (!loaded) return fail(error);

    // Folders chosen in the dialog are read on a thread: Qt's threads are running by then.
    GuiHost::ExportDialog dialog(loaded->plugin(), photos,
                                 [](const std::vector<std::filesystem::path>& chosen, std::string* why)
                                     -> std::unique_ptr<ExportHost::ExportImageSource> {
                                     return PhotoFolderSource::open(chosen, photoOptions(1), why);
                                 });
    if (const int status = chooseSettings(*loaded, fields, format); status != kExitSuccess) return status;

    if (!screenshot.empty()) {
        dialog.show();
        QApplication::processEvents();
        if (!dialog.grab().toImage().save(QString::fromLocal8Bit(screenshot.c_str()), "PNG")) {
            return fail("cannot write the screenshot to " + screenshot);
        }
        return 0;
    }

    dialog.exec();
    if (const auto& outcome = dialog.outcome()) {
        std::cout << "Exported " << outcome->photoCount << (outcome->photoCount == 1 ? " photo" : " photos")
                  << " to " << outcome->destination << '\n';
        return 0;
    }
    std::cout << "Nothing was exported.\n";
    return kExitFailure;
}
