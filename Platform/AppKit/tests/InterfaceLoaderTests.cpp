// Loading interface descriptions: what gets built and connected, the wake order, and each error.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include <gtest/gtest.h>

#include "AppKit/Control.h"
#include "AppKit/InterfaceLoader.h"
#include "AppKit/ProgressIndicator.h"
#include "AppKit/TableView.h"
#include "AppKit/Window.h"
#include "Foundation/ClassRegistry.h"

namespace {

using namespace AppKit;
using Foundation::Object;

// Wake order shared by the recording classes and Owner: their awakeFromNib overrides push this, so
// the order of pointers is the order of calls. The pointers own nothing and stay behind when a
// loaded interface is destroyed, so compare them but do not follow them. Being global, the list
// must be cleared before a load whose wake order is checked.
std::vector<Object*> gAwoken;

/// A view with one outlet that notes whether its outlet was connected by the time it woke.
class RecordingView : public View {
public:
    Object* peer = nullptr;
    // Noted at the moment of waking, since peer alone, read after the load, could not tell a
    // connection made before waking from one made later.
    bool peerSetAtAwake = false;
    // Returning false is how an object refuses an outlet name. The "unknown outlet" case depends
    // on this to get its error for mNope.
    bool setOutlet(std::string_view name, Object* value) override {
        if (name != "mPeer") return false;
        peer = value;
        return true;
    }
    void awakeFromNib() override {
        peerSetAtAwake = peer != nullptr;
        gAwoken.push_back(this);
    }
};

// Shows where a window wakes relative to its content view: in the wake order test "w" comes before
// "wc".
class RecordingWindow : public Window {
public:
    void awakeFromNib() override { gAwoken.push_back(this); }
};

// Neither a view, a window, a data source nor a delegate. The fault cases use it where a subview,
// an object with a frame or a table's delegate is called for and must be refused.
class PlainObject : public Object {
public:
    void awakeFromNib() override { gAwoken.push_back(this); }
};

// Plays every part a description can give the owner: holder of outlets, target of actions, data
// source and delegate of a table. It keeps what the loader hands it, so a test can see which links
// are left after a load, a failed load or an exception.
class Owner : public Object, public TableViewDataSource, public TableViewDelegate {
public:
    // The four keys are the complete set of outlet names the owner accepts, and null means not
    // connected. The transparent std::less<> lets find take a string_view without building a
    // std::string.
    std::map<std::string, Object*, std::less<>> outlets{
        {"mSettings", nullptr}, {"mTable", nullptr}, {"mSheet", nullptr}, {"mColumn", nullptr}};
    bool throwAtAwake = false;
    std::int32_t rows = 3;
    std::optional<std::int32_t> rowsFromAwake;  // what waking changes the row count to
    int awakeCalls = 0;
    // Looks at mSettings alone, so a description must connect that outlet for this to become true.
    bool outletsSetAtAwake = false;

