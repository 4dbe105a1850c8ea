// Photos for the photo-source tests: base images made once per run, metadata written with exiv2 -m.
#include "PhotoTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <ostream>

#include <gtest/gtest.h>

#include "TestSupport/Command.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"

namespace PhotoTest {
namespace {

// Local times in the tests mean UTC+03:30 whatever zone the machine is in.
[[maybe_unused]] const bool sZoneSet = [] {
    ::setenv("TZ", "TST-3:30", 1);
    ::tzset();
    return true;
}();

// ASSERT_EQ needs a function that returns void, and its failure leaves this function alone: the
// caller goes on with its next step. Standard error is folded into the output so that the failure
// message shows the tool's own complaint.
void run(const std::string& command) {
    const TestSupport::CommandResult result = TestSupport::runCommand(command + " 2>&1");
    ASSERT_EQ(result.status, 0) << command << "\n" << result.output;
}

// The folder is made on the first call and kept for the rest of the process, which is what lets
// tests share the base images.
const std::filesystem::path& baseImages() {
    static TestSupport::TemporaryDirectory folder;
    return folder.path();
}

}  // namespace

// Makes a base image for this kind and size on first use, then copies it, so ImageMagick runs once
// for, say, base-64x48.jpg however many tests ask for it. The parent folder of path has to exist
// already.
void makePhoto(const std::filesystem::path& path, Kind kind, int width, int height) {
    // Indexed by the value of Kind, so the order must follow the enumerators: Kind::Tiff is 2 and
    // gives "tif".
    static const char* const kExtensions[] = {"jpg", "png", "tif"};
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const auto base = baseImages() / ("base-" + size + "." + kExtensions[static_cast<int>(kind)]);
    if (!std::filesystem::exists(base)) {
        run("convert -size " + size + " gradient:steelblue-khaki -strip " + TestSupport::shellQuoted(base));
        // A TIFF can still carry an orientation tag after -strip; without this step a photo meant
        // to be plain would have Exif data to answer from.
        if (kind == Kind::Tiff) run("exiv2 -M 'del Exif.Image.Orientation' " + TestSupport::shellQuoted(base));
    }
    // Tests change the copy, never the shared base; an earlier photo at path is replaced.
    std::filesystem::copy_file(base, path, std::filesystem::copy_options::overwrite_existing);
}

// Writes the commands to a script beside the photo, one per line, and has exiv2 change the photo
// in place. The script is removed even when exiv2 fails, because a failed assertion in run returns
// here.
void applyMetadata(const std::filesystem::path& path, const std::vector<std::string>& commands) {
    if (commands.empty()) return;
    const auto script = path.string() + ".exiv2-commands";
    std::string lines;
    for (const auto& command : commands) lines += command + '\n';
    TestSupport::writeFile(script, lines);
    run("exiv2 -m " + TestSupport::shellQuoted(script) + " -- " + TestSupport::shellQuoted(path));
    std::filesystem::remove(script);
}

// Puts the properties verbatim inside one rdf:Description. The wrapper declares the x, rdf, dc and
// xmp prefixes; a property with another prefix must bring its own xmlns, or the packet is not
// well-formed XML.
void writeSidecar(const std::filesystem::path& path, const std::string& properties) {
    TestSupport::writeFile(path,
                           "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                           "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
                           "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n" +
                               properties +
                               "\n  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>\n");
}

void setModified(const std::filesystem::path& path, Foundation::Date when) {
    // The count is in microseconds since 1970; 1,500,250 splits below into 1 second and
    // 500,250,000 nanoseconds.
    const auto micro = when.time_since_epoch().count();
    timespec times[2];
    // The first entry is the access time and the second the modification time; utimensat takes
    // both, so both get the same instant.
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(micro / 1'000'000);
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(micro % 1'000'000) * 1000;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path.string();
}

// Builds the civil time as if it were UTC, then takes the offset away: 12:00 at 210 minutes east
// becomes 08:30 UTC.
Foundation::Date at(int year, int month, int day, int hour, int minute, int second, int offsetMinutes,
                    int microsecond) {
    using namespace std::chrono;
    const auto date = sys_days(std::chrono::year(year) / month / day);
    return Foundation::Date(duration_cast<microseconds>((date + hours(hour) + minutes(minute) + seconds(second) -
                                                         minutes(offsetMinutes))
                                                            .time_since_epoch()) +
                            microseconds(microsecond));
}

std::string utc(Foundation::Date date) {
    using namespace std::chrono;
    // Flooring, unlike truncation, keeps the time of day non-negative for instants before 1970
    // too.
    const auto day = floor<days>(date);
    const year_month_day ymd(day);
    const hh_mm_ss clock(date - day);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02lld", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<long>(clock.hours().count()), static_cast<long>(clock.minutes().count()),
                  static_cast<long long>(clock.seconds().count()));
    std::string out = text;
    // The fraction appears just when it is not zero, and then with six digits: half a second reads
    // ".500000". Texts to be compared should therefore both come from this function.
    if (clock.subseconds().count() != 0) {
        std::snprintf(text, sizeof text, ".%06lld", static_cast<long long>(clock.subseconds().count()));
        out += text;
    }
    return out + "Z";
}

