// The library targets' input and checks.
#include "LibraryFuzzing.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Foundation/UTF8.h"
#include "FuzzTargets.h"

namespace FuzzTargets {

// One byte steers each value. Below 192, three times in four, it gives a small, plausible value of
// the column's kind, so that ids from different tables often meet; from 192 up the kind is ignored
// and the value may be of another type or far out of range. With k = 13 an Id is 5, a Number 10, a
// Time thirteen steps after the first, an IdList one entry long and a Text the next 13 bytes.
Value LibraryInput::value(Kind kind) {
    const std::uint8_t k = byte();
    if (k < 192) {
        switch (kind) {
            case Kind::Id: return {std::int64_t{k % 8}};
            case Kind::Number: return {std::int64_t{k % 16 - 3}};
            case Kind::Time: return {mForm.firstTime + std::int64_t{k % 48} * mForm.timeStep};
            case Kind::IdList: {
                std::string list;
                // A form without listEntry yields an empty list and takes no further bytes from
                // the input.
                for (int i = 0; i < k % 4 && mForm.listEntry; ++i) list += mForm.listEntry(byte() % 8);
                return {list};
            }
            case Kind::Text: return {bytes(k % 64)};
        }
    }
    // The 64 values from 192 up fall evenly on the eight cases: 192 is NULL, 196 a REAL, 255 the
    // default.
    switch ((k - 192) % 8) {
        case 0: return {std::monostate{}};
        case 1: return {static_cast<std::int64_t>(littleEndian(8))};
        case 2: return {bytes(byte())};
        case 3: return {bytes(littleEndian(2))};
        // The two-byte length reaches texts of up to 65,535 bytes, where one byte stops at 255.
        case 4: return {bytes(byte()), "CAST(? AS REAL)"};
        // The bytes are bound as text and SQLite converts them, so the cast has to travel with the
        // value as its placeholder.
        case 5: return {bytes(byte()), "CAST(? AS BLOB)"};
        // Going through int32 keeps the sign: four bytes of 0xFF give -1, while the default case
        // stays within 0 to 65,535.
        case 6: return {static_cast<std::int64_t>(static_cast<std::int32_t>(littleEndian(4)))};
        default: return {static_cast<std::int64_t>(littleEndian(2))};
    }
}

// For use outside SQL: a number becomes its decimal digits, NULL an empty string, and the
// placeholder's cast is dropped.
std::string LibraryInput::text(Kind kind) {
    const Stored stored = value(kind).stored;
    if (const auto* number = std::get_if<std::int64_t>(&stored)) return std::to_string(*number);
    if (const auto* text = std::get_if<std::string>(&stored)) return *text;
    return {};
}

std::string LibraryInput::bytes(std::size_t length) {
    // A length beyond the input's end is cut to what is left, so mAt never passes mEnd.
    length = std::min(length, static_cast<std::size_t>(mEnd - mAt));
    std::string bytes(reinterpret_cast<const char*>(mAt), length);
    mAt += length;
    return bytes;
}

std::uint64_t LibraryInput::littleEndian(int bytes) {
    std::uint64_t number = 0;
    // Each byte is widened before the shift, which reaches 56 bits for the eighth. The bytes 0x34
    // 0x12 give 0x1234.
    for (int i = 0; i < bytes; ++i) number |= std::uint64_t{byte()} << (8 * i);
    return number;
}

// Columns, placeholders and values grow in step, so that the nth placeholder binds the nth value.
// An empty values marks the first column, which is why the push comes after both strings are
// extended. Input bytes reach the statement only as bound values, never as SQL text.
std::pair<std::string, std::vector<Stored>> rowOf(const Table& table, LibraryInput& input, const char* conflict) {
    std::string columns, placeholders;
    std::vector<Stored> values;
    for (const auto& [column, kind] : table.columns) {
        Value value = input.value(kind);
        columns += (values.empty() ? "" : ", ") + std::string(column);
        placeholders += (values.empty() ? "" : ", ") + std::string(value.placeholder);
        values.push_back(std::move(value.stored));
    }
    return {std::string("INSERT ") + conflict + " INTO " + table.name + " (" + columns + ") VALUES (" + placeholders + ")",
            std::move(values)};
}

ImageSource::LibrarySelection readSelection(LibraryInput& input, const std::vector<ImageSource::AlbumInfo>& albums,
                                            const std::vector<ImageSource::TagInfo>& tags) {
    // Bits 0-1 count the albums and 2-3 the tags; bits 4 and 5 leave out sub-albums and sub-tags;
    // bits 6 and 7 pick albums and tags from the listed ones instead of free text. 0x49 asks for
    // one listed album and two tags of free text.
    const std::uint8_t shape = input.byte();
    ImageSource::LibrarySelection selection;
    // From -1 to 6, so one above the highest rating is tried too.
    selection.minimumRating = input.byte() % 8 - 1;
    // The test for an empty list also keeps the modulo below from dividing by zero.
    const bool listedAlbums = (shape & 64) != 0 && !albums.empty();
    const bool listedTags = (shape & 128) != 0 && !tags.empty();
    for (int i = 0; i < (shape & 3); ++i)
        selection.albums.push_back({listedAlbums ? albums[input.byte() % albums.size()].path : input.text(Kind::Text),
                                    (shape & 16) == 0});
    for (int i = 0; i < (shape >> 2 & 3); ++i)
        selection.tags.push_back(listedTags ? tags[input.byte() % tags.size()].path : input.text(Kind::Text));
    selection.includeSubTags = (shape & 32) == 0;
    return selection;
}

// Paths are compared exactly, and a selection naming nothing passes. readLibrary uses this to tell
// whether a "not found" error can be justified.
bool namesListedOnly(const ImageSource::LibrarySelection& selection, const std::vector<ImageSource::AlbumInfo>& albums,
                     const std::vector<ImageSource::TagInfo>& tags) {
    for (const auto& album : selection.albums)
        if (std::none_of(albums.begin(), albums.end(), [&](const auto& listed) { return listed.path == album.path; }))
            return false;
    for (const auto& tag : selection.tags)
        if (std::none_of(tags.begin(), tags.end(), [&](const auto& listed) { return listed.path == tag; })) return false;
    return true;
}

void expectOneLine(const std::string& line, const std::string& what) {
    expect(!line.empty() && line.find_first_of("\r\n") == std::string::npos, what + " is not one line: \"" + line + "\"");
}

void expectLibraryError(const ImageSource::LibraryError& error, const std::string& where) {
    expectOneLine(error.message, "an error");
    expect(error.message.rfind(where + ": ", 0) == 0, "an error names no library: \"" + error.message + "\"");
}

void expectXmlText(const std::string& text, const std::string& what) {
    // The text is quoted after the fixed words because expect in FindingAbort.cpp takes the
    // message up to the first quote as the kind of fault.
    expect(Foundation::UTF8::isValid(text) && !Foundation::UTF8::findNonXMLText(text),
           what + " that XML cannot carry: \"" + Foundation::UTF8::onOneLine(text) + "\"");
}

namespace {

void readAnswers(ImageSource::HostedImageSource& source, std::uint32_t count, std::int32_t minimumRating,
                 const SourcePromises& promises) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto path = source.imagePathAtIndex(i);
        expect(path && !path->empty(), "a photo without a path");
        if (const auto title = source.imageTitleAtIndex(i)) expectXmlText(*title, "a title");
        (void)source.imageDateAtIndex(i);
        (void)source.imageTiffPropertiesAtIndex(i);
        if (const auto comments = source.imageCommentsAtIndex(i)) expectXmlText(*comments, "comments");
        const ExportHost::ImageSize size = source.imageSizeAtIndex(i);
        expect(std::isfinite(size.width) && std::isfinite(size.height) && size.width >= 0 && size.height >= 0,
               "a size of " + std::to_string(size.width) + " x " + std::to_string(size.height));
        const std::vector<std::string> keywords = source.imageKeywordsAtIndex(i);
        for (const auto& keyword : keywords) {
            expect(!keyword.empty(), "an empty keyword");
            expectXmlText(keyword, "a keyword");
        }
        // greater_equal finds a neighbour that is equal or smaller, so one pass checks both order
        // and repeats: "a", "b", "b" fails at the second "b". Without the order promise, a set
        // finds repeats anywhere.
        if (promises.keywordsInByteOrder)
            expect(std::adjacent_find(keywords.begin(), keywords.end(), std::greater_equal<>()) == keywords.end(),
                   "keywords out of order or repeated");
        else
            expect(std::set<std::string>(keywords.begin(), keywords.end()).size() == keywords.size(),
                   "a keyword repeated");
        const std::int32_t rating = source.imageRatingAtIndex(i);
        expect(rating >= promises.lowestRating && rating <= 5, "a rating of " + std::to_string(rating));
        // A minimum of 6 is held to 5 here, so photos rated 5 may answer it.
        expect(rating >= std::min(minimumRating, 5),
               "a rating of " + std::to_string(rating) + " selected for at least " + std::to_string(minimumRating));
        const double rotation = source.imageRotationAtIndex(i);
        expect(rotation == 0 || rotation == 90 || rotation == 180 || rotation == 270,
               "a rotation of " + std::to_string(rotation) + " degrees");
        (void)source.getExtensionForImageFormat(source.imageFormatAtIndex(i));
    }
    // The index just past the end must give empty answers, in a source without photos too.
    expect(!source.imagePathAtIndex(count) && source.imageKeywordsAtIndex(count).empty() &&
               source.imageRatingAtIndex(count) == 0,
           "an answer past the last photo");
}

}  // namespace