    // Looks up and never inserts, so an unknown name is refused instead of becoming a fifth
    // outlet. A null value is stored like any other, which lets a link be cleared through the same
    // call.
    bool setOutlet(std::string_view name, Object* value) override {
        auto found = outlets.find(name);
        if (found == outlets.end()) return false;
        found->second = value;
        return true;
    }
    // The match is exact and the trailing colon is part of the name, so "noSuch:" is refused.
    bool respondsToAction(std::string_view name) const override {
        return name == "clickedCopyClear:" || name == "cancelExportAction:";
    }
    // The throw comes last, so the call is counted and recorded even when waking fails.
    void awakeFromNib() override {
        ++awakeCalls;
        outletsSetAtAwake = outlets.at("mSettings") != nullptr;
        gAwoken.push_back(this);
        // An empty optional leaves the count alone; a plain number could not say that, because 0
        // is a valid row count.
        if (rowsFromAwake) rows = *rowsFromAwake;
        if (throwAtAwake) throw std::runtime_error("format menu check failed");
    }
    // The owner shows rows only in the table its outlet names: so rows prove the order of connections.
    std::int32_t numberOfRowsInTableView(TableView& table) override { return outlets.at("mTable") == &table ? rows : 0; }
    std::optional<Foundation::Value> tableViewObjectValueForTableColumn(TableView&, TableColumn*,
                                                                        std::int32_t) override {
        return std::nullopt;
    }
    // After a failed load this holds whether the outlets were never set or were set and then
    // cleared again; the tests accept both.
    bool allOutletsEmpty() const {
        for (const auto& [name, value] : outlets) {
            if (value != nullptr) return false;
        }
        return true;
    }
};

// Knows two keys and marks any other, so "Other" becomes "?Other". A plain text sent through the
// localizer by mistake would therefore show up in a title comparison.
std::string localize(std::string_view key) {
    if (key == "CopyKey") return "Copy";
    if (key == "FieldsKey") return "Fields";
    return "?" + std::string(key);
}

// GoogleTest builds a new fixture object for each test, so owner and error start fresh, while the
// class registrations are made once per suite. AppKitLoaderFileTest inherits SetUpTestSuite and is
// a suite of its own, so the registrations run again for it.
class AppKitLoaderTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        using Foundation::ClassRegistry;
        // Descriptions name classes by text, so these names must be registered before the first
        // load that uses them.
        ClassRegistry::addClass<Object, RecordingView>("RecordingView");
        ClassRegistry::addClass<Object, RecordingWindow>("RecordingWindow");
        ClassRegistry::addClass<Object, PlainObject>("PlainObject");
    }
    void SetUp() override { gAwoken.clear(); }

    // Clears the error first, so that in a test with several loads a message from an earlier one
    // cannot satisfy a later check.
    std::unique_ptr<LoadedInterface> load(std::string_view json, const Localizer& localizer = localize) {
        error.clear();
        return InterfaceLoader::loadFromText(json, owner, localizer, &error);
    }

    // As a fixture member it outlives the interface a test holds in a local variable, whose
    // buttons and table point back to it.
    Owner owner;
    std::string error;
};

// One description that uses most features together. "owner" is no object in the text but the id of
// the owner passed to the loader. The column has an id like any object, while the text field has
// none and can be reached only by its position among the subviews.
constexpr const char* kSettings = R"({
  "objects": [
    { "id": "settings", "class": "RecordingView", "frame": [0, 0, 400, 300],
      "outlets": { "mPeer": "owner" },
      "subviews": [
        { "id": "copy", "class": "Button", "frame": [10, 10, 80, 24],
          "properties": { "title": { "localized": "CopyKey" }, "tag": 1, "enabled": false },
          "target": "owner", "action": "clickedCopyClear:" },
        { "id": "check", "class": "Button",
          "properties": { "title": "Header", "buttonType": "switch", "state": 1 } },
        { "id": "keys", "class": "TableView", "dataSource": "owner", "delegate": "owner",
          "columns": [ { "id": "keysColumn", "title": { "localized": "FieldsKey" }, "width": 120,
                         "identifier": "label" } ] },
        { "class": "TextField", "properties": { "stringValue": "Fields:", "hidden": true } }
      ] },
    { "id": "sheet", "class": "Window", "frame": [0, 0, 300, 80],
      "properties": { "title": "Exporting", "identifier": "progressSheet" },
      "contentView": { "id": "sheetContent", "class": "View",
        "subviews": [ { "id": "bar", "class": "ProgressIndicator",
                        "properties": { "indeterminate": false, "minValue": 0, "maxValue": 20.5 } },
                      { "id": "cancel", "class": "Button", "target": "owner", "action": "cancelExportAction:" } ] } }
  ],
  "ownerOutlets": { "mSettings": "settings", "mTable": "keys", "mSheet": "sheet", "mColumn": "keysColumn" }
})";

