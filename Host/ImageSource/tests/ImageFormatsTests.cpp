// The format table: every code and extension name each other, formats outside it by upper-case codes.
#include <gtest/gtest.h>

#include <set>

#include "ImageSource/ImageFormats.h"

namespace {

using ImageSource::extensionForFormat;
using ImageSource::formatForExtension;
using ImageSource::fourCharacterCode;

TEST(ImageFormats, EveryCodeOfTheTableAndItsExtensionNameEachOther) {
    std::set<ExportHost::ImageFormat> codes;
    std::set<std::string_view> extensions;
    for (const auto& entry : ImageSource::kImageFormats) {
        SCOPED_TRACE(std::string(entry.extension));
        EXPECT_EQ(formatForExtension(entry.extension), entry.code);
        EXPECT_EQ(extensionForFormat(entry.code), std::string(entry.extension));
        EXPECT_TRUE(codes.insert(entry.code).second) << "a code named twice";
        EXPECT_TRUE(extensions.insert(entry.extension).second) << "an extension named twice";
    }
    // The codes every source has always given, so that one host sees one code per format.
    EXPECT_EQ(formatForExtension("jpg"), 0x4A504547u);
    EXPECT_EQ(formatForExtension("x3f"), fourCharacterCode("X3F "));
    EXPECT_EQ(formatForExtension("heic"), fourCharacterCode("heic"));
}

TEST(ImageFormats, FormatsOutsideTheTableTakeTheirUpperCaseNameAndGiveItBack) {
    struct Case {
        std::string_view extension;
        ExportHost::ImageFormat code;  // 0: no code
    };
    const Case cases[] = {
        {"xcf", fourCharacterCode("XCF ")}, {"ab12", fourCharacterCode("AB12")}, {"q", fourCharacterCode("Q   ")},
        {"", 0},      {"abcde", 0},  // longer than a code holds
        {"XCF", 0},   {"x-f", 0},   {"x f", 0},   {"\xC3\xA9", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.extension));
        EXPECT_EQ(formatForExtension(c.extension), c.code);
        if (c.code != 0) {
            EXPECT_EQ(extensionForFormat(c.code), std::string(c.extension));
        }
    }
}

TEST(ImageFormats, ZeroAndCodesNoFormatHasNameNothing) {
    const ExportHost::ImageFormat codes[] = {
        0,
        fourCharacterCode("abcd"),  // lower case outside the table
        fourCharacterCode("A BC"),  // a space inside the name
        fourCharacterCode(" ABC"),
        fourCharacterCode("    "),
        0x12345678,
        0xFFFFFFFF,
    };
    for (const auto code : codes) EXPECT_EQ(extensionForFormat(code), std::nullopt) << std::hex << code;
}

// A file's name or path says its format by its last extension, in any case and by its synonyms; a
// dot in a folder's name or at a name's start is no extension.
TEST(ImageFormats, AFileNameSaysItsFormatByItsExtensionAndItsSynonyms) {
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {
        {"IMG_1.JPEG", "jpg"}, {"a.jfif", "jpg"},   {"/p/scan.TIF", "tiff"}, {"x.hif", "heic"},
        {"y.j2k", "jp2"},      {"b.tar.CR2", "cr2"}, {"/p.d/README", ""},     {".hidden", ""},
        {"a.", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImageSource::usualExtensionOfFile(c.name), c.extension);
        EXPECT_EQ(ImageSource::formatForFileName(c.name), formatForExtension(c.extension));
    }
}

}  // namespace
