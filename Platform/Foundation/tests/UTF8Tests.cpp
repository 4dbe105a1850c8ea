// The UTF-8 module against the standard's table of well-formed sequences and XML 1.0's Char.
#include "Foundation/UTF8.h"

#include <gtest/gtest.h>

#include <string>

using namespace Foundation;

namespace {

std::string hex(std::string_view bytes) {
    std::string out;
    char buffer[4];
    for (unsigned char c : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", c);
        out += buffer;
    }
    return out;
}

}  // namespace

TEST(UTF8, DecodesExactlyTheWellFormedTable) {
    struct Case {
        std::string bytes;
        char32_t codePoint;  // for a well-formed sequence
        std::size_t length;  // 1 for an ill-formed one
        bool wellFormed;
    };
    const Case cases[] = {
        {std::string("\0", 1), 0, 1, true},
        {"\x7F", 0x7F, 1, true},
        {"\x80", 0, 1, false},  // a lone continuation byte
        {"\xBF", 0, 1, false},
        {"\xC0\x80", 0, 1, false},  // C0 and C1 begin only overlong forms
        {"\xC1\xBF", 0, 1, false},
        {"\xC2\x80", 0x80, 2, true},
        {"\xDF\xBF", 0x7FF, 2, true},
        {"\xC2\x7F", 0, 1, false},
        {"\xC2\xC0", 0, 1, false},
        {"\xE0\x9F\xBF", 0, 1, false},  // overlong U+07FF
        {"\xE0\xA0\x80", 0x800, 3, true},
        {"\xE1\x80\x80", 0x1000, 3, true},
        {"\xEC\xBF\xBF", 0xCFFF, 3, true},
        {"\xED\x80\x80", 0xD000, 3, true},
        {"\xED\x9F\xBF", 0xD7FF, 3, true},
        {"\xED\xA0\x80", 0, 1, false},  // U+D800, a surrogate
        {"\xED\xBF\xBF", 0, 1, false},  // U+DFFF
        {"\xEE\x80\x80", 0xE000, 3, true},
        {"\xEF\xBF\xBF", 0xFFFF, 3, true},
        {"\xE1\x80\xC0", 0, 1, false},  // a bad third byte
        {"\xF0\x8F\xBF\xBF", 0, 1, false},  // overlong U+FFFF
        {"\xF0\x90\x80\x80", 0x10000, 4, true},
        {"\xF3\xBF\xBF\xBF", 0xFFFFF, 4, true},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
        {"\xF4\x90\x80\x80", 0, 1, false},  // U+110000
        {"\xF1\x80\x80\x7F", 0, 1, false},  // a bad fourth byte
        {"\xF5\x80\x80\x80", 0, 1, false},  // F5 and up begin nothing
        {"\xF8\x88\x80\x80\x80", 0, 1, false},
        {"\xFF", 0, 1, false},
        {"\xC3", 0, 1, false},  // cut off at the end of the text
        {"\xE2\x82", 0, 1, false},
        {"\xF0\x9F\x8C", 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.bytes));
        const UTF8::Decoded got = UTF8::decode(c.bytes, 0);
        EXPECT_EQ(got.wellFormed, c.wellFormed);
        EXPECT_EQ(got.length, c.length);
        EXPECT_EQ(static_cast<std::uint32_t>(got.codePoint),
                  static_cast<std::uint32_t>(c.wellFormed ? c.codePoint : UTF8::kReplacementCharacter));
        EXPECT_EQ(UTF8::isValid(c.bytes), c.wellFormed && c.length == c.bytes.size());
    }
}

TEST(UTF8, DecodesInsideATextWithoutReadingPastIt) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC";
    EXPECT_EQ(static_cast<std::uint32_t>(UTF8::decode(text, 1).codePoint), 0xE9u);
    EXPECT_EQ(static_cast<std::uint32_t>(UTF8::decode(text, 3).codePoint), 0x20ACu);
    // A view cut inside a sequence: the bytes beyond it are not part of the text.
    EXPECT_FALSE(UTF8::decode(std::string_view(text).substr(0, 5), 3).wellFormed);
}

TEST(UTF8, FindsTheFirstInvalidByteAcrossWordBoundaries) {
    const std::string ascii = "0123456789abcdef";
    struct Case {
        std::string text;
        std::optional<std::size_t> firstInvalid;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {ascii + ascii, std::nullopt},
        {ascii + "\xC3\xA9" + ascii, std::nullopt},
        {"\xFF" + ascii, 0},
        {ascii.substr(0, 7) + "\x80" + ascii, 7},  // last byte of the first word
        {ascii.substr(0, 8) + "\x80" + ascii, 8},  // first byte of the second word
        {ascii + "\xE2\x82", 16},                  // cut off after whole words
        {ascii + "\xC3\xA9\xED\xA0\x80", 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.text));
        EXPECT_EQ(UTF8::firstInvalidByte(c.text), c.firstInvalid);
    }
}

