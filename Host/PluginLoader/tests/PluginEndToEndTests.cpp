// The plug-in end to end: opened from its bundle as a host opens it, driven as a user drives it, and
// each format's file read back by a reader of its own (Python's csv and plistlib, xmllint).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <nlohmann/json.hpp>

#include "AppKit/Control.h"
#include "AppKit/TableView.h"
#include "AppKit/Window.h"
#include "ExportHost/InterfaceVersion.h"
#include "PhotoFolder/PhotoFolderSource.h"
#include "PluginLoader/PluginLoader.h"
#include "TestSupport/Command.h"
#include "TestSupport/Environment.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"
#include "TestSupport/TestImageSource.h"

namespace {

using nlohmann::json;
using PhotoFolder::PhotoFolderSource;
using PluginLoader::BundledPlugin;
using TestSupport::TestImageSource;
using TestSupport::TestPhoto;

using TestSupport::runCommand;
using TestSupport::ScopedEnvironment;
using TestSupport::shellQuoted;
using TestSupport::TemporaryDirectory;
using TestSupport::writeFile;

// Each reader prints what it read as JSON: rows of cell texts, or for a property list one object per
// Record mapping each key to [kind, value].
const char* const kDelimitedReader = R"(import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    print(json.dumps(list(csv.reader(f, delimiter={'comma': ',', 'tab': '\t'}[sys.argv[2]]))))
)";
// The isinstance checks run from narrow to wide: Python's bool is a subclass of int, so testing
// int first would report true as an integer. The kind word matters because the JSON comparison
// treats 5 and 5.0 as equal numbers; ["integer", 5] against ["real", 5.0] does tell them apart. An
// unforeseen type comes out under its Python type name and so fails the comparison instead of
// raising.
const char* const kPlistReader = R"(import datetime, json, plistlib, sys
def kind(v):
    if isinstance(v, bool): return ['bool', v]
    if isinstance(v, int): return ['integer', v]
    if isinstance(v, float): return ['real', v]
    if isinstance(v, datetime.datetime): return ['date', v.strftime('%Y-%m-%dT%H:%M:%SZ')]
    if isinstance(v, str): return ['string', v]
    return [type(v).__name__, repr(v)]
with open(sys.argv[1], 'rb') as f:
    print(json.dumps([{k: kind(v) for k, v in d.items()} for d in plistlib.load(f)]))
)";
// ElementTree puts the namespace into each tag name, so tr, td and th are matched with the XHTML
// namespace in front; a document without it yields no rows. itertext joins the text of nested
// elements, with entities already resolved. Malformed XML raises, which ends the script with a
// nonzero status.
const char* const kXHTMLReader = R"(import json, sys, xml.etree.ElementTree as ET
ns = '{http://www.w3.org/1999/xhtml}'
root = ET.parse(sys.argv[1]).getroot()
print(json.dumps([[''.join(c.itertext()) for c in tr if c.tag in (ns + 'td', ns + 'th')]
                  for tr in root.iter(ns + 'tr')]))
)";

// Drives the settings view of an opened plug-in as a user does.
class User {
public:
    // Keeps only a reference, so the loaded plug-in must outlive the User.
    explicit User(BundledPlugin& loaded) : mLoaded(loaded) {}

    // Finds an object of the plug-in's interface by its id and checks its type. A dynamic_cast of
    // a null pointer is null as well, so an absent object and one of another type both end in the
    // same exception, which GoogleTest reports as a failure of the running test.
    template <class T>
    T& object(std::string_view id) {
        auto* found = dynamic_cast<T*>(mLoaded.interface().object(id));
        if (found == nullptr) throw std::runtime_error("no object " + std::string(id));
        return *found;
    }

    /// Selects the available field with that label and clicks the copy/clear button.
    void chooseField(const std::string& label) {
        // Matches the exact label shown in the table's first column, so the caller must have fixed
        // the language beforehand. It returns right after the click and does not look at the rows
        // again, since choosing a field may change them.
        auto& table = object<AppKit::TableView>("couldTable");
        AppKit::TableColumn* column = table.tableColumns().at(0).get();
        for (std::int32_t row = 0; row < table.numberOfRows(); ++row) {
            const auto value = table.objectValueAt(column, row);
            // Two things can be lacking: the cell's value, or a text form of that value. Either
            // way the row is passed over.
            if (value && value->text() && *value->text() == label) {
                // As in AppKit, false replaces the selection instead of extending it, so the
                // button acts on this one row and not on rows left over from an earlier call.
                table.selectRowIndexes({row}, false);
                object<AppKit::Button>("copyClearButton").performClick();
                return;
            }
        }
        throw std::runtime_error("no available field " + label);
    }

