// The photo queries (images, then the tags they carry, then their title and description), and the
// records made of what they read.
#include "PhotoReader.h"

#include <algorithm>
#include <unordered_map>

#include "Foundation/Log.h"
#include "Foundation/UTF8.h"
#include "ImageSource/ImageFormats.h"
#include "ImageSource/RecordTexts.h"
#include "StoredValues.h"

namespace DarktableLibrary {
namespace {

// meta_data keys: darktable numbers its metadata fields creator, publisher, title, description, …
constexpr std::int64_t kTitleKey = 2;
constexpr std::int64_t kDescriptionKey = 3;

constexpr std::string_view kImageColumns =
    "SELECT i.id, i.film_id, i.filename, i.version, i.flags, i.datetime_taken, i.orientation, i.width, i.height,"
    " i.import_timestamp FROM main.images i";
constexpr std::string_view kTagColumns = "SELECT ti.imgid, ti.tagid FROM main.tagged_images ti";
constexpr std::string_view kMetadataColumns = "SELECT m.id, m.key, m.value, m.rowid FROM main.meta_data m";
// What the tags and texts need of their images, when the selection filters them.
constexpr std::string_view kTagImages = " JOIN main.images i ON i.id = ti.imgid";
constexpr std::string_view kMetadataImages = " JOIN main.images i ON i.id = m.id";

// The statements are fixed text; only the number of "?" placeholders follows the selection, and every
// value (film roll ids, the rating) is bound. Rated photos: not rejected (the reject bit, or the stars'
// former reject value 6), with at least that many stars.
std::string filterClause(std::size_t rollCount, bool byRating, std::string_view more = {}) {
    std::vector<std::string> conditions;
    if (rollCount > 0) {
        std::string in = "i.film_id IN (?";
        for (std::size_t i = 1; i < rollCount; ++i) in += ", ?";
        conditions.push_back(in + ")");
    }
    if (byRating) conditions.emplace_back("(i.flags & 8) = 0 AND (i.flags & 7) <> 6 AND (i.flags & 7) >= ?");
    if (!more.empty()) conditions.emplace_back(more);
    std::string clause;
    for (const auto& condition : conditions) clause += (clause.empty() ? " WHERE " : " AND ") + condition;
    return clause;
}

// The rows as read. A read that darktable writes during is made again, so it only copies rows and
// everything else is done after it.
struct ImageRow {
    std::int64_t id = 0, roll = 0, version = 0, flags = 0;
    std::optional<std::int64_t> taken, orientation, width, height, imported;
    std::string filename;
};
struct TagRow {
    std::int64_t image = 0, tag = 0;
};
struct TextRow {
    std::int64_t image = 0, key = 0, row = 0;
    std::string value;
};
struct Rows {
    std::vector<ImageRow> images;
    std::vector<TagRow> tags;
    std::vector<TextRow> texts;
};

Foundation::Result<Rows, QueryError> readRows(Connection& connection, const ResolvedSelection& selection) {
    Rows rows;

    // From 0 on, a rejected photo is left out whatever its stars.
    const bool byRating = selection.minimumRating >= 0;
    const bool filtered = byRating || !selection.everyRoll;
    const std::size_t batches = selection.everyRoll ? 1 : (selection.rolls.size() + kRollsPerQuery - 1) / kRollsPerQuery;
    const std::string keys = "m.key IN (" + std::to_string(kTitleKey) + ", " + std::to_string(kDescriptionKey) + ")";
    for (std::size_t batch = 0; batch < batches; ++batch) {
        std::vector<Parameter> parameters;
        if (!selection.everyRoll) {
            const std::size_t first = batch * kRollsPerQuery;
            const std::size_t last = std::min(selection.rolls.size(), first + kRollsPerQuery);
            parameters.assign(selection.rolls.begin() + static_cast<std::ptrdiff_t>(first),
                              selection.rolls.begin() + static_cast<std::ptrdiff_t>(last));
        }
        const std::size_t rolls = parameters.size();
        if (byRating) parameters.push_back(selection.minimumRating);
        const std::string filter = filterClause(rolls, byRating);

        const auto imagesRead = connection.query(std::string(kImageColumns) + filter, parameters, [&](const Row& row) {
            const auto id = row.integer(0);
            const auto filename = row.text(2);
            if (!id || !filename) return;
            rows.images.push_back({*id, row.integer(1).value_or(0), row.integer(3).value_or(0), row.integer(4).value_or(0),
                                   row.integer(5), row.integer(6), row.integer(7), row.integer(8), row.integer(9),
                                   std::string(*filename)});
        });
        if (!imagesRead) return imagesRead.error();

        const std::string tagQuery = std::string(kTagColumns) + (filtered ? std::string(kTagImages) : "") + filter;
        const auto tagsRead = connection.query(tagQuery, parameters, [&](const Row& row) {
            const auto image = row.integer(0);
            const auto tag = row.integer(1);
            if (image && tag) rows.tags.push_back({*image, *tag});
        });
        if (!tagsRead) return tagsRead.error();

        const std::string textQuery = std::string(kMetadataColumns) + (filtered ? std::string(kMetadataImages) : "") +
                                      filterClause(rolls, byRating, keys);
        const auto textsRead = connection.query(textQuery, parameters, [&](const Row& row) {
            const auto image = row.integer(0);
            const auto key = row.integer(1);
            const auto value = row.text(2);
            if (image && key && value) rows.texts.push_back({*image, *key, row.integer(3).value_or(0), std::string(*value)});
        });
        if (!textsRead) return textsRead.error();
    }
    return rows;
}

struct PhotoState {
    ImageSource::PhotoRecord photo;
    const ImageRow* row = nullptr;
    std::uint32_t rollOrder = 0;
    std::vector<const TagNode*> tags;
    std::int64_t titleRow = -1, descriptionRow = -1;  // meta_data's row of the text chosen so far
    bool tagged = false;                               // carries a tag the selection asks for
};

PhotoState stateOf(const ImageRow& row, const FilmRoll& roll) {
    PhotoState state;
    state.row = &row;
    state.rollOrder = roll.order;
    ImageSource::PhotoRecord& photo = state.photo;
    photo.path = roll.folder + (roll.folder.ends_with('/') ? "" : "/") + row.filename;
    photo.rating = ratingOf(row.flags);
    photo.created = ImageSource::RecordedDate::of(takenDate(row.taken));
    photo.rotation = rotationOf(row.orientation);
    photo.width = static_cast<float>(std::max<std::int64_t>(0, row.width.value_or(0)));
    photo.height = static_cast<float>(std::max<std::int64_t>(0, row.height.value_or(0)));
    photo.hasTiffProperties = true;  // the library keeps its own times of every photo
    photo.imported = ImageSource::RecordedDate::of(storedInstant(row.imported));
    photo.format = ImageSource::formatForFileName(row.filename);
    return state;
}

}  // namespace

Result<std::vector<ImageSource::PhotoRecord>> readPhotos(Database& database, const LibraryTables& tables,
                                                         const ResolvedSelection& selection, const std::string& where) {
    const auto rows = readWith<Rows>(database, where, [&](Connection& connection) -> Result<Rows> {
        auto read = readRows(connection, selection);
        if (!read) return LibraryError{LibraryError::Kind::ReadFailed, where + ": " + read.error().message};
        return std::move(read.value());
    });
    if (!rows) return rows.error();

    std::vector<PhotoState> states;
    states.reserve(rows->images.size());
    std::unordered_map<std::int64_t, std::size_t> stateAt;
    for (const auto& row : rows->images) {
        const auto roll = tables.rollAt.find(row.roll);
        if (roll == tables.rollAt.end() || !stateAt.try_emplace(row.id, states.size()).second) continue;
        states.push_back(stateOf(row, tables.rolls[roll->second]));
    }
    for (const auto& row : rows->tags) {
        const auto photo = stateAt.find(row.image);
        const auto tag = tables.tagAt.find(row.tag);
        // Not kept: an internal tag, one data.db no longer has, or one of an image not chosen.
        if (photo == stateAt.end() || tag == tables.tagAt.end()) continue;
        PhotoState& state = states[photo->second];
        state.tags.push_back(&tables.tags[tag->second]);
        if (!selection.anyTag && selection.tags.contains(row.tag)) state.tagged = true;
    }
    for (const auto& row : rows->texts) {
        const auto photo = stateAt.find(row.image);
        if (photo == stateAt.end() || (row.key != kTitleKey && row.key != kDescriptionKey)) continue;
        PhotoState& state = states[photo->second];
        const bool isTitle = row.key == kTitleKey;
        // darktable keeps one entry of a kind; should there be more, the first written counts.
        std::int64_t& chosen = isTitle ? state.titleRow : state.descriptionRow;
        if (chosen >= 0 && chosen < row.row) continue;
        chosen = row.row;
        (isTitle ? state.photo.title : state.photo.comments) = row.value;
    }

    std::vector<PhotoState*> ordered;
    ordered.reserve(states.size());
    for (auto& state : states)
        if (selection.anyTag || state.tagged) ordered.push_back(&state);
    std::sort(ordered.begin(), ordered.end(), [](const PhotoState* a, const PhotoState* b) {
        if (a->rollOrder != b->rollOrder) return a->rollOrder < b->rollOrder;
        if (a->row->filename != b->row->filename) return a->row->filename < b->row->filename;
        if (a->row->version != b->row->version) return a->row->version < b->row->version;
        return a->row->id < b->row->id;
    });
    std::vector<ImageSource::PhotoRecord> photos;
    photos.reserve(ordered.size());
    for (PhotoState* state : ordered) {
        ImageSource::PhotoRecord& photo = state->photo;
        // darktable lists a photo's tags by name; two tags may end in the same level, which counts once.
        std::sort(state->tags.begin(), state->tags.end(), [](const TagNode* a, const TagNode* b) { return a->path < b->path; });
        for (const TagNode* tag : state->tags)
            if (!tag->name.empty() && std::find(photo.keywords.begin(), photo.keywords.end(), tag->name) == photo.keywords.end())
                photo.keywords.push_back(tag->name);
        // darktable stores what it was given: a title with a control character, a tag that is no UTF-8.
        // Two tags may differ only in what is replaced; the first of them counts.
        if (const std::string changed = ImageSource::makeTextsXmlSafe(photo); !changed.empty()) {
            Foundation::Log(Foundation::UTF8::onOneLine(photo.path + ": " + changed));
            std::vector<std::string> keywords;
            for (auto& keyword : photo.keywords)
                if (std::find(keywords.begin(), keywords.end(), keyword) == keywords.end())
                    keywords.push_back(std::move(keyword));
            photo.keywords = std::move(keywords);
        }
        photos.push_back(std::move(photo));
    }
    return photos;
}

}  // namespace DarktableLibrary
