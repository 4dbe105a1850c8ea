// The export dialog: wiring the plug-in's settings view, the destination prompt and the export run.
#include "host/ExportDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QLocale>
#include <algorithm>
#include <exception>

#include "AppKit/Control.h"
#include "AppKit/RunLoop.h"
#include "AppKit/TableView.h"
#include "ExportHost/ExportPluginProtocol.h"
#include "PluginLoader/InterfaceLookup.h"
#include "PluginLoader/PluginLoader.h"
#include "Settings/ExportLog.h"
#include "Settings/FormatOfPath.h"
#include "Settings/KeywordSeparator.h"
#include "Settings/PathBytes.h"
#include "Settings/RunReport.h"
#include "Settings/SettingsDriver.h"
#include "host/ChoiceMemory.h"
#include "host/DestinationPrompt.h"
#include "host/ChosenPhotos.h"
#include "host/HostTexts.h"
#include "mirror/QtInputSource.h"

namespace GuiHost {

namespace {

/// Lets Qt run inside the run loop's pumps while it lives.
class QtPumps {
public:
    // setInputSource hands back the source that was in place, and the destructor puts it back, so
    // pumps outside this object's life work as before.
    QtPumps() : mPrevious(AppKit::RunLoop::current().setInputSource(&mSource)) {}
    ~QtPumps() { AppKit::RunLoop::current().setInputSource(mPrevious); }
    // Not copyable: the run loop holds the address of this object's mSource, and a copy would put
    // the previous source back a second time.
    QtPumps(const QtPumps&) = delete;
    QtPumps& operator=(const QtPumps&) = delete;

private:
    // Declared before mPrevious because members are initialised in this order, and mPrevious's
    // initialiser already passes mSource's address to the run loop.
    QtMirror::QtInputSource mSource;
    AppKit::InputSource* mPrevious;
};

/// How far the settings view's controls stand in from its widget's left and right edges, as the
/// mirror placed them, so the dialog's own rows can line up with them.
QMargins insetOfControls(const QtMirror::Mirror& mirror, const AppKit::View& settings, const QWidget& widget) {
    // Both start at the full width, the widest inset there can be, so the first control found
    // narrows them.
    int left = widget.width();
    int right = widget.width();
    bool any = false;
    for (const AppKit::View* subview : settings.subviews()) {
        const QWidget* control = mirror.widgetOf(*subview);
        if (control == nullptr) continue;
        any = true;
        left = std::min(left, control->geometry().left());
        // QRect's right() is the last pixel inside, hence the 1. In a widget 400 wide, a control
        // at 20 that is 360 wide has right() 379, which leaves 400 - 380 = 20.
        right = std::min(right, widget.width() - (control->geometry().right() + 1));
    }
    if (!any) return {};
    // A control that reaches past the widget's edge gives a negative inset, which is held at 0 so
    // that the dialog's rows stay inside.
    return {std::max(0, left), 0, std::max(0, right), 0};
}

QString photoCountText(std::int32_t count) {
    if (count <= 0) return hostText("NoPhotosKey");
    if (count == 1) return hostText("OnePhotoKey");
    return hostText("PhotosKey").arg(QLocale().toString(count));
}

/// The field tables and the copy/clear button of the plug-in's settings view; what is missing stays none.
FieldControls fieldControlsOf(PluginLoader::BundledPlugin& plugin, const AppKit::View& settings) {
    using PluginLoader::findById;
    // Each lookup stands alone, so one missing control does not hide the others. The users of the
    // result test for null: the constructor for the tables, FieldEditing for the button.
    FieldControls controls;
    const AppKit::LoadedInterface& interface = plugin.interface();
    controls.available = findById<AppKit::TableView>(interface, &settings, "couldTable", "table").value_or(nullptr);
    controls.chosen = findById<AppKit::TableView>(interface, &settings, "willTable", "table").value_or(nullptr);
    controls.copyClear = findById<AppKit::Button>(interface, &settings, "copyClearButton", "button").value_or(nullptr);
    return controls;
}

/// The name the keyword separator choice gives separator, in the host's texts.
QString separatorName(std::string_view separator) {
    if (separator == " ") return hostText("SpaceSeparatorKey");
    if (separator == "; ") return hostText("SemicolonSeparatorKey");
    if (separator == ", ") return hostText("CommaSeparatorKey");
    if (separator == "\t") return hostText("TabSeparatorKey");
    return QString::fromStdString(Settings::typedKeywordSeparator(separator));
}

/// The choice of what goes between a photo's keywords, showing the remembered one, else one space.
QComboBox* makeKeywordSeparatorChoice(QWidget* parent) {
    auto* choice = new QComboBox(parent);
    choice->setObjectName(QStringLiteral("keywordSeparator"));
    for (const std::string_view separator : Settings::kOfferedKeywordSeparators) {
        // The item carries the separator itself as data, and keywordSeparator() reads it back from
        // there. The size is passed along because a string_view need not end in a null.
        const QString data = QString::fromUtf8(separator.data(), static_cast<qsizetype>(separator.size()));
        choice->addItem(separatorName(separator), data);
    }
    // A separator no longer offered is left out, as a field the plug-in no longer offers is.
    if (const auto kept = rememberedKeywordSeparator()) {
        // findData gives -1 for a separator that is not offered. The combo box then stays on its
        // first item, which became current when it was added.
        if (const int index = choice->findData(QString::fromStdString(*kept)); index >= 0) choice->setCurrentIndex(index);
    }
    return choice;
}

// encodeName turns the name into the bytes the file system uses, where toStdString would always
// give UTF-8. Paths picked in a dialog go through here before they are opened, matched to a format
// or exported to.
std::string localPath(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

// Builds the rows from top to bottom, but margins for the photo and button rows wait until the
// settings view is mirrored, since they are measured from its controls. Hooks set here on photos
// and on the application are undone in the destructor.
ExportDialog::ExportDialog(PluginLoader::BundledPlugin& plugin, ChosenPhotos& photos, PhotoOpener opener,
                           QWidget* parent)
    : QDialog(parent),
      mPlugin(plugin.plugin()),
      mPhotos(photos),
      mOpener(std::move(opener)),
      mReport(std::make_unique<Settings::RunReport>()),
      mOpenFolder([](const QUrl& folder) { return QDesktopServices::openUrl(folder); }) {
    setWindowTitle(hostText("WindowTitleKey"));
    // The photos get a bare pointer while the dialog keeps ownership of the report, so the
    // destructor has to take it back before mReport goes.
    mPhotos.setExportController(mReport.get());
    // The plug-in's clickExport arrives inside a key press; start the export once that is done.
    mPhotos.setClickExportHandler([this] { QMetaObject::invokeMethod(this, [this] { exportPhotos(); }, Qt::QueuedConnection); });

    // Resizable: the settings view's tables take what the dialog is given beyond what it needs.
    auto* outer = new QVBoxLayout(this);
    // Everything the user can work sits in this one child, so runExport can disable it in a single
    // call and leave the dialog itself enabled.
    mContent = new QWidget(this);
    outer->addWidget(mContent);
    auto* layout = new QVBoxLayout(mContent);
    layout->setContentsMargins(0, 0, 0, 0);

    QMargins rowInset;
    auto* photosRow = mPhotosRow = new QHBoxLayout;
    mPhotoCount = new QLabel(mContent);
    mPhotoCount->setObjectName(QStringLiteral("photoCount"));
    photosRow->addWidget(mPhotoCount);
    photosRow->addStretch();
    // The button is made only when the dialog starts without photos and has an opener. Otherwise
    // mChooseFolder stays null, which addSourceChoice allows for.
    if (mPhotos.photos() == nullptr && mOpener) {
        mChooseFolder = new QPushButton(hostText("ChooseFolderKey"), mContent);
        mChooseFolder->setObjectName(QStringLiteral("choosePhotos"));
        // Push buttons in a QDialog are auto-default and would take Return when focused. Turning
        // that off here and on Cancel leaves Return to the Export button.
        mChooseFolder->setAutoDefault(false);
        connect(mChooseFolder, &QPushButton::clicked, this, [this] { chooseFolder(); });
        photosRow->addWidget(mChooseFolder);
    }
    layout->addLayout(photosRow);

    if (AppKit::View* settings = mPlugin.settingsView()) {
        // mHostWindow stands for this dialog in the model: it gets the same title and holds the
        // plug-in's view, and the mirror is told that the two belong together before it builds the
        // widgets.
        mHostWindow.setTitle(windowTitle().toStdString());
        mHostWindow.setContentView(settings);
        mMirror.setHostWindow(mHostWindow, *this);
        mSettings = mMirror.build(*settings, mContent);
        layout->addWidget(mSettings, 1);
        rowInset = insetOfControls(mMirror, *settings, *mSettings);
        mFields = fieldControlsOf(plugin, *settings);
        // FieldEditing dereferences both tables in its constructor, so it needs both. It can do
        // without the copy/clear button, in which case removing fields does nothing.
        if (mFields.available != nullptr && mFields.chosen != nullptr) {
            mFieldEditing = new FieldEditing(mMirror, mFields, this);
        }
        // A settings view without the controls to remember or to follow an extension with is
        // shown all the same.
        if (auto driver = Settings::SettingsDriver::attach(plugin)) {
            // The formats are read once and kept, because the driver's chosenFormat() is an index
            // that followExtension looks up in this same list.
            mSettingsDriver = std::move(driver).value();
            mFormats = mSettingsDriver->formats();
            replayChoice(*mSettingsDriver, mFormats);
        }
    } else {
        layout->addWidget(new QLabel(hostText("NoSettingsKey"), mContent));
    }

    // Without a settings view rowInset is still zero, and the rows run the full width.
    photosRow->setContentsMargins(rowInset);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(rowInset);
    mRecordedOnly = new QCheckBox(hostText("RecordedOnlyKey"), mContent);
    mRecordedOnly->setObjectName(QStringLiteral("recordedOnly"));
    mRecordedOnly->setToolTip(hostText("RecordedOnlyTipKey"));
    mRecordedOnly->setChecked(rememberedRecordedOnly());
    buttons->addWidget(mRecordedOnly);
    auto* separatorLabel = new QLabel(hostText("KeywordSeparatorKey"), mContent);
    mKeywordSeparator = makeKeywordSeparatorChoice(mContent);
    separatorLabel->setBuddy(mKeywordSeparator);
    buttons->addWidget(separatorLabel);
    buttons->addWidget(mKeywordSeparator);
    buttons->addStretch();
    auto* cancelButton = new QPushButton(hostText("CancelKey"), mContent);
    cancelButton->setObjectName(QStringLiteral("cancel"));
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &ExportDialog::reject);
    buttons->addWidget(cancelButton);
    mExportButton = new QPushButton(hostText("ExportKey"), mContent);
    mExportButton->setObjectName(QStringLiteral("export"));
    mExportButton->setDefault(true);
    connect(mExportButton, &QPushButton::clicked, this, [this] { exportPhotos(); });
    buttons->addWidget(mExportButton);
    layout->addLayout(buttons);

    // Needs the finished widgets: the count label, and for the next call the Export button.
    // Replaying the remembered choice may have filled the chosen table, so the button's first
    // state is worked out only now.
    showPhotoCount();
    showWhetherExportable();
    // Registered last, because viewDidChange reaches mExportButton. Were the dialog already
    // listening while the remembered fields are replayed, a change to the chosen table would
    // arrive before that button exists.
    AppKit::Application::shared().addObserver(this);
}

// The photos and the plug-in outlive the dialog, so each pointer to it is withdrawn: the observer,
// the report, the handler that captures this, and the plug-in's view inside mHostWindow.
ExportDialog::~ExportDialog() {
    AppKit::Application::shared().removeObserver(this);
    mPhotos.setExportController(nullptr);
    mPhotos.setClickExportHandler({});
    mHostWindow.setContentView(nullptr);
}

// Reads the item's data, not its label: the entry for a tab shows a word from the host's texts,
// but the plug-in needs the tab character.
std::string ExportDialog::keywordSeparator() const {
    return mKeywordSeparator->currentData().toString().toStdString();
}

void ExportDialog::showPhotoCount() { mPhotoCount->setText(photoCountText(mPhotos.imageCount())); }

// The button's state is also the gate in exportPhotos, so a rule added here holds for a Return
// pressed in the settings view too.
void ExportDialog::showWhetherExportable() {
    // Without a chosen-fields table there is nothing to wait for.
    mExportButton->setEnabled(mFields.chosen == nullptr || mFields.chosen->numberOfRows() > 0);
}

// Hears of changes to the application's views in general, so it picks out the chosen table by
// address. With no such table the pointer is null and nothing matches.
void ExportDialog::viewDidChange(AppKit::View& view) {
    if (&view == mFields.chosen) showWhetherExportable();
}

// When opening fails, the photos chosen before stay in place and the count still describes them.
// The new source replaces them only once it has been opened.
bool ExportDialog::choosePhotos(const std::vector<std::filesystem::path>& paths) {
    if (!mOpener) return false;
    // Warnings from here on are about the photos being chosen.
    mPhotos.clearWarnings();
    auto source = mOpener(paths);
    if (!source) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(source.error().message));
        return false;
    }
    mPhotos.setPhotos(std::move(source).value());
    showPhotoCount();
    return true;
}