std::size_t readEveryAnswer(ImageSource::HostedImageSource& source, std::int32_t minimumRating,
                            const SourcePromises& promises) {
    // Checked before the cast, as a negative count would turn into a huge unsigned one.
    const std::int32_t count = source.imageCount();
    expect(count >= 0, "a count of " + std::to_string(count));
    const auto photos = static_cast<std::uint32_t>(count);
    readAnswers(source, photos, minimumRating, promises);
    ImageSource::HostAnswers recorded;
    recorded.recordedOnly = true;
    recorded.pathsAsText = true;
    recorded.warn = [](const std::string& warning) { expectOneLine(warning, "a warning"); };
    // The second pass repeats every check under the changed answers; the first has to come before,
    // since nothing sets them back.
    source.setAnswers(recorded);
    readAnswers(source, photos, minimumRating, promises);
    for (std::uint32_t i = 0; i < photos; ++i) {
        const auto path = source.imagePathAtIndex(i);
        expect(path && Foundation::UTF8::isValid(*path), "a path asked as text that is not UTF-8");
    }
    return photos;
}

void checkTags(const std::vector<ImageSource::TagInfo>& tags, char separator) {
    // With '|' as separator, the name "c" fits the path "a|b|c", but "b|c" does not.
    for (const auto& tag : tags)
        expect(tag.path.ends_with(tag.name) && tag.name.find(separator) == std::string::npos,
               "the tag \"" + tag.name + "\" at \"" + tag.path + "\"");
}

