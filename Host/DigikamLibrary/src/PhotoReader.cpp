// The photo queries: images joined with their information, then their tags, then their comments.
#include "PhotoReader.h"

#include <algorithm>
#include <unordered_map>

#include "ImageSource/Orientation.h"
#include "ImageSource/RecordTexts.h"
#include "StoredValues.h"

namespace DigikamLibrary {
namespace {

// digiKam's codes (coredbconstants.h): image status Visible, category Image; comment types Comment, Title.
constexpr int kVisible = 1;
constexpr int kImage = 1;
constexpr std::int64_t kCommentType = 1;
constexpr std::int64_t kTitleType = 3;
constexpr std::string_view kDefaultLanguage = "x-default";
// A rejected photo carries this internal tag (its pick label); its rating keeps the stars it had.
constexpr std::string_view kRejectedTagPath = "_Digikam_Internal_Tags_/Pick Label Rejected";

// The statements are fixed text; only the number of "?" placeholders follows the selection, and every
// value (album ids, the rating) is bound.
std::string filterClause(std::size_t albumCount, bool byRating) {
    std::string clause = " WHERE i.status = " + std::to_string(kVisible) + " AND i.category = " +
                         std::to_string(kImage) + " AND i.album IS NOT NULL";
    if (albumCount > 0) {
        clause += " AND i.album IN (?";
        for (std::size_t i = 1; i < albumCount; ++i) clause += ", ?";
        clause += ")";
    }
    if (byRating) clause += " AND ii.rating >= ?";
    return clause;
}

constexpr std::string_view kPhotoColumns =
    "SELECT i.id, i.album, i.name, i.modificationDate, ii.rating, ii.creationDate, ii.digitizationDate,"
    " ii.orientation, ii.width, ii.height, ii.format"
    " FROM Images i LEFT JOIN ImageInformation ii ON ii.imageid = i.id";
constexpr std::string_view kTagColumns =
    "SELECT it.imageid, it.tagid FROM ImageTags it JOIN Images i ON i.id = it.imageid";
constexpr std::string_view kCommentColumns =
    "SELECT c.imageid, c.type, c.language, c.comment, c.id FROM ImageComments c JOIN Images i ON i.id = c.imageid";
// Only the rating filter needs the information row beside the tags and comments.
constexpr std::string_view kInformationJoin = " LEFT JOIN ImageInformation ii ON ii.imageid = i.id";

// A name that holds a slash, or is "." or "..", leads out of its album; a NUL would cut it short.
bool isFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// The best comment entry of one kind seen so far for a photo: the default language first, then by
// language, then the oldest entry.
struct ChosenComment {
    bool isDefault = false;
    std::string language;
    std::int64_t id = 0;
    bool present = false;

