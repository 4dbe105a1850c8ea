// The exporter registry and the format pop-up: order, tags, the current exporter, and the checks.
#include <gtest/gtest.h>

#include <functional>

#include "Foundation/Assertion.h"
#include "Gleanery.h"
#include "PluginTestSupport.h"
#include "TestSupport/Files.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TemporaryDirectory.h"
#include "Scribant/CSVScribant.h"
#include "Scribant/JSONScribant.h"
#include "Scribant/PlistScribant.h"
#include "Scribant/TabScribant.h"
#include "Scribant/XHTMLScribant.h"
#include "ScribantRegistry.h"

namespace {

using PluginTest::LinkedPlugin;
using PluginTest::RecordingScribant;
using TestSupport::TestImageSource;
using PluginTest::currentScribant;

// Reads the items in menu order, so comparing the result checks the sorting along with the texts.
std::vector<std::string> titles(const AppKit::PopUpButton& popUp) {
    std::vector<std::string> found;
    for (const auto& item : popUp.items()) found.push_back(item.title);
    return found;
}

std::vector<std::int32_t> tags(const AppKit::PopUpButton& popUp) {
    std::vector<std::int32_t> found;
    for (const auto& item : popUp.items()) found.push_back(item.tag);
    return found;
}

TEST(ScribantRegistry, OneListOfTheFiveExportersInOrder) {
    const ScribantList* first = GetScribants();
    // Both calls must return the same pointer. Other tests compare exporters by address, which
    // works only while the registry hands out the same objects.
    const ScribantList* second = GetScribants();
    // The fatal form ends the test here, before the null pointer would be followed below. The size
    // check does the same for the indexes.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    ASSERT_EQ(first->size(), 5u);
    // Checks the class at each place. The tests below rely on these places, for example [0] for
    // CSV and [2] for the property list.
    EXPECT_NE(dynamic_cast<CSVScribant*>((*first)[0]), nullptr);
    EXPECT_NE(dynamic_cast<TabScribant*>((*first)[1]), nullptr);
    EXPECT_NE(dynamic_cast<PlistScribant*>((*first)[2]), nullptr);
    EXPECT_NE(dynamic_cast<XHTMLScribant*>((*first)[3]), nullptr);
    EXPECT_NE(dynamic_cast<JSONScribant*>((*first)[4]), nullptr);
}

TEST(ScribantRegistry, GetScribantFindsEachFormat) {
    const ScribantList& all = *GetScribants();
    // The last two values belong to no exporter and must give null, not some default exporter.
    const std::pair<Scribant::Format, Scribant*> cases[] = {
        {Scribant::kFormatCSV, all[0]},
        {Scribant::kFormatTab, all[1]},
        {Scribant::kFormatPlist, all[2]},
        {Scribant::kFormatXHTML, all[3]},
        {Scribant::kFormatJSON, all[4]},
        {static_cast<Scribant::Format>(5), nullptr},
        {static_cast<Scribant::Format>(0xFFFFFFFFu), nullptr},
    };
    for (const auto& [format, exporter] : cases) EXPECT_EQ(GetScribant(format), exporter) << format;
}

TEST(ScribantRegistry, FindScribantSkipsEmptyEntries) {
    RecordingScribant plist("plist", "P", Scribant::kFormatPlist);
    // Null entries stand before and after the real one. The second search runs through the whole
    // list without a match, so it passes over both of them.
    const ScribantList list = {nullptr, &plist, nullptr};
    EXPECT_EQ(FindScribant(list, Scribant::kFormatPlist), &plist);
    EXPECT_EQ(FindScribant(list, Scribant::kFormatCSV), nullptr);
}

// The test programs run in English (PluginTestSupport), so the registry's descriptions are these.
TEST(FormatMenu, ListsTheExportersByDescriptionTaggedWithTheirFormat) {
    TestImageSource source;
    LinkedPlugin loaded(&source);
    const AppKit::PopUpButton& popUp = loaded.formatPopUp();

    // The menu is sorted by description and so departs from the registry's order of CSV, tab,
    // property list, XHTML, JSON.
    EXPECT_EQ(titles(popUp), (std::vector<std::string>{"CSV (comma-separated values)", "JSON", "Tab-separated text",
                                                       "XHTML table", "XML property list"}));
    // The tags are in the order of the sorted titles, so each has moved along with its item.
    EXPECT_EQ(tags(popUp), (std::vector<std::int32_t>{Scribant::kFormatCSV, Scribant::kFormatJSON, Scribant::kFormatTab,
                                                      Scribant::kFormatXHTML, Scribant::kFormatPlist}));
    EXPECT_EQ(popUp.indexOfSelectedItem(), 0);
    EXPECT_EQ(popUp.title(), "CSV (comma-separated values)");
    // CSV comes first in the sorted menu and in the registry alike, so this does not show which of
    // the two decides. The tests with their own exporter lists do.
    EXPECT_EQ(currentScribant(loaded.plugin()), (*GetScribants())[0]);
    EXPECT_EQ(loaded.plugin().requiredFileType(), "csv");
}

TEST(FormatMenu, SettingUpTwiceKeepsFiveItems) {
    TestImageSource source;
    LinkedPlugin loaded(&source);
    // Linking has already filled the menu. A set-up that did not empty it first would leave ten
    // items.
    loaded.plugin().setUpExportFormatMenu();
    EXPECT_EQ(loaded.formatPopUp().numberOfItems(), 5);
}

TEST(FormatMenu, SortsByDescriptionIgnoringCase) {
    TestImageSource source;
    LinkedPlugin loaded(&source);
    RecordingScribant b("b", "b", Scribant::kFormatCSV);
    RecordingScribant a("a", "A", Scribant::kFormatPlist);
    RecordingScribant c("c", "c", Scribant::kFormatTab);
    RecordingScribant d("d", "D", Scribant::kFormatXHTML);
    // The list is out of order on purpose and mixes cases: by plain character codes the result
    // would be A, D, b, c.
    const std::vector<Scribant*> exporters = {&b, &a, &c, &d};

    GleaneryTestAccess::setUpExportFormatMenu(loaded.plugin(), &exporters);

    EXPECT_EQ(titles(loaded.formatPopUp()), (std::vector<std::string>{"A", "b", "c", "D"}));
    // The formats follow their titles: A is the property list with tag 1, b is CSV with 0, c is
    // tab with 2 and D is XHTML with 3.
    EXPECT_EQ(tags(loaded.formatPopUp()), (std::vector<std::int32_t>{1, 0, 2, 3}));
    // The first item after sorting becomes current, not the first exporter of the list, which is
    // b.
    EXPECT_EQ(currentScribant(loaded.plugin()), &a);
}

TEST(FormatMenu, ExporterWithoutDescriptionShowsItsExtensionAfterTheOthers) {
    TestImageSource source;
    LinkedPlugin loaded(&source);
    RecordingScribant unnamed("plist", std::nullopt, Scribant::kFormatPlist);
    // A title that sorts late on purpose: the exporter without a description must come even after
    // this one.
    RecordingScribant csv("csv", "zz last by letter", Scribant::kFormatCSV);
    RecordingScribant tab("txt", "Tab", Scribant::kFormatTab);
    const std::vector<Scribant*> exporters = {&unnamed, &csv, &tab};

    GleaneryTestAccess::setUpExportFormatMenu(loaded.plugin(), &exporters);

    // The missing description is replaced by the extension in capitals. Sorted by its letters
    // PLIST would come before Tab, so its last place comes from the missing description.
    EXPECT_EQ(titles(loaded.formatPopUp()), (std::vector<std::string>{"Tab", "zz last by letter", "PLIST"}));
    EXPECT_EQ(currentScribant(loaded.plugin()), &tab);
}

// The item's tag, not its position, picks the exporter: the fourth item is the property list, the
// registry's third.
TEST(FormatMenu, ChoosingAnItemMakesItsFormatCurrent) {
    struct Case {
        std::int32_t item;
        std::size_t registryIndex;
        const char* extension;
    };
    // The menu order is CSV, JSON, tab, XHTML, property list. The cases begin at the far end, so
    // the first choice already changes the format, and they come back to CSV last.
    const Case cases[] = {{4, 2, "plist"}, {3, 3, "html"}, {2, 1, "txt"}, {1, 4, "json"}, {0, 0, "csv"}};
    TestImageSource source;
    LinkedPlugin loaded(&source);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        // Choosing an item also sends the pop-up's action, as a user's click would.
        // selectItemAtIndex, used in the next test, just moves the selection.
        loaded.formatPopUp().chooseItemAtIndex(c.item);
        EXPECT_EQ(currentScribant(loaded.plugin()), (*GetScribants())[c.registryIndex]);
        EXPECT_EQ(loaded.plugin().requiredFileType(), c.extension);
    }
}

