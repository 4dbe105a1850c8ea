// The XHTML table exporter: table markup, escaping, the prologue and epilogue resources, and a
// document that xmllint reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Scribant/XHTMLScribant.h"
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
using scribant::test::FrameworkCopy;
using scribant::test::ScopedBundleSwap;

namespace {

// Exports Record lists as XHTML tables and compares the bytes with literal markup, with rows
// composed from the smaller operations, and with what xmllint reads back. A full export is
// prologue, table and epilogue, so a case first settles where the two resources come from: no
// bundle, an editable copy, a file manager that fails for one file, or the framework's own files.
// Such a replacement holds while its scoped object lives, and the exporter looks the resources up
// during the export, so the replacement must be in place before the call, not before the exporter
// is built.
constexpr StringEncoding kUTF8 = Foundation::kUTF8StringEncoding;

std::string Export(const RecordList& records, StringEncoding encoding = kUTF8) {
    return Bytes(XHTMLScribant().ExportRecords(records, encoding, false));
}

// Reads the expected bytes from the source tree, independently of the exporter. Without the
// variable it throws, because a path must not be built from a null pointer; an unreadable file
// throws through value().
std::string SourceResource(const std::string& name) {
    const char* source = std::getenv("GLEANERY_SOURCE_DIR");
    if (source == nullptr) throw std::runtime_error("GLEANERY_SOURCE_DIR is not set");
    return TestSupport::readFile(std::filesystem::path(source) / "Exporters" / "Resources" / name).value();
}

TEST(XHTMLScribant, WorkedExamplesWithoutResourceFiles) {
    // Without an argument the swap leaves no resources to be found, so the exports below are the
    // table alone and their sizes can be counted by hand.
    const ScopedBundleSwap gone;
    const std::string empty = Export({});
    EXPECT_EQ(empty, "<table>\n</table>\n");
    // 8 bytes for the opening line and 9 for the closing one, line feeds included.
    EXPECT_EQ(empty.size(), 17u);
    const std::string one = Export({Record{{"A", "a"}, {"B", "b"}}});
    EXPECT_EQ(one, "<table>\n\t<tr>\n\t\t<td>a</td>\n\t\t<td>b</td>\n\t</tr>\n</table>\n");
    // The 17 bytes of the empty table, 6 and 7 for the row's opening and closing lines, and 13 for
    // each of the two cells: two tabs, 4 for the tag, 1 letter, 5 for the closing tag and a line
    // feed.
    EXPECT_EQ(one.size(), 56u);
    // An empty Record keeps its row, so the number of rows equals the number of Records.
    EXPECT_EQ(Export({Record{}}), "<table>\n\t<tr>\n\t</tr>\n</table>\n");
    EXPECT_EQ(XHTMLScribant().ExportHTMLPrologue(), std::nullopt);
    EXPECT_EQ(XHTMLScribant().ExportHTMLEpilogue(), std::nullopt);
}

TEST(XHTMLScribant, CellsShowTheirTextAsText) {
    struct Case {
        Value value;
        std::string cell;  // between <td> and </td>
    };
    // Only &, < and > are replaced. Quotes stay, as a cell is element content and not an
    // attribute. An ampersand that already begins a reference is escaped again, so "&amp; already"
    // is shown to the reader with those very letters.
    const Case cases[] = {
        {Value("plain"), "plain"},
        {Value("<script>alert('x')</script>"), "&lt;script&gt;alert('x')&lt;/script&gt;"},
        {Value("Fish & Chips"), "Fish &amp; Chips"},
        {Value("&amp; already"), "&amp;amp; already"},
        {Value("a > b < c"), "a &gt; b &lt; c"},
        {Value("\"double\" 'single'"), "\"double\" 'single'"},
        {Value("line\nbreak\ttab"), "line\nbreak\ttab"},
        {Value("Zoë 写真"), "Zoë 写真"},
        {Value(""), ""},
        {Value(4032.0f), "4032"},
        {Value(std::int32_t{-2}), "-2"},
    };
    const XHTMLScribant xhtml;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(Bytes(xhtml.ExportHTMLTableField(&c.value, kUTF8)), "\t\t<td>" + c.cell + "</td>\n");
    }
}