// The order matters: the listings come first because the selection may draw on them, and the whole
// library is read before the selection because its count is the upper limit for the selected
// photos.
void readLibrary(ImageSource::PhotoLibrary& library, const std::string& where, LibraryInput& selectionInput,
                 char tagSeparator, const SourcePromises& promises) {
    expect(library.description() == where, "the library named \"" + library.description() + "\"");
    auto albums = library.albums();
    if (!albums) expectLibraryError(albums.error(), where);
    auto tags = library.tags();
    if (tags)
        checkTags(*tags, tagSeparator);
    else
        expectLibraryError(tags.error(), where);

    // Stays 0 when the whole library is refused, so a selection that opens must then be empty.
    std::size_t everyPhoto = 0;
    if (auto whole = library.openPhotos({}))
        everyPhoto = readEveryAnswer(**whole, -1, promises);
    else
        expectLibraryError(whole.error(), where);

    // A failed listing counts as an empty one, which makes readSelection fall back to free text.
    const std::vector<ImageSource::AlbumInfo> listedAlbums = albums ? *albums : std::vector<ImageSource::AlbumInfo>{};
    const std::vector<ImageSource::TagInfo> listedTags = tags ? *tags : std::vector<ImageSource::TagInfo>{};
    const ImageSource::LibrarySelection selection = readSelection(selectionInput, listedAlbums, listedTags);
    if (auto chosen = library.openPhotos(selection)) {
        const std::size_t selected = readEveryAnswer(**chosen, selection.minimumRating, promises);
        expect(selected <= everyPhoto,
               "a selection of " + std::to_string(selected) + " photos of " + std::to_string(everyPhoto));
    } else {
        expectLibraryError(chosen.error(), where);
        const auto kind = chosen.error().kind;
        // "No such album" or "no such tag" is a broken promise only when both listings succeeded
        // and every selected name is in them; other errors are accepted.
        expect(!(albums && tags && namesListedOnly(selection, listedAlbums, listedTags) &&
                 (kind == ImageSource::LibraryError::Kind::NoSuchAlbum || kind == ImageSource::LibraryError::Kind::NoSuchTag)),
               "a listed album or tag not found: \"" + chosen.error().message + "\"");
    }
}

}  // namespace FuzzTargets
