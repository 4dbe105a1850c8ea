// The host's export dialog: the photos to export, the plug-in's settings view, Export and Cancel.
#pragma once

#include <QDialog>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppKit/Observer.h"
#include "AppKit/Window.h"
#include "ExportHost/ExportImageSource.h"
#include "Foundation/Result.h"
#include "Settings/FieldNames.h"
#include "host/FieldEditing.h"
#include "mirror/Mirror.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace ExportHost {
class ExportPluginProtocol;
}

namespace PluginLoader {
class BundledPlugin;
}

namespace Settings {
class RunReport;
class SettingsDriver;
}

namespace GuiHost {

class ChosenPhotos;

/// Opens photo files and folders as an image source; an error when it cannot.
using PhotoOpener = std::function<Foundation::Result<std::unique_ptr<ExportHost::ExportImageSource>>(
    const std::vector<std::filesystem::path>& paths)>;

/// Opens a folder for the user to see (the desktop's file manager); false when nothing could.
using FolderOpener = std::function<bool(const QUrl& folder)>;

/// An export that went through: where the file went and how many photos it held.
struct ExportOutcome {
    std::string destination;
    std::int32_t photoCount = 0;
};

/// The dialog is the plug-in's host: it shows the settings view (mirrored from the model), answers
/// the destination prompt, runs the export with the progress sheet live, and gives the plug-in the
/// export controller that hears how each run ended. Export waits until a field is chosen. The file
/// name typed in the prompt picks its format in the settings view; a name whose extension is no
/// format's is asked about. Each export remembers its fields, header, format and keyword separator,
/// and the next dialog starts with them (see replayChoice). An export that did not go through shows why and leaves the
/// dialog open; one that went through says where the file went and how many photos had warnings
/// (with the warnings as details), offers to show the file's folder (saying so when no file manager
/// can), and closes the dialog (accepted). The host's texts come from its string tables (see hostText).
class ExportDialog final : public QDialog, private AppKit::DisplayObserver {
public:
    /// photos must be the image source the plug-in was made with; both outlive the dialog.
    /// Without an opener the photos cannot be changed.
    ExportDialog(PluginLoader::BundledPlugin& plugin, ChosenPhotos& photos, PhotoOpener opener,
                 QWidget* parent = nullptr);
    ~ExportDialog() override;

    /// What the Export button does: the destination prompt when the plug-in wants one, then the
    /// plug-in's export to the chosen path. Does nothing while an export runs or no field is chosen.
    void exportPhotos();
    /// Makes paths the photos to export; false, after saying why, when they cannot be opened.
    bool choosePhotos(const std::vector<std::filesystem::path>& paths);
    /// Makes photos (none: no photos) the photos to export and shows their count.
    void setPhotos(std::unique_ptr<ExportHost::ExportImageSource> photos);
    /// Shows a host-side chooser of photos (a library's albums and tags) above the settings.
    void addPhotoChooser(QWidget* chooser);
    /// Shows the choice of where photos come from (folders or a library) beside the photo count, before
    /// the folder button.
    void addSourceChoice(QWidget* choice);
    /// The button that chooses a folder; none when the photos cannot be changed.
    QPushButton* folderButton() const { return mChooseFolder; }
    /// What the folder button does: asks for a folder and makes its photos the photos to export; false
    /// when none was chosen or it could not be opened (after saying why).
    bool chooseFolder();
    /// Replaces what "Show in Folder" does (QDesktopServices::openUrl, false without a file manager).
    void setFolderOpener(FolderOpener opener) { mOpenFolder = std::move(opener); }

    bool isExporting() const { return mExporting; }
    const std::optional<ExportOutcome>& outcome() const { return mOutcome; }
    /// Why the last export did not go through (what the plug-in logged, else what it reported).
    const QStringList& failures() const { return mFailures; }
    QtMirror::Mirror& mirror() { return mMirror; }
    /// The settings view's widget, or none when the plug-in has no settings view.
    QWidget* settingsWidget() const { return mSettings; }
    /// The keyboard's way to the fields, or none when the settings view lacks the field controls.
    FieldEditing* fieldEditing() const { return mFieldEditing; }

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void viewDidChange(AppKit::View& view) override;
    bool followExtension(const QString& destination);
    void runExport(const std::string& destination);
    void showFailures(const std::string& destination);
    void showOutcome(const ExportOutcome& outcome);
    void showPhotoCount();
    void showWhetherExportable();
    std::string keywordSeparator() const;

    ExportHost::ExportPluginProtocol& mPlugin;
    ChosenPhotos& mPhotos;
    PhotoOpener mOpener;
    // The export controller the photos answer: what each run reports of its destination.
    std::unique_ptr<Settings::RunReport> mReport;
    FolderOpener mOpenFolder;
    QtMirror::Mirror mMirror;
    AppKit::Window mHostWindow;
    FieldControls mFields;
    // The settings view worked as a user works it, and its formats in menu order; none without one.
    std::unique_ptr<Settings::SettingsDriver> mSettingsDriver;
    Settings::FormatList mFormats;
    FieldEditing* mFieldEditing = nullptr;
    QWidget* mContent = nullptr;
    QWidget* mSettings = nullptr;
    QLabel* mPhotoCount = nullptr;
    QHBoxLayout* mPhotosRow = nullptr;
    QPushButton* mChooseFolder = nullptr;
    QPushButton* mExportButton = nullptr;
    // The host's own choices beside the plug-in's: only what the photos record, and what goes
    // between a photo's keywords (each item's data is its separator).
    QCheckBox* mRecordedOnly = nullptr;
    QComboBox* mKeywordSeparator = nullptr;
    bool mExporting = false;
    QStringList mFailures;
    std::optional<ExportOutcome> mOutcome;
};

}  // namespace GuiHost
