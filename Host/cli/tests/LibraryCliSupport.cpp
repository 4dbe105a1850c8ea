// The test library, the shell and the readers of the digiKam library tests of gleanery.
#include "LibraryCliSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "TestSupport/Command.h"
#include "TestSupport/Files.h"

namespace LibraryCli {

namespace fs = std::filesystem;
using nlohmann::json;
using TestSupport::shellQuoted;

namespace {

DigikamTest::PhotoSpec photoIn(std::int64_t album, const ExpectedPhoto& expected) {
    DigikamTest::PhotoSpec spec;
    spec.album = album;
    spec.name = expected.name;
    spec.rating = std::int64_t{expected.rating};
    if (!expected.created.empty()) spec.creationDate = expected.created;
    spec.format = "JPG";
    return spec;
}

}  // namespace

const std::vector<ExpectedPhoto>& expectedPhotos() {
    static const std::vector<ExpectedPhoto> photos = {
        {"/", "cover.jpg", "Cover, \"quoted\" <&>", 1, {}, "2023-12-31T23:59:59"},
        {"/2023", "old.png", "old", 3, {"Paris"}, "2023-06-01T12:00:00"},
        {"/2024", "new.jpg", "Ünïcödé 東京", 5, {"Anna"}, "2024-01-01T00:00:00"},
        {"/2024/Holiday", "beach.jpg", "Beach", 2, {"People"}, "2024-07-14T09:30:00"},
        {"/2024/Holiday", "sunset.heic", "Sunset; ‘late’", 4, {"Paris", "Places"}, ""},
    };
    return photos;
}

void fillLibrary(DigikamTest::LibraryBuilder& library, const fs::path& folder) {
    std::string identifier = "volumeid:?path=" + folder.string();
    const auto root = library.addRoot("Pictures", identifier, "/");
    const auto people = library.addTag(0, "People");
    const auto anna = library.addTag(people, "Anna");
    const auto places = library.addTag(0, "Places");
    const auto paris = library.addTag(places, "Paris");
    const auto internal = library.addTag(0, "_Digikam_Internal_Tags_");
    library.markInternal(internal);
    const auto label = library.addTag(internal, "Color Label Red");
    library.markInternal(label);
    const std::map<std::string, std::int64_t> tags = {
        {"People", people}, {"Anna", anna}, {"Places", places}, {"Paris", paris}};

    std::map<std::string, std::int64_t> albums;
    for (const ExpectedPhoto& photo : expectedPhotos()) {
        auto [at, added] = albums.emplace(photo.album, 0);
        if (added) at->second = library.addAlbum(root, photo.album);
        const auto id = library.addPhoto(photoIn(at->second, photo));
        // The title is the file name's stem when the library holds none.
        if (photo.title != fs::path(photo.name).stem().string()) library.addComment(id, 3, "x-default", photo.title);
        for (const std::string& keyword : photo.keywords) library.tagPhoto(id, tags.at(keyword));
        if (photo.rating == 5) library.tagPhoto(id, label);
    }
}

std::string programPath() {
    const char* build = std::getenv("GLEANERY_BUILD_DIR");
    if (build == nullptr) {
        ADD_FAILURE() << "GLEANERY_BUILD_DIR is not set";
        return "false";
    }
    return (fs::path(build) / "bin" / "gleanery").string();
}

std::string gleanery(const std::vector<std::string>& args, const fs::path& home, const std::string& prefix) {
    std::string command = "HOME=" + shellQuoted(home.string()) + " LANGUAGE=en LC_ALL=C.UTF-8 GLEANERY_PLUGIN= " +
                          prefix + " " + shellQuoted(programPath());
    for (const std::string& arg : args) command += " " + shellQuoted(arg);
    return command;
}

Outcome shell(const fs::path& folder, const std::string& command) {
    const fs::path out = folder / "stdout", err = folder / "stderr";
    const std::string line = "cd " + shellQuoted(folder.string()) + " && bash -o pipefail -c " + shellQuoted(command) +
                             " >" + shellQuoted(out.string()) + " 2>" + shellQuoted(err.string());
    const int result = std::system(line.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    outcome.out = TestSupport::readFile(out).value_or("");
    outcome.err = TestSupport::readFile(err).value_or("");
    return outcome;
}

json read(const fs::path& folder, const std::string& kind, const fs::path& file) {
    const Outcome reading =
        shell(folder, "python3 " + shellQuoted(GLEANERY_EXPORT_READER) + " " + kind + " " + shellQuoted(file.string()));
    EXPECT_EQ(reading.status, 0) << reading.err;
    if (reading.status != 0) return json::object({{"rows", json::array()}, {"keys", json::array()}});
    return json::parse(reading.out);
}

std::vector<std::string> column(const json& rows, std::size_t index, std::size_t from) {
    std::vector<std::string> cells;
    for (std::size_t r = from; r < rows.size(); ++r) cells.push_back(rows[r].at(index).get<std::string>());
    return cells;
}

}  // namespace LibraryCli
