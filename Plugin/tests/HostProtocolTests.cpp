// The plug-in object as the host sees it: protocol answers, key equivalents, connections, strings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>

#include "Foundation/StringTable.h"
#include "Foundation/UTF8.h"
#include "Gleanery.h"
#include "GleaneryBox.h"
#include "GleaneryText.h"
#include "PluginTestSupport.h"
#include "ScribantRegistry.h"
#include "TestSupport/Environment.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"
#include "Scribant/Scribant.h"

namespace {

using PluginTest::LinkedPlugin;
using PluginTest::ScopedPluginBundle;
using TestSupport::TestImageSource;
using PluginTest::currentScribant;
using PluginTest::exportKeys;
using PluginTest::willKeys;
using TestSupport::ScopedEnvironment;

TEST(HostProtocol, FixedAnswers) {
    TestImageSource source;
    // No outlets are connected: these answers must not depend on a loaded settings view.
    Gleanery plugin(&source);
    EXPECT_EQ(plugin.progress(), nullptr);
    EXPECT_FALSE(plugin.handlesMovieFiles());
    EXPECT_FALSE(plugin.treatSingleSelectionDifferently());
    EXPECT_TRUE(plugin.wantsDestinationPrompt());
    // An empty path, one in a folder that does not exist and a relative one are all accepted; the
    // method does not look at the disk.
    for (const char* path : {"", "/no/such/folder/out.csv", "relative.txt"}) {
        EXPECT_TRUE(plugin.validateUserCreatedPath(path)) << path;
    }
}

// These answers do nothing: the host is asked nothing and no state changes.
TEST(HostProtocol, AnswersThatDoNothing) {
    TestImageSource source = TestImageSource::withSamplePhotos(2);
    LinkedPlugin loaded(&source);
    // Taken before the calls, so the comparison below shows whether one of them changed the
    // format.
    const Scribant* current = currentScribant(loaded.plugin());
    loaded.plugin().cancelExport();
    loaded.plugin().lockProgress();
    loaded.plugin().unlockProgress();
    // An export runs through startExport, not through this call, so the host is asked for no photo
    // although two are there.
    loaded.plugin().performExport(&loaded.settingsBox());
    loaded.plugin().viewWillBeActivated();
    loaded.plugin().viewWillBeDeactivated();
    EXPECT_TRUE(source.calls.empty());
    EXPECT_EQ(currentScribant(loaded.plugin()), current);
    EXPECT_FALSE(loaded.progressSheet().isVisible());
}

TEST(HostProtocol, ViewsAreTheConnectedOutlets) {
    TestImageSource source;
    LinkedPlugin loaded(&source);
    EXPECT_EQ(loaded.plugin().settingsView(), &loaded.settingsBox());
    EXPECT_EQ(loaded.plugin().firstView(), &loaded.couldTable());
    EXPECT_EQ(loaded.plugin().lastView(), &loaded.formatPopUp());
    // The box's own outlet leads back to this plug-in: Return inside it reaches this host.
    EXPECT_TRUE(loaded.settingsBox().performKeyEquivalent(AppKit::Event::keyDown(u"\r", u"\r")));
    // The box answers true for keys it passes on as well, so the host's log is what proves that
    // Return arrived.
    EXPECT_EQ(source.calls, std::vector<std::string>{"clickExport()"});
}

TEST(HostProtocol, FileNamesFollowTheFormatPopUp) {
    struct Case {
        Scribant::Format format;
        std::string extension;
    };
    // CSV is current from the start, so the list begins with another format and each step changes
    // the answer.
    const Case cases[] = {
        {Scribant::kFormatXHTML, "html"},
        {Scribant::kFormatCSV, "csv"},
        {Scribant::kFormatPlist, "plist"},
        {Scribant::kFormatTab, "txt"},
        {Scribant::kFormatJSON, "json"},
    };
    TestSupport::TemporaryDirectory home;
    // The default directory is taken from HOME. A temporary directory keeps the expected paths
    // independent of the account that runs the tests.
    const ScopedEnvironment homeVariable("HOME", home.path().string());
    TestImageSource source;
    LinkedPlugin loaded(&source);
    Gleanery& plugin = loaded.plugin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        ASSERT_TRUE(loaded.chooseFormat(c.format));
        EXPECT_EQ(plugin.requiredFileType(), c.extension);
        EXPECT_EQ(plugin.defaultFileName(), "Gleanery." + c.extension);
        EXPECT_EQ(plugin.defaultDirectory(), home.path().string());
        // The destination is the default directory joined with the default file name, for example
        // HOME/Gleanery.html after XHTML was chosen.
        EXPECT_EQ(plugin.getDestinationPath(), (home.path() / ("Gleanery." + c.extension)).string());
    }
}

