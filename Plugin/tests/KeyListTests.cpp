// Tests of the two key tables' rows and labels, the copy/clear button's states and the three buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "PluginTestSupport.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

using AppKit::IndexSet;
using KeyList = Gleanery::KeyList;
using PluginTest::couldKeys;
using PluginTest::exportDict;
using PluginTest::willKeys;

// Labels in the opposite order of their keys, some lower case, so that label order is not key order.
constexpr const char* kFieldsTable = R"("ArchivedDateKey" = "Lima";
"CommentsKey" = "kilo";
"CreatedDateKey" = "Juliett";
"FormatKey" = "India";
"HeightKey" = "hotel";
"KeywordsKey" = "Golf";
"ModifiedDateKey" = "Foxtrot";
"PathKey" = "echo";
"RatingKey" = "Delta";
"RotationKey" = "charlie";
"TitleKey" = "Bravo";
"WidthKey" = "alpha";
)";
// Neither title equals its key, so expectButton can tell a looked-up title from a bare key.
constexpr const char* kDefaultTable = R"("CopyKey" = "Add →";
"ClearKey" = "← Remove";
)";

// Built on the first call and shared by the later tests of the program. The directory is declared
// first because the bundle's initializer writes into it, and being static it stays until the
// program ends.
Foundation::Bundle* labelledBundle() {
    static TestSupport::TemporaryDirectory directory;
    static Foundation::Bundle* bundle = PluginTest::makePluginBundle(
        directory.path() / "Labelled.plugin", "org.gleanery.tests.KeyLists",
        {{"en.lproj/Fields.strings", kFieldsTable}, {"en.lproj/Localizable.strings", kDefaultTable}});
    return bundle;
}

/// The settings view as loaded from the interface description, with labels that differ from the keys.
class KeyListTest : public ::testing::Test {
protected:
    // Members are built in this order, and it matters: the bundle is bound before LinkedPlugin
    // creates the plug-in object, which takes its strings from it, and source exists before its
    // address is passed on. Destruction runs backwards, so the plug-in is gone before the earlier
    // binding returns.
    PluginTest::ScopedPluginBundle scopedBundle{labelledBundle()};
    TestSupport::TestImageSource source;
    PluginTest::LinkedPlugin loaded{&source};
    Gleanery& plugin = loaded.plugin();
    AppKit::TableView& could = loaded.couldTable();
    AppKit::TableView& will = loaded.willTable();
    AppKit::Button& copyClear = loaded.copyClearButton();

    /// The row of key in the available-keys table.
    std::int32_t rowOf(const std::string& key) const {
        const KeyList& keys = couldKeys(plugin);
        // The key list is in table order, so a position in it is a row: kWidthKey ("alpha") gives
        // 0 and kArchivedDateKey ("Lima") gives 11. An unknown key gives the list's size, one past
        // the last row.
        return static_cast<std::int32_t>(std::find(keys.begin(), keys.end(), key) - keys.begin());
    }
    // Turns keys into a set of rows, so the order in which a test names the keys has no influence
    // on what gets copied.
    IndexSet rowsOf(const KeyList& keys) const {
        IndexSet rows;
        for (const std::string& key : keys) rows.insert(rowOf(key));
        return rows;
    }
    /// Selects the keys in the available-keys table and clicks the copy/clear button.
    void copyKeys(const KeyList& keys) {
        // The click copies because this selection change gives the button its copy role. If
        // exactly these rows were already selected, no change would be reported and the button
        // would keep the role it had.
        could.selectRowIndexes(rowsOf(keys), false);
        copyClear.performClick();
    }
    /// The texts that table shows in its first column.
    static std::vector<std::string> shown(AppKit::TableView& table) {
        std::vector<std::string> texts;
        for (std::int32_t row = 0; row < table.numberOfRows(); ++row) {
            // A missing value or one without text becomes a marker string, so a wrong cell appears
            // as a mismatch in the comparison instead of being dereferenced.
            const auto value = table.objectValueAt(table.tableColumns().front().get(), row);
            texts.push_back(value && value->text() ? *value->text() : "<no text>");
        }
        return texts;
    }
    // Labels come from the plug-in's own map. Comparing them with shown(will) proves that the
    // table follows the chosen list; the label texts themselves are pinned by the literals in
    // BothTablesShowTheKeysLabelInEveryColumn.
    std::vector<std::string> labelsOf(const KeyList& keys) const {
        std::vector<std::string> labels;
        for (const std::string& key : keys) labels.push_back(exportDict(plugin).at(key));
        return labels;
    }
    // Tag 0 goes with copying and the title of CopyKey, tag 1 with removing and the title of
    // ClearKey. The tag is what a click acts on, so it is checked apart from the title.
    void expectButton(bool enabled, std::int32_t tag, const std::string& title) const {
        EXPECT_EQ(copyClear.isEnabled(), enabled);
        EXPECT_EQ(copyClear.tag(), tag);
        EXPECT_EQ(copyClear.title(), title);
    }
};

