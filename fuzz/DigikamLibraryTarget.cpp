// Fuzz target: a digiKam library made with digiKam's own schema and filled with the input's rows, then
// opened, listed and read through the source as an export reads it, the whole library and a
// selection, every answer of every photo checked against what the source promises.
//
// An input is a header, then rows until it ends; past its end every byte reads as 0.
//   byte 0      the schema version: below 224 one this reader knows (DBVersion and DBVersionRequired
//               6 + byte % 12, 6 to 17); else DBVersion is the value that follows (none for NULL)
//   selection   a byte: bits 0-1 how many albums, 2-3 how many tags, bit 4 without sub-albums, bit 5
//               without sub-tags; a byte: the minimum rating, byte % 7 (6 lies outside what a caller
//               may ask); then a value for each album's path and each tag
//   rows        a byte picks the table (byte % 9: AlbumRoots, Albums, Images, ImageInformation,
//               ImageComments, Tags, ImageTags, TagProperties, Settings), then a value per column
// A value starts with a byte k. Below 192 it is of the column's own kind: an id k % 8, a number
// k % 16 - 3, or a text of k % 64 bytes. From 192 on, whatever the column, (k - 192) % 8 picks
// NULL, a 64-bit integer (8 bytes follow, little-endian), a text of up to 255 bytes (a length byte
// first), a text of up to 65535 bytes (two length bytes), such a short text stored as REAL or as
// BLOB, a 32-bit integer, or an id of up to 65535 (two bytes).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "DigikamLibrary/DigikamLibrarySource.h"
#include "DigikamSchema.h"
#include "FuzzScratch.h"
#include "FuzzTargets.h"
#include "LibraryWriter.h"

namespace {

using DigikamTest::Stored;

/// A value and how its placeholder stores it: SQLite keeps REAL and BLOB values in columns of any kind.
struct Value {
    Stored stored;
    const char* placeholder = "?";
};

enum class Kind { Id, Number, Text };

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : mAt(data), mEnd(data + size) {}

    bool atEnd() const { return mAt == mEnd; }
    std::uint8_t byte() { return mAt == mEnd ? 0 : *mAt++; }

    Value value(Kind kind) {
        const std::uint8_t k = byte();
        if (k < 192) {
            switch (kind) {
                case Kind::Id: return {std::int64_t{k % 8}};
                case Kind::Number: return {std::int64_t{k % 16 - 3}};
                case Kind::Text: return {text(k % 64)};
            }
        }
        switch ((k - 192) % 8) {
            case 0: return {std::monostate{}};
            case 1: return {static_cast<std::int64_t>(littleEndian(8))};
            case 2: return {text(byte())};
            case 3: return {text(littleEndian(2))};
            case 4: return {text(byte()), "CAST(? AS REAL)"};
            case 5: return {text(byte()), "CAST(? AS BLOB)"};
            case 6: return {static_cast<std::int64_t>(static_cast<std::int32_t>(littleEndian(4)))};
            default: return {static_cast<std::int64_t>(littleEndian(2))};
        }
    }

    /// A value read as text, as a selection names albums and tags; a number as its digits, NULL as "".
    std::string text(Kind kind) {
        const Stored stored = value(kind).stored;
        if (const auto* number = std::get_if<std::int64_t>(&stored)) return std::to_string(*number);
        if (const auto* text = std::get_if<std::string>(&stored)) return *text;
        return {};
    }

private:
    std::string text(std::size_t length) {
        length = std::min(length, static_cast<std::size_t>(mEnd - mAt));
        std::string bytes(reinterpret_cast<const char*>(mAt), length);
        mAt += length;
        return bytes;
    }
    std::uint64_t littleEndian(int bytes) {
        std::uint64_t number = 0;
        for (int i = 0; i < bytes; ++i) number |= std::uint64_t{byte()} << (8 * i);
        return number;
    }

    const std::uint8_t* mAt;
    const std::uint8_t* mEnd;
};

struct Table {
    const char* name;
    std::vector<std::pair<const char*, Kind>> columns;
};

