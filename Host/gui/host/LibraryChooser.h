// The host's choice of photos from a digiKam library: checkable albums (with or without their
// sub-albums), tags and a minimum rating, each change opening the selection anew.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "DigikamLibrary/Library.h"
#include "DigikamLibrary/LibraryLocation.h"
#include "DigikamLibrary/Selection.h"
#include "ExportHost/ExportImageSource.h"
#include "Foundation/Result.h"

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

    bool named() const { return file || server; }
    /// The library they name, a server's password read; errors are the library's.
    DigikamLibrary::Result<DigikamLibrary::LibraryLocation> location() const;
};

/// Adds --digikam, --digikam-server and --password-file to app; a library excludes paths.
void addLibraryOptions(CLI::App& app, LibraryArguments& arguments, const std::string& paths);

/// Lists the library's albums and tags to check and opens the photos they select: an empty list does
/// not narrow, so nothing checked is the whole library. Changes made together (in one pass of the event
/// loop) open the selection once.
class LibraryChooser final : public QWidget {
public:
    /// What is given the photos of each new selection: none when they could not be read (the chooser
    /// then shows why).
    using PhotosChosen = std::function<void(std::unique_ptr<ExportHost::ExportImageSource> photos)>;

    /// Opens the library and reads its albums and tags; the library's message when it cannot.
    static Foundation::Result<std::unique_ptr<LibraryChooser>> open(const DigikamLibrary::LibraryLocation& location,
                                                                    QWidget* parent = nullptr);
    ~LibraryChooser() override;

    /// Where the photos of each new selection go.
    void setPhotosChosen(PhotosChosen photosChosen) { mPhotosChosen = std::move(photosChosen); }
    /// The selection the controls show now.
    DigikamLibrary::Selection selection() const;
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
    /// Shows notice (a wait for digiKam's lock) where problem() is shown, until the selection is read.
    void showWaiting(const std::string& notice);

private:
    LibraryChooser(std::unique_ptr<DigikamLibrary::Library> library, QWidget* parent);
    Foundation::Result<void> fillLists();
    void selectionChanged();

    std::unique_ptr<DigikamLibrary::Library> mLibrary;
    PhotosChosen mPhotosChosen;
    QListWidget* mAlbums = nullptr;
    QListWidget* mTags = nullptr;
    QCheckBox* mSubAlbums = nullptr;
    QSpinBox* mRating = nullptr;
    QLabel* mProblem = nullptr;
    QTimer* mPending = nullptr;
};

}  // namespace GuiHost
