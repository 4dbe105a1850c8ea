// Where the dialog's photos come from, chosen in the dialog: photo folders, or a digiKam, Shotwell or
// darktable library, whose albums and tags the library chooser then shows.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "ImageSource/PhotoLibrary.h"
#include "host/LibraryOpening.h"

class QComboBox;
class QPushButton;

namespace GuiHost {

class ExportDialog;
class LibraryChooser;

/// The "Source" pop-up and its button in the dialog's photos row, for a dialog whose photos may be
/// changed. Photo folders asks for a folder as the dialog's folder button does; "digiKam library…" asks
/// for its file; Shotwell and darktable open the application's usual library. A library that cannot be
/// opened is said in a message box, which offers to choose its file instead; the pop-up then goes back
/// to where the photos come from. Each source opened is remembered (rememberSource) and opened again by
/// reopenRemembered on the next start.
class SourceChoice final : public QWidget {
public:
    using LibraryOpener =
        std::function<ImageSource::LibraryResult<std::unique_ptr<ImageSource::PhotoLibrary>>(const LibraryName&)>;

    /// Shows itself in dialog's photos row; libraries are opened with opener.
    explicit SourceChoice(ExportDialog& dialog, LibraryOpener opener = openLibrary);
    ~SourceChoice() override;

    /// Opens the source the last start remembered; a library that cannot be opened now leaves the
    /// folders chosen, and says why once the dialog's event loop runs.
    void reopenRemembered();
    /// Makes the photos of the library named the ones to export, its chooser shown; false when it cannot
    /// be opened, after the message box (and the file chosen there, if any) said so.
    bool chooseLibrary(const LibraryName& name);
    /// Asks for the file of a library of kind and chooses it; false when none was chosen or it failed.
    bool chooseLibraryFile(LibraryKind kind);

    QComboBox* sourceBox() const { return mSources; }
    QPushButton* libraryButton() const { return mChooseLibrary; }
    /// The chooser of the library opened; none while the photos come from folders.
    LibraryChooser* libraryChooser() const { return mChooser; }

private:
    void sourceActivated(int index);
    bool openNamed(const LibraryName& name, bool quiet);
    void showSource();

    ExportDialog& mDialog;
    LibraryOpener mOpener;
    QComboBox* mSources = nullptr;
    QPushButton* mChooseLibrary = nullptr;
    LibraryChooser* mChooser = nullptr;
    // Where the photos come from now: the pop-up's index.
    int mCurrent = 0;
};

}  // namespace GuiHost