// The columns a library reader may look at, of the tables it reads.
const Table kTables[] = {
    {"AlbumRoots", {{"id", Kind::Id}, {"label", Kind::Text}, {"status", Kind::Number}, {"type", Kind::Number},
                    {"identifier", Kind::Text}, {"specificPath", Kind::Text}}},
    {"Albums", {{"id", Kind::Id}, {"albumRoot", Kind::Id}, {"relativePath", Kind::Text}, {"date", Kind::Text}}},
    {"Images", {{"id", Kind::Id}, {"album", Kind::Id}, {"name", Kind::Text}, {"status", Kind::Number},
                {"category", Kind::Number}, {"modificationDate", Kind::Text}}},
    {"ImageInformation", {{"imageid", Kind::Id}, {"rating", Kind::Number}, {"creationDate", Kind::Text},
                          {"digitizationDate", Kind::Text}, {"orientation", Kind::Number}, {"width", Kind::Number},
                          {"height", Kind::Number}, {"format", Kind::Text}}},
    {"ImageComments", {{"id", Kind::Id}, {"imageid", Kind::Id}, {"type", Kind::Number}, {"language", Kind::Text},
                       {"author", Kind::Text}, {"comment", Kind::Text}}},
    {"Tags", {{"id", Kind::Id}, {"pid", Kind::Id}, {"name", Kind::Text}}},
    {"ImageTags", {{"imageid", Kind::Id}, {"tagid", Kind::Id}}},
    {"TagProperties", {{"tagid", Kind::Id}, {"property", Kind::Text}, {"value", Kind::Text}}},
    {"Settings", {{"keyword", Kind::Text}, {"value", Kind::Text}}},
};

// digiKam's statements, read from its dbconfig.xml once.
struct Schema {
    std::vector<std::string> statements = DigikamTest::creationStatements(DigikamTest::Dialect::Sqlite);
};

// One row; a row the schema refuses (a repeated key, NULL where it may not be, text for an id) is
// left out, as digiKam would never have written it.
void insertRow(DigikamTest::DatabaseWriter& writer, const Table& table, Input& input) {
    std::string columns, placeholders;
    std::vector<Stored> values;
    for (const auto& [column, kind] : table.columns) {
        Value value = input.value(kind);
        columns += (values.empty() ? "" : ", ") + std::string(column);
        placeholders += (values.empty() ? "" : ", ") + std::string(value.placeholder);
        values.push_back(std::move(value.stored));
    }
    // A later setting replaces an earlier one, so that rows can change the schema version.
    const char* conflict = std::strcmp(table.name, "Settings") == 0 ? "OR REPLACE" : "OR IGNORE";
    try {
        writer.execute(std::string("INSERT ") + conflict + " INTO " + table.name + " (" + columns + ") VALUES (" +
                           placeholders + ")",
                       values);
    } catch (const std::runtime_error&) {
    }
}

DigikamLibrary::Selection readSelection(Input& input) {
    const std::uint8_t shape = input.byte();
    DigikamLibrary::Selection selection;
    selection.minimumRating = input.byte() % 7;
    for (int i = 0; i < (shape & 3); ++i) selection.albums.push_back({input.text(Kind::Text), (shape & 16) == 0});
    for (int i = 0; i < (shape >> 2 & 3); ++i) selection.tags.push_back(input.text(Kind::Text));
    selection.includeSubTags = (shape & 32) == 0;
    return selection;
}

void writeVersion(DigikamTest::DatabaseWriter& writer, Input& input) {
    const std::uint8_t version = input.byte();
    if (version < 224) {
        constexpr int kKnown = DigikamLibrary::kNewestSchemaVersion - DigikamLibrary::kOldestSchemaVersion + 1;
        const std::string known = std::to_string(DigikamLibrary::kOldestSchemaVersion + version % kKnown);
        writer.insert("Settings", {"keyword", "value"}, {{"DBVersion", known}, {"DBVersionRequired", known}});
        return;
    }
    const Value stated = input.value(Kind::Text);
    if (std::holds_alternative<std::monostate>(stated.stored)) return;
    writer.execute(std::string("INSERT INTO Settings (keyword, value) VALUES ('DBVersion', ") + stated.placeholder + ")",
                   {stated.stored});
}

void expectOneLine(const std::string& line, const std::string& what) {
    FuzzTargets::expect(!line.empty() && line.find_first_of("\r\n") == std::string::npos,
                        what + " is not one line: \"" + line + "\"");
}

void expectLibraryError(const DigikamLibrary::LibraryError& error, const std::string& where) {
    expectOneLine(error.message, "an error");
    FuzzTargets::expect(error.message.rfind(where + ": ", 0) == 0, "an error names no library: \"" + error.message + "\"");
}