void ExportDialog::setPhotos(std::unique_ptr<ExportHost::ExportImageSource> photos) {
    mPhotos.setPhotos(std::move(photos));
    showPhotoCount();
}

void ExportDialog::addPhotoChooser(QWidget* chooser) {
    // Inside the content, so that it waits with the rest while an export runs.
    static_cast<QVBoxLayout*>(mContent->layout())->insertWidget(0, chooser);
}

void ExportDialog::addSourceChoice(QWidget* choice) {
    // In a row of label, stretch and folder button the index is 2, just before the button. Without
    // the button it is the row's count, which appends after the stretch.
    mPhotosRow->insertWidget(mChooseFolder != nullptr ? mPhotosRow->indexOf(mChooseFolder) : mPhotosRow->count(), choice);
}

bool ExportDialog::chooseFolder() {
    const QString folder = QFileDialog::getExistingDirectory(this, hostText("ChoosePhotosKey"));
    // A cancelled dialog gives an empty name, and the test on it keeps choosePhotos from being
    // called with an empty path.
    return !folder.isEmpty() && choosePhotos({std::filesystem::path(localPath(folder))});
}

// Settles the destination, lets its extension set the format, has the plug-in approve the path,
// remembers the choices and only then runs. A refusal at any step before that returns with nothing
// remembered.
void ExportDialog::exportPhotos() {
    // Return in the settings view asks for this too, whatever the button shows.
    if (mExporting || !mExportButton->isEnabled()) return;
    std::string destination;
    if (mPlugin.wantsDestinationPrompt()) {
        std::unique_ptr<QFileDialog> prompt = makeDestinationPrompt(destinationProposalOf(mPlugin), this);
        if (prompt->exec() != QDialog::Accepted) return;
        const QStringList chosen = prompt->selectedFiles();
        if (chosen.isEmpty()) return;
        // Comes before the choices are remembered and the run begins, since it may switch the
        // format that both of them use.
        if (!followExtension(chosen.first())) return;
        destination = localPath(chosen.first());
    } else {
        destination = mPlugin.getDestinationPath();
    }
    if (!mPlugin.validateUserCreatedPath(destination)) return;
    if (mSettingsDriver) rememberChoice(*mSettingsDriver, mFormats);
    rememberRecordedOnly(mRecordedOnly->isChecked());
    rememberKeywordSeparator(keywordSeparator());
    runExport(destination);
}

