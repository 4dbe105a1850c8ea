// The host's export dialog: the photos to export, the plug-in's settings view, Export and Cancel.
#pragma once

#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppKit/Window.h"
#include "ExportHost/ExportImageSource.h"
#include "mirror/Mirror.h"

class QLabel;
class QPushButton;

namespace ExportHost {
class ExportPluginProtocol;
}

namespace PluginLoader {
class BundledPlugin;
}

namespace GuiHost {

class ChosenPhotos;

/// Opens photo files and folders as an image source; none, with error set, when it cannot.
using PhotoOpener = std::function<std::unique_ptr<ExportHost::ExportImageSource>(
    const std::vector<std::filesystem::path>& paths, std::string* error)>;

/// An export that went through: where the file went and how many photos it held.
struct ExportOutcome {
    std::string destination;
    std::int32_t photoCount = 0;
};

/// The dialog is the plug-in's host: it shows the settings view (mirrored from the model), answers
/// the destination prompt, runs the export with the progress sheet live, and is the export
/// controller the plug-in hands control back to. An export that logged failures shows them and
/// leaves the dialog open; one that went through closes it (accepted).
class ExportDialog final : public QDialog, private ExportHost::ExportController {
public:
    /// photos must be the image source the plug-in was made with; both outlive the dialog.
    /// Without an opener the photos cannot be changed.
    ExportDialog(PluginLoader::BundledPlugin& plugin, ChosenPhotos& photos, PhotoOpener opener,
                 QWidget* parent = nullptr);
    ~ExportDialog() override;

    /// What the Export button does: the destination prompt when the plug-in wants one, then the
    /// plug-in's export to the chosen path. Does nothing while an export runs.
    void exportPhotos();
    /// Makes paths the photos to export; false, after saying why, when they cannot be opened.
    bool choosePhotos(const std::vector<std::filesystem::path>& paths);

    bool isExporting() const { return mExporting; }
    const std::optional<ExportOutcome>& outcome() const { return mOutcome; }
    /// What the plug-in logged during the last export.
    const QStringList& failures() const { return mFailures; }
    QtMirror::Mirror& mirror() { return mMirror; }
    /// The settings view's widget, or none when the plug-in has no settings view.
    QWidget* settingsWidget() const { return mSettings; }

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void cancel(Foundation::Object* sender) override;
    void runExport(const std::string& destination);
    void showFailures(const std::string& destination);
    void chooseFolder();
    void showPhotoCount();

    ExportHost::ExportPluginProtocol& mPlugin;
    ChosenPhotos& mPhotos;
    PhotoOpener mOpener;
    QtMirror::Mirror mMirror;
    AppKit::Window mHostWindow;
    QWidget* mContent = nullptr;
    QWidget* mSettings = nullptr;
    QLabel* mPhotoCount = nullptr;
    QPushButton* mExportButton = nullptr;
    bool mExporting = false;
    bool mHandedBack = false;
    QStringList mFailures;
    std::optional<ExportOutcome> mOutcome;
};

}  // namespace GuiHost