TEST(FormatMenu, ActionFromAnotherSenderChangesNothing) {
    TestImageSource source;
    LinkedPlugin loaded(&source);
    const Scribant* before = currentScribant(loaded.plugin());
    // Puts the pop-up and the current exporter out of step without sending the action.
    loaded.formatPopUp().selectItemAtIndex(2);
    // Makes sure the selection really stands for another exporter; otherwise an action wrongly
    // carried out would go unnoticed below.
    ASSERT_NE(GetScribant(static_cast<Scribant::Format>(loaded.formatPopUp().selectedItem()->tag)), before);

    // The action looks at who sent it: another control or null must not make it read the pop-up.
    loaded.plugin().exportFormatAction(&loaded.headerCheck());
    loaded.plugin().exportFormatAction(nullptr);

    EXPECT_EQ(currentScribant(loaded.plugin()), before);
}

// Pop-ups that misbehave, one for each check.
class PopUpKeepingItsItems final : public AppKit::PopUpButton {
public:
    // Items added earlier stay, so set-up finds a count above zero right after asking for their
    // removal.
    void removeAllItems() override {}
};

class PopUpWithUnknownTag final : public AppKit::PopUpButton {
public:
    // Answers the stray item whatever is selected. Items can still be added as usual, so set-up
    // gets as far as looking up tag 99, which no exporter has.
    AppKit::MenuItem* selectedItem() override { return &mStray; }

private:
    AppKit::MenuItem mStray{"stray", 99};
};

