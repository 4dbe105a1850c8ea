// The exporter interface: formats, extensions, descriptions, the library's bundle and destruction.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Foundation/Bundle.h"
#include "Scribant/CSVScribant.h"
#include "Scribant/JSONScribant.h"
#include "Scribant/PlistScribant.h"
#include "Scribant/TabScribant.h"
#include "Scribant/XHTMLScribant.h"
#include "ScribantTestSupport.h"
#include "TestSupport/Environment.h"

using Foundation::Record;
using Foundation::RecordList;
using scribant::test::Bytes;
using scribant::test::ScopedBundleSwap;

// Runs the same checks on all five exporters through their common base class, driven by the table
// in ExporterCases, from which each test makes fresh exporters. Tests that depend on the loaded
// bundle, the language or the time zone change them through scoped objects, so the change ends
// with the scope, and the work under test has to happen inside it. A small subclass at the end
// records the order of destruction when an exporter is deleted through the base.
static_assert(sizeof(Scribant::Format) == 4, "Format values are 32-bit menu tags");
static_assert(std::is_same_v<std::underlying_type_t<Scribant::Format>, std::uint32_t>);

namespace {

// One row of expectations for an exporter. With usesEncoding false the exporter must succeed under
// every encoding tried, including ones the others refuse; make returns a new object on each call.
struct ExporterCase {
    const char* name;
    std::function<std::unique_ptr<Scribant>()> make;
    std::string extension;
    std::uint32_t format;
    bool usesEncoding;
};

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The order of the rows matters: the description test pairs them with its texts by index.
const std::vector<ExporterCase>& ExporterCases() {
    static const std::vector<ExporterCase> cases = {
        {"CSV", [] { return std::make_unique<CSVScribant>(); }, "csv", 0, true},
        {"Plist", [] { return std::make_unique<PlistScribant>(); }, "plist", 1, false},
        {"Tab", [] { return std::make_unique<TabScribant>(); }, "txt", 2, true},
        {"XHTML", [] { return std::make_unique<XHTMLScribant>(); }, "html", 3, true},
        {"JSON", [] { return std::make_unique<JSONScribant>(); }, "json", 4, true},
    };
    return cases;
}

// A header Record, a plain one, and one whose title has a comma, quotes and a non-ASCII letter,
// which the formats have to quote or escape each in its own way.
RecordList SampleRecords() {
    return {
        Record{{"TitleKey", "Title"}, {"RatingKey", "Rating"}},
        Record{{"TitleKey", "Harbour at dusk"}, {"RatingKey", std::int32_t{4}}},
        Record{{"TitleKey", "Zoë, \"at home\""}, {"RatingKey", std::int32_t{-1}}},
    };
}

TEST(ScribantInterface, ExtensionAndFormatOfEachExporter) {
    // Spelled as literal numbers so that reordering the enumerators fails here, even if the
    // exporters and the enum still agree with each other.
    EXPECT_EQ(Scribant::kFormatCSV, 0u);
    EXPECT_EQ(Scribant::kFormatPlist, 1u);
    EXPECT_EQ(Scribant::kFormatTab, 2u);
    EXPECT_EQ(Scribant::kFormatXHTML, 3u);
    EXPECT_EQ(Scribant::kFormatJSON, 4u);
    for (const ExporterCase& c : ExporterCases()) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Scribant> exporter = c.make();
        EXPECT_EQ(exporter->GetExtension(), c.extension);
        EXPECT_EQ(static_cast<std::uint32_t>(exporter->GetFormat()), c.format);
    }
}

TEST(ScribantInterface, BundleIsTheLoadedFrameworkWithTheLibraryIdentifier) {
    EXPECT_EQ(Scribant::mBundleIdentifier, "org.gleanery.Scribant");
    const Foundation::Bundle* bundle = Scribant::GetBundle();
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->identifier(), Scribant::mBundleIdentifier);
    EXPECT_EQ(bundle->bundlePath().filename(), "Scribant.framework");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleExecutable"), "libScribant.so.1");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleVersion"), "1.0.0");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString"), "1.0.0");
}

