// The .strings parser.
#include "Foundation/StringTable.h"

#include <gtest/gtest.h>

namespace {

using Foundation::parseStringTable;
using Foundation::StringTable;

// Runs parseStringTable over tables of cases, one test for texts that must parse and one for texts
// that must be refused. A good text has to give exactly the expected StringTable; a malformed one
// has to give no table and one exact message with its line number. Each case gets a fresh error
// string, so no message carries over from the case before. The cases share no state and their
// order does not matter.
TEST(StringTableTest, ParsesEntriesCommentsAndEscapes) {
    struct Case {
        const char* name;
        std::string text;
        StringTable expected;
    };
    // The raw literals hand backslashes to the parser untouched, while in the ordinary ones C++
    // has already resolved them. In the Unicode case the pair D83D DE00 must join into U+1F600,
    // the bytes F0 9F 98 80.
    const Case cases[] = {
        {"empty", "", {}},
        {"only comments", "/* a */ // b\n/* multi\nline */", {}},
        {"plain", "\"CopyKey\" = \"Copy\";", {{"CopyKey", "Copy"}}},
        {"spacing and comments between tokens",
         "/* head */\n  \"A\"/*x*/=//y\n\"1\" ;\n\"B\"=\"2\";// tail",
         {{"A", "1"}, {"B", "2"}}},
        {"escapes", R"("K" = "q\"b\\n\nt\tr\r";)", {{"K", "q\"b\\n\nt\tr\r"}}},
        {"escaped quote in key", R"("a\"b" = "v";)", {{"a\"b", "v"}}},
        {"other escapes stand for themselves", R"("K" = "Don\'t";)", {{"K", "Don't"}}},
        {"unicode escapes", R"("K" = "\U00e9\u20AC\UD83D\UDE00";)", {{"K", "é€\xF0\x9F\x98\x80"}}},
        {"raw UTF-8 and line breaks inside strings", "\"Ä\" = \"zwei\nZeilen\";", {{"Ä", "zwei\nZeilen"}}},
        {"comment markers inside strings", R"("K" = "/* not */ // either";)", {{"K", "/* not */ // either"}}},
        {"byte-order mark", "\xEF\xBB\xBF\"K\" = \"v\";", {{"K", "v"}}},
        {"later entry wins", "\"K\" = \"1\"; \"K\" = \"2\";", {{"K", "2"}}},
        {"empty key and value", "\"\" = \"\";", {{"", ""}}},
    };
    for (const Case& c : cases) {
        std::string error;
        std::optional<StringTable> table = parseStringTable(c.text, &error);
        // This has to be an ASSERT, because the next check dereferences the optional.
        ASSERT_TRUE(table.has_value()) << c.name << ": " << error;
        EXPECT_EQ(*table, c.expected) << c.name;
    }
}

TEST(StringTableTest, MalformedTextNamesTheLine) {
    struct Case {
        std::string text;
        const char* expectedError;
    };
    const Case cases[] = {
        {"\"K\" = \"v\"", "line 1: expected \";\" after the value"},
        {"\"A\" = \"1\";\n\"K\" \"v\";", "line 2: expected \"=\" after the key"},
        {"\"A\" = \"1\";\n\n\"K\" = v;", "line 3: expected a quoted value after \"=\""},
        {"K = \"v\";", "line 1: expected a quoted key"},
        {"\"A\" = \"1\";\n\"K\" = \"open\n;", "line 2: unterminated string"},
        {"\"A\" = \"1\";\n/* open\n\n", "line 2: unterminated comment"},
        {"\"K\" = \"\\U12\";", "line 1: \\U needs four hexadecimal digits"},
        {"\"K\" = \"\\UD83D\";", "line 1: \\U escape holds a lone high surrogate"},
        {"\"K\" = \"\\UDE00\";", "line 1: \\U escape holds a lone low surrogate"},
        {"\"K\" = \"v\\", "line 1: unterminated string"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseStringTable(c.text, &error).has_value()) << c.text;
        EXPECT_EQ(error, c.expectedError) << c.text;
    }
    EXPECT_FALSE(parseStringTable("\"K\" =").has_value());  // no error text asked for
}

}  // namespace
