// The export run: progress on the sheet, the Record list handed to the exporter, cancel, and the
// destination written or left as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "AppKit/RunLoop.h"
#include "Foundation/Assertion.h"
#include "Gleanery.h"
#include "GleaneryText.h"
#include "PluginTestSupport.h"
#include "TestSupport/Environment.h"
#include "TestSupport/Files.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TemporaryDirectory.h"
#include "Scribant/Scribant.h"

namespace {

using Foundation::Record;
using Foundation::RecordList;
using Foundation::Value;
using PluginTest::LinkedPlugin;
using PluginTest::RecordingScribant;
using TestSupport::TestImageSource;
using PluginTest::willKeys;
using TestSupport::LogCapture;

// Compared as whole strings with what the status view shows, so each must match the shipped
// English text exactly, down to the single ellipsis character at the end.
const std::string kReading = "Reading photo metadata…";
const std::string kWriting = "Writing the export file…";

// One sequence of what the run asks of the host and what it tells the front end to draw.
class RunRecorder final : public AppKit::DisplayObserver {
public:
    // Takes over the source's onCall so that host calls and redraws land in one list, in the order
    // they happen. A test that assigns its own onCall afterwards must append each call to events
    // itself, or the calls vanish from the sequence. The callback holds a pointer to this
    // recorder, so the source should not be called once the recorder is gone.
    RunRecorder(LinkedPlugin& loaded, TestImageSource& source) : mLoaded(loaded) {
        AppKit::Application::shared().addObserver(this);
        source.onCall = [this](const std::string& call) { events.push_back(call); };
    }
    // The application is shared by the tests of this process, so the observer has to leave it
    // before its memory goes away.
    ~RunRecorder() override { AppKit::Application::shared().removeObserver(this); }

    // Views are told apart by address, and a redraw of another view is ignored. The entry holds
    // the value at the moment of drawing, so a change that was never drawn leaves no trace here. A
    // bar at 6.0 is recorded as "bar 6".
    void displayView(AppKit::View& view) override {
        if (&view == &mLoaded.progressBar()) {
            events.push_back("bar " + Foundation::describeFloat(static_cast<float>(mLoaded.progressBar().doubleValue())));
        } else if (&view == &mLoaded.progressText()) {
            events.push_back("progress " + mLoaded.progressText().stringValue());
        } else if (&view == &mLoaded.statusText()) {
            events.push_back("status " + mLoaded.statusText().stringValue());
        }
    }
    // The parent is part of the entry: a sheet attached to the dialog gives "sheet shown on
    // dialog", while one shown without it gives plain "sheet shown". Once closed and detached it
    // gives "sheet hidden".
    void windowDidChange(AppKit::Window& window) override {
        if (&window == &mLoaded.progressSheet()) {
            events.push_back(std::string("sheet ") + (window.isVisible() ? "shown" : "hidden") +
                             (window.sheetParent() == &mLoaded.dialog() ? " on dialog" : ""));
        }
    }

    /// The events that start with prefix, in order.
    std::vector<std::string> only(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& event : events) {
            // An event shorter than the prefix simply compares unequal. Callers pass the trailing
            // space, as in "bar ", so that the whole first word has to match.
            if (event.compare(0, prefix.size(), prefix) == 0) found.push_back(event);
        }
        return found;
    }

    // Left public because a test that replaces the source's onCall adds the host calls by hand.
    std::vector<std::string> events;

private:
    LinkedPlugin& mLoaded;
};

// Clicks a button from inside a run-loop pump once it is armed, as a user's click would arrive.
class ClickingInput final : public AppKit::InputSource {
public:
    // Installs itself as the run loop's input source and keeps the one it displaced, which the
    // destructor puts back. Two of these alive at once must therefore be destroyed in reverse
    // order of creation.
    explicit ClickingInput(AppKit::Button& button) : mButton(button) {
        mPrevious = AppKit::RunLoop::current().setInputSource(this);
    }
    ~ClickingInput() override { AppKit::RunLoop::current().setInputSource(mPrevious); }

    bool hasPendingInput() override { return armed; }
    void handlePendingInput(std::chrono::steady_clock::time_point deadline) override {
        (void)deadline;
        // Disarmed before the click, so that if the button's action pumps the run loop again, it
        // finds no pending input and the click is not repeated.
        armed = false;
        ++clicks;
        mButton.performClick();
    }

    // Tests set this from inside a host call. The click then waits until the run loop next asks
    // for pending input, instead of happening in the middle of that call.
    bool armed = false;
    int clicks = 0;

private:
    AppKit::Button& mButton;
    AppKit::InputSource* mPrevious = nullptr;
};

