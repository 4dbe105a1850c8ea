// The source choice: the pop-up's sources, the library opened and its chooser put in the dialog, and
// what is remembered of it.
#include "host/SourceChoice.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <optional>

#include "host/ChoiceMemory.h"
#include "host/ExportDialog.h"
#include "host/HostTexts.h"
#include "host/LibraryChooser.h"

namespace GuiHost {

namespace {

// The pop-up's sources in their order: the name remembered, its text, the library it opens.
struct Source {
    // Also the key reopenRemembered looks up, so a changed name no longer matches choices already
    // remembered under the old one.
    const char* kind;
    const char* textKey;
    // Empty marks the photo folders; that, not the name, is what sourceActivated and
    // reopenRemembered test.
    std::optional<LibraryKind> library;
    const char* application;  // as the file filter names it
    const char* file;         // the library's usual file name
};

// Must stay the index of the entry without a library, as showSource takes every other index for a
// library.
constexpr int kFolders = 0;
const std::array<Source, 4> kSources{{
    {"folders", "SourceFoldersKey", std::nullopt, "", ""},
    {"digikam", "SourceDigikamKey", LibraryKind::Digikam, "digiKam", "digikam4.db"},
    {"shotwell", "SourceShotwellKey", LibraryKind::Shotwell, "Shotwell", "photo.db"},
    {"darktable", "SourceDarktableKey", LibraryKind::Darktable, "darktable", "library.db"},
}};

// The folders entry can't match, since an empty optional never equals a kind. A kind missing from
// the table would come back as the folders.
int indexOf(LibraryKind kind) {
    for (std::size_t i = 0; i < kSources.size(); ++i)
        if (kSources[i].library == kind) return static_cast<int>(i);
    return kFolders;
}

std::string localPath(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QString shownPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

}  // namespace

SourceChoice::SourceChoice(ExportDialog& dialog, LibraryOpener opener)
    : QWidget(&dialog), mDialog(dialog), mOpener(std::move(opener)) {
    setObjectName(QStringLiteral("sourceChoice"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(hostText("SourceKey"), this);
    mSources = new QComboBox(this);
    mSources->setObjectName(QStringLiteral("source"));
    // Items go in the table's order, so the pop-up's index, mCurrent and the index into kSources
    // are one and the same number.
    for (const Source& source : kSources) mSources->addItem(hostText(source.textKey), QString::fromLatin1(source.kind));
    label->setBuddy(mSources);
    // activated, not currentIndexChanged: choosing the source shown again asks again.
    connect(mSources, &QComboBox::activated, this, [this](int index) { sourceActivated(index); });
    mChooseLibrary = new QPushButton(hostText("ChooseLibraryKey"), this);
    mChooseLibrary->setObjectName(QStringLiteral("chooseLibrary"));
    // Push buttons in a dialog are auto-default, so Return could otherwise press this one.
    mChooseLibrary->setAutoDefault(false);
    connect(mChooseLibrary, &QPushButton::clicked, this, [this] {
        if (const auto kind = kSources[static_cast<std::size_t>(mCurrent)].library) chooseLibraryFile(*kind);
    });
    row->addWidget(label);
    row->addWidget(mSources);
    row->addWidget(mChooseLibrary);
    // Comes before showSource, which shows or hides the dialog's own folder button to match.
    dialog.addSourceChoice(this);
    showSource();
}

SourceChoice::~SourceChoice() = default;

// Looks the remembered name up in the table. "folders" matches an entry but has no library, so the
// loop passes it by and the folders stay chosen, as they do for a name the table lacks.
void SourceChoice::reopenRemembered() {
    const auto remembered = rememberedSource();
    if (!remembered) return;
    for (const Source& source : kSources) {
        if (remembered->kind != QLatin1String(source.kind) || !source.library) continue;
        openNamed({*source.library, localPath(remembered->place), {}}, true);
        return;
    }
}

bool SourceChoice::chooseLibrary(const LibraryName& name) { return openNamed(name, false); }

bool SourceChoice::chooseLibraryFile(LibraryKind kind) {
    const Source& source = kSources[static_cast<std::size_t>(indexOf(kind))];
    QFileDialog prompt(&mDialog, hostText("ChooseLibraryTitleKey"));
    prompt.setObjectName(QStringLiteral("libraryPrompt"));
    prompt.setFileMode(QFileDialog::ExistingFile);
    prompt.setNameFilters({hostText("LibraryFileFilterKey").arg(QString::fromLatin1(source.application),
                                                                QString::fromLatin1(source.file)),
                           hostText("AllFilesKey")});
    // The usual place may be a folder or a file: a folder is opened itself, for a file its parent
    // is. The error_code overloads keep a failed lookup from throwing, and a folder that does not
    // exist leaves the prompt where Qt starts it.
    if (const auto usual = usualLibraryPlace(kind)) {
        std::error_code failed;
        const std::filesystem::path folder = std::filesystem::is_directory(*usual, failed) ? *usual : usual->parent_path();
        if (std::filesystem::is_directory(folder, failed)) prompt.setDirectory(shownPath(folder.string()));
    }
    // The pop-up may already show the source the user picked, so cancelling must set it back to
    // mCurrent.
    if (prompt.exec() != QDialog::Accepted || prompt.selectedFiles().isEmpty()) {
        showSource();
        return false;
    }
    return openNamed({kind, localPath(prompt.selectedFiles().first()), {}}, false);
}

// The pop-up has already moved to index while mCurrent still holds the old source; each path that
// opens nothing ends in showSource, which moves it back.
void SourceChoice::sourceActivated(int index) {
    const Source& source = kSources[static_cast<std::size_t>(index)];
    if (!source.library) {
        if (mDialog.chooseFolder()) {
            // The chooser goes only once a folder was really chosen; a cancelled prompt leaves the
            // library in place. Clearing the pointer keeps openNamed from deleting it a second
            // time.
            delete mChooser;
            mChooser = nullptr;
            mCurrent = kFolders;
            rememberSource({QString::fromLatin1(source.kind), {}});
        }
        showSource();
        return;
    }
    // The library shown stays; its button chooses another file.
    if (index == mCurrent) return;
    if (*source.library == LibraryKind::Digikam) chooseLibraryFile(*source.library);
    else chooseLibrary({*source.library, {}, {}});
}

// Opens the library, makes its chooser and reads the first selection into locals. Members and
// dialog change only when all three worked, so a failure leaves the current source as it was.
bool SourceChoice::openNamed(const LibraryName& name, bool quiet) {
    std::string problem;
    std::unique_ptr<LibraryChooser> chooser;
    std::unique_ptr<ExportHost::ExportImageSource> photos;
    // Names declared in an if condition stay in scope in the else branches, so the last branch can
    // still move out of made and selected.
    if (auto library = mOpener(name); !library) {
        problem = library.error().message;
    } else if (auto made = LibraryChooser::open(std::move(library).value()); !made) {
        problem = made.error().message;
    } else if (auto selected = made.value()->openSelection(); !selected) {
        problem = selected.error().message;
    } else {
        chooser = std::move(made).value();
        photos = std::move(selected).value();
    }
    if (!chooser) {
        showSource();
        // Kind and message are captured by value because the quiet path runs this after openNamed
        // has returned, when name and problem are gone.
        const auto say = [this, kind = name.kind, message = QString::fromStdString(problem)] {
            // Plain text: messages name paths, which may hold anything.
            QMessageBox box(QMessageBox::Warning, mDialog.windowTitle(), message, QMessageBox::NoButton, &mDialog);
            box.setObjectName(QStringLiteral("libraryNotOpened"));
            box.setTextFormat(Qt::PlainText);
            box.setInformativeText(hostText("ChooseLibraryFileKey"));
            QPushButton* choose = box.addButton(hostText("ChooseLibraryKey"), QMessageBox::AcceptRole);
            choose->setObjectName(QStringLiteral("chooseLibraryFile"));
            box.addButton(hostText("CancelKey"), QMessageBox::RejectRole)->setObjectName(QStringLiteral("keepSource"));
            box.setDefaultButton(choose);
            box.exec();
            // The file chosen goes through openNamed again, so another failure brings another box
            // until a library opens or the user cancels.
            return box.clickedButton() == choose && chooseLibraryFile(kind);
        };
        // At the start the dialog is not up yet: it says so once it is.
        if (quiet) {
            // With this as its context, the timer's call is dropped if the widget is destroyed
            // first.
            QTimer::singleShot(0, this, [say] { say(); });
            return false;
        }
        return say();
    }
    delete mChooser;
    mChooser = chooser.release();
    // Later selections in the chooser reach the dialog through this callback; the first one,
    // already read, is handed over below.
    mChooser->setPhotosChosen([this](auto chosen) { mDialog.setPhotos(std::move(chosen)); });
    mDialog.addPhotoChooser(mChooser);
    mDialog.setPhotos(std::move(photos));
    mCurrent = indexOf(name.kind);
    // The place is kept as it was asked for: Shotwell picked in the pop-up has an empty place, is
    // remembered with an empty one, and the next start passes that to the opener again.
    rememberSource({QString::fromLatin1(kSources[static_cast<std::size_t>(mCurrent)].kind), shownPath(name.place)});
    showSource();
    return true;
}

// Brings the widgets back in line with mCurrent. Setting the index in code does not send
// activated, so this can't start another choice.
void SourceChoice::showSource() {
    mSources->setCurrentIndex(mCurrent);
    const bool fromLibrary = mCurrent != kFolders;
    mChooseLibrary->setVisible(fromLibrary);
    if (QPushButton* folders = mDialog.folderButton()) folders->setVisible(!fromLibrary);
}

}  // namespace GuiHost