TEST_F(AppKitLoaderTest, BuildsNestsAndSetsEveryProperty) {
    auto loaded = load(kSettings);
    ASSERT_NE(loaded, nullptr) << error;

    // The cast checks the class as well as the id: a plain View built in place of the registered
    // RecordingView would give null here.
    auto* settings = dynamic_cast<RecordingView*>(loaded->view("settings"));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->frame(), (Rect{0, 0, 400, 300}));
    // Subviews keep the order of the text, so index 0 is the copy button and index 3 is the field
    // without an id.
    ASSERT_EQ(settings->subviews().size(), 4u);

    auto* copy = dynamic_cast<Button*>(settings->subviews()[0]);
    ASSERT_NE(copy, nullptr);
    // Position and id must lead to the same object, not to two built from one entry.
    EXPECT_EQ(copy, loaded->view("copy"));
    // "Copy" is what localize returns for CopyKey, whereas the title "Header" below is plain text
    // and must arrive unchanged.
    EXPECT_EQ(copy->title(), "Copy");
    EXPECT_EQ(copy->tag(), 1);
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_EQ(copy->frame(), (Rect{10, 10, 80, 24}));

    auto* check = dynamic_cast<Button*>(loaded->view("check"));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->buttonType(), ButtonType::Switch);
    EXPECT_EQ(check->state(), ControlState::On);
    EXPECT_EQ(check->title(), "Header");

    auto* label = dynamic_cast<TextField*>(settings->subviews()[3]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->stringValue(), "Fields:");
    EXPECT_TRUE(label->isHidden());

    Window* sheet = loaded->window("sheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), "Exporting");
    EXPECT_EQ(sheet->identifier(), "progressSheet");
    EXPECT_EQ(sheet->contentView(), loaded->view("sheetContent"));
    auto* bar = dynamic_cast<ProgressIndicator*>(loaded->view("bar"));
    ASSERT_NE(bar, nullptr);
    // The bar sits in the sheet's content view, not directly in the window, so this shows that the
    // window reaches nested views too.
    EXPECT_EQ(bar->window(), sheet);
    EXPECT_FALSE(bar->isIndeterminate());
    // 20.5 has an exact binary form, so comparing with == is sound, and its fraction would be lost
    // if the value passed through an integer.
    EXPECT_EQ(bar->maxValue(), 20.5);

    // Lookups are typed: the id of a view gives null from window(), the id of a window gives null
    // from view(), and an unknown id gives null even from object().
    EXPECT_EQ(loaded->window("settings"), nullptr);
    EXPECT_EQ(loaded->view("sheet"), nullptr);
    EXPECT_EQ(loaded->object("nothing"), nullptr);
}