TEST(XHTMLScribant, EachPieceIsConvertedOnItsOwn) {
    const Record record{{"A", "Zoë & co"}, {"B", "写真"}};
    const XHTMLScribant xhtml;
    // Escaping and conversion work together for a value: in Latin 1 ë is the byte EB beside an
    // escaped ampersand. In ASCII the one letter ë empties the whole cell, "&amp; co" included,
    // yet the cell's tags stay and the columns keep their places.
    EXPECT_EQ(Bytes(xhtml.ExportHTMLTableRecord(&record, Foundation::kISOLatin1StringEncoding)),
              "\t<tr>\n\t\t<td>Zo\xEB &amp; co</td>\n\t\t<td></td>\n\t</tr>\n");
    EXPECT_EQ(Bytes(xhtml.ExportHTMLTableRecord(&record, Foundation::kASCIIStringEncoding)),
              "\t<tr>\n\t\t<td></td>\n\t\t<td></td>\n\t</tr>\n");
}

TEST(XHTMLScribant, NoneForAMissingArgumentOrAnUnsupportedEncoding) {
    const XHTMLScribant xhtml;
    const Value value("v");
    const Record record{{"A", value}};
    EXPECT_EQ(xhtml.ExportHTMLTableField(nullptr, kUTF8), std::nullopt);
    EXPECT_EQ(xhtml.ExportHTMLTableRecord(nullptr, kUTF8), std::nullopt);
    // Field, row, table and full export all answer none. The full export must not fall back to the
    // prologue and epilogue alone.
    for (const StringEncoding encoding : {0u, 30u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(encoding);
        EXPECT_EQ(xhtml.ExportHTMLTableField(&value, encoding), std::nullopt);
        EXPECT_EQ(xhtml.ExportHTMLTableRecord(&record, encoding), std::nullopt);
        EXPECT_EQ(xhtml.ExportHTMLTable({record}, encoding), std::nullopt);
        EXPECT_EQ(xhtml.ExportRecords({record}, encoding, false), std::nullopt);
    }
}

RecordList VariedRecords() {
    using namespace std::chrono;
    // One second before the year ends in UTC, so zones east of it show a date in the next year.
    // The text is therefore compared only between export paths, not with a literal.
    const Foundation::Date date = sys_days{year{2023} / 12 / 31} + hours{23} + minutes{59} + seconds{59};
    return {
        Record{{"TitleKey", "Title"}, {"CreatedDateKey", "Created"}, {"HeightKey", "Height"}},
        Record{{"TitleKey", "<b>bold</b> & \"more\""}, {"CreatedDateKey", date}, {"HeightKey", 3024.0f}},
        Record{},
        Record{{"TitleKey", "Zoë 写真"}, {"KeywordsKey", Value(Value::List{Value("a<b"), Value("c")})}},
    };
}

// Builds the document upwards: cells into a row, rows into a table, the table into the full
// export, comparing with the matching operation at each level. Any faster path inside the exporter
// must keep giving these same bytes.
TEST(XHTMLScribant, DirectExportGivesTheBytesOfTheTableOperations) {
    const RecordList records = VariedRecords();
    const XHTMLScribant xhtml;
    for (const StringEncoding encoding : {kUTF8, Foundation::kISOLatin1StringEncoding, Foundation::kASCIIStringEncoding}) {
        SCOPED_TRACE(encoding);
        std::string rows;
        for (const Record& record : records) {
            std::string composed = "\t<tr>\n";
            for (const auto& entry : record) composed += Bytes(xhtml.ExportHTMLTableField(&entry.second, encoding));
            composed += "\t</tr>\n";
            const std::string row = Bytes(xhtml.ExportHTMLTableRecord(&record, encoding));
            EXPECT_EQ(row, composed);
            rows += row;
        }
        const std::string table = Bytes(xhtml.ExportHTMLTable(records, encoding));
        EXPECT_EQ(table, "<table>\n" + rows + "</table>\n");
        {
            // The exporter already exists when the bundle is swapped, yet its export must lose
            // both resources. The braces end the swap, so the next export finds the framework's
            // files again.
            const ScopedBundleSwap gone;
            EXPECT_EQ(Bytes(xhtml.ExportRecords(records, encoding, false)), table);
        }
        EXPECT_EQ(Bytes(xhtml.ExportRecords(records, encoding, false)),
                  Bytes(xhtml.ExportHTMLPrologue()) + table + Bytes(xhtml.ExportHTMLEpilogue()));
    }
}

TEST(XHTMLScribant, ResourcesAreTheFrameworksFilesCopiedUnchanged) {
    const XHTMLScribant xhtml;
    const std::string prologue = SourceResource("prologue.html");
    const std::string epilogue = SourceResource("epilogue.html");
    // The left side comes through the exporter and the right side from the source tree, so a
    // framework that holds an outdated copy of the file fails here.
    EXPECT_EQ(Bytes(xhtml.ExportHTMLPrologue()), prologue);
    EXPECT_EQ(Bytes(xhtml.ExportHTMLEpilogue()), epilogue);
    // The argument is the start of the resource's name: "pro" answers the same bytes as the
    // prologue operation. "mono" has no such file and gives none.
    EXPECT_EQ(Bytes(xhtml.ExportHTMLLogue("pro")), prologue);
    EXPECT_EQ(xhtml.ExportHTMLLogue("mono"), std::nullopt);
    EXPECT_EQ(Export({}), prologue + "<table>\n</table>\n" + epilogue);
}

// Answers for one file as configured; every other path is the real file system's.
class OneFileDouble : public Foundation::FileManager {
public:
    std::string fileName;
    // The three flags are independent, so a case can fail the existence check, the readability
    // check or the reading itself while the other two still succeed.
    bool exists = true;
    bool readable = true;
    bool opens = true;

    bool fileExistsAtPath(const std::filesystem::path& path) const override {
        return Mine(path) ? exists : FileManager::fileExistsAtPath(path);
    }
    bool isReadableFileAtPath(const std::filesystem::path& path) const override {
        return Mine(path) ? readable : FileManager::isReadableFileAtPath(path);
    }
    std::optional<Foundation::ByteBuffer> contentsAtPath(const std::filesystem::path& path) const override {
        // Does not consult exists or readable: with opens left true the real contents are handed
        // out. The cases for a missing or unreadable file thus pass only if the exporter heeds the
        // answers of those two checks. With opens false, the checks succeed and the read still
        // fails.
        if (Mine(path) && !opens) return std::nullopt;
        return FileManager::contentsAtPath(path);
    }

private:
    // Compares the last path component only, so the case need not know in which directory the
    // framework keeps its resources.
    bool Mine(const std::filesystem::path& path) const { return path.filename() == fileName; }
};

TEST(XHTMLScribant, AResourceThatCannotBeReadIsLeftOut) {
    struct Case {
        const char* name;
        const char* file;
        bool exists, readable, opens;
        bool prologueKept, epilogueKept;
    };
    // Losing one resource must not affect the other or the table. The last case fails everything
    // for a file that the export does not use, which shows that the double passes other paths
    // through to the real file system.
    const Case cases[] = {
        {"prologue missing", "prologue.html", false, true, true, false, true},
        {"prologue unreadable", "prologue.html", true, false, true, false, true},
        {"prologue cannot be opened", "prologue.html", true, true, false, false, true},
        {"epilogue unreadable", "epilogue.html", true, false, true, true, false},
        {"nothing wrong", "other.html", false, false, false, true, true},
    };
    const std::string table = "<table>\n\t<tr>\n\t\t<td>a</td>\n\t</tr>\n</table>\n";
    const std::string prologue = SourceResource("prologue.html");
    const std::string epilogue = SourceResource("epilogue.html");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneFileDouble files;
        files.fileName = c.file;
        files.exists = c.exists;
        files.readable = c.readable;
        files.opens = c.opens;
        // Declared after the double, so it is destroyed first and the double is never gone while
        // still installed.
        const scribant::test::ScopedFileManager seam(files);
        EXPECT_EQ(Export({Record{{"A", "a"}}}),
                  (c.prologueKept ? prologue : "") + table + (c.epilogueKept ? epilogue : ""));
    }
}