// Records what the handler is given, then raises as the platform's handler does, or lets the
// operation go on as a handler may.
class RecordingHandler final : public Foundation::AssertionHandler {
public:
    // Installs itself and keeps the handler that was there before. The failures list is declared
    // ahead of mPrevious and is therefore already built when the handler goes live.
    explicit RecordingHandler(bool raises = true)
        : mRaises(raises), mPrevious(Foundation::AssertionHandler::setCurrentHandler(this)) {}
    // Puts the earlier handler back, also when an assertion of the test leaves the scope early.
    // Nested handlers have to end in reverse order, as local variables do.
    ~RecordingHandler() override { Foundation::AssertionHandler::setCurrentHandler(mPrevious); }

    void handleFailureInMethod(std::string_view method, const void* object, std::string_view file, int line,
                               std::string_view description) override {
        // Noted before the throw, so the test can read it after catching the exception. The texts
        // are copied because a string_view does not own its characters.
        failures.push_back({std::string(method), object, std::string(file), line, std::string(description)});
        if (mRaises) {
            throw Foundation::AssertionFailure(std::string(method), std::string(file), line, std::string(description));
        }
    }

    struct Failure {
        std::string method;
        // Kept for comparing addresses and never followed, since the handler does not know the
        // type behind it.
        const void* object;
        std::string file;
        int line;
        std::string description;
    };
    std::vector<Failure> failures;

private:
    bool mRaises;
    Foundation::AssertionHandler* mPrevious;
};