TEST_F(AppKitLoaderTest, ColumnsBelongToTheirTableAndAreFoundById) {
    auto loaded = load(kSettings);
    ASSERT_NE(loaded, nullptr) << error;
    auto* table = dynamic_cast<TableView*>(loaded->view("keys"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->tableColumns().size(), 1u);
    // Borrowed from the table, which keeps the owning pointer; valid only while loaded is alive.
    TableColumn* column = table->tableColumns()[0].get();
    // A column is not a view, so it is looked up with object().
    EXPECT_EQ(loaded->object("keysColumn"), column);
    EXPECT_EQ(column->title(), "Fields");
    EXPECT_EQ(column->identifier(), "label");
    EXPECT_EQ(column->width(), 120);
    for (const auto& object : loaded->objects()) EXPECT_NE(object.get(), column) << "the table owns its columns";
}

TEST_F(AppKitLoaderTest, ConnectsActionsTablesAndOutlets) {
    auto loaded = load(kSettings);
    ASSERT_NE(loaded, nullptr) << error;
    auto* copy = dynamic_cast<Button*>(loaded->view("copy"));
    auto* cancel = dynamic_cast<Button*>(loaded->view("cancel"));
    auto* table = dynamic_cast<TableView*>(loaded->view("keys"));
    // Stops the test if any of the three is missing, because the lines below dereference them all.
    ASSERT_TRUE(copy && cancel && table);
    EXPECT_EQ(copy->target(), &owner);
    EXPECT_EQ(copy->action(), "clickedCopyClear:");
    EXPECT_EQ(cancel->action(), "cancelExportAction:");
    EXPECT_EQ(table->dataSource(), &owner);
    EXPECT_EQ(table->delegate(), &owner);
    // 3 is Owner::rows. Asked before mTable was set, the owner would have answered 0.
    EXPECT_EQ(table->numberOfRows(), 3) << "the data source was asked once the owner's outlets were set";

    EXPECT_EQ(dynamic_cast<RecordingView*>(loaded->view("settings"))->peer, &owner);
    EXPECT_EQ(owner.outlets.at("mSettings"), loaded->view("settings"));
    EXPECT_EQ(owner.outlets.at("mTable"), table);
    EXPECT_EQ(owner.outlets.at("mSheet"), loaded->window("sheet"));
    EXPECT_EQ(owner.outlets.at("mColumn"), loaded->object("keysColumn"));
}

// The owner reports 3 rows until it wakes and 12 afterwards, and it wakes last. So 12 can appear
// only if the table asks for its rows again after all waking is done.
TEST_F(AppKitLoaderTest, TablesShowWhatTheirDataSourceHasOnceEverythingWoke) {
    owner.rowsFromAwake = 12;
    auto loaded = load(kSettings);
    ASSERT_NE(loaded, nullptr) << error;
    EXPECT_EQ(dynamic_cast<TableView*>(loaded->view("keys"))->numberOfRows(), 12);
}

// The order is depth first with parents before children: a, a1, a2, a21, then w, wc and p, and the
// owner at the end. Object "a" names "p", the last object in the text, as its peer, so connecting
// has to wait until all objects exist.
TEST_F(AppKitLoaderTest, WakesEveryObjectInTheOrderOfTheTextThenTheOwner) {
    auto loaded = load(R"({"objects": [
        {"id": "a", "class": "RecordingView", "outlets": {"mPeer": "p"}, "subviews": [
            {"id": "a1", "class": "RecordingView"},
            {"id": "a2", "class": "RecordingView", "subviews": [{"id": "a21", "class": "RecordingView"}]}]},
        {"id": "w", "class": "RecordingWindow", "contentView": {"id": "wc", "class": "RecordingView"}},
        {"id": "p", "class": "PlainObject"}],
      "ownerOutlets": {"mSettings": "a"}})");
    ASSERT_NE(loaded, nullptr) << error;
    std::vector<Object*> expected;
    for (const char* id : {"a", "a1", "a2", "a21", "w", "wc", "p"}) expected.push_back(loaded->object(id));
    expected.push_back(&owner);
    // Comparing the whole vector catches a wrong order, a missing object and one that woke twice.
    EXPECT_EQ(gAwoken, expected);
    EXPECT_EQ(owner.awakeCalls, 1);
    EXPECT_TRUE(owner.outletsSetAtAwake);
    EXPECT_TRUE(dynamic_cast<RecordingView*>(loaded->view("a"))->peerSetAtAwake)
        << "outlets, even to objects later in the text, are set before anything wakes";
}

// With a default-built Localizer the key itself becomes the title: "CopyKey", where localize would
// have given "Copy".
TEST_F(AppKitLoaderTest, LocalizedTextsAreTheKeysWithoutALocalizer) {
    auto loaded = load(R"({"objects": [{"id": "b", "class": "Button", "properties": {"title": {"localized": "CopyKey"}}}]})",
                       Localizer());
    ASSERT_NE(loaded, nullptr) << error;
    EXPECT_EQ(dynamic_cast<Button*>(loaded->view("b"))->title(), "CopyKey");
}

// Null is kept for failure, so a description without objects must still give a LoadedInterface,
// only an empty one.
TEST_F(AppKitLoaderTest, AnEmptyDescriptionStillWakesTheOwner) {
    auto loaded = load(R"({"objects": [], "ownerOutlets": {}})");
    ASSERT_NE(loaded, nullptr) << error;
    EXPECT_TRUE(loaded->objects().empty());
    EXPECT_EQ(owner.awakeCalls, 1);
}

struct ErrorCase {
    const char* name;
    const char* json;
    // Each entry must occur somewhere in the message. Checking fragments leaves the wording free
    // but insists on the names that help to find the fault.
    std::vector<const char*> mentions;
};