TEST(XHTMLScribant, ResourceBytesAreCopiedWhateverTheEncoding) {
    // Declared before the swap that points to it, so the copied files outlast the swap. Writing
    // into the copy leaves the framework's own resources as they were.
    FrameworkCopy copy;
    using namespace std::string_literals;
    // The s suffix keeps the bytes after the NUL; a plain literal would end the string there.
    // Neither E9 nor FF is valid UTF-8 in this place, so any attempt to decode the resource on its
    // way out would show up as a difference.
    const std::string prologue = "\xEF\xBB\xBF<!-- caf\xE9 -->\n\x00\xFF\r\n"s;  // BOM, Latin 1, NUL
    TestSupport::writeFile(copy.resource("prologue.html"), prologue);
    // An empty epilogue adds nothing, so the expected document ends with the table.
    TestSupport::writeFile(copy.resource("epilogue.html"), "");
    const ScopedBundleSwap swap(copy.path());
    for (const StringEncoding encoding : {kUTF8, Foundation::kISOLatin1StringEncoding, Foundation::kASCIIStringEncoding}) {
        SCOPED_TRACE(encoding);
        EXPECT_EQ(Export({Record{{"A", "a"}}}, encoding),
                  prologue + "<table>\n\t<tr>\n\t\t<td>a</td>\n\t</tr>\n</table>\n");
    }
}

