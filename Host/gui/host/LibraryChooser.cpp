// The library chooser: its lists filled once from the library, its selection read back from the controls.
#include "host/LibraryChooser.h"

#include <CLI/CLI.hpp>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QTimer>
#include <map>

#include "DigikamLibrary/LibraryLocation.h"
#include "host/HostTexts.h"

namespace GuiHost {

namespace {

// The path an item stands for, as the selection names it.
constexpr int kPathRole = Qt::UserRole;

// Appends an unchecked item, which the list then owns. The path is stored apart from the shown
// text, so the count in brackets never gets into a selection. The flags leave out
// Qt::ItemIsSelectable: only the check mark counts as a choice.
QListWidgetItem* checkableItem(QListWidget& list, const std::string& path, const QString& shown, std::uint32_t photos) {
    auto* item = new QListWidgetItem(QStringLiteral("%1 (%2)").arg(shown).arg(photos), &list);
    item->setData(kPathRole, QString::fromStdString(path));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    return item;
}

std::vector<std::string> checkedPaths(const QListWidget& list) {
    std::vector<std::string> paths;
    for (int row = 0; row < list.count(); ++row) {
        const QListWidgetItem* item = list.item(row);
        if (item->checkState() == Qt::Checked) paths.push_back(item->data(kPathRole).toString().toStdString());
    }
    return paths;
}

}  // namespace

// Tests whether an option was given, not what it holds, so an empty Shotwell or darktable path
// still names a library. The order would matter only if several were set, which the exclusions in
// addLibraryOptions prevent on the command line. The password file goes along with a server only.
std::optional<LibraryName> LibraryArguments::named() const {
    if (file) return LibraryName{LibraryKind::Digikam, *file, {}};
    if (server) return LibraryName{LibraryKind::DigikamServer, *server, passwordFile};
    if (shotwell) return LibraryName{LibraryKind::Shotwell, *shotwell, {}};
    if (darktable) return LibraryName{LibraryKind::Darktable, *darktable, {}};
    return std::nullopt;
}

// The paths argument is the name of an option that app must already have, since CLI11 looks it up
// by name and throws when it is missing. An exclusion works in both directions, so each pair is
// stated once, by the option added later.
void addLibraryOptions(CLI::App& app, LibraryArguments& arguments, const std::string& paths) {
    CLI::Option* file = app.add_option("--digikam", arguments.file, "A digiKam library (digikam4.db) instead of paths")
                            ->type_name("DB")
                            ->excludes(paths);
    CLI::Option* server =
        app.add_option("--digikam-server", arguments.server,
                       "A digiKam library on a MariaDB/MySQL server: mysql://USER@HOST[:PORT]/DATABASE[?socket=PATH]")
            ->type_name("URL")
            ->check(CLI::Validator(
                [](std::string& text) {
                    // The message never repeats a password put in the descriptor.
                    const auto parsed = DigikamLibrary::parseServerDescriptor(text);
                    // CLI11 takes an empty string as valid and any other text as the error to
                    // show.
                    return parsed ? std::string() : parsed.error().message;
                },
                "", "server descriptor"))
            ->excludes(file)
            ->excludes(paths);
    app.add_option("--password-file", arguments.passwordFile,
                   std::string("The server password: the file's first line (else $") +
                       DigikamLibrary::kPasswordVariable + ")")
        ->type_name("FILE")
        ->needs(server);
    // Given without a path, each takes its application's usual library.
    CLI::Option* shotwell = app.add_option("--shotwell", arguments.shotwell,
                                           "A Shotwell library (photo.db; without PATH "
                                           "~/.local/share/shotwell/data/photo.db) instead of paths")
                                ->type_name("[PATH]")
                                ->expected(0, 1)
                                ->excludes(file)
                                ->excludes(server)
                                ->excludes(paths);
    app.add_option("--darktable", arguments.darktable,
                   "A darktable library (library.db with data.db beside it; without PATH "
                   "~/.config/darktable/library.db) instead of paths")
        ->type_name("[PATH]")
        ->expected(0, 1)
        ->excludes(file)
        ->excludes(server)
        ->excludes(shotwell)
        ->excludes(paths);
}

// The constructor cannot report an error, so reading the lists is a second step. When it fails,
// the half-built chooser is destroyed here and the caller gets only the error.
Foundation::Result<std::unique_ptr<LibraryChooser>> LibraryChooser::open(std::unique_ptr<ImageSource::PhotoLibrary> library,
                                                                         QWidget* parent) {
    std::unique_ptr<LibraryChooser> chooser(new LibraryChooser(std::move(library), parent));
    if (auto filled = chooser->fillLists(); !filled) return filled.error();
    return chooser;
}

LibraryChooser::LibraryChooser(std::unique_ptr<ImageSource::PhotoLibrary> library, QWidget* parent)
    : QWidget(parent),
      mLibrary(std::move(library)),
      mWaitingShown([this](const std::string& notice) { showWaiting(notice); }) {
    setObjectName(QStringLiteral("libraryChooser"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* albumsLabel = new QLabel(hostText("AlbumsKey"), this);
    auto* tagsLabel = new QLabel(hostText("TagsKey"), this);
    mAlbums = new QListWidget(this);
    mAlbums->setObjectName(QStringLiteral("albums"));
    mTags = new QListWidget(this);
    mTags->setObjectName(QStringLiteral("tags"));
    for (QListWidget* list : {mAlbums, mTags}) {
        // Caps each list at about eight lines of text; longer lists scroll.
        list->setMaximumHeight(8 * list->fontMetrics().height());
        connect(list, &QListWidget::itemChanged, this, [this] { selectionChanged(); });
    }
    albumsLabel->setBuddy(mAlbums);
    tagsLabel->setBuddy(mTags);
    mSubAlbums = new QCheckBox(hostText("SubAlbumsKey"), this);
    mSubAlbums->setObjectName(QStringLiteral("subAlbums"));
    // Set before the signal is connected, as is the rating below: selectionChanged would otherwise
    // start mPending, which does not exist yet at this point.
    mSubAlbums->setChecked(true);
    connect(mSubAlbums, &QCheckBox::toggled, this, [this] { selectionChanged(); });
    auto* ratingLabel = new QLabel(hostText("MinimumRatingKey"), this);
    mRating = new QSpinBox(this);
    mRating->setObjectName(QStringLiteral("minimumRating"));
    // As on the command line, every photo until a rating is asked for; 0 leaves the rejected ones out.
    mRating->setRange(-1, 5);
    // The special text stands in for the number at the range's minimum, so -1 is shown as that
    // text and 0 to 5 as numbers.
    mRating->setValue(-1);
    mRating->setSpecialValueText(hostText("AnyRatingKey"));
    ratingLabel->setBuddy(mRating);
    connect(mRating, &QSpinBox::valueChanged, this, [this] { selectionChanged(); });
    mProblem = new QLabel(this);
    mProblem->setObjectName(QStringLiteral("libraryProblem"));
    // Messages can hold paths and other text from outside, which must not be taken for rich text.
    mProblem->setTextFormat(Qt::PlainText);
    mProblem->setWordWrap(true);
    mProblem->hide();

    auto* ratingRow = new QHBoxLayout;
    ratingRow->addWidget(ratingLabel);
    ratingRow->addWidget(mRating);
    ratingRow->addStretch();
    layout->addWidget(albumsLabel, 0, 0);
    layout->addWidget(tagsLabel, 0, 1);
    layout->addWidget(mAlbums, 1, 0);
    layout->addWidget(mTags, 1, 1);
    layout->addWidget(mSubAlbums, 2, 0);
    layout->addLayout(ratingRow, 2, 1);
    layout->addWidget(mProblem, 3, 0, 1, 2);

    // A single shot with no delay fires once control is back in the event loop. Checking three
    // albums in one pass restarts it each time and opens the selection once.
    mPending = new QTimer(this);
    mPending->setSingleShot(true);
    mPending->setInterval(0);
    connect(mPending, &QTimer::timeout, this, [this] { applySelection(); });
}

LibraryChooser::~LibraryChooser() = default;

// Reads albums and tags before adding any item, so a failure of either leaves both lists empty.
// Adding items opens no photos: the first opening comes from a change of the controls or a call to
// applySelection.
Foundation::Result<void> LibraryChooser::fillLists() {
    auto albums = mLibrary->albums();
    if (!albums) return Foundation::failure(albums.error().message);
    auto tags = mLibrary->tags();
    if (!tags) return Foundation::failure(tags.error().message);
    // Setting an item's data, flags and check state makes its list emit itemChanged, which would
    // start mPending as if the user had chosen something.
    const QSignalBlocker albumsQuiet(mAlbums);
    const QSignalBlocker tagsQuiet(mTags);
    // A path names every album listed with it (a name that several events share): one item for each
    // path, its counts added.
    std::map<std::string, std::pair<QListWidgetItem*, std::uint32_t>> byPath;
    for (const ImageSource::AlbumInfo& album : albums.value()) {
        // Two albums with the path "Trip" and 12 and 5 photos: the first adds an item showing 12,
        // the second finds the entry, raises the sum to 17 and rewrites the text of the same item.
        auto [at, added] = byPath.try_emplace(album.path, nullptr, 0);
        at->second.second += album.photos;
        // The root album has an empty path. Only its label becomes "/"; the item keeps the empty
        // path for the selection.
        const QString shown = album.path.empty() ? QStringLiteral("/") : QString::fromStdString(album.path);
        if (added) at->second.first = checkableItem(*mAlbums, album.path, shown, 0);
        at->second.first->setText(QStringLiteral("%1 (%2)").arg(shown).arg(at->second.second));
    }
    // Tags are not merged: each one listed gets its own item.
    for (const ImageSource::TagInfo& tag : tags.value())
        checkableItem(*mTags, tag.path, QString::fromStdString(tag.path), tag.photos);
    return {};
}

// The one sub-albums box applies to every checked album alike. The rating is passed on as it
// stands, with -1 for any rating.
ImageSource::LibrarySelection LibraryChooser::selection() const {
    ImageSource::LibrarySelection selection;
    for (std::string& path : checkedPaths(*mAlbums)) selection.albums.push_back({std::move(path), mSubAlbums->isChecked()});
    selection.tags = checkedPaths(*mTags);
    selection.minimumRating = mRating->value();
    return selection;
}

Foundation::Result<std::unique_ptr<ExportHost::ExportImageSource>> LibraryChooser::openSelection() {
    auto source = mLibrary->openPhotos(selection());
    if (!source) return Foundation::failure(source.error().message);
    // Turns the library's own kind of source into the general one that the host's photo source
    // takes, passing ownership to the caller.
    return std::unique_ptr<ExportHost::ExportImageSource>(std::move(source.value()));
}

// Starting a timer that is already running restarts it, so there is at most one opening waiting.
void LibraryChooser::selectionChanged() { mPending->start(); }

void LibraryChooser::applySelection() {
    // A direct call also covers a change still waiting, which would otherwise open the same
    // selection a second time.
    mPending->stop();
    auto photos = openSelection();
    // Success empties the label too, which removes a notice left by showWaiting during the read.
    mProblem->setText(photos ? QString() : QString::fromStdString(photos.error().message));
    mProblem->setVisible(!photos);
    // A failed read hands on null, so the receiver does not go on with the photos of an earlier
    // selection.
    if (mPhotosChosen) mPhotosChosen(photos ? std::move(photos).value() : nullptr);
}

QString LibraryChooser::problem() const { return mProblem->text(); }

// Called through mWaitingShown from within a read, so it must not start another one.
// applySelection later replaces the notice with the outcome.
void LibraryChooser::showWaiting(const std::string& notice) {
    mProblem->setText(QString::fromStdString(notice));
    mProblem->show();
    // The read waits on this thread: the text is painted now, not when the event loop comes round.
    mProblem->repaint();
}

}  // namespace GuiHost