TEST_F(KeyListTest, FreshObjectShowsEveryKeyAndNoChosenKeyWithTheButtonDisabled) {
    // Twelve rows, one for each entry of kFieldsTable.
    EXPECT_EQ(could.numberOfRows(), 12);
    EXPECT_EQ(will.numberOfRows(), 0);
    EXPECT_TRUE(willKeys(plugin).empty());
    EXPECT_FALSE(copyClear.isEnabled());
}

TEST_F(KeyListTest, BothTablesShowTheKeysLabelInEveryColumn) {
    copyKeys({kTitleKey, kPathKey});
    ASSERT_EQ(willKeys(plugin), (KeyList{kTitleKey, kPathKey}));

    // Sorted without regard to case. A plain byte comparison would put "Bravo" and the other
    // capitalized labels before "alpha".
    const std::vector<std::string> byLabel = {"alpha", "Bravo", "charlie", "Delta", "echo", "Foxtrot",
                                              "Golf",  "hotel", "India",   "Juliett", "kilo", "Lima"};
    EXPECT_EQ(shown(could), byLabel);
    // Stops the test here on a wrong count, since the loop below uses the row to index byLabel,
    // which has twelve entries.
    ASSERT_EQ(could.numberOfRows(), 12);
    for (std::int32_t row = 0; row < could.numberOfRows(); ++row) {
        const Foundation::Value label(byLabel[static_cast<std::size_t>(row)]);
        // The label depends on the row alone: a null column gives the same answer as a real one.
        EXPECT_EQ(could.objectValueAt(nullptr, row), label) << "row " << row;
        for (const auto& column : could.tableColumns())
            EXPECT_EQ(could.objectValueAt(column.get(), row), label) << "row " << row;
    }
    EXPECT_EQ(shown(will), (std::vector<std::string>{"Bravo", "echo"}));
    EXPECT_EQ(will.objectValueAt(nullptr, 1), Foundation::Value("echo"));
    EXPECT_EQ(could.objectValueAt(nullptr, rowOf(kPathKey)), Foundation::Value("echo"));
    // Rows run from 0 to 11 here and from 0 to 1 in the chosen-keys table, so 12 and 2 are the
    // first rows past the end. They and a negative row give no value.
    EXPECT_EQ(could.objectValueAt(nullptr, 12), std::nullopt);
    EXPECT_EQ(will.objectValueAt(nullptr, 2), std::nullopt);
    EXPECT_EQ(will.objectValueAt(nullptr, -1), std::nullopt);

    // An edited cell changes nothing.
    plugin.tableViewSetObjectValue(will, Foundation::Value("edited"), will.tableColumns().front().get(), 0);
    EXPECT_EQ(willKeys(plugin), (KeyList{kTitleKey, kPathKey}));
    EXPECT_EQ(shown(will), (std::vector<std::string>{"Bravo", "echo"}));
}

TEST_F(KeyListTest, CopyAppendsTheSelectedKeysNotYetChosenInLabelOrder) {
    copyKeys({kPathKey});
    // Key order would put ArchivedDateKey first; label order puts TitleKey ("Bravo") before it ("Lima").
    copyKeys({kArchivedDateKey, kPathKey, kTitleKey});
    // kPathKey was chosen first and is selected again, yet it keeps its place and is not added
    // twice. Rows 1 and 11 are then appended after it.
    EXPECT_EQ(willKeys(plugin), (KeyList{kPathKey, kTitleKey, kArchivedDateKey}));
    EXPECT_EQ(shown(will), labelsOf(willKeys(plugin)));
}

TEST_F(KeyListTest, ClearRemovesTheSelectedRowsAndKeepsTheRestInOrder) {
    copyKeys({kWidthKey, kTitleKey, kRotationKey, kRatingKey, kPathKey});
    // A copy, not a reference: willKeys returns the plug-in's live list, which the click below
    // shortens.
    const KeyList five = willKeys(plugin);
    ASSERT_EQ(five.size(), 5u);

    // Selecting in the chosen-keys table turns the same button into the remove button. Rows 0 and
    // 2 are kWidthKey and kRotationKey, so kTitleKey, kRatingKey and kPathKey remain.
    will.selectRowIndexes({0, 2}, false);
    copyClear.performClick();
    EXPECT_EQ(willKeys(plugin), (KeyList{five[1], five[3], five[4]}));
    EXPECT_EQ(will.numberOfRows(), 3);
    EXPECT_EQ(shown(will), labelsOf(willKeys(plugin)));
}