TEST(XHTMLScribant, ResourcesAreReadAfreshAtEveryExport) {
    FrameworkCopy copy;
    const ScopedBundleSwap swap(copy.path());
    const XHTMLScribant xhtml;
    const RecordList records = {Record{{"A", "a"}}};
    // Taken from the table operation, which uses neither resource, so it stays valid while the
    // files change below.
    const std::string table = Bytes(xhtml.ExportHTMLTable(records, kUTF8));
    const std::string prologue = TestSupport::readFile(copy.resource("prologue.html")).value();
    const std::string epilogue = TestSupport::readFile(copy.resource("epilogue.html")).value();

    EXPECT_EQ(Bytes(xhtml.ExportRecords(records, kUTF8, false)), prologue + table + epilogue);
    // The same exporter has already read the old epilogue once. Its next export must show the
    // edited file, so contents must not be kept from one export to the next.
    TestSupport::writeFile(copy.resource("epilogue.html"), "<!-- edited -->\n</body>\n</html>\n");
    EXPECT_EQ(Bytes(xhtml.ExportRecords(records, kUTF8, false)),
              prologue + table + "<!-- edited -->\n</body>\n</html>\n");
    // With the prologue removed the document starts at the table and still has its epilogue.
    // Putting back an empty file gives the same bytes, so missing and empty cannot be told apart
    // in a full export.
    std::filesystem::remove(copy.resource("prologue.html"));
    EXPECT_EQ(Bytes(xhtml.ExportRecords(records, kUTF8, false)), table + "<!-- edited -->\n</body>\n</html>\n");
    TestSupport::writeFile(copy.resource("prologue.html"), "");
    EXPECT_EQ(Bytes(xhtml.ExportRecords(records, kUTF8, false)), table + "<!-- edited -->\n</body>\n</html>\n");
}