// All cases share one owner, so the wake records are reset for each, but the outlets are not:
// every failed load has to leave them empty by itself.
TEST_F(AppKitLoaderTest, EachFaultIsAnErrorThatNamesItAndWakesNothing) {
    // Some cases depend on details of their text. 4294967296 is 2^32, one more than even an
    // unsigned 32-bit number holds. "unknown owner outlet" puts the valid mSettings next to the
    // bad mNope, so a link made before the fault is found must not remain. An object without an id
    // is named by its zero-based position, so the second one is objects[1].
    const ErrorCase cases[] = {
        {"malformed JSON", R"({"objects": [)", {"malformed JSON"}},
        {"not an object", "[1, 2]", {"JSON object"}},
        {"unknown top-level key", R"({"objects": [], "version": 2})", {"'version'"}},
        {"unknown class", R"({"objects": [{"id": "b", "class": "NoSuchButton"}]})", {"'NoSuchButton'", "'b'"}},
        {"no class", R"({"objects": [{"id": "b"}]})", {"'b'", "class"}},
        {"duplicate id", R"({"objects": [{"id": "b", "class": "View"}, {"id": "b", "class": "View"}]})",
         {"duplicate id 'b'"}},
        {"duplicate column id",
         R"({"objects": [{"id": "t", "class": "TableView", "columns": [{"id": "t"}]}]})", {"duplicate id 't'"}},
        {"the owner's id", R"({"objects": [{"id": "owner", "class": "View"}]})", {"'owner'"}},
        {"unknown target id",
         R"({"objects": [{"id": "b", "class": "Button", "target": "ghost", "action": "clickedCopyClear:"}]})",
         {"unknown id 'ghost'", "'b'"}},
        {"unknown action", R"({"objects": [{"id": "b", "class": "Button", "target": "owner", "action": "noSuch:"}]})",
         {"'noSuch:'", "'b'"}},
        {"action without target", R"({"objects": [{"id": "b", "class": "Button", "action": "clickedCopyClear:"}]})",
         {"'b'", "target"}},
        {"action on a view", R"({"objects": [{"id": "v", "class": "View", "target": "owner", "action": "x:"}]})",
         {"'v'", "action"}},
        {"unknown outlet", R"({"objects": [{"id": "v", "class": "RecordingView", "outlets": {"mNope": "owner"}}]})",
         {"'mNope'", "'v'"}},
        {"unknown outlet id", R"({"objects": [{"id": "v", "class": "RecordingView", "outlets": {"mPeer": "x"}}]})",
         {"unknown id 'x'", "'mPeer'"}},
        {"unknown owner outlet",
         R"({"objects": [{"id": "v", "class": "View"}], "ownerOutlets": {"mSettings": "v", "mNope": "v"}})",
         {"'mNope'", "owner"}},
        {"unknown owner outlet id", R"({"objects": [], "ownerOutlets": {"mSettings": "ghost"}})",
         {"unknown id 'ghost'", "'mSettings'"}},
        {"data source that is none",
         R"({"objects": [{"id": "v", "class": "View"}, {"id": "t", "class": "TableView", "dataSource": "v"}]})",
         {"'v'", "data source"}},
        {"delegate that is none",
         R"({"objects": [{"id": "p", "class": "PlainObject"}, {"id": "t", "class": "TableView", "delegate": "p"}]})",
         {"'p'", "delegate"}},
        {"data source on a button", R"({"objects": [{"id": "b", "class": "Button", "dataSource": "owner"}]})",
         {"'b'", "data source"}},
        {"wrong property type", R"({"objects": [{"id": "b", "class": "Button", "properties": {"tag": "one"}}]})",
         {"'tag'", "'b'"}},
        {"tag past 32 bits",
         R"({"objects": [{"id": "b", "class": "Button", "properties": {"tag": 4294967296}}]})", {"'tag'"}},
        {"property the class lacks",
         R"({"objects": [{"id": "b", "class": "Button", "properties": {"stringValue": "x"}}]})",
         {"'stringValue'", "'b'"}},
        {"unknown property", R"({"objects": [{"id": "v", "class": "View", "properties": {"colour": "red"}}]})",
         {"'colour'", "'v'"}},
        {"unknown object key", R"({"objects": [{"id": "v", "class": "View", "colour": "red"}]})", {"'colour'", "'v'"}},
        {"state other than 0 or 1", R"({"objects": [{"id": "b", "class": "Button", "properties": {"state": 2}}]})",
         {"'state'"}},
        {"unknown button type",
         R"({"objects": [{"id": "b", "class": "Button", "properties": {"buttonType": "radio"}}]})", {"'buttonType'"}},
        {"localized key that is no text",
         R"({"objects": [{"id": "b", "class": "Button", "properties": {"title": {"localized": 3}}}]})", {"'title'"}},
        {"subview that is no view",
         R"({"objects": [{"id": "v", "class": "View", "subviews": [{"class": "PlainObject"}]}]})", {"'v'", "not a view"}},
        {"content view on a view", R"({"objects": [{"id": "v", "class": "View", "contentView": {"class": "View"}}]})",
         {"'v'", "content view"}},
        {"frame of three numbers", R"({"objects": [{"id": "v", "class": "View", "frame": [1, 2, 3]}]})",
         {"'v'", "frame"}},
        {"frame on a plain object", R"({"objects": [{"id": "p", "class": "PlainObject", "frame": [0, 0, 1, 1]}]})",
         {"'p'", "frame"}},
        {"columns on a button", R"({"objects": [{"id": "b", "class": "Button", "columns": []}]})", {"'b'", "columns"}},
        {"unknown column key",
         R"({"objects": [{"id": "t", "class": "TableView", "columns": [{"id": "c", "sort": true}]}]})",
         {"'sort'", "'c'"}},
        {"anonymous object", R"({"objects": [{"class": "View"}, {"class": "Nope"}]})", {"'Nope'", "objects[1]"}},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        gAwoken.clear();
        owner.awakeCalls = 0;
        auto loaded = load(c.json);
        EXPECT_EQ(loaded, nullptr);
        for (const char* mention : c.mentions) EXPECT_NE(error.find(mention), std::string::npos) << error;
        // Owner records itself here as well, so an empty list covers the owner along with the
        // built objects.
        EXPECT_TRUE(gAwoken.empty());
        EXPECT_EQ(owner.awakeCalls, 0);
        EXPECT_TRUE(owner.allOutletsEmpty()) << "the owner keeps no link into a failed load";
    }
}

