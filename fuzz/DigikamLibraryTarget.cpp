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
//               ImageComments, Tags, ImageTags, TagProperties, Settings), then a value per column, as
//               LibraryFuzzing.h reads them
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "DigikamLibrary/DigikamLibrarySource.h"
#include "DigikamSchema.h"
#include "FuzzScratch.h"
#include "FuzzTargets.h"
#include "LibraryFuzzing.h"
#include "LibraryWriter.h"

namespace {

using FuzzTargets::Kind;
using FuzzTargets::LibraryInput;
using FuzzTargets::Value;

// The columns a library reader may look at, of the tables it reads.
const FuzzTargets::Table kTables[] = {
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
void insertRow(DigikamTest::DatabaseWriter& writer, const FuzzTargets::Table& table, LibraryInput& input) {
    // A later setting replaces an earlier one, so that rows can change the schema version.
    const char* conflict = std::strcmp(table.name, "Settings") == 0 ? "OR REPLACE" : "OR IGNORE";
    const auto [sql, values] = FuzzTargets::rowOf(table, input, conflict);
    try {
        writer.execute(sql, values);
    } catch (const std::runtime_error&) {
    }
}

DigikamLibrary::Selection readDigikamSelection(LibraryInput& input) {
    const std::uint8_t shape = input.byte();
    DigikamLibrary::Selection selection;
    selection.minimumRating = input.byte() % 7;
    for (int i = 0; i < (shape & 3); ++i) selection.albums.push_back({input.text(Kind::Text), (shape & 16) == 0});
    for (int i = 0; i < (shape >> 2 & 3); ++i) selection.tags.push_back(input.text(Kind::Text));
    selection.includeSubTags = (shape & 32) == 0;
    return selection;
}

void writeVersion(DigikamTest::DatabaseWriter& writer, LibraryInput& input) {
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

// digiKam answers a rejected photo's rating as 0.
constexpr FuzzTargets::SourcePromises kPromises{0, true};

}  // namespace

int FuzzTargets::digikamLibrary(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path path = FuzzTargets::scratchFolder() / "digikam4.db";
    static const Schema schema;
    LibraryInput input(data, size);
    DigikamLibrary::Selection selection;
    {
        const auto writer = DigikamTest::sqliteWriter(path);
        // Nothing here needs to survive a crash: no journal, no waiting for the disk.
        writer->execute("PRAGMA journal_mode = OFF");
        writer->execute("PRAGMA synchronous = OFF");
        writer->begin();
        for (const auto& statement : schema.statements) writer->execute(statement);
        writeVersion(*writer, input);
        selection = readDigikamSelection(input);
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
        everyPhoto = readEveryAnswer(**whole, 0, kPromises);
    else
        expectLibraryError(whole.error(), where);
    if (selection.albums.empty() && selection.tags.empty() && selection.minimumRating == 0) return 0;
    if (auto chosen = DigikamLibrary::DigikamLibrarySource::open(**library, selection)) {
        const std::size_t selected = readEveryAnswer(**chosen, selection.minimumRating, kPromises);
        expect(selected <= everyPhoto, "a selection of " + std::to_string(selected) + " photos of " +
                                           std::to_string(everyPhoto));
    } else {
        expectLibraryError(chosen.error(), where);
    }
    return 0;
}
