// The export dialog around the real plug-in, shown for a test: the dialogs it opens answered, the
// settings view worked as a user works it.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <functional>
#include <memory>

#include "AppKit/Control.h"
#include "AppKit/Window.h"
#include "GuiTestSupport.h"
#include "PluginLoader/PluginLoader.h"
#include "TestSupport/Environment.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"
#include "TestSupport/TestImageSource.h"
#include "host/ExportDialog.h"
#include "host/ChosenPhotos.h"
#include "mirror/ControlMirrors.h"
#include "mirror/TableMirror.h"
#include "mirror/WindowMirror.h"

namespace GuiTests {

using PluginLoader::BundledPlugin;
using TestSupport::TestImageSource;
using TestSupport::ScopedEnvironment;
using TestSupport::TemporaryDirectory;
using QtMirror::TableMirror;
using Rows = std::vector<std::string>;

// The available fields, by label, as the English tables sort them.
constexpr int kArchived = 0, kComments = 1, kCreated = 2, kPath = 7, kTitle = 10;

/// Answers the dialogs the export opens the moment each is shown, and remembers what they showed:
/// the destination prompt with destination (none: cancels it), message boxes by closing them.
class DialogAnswerer final : public QObject {
public:
    DialogAnswerer() { qApp->installEventFilter(this); }
    ~DialogAnswerer() override { qApp->removeEventFilter(this); }

    std::optional<QString> destination;
    /// Called when a window of the model (the progress sheet) is shown.
    std::function<void(QtMirror::WindowMirror&)> onSheet;

    int prompts = 0;
    QString promptDirectory;
    QStringList promptSelection;
    QStringList promptFilters;
    QString promptSuffix;
    QStringList messages;
    QStringList boxNames;
    QStringList informativeTexts;
    QStringList detailedTexts;
    /// The object name of the button to click in message boxes that have it (else they are accepted).
    QString buttonToClick;

    /// Forgets what the dialogs showed and which button to click.
    void forget() {
        prompts = 0;
        promptDirectory.clear();
        promptSelection.clear();
        promptFilters.clear();
        promptSuffix.clear();
        messages.clear();
        boxNames.clear();
        informativeTexts.clear();
        detailedTexts.clear();
        buttonToClick.clear();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        if (auto* prompt = qobject_cast<QFileDialog*>(watched); prompt && prompt->objectName() == "destinationPrompt") {
            ++prompts;
            promptDirectory = prompt->directory().absolutePath();
            promptSelection = prompt->selectedFiles();
            promptFilters = prompt->nameFilters();
            promptSuffix = prompt->defaultSuffix();
            QMetaObject::invokeMethod(prompt, [this, prompt] {
                if (destination) {
                    prompt->selectFile(*destination);
                    static_cast<QDialog*>(prompt)->accept();  // what the Save button does
                } else {
                    prompt->reject();
                }
            }, Qt::QueuedConnection);
        } else if (auto* box = qobject_cast<QMessageBox*>(watched)) {
            messages << box->text();
            informativeTexts << box->informativeText();
            detailedTexts << box->detailedText();
            boxNames << box->objectName();
            QPushButton* button = buttonToClick.isEmpty() ? nullptr : box->findChild<QPushButton*>(buttonToClick);
            QMetaObject::invokeMethod(box, [box, button] {
                if (button != nullptr) button->click();
                else box->accept();
            }, Qt::QueuedConnection);
        } else if (auto* sheet = dynamic_cast<QtMirror::WindowMirror*>(watched); sheet && onSheet) {
            onSheet(*sheet);
        }
        return false;
    }
};

class ExportDialogTest : public ::testing::Test {
protected:
    // QSettings reads the configuration folder once a process, so each test names its own.
    ExportDialogTest() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((home / ".config").string()));
    }

    /// Loads the built plug-in with photos and shows its dialog.
    void open(std::unique_ptr<ExportHost::ExportImageSource> photos, GuiHost::PhotoOpener opener = {}) {
        dialog.reset();  // before the plug-in it shows
        loaded.reset();
        host.setPhotos(std::move(photos));
        const auto plugin = PluginLoader::defaultPluginPath();
        ASSERT_TRUE(plugin) << plugin.error().message;
        auto opened = PluginLoader::open(*plugin, &host);
        ASSERT_TRUE(opened) << opened.error().message;
        loaded = std::move(opened).value();
        dialog = std::make_unique<GuiHost::ExportDialog>(*loaded, host, std::move(opener));
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        ASSERT_NE(dialog->settingsWidget(), nullptr);
    }

    /// Opens the dialog on photos like the sample photo i, one for each i below count.
    TestImageSource* openWithPhotos(std::uint32_t count) {
        auto photos = std::make_unique<TestImageSource>(TestImageSource::withSamplePhotos(count));
        TestImageSource* source = photos.get();
        open(std::move(photos));
        return source;
    }

    AppKit::View& view(const char* id) const { return *loaded->interface().view(id); }
    template <class Widget>
    Widget* widget(const char* id) const {
        return dynamic_cast<Widget*>(dialog->mirror().widgetOf(view(id)));
    }
    TableMirror* available() const { return widget<TableMirror>("couldTable"); }
    TableMirror* chosen() const { return widget<TableMirror>("willTable"); }
    QPushButton* copyClear() const { return widget<QPushButton>("copyClearButton"); }
    QPushButton* hostButton(const char* name) const { return dialog->findChild<QPushButton*>(name); }

    /// Clicks a row as a user does, scrolling it into view first.
    static void clickRow(TableMirror* table, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QModelIndex index = table->model()->index(row, 0);
        table->scrollTo(index);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, table->visualRect(index).center());
    }

    static Rows shown(const TableMirror* table) {
        Rows texts;
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            texts.push_back(table->model()->index(row, 0).data().toString().toStdString());
        }
        return texts;
    }

    static AppKit::IndexSet selectedInQt(const TableMirror* table) {
        AppKit::IndexSet rows;
        for (const QModelIndex& index : table->selectionModel()->selectedRows()) rows.insert(index.row());
        return rows;
    }

    /// Chooses the fields in rows by clicking them in the available table, then Copy.
    void copyFields(std::initializer_list<int> rows) {
        bool first = true;
        for (int row : rows) {
            clickRow(available(), row, first ? Qt::NoModifier : Qt::ControlModifier);
            first = false;
        }
        QTest::mouseClick(copyClear(), Qt::LeftButton);
    }

    /// Picks the format whose title is title, with the keyboard as a user would.
    void chooseFormat(const QString& title) {
        auto* formats = widget<QComboBox>("formatPopUp");
        QTest::keyClick(formats, Qt::Key_Home);
        for (int i = 0; i < formats->count() && formats->currentText() != title; ++i) {
            QTest::keyClick(formats, Qt::Key_Down);
        }
        ASSERT_EQ(formats->currentText(), title);
    }

    /// Clicks Export and lets the export it starts run.
    void clickExport() { QTest::mouseClick(hostButton("export"), Qt::LeftButton); }

    /// Where the dialog keeps what it remembers for the next start.
    std::filesystem::path settingsFile() const { return home / ".config" / "gleanery" / "gleanery-gui.conf"; }

    const ScopedEnvironment language{"LANGUAGE", "en"};
    TemporaryDirectory home;
    const ScopedEnvironment homeVariable{"HOME", home.path().string()};
    DialogAnswerer answers;
    GuiHost::ChosenPhotos host;
    std::unique_ptr<BundledPlugin> loaded;
    std::unique_ptr<GuiHost::ExportDialog> dialog;
};

}  // namespace GuiTests
