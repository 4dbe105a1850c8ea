// The host's choice of photos from a photo library (digiKam, Shotwell, darktable): checkable albums (with
// or without their sub-albums), tags and a minimum rating, each change opening the selection anew.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ExportHost/ExportImageSource.h"
#include "Foundation/Result.h"
#include "host/LibraryOpening.h"
#include "ImageSource/PhotoLibrary.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QSpinBox;
class QTimer;

namespace CLI {
class App;
}

namespace GuiHost {

/// The options that name a library on gleanery-gui's command line.
struct LibraryArguments {
    std::optional<std::string> file;          ///< --digikam
    std::optional<std::string> server;        ///< --digikam-server
    std::optional<std::string> passwordFile;  ///< --password-file; else the environment's password
    std::optional<std::string> shotwell;      ///< --shotwell; empty: the usual place
    std::optional<std::string> darktable;     ///< --darktable; empty: the usual place

    /// The library they name; none when they name none.
    std::optional<LibraryName> named() const;
};

/// Adds --digikam, --digikam-server, --password-file, --shotwell and --darktable to app; one library at
/// a time, and a library excludes paths.
void addLibraryOptions(CLI::App& app, LibraryArguments& arguments, const std::string& paths);

/// Lists the library's albums and tags to check and opens the photos they select: an empty list does
/// not narrow, so nothing checked is the whole library. Changes made together (in one pass of the event
/// loop) open the selection once.
class LibraryChooser final : public QWidget {
public:
    /// What is given the photos of each new selection: none when they could not be read (the chooser
    /// then shows why).
    using PhotosChosen = std::function<void(std::unique_ptr<ExportHost::ExportImageSource> photos)>;

    /// Reads the library's albums and tags into the lists; the library's message when it cannot.
    static Foundation::Result<std::unique_ptr<LibraryChooser>> open(std::unique_ptr<ImageSource::PhotoLibrary> library,
                                                                    QWidget* parent = nullptr);
    ~LibraryChooser() override;

    /// Where the photos of each new selection go.
    void setPhotosChosen(PhotosChosen photosChosen) { mPhotosChosen = std::move(photosChosen); }
    /// The selection the controls show now.
    ImageSource::LibrarySelection selection() const;
    /// The photos of selection(); an error when they cannot be read.
    Foundation::Result<std::unique_ptr<ExportHost::ExportImageSource>> openSelection();
    /// Opens the selection now and hands it on, rather than once the event loop comes round.
    void applySelection();

    QListWidget* albumList() const { return mAlbums; }
    QListWidget* tagList() const { return mTags; }
    QCheckBox* subAlbumsBox() const { return mSubAlbums; }
    QSpinBox* ratingBox() const { return mRating; }
    /// Why the last selection could not be read; empty while it could.
    QString problem() const;
    /// Shows notice (a wait for the application's lock) where problem() is shown, until the selection is read.
    void showWaiting(const std::string& notice);

private:
    LibraryChooser(std::unique_ptr<ImageSource::PhotoLibrary> library, QWidget* parent);
    Foundation::Result<void> fillLists();
    void selectionChanged();

    std::unique_ptr<ImageSource::PhotoLibrary> mLibrary;
    // A wait of its library for the application's lock is told here while the chooser lives.
    WaitingShownBy mWaitingShown;
    PhotosChosen mPhotosChosen;
    QListWidget* mAlbums = nullptr;
    QListWidget* mTags = nullptr;
    QCheckBox* mSubAlbums = nullptr;
    QSpinBox* mRating = nullptr;
    QLabel* mProblem = nullptr;
    QTimer* mPending = nullptr;
};

}  // namespace GuiHost