TEST(FormatMenu, EachCheckRaisesWithItsCondition) {
    struct Case {
        const char* name;
        std::function<void(LinkedPlugin&)> act;
        std::string method;
        // The line is part of the report being tested. These numbers stand again in the next
        // test's table, and 343 once more in the default handler's test, so a changed number must
        // be changed in each place.
        int line;
        std::string condition;
        bool currentKept;  // whether the exporter current before stays current
    };
    // Declared outside the loop and shared by the cases. Its one leftover item is what makes the
    // first check fail.
    PopUpKeepingItsItems keeping;
    keeping.addItemWithTitle("left over");
    PopUpWithUnknownTag unknownTag;
    // The unknown tag ends differently in the two operations. Set-up stores the result of its
    // search and then checks it, so the current exporter is lost; a choice checks first and stores
    // afterwards, so the old one stays.
    const Case cases[] = {
        {"items left after removing them",
         [&](LinkedPlugin& loaded) {
             loaded.plugin().setOutlet("mExportFormatPopUp", &keeping);
             loaded.plugin().setUpExportFormatMenu();
         },
         "-[Gleanery setUpExportFormatMenu]", 338, "[mExportFormatPopUp numberOfItems] == 0", true},
        {"no exporter list",
         [](LinkedPlugin& loaded) { GleaneryTestAccess::setUpExportFormatMenu(loaded.plugin(), nullptr); },
         "-[Gleanery setUpExportFormatMenu]", 343, "theExporters != NULL", true},
        {"selected tag matches no exporter at set-up",
         [&](LinkedPlugin& loaded) {
             loaded.plugin().setOutlet("mExportFormatPopUp", &unknownTag);
             loaded.plugin().setUpExportFormatMenu();
         },
         "-[Gleanery setUpExportFormatMenu]", 382, "mScribant != NULL", false},
        {"selected tag matches no exporter on a choice",
         [&](LinkedPlugin& loaded) {
             loaded.plugin().setOutlet("mExportFormatPopUp", &unknownTag);
             loaded.plugin().exportFormatAction(&unknownTag);
         },
         "-[Gleanery exportFormatAction:]", 1093, "theExporter != NULL", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestImageSource source;
        LinkedPlugin loaded(&source);
        const Scribant* before = currentScribant(loaded.plugin());
        ASSERT_NE(before, nullptr);
        // Installed after the plug-in has been linked, so the failures counted below come from the
        // case's own action.
        RecordingHandler handler;

        EXPECT_THROW(c.act(loaded), Foundation::AssertionFailure);

        // One failure and no more: the operation ends at the check that failed and does not run
        // into the next one.
        ASSERT_EQ(handler.failures.size(), 1u);
        const auto& failure = handler.failures[0];
        EXPECT_EQ(failure.method, c.method);
        // The reported object is the plug-in itself, compared as a plain address.
        EXPECT_EQ(failure.object, static_cast<const void*>(&loaded.plugin()));
        EXPECT_EQ(failure.file, "Plugin/main/Gleanery");
        EXPECT_EQ(failure.line, c.line);
        EXPECT_EQ(failure.description, "Invalid parameter not satisfying: " + c.condition);
        EXPECT_EQ(currentScribant(loaded.plugin()), c.currentKept ? before : nullptr);
        // Gives the plug-in its own pop-up back before the linked set is taken down at the end of
        // the iteration.
        loaded.plugin().setOutlet("mExportFormatPopUp", &loaded.formatPopUp());
    }
}

// A check that fails stops the operation also when the handler returns: what follows it does not run.
TEST(FormatMenu, AFailedCheckStopsTheOperationUnderAHandlerThatReturns) {
    struct Case {
        const char* name;
        std::function<void(LinkedPlugin&)> act;
        int line;
        bool currentKept;
    };
    PopUpKeepingItsItems keeping;
    keeping.addItemWithTitle("left over");
    PopUpWithUnknownTag unknownTag;
    const Case cases[] = {
        {"items left after removing them",
         [&](LinkedPlugin& loaded) {
             loaded.plugin().setOutlet("mExportFormatPopUp", &keeping);
             loaded.plugin().setUpExportFormatMenu();
         },
         338, true},
        {"no exporter list",
         [](LinkedPlugin& loaded) { GleaneryTestAccess::setUpExportFormatMenu(loaded.plugin(), nullptr); }, 343, true},
        // Set-up stores what it found, none included; the check reports it.
        {"selected tag matches no exporter at set-up",
         [&](LinkedPlugin& loaded) {
             loaded.plugin().setOutlet("mExportFormatPopUp", &unknownTag);
             loaded.plugin().setUpExportFormatMenu();
         },
         382, false},
        {"selected tag matches no exporter on a choice",
         [&](LinkedPlugin& loaded) {
             loaded.plugin().setOutlet("mExportFormatPopUp", &unknownTag);
             loaded.plugin().exportFormatAction(&unknownTag);
         },
         1093, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestImageSource source;
        LinkedPlugin loaded(&source);
        const Scribant* csv = (*GetScribants())[0];
        // Fixes the starting point: a current exporter that is kept must be CSV afterwards, a lost
        // one null.
        ASSERT_EQ(currentScribant(loaded.plugin()), csv);
        // This handler records the failure and returns, so no exception ends the operation; it has
        // to return by itself.
        RecordingHandler handler(false);

        // No exception is expected here. With the null list, going on after the check would mean
        // following a null pointer.
        c.act(loaded);

        // With the pop-up that keeps its items a set-up that went on would fill the menu; with the
        // unknown tag it would go on with a null exporter. Either way the operation has to end
        // after a single report.
        ASSERT_EQ(handler.failures.size(), 1u);
        EXPECT_EQ(handler.failures[0].line, c.line);
        EXPECT_EQ(currentScribant(loaded.plugin()), c.currentKept ? csv : nullptr);
        EXPECT_EQ(keeping.items().size(), 1u) << "a pop-up that kept its items is not filled again";
        loaded.plugin().setOutlet("mExportFormatPopUp", &loaded.formatPopUp());
    }
}

// A refused choice leaves the user's format in place for the file name and the export itself.
TEST(FormatMenu, ARefusedChoiceKeepsTheFormatOfTheExport) {
    TestSupport::TemporaryDirectory dir;
    TestImageSource source = TestImageSource::withSamplePhotos(1);
    LinkedPlugin loaded(&source);
    // XHTML is not the format set at start, so a fall back to CSV would show in the file name and
    // in the content.
    ASSERT_TRUE(loaded.chooseFormat(Scribant::kFormatXHTML));
    PopUpWithUnknownTag unknownTag;
    loaded.plugin().setOutlet("mExportFormatPopUp", &unknownTag);
    const TestSupport::LogCapture log;
    {
        // The block ends this handler's life before the export, which then runs with the earlier
        // handler in place again.
        RecordingHandler handler(false);
        loaded.plugin().exportFormatAction(&unknownTag);
        EXPECT_EQ(handler.failures.size(), 1u);
    }

    EXPECT_EQ(loaded.plugin().defaultFileName(), "Gleanery.html");
    const std::filesystem::path out = dir / "out.html";
    loaded.plugin().startExport(out.string());
    // The message text is evaluated only when the check fails, and then there is a first message
    // to print.
    EXPECT_TRUE(log.messages().empty()) << log.messages()[0];
    const std::optional<std::string> written = TestSupport::readFile(out);
    ASSERT_TRUE(written);
    // The file name alone would not prove which exporter wrote the file; the table tag in its
    // content does.
    EXPECT_NE(written->find("<table"), std::string::npos);
}

// The platform's own handler reports the failure in one log line and raises.
TEST(FormatMenu, DefaultHandlerLogsAndRaises) {
    TestImageSource source;
    LinkedPlugin loaded(&source);
    const TestSupport::LogCapture log;
    try {
        // No RecordingHandler is installed, so the failure goes to the handler in place by
        // default.
        GleaneryTestAccess::setUpExportFormatMenu(loaded.plugin(), nullptr);
        // Reached when nothing was thrown. Catching by hand, unlike EXPECT_THROW, lets the test
        // read the line and description of the exception.
        ADD_FAILURE() << "no exception";
    } catch (const Foundation::AssertionFailure& failure) {
        EXPECT_EQ(failure.line(), 343);
        EXPECT_EQ(failure.description(), "Invalid parameter not satisfying: theExporters != NULL");
    }
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_NE(log.messages()[0].find("theExporters != NULL"), std::string::npos);
}

}  // namespace