    std::vector<std::string> chosenFields() {
        auto& table = object<AppKit::TableView>("willTable");
        std::vector<std::string> labels;
        for (std::int32_t row = 0; row < table.numberOfRows(); ++row) {
            const auto value = table.objectValueAt(table.tableColumns().at(0).get(), row);
            labels.push_back(value && value->text() ? *value->text() : "<none>");
        }
        return labels;
    }

    /// Picks the format item whose tag is format; false when there is none.
    bool chooseFormat(std::int32_t format) {
        // The tag identifies the format while chooseItemAtIndex wants a position, and the two need
        // not agree, hence the search. The choice goes through the pop-up as a user's would.
        auto& popUp = object<AppKit::PopUpButton>("formatPopUp");
        for (std::size_t i = 0; i < popUp.items().size(); ++i) {
            if (popUp.items()[i].tag == format) {
                popUp.chooseItemAtIndex(static_cast<std::int32_t>(i));
                return true;
            }
        }
        return false;
    }

private:
    BundledPlugin& mLoaded;
};

// The host's side while exporting: its dialog holds the settings view.
std::filesystem::path builtPlugin() {
    // Throws instead of using ASSERT_TRUE, because GoogleTest's ASSERT macros return from the
    // function without a value and so work only in functions returning void.
    const auto path = PluginLoader::defaultPluginPath();
    if (!path) throw std::runtime_error(path.error().message);
    return *path;
}

using namespace std::chrono;
// sys_days is midnight UTC, so this is 12:00 UTC on 1 May 2024: "2024-05-01T12:00:00+00:00" in the
// text formats and "2024-05-01T12:00:00Z" from the property list.
const Foundation::Date kTaken = Foundation::Date(sys_days(year(2024) / 5 / 1) + hours(12));
const Foundation::Date kChristmas = Foundation::Date(sys_days(year(2023) / 12 / 24) + hours(18) + minutes(30));
const Foundation::Date kImported = Foundation::Date(sys_days(year(2024) / 1 / 2) + hours(8));

// Two photos chosen to strain the writers. The first carries quotes, a comma, markup, a literal
// "&amp;", accented letters, a line break and a tab, each of which is special to some format. The
// second leaves title, keywords and comments unset, to show how absent values are written.
TestImageSource hostilePhotos() {
    TestPhoto first;
    first.path = "/photos/Été 2024/IMG_0001.jpg";
    first.title = "Sunset, \"Bay\" <b>&amp;</b>";
    first.date = Foundation::RecordedDate{kTaken};
    // The height has a fraction that a float holds exactly, so the text form is "3024.5" with no
    // rounding digits, while the whole width must come out as "4032" and not "4032.0".
    first.size = {4032.0f, 3024.5f};
    first.keywords = {"café", "plage"};
    first.comments = "line one\nline\ttwo";
    first.rating = 5;
    first.format = 1;
    TestPhoto second;
    second.path = "/photos/b.png";
    second.date = Foundation::RecordedDate{kChristmas};
    // This becomes the second photo's Archived value, 2024-01-02, distinct from its Created value,
    // 2023-12-24. The first photo sets no such property, and its Archived value is expected to
    // equal its own date.
    second.tiffProperties = Foundation::Record{{"ImportedDate", Foundation::Value(kImported)}};
    second.size = {640.0f, 480.0f};
    // A negative rating must keep its sign in every format: "-1" as text, integer -1 in the
    // property list.
    second.rating = -1;
    second.format = 2;
    TestImageSource source({first, second});
    // Maps the photos' format numbers to the text of the Format column: 1 gives "jpg" and 2 gives
    // "png".
    source.extensions = {{1, "jpg"}, {2, "png"}};
    return source;
}

// One list serves three purposes: the order in which fields are clicked, the order expected in the
// chosen table, and the header row. The cells in expectedRows follow the same order, so a change
// here must be made there too.
const std::vector<std::string> kLabels = {"Title", "Path", "Created", "Modified", "Archived", "Rating",
                                          "Width", "Height", "Keywords", "Comments", "Format"};