// Before the settings view is loaded there is no exporter, so no extension.
TEST(HostProtocol, FileNamesWithoutACurrentExporter) {
    const ScopedEnvironment homeVariable("HOME", "/home/someone");
    // Works without a host too: the three answers ask it nothing.
    Gleanery plugin(nullptr);
    EXPECT_EQ(plugin.requiredFileType(), "");
    // Without an extension the dot goes as well; the name is "Gleanery", not "Gleanery.".
    EXPECT_EQ(plugin.defaultFileName(), "Gleanery");
    EXPECT_EQ(plugin.getDestinationPath(), "/home/someone/Gleanery");
}

TEST(HostProtocol, ClickExportPassesToTheHost) {
    TestImageSource source;
    Gleanery plugin(&source);
    plugin.clickExport();
    EXPECT_EQ(source.calls, std::vector<std::string>{"clickExport()"});
}

// Stands inside the box and answers every key equivalent offered to it.
class KeyRecordingView final : public AppKit::View {
public:
    bool performKeyEquivalent(const AppKit::Event& event) override {
        // Notes the same characters the box decides by, those without modifiers.
        offered.push_back(event.charactersIgnoringModifiers());
        // Claims the key, so the box's answer is true on either path and the test has to look at
        // the two logs to tell them apart.
        return true;
    }
    std::vector<std::u16string> offered;
};

