// The property-list exporter: the document it writes, read back by Foundation and by Python's
// plistlib, and the failure for texts that XML cannot carry.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <string>

#include "Foundation/PropertyList.h"
#include "Scribant/PlistScribant.h"
#include "ScribantTestSupport.h"
#include "TestSupport/Command.h"
#include "TestSupport/Files.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TemporaryDirectory.h"

using Foundation::Record;
using Foundation::RecordList;
using Foundation::Value;
using scribant::test::Bytes;

namespace {

// Exports small lists as XML property lists and checks them by reading them back, first with
// Foundation's own parser and then with Python's plistlib. PhotoRecords supplies the input for
// nearly all tests, and AsList wraps it in the shape the parser returns so that the two can be
// compared directly. The failure test takes its expected message from Foundation's serializer and
// requires the exporter to log the same one. The encoding argument is shown to have no effect on
// this format.
constexpr Foundation::StringEncoding kUTF8 = Foundation::kUTF8StringEncoding;

Foundation::Date May1st() {
    using namespace std::chrono;
    return sys_days{year{2024} / 5 / 1} + hours{12} + minutes{34} + seconds{56};
}

RecordList PhotoRecords() {
    // A header of labels gives each key a text where later Records have numbers and dates, so a
    // writer that fixed one type per key would fail. The other Records bring markup characters, a
    // negative number, a Record without keys, and white space inside a text. The last date, 365
    // days on, is 2025-05-01, since 29 February 2024 had already passed.
    return {
        Record{{"TitleKey", "Title"}, {"RatingKey", "Rating"}, {"WidthKey", "Width"}, {"CreatedDateKey", "Created"}},
        Record{{"TitleKey", "Zoë & <friends>"}, {"RatingKey", std::int32_t{-7}}, {"WidthKey", 0.5f},
               {"CreatedDateKey", May1st()}},
        Record{},
        Record{{"TitleKey", "tab\tand\nline"}, {"RatingKey", std::int32_t{5}}, {"WidthKey", 4032.0f},
               {"CreatedDateKey", May1st() + std::chrono::hours{24 * 365}}},
    };
}

// A property list has a single root value, so each Record becomes a dictionary value in one list,
// copied in the order of the input.
Value AsList(const RecordList& records) {
    Value::List list;
    for (const Record& record : records) list.emplace_back(record);
    return Value(std::move(list));
}

TEST(PlistScribant, EmptyListGivesACompleteDocumentWithAnEmptyArray) {
    const auto bytes = PlistScribant().ExportRecords({}, kUTF8, false);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->view().starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << bytes->view();
    EXPECT_NE(bytes->view().find("<plist version=\"1.0\">"), std::string_view::npos) << bytes->view();
    std::string error;
    const auto read = Foundation::propertyListFromData(bytes->view(), &error);
    ASSERT_TRUE(read) << error;
    // The pointer is null when the root is not a list, so this has to come before the dereference
    // in the next check.
    ASSERT_NE(read->list(), nullptr);
    EXPECT_TRUE(read->list()->empty());
}

TEST(PlistScribant, ReadsBackAsTheSameRecordsInOrder) {
    const RecordList records = PhotoRecords();
    const auto bytes = PlistScribant().ExportRecords(records, kUTF8, false);
    ASSERT_TRUE(bytes);
    std::string error;
    const auto read = Foundation::propertyListFromData(bytes->view(), &error);
    ASSERT_TRUE(read) << error;
    // Value equality includes the kind: a header label stays a text, a rating an integer.
    EXPECT_EQ(*read, AsList(records));
}

TEST(PlistScribant, EncodingDoesNotChangeTheBytes) {
    const RecordList records = PhotoRecords();
    const std::string utf8 = Bytes(PlistScribant().ExportRecords(records, kUTF8, false));
    ASSERT_NE(utf8, "<none>");
    // Includes numbers that the text exporters refuse, such as 0 and 30; here they neither fail
    // the export nor alter a byte.
    for (const Foundation::StringEncoding encoding : {0u, 1u, 5u, 30u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(encoding);
        EXPECT_EQ(Bytes(PlistScribant().ExportRecords(records, encoding, false)), utf8);
    }
}

TEST(PlistScribant, ATextXmlCannotCarryFailsTheExportWithOneLogMessage) {
    struct Case {
        const char* name;
        std::string text;
    };
    // XML 1.0 has no way to write these characters, not even as a numeric reference. The last case
    // fails earlier, as a byte sequence: 0xE9 announces two more bytes and the text ends.
    const Case cases[] = {
        {"U+0001", "bad\x01text"},
        {"U+001F", "\x1F"},
        {"U+FFFF", "\xEF\xBF\xBF"},
        {"invalid UTF-8", "caf\xE9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bad value comes last: the Records before it are not written either.
        RecordList records = PhotoRecords();
        records.push_back(Record{{"TitleKey", "fine"}, {"CommentsKey", Value(c.text)}});
        std::string expected;
        // Asks the serializer for its message on the same Records, so the test does not depend on
        // the wording. This runs before the capture below exists, which leaves only the exporter's
        // own logging to be counted.
        ASSERT_FALSE(Foundation::dataFromPropertyList(records, Foundation::PropertyListFormat::XML_v1_0, &expected));
        ASSERT_FALSE(expected.empty());

        const TestSupport::LogCapture log;
        EXPECT_EQ(PlistScribant().ExportRecords(records, kUTF8, false), std::nullopt);
        EXPECT_EQ(log.messages(), std::vector<std::string>{expected});
    }
}

TEST(PlistScribant, NoLogMessageForAGoodExport) {
    const TestSupport::LogCapture log;
    EXPECT_TRUE(PlistScribant().ExportRecords(PhotoRecords(), kUTF8, false));
    EXPECT_TRUE(log.messages().empty());
}

TEST(PlistScribant, PythonPlistlibReadsEveryValueWithItsType) {
    if (!TestSupport::haveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
    const auto bytes = PlistScribant().ExportRecords(PhotoRecords(), kUTF8, false);
    ASSERT_TRUE(bytes);
    const TestSupport::TemporaryDirectory dir;
    const auto file = dir / "export.plist";
    TestSupport::writeFile(file, bytes->view());
    const auto script = dir / "read.py";
    // The type name travels with each value because nlohmann compares 4032 and 4032.0 as equal,
    // which would hide a number written with the wrong element. Dates from plistlib carry no zone
    // but are in UTC, so the Z is added by the format string.
    TestSupport::writeFile(script,
                           "import datetime, json, plistlib, sys\n"
                           "def typed(v):\n"
                           "    if isinstance(v, datetime.datetime):\n"
                           "        return ['date', v.strftime('%Y-%m-%dT%H:%M:%SZ')]\n"
                           "    return [type(v).__name__, v]\n"
                           "with open(sys.argv[1], 'rb') as f:\n"
                           "    rows = plistlib.load(f)\n"
                           "print(json.dumps([{k: typed(v) for k, v in row.items()} for row in rows]))\n");
    const auto result = TestSupport::runCommand("python3 " + TestSupport::shellQuoted(script.string()) + " " +
                                                TestSupport::shellQuoted(file.string()));
    ASSERT_EQ(result.status, 0) << result.output;
    // In this raw literal \t and \n are read by the JSON parser, which turns them into a real tab
    // and newline. Objects compare without regard to the order of keys, so this test checks values
    // and types alone.
    const nlohmann::json expected = nlohmann::json::parse(R"([
        {"TitleKey": ["str", "Title"], "RatingKey": ["str", "Rating"], "WidthKey": ["str", "Width"],
         "CreatedDateKey": ["str", "Created"]},
        {"TitleKey": ["str", "Zoë & <friends>"], "RatingKey": ["int", -7], "WidthKey": ["float", 0.5],
         "CreatedDateKey": ["date", "2024-05-01T12:34:56Z"]},
        {},
        {"TitleKey": ["str", "tab\tand\nline"], "RatingKey": ["int", 5], "WidthKey": ["float", 4032.0],
         "CreatedDateKey": ["date", "2025-05-01T12:34:56Z"]}
    ])");
    EXPECT_EQ(nlohmann::json::parse(result.output), expected);
}

}  // namespace