// Checks only the first and last change, so repeated notices in between are allowed. The ASSERT
// protects front() and back() from an empty list, but it returns from this helper alone: the
// calling test carries on after the failure.
void expectSheetShownThenHidden(const RunRecorder& recorder) {
    const std::vector<std::string> changes = recorder.only("sheet ");
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.front(), "sheet shown on dialog");
    EXPECT_EQ(changes.back(), "sheet hidden");
}

// What the runs told the host of their destination: "written", or why nothing was.
std::vector<std::string> reported(const TestImageSource& source) {
    std::vector<std::string> told;
    for (const auto& outcome : source.controller.outcomes) {
        // An outcome that tests true means success; only a failed one has an error to read.
        // Several tests compare this list with the log, which requires the host to be told exactly
        // the line that was logged.
        told.push_back(outcome ? "written" : outcome.error().message);
    }
    return told;
}

// Directory iteration has no defined order, so the names are sorted to make comparison possible.
// Comparing the full list also exposes a temporary file left beside the destination.
std::vector<std::string> directoryEntries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs with the shipped English texts and labels.
class ExportRun : public ::testing::Test {
protected:
    ExportRun() : mBinding(PluginTest::builtPluginBundle()) {}

    // Members are built in the order declared, so the language is set before the plugin bundle is
    // bound and before a test loads any text. The log capture comes last and therefore covers the
    // test body but not the setup above it.
    TestSupport::ScopedEnvironment mLanguage{"LANGUAGE", "en"};
    PluginTest::ScopedPluginBundle mBinding;
    TestSupport::TemporaryDirectory mDir;
    LogCapture mLog;
};

TEST_F(ExportRun, ProgressWhileReadingTheThirdOfTenPhotos) {
    TestImageSource source = TestImageSource::withSamplePhotos(10);
    LinkedPlugin loaded(&source);
    RecordingScribant exporter("txt", "Test", Scribant::kFormatTab);
    PluginTest::useExporter(loaded.plugin(), exporter);
    loaded.plugin().addKeysFromArray({kTitleKey});

    struct Seen {
        std::string progress;
        std::string status;
        double bar;
        double maximum;
    };
    // Captured during the run because the closing steps reset these views: afterwards the photo
    // line is empty and the bar is back at 0. The optional stays empty if the third title is never
    // asked for.
    std::optional<Seen> third;
    RunRecorder recorder(loaded, source);
    // Replaces the callback installed by the recorder, so it must append the call itself to keep
    // host calls in sequence with the redraws.
    source.onCall = [&](const std::string& call) {
        recorder.events.push_back(call);
        if (call == "imageTitleAtIndex(2)") {
            third = Seen{loaded.progressText().stringValue(), loaded.statusText().stringValue(),
                         loaded.progressBar().doubleValue(), loaded.progressBar().maxValue()};
        }
    };
    loaded.plugin().startExport((mDir.path() / "out.txt").string());

    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(third->progress, "Photo 3 of 10");
    EXPECT_EQ(third->status, kReading);
    // Each photo takes two steps, one before its title is read and one after. Two finished photos
    // make 4 and the first step of the third makes 5; ten photos give the maximum of 20.
    EXPECT_EQ(third->bar, 5.0);
    EXPECT_EQ(third->maximum, 20.0);
    // The bar is drawn at 6 right after the third photo is read.
    const auto read = std::find(recorder.events.begin(), recorder.events.end(), "imageTitleAtIndex(2)");
    // The search begins at the read of the third title, so the bars drawn earlier, 1 to 5, cannot
    // match.
    const auto drawn = std::find_if(read, recorder.events.end(),
                                    [](const std::string& event) { return event.rfind("bar ", 0) == 0; });
    ASSERT_NE(drawn, recorder.events.end());
    EXPECT_EQ(*drawn, "bar 6");

    // Every change is drawn at once: the bar at each step, the photo line and status for each photo.
    std::vector<std::string> bars;
    std::vector<std::string> photos;
    for (int i = 1; i <= 20; ++i) bars.push_back("bar " + std::to_string(i));
    for (int i = 1; i <= 10; ++i) photos.push_back("progress Photo " + std::to_string(i) + " of 10");
    EXPECT_EQ(recorder.only("bar "), bars);
    EXPECT_EQ(recorder.only("progress "), photos);
    // Parentheses are needed here to get ten copies of one text. The status is expected once per
    // photo although its wording stays the same, and the writing text follows just once, after the
    // last photo.
    std::vector<std::string> statuses(10, "status " + kReading);
    statuses.push_back("status " + kWriting);
    EXPECT_EQ(recorder.only("status "), statuses);
}