TEST(ScribantInterface, DescriptionsComeFromTheStringTableInTheUsersLanguage) {
    struct Case {
        const char* language;
        std::vector<std::string> descriptions;  // in the order of ExporterCases
    };
    const Case cases[] = {
        {"en", {"CSV (comma-separated values)", "XML property list", "Tab-separated text", "XHTML table", "JSON"}},
        {"de",
         {"CSV (kommagetrennte Werte)", "XML-Eigenschaftsliste", "Tabulatorgetrennter Text", "XHTML-Tabelle", "JSON"}},
        {"fr",
         {"CSV (valeurs séparées par des virgules)", "Liste de propriétés XML", "Texte séparé par des tabulations",
          "Tableau XHTML", "JSON"}},
        // A language without a table falls back to English.
        {"sv", {"CSV (comma-separated values)", "XML property list", "Tab-separated text", "XHTML table", "JSON"}},
    };
    for (const Case& c : cases) {
        // The exporter is made and asked for its description while the variable is set, so the
        // result does not depend on which of the two steps looks up the text.
        const TestSupport::ScopedEnvironment language("LANGUAGE", c.language);
        for (std::size_t i = 0; i < ExporterCases().size(); ++i) {
            SCOPED_TRACE(std::string(c.language) + " " + ExporterCases()[i].name);
            EXPECT_EQ(ExporterCases()[i].make()->GetDescription(), c.descriptions[i]);
        }
    }
}

TEST(ScribantInterface, WithoutTheBundleThereIsNoDescriptionAndEverythingElseStays) {
    {
        // Without a replacement the swap only unloads the bundle, so for this block there is no
        // string table to look in.
        const ScopedBundleSwap gone;
        EXPECT_EQ(Scribant::GetBundle(), nullptr);
        EXPECT_EQ(Scribant::GetLocalizedStringForKey("CSVDescriptionKey", "Scribant"), std::nullopt);
        EXPECT_EQ(Scribant::GetLocalizedStringForKey("CSVDescriptionKey"), std::nullopt);
        for (const ExporterCase& c : ExporterCases()) {
            SCOPED_TRACE(c.name);
            const std::unique_ptr<Scribant> exporter = c.make();
            EXPECT_EQ(exporter->GetDescription(), std::nullopt);
            EXPECT_EQ(exporter->GetExtension(), c.extension);
            EXPECT_EQ(static_cast<std::uint32_t>(exporter->GetFormat()), c.format);
            // Exporting needs nothing from the bundle; only the description is lost.
            EXPECT_TRUE(exporter->ExportRecords(SampleRecords(), Foundation::kUTF8StringEncoding, false));
        }
    }
    // Loading the framework again brings the descriptions back.
    ASSERT_NE(Scribant::GetBundle(), nullptr);
    // Sets the language so that the English text is expected whatever the environment of the
    // machine.
    const TestSupport::ScopedEnvironment language("LANGUAGE", "en");
    EXPECT_EQ(CSVScribant().GetDescription(), "CSV (comma-separated values)");
}

TEST(ScribantInterface, FlagDoesNotChangeTheBytesAndExportsRepeat) {
    const RecordList records = SampleRecords();
    for (const ExporterCase& c : ExporterCases()) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Scribant> exporter = c.make();
        const auto first = exporter->ExportRecords(records, Foundation::kUTF8StringEncoding, false);
        ASSERT_TRUE(first);
        EXPECT_FALSE(first->empty());
        // The third export, with the flag off again, shows that the second left no state behind in
        // the same exporter object.
        EXPECT_EQ(Bytes(exporter->ExportRecords(records, Foundation::kUTF8StringEncoding, true)), Bytes(first));
        EXPECT_EQ(Bytes(exporter->ExportRecords(records, Foundation::kUTF8StringEncoding, false)), Bytes(first));
    }
}

TEST(ScribantInterface, UnsupportedEncodingsFailTextExportsOnly) {
    const RecordList records = SampleRecords();
    for (const Foundation::StringEncoding encoding : {0u, 2u, 30u, 0xFFFFFFFFu}) {
        for (const ExporterCase& c : ExporterCases()) {
            SCOPED_TRACE(std::string(c.name) + " encoding " + std::to_string(encoding));
            const auto bytes = c.make()->ExportRecords(records, encoding, false);
            // Both directions are checked: with encoding 2 the CSV exporter must return nothing
            // and the property-list exporter must return a buffer.
            EXPECT_EQ(bytes.has_value(), !c.usesEncoding);
        }
    }
}