TEST_F(KeyListTest, ButtonFollowsTheTableWhoseSelectionChangedLast) {
    copyKeys({kCommentsKey, kFormatKey});
    expectButton(true, 0, "Add →");

    will.selectRowIndexes({1}, false);
    expectButton(true, 1, "← Remove");

    // The chosen-keys table keeps its selection, yet the click copies the available-keys selection.
    could.selectRowIndexes(rowsOf({kHeightKey, kCommentsKey}), false);
    expectButton(true, 0, "Add →");
    EXPECT_EQ(will.selectedRowIndexes(), IndexSet{1});
    copyClear.performClick();
    // The first copy gave kFormatKey (row 8), then kCommentsKey (row 10). The second selects rows
    // 7 and 10; kCommentsKey is already chosen, so kHeightKey alone is appended, at the end
    // despite its lower row.
    EXPECT_EQ(willKeys(plugin), (KeyList{kFormatKey, kCommentsKey, kHeightKey}));

    // Selecting what is already selected reports no change, so the role stays.
    will.selectRowIndexes({1}, false);
    expectButton(true, 0, "Add →");
    will.selectRowIndexes({0}, false);
    expectButton(true, 1, "← Remove");
    // The same rule from the other side: rows 7 and 10 are still selected there, so the button
    // goes on removing.
    could.selectRowIndexes(rowsOf({kHeightKey, kCommentsKey}), false);
    expectButton(true, 1, "← Remove");
}

