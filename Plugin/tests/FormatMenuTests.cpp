// The exporter registry and the format pop-up: order, tags, the current exporter, and the checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Foundation/Assertion.h"
#include "Gleanery.h"
#include "GleaneryText.h"
#include "PluginTestSupport.h"
#include "TestSupport/LogCapture.h"
#include "Scribant/CSVScribant.h"
#include "Scribant/JSONScribant.h"
#include "Scribant/PlistScribant.h"
#include "Scribant/TabScribant.h"
#include "Scribant/XHTMLScribant.h"
#include "ScribantRegistry.h"

namespace {

using PluginTest::LoadedPlugin;
using PluginTest::RecordingScribant;
using PluginTest::TestImageSource;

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
    const ScribantList* second = GetScribants();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    ASSERT_EQ(first->size(), 5u);
    EXPECT_NE(dynamic_cast<CSVScribant*>((*first)[0]), nullptr);
    EXPECT_NE(dynamic_cast<TabScribant*>((*first)[1]), nullptr);
    EXPECT_NE(dynamic_cast<PlistScribant*>((*first)[2]), nullptr);
    EXPECT_NE(dynamic_cast<XHTMLScribant*>((*first)[3]), nullptr);
    EXPECT_NE(dynamic_cast<JSONScribant*>((*first)[4]), nullptr);
}

TEST(ScribantRegistry, GetScribantFindsEachFormat) {
    const ScribantList& all = *GetScribants();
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
    const ScribantList list = {nullptr, &plist, nullptr};
    EXPECT_EQ(FindScribant(list, Scribant::kFormatPlist), &plist);
    EXPECT_EQ(FindScribant(list, Scribant::kFormatCSV), nullptr);
}

TEST(FormatMenu, ListsTheExportersByDescriptionTaggedWithTheirFormat) {
    TestImageSource source;
    LoadedPlugin loaded(&source);
    const AppKit::PopUpButton& popUp = loaded.formatPopUp();

    ASSERT_EQ(popUp.numberOfItems(), 5);
    for (const auto& item : popUp.items()) {
        const Scribant* exporter = GetScribant(static_cast<Scribant::Format>(item.tag));
        ASSERT_NE(exporter, nullptr) << item.title;
        EXPECT_EQ(item.title, ScribantMenuTitle(*exporter));
    }
    const auto sorted = titles(popUp);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        return caseInsensitiveCompare(a, b) < 0;
    }));
    EXPECT_EQ(popUp.indexOfSelectedItem(), 0);
    EXPECT_EQ(popUp.title(), popUp.items()[0].title);
    EXPECT_EQ(loaded.plugin().currentScribant(), GetScribant(static_cast<Scribant::Format>(popUp.items()[0].tag)));
}

TEST(FormatMenu, SettingUpTwiceKeepsFiveItems) {
    TestImageSource source;
    LoadedPlugin loaded(&source);
    loaded.plugin().setUpExportFormatMenu();
    EXPECT_EQ(loaded.formatPopUp().numberOfItems(), 5);
}

TEST(FormatMenu, SortsByDescriptionIgnoringCase) {
    TestImageSource source;
    LoadedPlugin loaded(&source);
    RecordingScribant b("b", "b", Scribant::kFormatCSV);
    RecordingScribant a("a", "A", Scribant::kFormatPlist);
    RecordingScribant c("c", "c", Scribant::kFormatTab);
    RecordingScribant d("d", "D", Scribant::kFormatXHTML);
    const std::vector<Scribant*> exporters = {&b, &a, &c, &d};

    GleaneryTestAccess::setUpExportFormatMenu(loaded.plugin(), &exporters);

    EXPECT_EQ(titles(loaded.formatPopUp()), (std::vector<std::string>{"A", "b", "c", "D"}));
    EXPECT_EQ(tags(loaded.formatPopUp()), (std::vector<std::int32_t>{1, 0, 2, 3}));
    EXPECT_EQ(loaded.plugin().currentScribant(), &a);
}

TEST(FormatMenu, ExporterWithoutDescriptionShowsItsExtensionAfterTheOthers) {
    TestImageSource source;
    LoadedPlugin loaded(&source);
    RecordingScribant unnamed("plist", std::nullopt, Scribant::kFormatPlist);
    RecordingScribant csv("csv", "zz last by letter", Scribant::kFormatCSV);
    RecordingScribant tab("txt", "Tab", Scribant::kFormatTab);
    const std::vector<Scribant*> exporters = {&unnamed, &csv, &tab};

    GleaneryTestAccess::setUpExportFormatMenu(loaded.plugin(), &exporters);

    EXPECT_EQ(titles(loaded.formatPopUp()), (std::vector<std::string>{"Tab", "zz last by letter", "PLIST"}));
    EXPECT_EQ(loaded.plugin().currentScribant(), &tab);
}

// The item's tag, not its position, picks the exporter.
TEST(FormatMenu, ChoosingAnItemMakesItsFormatCurrent) {
    TestImageSource source;
    LoadedPlugin loaded(&source);
    AppKit::PopUpButton& popUp = loaded.formatPopUp();
    for (std::int32_t i = popUp.numberOfItems() - 1; i >= 0; --i) {
        popUp.chooseItemAtIndex(i);
        const Scribant* current = loaded.plugin().currentScribant();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(static_cast<std::int32_t>(current->GetFormat()), popUp.items()[static_cast<std::size_t>(i)].tag);
        EXPECT_EQ(current, GetScribant(current->GetFormat()));
    }
}

