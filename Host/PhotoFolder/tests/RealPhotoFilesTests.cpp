// The real camera, phone and editor files beside the checkout, read as their own bytes say:
// every field of every file against real-photo-files.tsv, all differences in one failure.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "PhotoTestSupport.h"

namespace {

using namespace PhotoTest;

// One row of the table, with the fields in column order because readExpectations fills them by
// position. They stay text, since they are compared with the text in Answers.
struct Expected {
    std::string file, width, height, rotation, created, format, title, keywords, rating;
};

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) fields.push_back(field);
    // getline gives no last field when the line ends in a tab: "a\t" would yield one field, and
    // this adds the empty second one.
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

// A file that cannot be opened gives an empty list, which the test turns into a failure by
// asserting that there are expectations.
std::vector<Expected> readExpectations(const std::string& path) {
    std::vector<Expected> all;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto f = splitTabs(line);
        // Rows may leave out trailing columns: they are padded with empty texts, which also makes
        // the indexing up to f[8] valid. Columns after the ninth are dropped.
        f.resize(9);
        all.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]});
    }
    return all;
}

// "YYYY-MM-DDTHH:MM:SS[.fff][Z|±hh:mm]": without an offset the camera's clock, in the tests' zone;
// "mtime": the file's modification time.
std::string expectedInstant(const std::string& created, const std::filesystem::path& file) {
    if (created == "mtime") {
        struct stat facts {};
        if (::stat(file.c_str(), &facts) != 0) return "no such file";
        // Nanoseconds are cut to whole microseconds, so 1,999 ns counts as 1 µs.
        return utc(Foundation::Date(std::chrono::microseconds(std::int64_t{facts.st_mtim.tv_sec} * 1'000'000 +
                                                              facts.st_mtim.tv_nsec / 1000)));
    }
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0, consumed = 0;
    // %n stores how many characters were read but does not count towards the result, hence six for
    // a full match. For "2020-05-01T10:20:30" consumed is 19, where the fraction or offset would
    // start.
    if (std::sscanf(created.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second,
                    &consumed) < 6)
        return "bad expectation " + created;
    std::string rest = created.substr(static_cast<std::size_t>(consumed));
    int micro = 0;
    if (!rest.empty() && rest[0] == '.') {
        std::size_t digits = 1;
        while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) ++digits;
        // The digits are padded or cut to six, which makes them microseconds: ".5" becomes
        // "500000", and a seventh digit is lost.
        std::string fraction = rest.substr(1, digits - 1);
        fraction.resize(6, '0');
        micro = std::stoi(fraction);
        rest = rest.substr(digits);
    }
    int offset = kLocalOffsetMinutes;
    if (rest == "Z") {
        offset = 0;
    } else if (rest.size() == 6 && (rest[0] == '+' || rest[0] == '-')) {
        // The sign applies to hours and minutes together: "-05:30" gives -(5 * 60 + 30) = -330.
        // Position 3, the colon, is skipped unread.
        offset = (rest[0] == '-' ? -1 : 1) * (std::stoi(rest.substr(1, 2)) * 60 + std::stoi(rest.substr(4, 2)));
    } else if (!rest.empty()) {
        return "bad expectation " + created;
    }
    return utc(at(year, month, day, hour, minute, second, offset, micro));
}

TEST(RealPhotoFiles, EveryFieldAsTheFilesOwnBytesSay) {
    const std::filesystem::path folder = GLEANERY_REAL_PHOTOS;
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no real photo files at " << folder << " (set GLEANERY_REAL_PHOTOS when configuring)";
    const auto expectations = readExpectations(GLEANERY_REAL_PHOTO_EXPECTATIONS);
    ASSERT_FALSE(expectations.empty()) << GLEANERY_REAL_PHOTO_EXPECTATIONS;
    std::vector<std::filesystem::path> paths;
    // Paths keep the order of the table, so answers[i] belongs to expectations[i]. The size check
    // below guards this pairing: one file not taken as a photo would leave fewer answers than
    // rows.
    for (const auto& e : expectations) paths.push_back(folder / e.file);
    auto opened = openSource(paths, 4);
    ASSERT_TRUE(opened);
    const auto answers = opened->readAll();
    ASSERT_EQ(answers.size(), expectations.size()) << "every listed file is a photo";

    std::string differences;
    std::size_t differing = 0, fields = 0;
    for (std::size_t i = 0; i < expectations.size(); ++i) {
        const Expected& e = expectations[i];
        const Answers& a = answers[i];
        // Both sides are texts, so the table must be written the way answersFor prints: keywords
        // joined by "|", and "none" for a missing title or format.
        const std::pair<const char*, std::pair<std::string, std::string>> compared[] = {
            {"size", {e.width + "x" + e.height, a.size}},
            {"rotation", {e.rotation, a.rotation}},
            {"created", {expectedInstant(e.created, paths[i]), a.date}},
            {"format", {e.format, a.format}},
            {"title", {e.title, a.title}},
            {"keywords", {e.keywords, a.keywords}},
            {"rating", {e.rating, a.rating}},
        };
        bool same = true;
        for (const auto& [field, values] : compared) {
            ++fields;
            if (values.first == values.second) continue;
            differences += e.file + " " + field + ": expected \"" + values.first + "\", read \"" + values.second + "\"\n";
            same = false;
        }
        // Adds one for a file with any difference, so a file with three wrong fields counts once
        // here but gives three lines in the message.
        differing += !same;
    }
    EXPECT_TRUE(differences.empty()) << differing << " of " << expectations.size() << " files differ:\n" << differences;
}

TEST(RealPhotoFiles, VideosAndAudioAreNoPhotos) {
    const std::filesystem::path folder = GLEANERY_REAL_PHOTOS;
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no real photo files at " << folder << " (set GLEANERY_REAL_PHOTOS when configuring)";
    std::vector<std::filesystem::path> paths;
    // Files absent from the folder are passed over, and the assertion below makes sure that at
    // least one was there to try.
    for (const char* name : {"small_video.mp4", "sample_640x360.mov", "flame.avi", "Free_Test_Data_500KB_WAV.wav"})
        if (std::filesystem::exists(folder / name)) paths.push_back(folder / name);
    ASSERT_FALSE(paths.empty());
    auto opened = openSource(paths, 1);
    ASSERT_TRUE(opened);
    // Opening must succeed even though nothing listed is a photo; the result is a source with no
    // images.
    EXPECT_EQ(opened->source->imageCount(), 0);
}

}  // namespace
