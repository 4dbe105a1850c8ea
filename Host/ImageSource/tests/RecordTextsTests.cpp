// A record's texts made fit for every export format: what changes, what stays, and what is said.
#include <gtest/gtest.h>

#include "ImageSource/RecordTexts.h"

namespace {

// Runs makeTextsXmlSafe on records whose title, comments or keywords hold bytes that XML or UTF-8
// rules out. The function rewrites the record in place and returns one sentence if anything
// changed, or an empty string if nothing did. Each case is tried in one field at a time and the
// whole record compared, so a change to a neighbouring field would show too.
TEST(RecordTexts, WhatXmlCannotCarryOrIsNotUtf8BecomesReplacementCharactersInEachTextButThePath) {
    const std::string replaced = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        std::string bytes, cleaned;
    };
    // Bytes that are not UTF-8 are replaced one by one: a cut sequence of two gives two marks, a
    // surrogate's three give three. U+FFFE is well-formed but barred from XML, so its three bytes
    // give a single mark. The text with a NUL needs its length of 10, or it would end at "nul".
    const Case cases[] = {
        {"plain", "plain"},
        {"Tab\tline\nreturn\r kept, \x7F and \xC2\x85 too", "Tab\tline\nreturn\r kept, \x7F and \xC2\x85 too"},
        {"\xC3\xBC \xE6\x9D\xB1 \xF0\x9F\x8C\x85", "\xC3\xBC \xE6\x9D\xB1 \xF0\x9F\x8C\x85"},
        {"Lake\x01shore", "Lake" + replaced + "shore"},
        {std::string("nul\0inside", 10), "nul" + replaced + "inside"},
        {"\x1B[31mred", replaced + "[31mred"},
        {"Z\xFCrich", "Z" + replaced + "rich"},
        {"cut \xE2\x82", "cut " + replaced + replaced},
        {"\xEF\xBF\xBE and \xEF\xBF\xBF", replaced + " and " + replaced},  // U+FFFE, U+FFFF
        {"\xED\xA0\x80", replaced + replaced + replaced},                  // a surrogate's bytes
    };
    // Holds both kinds of bad byte in every case, yet must come back unchanged and cause no
    // message.
    const std::string path = "/photos/\xFF\x01 not UTF-8.jpg";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const bool changes = c.bytes != c.cleaned;
        for (int field = 0; field < 3; ++field) {
            SCOPED_TRACE(field);
            ImageSource::PhotoRecord photo;
            photo.path = path;
            photo.title = field == 0 ? c.bytes : "title";
            photo.comments = field == 1 ? c.bytes : "comments";
            photo.keywords = {"first", field == 2 ? c.bytes : "second"};
            ImageSource::PhotoRecord expected = photo;
            (field == 0 ? expected.title : field == 1 ? expected.comments : expected.keywords[1]) = c.cleaned;

            const std::string said = ImageSource::makeTextsXmlSafe(photo);
            EXPECT_EQ(photo, expected);
            EXPECT_EQ(said.empty(), !changes) << said;
            if (changes) {
                EXPECT_NE(said.find("U+FFFD"), std::string::npos) << said;
            }
        }
    }
}

TEST(RecordTexts, OnePhotoIsOneSayingHoweverManyTextsChange) {
    ImageSource::PhotoRecord photo;
    photo.title = "a\x01";
    photo.comments = "b\x02";
    photo.keywords = {"c\x03", "d\xFF"};
    const std::string said = ImageSource::makeTextsXmlSafe(photo);
    EXPECT_EQ(said, "characters that XML cannot carry in its title, comments or keywords are replaced by U+FFFD");
    // Running the cleaning again must be harmless: U+FFFD is itself allowed in XML.
    ImageSource::PhotoRecord again = photo;
    EXPECT_EQ(ImageSource::makeTextsXmlSafe(again), "") << "cleaned texts stay as they are";
    EXPECT_EQ(again, photo);
}

}  // namespace