// Every answer for every photo, and past the last one; the number of photos.
std::size_t readEveryAnswer(ExportHost::ExportImageSource& source, std::int32_t minimumRating) {
    using FuzzTargets::expect;
    const std::int32_t count = source.imageCount();
    expect(count >= 0, "a count of " + std::to_string(count));
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(count); ++i) {
        const auto path = source.imagePathAtIndex(i);
        expect(path && !path->empty(), "a photo without a path");
        (void)source.imageTitleAtIndex(i);
        (void)source.imageDateAtIndex(i);
        (void)source.imageTiffPropertiesAtIndex(i);
        (void)source.imageCommentsAtIndex(i);
        const ExportHost::ImageSize size = source.imageSizeAtIndex(i);
        expect(std::isfinite(size.width) && std::isfinite(size.height) && size.width >= 0 && size.height >= 0,
               "a size of " + std::to_string(size.width) + " x " + std::to_string(size.height));
        const std::vector<std::string> keywords = source.imageKeywordsAtIndex(i);
        expect(std::adjacent_find(keywords.begin(), keywords.end(), std::greater_equal<>()) == keywords.end(),
               "keywords out of order or repeated");
        const std::int32_t rating = source.imageRatingAtIndex(i);
        expect(rating >= 0 && rating <= 5, "a rating of " + std::to_string(rating));
        expect(rating >= std::min(minimumRating, 5), "a rating of " + std::to_string(rating) + " selected for at least " +
                                                          std::to_string(minimumRating));
        const double rotation = source.imageRotationAtIndex(i);
        expect(rotation == 0 || rotation == 90 || rotation == 180 || rotation == 270,
               "a rotation of " + std::to_string(rotation) + " degrees");
        (void)source.getExtensionForImageFormat(source.imageFormatAtIndex(i));
    }
    const auto past = static_cast<std::uint32_t>(count);
    expect(!source.imagePathAtIndex(past) && source.imageKeywordsAtIndex(past).empty() &&
               source.imageRatingAtIndex(past) == 0,
           "an answer past the last photo");
    return static_cast<std::size_t>(count);
}

}  // namespace

int FuzzTargets::digikamLibrary(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path path = FuzzTargets::scratchFolder() / "digikam4.db";
    static const Schema schema;
    Input input(data, size);
    DigikamLibrary::Selection selection;
    {
        const auto writer = DigikamTest::sqliteWriter(path);
        // Nothing here needs to survive a crash: no journal, no waiting for the disk.
        writer->execute("PRAGMA journal_mode = OFF");
        writer->execute("PRAGMA synchronous = OFF");
        writer->begin();
        for (const auto& statement : schema.statements) writer->execute(statement);
        writeVersion(*writer, input);
        selection = readSelection(input);
        while (!input.atEnd()) insertRow(*writer, kTables[input.byte() % std::size(kTables)], input);
        writer->commit();
    }

    const DigikamLibrary::LibraryLocation location = DigikamLibrary::SqliteLocation{path};
    const std::string where = DigikamLibrary::describe(location);
    DigikamLibrary::LibraryOptions options;
    options.warn = [](const std::string& warning) { expectOneLine(warning, "a warning"); };
    auto library = DigikamLibrary::Library::open(location, options);
    if (!library) {
        expectLibraryError(library.error(), where);
        return 0;
    }
    if (const auto albums = (*library)->albums(); !albums) expectLibraryError(albums.error(), where);
    if (const auto tags = (*library)->tags()) {
        for (const auto& tag : *tags)
            expect(tag.path.ends_with(tag.name), "the tag \"" + tag.name + "\" at \"" + tag.path + "\"");
    } else {
        expectLibraryError(tags.error(), where);
    }

    std::size_t everyPhoto = 0;
    if (auto whole = DigikamLibrary::DigikamLibrarySource::open(**library))
        everyPhoto = readEveryAnswer(**whole, 0);
    else
        expectLibraryError(whole.error(), where);
    if (selection.albums.empty() && selection.tags.empty() && selection.minimumRating == 0) return 0;
    if (auto chosen = DigikamLibrary::DigikamLibrarySource::open(**library, selection)) {
        const std::size_t selected = readEveryAnswer(**chosen, selection.minimumRating);
        expect(selected <= everyPhoto, "a selection of " + std::to_string(selected) + " photos of " +
                                           std::to_string(everyPhoto));
    } else {
        expectLibraryError(chosen.error(), where);
    }
    return 0;
}