TEST_F(ExportRun, ClosingStepsRunAndCancelIsSentLast) {
    TestImageSource source = TestImageSource::withSamplePhotos(3);
    LinkedPlugin loaded(&source);
    RecordingScribant exporter("txt", "Test", Scribant::kFormatTab);
    PluginTest::useExporter(loaded.plugin(), exporter);
    // The bar starts out in the opposite state to the one expected at the end, so the checks below
    // fail unless the run itself stops the animation and makes the bar determinate.
    loaded.progressBar().setIndeterminate(true);
    loaded.progressBar().startAnimation(nullptr);
    // Both start with values the final checks reject. If onCancel never runs, the sheet still
    // counts as open and the reports as 0, and the test fails.
    bool sheetOpenAtCancel = true;
    std::size_t reportsAtCancel = 0;
    source.controller.onCancel = [&] {
        sheetOpenAtCancel = loaded.progressSheet().isVisible();
        reportsAtCancel = source.controller.outcomes.size();
    };
    RunRecorder recorder(loaded, source);

    loaded.plugin().startExport((mDir.path() / "out.txt").string());

    expectSheetShownThenHidden(recorder);
    EXPECT_FALSE(loaded.progressSheet().isVisible());
    EXPECT_EQ(loaded.dialog().attachedSheet(), nullptr);
    EXPECT_EQ(loaded.progressText().stringValue(), "");
    EXPECT_FALSE(loaded.progressBar().isIndeterminate());
    EXPECT_FALSE(loaded.progressBar().isAnimating());
    EXPECT_EQ(loaded.progressBar().doubleValue(), 0.0);
    // Unlike the photo line and the bar, the status text is not reset when the run closes.
    EXPECT_EQ(loaded.statusText().stringValue(), kWriting);
    EXPECT_EQ(source.controller.cancelSenders, (std::vector<Foundation::Object*>{&loaded.plugin()}));
    EXPECT_FALSE(sheetOpenAtCancel);
    // The controller is fetched as the very last call on the source, so no photo is read after the
    // host has been told to cancel.
    EXPECT_EQ(source.calls.back(), "exportController()");
    EXPECT_TRUE(mLog.messages().empty());
    // The host hears that the file is written before it gets control back.
    EXPECT_EQ(reported(source), std::vector<std::string>{"written"});
    EXPECT_EQ(source.controller.outcomeSenders, (std::vector<Foundation::Object*>{&loaded.plugin()}));
    EXPECT_EQ(reportsAtCancel, 1u);
}