// What every text reader gives back: the header, then the two photos' text forms.
json expectedRows() {
    return json::array({
        kLabels,
        {"Sunset, \"Bay\" <b>&amp;</b>", "/photos/Été 2024/IMG_0001.jpg", "2024-05-01T12:00:00+00:00",
         "2024-05-01T12:00:00+00:00", "2024-05-01T12:00:00+00:00", "5", "4032", "3024.5", "café plage",
         "line one\nline\ttwo", "jpg"},
        {"", "/photos/b.png", "2023-12-24T18:30:00+00:00", "", "2024-01-02T08:00:00+00:00", "-1", "640", "480", "",
         "", "png"},
    });
}

// Expects the header as the first dictionary, mapping each key to its label, then one dictionary
// per photo. Key order does not matter here, since nlohmann's json objects sort their keys.
json expectedPlist() {
    json header = json::object();
    for (const auto& [key, label] : std::vector<std::pair<std::string, std::string>>{
             {"TitleKey", "Title"}, {"PathKey", "Path"}, {"CreatedDateKey", "Created"},
             {"ModifiedDateKey", "Modified"}, {"ArchivedDateKey", "Archived"}, {"RatingKey", "Rating"},
             {"WidthKey", "Width"}, {"HeightKey", "Height"}, {"KeywordsKey", "Keywords"},
             {"CommentsKey", "Comments"}, {"FormatKey", "Format"}}) {
        header[key] = {"string", label};
    }
    // nlohmann turns a braced list into an object when every element is a pair starting with a
    // string, and into an array otherwise. So the outer braces make an object, while {"real",
    // 4032.0} stays the two-element array that the reader prints.
    const json first = {
        {"TitleKey", {"string", "Sunset, \"Bay\" <b>&amp;</b>"}}, {"PathKey", {"string", "/photos/Été 2024/IMG_0001.jpg"}},
        {"CreatedDateKey", {"date", "2024-05-01T12:00:00Z"}},    {"ModifiedDateKey", {"date", "2024-05-01T12:00:00Z"}},
        {"ArchivedDateKey", {"date", "2024-05-01T12:00:00Z"}},   {"RatingKey", {"integer", 5}},
        {"WidthKey", {"real", 4032.0}},                          {"HeightKey", {"real", 3024.5}},
        {"KeywordsKey", {"string", "café plage"}},               {"CommentsKey", {"string", "line one\nline\ttwo"}},
        {"FormatKey", {"string", "jpg"}},
    };
    // Values that are absent stay in the dictionary as empty strings. That includes the
    // modification date, whose kind is then "string" and not "date".
    const json second = {
        {"TitleKey", {"string", ""}},                          {"PathKey", {"string", "/photos/b.png"}},
        {"CreatedDateKey", {"date", "2023-12-24T18:30:00Z"}},  {"ModifiedDateKey", {"string", ""}},
        {"ArchivedDateKey", {"date", "2024-01-02T08:00:00Z"}}, {"RatingKey", {"integer", -1}},
        {"WidthKey", {"real", 640.0}},                         {"HeightKey", {"real", 480.0}},
        {"KeywordsKey", {"string", ""}},                       {"CommentsKey", {"string", ""}},
        {"FormatKey", {"string", "png"}},
    };
    return json::array({header, first, second});
}

