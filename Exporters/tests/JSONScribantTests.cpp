// The JSON exporter: layout, escaping, numbers and dates, encodings, the failure for texts that are not
// UTF-8, and files read back by Python's json module.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Scribant/JSONScribant.h"
#include "ScribantTestSupport.h"
#include "TestSupport/Command.h"
#include "TestSupport/Files.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TemporaryDirectory.h"

using Foundation::Record;
using Foundation::RecordList;
using Foundation::StringEncoding;
using Foundation::Value;
using scribant::test::Bytes;

namespace {

constexpr StringEncoding kUTF8 = Foundation::kUTF8StringEncoding;
constexpr StringEncoding kASCII = Foundation::kASCIIStringEncoding;
constexpr StringEncoding kLatin1 = Foundation::kISOLatin1StringEncoding;

// The instant 2024-05-01 12:34:56 UTC, counted from the Unix epoch, so the time zone of the
// machine does not change it. Whole seconds keep it free of a fraction; tests that want one add it
// themselves.
Foundation::Date May1st() {
    using namespace std::chrono;
    return sys_days{year{2024} / 5 / 1} + hours{12} + minutes{34} + seconds{56};
}

// Uses a new exporter for each call, so no state can pass from one export to the next. The last
// argument is the flag that another test shows to leave the bytes alone.
std::string JSON(const RecordList& records, StringEncoding encoding = kUTF8) {
    return Bytes(JSONScribant().ExportRecords(records, encoding, false));
}

// The exporter takes a pointer, and the reference parameter lets callers pass a temporary Value:
// it lives until the calling expression ends, by which time the bytes have been copied into the
// returned string.
std::string JSONValue(const Value& value, StringEncoding encoding = kUTF8) {
    return Bytes(JSONScribant().ExportJSONValue(&value, encoding));
}

TEST(JSONScribant, LayoutOfTheArray) {
    struct Case {
        const char* name;
        RecordList records;
        std::string json;
    };
    // Each Record takes one line, with ",\n" between Records and a newline after the closing
    // bracket. The empty list is a form of its own, "[]\n", not an opening and a closing line with
    // nothing between, while an empty Record still takes a line as "{}".
    const Case cases[] = {
        {"empty list", {}, "[]\n"},
        {"one empty Record", {Record{}}, "[\n{}\n]\n"},
        {"keys in Record order, not sorted",
         {Record{{"TitleKey", "b"}, {"PathKey", "/a"}}, Record{{"TitleKey", "c"}, {"PathKey", "/d"}}},
         "[\n{\"TitleKey\":\"b\",\"PathKey\":\"/a\"},\n{\"TitleKey\":\"c\",\"PathKey\":\"/d\"}\n]\n"},
        {"header Record first, as any other",
         {Record{{"TitleKey", "Title"}, {"RatingKey", "Rating"}}, Record{{"TitleKey", "x"}, {"RatingKey", std::int32_t{3}}}},
         "[\n{\"TitleKey\":\"Title\",\"RatingKey\":\"Rating\"},\n{\"TitleKey\":\"x\",\"RatingKey\":3}\n]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JSON(c.records), c.json);
    }
}

// The list is its Records' objects joined; each object's values are the values' own bytes.
TEST(JSONScribant, PerRecordAndPerValueBytesAreThoseOfTheWholeList) {
    // The middle Record is empty on purpose: its object must be exactly "{}", and it must still be
    // followed by a separator. The list has to hold at least one Record, because the frame built
    // below is not the one an empty list gets.
    const RecordList records = {
        Record{{"TitleKey", "Zoë \"at home\""}, {"WidthKey", 0.5f}, {"CreatedDateKey", May1st()}},
        Record{},
        Record{{"KeywordsKey", Value(Value::List{"sea", "sun"})}, {"RatingKey", std::int32_t{-1}}},
    };
    const JSONScribant exporter;
    std::string joined = "[\n";
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string object = Bytes(exporter.ExportJSONRecord(&records[i], kUTF8));
        ASSERT_NE(object, "<none>");
        joined += (i == 0 ? "" : ",\n") + object;
        std::string built = "{";
        for (const auto& [key, value] : records[i]) {
            // A size above 1 means that a pair already follows the opening brace, so the comma
            // goes between pairs and never before the first.
            if (built.size() > 1) built += ",";
            // The key goes through the value writer too, which holds the exporter to one way of
            // escaping for keys and values.
            built += JSONValue(Value(key)) + ":" + JSONValue(value);
        }
        EXPECT_EQ(object, built + "}");
    }
    EXPECT_EQ(JSON(records), joined + "\n]\n");
    // A null pointer gives no buffer, which differs from an empty Record, whose object is "{}".
    EXPECT_EQ(Bytes(exporter.ExportJSONRecord(nullptr, kUTF8)), "<none>");
    EXPECT_EQ(Bytes(exporter.ExportJSONValue(nullptr, kUTF8)), "<none>");
}

TEST(JSONScribant, StringsAreEscapedAsJSONAsks) {
    struct Case {
        const char* name;
        std::string text;
        std::string utf8;   // as written with encoding 4
        std::string ascii;  // as written with encodings 1 and 5
    };
    // The control characters carry an explicit length of 3 because a C string would end at the
    // NUL. U+2028 and U+2029 are escaped even in UTF-8 output, while DEL stays raw in ASCII
    // output, being below 0x80. For the surrogate pair, 0x1F600 - 0x10000 = 0xF600; its upper ten
    // bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
    const Case cases[] = {
        {"empty", "", R"("")", R"("")"},
        {"quote and backslash", "say \"hi\" \\o/", R"("say \"hi\" \\o/")", R"("say \"hi\" \\o/")"},
        {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")", R"("\b\f\n\r\t")"},
        {"other controls", std::string("\x00\x01\x1F", 3), R"("\u0000\u0001\u001f")", R"("\u0000\u0001\u001f")"},
        {"DEL and slash stay", "\x7F/", "\"\x7F/\"", "\"\x7F/\""},
        {"Latin-1 letter", "Zoë", "\"Zoë\"", R"("Zo\u00eb")"},
        {"line and paragraph separators", "a\u2028b\u2029c", R"("a\u2028b\u2029c")", R"("a\u2028b\u2029c")"},
        {"non-BMP as a surrogate pair in ASCII", "\U0001F600", "\"\U0001F600\"", R"("\ud83d\ude00")"},
        {"last code point", "\U0010FFFF", "\"\U0010FFFF\"", R"("\udbff\udfff")"},
        {"markup stays", "<b>&amp;</b>", R"("<b>&amp;</b>")", R"("<b>&amp;</b>")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JSONValue(Value(c.text), kUTF8), c.utf8);
        EXPECT_EQ(JSONValue(Value(c.text), kASCII), c.ascii);
        EXPECT_EQ(JSONValue(Value(c.text), kLatin1), c.ascii);
        // Keys are strings like any other.
        const Record keyed{{c.text, std::int32_t{1}}};
        // Writes the same text as a key; for the empty text the object is {"":1}, so an empty key
        // is kept and not dropped.
        EXPECT_EQ(Bytes(JSONScribant().ExportJSONRecord(&keyed, kUTF8)), "{" + c.utf8 + ":1}");
    }
}

TEST(JSONScribant, NumbersDatesAndListsKeepTheirKind) {
    struct Case {
        const char* name;
        Value value;
        std::string json;
    };
    // Floats are written with the fewest digits that give back the same float: 0.1f is "0.1",
    // though widened to double it would be 0.10000000149011612. A whole float loses its point, so
    // 4032.0f cannot be told from an integer in the output. JSON has no literal for NaN or
    // infinity, hence null. The date is compared with the value's own description, so the case
    // holds in whatever zone the test runs.
    const Case cases[] = {
        {"INT32_MIN", std::numeric_limits<std::int32_t>::min(), "-2147483648"},
        {"INT32_MAX", std::numeric_limits<std::int32_t>::max(), "2147483647"},
        {"zero", std::int32_t{0}, "0"},
        {"whole float", 4032.0f, "4032"},
        {"half", 0.5f, "0.5"},
        {"shortest that reads back", 0.1f, "0.1"},
        {"largest float", std::numeric_limits<float>::max(), "3.4028235e+38"},
        {"smallest subnormal", std::numeric_limits<float>::denorm_min(), "1e-45"},
        {"negative zero", -0.0f, "-0"},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), "null"},
        {"infinity", std::numeric_limits<float>::infinity(), "null"},
        {"minus infinity", -std::numeric_limits<float>::infinity(), "null"},
        {"date in its text form", May1st(), "\"" + Value(May1st()).description() + "\""},
        {"list", Value(Value::List{"a", std::int32_t{1}, 0.25f, Value(Value::List{})}), R"(["a",1,0.25,[]])"},
        {"dictionary", Value(Record{{"k", "v"}, {"n", std::int32_t{2}}}), R"({"k":"v","n":2})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JSONValue(c.value), c.json);
    }
}

TEST(JSONScribant, EncodingsOtherThanUTF8WriteASCIIAndUnsupportedOnesGiveNone) {
    const RecordList records = {Record{{"TitleKey", "Zoë \U0001F600"}, {"WidthKey", 0.5f}}};
    const std::string ascii = JSON(records, kASCII);
    EXPECT_EQ(ascii, "[\n{\"TitleKey\":\"Zo\\u00eb \\ud83d\\ude00\",\"WidthKey\":0.5}\n]\n");
    EXPECT_EQ(JSON(records, kLatin1), ascii);
    // The two outputs differ in bytes but must decode to the same document, which shows that the
    // escapes lose nothing.
    EXPECT_EQ(nlohmann::json::parse(ascii), nlohmann::json::parse(JSON(records, kUTF8)));

    // An unsupported encoding is refused in silence, unlike a text that is not UTF-8, which logs
    // one message. All three operations run under this one capture, so a message from any of them
    // fails the final check.
    const TestSupport::LogCapture log;
    for (const StringEncoding encoding : {0u, 2u, 30u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(encoding);
        EXPECT_EQ(JSON(records, encoding), "<none>");
        EXPECT_EQ(JSONValue(Value("x"), encoding), "<none>");
        EXPECT_EQ(Bytes(JSONScribant().ExportJSONRecord(&records[0], encoding)), "<none>");
    }
    EXPECT_TRUE(log.messages().empty());
}

// A text that is not UTF-8 cannot be a JSON string: the export fails as a property list's does.
TEST(JSONScribant, TextsThatAreNotUTF8FailTheExportWithOneLogMessage) {
    // The fields place and byte are the two varying parts of the log message; the rest of it is
    // put around them in the loop.
    struct Case {
        const char* name;
        Record bad;  // put third in the list
        std::string place;
        std::string byte;
    };
    const std::string prefix = "JSON cannot be written: ";
    // The byte reported is the one at which the bad sequence starts, not the one that breaks it:
    // "\xE2\x82" lacks its third byte and is reported as 0xE2. Items count from 1, both in the
    // list and inside a list value. A bad key is quoted in the message with its byte as \xFF and
    // its quote mark escaped. The literal "b\xFE" "d" is split because d is a hex digit and would
    // otherwise be read as part of the escape.
    const Case cases[] = {
        {"stray continuation byte", Record{{"TitleKey", "ok"}, {"CommentsKey", "caf\xA9"}},
         "the value of \"CommentsKey\" in item 3", "0xA9"},
        {"Latin-1 byte", Record{{"CommentsKey", "caf\xE9!"}}, "the value of \"CommentsKey\" in item 3", "0xE9"},
        {"0xFF", Record{{"TitleKey", "\xFF"}}, "the value of \"TitleKey\" in item 3", "0xFF"},
        {"overlong slash", Record{{"TitleKey", "\xC0\xAF"}}, "the value of \"TitleKey\" in item 3", "0xC0"},
        {"overlong three bytes", Record{{"TitleKey", "\xE0\x80\xAF"}}, "the value of \"TitleKey\" in item 3", "0xE0"},
        {"encoded surrogate", Record{{"TitleKey", "\xED\xA0\x80"}}, "the value of \"TitleKey\" in item 3", "0xED"},
        {"above U+10FFFF", Record{{"TitleKey", "\xF4\x90\x80\x80"}}, "the value of \"TitleKey\" in item 3", "0xF4"},
        {"cut short at the end", Record{{"TitleKey", "\xE2\x82"}}, "the value of \"TitleKey\" in item 3", "0xE2"},
        {"in a list item", Record{{"KeywordsKey", Value(Value::List{"fine", "b\xFE" "d"})}},
         "item 2 in the value of \"KeywordsKey\" in item 3", "0xFE"},
        {"in a key", Record{{"Ti\xFFtle\"", "fine"}}, "the key \"Ti\\xFFtle\\\"\" in item 3", "0xFF"},
    };
    const RecordList good = {Record{{"TitleKey", "Title"}}, Record{{"TitleKey", "first photo"}}};
    // The ASCII form has to decode each text to escape it and the UTF-8 form could copy it
    // through, so both are run to show that neither lets bad bytes past.
    for (const StringEncoding encoding : {kUTF8, kASCII}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " encoding " + std::to_string(encoding));
            // Starts from a fresh copy of the two good Records each time, which keeps the bad one
            // third and "item 3" true in every case.
            RecordList records = good;
            records.push_back(c.bad);
            // A good Record after the bad one shows that a failure in the middle of the list still
            // gives no buffer at all, not a shortened one.
            records.push_back(Record{{"TitleKey", "after"}});
            const std::string expected = prefix + c.place + " holds the byte " + c.byte + ", which is not valid UTF-8";

            // A new capture for each case, so the comparison with a one-element vector proves
            // exactly one message for this export.
            const TestSupport::LogCapture log;
            EXPECT_EQ(JSON(records, encoding), "<none>");
            EXPECT_EQ(log.messages(), std::vector<std::string>{expected});
        }
    }
}