TEST(XHTMLScribant, XmllintReadsTheDocumentAndItsTexts) {
    if (!TestSupport::haveProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    // Texts that look like markup must come back as plain characters. XML forbids a literal ]]> in
    // character data, so that one is valid only because its > is escaped.
    const std::vector<std::string> texts = {
        "Title",
        "<script>alert('x')</script>",
        "Fish & Chips",
        "\"double\" and 'single'",
        "a > b < c",
        "&amp; &lt; literal",
        "Zoë Ñandú 写真",
        "]]> end of a section",
    };
    Record record;
    for (std::size_t i = 0; i < texts.size(); ++i) record.set("K" + std::to_string(i), Value(texts[i]));
    // The number gets a Record of its own, so the last cell lies in a second row and the cell
    // positions used below must run across rows.
    const auto bytes = XHTMLScribant().ExportRecords({record, Record{{"N", std::int32_t{42}}}}, kUTF8, false);
    ASSERT_TRUE(bytes);
    const TestSupport::TemporaryDirectory dir;
    const auto path = dir / "export.html";
    TestSupport::writeFile(path, bytes->view());
    const std::string file = TestSupport::shellQuoted(path.string());

    // For a well-formed document --noout leaves nothing to print, and sending errors to standard
    // output makes even a warning spoil the empty text expected here. With --nonet no document
    // type is fetched from the network.
    const auto check = TestSupport::runCommand("xmllint --noout --nonet " + file + " 2>&1");
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(check.output, "");
    // Matching by local name finds the element whatever namespace the document declares; a bare
    // name in XPath would match only elements without one.
    const auto title = TestSupport::runCommand(
        "xmllint --nonet --xpath \"string(//*[local-name()='title'])\" " + file);
    EXPECT_EQ(title.output, "Gleanery export\n");
    // One step more than there are texts, for the number in the second row: with eight texts it is
    // the ninth cell.
    for (std::size_t i = 0; i < texts.size() + 1; ++i) {
        const std::string expected = i < texts.size() ? texts[i] : "42";
        SCOPED_TRACE(expected);
        // The parentheses make the position count over the whole document; without them it would
        // count anew within each row. XPath positions start at 1, hence i + 1.
        const auto cell = TestSupport::runCommand("xmllint --nonet --xpath \"string((//*[local-name()='td'])[" +
                                                     std::to_string(i + 1) + "])\" " + file);
        EXPECT_EQ(cell.status, 0);
        EXPECT_EQ(cell.output, expected + "\n");  // xmllint ends its answer with a line feed
    }
    // The cell that holds script tags must be read as text, so the document has no element of that
    // name.
    const auto scripts = TestSupport::runCommand(
        "xmllint --nonet --xpath \"count(//*[local-name()='script'])\" " + file);
    EXPECT_EQ(scripts.output, "0\n");
}

TEST(XHTMLScribant, ATextXmlCannotCarryFailsTheExportWithOneLogMessage) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        const char* what;  // as the message names it
    };
    // The message names the first offender: with U+000B and U+000C in one text, only U+000B.
    // Characters that are well formed but barred by XML are named by code point, as EF BF BE is
    // U+FFFE. Malformed UTF-8 is named by the first byte of the broken sequence: ED for an encoded
    // surrogate, C0 for an overlong form, E5 for a sequence cut after two of its three bytes.
    const Case cases[] = {
        {"bad\x01text", "U+0001, which XML 1.0 cannot carry"},
        {"nul\0inside"s, "U+0000, which XML 1.0 cannot carry"},
        {"\x1F", "U+001F, which XML 1.0 cannot carry"},
        {"\x0B vertical tab, \x0C form feed", "U+000B, which XML 1.0 cannot carry"},
        {"a caption long enough to pass a few whole words first\x1B[0m", "U+001B, which XML 1.0 cannot carry"},
        {"\xEF\xBF\xBE", "U+FFFE, which XML 1.0 cannot carry"},
        {"end \xEF\xBF\xBF", "U+FFFF, which XML 1.0 cannot carry"},
        {"caf\xE9.jpg", "the byte 0xE9, which is not valid UTF-8"},
        {"Zo\xC3\xAB then \xFF", "the byte 0xFF, which is not valid UTF-8"},
        {"\xED\xA0\x80 surrogate", "the byte 0xED, which is not valid UTF-8"},
        {"\xC0\xAF overlong", "the byte 0xC0, which is not valid UTF-8"},
        {"cut \xE5\x86", "the byte 0xE5, which is not valid UTF-8"},
    };
    const XHTMLScribant xhtml;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bad value comes last: the Records before it are not written either.
        const RecordList records = {Record{{"TitleKey", "Title"}, {"CommentsKey", "Comments"}},
                                    Record{{"TitleKey", "fine"}, {"CommentsKey", "fine & good"}},
                                    Record{{"TitleKey", "fine"}, {"CommentsKey", Value(c.text)}}};
        // Items are counted from 1 and the Record of labels counts too, so the third Record is
        // item 3. The message names the key, not the label shown in the table.
        const std::string expected =
            "XHTML table cannot be written: the value of \"CommentsKey\" in item 3 holds " + std::string(c.what);
        // The value itself is checked, not its converted form. Latin 1 cannot carry U+FFFE and
        // would otherwise just leave the cell empty, but the export must fail in the same way.
        for (const StringEncoding encoding : {kUTF8, Foundation::kISOLatin1StringEncoding}) {
            SCOPED_TRACE(encoding);
            {
                // A new capture for each call, so the comparison with a list of one proves that
                // this export alone logged exactly one message.
                const TestSupport::LogCapture log;
                EXPECT_EQ(xhtml.ExportRecords(records, encoding, false), std::nullopt);
                EXPECT_EQ(log.messages(), std::vector<std::string>{expected});
            }
            {
                const TestSupport::LogCapture log;
                EXPECT_EQ(xhtml.ExportHTMLTable(records, encoding), std::nullopt);
                EXPECT_EQ(log.messages(), std::vector<std::string>{expected});
            }
            // The field and row operations know no item: they answer none and log nothing.
            const TestSupport::LogCapture log;
            const Value value(c.text);
            EXPECT_EQ(xhtml.ExportHTMLTableField(&value, encoding), std::nullopt);
            EXPECT_EQ(xhtml.ExportHTMLTableRecord(&records[2], encoding), std::nullopt);
            EXPECT_TRUE(log.messages().empty());
        }
    }
}

