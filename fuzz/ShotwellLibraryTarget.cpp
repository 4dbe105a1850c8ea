// Fuzz target: a Shotwell library made with Shotwell's own table statements and filled with the input's
// rows, then opened, listed and read through Library::openPhotos as an export reads it, the whole
// library and a selection, every answer of every photo checked against what the source promises.
//
// An input is a header, then rows until it ends (values as LibraryFuzzing.h reads them):
//   byte 0      bit 0: without VideoTable
//   byte 1      the schema version: below 224 one this reader knows (17 + byte % 8, the tables as that
//               version's upgrades leave them); else the value that follows (none for NULL)
//   byte 2      the length of the selection's bytes that follow (see readSelection), read once the
//               library is listed
//   rows        a byte picks the table (byte % 5: PhotoTable, EventTable, TagTable, VideoTable,
//               VersionTable), then a value per column
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "FuzzTargets.h"
#include "LibraryFuzzing.h"
#include "ShotwellLibrary/Library.h"
#include "ShotwellSchema.h"
#include "TestSupport/SqliteWriter.h"

namespace {

using FuzzTargets::Kind;

// The columns the reader may look at, of the tables it reads.
const FuzzTargets::Table kTables[] = {
    {"PhotoTable", {{"id", Kind::Id}, {"filename", Kind::Text}, {"width", Kind::Number}, {"height", Kind::Number},
                    {"timestamp", Kind::Time}, {"exposure_time", Kind::Time}, {"orientation", Kind::Number},
                    {"original_orientation", Kind::Number}, {"import_id", Kind::Time}, {"event_id", Kind::Id},
                    {"time_created", Kind::Time}, {"flags", Kind::Number}, {"rating", Kind::Number},
                    {"file_format", Kind::Number}, {"title", Kind::Text}, {"comment", Kind::Text}}},
    {"EventTable", {{"id", Kind::Id}, {"name", Kind::Text}, {"primary_photo_id", Kind::Id}, {"time_created", Kind::Time}}},
    {"TagTable", {{"id", Kind::Id}, {"name", Kind::Text}, {"photo_id_list", Kind::IdList}, {"time_created", Kind::Time}}},
    {"VideoTable", {{"id", Kind::Id}, {"filename", Kind::Text}, {"exposure_time", Kind::Time}, {"event_id", Kind::Id},
                    {"flags", Kind::Number}}},
    {"VersionTable", {{"id", Kind::Id}, {"schema_version", Kind::Number}, {"app_version", Kind::Text}}},
};

FuzzTargets::LibraryForm shotwellForm() {
    FuzzTargets::LibraryForm form;
    form.firstTime = 1'704'067'200;  // 2024-01-01, Unix seconds
    form.timeStep = 3600;
    // Photos as Shotwell lists them, and now and then a video, whose ids are no photo's.
    form.listEntry = [](std::int64_t id) {
        char entry[40];
        std::snprintf(entry, sizeof entry, "%s%016llx,", id == 7 ? "video-" : "thumb", static_cast<unsigned long long>(id));
        return std::string(entry);
    };
    return form;
}

// Shotwell's tables as the version read from the input leaves them, and that version.
void writeSchema(TestSupport::SqliteWriter& writer, FuzzTargets::LibraryInput& input, bool withVideos) {
    const std::uint8_t version = input.byte();
    const int known = ShotwellLibrary::kOldestSchemaVersion +
                      version % (ShotwellLibrary::kNewestSchemaVersion - ShotwellLibrary::kOldestSchemaVersion + 1);
    writer.executeAll(ShotwellTest::creationStatements(withVideos));
    writer.executeAll(ShotwellTest::upgradeStatements(ShotwellTest::kShotwell030SchemaVersion, known));
    if (version < 224) {
        writer.execute("INSERT INTO VersionTable (id, schema_version, app_version) VALUES (1, ?, '0.30.17')",
                       {std::int64_t{known}});
        return;
    }
    const FuzzTargets::Value stated = input.value(Kind::Number);
    if (std::holds_alternative<std::monostate>(stated.stored)) return;
    writer.execute(std::string("INSERT INTO VersionTable (id, schema_version) VALUES (1, ") + stated.placeholder + ")",
                   {stated.stored});
}

}  // namespace

int FuzzTargets::shotwellLibrary(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path path = FuzzTargets::scratchFolder() / "photo.db";
    LibraryInput input(data, size, shotwellForm());
    std::vector<std::uint8_t> selectionBytes;
    {
        TestSupport::SqliteWriter writer(path, true);
        writer.begin();
        const bool withVideos = (input.byte() & 1) == 0;
        writeSchema(writer, input, withVideos);
        for (std::uint8_t length = input.byte(); length > 0; --length) selectionBytes.push_back(input.byte());
        while (!input.atEnd()) {
            const auto [sql, values] = rowOf(kTables[input.byte() % std::size(kTables)], input);
            try {
                writer.execute(sql, values);
            } catch (const std::runtime_error&) {
                // A row the schema refuses (a repeated key, NULL where it may not be) Shotwell never wrote.
            }
        }
        writer.commit();
    }

    const std::string where = path.string();
    auto library = ShotwellLibrary::Library::open(path);
    if (!library) {
        expectLibraryError(library.error(), where);
        return 0;
    }
    LibraryInput selectionInput(selectionBytes.data(), selectionBytes.size(), shotwellForm());
    readLibrary(**library, where, selectionInput, '/', SourcePromises{-1, true});
    return 0;
}