std::ostream& operator<<(std::ostream& out, const Answers& a) {
    return out << "{path=" << a.path << " title=" << a.title << " date=" << a.date << " tiff=" << a.tiff
               << " size=" << a.size << " keywords=" << a.keywords << " comments=" << a.comments
               << " rating=" << a.rating << " rotation=" << a.rotation << " format=" << a.format << "}";
}

// Asks the source for each answer in turn and turns it into text, so that two photos can be
// compared with == and printed on failure. A missing optional answer reads "none", which keeps it
// apart from an empty text.
Answers answersFor(PhotoFolderSource& source, std::uint32_t index) {
    Answers a;
    a.path = source.imagePathAtIndex(index).value_or("none");
    a.title = source.imageTitleAtIndex(index).value_or("none");
    const auto date = source.imageDateAtIndex(index);
    a.date = date ? utc(date->instant) : "none";
    if (const auto tiff = source.imageTiffPropertiesAtIndex(index)) {
        auto entry = [&](const char* key) {
            const auto* value = tiff->find(key);
            return value && value->date() ? utc(*value->date()) : std::string("-");
        };
        a.tiff = "Modified=" + entry("ModifiedDate") + ";Imported=" + entry("ImportedDate");
        // Counts the known keys that are present and compares that with the size, so an extra key
        // in the dictionary shows up in the text: with ModifiedDate alone the size must be 1.
        if (tiff->size() != (tiff->contains("ModifiedDate") ? 1u : 0u) + (tiff->contains("ImportedDate") ? 1u : 0u))
            a.tiff += ";unexpected entries";
    } else {
        a.tiff = "none";
    }
    const auto size = source.imageSizeAtIndex(index);
    a.size = Foundation::describeFloat(size.width) + "x" + Foundation::describeFloat(size.height);
    for (const auto& keyword : source.imageKeywordsAtIndex(index))
        a.keywords += (a.keywords.empty() ? "" : "|") + keyword;
    a.comments = source.imageCommentsAtIndex(index).value_or("none");
    a.rating = std::to_string(source.imageRatingAtIndex(index));
    a.rotation = Foundation::describeFloat(static_cast<float>(source.imageRotationAtIndex(index)));
    a.format = source.getExtensionForImageFormat(source.imageFormatAtIndex(index)).value_or("none");
    return a;
}

std::vector<Answers> OpenedSource::readAll() {
    std::vector<Answers> all;
    const auto count = source->imageCount();
    for (std::int32_t i = 0; i < count; ++i) all.push_back(answersFor(*source, static_cast<std::uint32_t>(i)));
    return all;
}

std::unique_ptr<OpenedSource> openSource(const std::vector<std::filesystem::path>& paths, unsigned workers,
                                         std::function<void(const std::string&)> beforeRead) {
    PhotoFolderSource::Options options;
    options.workers = workers;
    options.beforeRead = std::move(beforeRead);
    return openSource(paths, std::move(options));
}

// Both overloads end here. EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a function that
// returns a value; the caller gets null on failure and must check for it.
std::unique_ptr<OpenedSource> openSource(const std::vector<std::filesystem::path>& paths,
                                         PhotoFolderSource::Options options,
                                         const std::vector<std::filesystem::path>& listed) {
    auto opened = std::make_unique<OpenedSource>();
    // The collector keeps a pointer into the heap-held OpenedSource, so the address stays good
    // when the unique_ptr is returned. It has to be set before open, which may already warn.
    options.warn = [warnings = &opened->warnings](const std::string& warning) { warnings->push_back(warning); };
    auto source = PhotoFolderSource::open(paths, std::move(options), listed);
    EXPECT_TRUE(source) << source.error().message;
    if (!source) return nullptr;
    opened->source = std::move(*source);
    return opened;
}

// Installs itself as the process-wide default and remembers the one before. Nested instances must
// end in reverse order, or the wrong manager is put back.
RefusingFileManager::RefusingFileManager(std::vector<std::string> refused)
    : mRefused(std::move(refused)), mPrevious(Foundation::FileManager::setDefaultManager(this)) {}

RefusingFileManager::~RefusingFileManager() { Foundation::FileManager::setDefaultManager(mPrevious); }

// Compares the path as text, so a refused path must be spelled just as the reading code asks for
// it. Other paths get the base class's answer.
bool RefusingFileManager::isReadableFileAtPath(const std::filesystem::path& path) const {
    for (const auto& refused : mRefused)
        if (path.string() == refused) return false;
    return Foundation::FileManager::isReadableFileAtPath(path);
}

}  // namespace PhotoTest