TEST(FormatMenu, ActionFromAnotherSenderChangesNothing) {
    TestImageSource source;
    LoadedPlugin loaded(&source);
    const Scribant* before = loaded.plugin().currentScribant();
    loaded.formatPopUp().selectItemAtIndex(2);
    ASSERT_NE(GetScribant(static_cast<Scribant::Format>(loaded.formatPopUp().selectedItem()->tag)), before);

    loaded.plugin().exportFormatAction(&loaded.headerCheck());
    loaded.plugin().exportFormatAction(nullptr);

    EXPECT_EQ(loaded.plugin().currentScribant(), before);
}

// Pop-ups that misbehave, one for each check.
class PopUpKeepingItsItems final : public AppKit::PopUpButton {
public:
    void removeAllItems() override {}
};

class PopUpWithUnknownTag final : public AppKit::PopUpButton {
public:
    AppKit::MenuItem* selectedItem() override { return &mStray; }

private:
    AppKit::MenuItem mStray{"stray", 99};
};

// Records what the handler is given, then raises as the platform's handler does.
class RecordingHandler final : public Foundation::AssertionHandler {
public:
    RecordingHandler() : mPrevious(Foundation::AssertionHandler::setCurrentHandler(this)) {}
    ~RecordingHandler() override { Foundation::AssertionHandler::setCurrentHandler(mPrevious); }

    void handleFailureInMethod(std::string_view method, const void* object, std::string_view file, int line,
                               std::string_view description) override {
        failures.push_back({std::string(method), object, std::string(file), line, std::string(description)});
        throw Foundation::AssertionFailure(std::string(method), std::string(file), line, std::string(description));
    }

    struct Failure {
        std::string method;
        const void* object;
        std::string file;
        int line;
        std::string description;
    };
    std::vector<Failure> failures;

private:
    Foundation::AssertionHandler* mPrevious;
};

TEST(FormatMenu, EachCheckRaisesWithItsCondition) {
    struct Case {
        const char* name;
        std::function<void(LoadedPlugin&)> act;
        std::string method;
        int line;
        std::string condition;
        bool currentKept;  // whether the exporter current before stays current
    };
    PopUpKeepingItsItems keeping;
    keeping.addItemWithTitle("left over");
    PopUpWithUnknownTag unknownTag;
    const Case cases[] = {
        {"items left after removing them",
         [&](LoadedPlugin& loaded) {
             loaded.plugin().setOutlet("mExportFormatPopUp", &keeping);
             loaded.plugin().setUpExportFormatMenu();
         },
         "-[Gleanery setUpExportFormatMenu]", 338, "[mExportFormatPopUp numberOfItems] == 0", true},
        {"no exporter list",
         [](LoadedPlugin& loaded) { GleaneryTestAccess::setUpExportFormatMenu(loaded.plugin(), nullptr); },
         "-[Gleanery setUpExportFormatMenu]", 343, "theExporters != NULL", true},
        {"selected tag matches no exporter at set-up",
         [&](LoadedPlugin& loaded) {
             loaded.plugin().setOutlet("mExportFormatPopUp", &unknownTag);
             loaded.plugin().setUpExportFormatMenu();
         },
         "-[Gleanery setUpExportFormatMenu]", 382, "mScribant != NULL", false},
        {"selected tag matches no exporter on a choice",
         [&](LoadedPlugin& loaded) {
             loaded.plugin().setOutlet("mExportFormatPopUp", &unknownTag);
             loaded.plugin().exportFormatAction(&unknownTag);
         },
         "-[Gleanery exportFormatAction:]", 1093, "theExporter != NULL", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestImageSource source;
        LoadedPlugin loaded(&source);
        const Scribant* before = loaded.plugin().currentScribant();
        ASSERT_NE(before, nullptr);
        RecordingHandler handler;

        EXPECT_THROW(c.act(loaded), Foundation::AssertionFailure);

        ASSERT_EQ(handler.failures.size(), 1u);
        const auto& failure = handler.failures[0];
        EXPECT_EQ(failure.method, c.method);
        EXPECT_EQ(failure.object, static_cast<const void*>(&loaded.plugin()));
        EXPECT_EQ(failure.file, "Plugin/main/Gleanery");
        EXPECT_EQ(failure.line, c.line);
        EXPECT_EQ(failure.description, "Invalid parameter not satisfying: " + c.condition);
        EXPECT_EQ(loaded.plugin().currentScribant(), c.currentKept ? before : nullptr);
        loaded.plugin().setOutlet("mExportFormatPopUp", &loaded.formatPopUp());
    }
}

// The platform's own handler reports the failure in one log line and raises.
TEST(FormatMenu, DefaultHandlerLogsAndRaises) {
    TestImageSource source;
    LoadedPlugin loaded(&source);
    const TestSupport::LogCapture log;
    try {
        GleaneryTestAccess::setUpExportFormatMenu(loaded.plugin(), nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const Foundation::AssertionFailure& failure) {
        EXPECT_EQ(failure.line(), 343);
        EXPECT_EQ(failure.description(), "Invalid parameter not satisfying: theExporters != NULL");
    }
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_NE(log.messages()[0].find("theExporters != NULL"), std::string::npos);
}

}  // namespace
