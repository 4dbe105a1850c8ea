// Fuzz target: a darktable library (library.db and data.db) made from darktable's schema and filled with
// the input's rows, then opened, listed and read through Library::openPhotos as an export reads it, the
// whole library and a selection, every answer of every photo checked against what the source promises.
//
// An input is a header, then rows until it ends (values as LibraryFuzzing.h reads them):
//   byte 0      bit 0: without data.db
//   byte 1, 2   library.db's and data.db's schema versions: below 224 one this reader knows (35 + byte % 3,
//               3 + byte % 7); else the text value that follows (none for NULL)
//   byte 3      the length of the selection's bytes that follow (see readSelection), read once the
//               library is listed
//   rows        a byte picks the table (byte % 7: film_rolls, images, tagged_images, meta_data and
//               db_info of library.db; tags and db_info of data.db), then a value per column
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "DarktableLibrary/Library.h"
#include "DarktableSchema.h"
#include "FuzzScratch.h"
#include "FuzzTargets.h"
#include "LibraryFuzzing.h"
#include "LibraryWriter.h"
#include "TestSupport/SqliteWriter.h"

namespace {

using FuzzTargets::Kind;

// The columns the reader may look at, of the tables it reads; the first five are library.db's.
constexpr std::size_t kLibraryTables = 5;
const FuzzTargets::Table kTables[] = {
    {"film_rolls", {{"id", Kind::Id}, {"access_timestamp", Kind::Time}, {"folder", Kind::Text}}},
    {"images", {{"id", Kind::Id}, {"group_id", Kind::Id}, {"film_id", Kind::Id}, {"filename", Kind::Text},
                {"version", Kind::Number}, {"max_version", Kind::Number}, {"flags", Kind::Number},
                {"datetime_taken", Kind::Time}, {"orientation", Kind::Number}, {"width", Kind::Number},
                {"height", Kind::Number}, {"import_timestamp", Kind::Time}, {"change_timestamp", Kind::Time}}},
    {"tagged_images", {{"imgid", Kind::Id}, {"tagid", Kind::Id}, {"position", Kind::Number}}},
    {"meta_data", {{"id", Kind::Id}, {"key", Kind::Number}, {"value", Kind::Text}}},
    {"db_info", {{"key", Kind::Text}, {"value", Kind::Text}}},
    {"tags", {{"id", Kind::Id}, {"name", Kind::Text}, {"synonyms", Kind::Text}, {"flags", Kind::Number}}},
    {"db_info", {{"key", Kind::Text}, {"value", Kind::Text}}},
};

FuzzTargets::LibraryForm darktableForm() {
    FuzzTargets::LibraryForm form;
    form.firstTime = DarktableTest::darktableTime(2024, 1, 1, 0, 0, 0);
    form.timeStep = std::int64_t{3600} * 1'000'000;
    return form;
}

void writeVersion(TestSupport::SqliteWriter& writer, FuzzTargets::LibraryInput& input, int oldest, int newest) {
    const std::uint8_t version = input.byte();
    FuzzTargets::Value stated{std::to_string(oldest + version % (newest - oldest + 1))};
    if (version >= 224) stated = input.value(Kind::Text);
    if (std::holds_alternative<std::monostate>(stated.stored)) return;
    writer.execute(std::string("INSERT INTO db_info (key, value) VALUES ('version', ") + stated.placeholder + ")",
                   {stated.stored});
}

}  // namespace

int FuzzTargets::darktableLibrary(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path folder = FuzzTargets::scratchFolder() / "darktable";
    static const bool made = std::filesystem::create_directories(folder);
    (void)made;
    const std::filesystem::path libraryPath = folder / "library.db", dataPath = folder / "data.db";
    LibraryInput input(data, size, darktableForm());
    std::vector<std::uint8_t> selectionBytes;
    const bool withData = (input.byte() & 1) == 0;
    {
        TestSupport::SqliteWriter library(libraryPath, true), dataFile(dataPath, true);
        library.begin();
        dataFile.begin();
        library.executeAll(DarktableTest::libraryStatements());
        dataFile.executeAll(DarktableTest::dataStatements());
        writeVersion(library, input, DarktableLibrary::kOldestLibraryVersion, DarktableLibrary::kNewestLibraryVersion);
        writeVersion(dataFile, input, DarktableLibrary::kOldestDataVersion, DarktableLibrary::kNewestDataVersion);
        for (std::uint8_t length = input.byte(); length > 0; --length) selectionBytes.push_back(input.byte());
        while (!input.atEnd()) {
            const std::size_t table = input.byte() % std::size(kTables);
            const auto [sql, values] = rowOf(kTables[table], input, "OR REPLACE");
            try {
                (table < kLibraryTables ? library : dataFile).execute(sql, values);
            } catch (const std::runtime_error&) {
                // A row the schema refuses (NULL where it may not be, text for an id) darktable never wrote.
            }
        }
        library.commit();
        dataFile.commit();
    }
    if (!withData) std::filesystem::remove(dataPath);

    const std::string where = libraryPath.string();
    auto library = DarktableLibrary::Library::open(libraryPath);
    if (!library) {
        // A fault of data.db is told by its own name.
        const bool ofData = library.error().message.starts_with(dataPath.string() + ": ");
        expectLibraryError(library.error(), ofData ? dataPath.string() : where);
        return 0;
    }
    expect(withData, "a library without its data.db opened");
    LibraryInput selectionInput(selectionBytes.data(), selectionBytes.size(), darktableForm());
    readLibrary(**library, where, selectionInput, '|', SourcePromises{-1, false});
    return 0;
}
