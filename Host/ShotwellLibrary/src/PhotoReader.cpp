// The photo statement, the keywords from the tags' lists, and the library's order.
#include "PhotoReader.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>

#include "Foundation/Log.h"
#include "Foundation/UTF8.h"
#include "ImageSource/Orientation.h"
#include "ImageSource/RecordTexts.h"
#include "StoredValues.h"

namespace ShotwellLibrary {
namespace {

// Photos outside Shotwell's trash (flag 0x4); the chosen events are bound as one JSON array, so
// that the statement stays the same whatever their number.
constexpr std::string_view kPhotoColumns =
    "SELECT id, filename, width, height, timestamp, exposure_time, orientation, import_id, event_id, rating,"
    " file_format, title, comment, time_created FROM PhotoTable WHERE (COALESCE(flags, 0) & 4) = 0";
// The one placeholder takes the whole array, and json_each turns it into a row per id. An empty
// array "[]" matches no photo, and a photo with a NULL event_id matches no array.
constexpr std::string_view kInEvents = " AND event_id IN (SELECT value FROM json_each(?))";

// Writes the comma by looking at the text so far: longer than the opening bracket means an id is
// already in it. {3, 7} gives "[3,7]", no ids give "[]".
std::string jsonArray(const std::vector<std::int64_t>& ids) {
    std::string array = "[";
    for (const auto id : ids) array += (array.size() > 1 ? "," : "") + std::to_string(id);
    return array + "]";
}

// A record with what the joining, sorting and filtering need but the record itself does not carry.
struct PhotoState {
    ImageSource::PhotoRecord photo;
    std::int64_t id = 0;
    std::uint32_t eventOrder = 0;
    std::int64_t exposureOrder = 0;
    bool tagged = false;  // carries a tag the selection asks for
};

}  // namespace

// Collects the rows and the tags inside one read, then joins them in memory: tags add keywords and
// mark photos, pointers to the marked photos are sorted, and the records are moved out in that
// order.
Result<std::vector<ImageSource::PhotoRecord>> readPhotos(Database& database, const LibraryTables& tables,
                                                         const ResolvedSelection& selection, const std::string& where) {
    auto failed = [&](const QueryFailure& failure) {
        return LibraryError{LibraryError::Kind::ReadFailed, where + ": " + failure.message};
    };
    const bool zeroIsUnset = zeroExposureIsUnset(tables.schema.version);
    std::vector<PhotoState> states;
    // Holds positions, not pointers, as states may move its elements while it grows.
    std::unordered_map<std::int64_t, std::size_t> stateAt;
    std::vector<Parameter> parameters;
    if (!selection.everyEvent) parameters.emplace_back(jsonArray(selection.events));
    const std::string sql = std::string(kPhotoColumns) + (selection.everyEvent ? "" : std::string(kInEvents));
    // The photos and their tags in one read, made again from the start when Shotwell wrote meanwhile.
    std::optional<LibraryError> tagsFailed;
    std::vector<Tag> tags;
    // The callback can run more than once, so each run must start by clearing what the last one
    // left. tags needs no clearing: a run either replaces it or sets tagsFailed, and then it is
    // not used.
    const auto read = database.read([&](Statements& statements) -> QueryResult {
        states.clear();
        stateAt.clear();
        tagsFailed.reset();
        const auto photosRead = statements.query(sql, parameters, [&](const Row& row) {
            const auto id = row.integer(0);
            const auto path = row.text(1);
            // Returning here skips the one row and is no failure: without an id no tag can find
            // the photo, and without a path there is no file.
            if (!id || !path || path->empty()) return;
            // Clamped while still 64 bits wide, so that no stored number changes its meaning in
            // the cast: 9 becomes 5, -7 becomes -1, and NULL counts as 0.
            const auto rating = static_cast<std::int32_t>(std::clamp<std::int64_t>(row.integer(9).value_or(0), -1, 5));
            if (rating < selection.minimumRating) return;

            PhotoState state;
            state.id = *id;
            ImageSource::PhotoRecord& photo = state.photo;
            photo.path = std::string(*path);
            photo.width = static_cast<float>(std::max<std::int64_t>(0, row.integer(2).value_or(0)));
            photo.height = static_cast<float>(std::max<std::int64_t>(0, row.integer(3).value_or(0)));
            const auto modified = storedTime(row.integer(4), true);
            const auto exposed = storedTime(row.integer(5), zeroIsUnset);
            photo.created = ImageSource::RecordedDate::of(exposed);
            photo.fileModified = modified;
            photo.hasTiffProperties = true;  // the library keeps the file's times for every photo
            photo.modified = ImageSource::RecordedDate::of(modified);
            const auto imported = storedTime(row.integer(7), true);
            // The import time falls back to time_created when import_id is NULL, 0 or outside the
            // years storedTime takes.
            photo.imported = ImageSource::RecordedDate::of(imported ? imported : storedTime(row.integer(13), true));
            photo.rotation = ImageSource::rotationForOrientation(row.integer(6).value_or(1));
            photo.rating = rating;
            photo.format = formatForCode(row.integer(10), photo.path);
            photo.title = std::string(row.text(11).value_or(""));
            photo.comments = std::string(withoutCharsetPrefix(row.text(12).value_or("")));

            // A NULL event is looked up as -1. A photo whose event is not in the tables gets the
            // greatest order and so comes after those of the listed events.
            const auto event = tables.eventAt.find(row.integer(8).value_or(-1));
            state.eventOrder = event == tables.eventAt.end() ? std::numeric_limits<std::uint32_t>::max()
                                                             : tables.events[event->second].order;
            // A photo without an exposure time sorts after the dated ones of its event.
            state.exposureOrder = exposed ? exposed->time_since_epoch().count() : std::numeric_limits<std::int64_t>::max();
            // Taken before push_back, when the size is still the position the new state will get.
            stateAt[state.id] = states.size();
            states.push_back(std::move(state));
        });
        if (!photosRead) return photosRead;
        // A failure here is a LibraryError, which the callback's QueryResult does not carry, so it
        // leaves through tagsFailed while the callback itself reports success.
        auto tagsRead = readTags(statements, where);
        if (tagsRead)
            tags = std::move(tagsRead.value());
        else
            tagsFailed = tagsRead.error();
        return {};
    });
    if (!read) return failed(read.error());
    if (tagsFailed) return *tagsFailed;

    for (const auto& tag : tags) {
        const bool chosen = !selection.anyTag && selection.tagPaths.contains(tag.path);
        for (const auto id : tag.photos) {
            const auto state = stateAt.find(id);
            // A tag may list photos that are in the trash or that the event or rating filter left
            // out.
            if (state == stateAt.end()) continue;
            // A name ending in "/" leaves an empty last level, which is no keyword.
            if (!tag.name.empty()) states[state->second].photo.keywords.push_back(tag.name);
            // Only marks the photo instead of filtering here, so that tags the selection does not
            // name still add their keywords to it.
            if (chosen) states[state->second].tagged = true;
        }
    }

    // Sorting pointers spares moving whole records about. They point into states, which must not
    // grow from here on.
    std::vector<PhotoState*> ordered;
    ordered.reserve(states.size());
    for (auto& state : states)
        if (selection.anyTag || state.tagged) ordered.push_back(&state);
    // Event, then exposure time, then path. The id settles what is still equal, as std::sort would
    // leave equal elements in no fixed order.
    std::sort(ordered.begin(), ordered.end(), [](const PhotoState* a, const PhotoState* b) {
        if (a->eventOrder != b->eventOrder) return a->eventOrder < b->eventOrder;
        if (a->exposureOrder != b->exposureOrder) return a->exposureOrder < b->exposureOrder;
        if (a->photo.path != b->photo.path) return a->photo.path < b->photo.path;
        return a->id < b->id;
    });
    std::vector<ImageSource::PhotoRecord> photos;
    photos.reserve(ordered.size());
    for (PhotoState* state : ordered) {
        // Shotwell stores what it was given: a title with a control character, a comment that is no UTF-8.
        // Cleaned first, as two tags may differ only in what is replaced.
        if (const std::string changed = ImageSource::makeTextsXmlSafe(state->photo); !changed.empty())
            Foundation::Log(Foundation::UTF8::onOneLine(state->photo.path + ": " + changed));
        auto& keywords = state->photo.keywords;
        // std::unique drops only neighbours that are equal, hence the sort. Doubles arise because
        // keywords are last levels: "Europe" and "places/Europe" both give "Europe".
        std::sort(keywords.begin(), keywords.end());
        keywords.erase(std::unique(keywords.begin(), keywords.end()), keywords.end());
        photos.push_back(std::move(state->photo));
    }
    return photos;
}

}  // namespace ShotwellLibrary