TEST_F(ExportRun, RecordListHandedToTheExporter) {
    // Builds the Record expected for photo n, counting from 1, with its keys set in the order
    // given. Ratings count from 0, so photo 1 has rating 0 and photo 3 has rating 2.
    const auto photo = [](std::int32_t n, const Gleanery::KeyList& keys) {
        Record record;
        for (const auto& key : keys) {
            if (key == kPathKey) record.set(key, Value("/photos/IMG_" + std::to_string(n) + ".jpg"));
            if (key == kTitleKey) record.set(key, Value("Photo " + std::to_string(n)));
            if (key == kRatingKey) record.set(key, Value(std::int32_t{n - 1}));
        }
        return record;
    };
    struct Case {
        const char* name;
        std::uint32_t photos;
        bool header;
        Gleanery::KeyList keys;
        RecordList expected;
    };
    // The header is a Record of its own, placed before the photos and independent of how many
    // photos or keys there are. With no photos it is the only Record; with 2 photos and no keys
    // the list still has 3 Records, all empty.
    const Case cases[] = {
        {"no photos, no header", 0, false, {kTitleKey}, {}},
        {"no photos, header", 0, true, {kTitleKey, kPathKey}, {Record{{kTitleKey, Value("Title")}, {kPathKey, Value("Path")}}}},
        {"header, no keys", 2, true, {}, {Record{}, Record{}, Record{}}},
        {"header first, keys in the user's order", 2, true, {kPathKey, kTitleKey},
         {Record{{kPathKey, Value("Path")}, {kTitleKey, Value("Title")}}, photo(1, {kPathKey, kTitleKey}),
          photo(2, {kPathKey, kTitleKey})}},
        {"no header", 3, false, {kRatingKey}, {photo(1, {kRatingKey}), photo(2, {kRatingKey}), photo(3, {kRatingKey})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestImageSource source = TestImageSource::withSamplePhotos(c.photos);
        LinkedPlugin loaded(&source);
        RecordingScribant exporter("txt", "Test", Scribant::kFormatTab);
        PluginTest::useExporter(loaded.plugin(), exporter);
        loaded.plugin().addKeysFromArray(c.keys);
        // The box is clicked only for the header cases; the others rely on it being off in a newly
        // loaded dialog.
        if (c.header) loaded.headerCheck().performClick();
        RunRecorder recorder(loaded, source);
        const auto path = mDir.path() / "out.txt";

        loaded.plugin().startExport(path.string());

        // The outer vector holds one list per call, so this also proves that the exporter is
        // called exactly once, even when the list is empty.
        EXPECT_EQ(exporter.received, std::vector<RecordList>{c.expected});
        EXPECT_EQ(exporter.encodings, std::vector<Foundation::StringEncoding>{4});
        EXPECT_EQ(exporter.flags, std::vector<bool>{false});
        // The cases share one path, so from the second case on the run also has to replace the
        // file left by the case before.
        EXPECT_EQ(TestSupport::readFile(path), "exported bytes\n");
        expectSheetShownThenHidden(recorder);
        EXPECT_EQ(source.controller.cancelSenders.size(), 1u);
    }
}

// The JSON item of the pop-up is a real exporter: the run writes its array, header object first.
TEST_F(ExportRun, TheJSONItemWritesTheHeaderAndOneObjectPerPhoto) {
    TestImageSource source = TestImageSource::withSamplePhotos(2);
    LinkedPlugin loaded(&source);
    // The format has to be chosen first, because the default file name takes its extension from
    // it.
    ASSERT_TRUE(loaded.chooseFormat(Scribant::kFormatJSON));
    EXPECT_EQ(loaded.formatPopUp().selectedItem()->title, "JSON");
    EXPECT_EQ(loaded.plugin().defaultFileName(), "Gleanery.json");
    loaded.plugin().addKeysFromArray({kTitleKey, kWidthKey, kKeywordsKey, kRatingKey});
    loaded.headerCheck().performClick();
    const auto path = mDir.path() / "out.json";

    loaded.plugin().startExport(path.string());

    // Compared as a whole, so key order, commas and line breaks count too. Width and rating are
    // strings in the header object, where they are labels, but plain numbers in the photo objects.
    EXPECT_EQ(TestSupport::readFile(path),
              "[\n"
              "{\"TitleKey\":\"Title\",\"WidthKey\":\"Width\",\"KeywordsKey\":\"Keywords\",\"RatingKey\":\"Rating\"},\n"
              "{\"TitleKey\":\"Photo 1\",\"WidthKey\":4032,\"KeywordsKey\":\"beach summer\",\"RatingKey\":0},\n"
              "{\"TitleKey\":\"Photo 2\",\"WidthKey\":4033,\"KeywordsKey\":\"beach summer\",\"RatingKey\":1}\n"
              "]\n");
    EXPECT_TRUE(mLog.messages().empty());
}

// The separator the host sets reaches every format, each keeping the keywords in one field of their
// photo's row: delimited text quotes the field when the separator holds its delimiter or quote.
TEST_F(ExportRun, EachFormatWritesTheKeywordsJoinedByTheHostsSeparatorInOneField) {
    struct Case {
        std::uint32_t format;
        std::string separator;
        std::vector<std::string> written;  // the whole file for delimited text, else parts of it
    };
    // In these rows CSV quotes every field, while tab text quotes only a field that contains a
    // tab. With the separator `" | "`, quotes included, the joined value is O'Brien a" | "b, and
    // CSV doubles each inner quote to keep it one field. XHTML escapes the < of a separator, and
    // JSON writes a tab as \t.
    const Case cases[] = {
        {Scribant::kFormatCSV, "; ", {"\"Photo 1\",\"O'Brien a; b\"\n\"Photo 2\",\"ronald reagan, reagan, cvn 76\"\n"}},
        {Scribant::kFormatCSV, ", ", {"\"Photo 1\",\"O'Brien a, b\"\n\"Photo 2\",\"ronald reagan, reagan, cvn 76\"\n"}},
        {Scribant::kFormatCSV, "\" | \"",
         {"\"Photo 1\",\"O'Brien a\"\" | \"\"b\"\n\"Photo 2\",\"ronald reagan, reagan, cvn 76\"\n"}},
        {Scribant::kFormatTab, "; ", {"Photo 1\tO'Brien a; b\nPhoto 2\tronald reagan, reagan, cvn 76\n"}},
        {Scribant::kFormatTab, "\t", {"Photo 1\t\"O'Brien a\tb\"\nPhoto 2\tronald reagan, reagan, cvn 76\n"}},
        {Scribant::kFormatTab, ", ", {"Photo 1\tO'Brien a, b\nPhoto 2\tronald reagan, reagan, cvn 76\n"}},
        {Scribant::kFormatXHTML, "\t", {"<td>O'Brien a\tb</td>", "<td>ronald reagan, reagan, cvn 76</td>"}},
        {Scribant::kFormatXHTML, " < ", {"<td>O'Brien a &lt; b</td>"}},
        {Scribant::kFormatPlist, "; ", {"<string>O'Brien a; b</string>", "<string>ronald reagan, reagan, cvn 76</string>"}},
        {Scribant::kFormatJSON, "\t", {"\"KeywordsKey\":\"O'Brien a\\tb\"", "\"KeywordsKey\":\"ronald reagan, reagan, cvn 76\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " joined by \"" + c.separator + "\"");
        TestImageSource source = TestImageSource::withSamplePhotos(2);
        source.photos[0].keywords = {"O'Brien a", "b"};
        // A single keyword that contains commas. No separator should appear in it, and it must not
        // be mistaken for three keywords or split into several columns.
        source.photos[1].keywords = {"ronald reagan, reagan, cvn 76"};
        LinkedPlugin loaded(&source);
        ASSERT_TRUE(loaded.chooseFormat(c.format));
        loaded.plugin().addKeysFromArray({kTitleKey, kKeywordsKey});
        loaded.plugin().setKeywordSeparator(c.separator);
        // The extension depends on the chosen format, so the path is built only after
        // chooseFormat.
        const auto path = mDir.path() / ("out." + loaded.plugin().requiredFileType());

        loaded.plugin().startExport(path.string());

        // A missing file becomes an empty string, so the checks below fail with a readable message
        // instead of an exception from an empty optional.
        const std::string written = TestSupport::readFile(path).value_or("");
        if (c.format == Scribant::kFormatCSV || c.format == Scribant::kFormatTab) {
            EXPECT_EQ(written, c.written.front());
        } else {
            for (const std::string& part : c.written) EXPECT_NE(written.find(part), std::string::npos) << part << "\n" << written;
        }
        EXPECT_TRUE(mLog.messages().empty());
    }
}

TEST_F(ExportRun, CancelInsideAPumpClosesTheSheetAndTheFileIsStillComplete) {
    TestImageSource source = TestImageSource::withSamplePhotos(10);
    LinkedPlugin loaded(&source);
    ASSERT_TRUE(loaded.chooseFormat(Scribant::kFormatCSV));
    loaded.plugin().addKeysFromArray({kTitleKey});
    // Declared after the plugin, and so destroyed before it: the run loop gets its former input
    // source back while the cancel button still exists.
    ClickingInput input(loaded.cancelButton());
    // An optional tells "never looked" from "not shown". If the fifth title is never read it stays
    // empty, which does not equal false, and the test fails.
    std::optional<bool> sheetShownAfterCancel;
    source.onCall = [&](const std::string& call) {
        // Armed while the fourth photo is read, so the click has to arrive in a pump before the
        // fifth title is asked for, which is where the sheet is looked at.
        if (call == "imageTitleAtIndex(3)") input.armed = true;
        if (call == "imageTitleAtIndex(4)") {
            sheetShownAfterCancel = loaded.progressSheet().isVisible() || loaded.dialog().attachedSheet() != nullptr;
        }
    };
    const auto path = mDir.path() / "out.csv";

    loaded.plugin().startExport(path.string());

    EXPECT_EQ(input.clicks, 1);
    EXPECT_EQ(sheetShownAfterCancel, false);
    // The cancel button hides the sheet but does not stop the loop: all ten titles are still read,
    // and the file gets all ten rows.
    EXPECT_EQ(source.callsStartingWith("imageTitleAtIndex").size(), 10u);
    std::string expected;
    for (int i = 1; i <= 10; ++i) expected += "\"Photo " + std::to_string(i) + "\"\n";
    EXPECT_EQ(TestSupport::readFile(path), expected);
    // The click sends nothing to the controller itself; the single cancel is the one that ends the
    // run.
    EXPECT_EQ(source.controller.cancelSenders.size(), 1u);
}

// A handler run inside a pump may change the chosen keys; the run keeps the keys it started with,
// so no value slides under another column's label.
TEST_F(ExportRun, ChosenKeysChangedDuringTheRunDoNotReachIt) {
    TestImageSource source = TestImageSource::withSamplePhotos(3);
    LinkedPlugin loaded(&source);
    RecordingScribant exporter("txt", "Test", Scribant::kFormatTab);
    PluginTest::useExporter(loaded.plugin(), exporter);
    loaded.plugin().addKeysFromArray({kTitleKey});
    loaded.headerCheck().performClick();
    ClickingInput input(loaded.clearAllButton());
    source.onCall = [&](const std::string& call) {
        // Armed at the first title, so the keys are cleared with further photos still to come. If
        // the run looked at the live selection, later Records would lack the title.
        if (call == "imageTitleAtIndex(0)") input.armed = true;
    };

    loaded.plugin().startExport((mDir.path() / "out.txt").string());

    EXPECT_EQ(input.clicks, 1);
    // Confirms that the click really emptied the selection; without this the loop below could pass
    // with nothing having changed.
    EXPECT_TRUE(willKeys(loaded.plugin()).empty());
    ASSERT_EQ(exporter.received.size(), 1u);
    for (const Record& record : exporter.received[0]) EXPECT_TRUE(record.contains(kTitleKey));
}

TEST_F(ExportRun, DestinationThatCannotBeOpenedLeavesNoFileAndLogsOneLine) {
    TestSupport::writeFile(mDir.path() / "plain-file", "not a folder");
    // Two ways for opening to fail: the parent folder does not exist, or the parent is an ordinary
    // file.
    const std::filesystem::path destinations[] = {
        mDir.path() / "missing-folder" / "out.csv",
        mDir.path() / "plain-file" / "out.csv",
    };
    for (const auto& destination : destinations) {
        SCOPED_TRACE(destination.string());
        TestImageSource source = TestImageSource::withSamplePhotos(2);
        LinkedPlugin loaded(&source);
        RecordingScribant exporter("csv", "Test", Scribant::kFormatCSV);
        PluginTest::useExporter(loaded.plugin(), exporter);
        // A fresh capture for each destination lets every run be checked for exactly one line,
        // without counting lines from the run before.
        const LogCapture log;

        loaded.plugin().startExport(destination.string());

        EXPECT_FALSE(std::filesystem::exists(destination));
        ASSERT_EQ(log.messages().size(), 1u);
        EXPECT_NE(log.messages()[0].find(destination.string()), std::string::npos) << log.messages()[0];
        // The destination is opened before the exporter is called, so a path that cannot be opened
        // costs no export. The status still reads as it did during the photos for the same reason:
        // the writing stage was never reached.
        EXPECT_TRUE(exporter.received.empty());
        EXPECT_EQ(loaded.statusText().stringValue(), kReading);
        EXPECT_FALSE(loaded.progressSheet().isVisible());
        EXPECT_EQ(source.controller.cancelSenders.size(), 1u);
        EXPECT_EQ(reported(source), log.messages());
    }
}

TEST_F(ExportRun, FolderWithoutWritePermissionLeavesNoFile) {
    // The superuser is not held back by permission bits, so the export would succeed and the
    // checks below would fail.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
    const auto folder = mDir.path() / "read-only";
    std::filesystem::create_directory(folder);
    // Read and execute without write: nothing can be created in the folder, but it can still be
    // listed, which directoryEntries needs below.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    TestImageSource source = TestImageSource::withSamplePhotos(1);
    LinkedPlugin loaded(&source);
    RecordingScribant exporter("csv", "Test", Scribant::kFormatCSV);
    PluginTest::useExporter(loaded.plugin(), exporter);
    const LogCapture log;

    loaded.plugin().startExport((folder / "out.csv").string());

    EXPECT_TRUE(directoryEntries(folder).empty());
    EXPECT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(source.controller.cancelSenders.size(), 1u);
    EXPECT_EQ(reported(source), log.messages());
}

// An export that fails, by answering none or by raising, leaves the file that was there.
TEST_F(ExportRun, FailedExportLeavesAnExistingDestinationAsItWas) {
    struct Case {
        const char* name;
        bool raises;
    };
    for (const Case c : {Case{"exporter answers none", false}, Case{"exporter raises", true}}) {
        SCOPED_TRACE(c.name);
        const auto destination = mDir.path() / "existing.csv";
        // Written again for each case, so the second starts from the known contents whatever the
        // first did.
        TestSupport::writeFile(destination, "kept,as,it,was\n");
        TestImageSource source = TestImageSource::withSamplePhotos(2);
        LinkedPlugin loaded(&source);
        RecordingScribant exporter("csv", "Test", Scribant::kFormatCSV);
        // An empty answer is how the exporter reports failure. It is cleared in both cases, but
        // with raises set the exporter throws instead of answering.
        exporter.answer.reset();
        exporter.raises = c.raises;
        PluginTest::useExporter(loaded.plugin(), exporter);
        loaded.plugin().addKeysFromArray({kTitleKey});
        const LogCapture log;

        if (c.raises) {
            // The exception passes through startExport to the caller, yet the host is still told
            // the outcome, with a general reason in place of the exception's own text. The checks
            // after the branch show that the sheet is closed and cancel is sent on this path too.
            EXPECT_THROW(loaded.plugin().startExport(destination.string()), Foundation::AssertionFailure);
            EXPECT_EQ(reported(source), std::vector<std::string>{"Nothing written to " + destination.string() +
                                                                 ": the export run ended early"});
        } else {
            loaded.plugin().startExport(destination.string());
            ASSERT_EQ(log.messages().size(), 1u);
            EXPECT_NE(log.messages()[0].find(destination.string()), std::string::npos) << log.messages()[0];
            EXPECT_EQ(reported(source), log.messages());
        }

        EXPECT_EQ(exporter.received.size(), 1u);
        EXPECT_EQ(TestSupport::readFile(destination), "kept,as,it,was\n");
        // The destination must be the only entry, so a partly written file under another name may
        // not stay behind either.
        EXPECT_EQ(directoryEntries(mDir.path()), std::vector<std::string>{"existing.csv"});
        EXPECT_FALSE(loaded.progressSheet().isVisible());
        EXPECT_EQ(loaded.progressText().stringValue(), "");
        EXPECT_EQ(source.controller.cancelSenders.size(), 1u);
    }
}

TEST_F(ExportRun, WriteFailingPartWayLeavesAnExistingDestinationAsItWas) {
    const auto destination = mDir.path() / "existing.csv";
    TestSupport::writeFile(destination, "kept,as,it,was\n");
    TestImageSource source = TestImageSource::withSamplePhotos(1);
    LinkedPlugin loaded(&source);
    RecordingScribant exporter("csv", "Test", Scribant::kFormatCSV);
    // 256 KiB is far beyond the 16 KiB limit set in the child, so the write is bound to fail
    // before the data is complete.
    exporter.answer = std::string(256 * 1024, 'x');
    PluginTest::useExporter(loaded.plugin(), exporter);

    // The file size limit and the signal setting apply to a whole process, and an ordinary process
    // cannot raise a hard limit again once lowered. A child process takes them on and leaves the
    // test process unchanged.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    // Test failures recorded in the child would not reach the parent, so the child reports by exit
    // status: 1 for a wrong log, 2 for an answer that differs from the log, 0 for neither. It
    // leaves through _exit, which runs no destructors, so the fixture objects duplicated by the
    // fork are torn down only in the parent.
    if (child == 0) {
        // Writes past 16 KiB fail with EFBIG instead of killing the process.
        const rlimit limit{16 * 1024, 16 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
        const LogCapture log;
        // An empty list is enough, since the exporter's answer is fixed and does not depend on the
        // Records.
        const RecordList photos;
        const std::string path = destination.string();
        const ExportHost::WriteOutcome outcome = loaded.plugin().exportMetadataFromPhotos(&photos, &path);
        const bool oneLineNamingThePath =
            log.messages().size() == 1 && log.messages()[0].find(path) != std::string::npos;
        // The order matters: error() may be read only when the outcome failed, and front() only
        // when something was logged.
        const bool answeredAsLogged =
            !outcome && !log.messages().empty() && outcome.error().message == log.messages().front();
        ::_exit(!oneLineNamingThePath ? 1 : !answeredAsLogged ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status, so the test stops here before the status is
    // interpreted.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 1) << "the failed write was not logged as one line naming the path";
    EXPECT_NE(WEXITSTATUS(status), 2) << "the failed write was not answered with the line logged";
    EXPECT_EQ(TestSupport::readFile(destination), "kept,as,it,was\n");
    EXPECT_EQ(directoryEntries(mDir.path()), std::vector<std::string>{"existing.csv"});
}

TEST_F(ExportRun, SuccessfulExportReplacesAnExistingDestination) {
    const auto destination = mDir.path() / "existing.csv";
    // Deliberately longer than the new contents: writing over it without cutting it off would
    // leave the tail of the old text in the file.
    TestSupport::writeFile(destination, "an older export that is longer than the new one\n");
    TestImageSource source = TestImageSource::withSamplePhotos(1);
    LinkedPlugin loaded(&source);
    RecordingScribant exporter("csv", "Test", Scribant::kFormatCSV);
    PluginTest::useExporter(loaded.plugin(), exporter);

    loaded.plugin().startExport(destination.string());

    EXPECT_EQ(TestSupport::readFile(destination), "exported bytes\n");
    EXPECT_EQ(directoryEntries(mDir.path()), std::vector<std::string>{"existing.csv"});
    EXPECT_TRUE(mLog.messages().empty());
    EXPECT_EQ(reported(source), std::vector<std::string>{"written"});
}

TEST_F(ExportRun, ExportWithoutListOrPathDoesNothing) {
    TestImageSource source = TestImageSource::withSamplePhotos(1);
    LinkedPlugin loaded(&source);
    RecordingScribant exporter("csv", "Test", Scribant::kFormatCSV);
    PluginTest::useExporter(loaded.plugin(), exporter);
    // Empty but present, so the second call below is turned away for its missing path and not for
    // its list.
    const RecordList photos;
    const std::string path = (mDir.path() / "out.csv").string();

    // A missing argument gives a failed outcome without a log line, unlike a destination that
    // cannot be written, which logs one. The exporter is not called and the status text stays
    // empty.
    EXPECT_FALSE(loaded.plugin().exportMetadataFromPhotos(nullptr, &path));
    EXPECT_FALSE(loaded.plugin().exportMetadataFromPhotos(&photos, nullptr));

    EXPECT_TRUE(mLog.messages().empty());
    EXPECT_TRUE(exporter.received.empty());
    EXPECT_TRUE(directoryEntries(mDir.path()).empty());
    EXPECT_EQ(loaded.statusText().stringValue(), "");
}

// Before the settings view is loaded there is no exporter: nothing is written, and the log says why.
TEST_F(ExportRun, WithoutACurrentExporterNothingIsWritten) {
    TestImageSource source = TestImageSource::withSamplePhotos(1);
    // Built directly instead of through LinkedPlugin, so no settings view is loaded and no
    // exporter is set.
    Gleanery plugin(&source);
    const std::string path = (mDir.path() / "out.csv").string();

    plugin.startExport(path);

    EXPECT_TRUE(directoryEntries(mDir.path()).empty());
    ASSERT_EQ(mLog.messages().size(), 1u);
    EXPECT_NE(mLog.messages()[0].find(path), std::string::npos) << mLog.messages()[0];
    // Even a run that cannot start writing ends with cancel sent to the host, after the reason has
    // been reported.
    EXPECT_EQ(source.controller.cancelSenders, (std::vector<Foundation::Object*>{&plugin}));
    EXPECT_EQ(reported(source), mLog.messages());
}

TEST_F(ExportRun, CancelActionClosesTheSheetOnly) {
    TestImageSource source = TestImageSource::withSamplePhotos(1);
    LinkedPlugin loaded(&source);
    // The sheet is opened by hand with no run in progress, so whatever changes afterwards is the
    // work of the button's action alone.
    AppKit::Application::shared().beginSheet(loaded.progressSheet(), &loaded.dialog());
    loaded.statusText().setStringValue("unchanged");

    loaded.cancelButton().performClick();

    EXPECT_FALSE(loaded.progressSheet().isVisible());
    EXPECT_EQ(loaded.dialog().attachedSheet(), nullptr);
    EXPECT_EQ(loaded.statusText().stringValue(), "unchanged");
    // The source is not called at all, not even for its controller, so the button sends the host
    // neither an outcome nor a cancel.
    EXPECT_TRUE(source.calls.empty());
}

TEST(PhotoProgressFormat, TwoIntegerConversionsOrTheFallback) {
    struct Case {
        std::string format;
        std::string expected;
    };
    // The format comes from a text table and is used only if it has exactly two plain %d
    // conversions; otherwise the result is "3 / 10". A doubled %% prints a percent sign and does
    // not count, so "%d%% of %d" gives "3% of 10". A lone % at the end, numbered arguments and %ld
    // are all refused, the last because it expects an argument of another type than int.
    const Case cases[] = {
        {"Photo %d of %d", "Photo 3 of 10"},
        {"%d/%d", "3/10"},
        {"%d%% of %d", "3% of 10"},
        {"Foto %d von %d …", "Foto 3 von 10 …"},
        {"%s of %d", "3 / 10"},          // a text conversion would read a number as a pointer
        {"%d of %d %n", "3 / 10"},       // %n writes through an argument
        {"%d of %d of %d", "3 / 10"},
        {"Photo %d", "3 / 10"},
        {"ExtractProgressKey", "3 / 10"},  // the key itself, when the table lacks it
        {"%d of %d 100%", "3 / 10"},
        {"%1$d of %2$d", "3 / 10"},
        {"%ld of %d", "3 / 10"},
        {"", "3 / 10"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatPhotoProgress(c.format, 3, 10), c.expected) << c.format;
}

}  // namespace