TEST(UTF8, AppendsWhatDecodeReadsBack) {
    for (char32_t code : {U'\0', U'A', char32_t(0x7F), char32_t(0x80), char32_t(0x7FF), char32_t(0x800),
                          char32_t(0xD7FF), char32_t(0xE000), char32_t(0xFFFD), char32_t(0xFFFF),
                          char32_t(0x10000), char32_t(0x10FFFF)}) {
        SCOPED_TRACE(static_cast<std::uint32_t>(code));
        std::string out = "x";
        UTF8::append(out, code);
        const UTF8::Decoded back = UTF8::decode(out, 1);
        EXPECT_TRUE(back.wellFormed);
        EXPECT_EQ(back.length, out.size() - 1);
        EXPECT_EQ(static_cast<std::uint32_t>(back.codePoint), static_cast<std::uint32_t>(code));
    }
    for (char32_t code : {char32_t(0xD800), char32_t(0xDFFF), char32_t(0x110000), char32_t(0xFFFFFFFF)}) {
        std::string out;
        UTF8::append(out, code);
        EXPECT_EQ(out, "\xEF\xBF\xBD") << static_cast<std::uint32_t>(code);
    }
}

// Each byte that begins no well-formed sequence: replaced, read as Latin-1, or replaced with what
// XML cannot carry besides.
TEST(UTF8, StrayBytesAreReplacedOrReadAsLatin1) {
    struct Case {
        std::string bytes, repaired, asLatin1, xmlSafe;
    };
    const std::string nul("nul\0inside", 10);
    const Case cases[] = {
        {"plain", "plain", "plain", "plain"},
        {"Z\xC3\xBCrich", "Z\xC3\xBCrich", "Z\xC3\xBCrich", "Z\xC3\xBCrich"},
        {"Z\xFCrich", "Z\xEF\xBF\xBDrich", "Z\xC3\xBCrich", "Z\xEF\xBF\xBDrich"},
        // A Latin-1 name inside folders named in UTF-8: each part reads as it was meant.
        {"/Gr\xC3\xB6\xC3\x9F""e/caf\xE9.jpg", "/Gr\xC3\xB6\xC3\x9F""e/caf\xEF\xBF\xBD.jpg",
         "/Gr\xC3\xB6\xC3\x9F""e/caf\xC3\xA9.jpg", "/Gr\xC3\xB6\xC3\x9F""e/caf\xEF\xBF\xBD.jpg"},
        {"\xED\xA0\x80!", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!", "\xC3\xAD\xC2\xA0\xC2\x80!",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD", "cut \xC3\xA2\xC2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {nul, nul, nul, "nul\xEF\xBF\xBDinside"},
        {"tab\tbell\x07\xEF\xBF\xBE", "tab\tbell\x07\xEF\xBF\xBE", "tab\tbell\x07\xEF\xBF\xBE",
         "tab\tbell\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.bytes));
        EXPECT_EQ(UTF8::makeValid(c.bytes), c.repaired);
        EXPECT_EQ(UTF8::withStrayBytesAsLatin1(c.bytes), c.asLatin1);
        EXPECT_EQ(UTF8::xmlSafe(c.bytes), c.xmlSafe);
        EXPECT_FALSE(UTF8::findNonXMLText(UTF8::xmlSafe(c.bytes)));
    }
}

TEST(UTF8, XMLCharIsExactlyTheProduction) {
    struct Case {
        char32_t code;
        bool carried;
    };
    const Case cases[] = {
        {0x0, false},     {0x1, false},     {0x8, false},      {0x9, true},       {0xA, true},
        {0xB, false},     {0xC, false},     {0xD, true},       {0x1F, false},     {0x20, true},
        {0x7F, true},     {0xD7FF, true},   {0xD800, false},   {0xDFFF, false},   {0xE000, true},
        {0xFFFD, true},   {0xFFFE, false},  {0xFFFF, false},   {0x10000, true},   {0x10FFFF, true},
        {0x110000, false},
    };
    for (const Case& c : cases) EXPECT_EQ(UTF8::isXMLChar(c.code), c.carried) << static_cast<std::uint32_t>(c.code);
}

TEST(UTF8, FindsWhatXMLCannotHoldAndNamesIt) {
    const std::string word = "abcdefgh";
    struct Case {
        std::string text;
        std::optional<std::size_t> offset;
        std::string description;
    };
    const Case cases[] = {
        {"", std::nullopt, ""},
        {word + "\t\n\r" + word + "\xC3\xA9\xEF\xBF\xBD\xF4\x8F\xBF\xBF", std::nullopt, ""},
        {word + "\x01", 8, "U+0001, which XML 1.0 cannot carry"},
        {"abcdefg\x1F" + word, 7, "U+001F, which XML 1.0 cannot carry"},  // a control inside a word
        {std::string("x\0", 2), 1, "U+0000, which XML 1.0 cannot carry"},
        {word + "\xEF\xBF\xBE", 8, "U+FFFE, which XML 1.0 cannot carry"},
        {"\xEF\xBF\xBF", 0, "U+FFFF, which XML 1.0 cannot carry"},
        {word + "\xFF", 8, "the byte 0xFF, which is not valid UTF-8"},
        {"\xC3\xA9\xED\xA0\x80", 2, "the byte 0xED, which is not valid UTF-8"},
        {"\xC0\xAF", 0, "the byte 0xC0, which is not valid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.text));
        const std::optional<UTF8::NonXMLText> found = UTF8::findNonXMLText(c.text);
        ASSERT_EQ(found.has_value(), c.offset.has_value());
        if (!found) continue;
        EXPECT_EQ(found->offset, *c.offset);
        EXPECT_EQ(found->description(), c.description);
    }
    // Searching from an offset passes over what lies before it.
    EXPECT_EQ(UTF8::findNonXMLText("\x01" "a\x02", 1)->offset, 2u);
}

TEST(UTF8, OnOneLineEscapesControlsAndStrayBytesAndKeepsTheRest) {
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"", ""},
        {"Caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x8C\x85 \\ \"x\"", "Caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x8C\x85 \\ \"x\""},
        {"17\nrm -rf", "17\\nrm -rf"},
        {"a\r\tb", "a\\r\\tb"},
        {"\x1B[2J", "\\x1B[2J"},  // a terminal's escape sequence
        {std::string("x\0y", 3), "x\\x00y"},
        {"\x7F", "\\x7F"},
        {"\xC2\x85\xC2\x9B" "1m", "\\u0085\\u009B1m"},  // C1: a line end and a terminal's CSI
        {"\xC2\xA0", "\xC2\xA0"},                       // the first character past C1 stays
        {"\xFF\xC3", "\\xFF\\xC3"},                     // bytes that are not UTF-8
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},            // a surrogate's bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.text));
        EXPECT_EQ(UTF8::onOneLine(c.text), c.shown);
    }
}