TEST(PluginEndToEnd, EachFormatReadsBackAsExported) {
    // Labels are matched in English and the dates are expected with a +00:00 offset, so language
    // and time zone are fixed before the plug-in is opened. HOME points to a temporary folder
    // because the default destination is expected there. The guards last until the test ends.
    const ScopedEnvironment language("LANGUAGE", "en");
    const ScopedEnvironment zone("TZ", "UTC");
    TemporaryDirectory home;
    const ScopedEnvironment homeVariable("HOME", home.path().c_str());
    TestImageSource source = hostilePhotos();
    // source is declared before the plug-in that is given its address, so it is destroyed after
    // it.
    auto opened = PluginLoader::open(builtPlugin(), &source);
    // GoogleTest evaluates the streamed message only when the assertion fails, so error() is not
    // called on a result that holds a value.
    ASSERT_TRUE(opened) << opened.error().message;
    const std::unique_ptr<BundledPlugin> loaded = std::move(opened).value();
    ExportHost::ExportPluginProtocol& plugin = loaded->plugin();
    EXPECT_EQ(plugin.name(), "Gleanery");

    // The host's export dialog shows the settings view.
    AppKit::Window dialog;
    dialog.setContentView(plugin.settingsView());
    User user(*loaded);
    // The order of the clicks is the order of the exported columns. The next check stops the test
    // at once if it went wrong, as all four files would then differ for the same reason.
    for (const std::string& label : kLabels) user.chooseField(label);
    ASSERT_EQ(user.chosenFields(), kLabels);
    user.object<AppKit::Button>("headerCheck").performClick();

    struct Case {
        std::int32_t format;  // the pop-up's tag: the exporter's Format value
        std::string extension;
        const char* script;
        // Only the delimited reader looks at a second argument, the name of its delimiter; it is
        // empty for the others.
        std::string scriptArgument;
        json expected;
    };
    // CSV, tab-separated text and XHTML must all give back the same rows, while the property list
    // keeps value types and has an expectation of its own.
    const Case cases[] = {
        {0, "csv", kDelimitedReader, "comma", expectedRows()},
        {2, "txt", kDelimitedReader, "tab", expectedRows()},
        {3, "html", kXHTMLReader, "", expectedRows()},
        {1, "plist", kPlistReader, "", expectedPlist()},
    };
    // Fields and header are chosen once, before the loop, and must survive each export: only the
    // format changes between rounds.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        ASSERT_TRUE(user.chooseFormat(c.format));
        // The suggested name must follow the pop-up: tag 2, for example, gives "Gleanery.txt".
        ASSERT_EQ(plugin.defaultFileName(), "Gleanery." + c.extension);
        const std::filesystem::path destination = plugin.getDestinationPath();
        ASSERT_EQ(destination, home.path() / ("Gleanery." + c.extension));
        // The controller is shared by all rounds and its list keeps growing, so each round
        // compares against the count taken before its own export.
        const std::size_t cancels = source.controller.cancelSenders.size();

        // The checks below follow immediately, so they rely on the export being finished when this
        // call returns.
        plugin.startExport(destination.string());

        EXPECT_EQ(source.controller.cancelSenders.size(), cancels + 1);
        EXPECT_FALSE(loaded->interface().window("progressSheet")->isVisible());
        const auto script = home.path() / "reader.py";
        writeFile(script, c.script);
        // The last argument is left unquoted, so an empty one adds nothing to the command line.
        const auto read = runCommand("python3 " + shellQuoted(script) + " " + shellQuoted(destination) + " " +
                                     c.scriptArgument);
        // Must stop the test here: json::parse throws on output that is not JSON, which would hide
        // the reader's own error text.
        ASSERT_EQ(read.status, 0) << read.output;
        EXPECT_EQ(json::parse(read.output), c.expected);
        if (c.extension == "html") {
            const auto lint = runCommand("xmllint --noout " + shellQuoted(destination) + " 2>&1");
            EXPECT_EQ(lint.status, 0) << "xmllint finds the XHTML file malformed";
        }
    }
    // Takes the settings view out of the dialog while the plug-in that supplied it is still
    // loaded.
    dialog.setContentView(nullptr);
}

TEST(PluginEndToEnd, ReturnInTheSettingsViewStartsTheHostsExport) {
    TestImageSource source;
    auto opened = PluginLoader::open(builtPlugin(), &source);
    ASSERT_TRUE(opened) << opened.error().message;
    const std::unique_ptr<BundledPlugin> loaded = std::move(opened).value();
    AppKit::View* settings = loaded->plugin().settingsView();
    ASSERT_NE(settings, nullptr);
    // The view gets the key directly, without a window; true means that something in it handled
    // Return.
    EXPECT_TRUE(settings->performKeyEquivalent(AppKit::Event::keyDown(u"\r", u"\r")));
    // Compares the whole list, so it also requires that opening the plug-in and fetching its view
    // made no other recorded call to the host.
    EXPECT_EQ(source.calls, std::vector<std::string>{"clickExport()"});
}