    bool betterThanChosen(bool otherDefault, std::string_view otherLanguage, std::int64_t otherId) const {
        if (!present) return true;
        if (otherDefault != isDefault) return otherDefault;
        if (otherLanguage != language) return otherLanguage < language;
        return otherId < id;
    }
};

struct PhotoState {
    ImageSource::PhotoRecord photo;
    std::int64_t id = 0;
    std::uint32_t albumOrder = 0;
    std::string name;
    ChosenComment title, comment;
    bool tagged = false;  // carries a tag the selection asks for
    bool rejected = false;
};

}  // namespace

Result<std::vector<ImageSource::PhotoRecord>> readPhotos(Connection& connection, const LibraryTables& tables,
                                                         const ResolvedSelection& selection, const std::string& where,
                                                         const std::function<void(const std::string&)>& warn) {
    std::vector<PhotoState> states;
    std::unordered_map<std::int64_t, std::size_t> stateAt;
    auto failed = [&](std::string_view step, const QueryError& error) { return readFailed(where, step, error); };

    ReadScope read(connection);
    if (auto begun = read.begin(); !begun) return failed("starting to read the photos", begun.error());

    const bool byRating = selection.minimumRating > 0;
    const std::size_t batches =
        selection.everyAlbum ? 1 : (selection.albums.size() + kAlbumsPerQuery - 1) / kAlbumsPerQuery;
    for (std::size_t batch = 0; batch < batches; ++batch) {
        std::vector<Parameter> parameters;
        if (!selection.everyAlbum) {
            const auto first = selection.albums.begin() + static_cast<std::ptrdiff_t>(batch * kAlbumsPerQuery);
            const auto last = selection.albums.begin() +
                              static_cast<std::ptrdiff_t>(std::min(selection.albums.size(), (batch + 1) * kAlbumsPerQuery));
            for (auto id = first; id != last; ++id) parameters.emplace_back(*id);
        }
        if (byRating) parameters.emplace_back(std::int64_t{selection.minimumRating});
        const std::string filter = filterClause(selection.everyAlbum ? 0 : parameters.size() - (byRating ? 1 : 0), byRating);

        const auto photosRead = connection.query(std::string(kPhotoColumns) + filter, parameters, [&](const Row& row) {
            const auto id = row.integer(0);
            const auto album = tables.albumAt.find(row.integer(1).value_or(-1));
            const auto name = row.text(2);
            if (!id || album == tables.albumAt.end() || !name) return;
            const Album& inAlbum = tables.albums[album->second];
            if (!isFileName(*name)) {
                warn(where + ": photo \"" + shownPath(std::string(*name)) + "\" in album \"" +
                     shownPath(inAlbum.relativePath) + "\" is left out: its name is no file name in the album");
                return;
            }
            PhotoState state;
            state.albumOrder = inAlbum.order;
            state.name = std::string(*name);
            ImageSource::PhotoRecord& photo = state.photo;
            state.id = *id;
            photo.path = inAlbum.folder + (inAlbum.folder.ends_with('/') ? "" : "/") + state.name;
            if (const auto modified = row.text(3)) photo.modified = parseStoredDate(*modified);
            photo.rating = static_cast<std::int32_t>(std::clamp<std::int64_t>(row.integer(4).value_or(0), 0, 5));
            if (const auto created = row.text(5)) photo.created = parseStoredDate(*created);
            if (!photo.created)
                if (const auto digitized = row.text(6)) photo.created = parseStoredDate(*digitized);
            photo.hasTiffProperties = true;  // the library keeps the file's dates for every photo
            photo.rotation = ImageSource::rotationForOrientation(row.integer(7).value_or(0));
            photo.width = static_cast<float>(std::max<std::int64_t>(0, row.integer(8).value_or(0)));
            photo.height = static_cast<float>(std::max<std::int64_t>(0, row.integer(9).value_or(0)));
            photo.format = formatForEntry(row.text(10).value_or(""), state.name);
            stateAt[state.id] = states.size();
            states.push_back(std::move(state));
        });
        if (!photosRead) return failed("reading the photos", photosRead.error());

        const std::string besides = byRating ? std::string(kInformationJoin) : std::string();
        const auto tagsRead = connection.query(std::string(kTagColumns) + besides + filter, parameters, [&](const Row& row) {
            const auto photo = stateAt.find(row.integer(0).value_or(-1));
            const auto tagId = row.integer(1);
            if (photo == stateAt.end() || !tagId) return;
            const auto tag = tables.tagAt.find(*tagId);
            if (tag == tables.tagAt.end()) return;
            PhotoState& state = states[photo->second];
            const Tag& assigned = tables.tags[tag->second];
            if (assigned.internal) {
                if (assigned.path == kRejectedTagPath) state.rejected = true;
                return;
            }
            // A tag without a name is no keyword.
            if (!assigned.name.empty()) state.photo.keywords.push_back(assigned.name);
            if (!selection.anyTags && selection.tags.contains(*tagId)) state.tagged = true;
        });
        if (!tagsRead) return failed("reading the photos' tags", tagsRead.error());

        const std::string commentFilter = filter + " AND c.type IN (" + std::to_string(kCommentType) + ", " +
                                          std::to_string(kTitleType) + ")";
        const auto commentsRead = connection.query(std::string(kCommentColumns) + besides + commentFilter, parameters, [&](const Row& row) {
            const auto photo = stateAt.find(row.integer(0).value_or(-1));
            const auto type = row.integer(1);
            const auto text = row.text(3);
            if (photo == stateAt.end() || !type || !text) return;
            PhotoState& state = states[photo->second];
            ChosenComment& chosen = *type == kTitleType ? state.title : state.comment;
            const std::string_view language = row.text(2).value_or("");
            const bool isDefault = language == kDefaultLanguage;
            const std::int64_t entry = row.integer(4).value_or(0);
            if (!chosen.betterThanChosen(isDefault, language, entry)) return;
            chosen = {isDefault, std::string(language), entry, true};
            (*type == kTitleType ? state.photo.title : state.photo.comments) = std::string(*text);
        });
        if (!commentsRead) return failed("reading the photos' titles and comments", commentsRead.error());
    }

    std::vector<PhotoState*> ordered;
    ordered.reserve(states.size());
    for (auto& state : states) {
        // digiKam's own -1 is "no rating", as 0; a rejected photo is -1 whatever its stars.
        if (state.rejected) state.photo.rating = -1;
        if (state.photo.rating < selection.minimumRating) continue;
        if (selection.anyTags || state.tagged) ordered.push_back(&state);
    }
    std::sort(ordered.begin(), ordered.end(), [](const PhotoState* a, const PhotoState* b) {
        if (a->albumOrder != b->albumOrder) return a->albumOrder < b->albumOrder;
        return a->name < b->name;
    });
    std::vector<ImageSource::PhotoRecord> photos;
    photos.reserve(ordered.size());
    for (PhotoState* state : ordered) {
        ImageSource::PhotoRecord& photo = state->photo;
        // digiKam stores what it was given: a caption with a control character, a title that is no UTF-8.
        // Cleaned first, as two tags may differ only in what is replaced.
        if (const std::string changed = ImageSource::makeTextsXmlSafe(photo); !changed.empty())
            warn(photo.path + ": " + changed);
        std::sort(photo.keywords.begin(), photo.keywords.end());
        photo.keywords.erase(std::unique(photo.keywords.begin(), photo.keywords.end()), photo.keywords.end());
        photos.push_back(std::move(photo));
    }
    return photos;
}

}  // namespace DigikamLibrary
