// Reading events and tags, and putting them in the library's order.
#include "LibraryTables.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_set>

#include "ImageSource/PhotoLibrary.h"
#include "StoredValues.h"

namespace ShotwellLibrary {
namespace {

// Shotwell's trash flags: a photo's is 0x4, a video's 0x1 (Photo.vala, VideoSupport.vala).
constexpr std::string_view kPhotoOutsideTrash = "(COALESCE(flags, 0) & 4) = 0";
constexpr std::string_view kVideoOutsideTrash = "(COALESCE(flags, 0) & 1) = 0";

LibraryError readFailed(const std::string& where, const QueryFailure& failure) {
    return {LibraryError::Kind::ReadFailed, where + ": " + failure.message};
}

// What an event holds outside the trash: its photos, and the earliest exposure time of its photos
// and videos. Only events that hold something have one.
struct Contents {
    std::uint32_t photos = 0;
    std::optional<std::int64_t> firstExposure;
};

std::string contentsQuery(std::string_view table, std::string_view outsideTrash, bool zeroIsUnset) {
    const std::string exposed =
        zeroIsUnset ? "exposure_time IS NOT NULL AND exposure_time != 0" : "exposure_time IS NOT NULL";
    return "SELECT event_id, COUNT(*), MIN(CASE WHEN " + exposed + " THEN exposure_time END) FROM " +
           std::string(table) + " WHERE " + std::string(outsideTrash) + " GROUP BY event_id";
}

}  // namespace

Result<std::vector<Tag>> readTags(Statements& database, const std::string& where) {
    std::vector<Tag> tags;
    std::unordered_map<std::string, std::size_t> tagAt;
    const auto read = database.query("SELECT name, photo_id_list FROM TagTable ORDER BY id", [&](const Row& row) {
        const std::string_view path = tagPath(row.text(0).value_or(""));
        if (path.empty()) return;
        auto [at, added] = tagAt.try_emplace(std::string(path), tags.size());
        if (added) tags.push_back({std::string(path), std::string(tagName(path)), {}});
        auto& photos = tags[at->second].photos;
        for (const auto id : photoIdsOfList(row.text(1).value_or(""))) photos.push_back(id);
    });
    if (!read) return readFailed(where, read.error());
    for (auto& tag : tags) {
        // Lists hold each photo once; merged tags may list one twice.
        std::unordered_set<std::int64_t> seen;
        std::erase_if(tag.photos, [&](std::int64_t id) { return !seen.insert(id).second; });
    }
    std::sort(tags.begin(), tags.end(), [](const Tag& a, const Tag& b) { return ImageSource::pathBefore(a.path, b.path); });
    return tags;
}

namespace {

Result<LibraryTables> readTablesWith(Statements& database, const Schema& schema, const std::string& where) {
    LibraryTables tables;
    tables.schema = schema;
    std::unordered_map<std::int64_t, Contents> contents;
    const bool zeroIsUnset = zeroExposureIsUnset(schema.version);
    auto count = [&](bool photos) {
        return [&contents, photos](const Row& row) {
            Contents& event = contents[row.integer(0).value_or(-1)];
            if (photos) event.photos += static_cast<std::uint32_t>(row.integer(1).value_or(0));
            if (const auto first = row.integer(2); first && (!event.firstExposure || *first < *event.firstExposure))
                event.firstExposure = first;
        };
    };
    const auto photosRead = database.query(contentsQuery("PhotoTable", kPhotoOutsideTrash, zeroIsUnset), count(true));
    if (!photosRead) return readFailed(where, photosRead.error());
    if (schema.hasVideos) {
        const auto videosRead = database.query(contentsQuery("VideoTable", kVideoOutsideTrash, zeroIsUnset), count(false));
        if (!videosRead) return readFailed(where, videosRead.error());
    }

    struct Placed {
        Event event;
        std::optional<std::int64_t> firstExposure;
    };
    std::vector<Placed> placed;
    const auto eventsRead = database.query("SELECT id, name FROM EventTable", [&](const Row& row) {
        const auto id = row.integer(0);
        if (!id) return;
        // Shotwell does not show an event that holds nothing outside the trash.
        const auto held = contents.find(*id);
        if (held == contents.end()) return;
        Placed event{{*id, std::string(row.text(1).value_or("")), held->second.photos, 0}, held->second.firstExposure};
        if (event.event.name.empty() && event.firstExposure)
            event.event.name = localDay(*storedTime(event.firstExposure, false));
        if (event.event.name.empty()) event.event.name = "Event " + std::to_string(*id);
        placed.push_back(std::move(event));
    });
    if (!eventsRead) return readFailed(where, eventsRead.error());
    constexpr auto kNever = std::numeric_limits<std::int64_t>::max();
    std::sort(placed.begin(), placed.end(), [&](const Placed& a, const Placed& b) {
        const auto aTime = a.firstExposure.value_or(kNever), bTime = b.firstExposure.value_or(kNever);
        if (aTime != bTime) return aTime < bTime;
        return a.event.id < b.event.id;
    });
    for (auto& event : placed) {
        event.event.order = static_cast<std::uint32_t>(tables.events.size());
        tables.eventAt[event.event.id] = tables.events.size();
        tables.events.push_back(std::move(event.event));
    }

    auto tags = readTags(database, where);
    if (!tags) return tags.error();
    tables.tags = std::move(tags.value());
    return tables;
}

}  // namespace

Result<LibraryTables> readLibraryTables(Database& database, const Schema& schema, const std::string& where) {
    // Made again, from the start, when Shotwell wrote meanwhile.
    std::optional<Result<LibraryTables>> tables;
    const auto read = database.read([&](Statements& statements) -> QueryResult {
        tables.emplace(readTablesWith(statements, schema, where));
        return {};
    });
    if (!read) return readFailed(where, read.error());
    return std::move(*tables);
}

}  // namespace ShotwellLibrary