// With no list around them the messages carry no "in item 3": a Record's message names just the
// key, and a lone value is called the top-level value. One capture covers both calls, so their
// order is checked as well.
TEST(JSONScribant, PerRecordAndPerValueFailuresNameWhatTheyWrite) {
    const Record record{{"TitleKey", "ok"}, {"CommentsKey", "caf\xE9"}};
    const Value value("caf\xE9");
    const JSONScribant exporter;
    const TestSupport::LogCapture log;
    EXPECT_EQ(Bytes(exporter.ExportJSONRecord(&record, kUTF8)), "<none>");
    EXPECT_EQ(Bytes(exporter.ExportJSONValue(&value, kUTF8)), "<none>");
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{
                  "JSON cannot be written: the value of \"CommentsKey\" holds the byte 0xE9, which is not valid UTF-8",
                  "JSON cannot be written: the top-level value holds the byte 0xE9, which is not valid UTF-8"}));
}

TEST(JSONScribant, NoLogMessageForAGoodExport) {
    const TestSupport::LogCapture log;
    EXPECT_TRUE(JSONScribant().ExportRecords({Record{{"TitleKey", "Zoë"}}}, kUTF8, false));
    EXPECT_TRUE(log.messages().empty());
}

// Python's json reads every value back, with its kind, its exact float and the instant of its date,
// from the UTF-8 and the ASCII form alike; NaN and other non-JSON constants are refused.
TEST(JSONScribant, PythonJsonReadsHostileValuesBack) {
    using nlohmann::json;
    if (!TestSupport::haveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
    // The NUL text gives its length, 11, so that the part after the NUL is kept. The last text is
    // U+FFFF, which JSON can carry although the property-list exporter refuses it.
    const std::vector<std::string> texts = {
        "", "\"", "\\", "\"\\\"", std::string("nul\x00 inside", 11), "\x01\x08\x0C\x1F\x7F", "tab\tline\ncr\r",
        "\u2028\u2029", "\U0001F600 \U00010000 \U0010FFFF", "Zoë & <friends>", "</script>", "\xEF\xBF\xBF",
    };
    // Negative zero is left out: "-0" is a JSON number that Python reads as the integer 0.
    const std::vector<float> floats = {
        0.0f, 0.1f, 0.5f, 4032.0f, 1e-7f, 16777217.0f, std::numeric_limits<float>::max(),
        std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::max(),
    };
    const std::vector<std::int32_t> integers = {std::numeric_limits<std::int32_t>::min(), -1, 0, 5,
                                                std::numeric_limits<std::int32_t>::max()};
    // Covers a fraction of a second, the epoch itself and an instant before it: 60 times 365 days
    // before May 2024 is 16 May 1964, 15 leap days short of 60 years, so its count is negative.
    const Foundation::Date dates[] = {May1st(), May1st() + std::chrono::microseconds{250000}, Foundation::Date{},
                                      May1st() - std::chrono::hours{24 * 365 * 60}};
    // Builds the same [kind, value] pair as the function typed in the Python script below; the
    // kind names in both places have to match.
    const auto typed = [](const std::string& kind, json value) { return json::array({kind, std::move(value)}); };

    // A header Record of labels, a Record of every kind, an empty Record; the expected rows as
    // [key, [kind, value]] pairs in Record order.
    Record header;
    Record photo;
    json expectedHeader = json::array();
    json expectedPhoto = json::array();
    // Extends both Records and both expected rows together, so their order agrees without further
    // care. Every call appends a pair to the expected rows, so each key must be new; the prefixes
    // "text ", "float ", "int " and "date " see to that.
    const auto add = [&](const std::string& key, Value value, json expected) {
        header.set(key, Value("label of " + key));
        expectedHeader.push_back(json::array({key, typed("str", "label of " + key)}));
        photo.set(key, std::move(value));
        expectedPhoto.push_back(json::array({key, std::move(expected)}));
    };
    // The text is part of the key too, so each hostile text is read back once as a key, once as a
    // value and once inside a header label.
    for (const std::string& text : texts) add("text " + text, Value(text), typed("str", text));
    for (std::size_t i = 0; i < floats.size(); ++i) {
        // Compares floats by their bits, so no decimal rounding can hide a difference: 0.5f is
        // expected as 0x3F000000.
        add("float " + std::to_string(i), Value(floats[i]), typed("float", std::bit_cast<std::uint32_t>(floats[i])));
    }
    for (const std::int32_t n : integers) add("int " + std::to_string(n), Value(n), typed("int", n));
    add("NaN", Value(std::numeric_limits<float>::quiet_NaN()), json::array({"null"}));
    add("infinity", Value(-std::numeric_limits<float>::infinity()), json::array({"null"}));
    for (std::size_t i = 0; i < std::size(dates); ++i) {
        // The raw tick count is compared with a count of microseconds from Python, so this relies
        // on the date type ticking in microseconds.
        add("date " + std::to_string(i), Value(dates[i]), typed("date", dates[i].time_since_epoch().count()));
    }
    // The array calls are needed: nlohmann would turn a plain braced list of pairs that each begin
    // with a string into an object.
    add("keywords", Value(Value::List{"a\"b", std::int32_t{7}, Value(Value::List{})}),
        typed("list", json::array({typed("str", "a\"b"), typed("int", 7), typed("list", json::array())})));
    const RecordList records = {header, photo, Record{}};
    const json expected = json::array({expectedHeader, expectedPhoto, json::array()});

    const TestSupport::TemporaryDirectory dir;
    const auto script = dir / "read.py";
    // The pairs hook returns each object as a list of pairs, which keeps the order of keys and
    // would show a repeated one. A string counts as a date only if it parses as ISO 8601 and
    // carries an offset, so no text in the list above may look like that. The integer division of
    // time differences is exact, where a float timestamp could be off by a microsecond.
    TestSupport::writeFile(
        script,
        "import datetime, json, struct, sys\n"
        "EPOCH = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)\n"
        "def refuse(name):\n"
        "    raise ValueError('not JSON: ' + name)\n"
        "def typed(v):\n"
        "    if v is None: return ['null']\n"
        "    if isinstance(v, list): return ['list', [typed(x) for x in v]]\n"
        "    if isinstance(v, float): return ['float', struct.unpack('<I', struct.pack('<f', v))[0]]\n"
        "    if isinstance(v, int): return ['int', v]\n"
        "    try:\n"
        "        d = datetime.datetime.fromisoformat(v)\n"
        "    except ValueError:\n"
        "        return ['str', v]\n"
        "    if d.tzinfo is None: return ['str', v]\n"
        "    return ['date', (d - EPOCH) // datetime.timedelta(microseconds=1)]\n"
        "with open(sys.argv[1], 'rb') as f:\n"
        "    text = f.read().decode('utf-8', 'strict')\n"
        "rows = json.loads(text, parse_constant=refuse, object_pairs_hook=lambda pairs: pairs)\n"
        "print(json.dumps([[[k, typed(v)] for k, v in row] for row in rows]))\n");
    for (const StringEncoding encoding : {kUTF8, kASCII}) {
        SCOPED_TRACE(encoding);
        const std::string bytes = JSON(records, encoding);
        ASSERT_NE(bytes, "<none>");
        if (encoding == kASCII) {
            for (const char c : bytes) ASSERT_LT(static_cast<unsigned char>(c), 0x80u);
        }
        const auto file = dir / "export.json";
        TestSupport::writeFile(file, bytes);
        // Joining stderr to the output puts a Python traceback into the message of the status
        // check below.
        const auto result = TestSupport::runCommand("python3 " + TestSupport::shellQuoted(script.string()) + " " +
                                                    TestSupport::shellQuoted(file.string()) + " 2>&1");
        ASSERT_EQ(result.status, 0) << result.output;
        json read = json::parse(result.output);
        // A whole float ("4032") reads back as a Python int; it names the same number.
        for (json& pair : read[1]) {
            // Only keys with the "float " prefix are converted, so an integer that came back as
            // the wrong kind is still caught. For 4032.0f Python reports ["int", 4032], which
            // becomes ["float", 0x457C0000], the bits of the float that was written.
            if (pair[0].get<std::string>().starts_with("float ") && pair[1][0] == "int") {
                const auto whole = static_cast<float>(pair[1][1].get<std::int64_t>());
                pair[1] = typed("float", std::bit_cast<std::uint32_t>(whole));
            }
        }
        EXPECT_EQ(read, expected);
    }
}

}  // namespace