// A date keeps the offset it was recorded at in every text format, whatever the zone; the property
// list writes instants alone.
TEST(ScribantInterface, DatesShowTheirRecordedOffsetsAndThePropertyListTheirInstants) {
    using namespace std::chrono;
    const TestSupport::ScopedEnvironment zone("TZ", std::string("America/New_York"));
    const Foundation::Date taken = sys_days{2024y / 5 / 1} + hours(4) + minutes(12) + seconds(30) + milliseconds(500);
    // Offsets are in minutes. From 04:12:30.5 UTC, 120 gives 06:12:30.5+02:00, and -330 gives
    // 22:42:30.5-05:30 on the day before. The third date has no offset and takes the zone set
    // above, which in May is four hours behind UTC: 00:12:30.5-04:00.
    const Record photo{{"East", Foundation::RecordedDate{taken, 120}},
                       {"West", Foundation::RecordedDate{taken, -330}},
                       {"Local", Foundation::RecordedDate{taken}}};
    const std::vector<std::string> texts = {"2024-05-01T06:12:30.5+02:00", "2024-04-30T22:42:30.5-05:30",
                                            "2024-05-01T00:12:30.5-04:00"};
    for (const ExporterCase& c : ExporterCases()) {
        SCOPED_TRACE(c.name);
        // The same Record is passed twice so that the dates stand both in the first place, where a
        // header Record goes, and in a later one.
        const std::string bytes = Bytes(c.make()->ExportRecords({photo, photo}, Foundation::kUTF8StringEncoding, false));
        if (c.format == Scribant::kFormatPlist) {
            EXPECT_EQ(bytes.find("+02:00"), std::string::npos) << bytes;
            std::size_t instants = 0;
            // Moving one character past each match finds the next one. Two Records with three
            // dates each make six, all the same instant, with the half second dropped.
            for (std::size_t at = 0; (at = bytes.find("<date>2024-05-01T04:12:30Z</date>", at)) != std::string::npos; ++at)
                ++instants;
            EXPECT_EQ(instants, 6u) << bytes;
            continue;
        }
        for (const std::string& text : texts) {
            const std::size_t first = bytes.find(text);
            EXPECT_NE(first, std::string::npos) << text << " in " << bytes;
            // If the first search failed, first + 1 wraps to 0 and this one merely searches from
            // the start and fails too.
            EXPECT_NE(bytes.find(text, first + 1), std::string::npos) << "twice: " << text << " in " << bytes;
        }
    }
    // One value at a time, as each writer's own operation writes it.
    const Foundation::Value east(Foundation::RecordedDate{taken, 120});
    EXPECT_EQ(Bytes(CSVScribant().ExportTextField(&east, Foundation::kUTF8StringEncoding)),
              "\"" + texts[0] + "\"");
    EXPECT_EQ(Bytes(XHTMLScribant().ExportHTMLTableField(&east, Foundation::kUTF8StringEncoding)),
              "\t\t<td>" + texts[0] + "</td>\n");
    EXPECT_EQ(Bytes(JSONScribant().ExportJSONValue(&east, Foundation::kUTF8StringEncoding)), "\"" + texts[0] + "\"");
}

// A subclass of the abstract root that notes its own destruction.
class JournalingScribant : public Scribant {
public:
    // Stands for a data member of the subclass: its destructor adds an entry between those of the
    // subclass body and the base.
    struct Part {
        std::vector<std::string>& journal;
        ~Part() { journal.push_back("member"); }
    };

    // The braces build mPart in place; a temporary Part would write a "member" entry of its own
    // when it was destroyed.
    explicit JournalingScribant(std::vector<std::string>& journal)
        : Scribant("log", std::string("Journal"), kFormatTab), mJournal(journal), mPart{journal} {}
    // Calling GetExtension here shows that the base part is still whole while the subclass
    // destructor runs.
    ~JournalingScribant() override { mJournal.push_back("subclass, base still has " + GetExtension()); }

    std::optional<Foundation::ByteBuffer> ExportRecords(const RecordList&, Foundation::StringEncoding,
                                                        bool) const override {
        return Foundation::ByteBuffer("journal");
    }

private:
    std::vector<std::string>& mJournal;
    Part mPart;
};

TEST(ScribantInterface, DestroyingThroughTheBaseRunsTheSubclassDestructorFirst) {
    // Declared before the exporter, which holds references to it and writes to it while being
    // destroyed.
    std::vector<std::string> journal;
    std::unique_ptr<Scribant> exporter = std::make_unique<JournalingScribant>(journal);
    EXPECT_EQ(Bytes(exporter->ExportRecords({}, Foundation::kUTF8StringEncoding, false)), "journal");
    EXPECT_EQ(exporter->GetDescription(), "Journal");
    // Destroys the exporter now, so that the journal is complete before it is compared.
    exporter.reset();
    EXPECT_EQ(journal, (std::vector<std::string>{"subclass, base still has log", "member"}));
}

}  // namespace