// False only when the user turns down the question about an unknown extension. If the formats were
// csv and txt, "trip.txt" would set the pop-up to txt and go on, while "trip.xyz" would match
// neither and be asked about.
bool ExportDialog::followExtension(const QString& destination) {
    if (!mSettingsDriver) return true;
    // As the command line's -o: the extension names the format, and the pop-up is set to it.
    if (const auto named = Settings::extensionFormatName(std::filesystem::path(localPath(destination)))) {
        if (const auto format = Settings::formatNamed(mFormats, *named)) {
            // The pop-up is worked only when the format differs, so a name that already fits
            // leaves the settings view untouched.
            if (mSettingsDriver->chosenFormat() != *format) mSettingsDriver->chooseFormat(*format);
            return true;
        }
    }
    const std::optional<std::size_t> current = mSettingsDriver->chosenFormat();
    // With no format chosen there is none to offer instead, so the export goes on unasked. The
    // range test also guards the lookup of the description below.
    if (!current || *current >= mFormats.size()) return true;
    QStringList extensions;
    for (const Settings::Format& format : mFormats) extensions << QStringLiteral(".") + QString::fromStdString(format.extension);
    const QString text = hostText("NoFormatExtensionKey")
                             .arg(QFileInfo(destination).fileName(), extensions.join(QStringLiteral(", ")));
    QMessageBox box(QMessageBox::Question, windowTitle(), text, QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("unknownExtension"));
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(hostText("ExportAnywayKey").arg(QString::fromStdString(mFormats[*current].description)));
    QPushButton* exportAnyway = box.addButton(hostText("ExportKey"), QMessageBox::AcceptRole);
    exportAnyway->setObjectName(QStringLiteral("exportAnyway"));
    box.addButton(hostText("CancelKey"), QMessageBox::RejectRole)->setObjectName(QStringLiteral("cancelExport"));
    box.setDefaultButton(exportAnyway);
    box.exec();
    // Cancel and Escape both leave a different button as the clicked one, so anything but an
    // explicit yes stops the export.
    return box.clickedButton() == exportAnyway;
}