TEST_F(KeyListTest, EmptySelectionInEitherTableDisablesTheButtonAndKeepsItsRole) {
    struct Case {
        const char* name;
        bool emptyChosenTable;  // else the available-keys table
        std::int32_t tag;
        const char* title;
    };
    const Case cases[] = {
        {"chosen-keys table emptied", true, 0, "Add →"},
        {"available-keys table emptied", false, 1, "← Remove"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one plug-in object. Without this the second case would find its three
        // keys already chosen and copy nothing.
        plugin.removeAllKeys();
        copyKeys({kCommentsKey, kFormatKey, kHeightKey});
        const KeyList chosen = willKeys(plugin);
        // Both tables hold a selection; the one not about to be emptied is selected last.
        if (c.emptyChosenTable) {
            will.selectRowIndexes({0, 2}, false);
            // Row 3 is kRatingKey, which is not among the chosen keys. A click that got through
            // the disabled button would add it, and the comparison with chosen below would fail.
            could.selectRowIndexes({3}, false);
            will.deselectAll(nullptr);
            EXPECT_FALSE(could.selectedRowIndexes().empty());
        } else {
            could.selectRowIndexes({3}, false);
            will.selectRowIndexes({0, 2}, false);
            could.deselectAll(nullptr);
            EXPECT_FALSE(will.selectedRowIndexes().empty());
        }
        // The emptied table disables the button although the other one still has a selection, and
        // it does not take over the role: the tag stays that of the table selected last.
        expectButton(false, c.tag, c.title);
        copyClear.performClick();
        EXPECT_EQ(willKeys(plugin), chosen);
    }
}

TEST_F(KeyListTest, CopyAllAndClearAllReloadTheChosenTableEvenWhenTheListStaysAsItWas) {
    struct Case {
        const char* name;
        std::function<void()> prepare;  // leaves the chosen-keys table showing an older list
        AppKit::Button& button;
        std::function<KeyList()> expected;
    };
    const Case cases[] = {
        {"copy all with every key chosen",
         [&] { plugin.addKeysFromArray(couldKeys(plugin)); }, loaded.copyAllButton(),
         [&] { return couldKeys(plugin); }},
        {"copy all appends the rest in label order",
         [&] { plugin.addKeysFromArray({kWidthKey, kArchivedDateKey}); }, loaded.copyAllButton(),
         [&] {
             KeyList keys{kWidthKey, kArchivedDateKey};
             for (const std::string& key : couldKeys(plugin))
                 if (key != kWidthKey && key != kArchivedDateKey) keys.push_back(key);
             // Starts with the two keys already chosen, in their own order, then takes the other
             // ten as the available-keys table lists them.
             return keys;
         }},
        {"clear all on an empty list",
         [&] {
             // The click fills the table with twelve rows; removeAllKeys then empties the list
             // without reloading, so the table still shows twelve.
             loaded.copyAllButton().performClick();
             plugin.removeAllKeys();
         },
         loaded.clearAllButton(), [] { return KeyList{}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plugin.removeAllKeys();
        // Changing the list directly does not refresh the table, so it is reloaded by hand to
        // start each case from zero rows.
        will.reloadData();
        c.prepare();
        const KeyList before = willKeys(plugin);
        // Proves that the table is out of date before the click, for instance 0 rows against 12
        // keys in the first case. Otherwise the check of the shown labels could pass without any
        // reload.
        ASSERT_NE(will.numberOfRows(), static_cast<std::int32_t>(before.size()));

        c.button.performClick();
        EXPECT_EQ(willKeys(plugin), c.expected());
        EXPECT_EQ(shown(will), labelsOf(willKeys(plugin)));
    }
}

TEST_F(KeyListTest, CopyClearWithAnotherTagDoesNothingNotEvenAReload) {
    could.selectRowIndexes({0}, false);
    // Set after the selection, because a selection change writes the tag itself. The selection is
    // still needed, as it is what enables the button.
    copyClear.setTag(7);
    plugin.addKeysFromArray({kTitleKey});
    copyClear.performClick();
    EXPECT_EQ(willKeys(plugin), KeyList{kTitleKey});
    // The list holds one key but the table still counts none, which shows that the click did not
    // reload it.
    EXPECT_EQ(will.numberOfRows(), 0);
}

TEST_F(KeyListTest, ChosenListOperationsKeepEveryKeyOnce) {
    struct Case {
        const char* name;
        KeyList initial;
        std::function<void(Gleanery&)> operation;
        KeyList expected;
    };
    // Two rows need working out. Indexes 0, 1 and 3 refer to the list as it was: taken out one by
    // one from the front they would leave kPathKey and kRatingKey instead of kWidthKey. In a list
    // of three, index 3 is already outside, so of -1, 1, 3 and 40 just 1 counts.
    const Case cases[] = {
        {"add appends a key given twice once, at its first place", {},
         [](Gleanery& p) { p.addKeysFromArray({kPathKey, kTitleKey, kPathKey}); }, {kPathKey, kTitleKey}},
        {"add skips keys already chosen", {kTitleKey, kPathKey},
         [](Gleanery& p) { p.addKeysFromArray({kPathKey, kWidthKey, kTitleKey}); },
         {kTitleKey, kPathKey, kWidthKey}},
        {"remove takes the indexes out all at once", {kTitleKey, kPathKey, kWidthKey, kRatingKey},
         [](Gleanery& p) { p.removeKeysAtIndexes({0, 1, 3}); }, {kWidthKey}},
        {"remove ignores indexes outside the list", {kTitleKey, kPathKey, kWidthKey},
         [](Gleanery& p) { p.removeKeysAtIndexes({-1, 1, 3, 40}); }, {kTitleKey, kWidthKey}},
        {"remove with no index", {kTitleKey, kPathKey},
         [](Gleanery& p) { p.removeKeysAtIndexes({}); }, {kTitleKey, kPathKey}},
        {"remove all", {kTitleKey, kPathKey}, [](Gleanery& p) { p.removeAllKeys(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plugin.removeAllKeys();
        plugin.addKeysFromArray(c.initial);
        ASSERT_EQ(willKeys(plugin), c.initial);
        c.operation(plugin);
        EXPECT_EQ(willKeys(plugin), c.expected);
    }
}

/// A table that is neither of the two key tables, with rows of its own.
class OtherRows final : public AppKit::TableViewDataSource {
public:
    // More than zero rows, so that the table has something to select and can notify its delegate.
    std::int32_t numberOfRowsInTableView(AppKit::TableView&) override { return 3; }
    std::optional<Foundation::Value> tableViewObjectValueForTableColumn(AppKit::TableView&, AppKit::TableColumn*,
                                                                        std::int32_t) override {
        return Foundation::Value("other");
    }
};

TEST_F(KeyListTest, TablesOtherThanTheTwoGetNoRowsAndLeaveTheButtonAlone) {
    copyKeys({kTitleKey, kPathKey});
    // Declared before the table that points to it, so the table is destroyed first.
    OtherRows rows;
    AppKit::TableView other;
    other.setDataSource(&rows);
    other.setDelegate(&plugin);
    EXPECT_EQ(plugin.numberOfRowsInTableView(other), 0);
    EXPECT_EQ(plugin.tableViewObjectValueForTableColumn(other, nullptr, 0), std::nullopt);

    could.selectRowIndexes({2}, false);
    other.selectRowIndexes({0, 1}, false);
    // Makes sure the selection really happened; without it the unchanged button below would prove
    // nothing.
    ASSERT_EQ(other.selectedRowIndexes(), (IndexSet{0, 1}));
    expectButton(true, 0, "Add →");

    // A notification that names no table is ignored in the same way as one from a foreign table.
    plugin.tableViewSelectionDidChange({AppKit::kTableViewSelectionDidChangeNotification, nullptr});
    expectButton(true, 0, "Add →");
}

}  // namespace