TEST(XHTMLScribant, CarriageReturnsAreCharacterReferences) {
    struct Case {
        std::string text;
        std::string cell;
    };
    // An XML reader turns a literal carriage return, alone or before a line feed, into a line
    // feed. Only a character reference survives, so "\r\n" is written as &#13; followed by the
    // line feed, which needs no reference.
    const Case cases[] = {
        {"\r", "&#13;"},
        {"crlf\r\nline", "crlf&#13;\nline"},
        {"a long first line of a caption\r\r<b>", "a long first line of a caption&#13;&#13;&lt;b&gt;"},
    };
    const XHTMLScribant xhtml;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        const Value value(c.text);
        EXPECT_EQ(Bytes(xhtml.ExportHTMLTableField(&value, kUTF8)), "\t\t<td>" + c.cell + "</td>\n");
    }
}

TEST(XHTMLScribant, XmllintReadsHostileButValidTextsBackUnchanged) {
    if (!TestSupport::haveProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    // Characters at the edges of what XML 1.0 allows: U+D7FF and U+E000 on either side of the
    // surrogates, U+FFFD just below the two barred values, and U+10FFFF at the end. U+007F and
    // U+0085 are control characters but permitted. These must pass unchanged, so a stricter check
    // in the exporter would fail here.
    const std::vector<std::string> texts = {
        "carriage\rreturn and crlf\r\n",
        "tab\tand\nline feed",
        "\x7F delete and \xC2\x85 next line",
        "\xEF\xBF\xBD replacement, \xEF\xBB\xBF byte-order mark, \xEF\xBF\xBC object",
        "\xF4\x8F\xBF\xBF last code point, \xF0\x9F\x93\xB7 camera",
        "\xED\x9F\xBF before the surrogates, \xEE\x80\x80 after them",
        "]]> &#13; &amp; <!-- not a comment --> <?pi?>",
        "\xC2\xA0non-breaking\xC2\xA0spaces",
    };
    Record record;
    for (std::size_t i = 0; i < texts.size(); ++i) record.set("K" + std::to_string(i), Value(texts[i]));
    const auto bytes = XHTMLScribant().ExportRecords({record}, kUTF8, false);
    ASSERT_TRUE(bytes);
    const TestSupport::TemporaryDirectory dir;
    const auto path = dir / "export.html";
    TestSupport::writeFile(path, bytes->view());
    const std::string file = TestSupport::shellQuoted(path.string());

    // Well-formedness is checked first, so that a document xmllint rejects is reported with its
    // own error text before the cells are compared.
    const auto check = TestSupport::runCommand("xmllint --noout --nonet " + file + " 2>&1");
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(check.output, "");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        // Reading a cell resolves its references, so the text "&#13;" typed in a value must come
        // back as those five characters, while a real carriage return must come back as one.
        const auto cell = TestSupport::runCommand("xmllint --nonet --xpath \"string((//*[local-name()='td'])[" +
                                                  std::to_string(i + 1) + "])\" " + file);
        EXPECT_EQ(cell.status, 0);
        EXPECT_EQ(cell.output, texts[i] + "\n");  // xmllint ends its answer with a line feed
    }
}

}  // namespace