// Runs one export from start to finish and sorts the result: any failure text keeps the dialog
// open, and none at all counts as success and closes it.
void ExportDialog::runExport(const std::string& destination) {
    // startExport pumps events while it works, so clicks, keys and close requests can arrive in
    // the middle of it. This flag makes exportPhotos, reject and closeEvent turn them away.
    mExporting = true;
    // The report and the failure list serve every run of this dialog, so what an earlier attempt
    // left is dropped first.
    mReport->clear();
    mFailures.clear();
    const std::int32_t count = mPhotos.imageCount();
    // While the run goes on, the dialog's own controls wait; the progress sheet stays live.
    mContent->setEnabled(false);
    // The format is chosen by now: a path that is not UTF-8 reaches one that holds only text as text.
    mPhotos.setAnswers({.recordedOnly = mRecordedOnly->isChecked(),
                        .pathsAsText = !Settings::keepsPathBytes(mPlugin.requiredFileType()),
                        .warn = [this](const std::string& warning) { mPhotos.addWarning(warning); }});
    // Set on the plug-in just before the run, so a separator changed since the last export takes
    // effect.
    mPlugin.setKeywordSeparator(keywordSeparator());
    std::vector<std::string> logged;
    QString raised;
    {
        // The log and the pumps live only in this block. Being declared second, the pumps end
        // first, and the log's lines must be copied out before the block closes.
        const Settings::ExportLog log;
        const QtPumps pumps;
        try {
            mPlugin.startExport(destination);
        } catch (const std::exception& error) {
            // Kept as text instead of passed on, so that the code after the block still enables
            // the controls and clears mExporting. The message then joins the logged lines as the
            // last of them.
            raised = QString::fromUtf8(error.what());
        }
        logged = log.recorded();
    }
    if (!raised.isEmpty()) logged.push_back(raised.toStdString());
    for (const std::string& failure : mReport->failures(std::move(logged), destination))
        mFailures << QString::fromStdString(failure);
    mContent->setEnabled(true);
    // Must be cleared on both ways out. Left set, it would make the dialog refuse to close and
    // ignore further exports.
    mExporting = false;
    if (!mFailures.isEmpty()) {
        showFailures(destination);
        return;
    }
    // Set only when no failure was found, and before the message is shown, so outcome() already
    // answers while the box is open.
    mOutcome = ExportOutcome{destination, count};
    showOutcome(*mOutcome);
    accept();
}

