// The sample library.
#include "LibraryFixture.h"

#include <ctime>

namespace ShotwellTest {
namespace {

using Ids = std::vector<std::int64_t>;

// Only the path and the event are set here; the other fields keep the defaults of PhotoSpec until
// the caller overrides them. The event number is passed on unchecked, which is how the sample gets
// photos with event -1 and event 99.
PhotoSpec photo(const std::filesystem::path& folder, const std::string& name, std::int64_t event) {
    PhotoSpec spec;
    spec.filename = (folder / name).string();
    spec.eventId = event;
    return spec;
}

}  // namespace

// timegm reads the fields as UTC whatever TZ says; mktime would shift the times by the Berlin
// offset the tests run under. The struct counts years from 1900 and months from 0, so 2024-05-01
// goes in as tm_year 124 and tm_mon 4.
std::int64_t unixSeconds(int year, int month, int day, int hour, int minute, int second) {
    std::tm civil{};
    civil.tm_year = year - 1900;
    civil.tm_mon = month - 1;
    civil.tm_mday = day;
    civil.tm_hour = hour;
    civil.tm_min = minute;
    civil.tm_sec = second;
    return static_cast<std::int64_t>(::timegm(&civil));
}

// Goes through unixSeconds, so the date a test expects and the seconds the sample stores come from
// one conversion.
Foundation::Date utc(int year, int month, int day, int hour, int minute, int second) {
    return Foundation::Date(std::chrono::seconds(unixSeconds(year, month, day, hour, minute, second)));
}

// The order of the addEvent calls matters: an event with neither name nor day is listed by its
// number, so "Event 7" in the tests is the seventh call here and "Event 4" the trashed one. Add
// new events after the last.
void fillSampleLibrary(LibraryWriter& library, const std::filesystem::path& folder) {
    const auto trip = library.addEvent(std::string("Mai-Ausflug"));
    const auto lakeEvent = library.addEvent();
    const auto midnightEvent = library.addEvent(std::string());
    const auto trashedEvent = library.addEvent();
    const auto videoEvent = library.addEvent();
    const auto laterTrip = library.addEvent(std::string("Mai-Ausflug"));
    const auto undatedEvent = library.addEvent();

    // The times all differ, so a mixed-up column shows in the answers. The import is expected from
    // importId, 12:00:00, not from timeCreated five seconds later.
    PhotoSpec full = photo(folder, "paris.jpg", trip);
    full.width = std::int64_t{4000};
    full.height = std::int64_t{3000};
    full.exposureTime = unixSeconds(2024, 5, 1, 7, 0, 0);
    full.timestamp = unixSeconds(2024, 5, 2, 10, 0, 0);
    full.importId = unixSeconds(2024, 6, 1, 12, 0, 0);
    full.timeCreated = unixSeconds(2024, 6, 1, 12, 0, 5);
    full.orientation = std::int64_t{6};  // turned right in Shotwell; the file says 1
    full.rating = std::int64_t{4};
    full.title = std::string("Paris");
    full.comment = std::string("charset=Unicode Frühling in Paris");
    const auto paris = library.addPhoto(full);

    PhotoSpec untitled = photo(folder, "zurich.jpg", trip);
    untitled.exposureTime = unixSeconds(2024, 5, 1, 16, 0, 0);
    // One second past the exposure, so a test can tell which of the two became the photo's date.
    untitled.timestamp = unixSeconds(2024, 5, 1, 16, 0, 1);
    untitled.timeCreated = unixSeconds(2024, 6, 1, 12, 0, 6);
    untitled.comment = Stored{};
    const auto zurich = library.addPhoto(untitled);

    PhotoSpec raw = photo(folder, "lake.CR2", lakeEvent);
    raw.fileFormat = std::int64_t{1};
    raw.rating = std::int64_t{5};
    raw.orientation = std::int64_t{8};
    raw.exposureTime = unixSeconds(2023, 8, 14, 4, 12, 30);
    raw.title = Stored{};
    const auto lake = library.addPhoto(raw);

    PhotoSpec heif = photo(folder, "midnight.heic", midnightEvent);
    heif.fileFormat = std::int64_t{8};
    heif.rating = Stored{};
    heif.exposureTime = unixSeconds(2024, 4, 30, 22, 30, 0);
    const auto midnight = library.addPhoto(heif);

    PhotoSpec trashed = photo(folder, "gone.jpg", trashedEvent);
    trashed.flags = std::int64_t{4};
    trashed.exposureTime = unixSeconds(2021, 1, 1, 12, 0, 0);
    const auto gone = library.addPhoto(trashed);

    VideoSpec video;
    video.filename = (folder / "clip.mp4").string();
    video.eventId = videoEvent;
    video.exposureTime = unixSeconds(2022, 12, 24, 19, 0, 0);
    const auto clip = library.addVideo(video);

    PhotoSpec later = photo(folder, "later.jpg", laterTrip);
    later.exposureTime = unixSeconds(2025, 5, 1, 8, 0, 0);
    later.rating = std::int64_t{2};
    later.flags = std::int64_t{0x10};  // flagged, which is no trash
    library.addPhoto(later);

    PhotoSpec undated = photo(folder, "undated.png", undatedEvent);
    undated.fileFormat = std::int64_t{2};
    // With no exposure time this becomes the photo's date, yet it gives the event no day: the
    // tests expect "Event 7", not 2020-01-01.
    undated.timestamp = unixSeconds(2020, 1, 1, 0, 0, 0);
    library.addPhoto(undated);

    PhotoSpec rejected = photo(folder, "rejected.tif", -1);
    rejected.fileFormat = std::int64_t{3};
    rejected.rating = std::int64_t{-1};
    rejected.orientation = std::int64_t{3};
    rejected.exposureTime = unixSeconds(2019, 11, 2, 14, 40, 0);
    const auto rejectedId = library.addPhoto(rejected);

    PhotoSpec nothing = photo(folder, "nothing.bmp", 99);
    nothing.fileFormat = std::int64_t{4};
    // Sets the listed columns to null through pointers, while file name, event and format stay, so
    // the photo is still listed. The expected answers are then size 0 by 0, rating 0 and no dates.
    for (Stored* value : {&nothing.width, &nothing.height, &nothing.timestamp, &nothing.exposureTime,
                          &nothing.orientation, &nothing.importId, &nothing.timeCreated, &nothing.rating,
                          &nothing.title, &nothing.comment, &nothing.flags})
        *value = Stored{};
    library.addPhoto(nothing);

    library.addTag("/places", LibraryWriter::photoIdList({paris, zurich}));
    library.addTag("/places/Europe", LibraryWriter::photoIdList({paris, zurich}));
    library.addTag("/places/Europe/France", LibraryWriter::photoIdList({paris}));
    library.addTag("/places/Europe/Zürich", LibraryWriter::photoIdList({zurich}));
    library.addTag("/people", LibraryWriter::photoIdList({paris}));
    library.addTag("/people/Anna", LibraryWriter::photoIdList({paris}));
    library.addTag("/teams", LibraryWriter::photoIdList({zurich}));
    // A second "Europe" under another parent makes the bare name ambiguous, while "France" occurs
    // once and can be chosen by name alone.
    library.addTag("/teams/Europe", LibraryWriter::photoIdList({zurich}));
    // Of the three members only paris counts as a photo, so the tag is listed with 1.
    library.addTag("Urlaub", LibraryWriter::photoIdList({paris, gone}, {clip}));
    // Shares its name with the last level of /places/Europe/Zürich, so the listing has to write
    // this one as "/Zürich".
    library.addTag("Zürich", LibraryWriter::photoIdList({lake}));
    library.addTag("legacy", std::to_string(lake) + ",");
    library.addTag("empty", "");
    library.addTag("sunset", LibraryWriter::photoIdList({lake}));
    library.addTag("/sunset", LibraryWriter::photoIdList({midnight}));
    library.addTag("family", LibraryWriter::photoIdList({rejectedId}));
}

std::vector<std::string> namesOf(ExportHost::ExportImageSource& source) {
    std::vector<std::string> names;
    // Every index below imageCount must have a path, because the optional is dereferenced
    // directly.
    for (std::int32_t i = 0; i < source.imageCount(); ++i)
        names.push_back(std::filesystem::path(*source.imagePathAtIndex(static_cast<std::uint32_t>(i))).filename().string());
    return names;
}

}  // namespace ShotwellTest
