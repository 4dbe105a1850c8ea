// The sample library.
#include "LibraryFixture.h"

#include <ctime>

namespace DarktableTest {
namespace {

// These two numbers are the metadata keys handed to setMetadata; LibrarySource reads the text
// under 2 back as a photo's title and the text under 3 as its comments.
constexpr std::int64_t kTitle = 2;
constexpr std::int64_t kDescription = 3;
// Beside the stars, darktable's flags of the file kind and of a library without legacy presets.
constexpr std::int64_t kLdr = 1024 | 32;

// Sets only the roll, the file name and the flags, so a photo made here has no capture time, size
// or orientation unless the caller adds them.
ImageSpec image(std::int64_t roll, std::string filename, std::int64_t flags) {
    ImageSpec spec;
    spec.filmRoll = roll;
    spec.filename = std::move(filename);
    spec.flags = flags;
    return spec;
}

}  // namespace

SampleLibrary fillSampleLibrary(LibraryBuilder& library, const std::filesystem::path& pictures) {
    SampleLibrary sample;
    sample.pictures = pictures;
    const auto folder = [&](const char* name) { return (pictures / name).string(); };
    // Plain byte order would put "2024 Trip" before "2024/Trip", since a space is 0x20 and a slash
    // 0x2F. This pair therefore tells ordering by folder from ordering by string.
    const auto unicode = library.addFilmRoll(folder("Ünïcödé"));
    const auto trip = library.addFilmRoll(folder("2024/Trip"));
    const auto tripSpaced = library.addFilmRoll(folder("2024 Trip"));
    const auto year = library.addFilmRoll(folder("2024"));
    library.addFilmRoll(folder("Empty"));

    // Two tags end in Paris, so that last level alone is ambiguous, while Family ends only one.
    const auto zoe = library.addTag("Zoë");
    const auto paris = library.addTag("Places|France|Paris");
    const auto texas = library.addTag("Places|Texas|Paris");
    const auto family = library.addTag("People|Family");
    library.addTag("Events|Wedding");
    const auto jpg = library.addTag("darktable|format|jpg");
    const auto changed = library.addTag("darktable|changed");
    // The capital D checks that internal tags are recognised whatever their case.
    const auto hdr = library.addTag("Darktable|mode|hdr");

    // The low three bits hold the stars: 1024 | 32 | 5 is 1061, and 1061 & 7 is 5.
    ImageSpec eszett = image(unicode, "ß.CR2", kLdr | 5);
    const auto u = library.addImage(eszett);
    library.setMetadata(u, kTitle, "夕日 «soir»");
    library.tagImage(u, zoe);

    sample.street = library.addImage(image(year, "street.JPG", kImportedFlags));

    ImageSpec full = image(year, "lake.jpg", kLdr | 4);
    full.datetimeTaken = darktableTime(2024, 7, 14, 10, 20, 30, 250000);
    full.orientation = std::int64_t{5};
    full.width = std::int64_t{4000};
    full.height = std::int64_t{3000};
    full.importTimestamp = darktableTime(2024, 7, 20, 8, 0, 0);
    // Differs from the time the tests give the file, so a source answering this one as the
    // modified date would be caught.
    full.changeTimestamp = darktableTime(2024, 7, 21, 9, 30, 0);
    sample.lake = library.addImage(full);
    library.setMetadata(sample.lake, kTitle, "Lake at dawn");
    library.setMetadata(sample.lake, kDescription, "Mist over the water");
    for (const auto tag : {zoe, jpg, paris, family}) library.tagImage(sample.lake, tag);

    // darktable's reject keeps the stars beside the reject bit.
    ImageSpec rejected = image(trip, "harbour.png", kLdr | 8 | 3);
    rejected.orientation = std::int64_t{6};
    sample.harbour = library.addImage(rejected);
    library.tagImage(sample.harbour, hdr);

    ImageSpec formerReject = image(trip, "scan.tif", kLdr | 6);
    formerReject.orientation = std::int64_t{3};
    library.addImage(formerReject);

    // Copies roll, file name, capture time, size and orientation. Title, description and tags hang
    // on the image id, so the duplicate starts without them.
    ImageSpec duplicate = full;
    duplicate.version = 1;
    duplicate.flags = kLdr | 2;
    sample.lakeDuplicate = library.addImage(duplicate);
    library.setMetadata(sample.lakeDuplicate, kTitle, "Lake, second take");
    for (const auto tag : {texas, paris, changed}) library.tagImage(sample.lakeDuplicate, tag);

    const auto raw = library.addImage(image(tripSpaced, "d.cr3", kLdr | 3));
    library.tagImage(raw, family);
    return sample;
}

// timegm reads the fields as UTC whatever TZ says, which matters because the tests set a zone.
// Years count from 1900 and months from 0, so July 2024 becomes 124 and 6.
Foundation::Date utc(int year, int month, int day, int hour, int minute, int second, int microsecond) {
    std::tm civil{};
    civil.tm_year = year - 1900;
    civil.tm_mon = month - 1;
    civil.tm_mday = day;
    civil.tm_hour = hour;
    civil.tm_min = minute;
    civil.tm_sec = second;
    return Foundation::Date(std::chrono::seconds(::timegm(&civil)) + std::chrono::microseconds(microsecond));
}

// Dereferences each path unchecked, so the source must have one at every index below its count.
std::vector<std::string> namesOf(ExportHost::ExportImageSource& source) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < source.imageCount(); ++i)
        names.push_back(std::filesystem::path(*source.imagePathAtIndex(static_cast<std::uint32_t>(i))).filename().string());
    return names;
}

}  // namespace DarktableTest