// The real host source over photos made here: the file holds what Exiv2 reads from them.
TEST(PluginEndToEnd, PhotoFolderExportsAsCSV) {
    const ScopedEnvironment language("LANGUAGE", "en");
    TemporaryDirectory dir;
    const auto photos = dir.path() / "photos";
    std::filesystem::create_directory(photos);
    const auto photo = photos / "harbour.jpg";
    // The image size is what the Width and Height cells must show, "64" and "48".
    const auto made = runCommand("convert -size 64x48 xc:steelblue " + shellQuoted(photo) + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    // The title holds a comma, so it comes back as one cell only if the CSV writer quotes it.
    const auto tagged = runCommand("exiv2 -M'set Xmp.dc.title lang=x-default Harbour, evening' "
                                   "-M'set Xmp.dc.subject Harbour' -M'set Xmp.xmp.Rating 3' " +
                                   shellQuoted(photo) + " 2>&1");
    ASSERT_EQ(tagged.status, 0) << tagged.output;

    PhotoFolderSource::Options options;
    options.workers = 2;  // the host reads ahead in worker processes
    auto opened = PhotoFolderSource::open({photos}, options);
    ASSERT_TRUE(opened) << opened.error().message;
    const auto source = std::move(*opened);
    // Both this and source are declared before the plug-in, so they are still there when it is
    // unloaded.
    TestSupport::TestExportController controller;
    source->setExportController(&controller);
    auto plugin = PluginLoader::open(builtPlugin(), source.get());
    ASSERT_TRUE(plugin) << plugin.error().message;
    const std::unique_ptr<BundledPlugin> loaded = std::move(plugin).value();
    User user(*loaded);
    // The order differs from kLabels, and the columns must follow it. No date is among the fields,
    // so the expected row does not depend on a time zone.
    const std::vector<std::string> labels = {"Title", "Path", "Width", "Height", "Keywords", "Rating", "Format"};
    for (const std::string& label : labels) user.chooseField(label);
    user.object<AppKit::Button>("headerCheck").performClick();
    ASSERT_TRUE(user.chooseFormat(0));
    const auto destination = dir.path() / "out.csv";

    loaded->plugin().startExport(destination.string());

    EXPECT_EQ(controller.cancelSenders.size(), 1u);
    // The bundle's run tells the host's controller, across the boundary, that the file is written.
    ASSERT_EQ(controller.outcomes.size(), 1u);
    EXPECT_TRUE(controller.outcomes.front()) << controller.outcomes.front().error().message;
    const auto script = dir.path() / "reader.py";
    writeFile(script, kDelimitedReader);
    const auto read = runCommand("python3 " + shellQuoted(script) + " " + shellQuoted(destination) + " comma");
    ASSERT_EQ(read.status, 0) << read.output;
    // The source was given the folder, yet the Path cell must hold the photo's absolute path. All
    // cells are compared as text, numbers included.
    EXPECT_EQ(json::parse(read.output), json::array({labels, {"Harbour, evening", std::filesystem::absolute(photo).string(),
                                                         "64", "48", "Harbour", "3", "jpg"}}));
}

// Writes a bundle's Info.plist from the given entries and creates Contents/Resources on the way.
// Identifier and current interface version are put in for every bundle, so that a refusal comes
// from the entries under test and not from these. Keys and values are inserted without XML
// escaping, so callers must pass text free of markup characters.
void writeInfoPlist(const std::filesystem::path& bundle, const std::vector<std::pair<std::string, std::string>>& entries) {
    std::filesystem::create_directories(bundle / "Contents" / "Resources");
    std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>CFBundleIdentifier</key><string>org.gleanery.tests.Loader</string>\n"
        "\t<key>ExportHostInterfaceVersion</key><integer>" +
        std::to_string(ExportHost::kInterfaceVersion) + "</integer>\n";
    for (const auto& [key, value] : entries) plist += "\t<key>" + key + "</key><string>" + value + "</string>\n";
    writeFile(bundle / "Contents" / "Info.plist", plist + "</dict>\n</plist>\n");
}

TEST(PluginLoader, RefusesWhatItCannotOpenWithAMessage) {
    const std::filesystem::path code = builtPlugin() / "Contents" / "Linux" / "Gleanery.so";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> info;  // none: no Info.plist at all
        bool linksTheRealCode;
        std::string description;  // the interface description resource, when made
        // A fragment that must occur somewhere in the error, not the whole message.
        std::string message;
    };
    // Every entry the loader asks for by name in these cases; a case using it has its defect
    // elsewhere in the bundle.
    const std::vector<std::pair<std::string, std::string>> complete = {
        {"CFBundleExecutable", "Gleanery.so"}, {"NSPrincipalClass", "Gleanery"}, {"InterfaceDescription", "UI.json"}};
    // Each case spoils one thing and supplies what is needed to get that far. The unknown class,
    // for example, comes with real code and a well-formed description, so only the class name can
    // be at fault.
    const Case cases[] = {
        {"no Info.plist", {}, false, "", "not a plug-in bundle"},
        {"no executable named", {{"NSPrincipalClass", "Gleanery"}}, false, "", "names no executable"},
        {"executable missing", complete, false, "", "cannot load its code"},
        {"unknown principal class",
         {{"CFBundleExecutable", "Gleanery.so"}, {"NSPrincipalClass", "NoSuchClass"}, {"InterfaceDescription", "UI.json"}},
         true, "{ \"objects\": [], \"ownerOutlets\": {} }", "registers no plug-in class \"NoSuchClass\""},
        {"no interface description named", {{"CFBundleExecutable", "Gleanery.so"}, {"NSPrincipalClass", "Gleanery"}},
         true, "", "names no interface description"},
        {"interface description missing", complete, true, "", "\"UI.json\" is not among its resources"},
        {"interface description malformed", complete, true, "{ \"objects\": [", "UI.json: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        const auto bundle = dir.path() / "Broken.plugin";
        std::filesystem::create_directories(bundle / "Contents" / "Linux");
        // Without entries there is no Info.plist and no Resources folder either. Both cases with a
        // description have entries, so the folder exists by the time UI.json is written.
        if (!c.info.empty()) writeInfoPlist(bundle, c.info);
        if (c.linksTheRealCode) {
            // The code finds Scribant relative to where it is opened from.
            std::filesystem::create_symlink(code, bundle / "Contents" / "Linux" / "Gleanery.so");
            std::filesystem::create_directory_symlink(builtPlugin() / "Contents" / "Frameworks",
                                                      bundle / "Contents" / "Frameworks");
        }
        if (!c.description.empty()) writeFile(bundle / "Contents" / "Resources" / "UI.json", c.description);
        TestImageSource source;
        const auto opened = PluginLoader::open(bundle, &source);

        ASSERT_FALSE(opened);
        const std::string& error = opened.error().message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // Beyond the reason, the message must name the bundle, so that a user with several
        // plug-ins can tell which one was refused.
        EXPECT_NE(error.find(bundle.string()), std::string::npos) << error;
    }
}

// A missing Scribant keeps the plug-in from loading, and the message names it.
TEST(PluginLoader, PlugInWithoutItsFrameworkDoesNotLoad) {
    // RTLD_NOLOAD loads nothing; it returns a handle only if the library is already in the
    // process. In that case the dynamic linker would reuse it for the copied plug-in, and deleting
    // the Frameworks folder would have no effect.
    if (::dlopen("libScribant.so.1", RTLD_NOW | RTLD_NOLOAD) != nullptr) {
        GTEST_SKIP() << "Scribant is already loaded in this process; ctest runs each case in a process of its own";
    }
    TemporaryDirectory dir;
    const auto copy = dir.path() / "Gleanery.plugin";
    // A real copy, unlike the symbolic links used above: the next step deletes Frameworks, and
    // through a linked bundle that would delete it from the built plug-in.
    std::filesystem::copy(builtPlugin(), copy, std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(copy / "Contents" / "Frameworks");
    TestImageSource source;
    const auto opened = PluginLoader::open(copy, &source);

    ASSERT_FALSE(opened);
    EXPECT_NE(opened.error().message.find("libScribant.so.1"), std::string::npos) << opened.error().message;
}

TEST(PluginLoader, DefaultPluginIsBesideTheProgramOrNamedByTheEnvironment) {
    {
        // std::nullopt removes the variable for this block, even if the developer's shell sets it.
        // The closing brace ends the guard before the second half sets a value of its own.
        const ScopedEnvironment unset("GLEANERY_PLUGIN", std::nullopt);
        const auto found = PluginLoader::defaultPluginPath();
        ASSERT_TRUE(found) << found.error().message;
        // /proc/self/exe links to the running program. The first parent_path drops its file name
        // and the second its folder, so /build/bin/tests would give /build/lib/Gleanery.plugin.
        const auto program = std::filesystem::read_symlink("/proc/self/exe");
        EXPECT_EQ(*found, program.parent_path().parent_path() / "lib" / "Gleanery.plugin");
        EXPECT_TRUE(std::filesystem::exists(*found / "Contents" / "Info.plist"));
    }
    // Nothing is created at this path, yet a result is expected: the variable's value is taken as
    // given, and a wrong one comes to light only when the plug-in is opened.
    const ScopedEnvironment chosen("GLEANERY_PLUGIN", "/opt/elsewhere/Gleanery.plugin");
    const auto named = PluginLoader::defaultPluginPath();
    ASSERT_TRUE(named);
    EXPECT_EQ(*named, std::filesystem::path("/opt/elsewhere/Gleanery.plugin"));
}

}  // namespace