void ExportDialog::showOutcome(const ExportOutcome& outcome) {
    const QString file = QString::fromStdString(outcome.destination);
    // Number and file name go in with one arg call, so a path that contains "%1" or "%2" is shown
    // as it is.
    const QString text = outcome.photoCount == 1
                             ? hostText("ExportedOneKey").arg(file)
                             : hostText("ExportedKey").arg(QLocale().toString(outcome.photoCount), file);
    QMessageBox box(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("exportOutcome"));
    box.setTextFormat(Qt::PlainText);
    if (const std::vector<std::string>& warnings = mPhotos.warnings(); !warnings.empty()) {
        // Counts files and not warnings: "a.jpg: x" and "a.jpg: y" are two lines in the details
        // but one photo in the text.
        const auto files = static_cast<qlonglong>(filesNamedIn(warnings));
        box.setIcon(QMessageBox::Warning);
        box.setInformativeText(files == 1 ? hostText("OnePhotoWarnedKey")
                                          : hostText("PhotosWarnedKey").arg(QLocale().toString(files)));
        QStringList lines;
        for (const std::string& warning : warnings) lines << QString::fromStdString(warning);
        box.setDetailedText(lines.join(QLatin1Char('\n')));
    }
    QPushButton* showFolder = box.addButton(hostText("ShowFolderKey"), QMessageBox::ActionRole);
    showFolder->setObjectName(QStringLiteral("showFolder"));
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    // Every button closes the box, this one included, so which was pressed is asked afterwards. OK
    // and Escape end here.
    if (box.clickedButton() != showFolder) return;
    const QString folder = QFileInfo(file).absolutePath();
    if (mOpenFolder(QUrl::fromLocalFile(folder))) return;
    // Without a file manager the outcome stays up, so that where the file went can still be read.
    QMessageBox missing(QMessageBox::Warning, windowTitle(), hostText("NoFileManagerKey").arg(folder),
                        QMessageBox::Ok, this);
    missing.setObjectName(QStringLiteral("noFileManager"));
    missing.setTextFormat(Qt::PlainText);
    missing.exec();
    // removeButton takes the button out of the box without deleting it, hence the delete. The box
    // then opens a second time with the same text and only OK to press.
    box.removeButton(showFolder);
    delete showFolder;
    box.exec();
}

