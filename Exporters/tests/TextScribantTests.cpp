// The delimited text exporters: line shape, quoting, encodings, the direct export path, and
// files read back by Python's csv module.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "Scribant/CSVScribant.h"
#include "Scribant/TabScribant.h"
#include "ScribantTestSupport.h"
#include "TestSupport/Command.h"
#include "TestSupport/Environment.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"

using Foundation::Record;
using Foundation::RecordList;
using Foundation::StringEncoding;
using Foundation::Value;
using scribant::test::Bytes;

namespace {

// Feeds Record lists to the comma and tab exporters and compares the bytes with three kinds of
// expectation: literal lines, lines composed from the field and record operations, and rows parsed
// by Python. Short helpers build Records with predictable keys and turn an exporter's answer into
// a plain string. The cases share no data, but a date's text depends on the process's time zone,
// so the cases that expect literal or zone-specific dates set TZ first and keep it set until their
// last comparison.
constexpr StringEncoding kUTF8 = Foundation::kUTF8StringEncoding;

// Builds a new exporter per call, so no expectation can lean on state left behind by an earlier
// export.
std::string CSV(const RecordList& records, StringEncoding encoding = kUTF8) {
    return Bytes(CSVScribant().ExportRecords(records, encoding, false));
}

std::string Tab(const RecordList& records, StringEncoding encoding = kUTF8) {
    return Bytes(TabScribant().ExportRecords(records, encoding, false));
}

// A Record of text values under the keys K0, K1, …
Record Texts(const std::vector<std::string>& texts) {
    Record record;
    // Numbering from zero keeps the keys distinct even when the texts are equal. The expected
    // lines rely on fields coming out in this insertion order.
    for (std::size_t i = 0; i < texts.size(); ++i) record.set("K" + std::to_string(i), Value(texts[i]));
    return record;
}

TEST(TextScribant, WorkedExampleGivesSixteenAndEightBytes) {
    const RecordList records = {Texts({"a", "b"}), Texts({"c", "d"})};
    const std::string csv = CSV(records);
    // A line here is 3 bytes for "a" with its quotes, 1 for the comma, 3 for "b" and 1 for the
    // line feed, so 8, and two lines make 16. The tab form has no quotes: 4 bytes a line, 8 in
    // total.
    EXPECT_EQ(csv, "\"a\",\"b\"\n\"c\",\"d\"\n");
    EXPECT_EQ(csv.size(), 16u);
    const std::string tab = Tab(records);
    EXPECT_EQ(tab, "a\tb\nc\td\n");
    EXPECT_EQ(tab.size(), 8u);
}

// A separator stands only between two fields, while the line feed ends every line, the last one
// and that of an empty Record included. Three empty texts therefore still give two tabs, and a
// reader can tell them from an empty Record.
TEST(TextScribant, LineShapes) {
    struct Case {
        const char* name;
        RecordList records;
        std::string csv;
        std::string tab;
    };
    // With the same value under three keys, only its position marks the last field. A writer that
    // recognised the last field by comparing values would drop separators here.
    const Value same("v");
    const Case cases[] = {
        {"empty list", {}, "", ""},
        {"empty Record", {Record{}}, "\n", "\n"},
        {"one value, no separator", {Texts({"v"})}, "\"v\"\n", "v\n"},
        {"n equal values, n - 1 separators", {Record{{"A", same}, {"B", same}, {"C", same}}},
         "\"v\",\"v\",\"v\"\n", "v\tv\tv\n"},
        {"empty Record between two", {Texts({"a"}), Record{}, Texts({"b"})}, "\"a\"\n\n\"b\"\n", "a\n\nb\n"},
        {"empty texts keep their fields", {Texts({"", "", ""})}, "\"\",\"\",\"\"\n", "\t\t\n"},
        {"numbers in their text forms",
         {Record{{"W", 4032.0f}, {"R", 0.5f}, {"N", std::int32_t{-3}}, {"Z", std::int32_t{0}}}},
         "\"4032\",\"0.5\",\"-3\",\"0\"\n", "4032\t0.5\t-3\t0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The optionals are kept instead of going through CSV() and Tab(), so that none can be
        // told apart from an empty buffer before the bytes are compared.
        const auto csv = CSVScribant().ExportRecords(c.records, kUTF8, false);
        const auto tab = TabScribant().ExportRecords(c.records, kUTF8, false);
        ASSERT_TRUE(csv && tab);  // an empty list is an empty buffer, never none
        EXPECT_EQ(Bytes(csv), c.csv);
        EXPECT_EQ(Bytes(tab), c.tab);
    }
}

// The comma format wraps every field. The tab format wraps one only if it holds a quote, a tab, a
// carriage return or a line feed, so commas, apostrophes and outer spaces stay bare there. In
// both, a quote inside a wrapped field is doubled: x"y becomes "x""y", and a lone quote becomes
// four, two wrapping and two for the one inside.
TEST(TextScribant, QuotingKeepsEveryValueInItsField) {
    struct Case {
        std::string text;
        std::string csv;  // the field as the CSV exporter writes it
        std::string tab;  // the field as the tab-separated exporter writes it
    };
    const Case cases[] = {
        {"plain", "\"plain\"", "plain"},
        {"x\"y", "\"x\"\"y\"", "\"x\"\"y\""},
        {"\"", "\"\"\"\"", "\"\"\"\""},
        {"\"quoted\"", "\"\"\"quoted\"\"\"", "\"\"\"quoted\"\"\""},
        {"a,b", "\"a,b\"", "a,b"},
        {"a\tb", "\"a\tb\"", "\"a\tb\""},
        {"line\nbreak", "\"line\nbreak\"", "\"line\nbreak\""},
        {"carriage\rreturn", "\"carriage\rreturn\"", "\"carriage\rreturn\""},
        {"crlf\r\n", "\"crlf\r\n\"", "\"crlf\r\n\""},
        {"it's", "\"it's\"", "it's"},
        {" padded ", "\" padded \"", " padded "},
        {"Zoë 写真", "\"Zoë 写真\"", "Zoë 写真"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Value value(c.text);
        // The field operation answers the field alone, with no separator or line end. The same
        // expected text can then be reused below as the start of a whole line.
        EXPECT_EQ(Bytes(CSVScribant().ExportTextField(&value, kUTF8)), c.csv);
        EXPECT_EQ(Bytes(TabScribant().ExportTextField(&value, kUTF8)), c.tab);
        // Within a line, next to a plain value.
        EXPECT_EQ(CSV({Texts({c.text, "z"})}), c.csv + ",\"z\"\n");
        EXPECT_EQ(Tab({Texts({c.text, "z"})}), c.tab + "\tz\n");
    }
}

TEST(TextScribant, HeaderLabelsStandAboveTheirValues) {
    // The keys are not in alphabetical order, so these lines also show that columns follow the
    // order in which values were put into the Record. A label lines up with its values only
    // because the first Record uses the same order as the others.
    const RecordList records = {
        Record{{"TitleKey", "Title"}, {"PathKey", "Path"}, {"RatingKey", "Rating"}},
        Record{{"TitleKey", "Sunset"}, {"PathKey", "/photos/1.jpg"}, {"RatingKey", std::int32_t{5}}},
        Record{{"TitleKey", "Harbour"}, {"PathKey", "/photos/2.jpg"}, {"RatingKey", std::int32_t{3}}},
    };
    EXPECT_EQ(CSV(records),
              "\"Title\",\"Path\",\"Rating\"\n\"Sunset\",\"/photos/1.jpg\",\"5\"\n"
              "\"Harbour\",\"/photos/2.jpg\",\"3\"\n");
    EXPECT_EQ(Tab(records), "Title\tPath\tRating\nSunset\t/photos/1.jpg\t5\nHarbour\t/photos/2.jpg\t3\n");
}

TEST(TextScribant, EachPieceIsConvertedOnItsOwn) {
    struct Case {
        const char* name;
        StringEncoding encoding;
        std::vector<std::string> texts;
        std::string csv;
        std::string tab;
    };
    // Conversion is all or nothing for a value: in ASCII "Zoë" leaves nothing, not "Zo", while its
    // neighbours stay in their columns. The letter ë is the two bytes C3 AB in UTF-8 and the
    // single byte EB in Latin 1.
    const Case cases[] = {
        {"UTF-8", kUTF8, {"Zoë"}, "\"Zo\xC3\xAB\"\n", "Zo\xC3\xAB\n"},
        {"Latin 1", Foundation::kISOLatin1StringEncoding, {"Zoë", "x\"y"}, "\"Zo\xEB\",\"x\"\"y\"\n",
         "Zo\xEB\t\"x\"\"y\"\n"},
        // A value that ASCII cannot carry adds no bytes; its quotes and separators stay.
        {"ASCII", Foundation::kASCIIStringEncoding, {"a", "Zoë", "b"}, "\"a\",\"\",\"b\"\n", "a\t\tb\n"},
        {"Latin 1 without 写", Foundation::kISOLatin1StringEncoding, {"写真", "é"}, "\"\",\"\xE9\"\n", "\t\xE9\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CSV({Texts(c.texts)}, c.encoding), c.csv);
        EXPECT_EQ(Tab({Texts(c.texts)}, c.encoding), c.tab);
    }
}

TEST(TextScribant, NoneForAMissingArgumentOrAnUnsupportedEncoding) {
    const CSVScribant csv;
    const Value value("v");
    const Record record = Texts({"v"});
    EXPECT_EQ(csv.ExportTextField(nullptr, kUTF8), std::nullopt);
    EXPECT_EQ(csv.ExportTextRecord(nullptr, kUTF8), std::nullopt);
    // An unsupported encoding gives none at all three levels: field, record and list. That differs
    // from a supported encoding that cannot carry one value, which still gives a result with an
    // empty field.
    for (const StringEncoding encoding : {0u, 30u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(encoding);
        EXPECT_EQ(csv.ExportTextField(&value, encoding), std::nullopt);
        EXPECT_EQ(csv.ExportTextRecord(&record, encoding), std::nullopt);
        EXPECT_EQ(csv.ExportRecords({record}, encoding, false), std::nullopt);
    }
}

// Records that exercise every branch of the writers: quoting, numbers, dates, lists, empty Records
// and texts that some encodings cannot carry.
RecordList VariedRecords() {
    using namespace std::chrono;
    // The text of this date varies with the machine's time zone, which is not set here. That does
    // no harm as long as these Records are used only to compare one export path with another,
    // never with a literal.
    const Foundation::Date date = sys_days{year{2024} / 5 / 1} + hours{12} + minutes{34} + seconds{56};
    return {
        Record{{"TitleKey", "Title"}, {"PathKey", "Path"}, {"CreatedDateKey", "Created"}, {"WidthKey", "Width"}},
        Record{{"TitleKey", "Fish, \"chips\"\tand\nmore"}, {"PathKey", "/p/a.jpg"}, {"CreatedDateKey", date},
               {"WidthKey", 4032.0f}},
        Record{},
        Record{{"TitleKey", "写真 Zoë"}, {"PathKey", "/p/\r.jpg"}, {"CreatedDateKey", date}, {"WidthKey", 0.5f}},
        Record{{"KeywordsKey", Value(Value::List{Value("sea"), Value("dusk")})}, {"RatingKey", std::int32_t{-7}}},
        Record{{"CommentsKey", "\"\"\"\""}},
    };
}

// Checks two steps for each exporter and encoding: fields joined by separators must equal the
// record operation's line, and those lines joined must equal the list export. A change to how the
// list is written must keep both equalities.
TEST(TextScribant, DirectExportGivesTheBytesOfTheFieldAndRecordOperations) {
    const RecordList records = VariedRecords();
    struct Exporter {
        const char* name;
        // Held by reference to the base type, so one loop serves both exporters. The two objects
        // must outlive the loop.
        const TextScribant& scribant;
        std::string fieldSeparator;
    };
    const CSVScribant csv;
    const TabScribant tab;
    for (const Exporter& e : {Exporter{"CSV", csv, ","}, Exporter{"Tab", tab, "\t"}}) {
        for (const StringEncoding encoding : {kUTF8, Foundation::kISOLatin1StringEncoding, Foundation::kASCIIStringEncoding}) {
            SCOPED_TRACE(std::string(e.name) + " encoding " + std::to_string(encoding));
            std::string lines;
            for (const Record& record : records) {
                std::string composed;
                // Counts down so that a separator follows every field but the last. For an empty
                // Record the loop body never runs, the counter is never decremented below zero,
                // and the line is just its line feed.
                std::size_t remaining = record.size();
                for (const auto& entry : record) {
                    const auto field = e.scribant.ExportTextField(&entry.second, encoding);
                    // A text that the encoding cannot carry must still answer a buffer: two quotes
                    // from the comma exporter, no bytes from the tab one. None would be a failure,
                    // and stopping here keeps the next line from dereferencing it.
                    ASSERT_TRUE(field);
                    composed += field->view();
                    if (--remaining > 0) composed += e.fieldSeparator;
                }
                composed += "\n";
                const std::string line = Bytes(e.scribant.ExportTextRecord(&record, encoding));
                EXPECT_EQ(line, composed);
                lines += line;
            }
            EXPECT_EQ(Bytes(e.scribant.ExportRecords(records, encoding, false)), lines);
        }
    }
}

TEST(TextScribant, LargeListMatchesTheRecordOperations) {
    // More Records than the size estimate samples, so that its extrapolation is exercised.
    RecordList records;
    for (int i = 0; i < 1000; ++i) {
        // The middle text runs from 0 to 96 characters and then starts again, and every fifth
        // Record holds quotes that are doubled when written. Line lengths therefore keep changing
        // through the list.
        records.push_back(Texts({"photo " + std::to_string(i), std::string(static_cast<std::size_t>(i % 97), 'x'),
                                 i % 5 == 0 ? "with \"quote\"" : "plain"}));
    }
    const CSVScribant csv;
    std::string lines;
    for (const Record& record : records) lines += Bytes(csv.ExportTextRecord(&record, kUTF8));
    EXPECT_EQ(Bytes(csv.ExportRecords(records, kUTF8, false)), lines);
}

// Reads a delimited file with Python's csv module and answers its rows.
std::vector<std::vector<std::string>> ReadWithPython(const std::filesystem::path& file, const char* delimiter) {
    const TestSupport::TemporaryDirectory dir;
    const auto script = dir / "read.py";
    // With newline='' Python leaves line breaks inside quoted fields alone; otherwise "crlf\r\n"
    // would come back with a bare line feed. The word tab stands for the tab character, so no
    // control character passes through the shell. JSON carries the rows back because it keeps
    // breaks within a value apart from breaks between rows, and its default escaping of non-ASCII
    // letters makes the output independent of the console's encoding.
    TestSupport::writeFile(script,
                           "import csv, json, sys\n"
                           "delimiter = '\\t' if sys.argv[2] == 'tab' else ','\n"
                           "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                           "    print(json.dumps(list(csv.reader(f, delimiter=delimiter))))\n");
    const auto result = TestSupport::runCommand("python3 " + TestSupport::shellQuoted(script.string()) + " " +
                                                TestSupport::shellQuoted(file.string()) + " " + delimiter);
    // A fatal assertion cannot be used in a function that returns a value. The early return keeps
    // an error text from being parsed as JSON, and the empty answer then also fails the caller's
    // comparison.
    EXPECT_EQ(result.status, 0) << result.output;
    if (result.status != 0) return {};
    return nlohmann::json::parse(result.output).get<std::vector<std::vector<std::string>>>();
}

TEST(TextScribant, PythonCsvReadsEveryValueBack) {
    if (!TestSupport::haveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
    // The values put quotes at the start, middle and end, separators and breaks inside, and an
    // empty text in the last column, where a lost field would shorten the row. Numbers are given
    // as texts because the csv module hands back strings.
    const std::vector<std::vector<std::string>> rows = {
        {"Title", "Path", "Comments", "Rating"},
        {"plain", "/photos/a b.jpg", "comma, inside", "4"},
        {"quote \" inside", "\"starts with a quote", "ends with a quote\"", "-1"},
        {"tab\tinside", "line\nbreak", "crlf\r\nbreak", ""},
        {"Zoë Ñandú 写真", "it's", " padded ", "\"\""},
    };
    RecordList records;
    for (const auto& row : rows) records.push_back(Texts(row));

    const TestSupport::TemporaryDirectory dir;
    struct Format {
        const char* delimiter;
        std::optional<Foundation::ByteBuffer> bytes;
    };
    for (const Format& f : {Format{"comma", CSVScribant().ExportRecords(records, kUTF8, false)},
                            Format{"tab", TabScribant().ExportRecords(records, kUTF8, false)}}) {
        SCOPED_TRACE(f.delimiter);
        ASSERT_TRUE(f.bytes);
        const auto file = dir / (std::string("export-") + f.delimiter);
        TestSupport::writeFile(file, f.bytes->view());
        EXPECT_EQ(ReadWithPython(file, f.delimiter), rows);
    }
}

TEST(TextScribant, DatesAcrossAChangeOfOffsetKeepTheirOwnOffsets) {
    // One export writes all its dates through one cache of offsets: dates on both sides of Berlin's
    // changes, in an order that jumps between them, read as each date's own text form.
    using namespace std::chrono;
    // Must come before the first date is turned into text, since the expected lines are built in
    // the same loop as the Records.
    const TestSupport::ScopedEnvironment zone("TZ", std::string("Europe/Berlin"));
    // In 2024 Berlin changed its clocks on these two Sundays, both times at 01:00 UTC, which is
    // why one hour is added to each below.
    const sys_days spring = 2024y / 3 / 31;
    const sys_days autumn = 2024y / 10 / 27;
    RecordList records;
    std::string expected;
    for (int step = 0; step < 200; ++step) {
        // Gives offsets from -120 to 119 minutes. As 37 and 240 share no factor, none repeats
        // within 200 steps, and the order jumps: -120, -83, -46, -9, then 28 on the other side of
        // the change.
        const auto around = minutes((step * 37) % 240 - 120);
        // The autumn date moves against the spring one, so a single Record often holds dates
        // before one change and after the other. The third date is one second after the first,
        // close enough to need the same offset, even right at the change.
        const Foundation::Date dates[] = {Foundation::Date{spring + hours(1) + around},
                                          Foundation::Date{autumn + hours(1) - around},
                                          Foundation::Date{spring + hours(1) + around + seconds(1)}};
        Record record;
        std::string line;
        for (std::size_t i = 0; i < std::size(dates); ++i) {
            record.set("D" + std::to_string(i), Value(dates[i]));
            line += (i == 0 ? "" : "\t") + Value(dates[i]).description();
        }
        records.push_back(std::move(record));
        expected += line + "\n";
    }
    EXPECT_EQ(Tab(records), expected);
    // Both sides of the comparison above would agree even if the zone had no effect, so two known
    // texts are looked up as well. Step 107 gives -1 minute, 00:59 UTC, shown as 01:59 at +01:00;
    // step 120 gives 0, 01:00 UTC, shown as 03:00 at +02:00.
    EXPECT_NE(expected.find("2024-03-31T01:59:00+01:00"), std::string::npos);
    EXPECT_NE(expected.find("2024-03-31T03:00:00+02:00"), std::string::npos);
}

// A delimited format of other pieces: a number's or a date's text that holds its separator or its
// quote is quoted and escaped like any text, by the whole list and by each operation.
TEST(TextScribant, NumbersAndDatesHoldingAFormatsPiecesAreQuotedLikeTexts) {
    using namespace std::chrono;
    // Fixes the offset at +00:00, which the literal lines below contain.
    const TestSupport::ScopedEnvironment zone("TZ", std::string("UTC"));
    const Record record{{"D", Value(Foundation::Date{sys_days{2024y / 5 / 1} + hours(14) + minutes(34)})},
                        {"I", Value(std::int32_t{4032})},
                        {"F", Value(-0.5f)},
                        {"T", Value("a-b:c")}};
    struct Case {
        const char* name;
        const char* quote;
        const char* fieldSeparator;
        const char* recordSeparator;
        std::string line;
    };
    // Only the format's own pieces force quoting. With a dash between fields the date, -0.5 and
    // a-b:c are wrapped but 4032 is not; with "::" the single colons in the date leave it bare.
    // With zero as the quote every field is wrapped in zeros and each inner zero doubled, so 4032
    // becomes 0, 4, 00, 3, 2, 0.
    const Case cases[] = {
        {"dash between fields", "", "-", "\n", "\"2024-05-01T14:34:00+00:00\"-4032-\"-0.5\"-\"a-b:c\"\n"},
        {"colon between fields", "", ":", "\n", "\"2024-05-01T14:34:00+00:00\":4032:-0.5:\"a-b:c\"\n"},
        {"dot ends the line", "", ",", ".", "2024-05-01T14:34:00+00:00,4032,\"-0.5\",a-b:c."},
        {"zero as the quote", "0", ",", "\n", "020024-005-001T14:34:0000+0000:00000,0400320,0-00.50,0a-b:c0\n"},
        {"two-byte separator", "", "::", "\n", "2024-05-01T14:34:00+00:00::4032::-0.5::a-b:c\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextScribant scribant("txt", std::nullopt, Scribant::kFormatTab, c.quote, c.fieldSeparator,
                                    c.recordSeparator);
        // The same Record twice shows that the second line is written exactly like the first and
        // that the record separator follows both.
        EXPECT_EQ(Bytes(scribant.ExportRecords({record, record}, kUTF8, false)), c.line + c.line);
        EXPECT_EQ(Bytes(scribant.ExportTextRecord(&record, kUTF8)), c.line);
    }
}

}  // namespace