// Views nested depth levels deep: a window whose content view holds a chain of subviews.
std::string nestedViews(std::size_t depth) {
    // Opens the window and the first view and leaves both unclosed, so that subviews can be
    // appended inside.
    std::string json = R"({"objects": [{"class": "Window", "contentView": {"class": "View")";
    // Starts at 1 because the first view is already written. For depth 2 this adds one subview,
    // the next loop closes it with "}]", and the final "}}]}" closes the first view, the window,
    // the list and the whole object.
    for (std::size_t i = 1; i < depth; ++i) json += R"(, "subviews": [{"class": "View")";
    for (std::size_t i = 1; i < depth; ++i) json += "}]";
    return json + "}}]}";
}

// A hostile description must not run the loader out of stack; a real one nests a few levels.
TEST_F(AppKitLoaderTest, NestingIsBoundedFarAboveAnyRealDescription) {
    struct Case {
        // Counts the views only; the window around them is extra.
        std::size_t depth;
        bool loads;
    };
    // Tests both sides of the limit, kMaxNesting and one more, and then a depth so far beyond it
    // that recursing all the way down could exhaust the stack.
    const Case cases[] = {{1, true}, {InterfaceLoader::kMaxNesting, true}, {InterfaceLoader::kMaxNesting + 1, false},
                          {100'000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        auto loaded = load(nestedViews(c.depth));
        if (c.loads) {
            ASSERT_NE(loaded, nullptr) << error;
            // One window plus the views: depth 1 gives 2 objects. Nested views are therefore
            // listed in objects() beside the window.
            EXPECT_EQ(loaded->objects().size(), c.depth + 1);
        } else {
            EXPECT_EQ(loaded, nullptr);
            // The limit is taken from the constant, so changing it does not break this check. The
            // failure output is cut to 200 characters in case the message does contain the whole
            // path.
            EXPECT_NE(error.find("nested more than " + std::to_string(InterfaceLoader::kMaxNesting)), std::string::npos)
                << error.substr(0, 200);
            EXPECT_NE(error.find("objects[0]"), std::string::npos) << error.substr(0, 200);
            EXPECT_LT(error.size(), 200u) << "the error names where, not the whole path";
        }
    }
}

// The owner throws while waking, when its four outlets are already connected. The caller never
// receives the interface, so links left in the owner would lead to objects nobody was given;
// finding them empty shows that they were cleared on the way out.
TEST_F(AppKitLoaderTest, AnExceptionFromAwakeGoesOnAndLeavesTheOwnerUnlinked) {
    owner.throwAtAwake = true;
    // The exception must reach the caller as it is, not be turned into a null result with an error
    // text.
    EXPECT_THROW(load(kSettings), std::runtime_error);
    EXPECT_TRUE(owner.allOutletsEmpty());
}

class AppKitLoaderFileTest : public AppKitLoaderTest {
protected:
    void SetUp() override {
        // The override replaces the base version, which still has to run to clear gAwoken.
        AppKitLoaderTest::SetUp();
        // The process id separates test runs going on at the same time, and the test name
        // separates the tests within one run.
        dir = std::filesystem::temp_directory_path() /
              ("appkit-loader-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path write(const std::string& name, std::string_view text) {
        const std::filesystem::path path = dir / name;
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the path is returned. Binary mode keeps line ends as they are.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::filesystem::path dir;
};

TEST_F(AppKitLoaderFileTest, LoadsADescriptionFromAFile) {
    const auto path = write("Settings.interface.json", kSettings);
    auto loaded = InterfaceLoader::load(path, owner, localize, &error);
    ASSERT_NE(loaded, nullptr) << error;
    EXPECT_NE(loaded->view("copy"), nullptr);
}

// A missing file, a directory and a file with malformed JSON fail at different stages, yet each
// message must contain the path.
TEST_F(AppKitLoaderFileTest, FileErrorsNameThePath) {
    const std::filesystem::path cases[] = {dir / "missing.json", dir, write("bad.json", "{ nope")};
    for (const auto& path : cases) {
        SCOPED_TRACE(path.string());
        // These calls bypass the fixture's load, which would clear the error. A leftover message
        // would matter: the path of missing.json contains that of dir, so it could pass the check
        // for the next case.
        error.clear();
        EXPECT_EQ(InterfaceLoader::load(path, owner, localize, &error), nullptr);
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    }
    EXPECT_EQ(owner.awakeCalls, 0);
}

// Uses no fixture and registers nothing itself, so the names must already be known to the
// registry.
TEST(AppKitClassRegistration, AppKitsClassesAreBuiltByName) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing. They
        // compare typeid, the exact dynamic type, so a subclass built under the wrong name fails
        // where a dynamic_cast would let it through.
        bool (*is)(Object*);
    };
    const Case cases[] = {
        {"View", [](Object* o) { return typeid(*o) == typeid(View); }},
        {"Box", [](Object* o) { return typeid(*o) == typeid(Box); }},
        {"Button", [](Object* o) { return typeid(*o) == typeid(Button); }},
        {"PopUpButton", [](Object* o) { return typeid(*o) == typeid(PopUpButton); }},
        {"TextField", [](Object* o) { return typeid(*o) == typeid(TextField); }},
        {"ProgressIndicator", [](Object* o) { return typeid(*o) == typeid(ProgressIndicator); }},
        {"TableView", [](Object* o) { return typeid(*o) == typeid(TableView); }},
        {"Window", [](Object* o) { return typeid(*o) == typeid(Window); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Object> made = Foundation::ClassRegistry::make<Object>(c.name);
        // Must stop here on null, because typeid of a dereferenced null pointer throws.
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(c.is(made.get()));
    }
}

}  // namespace