TEST(SettingsView, ReturnAndEnterStartTheExportOtherKeysGoToTheBox) {
    struct Case {
        const char* name;
        std::u16string characters;
        std::u16string ignoringModifiers;
        bool exports;
    };
    // The characters without modifiers decide, not the typed ones: x over Return exports, Return
    // over the letter a does not. They are compared as whole 16-bit units, since cutting U+010D to
    // its low byte would give 0x0D, which is Return. NUL is built by count because a literal would
    // end at it and give an empty string.
    const Case cases[] = {
        {"Return", u"\r", u"\r", true},
        {"keypad Enter", u"\x03", u"\x03", true},
        {"line feed", u"\n", u"\n", true},
        {"form feed", u"\f", u"\f", true},
        {"Return typed with a modifier", u"x", u"\r", true},
        {"Tab", u"\t", u"\t", false},
        {"Escape", u"\x1b", u"\x1b", false},
        {"NUL", std::u16string(1, u'\0'), std::u16string(1, u'\0'), false},
        {"vertical tab", u"\v", u"\v", false},
        {"a letter", u"a", u"a", false},
        {"a modifier turning a letter into Return", u"\r", u"a", false},
        {"U+010D, whose low byte is Return", u"\u010D", u"\u010D", false},
        {"no characters", u"", u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestImageSource source;
        Gleanery plugin(&source);
        GleaneryBox box;
        ASSERT_TRUE(box.setOutlet("mPlugin", &plugin));
        // A new view for each key starts with an empty list. It is declared after the box and so
        // is destroyed before it.
        KeyRecordingView inside;
        box.addSubview(&inside);

        EXPECT_TRUE(box.performKeyEquivalent(AppKit::Event::keyDown(c.characters, c.ignoringModifiers)));

        EXPECT_EQ(source.calls, c.exports ? std::vector<std::string>{"clickExport()"} : std::vector<std::string>{});
        // The two ways exclude each other: a key that starts the export is not offered to the
        // views inside, and any other is offered once.
        EXPECT_EQ(inside.offered.size(), c.exports ? 0u : 1u);
        // Takes the view out while both objects exist, so the box is not left with a subview that
        // has already been destroyed.
        inside.removeFromSuperview();
    }
}

// Return reaches the host only through a plug-in the box took as its outlet.
TEST(SettingsView, BoxConnectsOnlyToAPlugIn) {
    const AppKit::Event returnKey = AppKit::Event::keyDown(u"\r", u"\r");
    GleaneryBox box;
    AppKit::View notAPlugin;
    TestImageSource source;
    Gleanery plugin(&source);
    // A view of the wrong class under the right name, then a plug-in under the wrong name: both
    // are refused and leave the outlet empty.
    EXPECT_FALSE(box.setOutlet("mPlugin", &notAPlugin));
    EXPECT_FALSE(box.setOutlet("mOther", &plugin));
    // The box claims Return even with no plug-in connected. The empty log, not the answer, shows
    // that nothing was sent.
    EXPECT_TRUE(box.performKeyEquivalent(returnKey));
    EXPECT_TRUE(source.calls.empty());

    EXPECT_TRUE(box.setOutlet("mPlugin", &plugin));
    EXPECT_TRUE(box.performKeyEquivalent(returnKey));
    EXPECT_EQ(source.calls, std::vector<std::string>{"clickExport()"});

    // Null is accepted and clears the outlet, which lets a box be detached from its plug-in.
    EXPECT_TRUE(box.setOutlet("mPlugin", nullptr));
    EXPECT_TRUE(box.performKeyEquivalent(returnKey));
    EXPECT_EQ(source.calls.size(), 1u) << "a box let go of its plug-in sends nothing";
}

TEST(Connections, OutletsRefuseObjectsOfTheWrongClass) {
    Gleanery plugin(nullptr);
    AppKit::View view;
    AppKit::Box box;
    AppKit::Button button;
    AppKit::TextField field;
    AppKit::Window window;
    // Each object is a real interface object, but not of the class its outlet needs; even a plain
    // Box is not enough for the settings view. The last two names are no outlets of the plug-in:
    // mPlugin belongs to the box.
    const std::pair<const char*, Foundation::Object*> refused[] = {
        {"mSettingsView", &box},        {"mCouldExportTable", &button}, {"mWillExportTable", &view},
        {"mCouldExportColumn", &view},  {"mCopyClearButton", &field},   {"mExportFormatPopUp", &button},
        {"mExportKeysCheck", &view},    {"mProgressSheet", &view},      {"mProgressBar", &field},
        {"mStatusText", &button},       {"mProgressText", &window},     {"mFirstView", &window},
        {"mNoSuchOutlet", &view},       {"mPlugin", &view},
    };
    for (const auto& [name, object] : refused) EXPECT_FALSE(plugin.setOutlet(name, object)) << name;
    // The same plain view that other outlets refused is accepted here, because any view can be the
    // first in the key order.
    EXPECT_TRUE(plugin.setOutlet("mFirstView", &view));
    EXPECT_EQ(plugin.firstView(), &view);
    EXPECT_TRUE(plugin.setOutlet("mFirstView", nullptr));
    EXPECT_EQ(plugin.firstView(), nullptr);
}

TEST(Connections, ActionsAreDispatchedBySelector) {
    TestImageSource source;
    LinkedPlugin loaded(&source);
    Gleanery& plugin = loaded.plugin();
    // The colon is part of the selector. Interface descriptions connect controls by these texts,
    // so a renamed action breaks the connection at run time, not when compiling.
    for (const char* selector : {"clickedCopyClear:", "clickedClearAll:", "clickedCopyAll:", "tableViewAction:",
                                 "exportFormatAction:", "cancelExportAction:"}) {
        EXPECT_TRUE(plugin.respondsToAction(selector)) << selector;
    }
    // A missing colon, methods of the class that are not actions, and empty text. performAction
    // must report such a selector by returning false instead of ignoring it.
    for (const char* selector : {"clickedCopyAll", "startExport:", "", "awakeFromNib"}) {
        EXPECT_FALSE(plugin.respondsToAction(selector)) << selector;
        EXPECT_FALSE(plugin.performAction(selector, nullptr)) << selector;
    }

    EXPECT_TRUE(plugin.performAction("clickedCopyAll:", &loaded.copyAllButton()));
    // The steps build on each other: twelve keys after copying all, none after clearing, one after
    // copying a single row.
    EXPECT_EQ(willKeys(plugin).size(), 12u);
    EXPECT_TRUE(plugin.performAction("tableViewAction:", &loaded.willTable()));
    // The table action reacts to the selection and leaves the list of chosen keys alone.
    EXPECT_EQ(willKeys(plugin).size(), 12u);
    EXPECT_TRUE(plugin.performAction("clickedClearAll:", &loaded.clearAllButton()));
    EXPECT_TRUE(willKeys(plugin).empty());
    // Row 0 of the left table is the archived date, as the result shows. Without a selected row
    // the copy button would have nothing to copy.
    loaded.couldTable().selectRow(0, false);
    EXPECT_TRUE(plugin.performAction("clickedCopyClear:", &loaded.copyClearButton()));
    EXPECT_EQ(willKeys(plugin), Gleanery::KeyList{kArchivedDateKey});

    // Moves the selection without sending the action, so the new format can come from
    // performAction alone. Item 4 is the property list.
    loaded.formatPopUp().selectItemAtIndex(4);
    EXPECT_TRUE(plugin.performAction("exportFormatAction:", &loaded.formatPopUp()));
    EXPECT_EQ(plugin.requiredFileType(), "plist");

    // The sheet has to be open first; otherwise its being hidden afterwards would prove nothing.
    AppKit::Application::shared().beginSheet(loaded.progressSheet(), &loaded.dialog());
    EXPECT_TRUE(plugin.performAction("cancelExportAction:", &loaded.cancelButton()));
    EXPECT_FALSE(loaded.progressSheet().isVisible());
}

TEST(Connections, AwakeFromNibDisablesTheCopyClearButton) {
    TestImageSource source;
    LinkedPlugin loaded(&source);
    EXPECT_FALSE(loaded.copyClearButton().isEnabled());
    // Switches the button on by hand, so that the next call has something to undo. With nothing
    // selected there is nothing to copy or clear.
    loaded.copyClearButton().setEnabled(true);
    loaded.plugin().awakeFromNib();
    EXPECT_FALSE(loaded.copyClearButton().isEnabled());
    // Waking a second time must not add the formats again.
    EXPECT_EQ(loaded.formatPopUp().numberOfItems(), 5);
}

TEST(Strings, NameAndDescriptionWithoutAStringTableAnswerTheirKeys) {
    TestSupport::TemporaryDirectory dir;
    // A valid bundle that contains no files, to test a missing table apart from a missing bundle.
    Foundation::Bundle* empty = PluginTest::makePluginBundle(dir.path() / "Empty.plugin", "org.gleanery.tests.Empty", {});
    ASSERT_NE(empty, nullptr);
    // The cast gives both elements the same type; a bare nullptr next to a Bundle pointer would
    // leave the list without a common one.
    for (Foundation::Bundle* bundle : {static_cast<Foundation::Bundle*>(nullptr), empty}) {
        // Bound before the plug-in is created, so its lookups go to this bundle. The binding ends
        // with each turn of the loop.
        const ScopedPluginBundle binding(bundle);
        Gleanery plugin(nullptr);
        EXPECT_EQ(plugin.name(), "PlugInNameKey");
        EXPECT_EQ(plugin.description(), "PlugInDescriptionKey");
        EXPECT_EQ(plugin.localizedStringForKey("CopyKey"), "CopyKey");
    }
}

TEST(Strings, NameAndDescriptionFromTheShippedTables) {
    // Choosing French makes a translated text differ from both its key and the English one, so a
    // lookup that fell back would show.
    const ScopedEnvironment language("LANGUAGE", "fr");
    const ScopedPluginBundle binding(PluginTest::builtPluginBundle());
    Gleanery plugin(nullptr);
    EXPECT_EQ(plugin.name(), "Gleanery");
    // rfind with position 0 tests for a prefix: the text must begin with these words, and the rest
    // is left to the translators.
    EXPECT_EQ(plugin.description().rfind("Exporte les métadonnées", 0), 0u) << plugin.description();
    // The second argument names another table: field labels live in Fields, apart from the general
    // texts.
    EXPECT_EQ(plugin.localizedStringForKey("TitleKey", "Fields"), "Titre");
}

// The description in the host's list names every format, in the words of the format menu of its
// language (Scribant's own table), so that a format added to the menu is missed here at once.
TEST(Strings, TheDescriptionNamesEveryFormatAsTheMenuDoes) {
    Foundation::Bundle* plugin = PluginTest::builtPluginBundle();
    ASSERT_NE(plugin, nullptr);
    const std::filesystem::path scribant =
        plugin->bundlePath() / "Contents" / "Frameworks" / "Scribant.framework" / "Resources";
    const std::filesystem::path resources = PluginTest::interfaceDescriptionPath().parent_path();
    for (const char* language : {"en", "de", "fr"}) {
        SCOPED_TRACE(language);
        const std::string lproj = std::string(language) + ".lproj";
        std::string error;
        // A file that cannot be read is replaced by text that is no string table, so the next
        // assertion stops with the parser's error instead of following an empty optional.
        const auto localizable = Foundation::parseStringTable(
            TestSupport::readFile(resources / lproj / "Localizable.strings").value_or("<missing>"), &error);
        ASSERT_TRUE(localizable.has_value()) << error;
        const auto formats = Foundation::parseStringTable(
            TestSupport::readFile(scribant / lproj / "Scribant.strings").value_or("<missing>"), &error);
        ASSERT_TRUE(formats.has_value()) << error;
        // One name for each registered exporter. Without this check a format missing from the
        // table would never be looked for below.
        EXPECT_EQ(formats->size(), GetScribants()->size());
        // Both sides are put in lower case, since a name that opens a menu item with a capital may
        // stand inside a sentence in the description.
        const std::string description = Foundation::UTF8::lowercased(localizable->at("PlugInDescriptionKey"));
        for (const auto& [key, name] : *formats) {
            EXPECT_NE(description.find(Foundation::UTF8::lowercased(name)), std::string::npos)
                << key << " \"" << name << "\" is not named in \"" << localizable->at("PlugInDescriptionKey") << "\"";
        }
    }
}

// Every language carries every text the plug-in and its interface description look up.
TEST(Strings, EveryLanguageHasEveryText) {
    const std::filesystem::path resources = PluginTest::interfaceDescriptionPath().parent_path();
    const auto description = TestSupport::readFile(PluginTest::interfaceDescriptionPath());
    ASSERT_TRUE(description.has_value());
    // The keys the code looks up by itself. The keys named in the interface description are
    // collected below; the set drops repeats.
    std::set<std::string> keys = {"PlugInNameKey", "PlugInDescriptionKey", "ExtractStatusKey", "ExtractProgressKey",
                                  "ExportStatusKey", "CopyKey", "ClearKey"};
    // Matches entries such as "localized": "CopyKey" and captures the key. Only letters are taken,
    // so a key with a digit or underscore would not be collected.
    const std::regex localized("\"localized\"\\s*:\\s*\"([A-Za-z]+)\"");
    for (std::sregex_iterator it(description->begin(), description->end(), localized), end; it != end; ++it) {
        keys.insert((*it)[1]);
    }
    // Needs no host, because it serves just to list the keys of the catalogue.
    const Gleanery fields(nullptr);

    for (const char* language : {"en", "de", "fr"}) {
        SCOPED_TRACE(language);
        const auto dir = resources / (std::string(language) + ".lproj");
        std::string error;
        const auto localizable = Foundation::parseStringTable(
            TestSupport::readFile(dir / "Localizable.strings").value_or("<missing>"), &error);
        ASSERT_TRUE(localizable.has_value()) << error;
        for (const std::string& key : keys) {
            const auto text = localizable->find(key);
            // Fatal, because the next line reads through the iterator and the end of the table has
            // no entry to read.
            ASSERT_NE(text, localizable->end()) << key;
            EXPECT_FALSE(text->second.empty()) << key;
        }
        // The photo line takes the photo's number, then the count.
        const std::string progress = formatPhotoProgress(localizable->at("ExtractProgressKey"), 3, 10);
        // "3 / 10" is the bare form without words, so a translation has to produce something else.
        // The digit 3 does not occur in 10, which keeps the two positions in the next check
        // distinct.
        EXPECT_NE(progress, "3 / 10");
        EXPECT_LT(progress.find('3'), progress.find("10"));

        const auto labels =
            Foundation::parseStringTable(TestSupport::readFile(dir / "Fields.strings").value_or("<missing>"), &error);
        ASSERT_TRUE(labels.has_value()) << error;
        // Twelve labels, together with the check of each key below, leave no room for a label
        // whose key is no longer in the catalogue.
        EXPECT_EQ(labels->size(), 12u);
        for (const std::string& key : exportKeys(fields)) {
            EXPECT_TRUE(labels->contains(key)) << key;
        }
    }
}

}  // namespace