TEST(UTF8, CountsAndCutsByCodePoint) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8C\x85\xFF" "b";  // a é € 🌅 0xFF b
    EXPECT_EQ(UTF8::codePointCount(text), 6u);
    EXPECT_EQ(UTF8::codePointCount(""), 0u);
    const std::size_t prefixes[] = {0, 1, 3, 6, 10, 11, 12, 12};
    for (std::size_t n = 0; n < std::size(prefixes); ++n) EXPECT_EQ(UTF8::prefixLength(text, n), prefixes[n]) << n;
}

// One rule for equal, sorted and lowered names: Unicode's simple mapping, beyond Latin-1 too, with
// each stray byte apart from every character.
TEST(UTF8, CaseIsIgnoredByOneRuleForComparingFoldingAndLowering) {
    struct Case {
        std::string first, second;
        int sign;
        std::string firstLowered;
    };
    const Case cases[] = {
        {"ABC", "abc", 0, "abc"},
        {"HÖHE", "höhe", 0, "höhe"},
        {"ÉCOLE", "école", 0, "école"},
        {"Œuvre", "œuvre", 0, "œuvre"},
        {"ŁÓDŹ", "łódź", 0, "łódź"},
        {"ΣΟΦΊΑ", "σοφία", 0, "σοφία"},
        {"abc", "ABCD", -1, "abc"},
        {"", "a", -1, ""},
        {"zz", "Ärger", -1, "zz"},
        // The simple mapping: ß stays one letter, after s.
        {"Straße", "STRASSE", 1, "straße"},
        // A stray byte is not the Latin-1 letter of its value, and it sorts after every letter.
        {"a\xFF", "a\xC3\xBF", 1, "a\xFF"},
        {"A\xC3", "a\xC3\x89", 1, "a\xC3"},
        {"\xFF", "\xFE", 1, "\xFF"},
        {"\xFFRAW", "\xFFraw", 0, "\xFFraw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.first) + "/ " + hex(c.second));
        const int compared = UTF8::compareIgnoringCase(c.first, c.second);
        EXPECT_EQ((compared > 0) - (compared < 0), c.sign);
        const int reversed = UTF8::compareIgnoringCase(c.second, c.first);
        EXPECT_EQ((reversed > 0) - (reversed < 0), -c.sign);
        EXPECT_EQ(UTF8::caseFolded(c.first) == UTF8::caseFolded(c.second), c.sign == 0);
        EXPECT_EQ(UTF8::lowercased(c.first), c.firstLowered);
    }
    EXPECT_EQ(UTF8::caseFolded("Aé\xFF").size(), 3u);
}