// The destination is filled in before the failures are appended, so percent signs in their lines
// are not read as places for arg. Each failure gets its own line.
void ExportDialog::showFailures(const std::string& destination) {
    // Plain text: log lines name paths, which may hold anything.
    const QString text = hostText("ExportFailedKey").arg(QString::fromStdString(destination)) +
                         QStringLiteral("\n\n") + mFailures.join(QLatin1Char('\n'));
    QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("exportFailures"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// Cancel and Escape come through here. Closing during a run would take the dialog away while
// startExport is still using it further up the stack.
void ExportDialog::reject() {
    if (mExporting) return;
    QDialog::reject();
}

void ExportDialog::closeEvent(QCloseEvent* event) {
    if (mExporting) {
        // An ignored close event leaves the window open, which covers the title bar's close button
        // as reject covers Cancel.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ExportDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (mSettings != nullptr) {
        // The plug-in hears that its view is about to be active before the model's window comes to
        // the front. hideEvent goes the other way round: window out first, then the plug-in.
        mPlugin.viewWillBeActivated();
        mHostWindow.makeKeyAndOrderFront(nullptr);
    }
}

void ExportDialog::hideEvent(QHideEvent* event) {
    // The visibility test skips a hide that no show came before, so the plug-in is not told of an
    // end without a beginning.
    if (mSettings != nullptr && mHostWindow.isVisible()) {
        mHostWindow.orderOut(nullptr);
        mPlugin.viewWillBeDeactivated();
    }
    QDialog::hideEvent(event);
}

}  // namespace GuiHost
