// The programs run from a folder that holds a library named as each one they load (a downloads
// folder, a photo card): they load none of them, and do what they do from any other folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/Command.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::readFile;
using TestSupport::shellQuoted;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs program with args in folder, with settings (shell words "NAME=value ") added to a plain
// environment; what it writes to its outputs is kept in files beside folder.
Outcome runIn(const fs::path& folder, const std::string& settings, const fs::path& program,
              const std::vector<std::string>& args) {
    const fs::path out = folder.string() + ".out", err = folder.string() + ".err";
    std::string command = "cd " + shellQuoted(folder.string()) + " && HOME=" + shellQuoted(folder.string()) +
                          " LANGUAGE=en LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen GLEANERY_PLUGIN= " + settings +
                          shellQuoted(program.string());
    for (const std::string& arg : args) command += " " + shellQuoted(arg);
    command += " >" + shellQuoted(out.string()) + " 2>" + shellQuoted(err.string());
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out).value_or(""), readFile(err).value_or("")};
}

// The names the loader looks for on the way from object: what ldd lists it needs, directly or not.
void addNeeded(const fs::path& object, std::set<std::string>& names) {
    static const std::regex kNeeded(R"(^\s+([^/\s]+) => )");
    const std::string listed = TestSupport::runCommand("ldd " + shellQuoted(object.string()) + " 2>/dev/null").output;
    std::istringstream lines(listed);
    for (std::string line; std::getline(lines, line);)
        if (std::smatch match; std::regex_search(line, match, kNeeded)) names.insert(match[1]);
}

// Every name a program may make the loader look for: what it needs, and what the build's shared
// objects (the plug-in, its framework, what the photo source loads when a photo needs it) are called
// and need, since they are loaded later, by the program or by the workers it forks.
std::set<std::string> namesLookedFor(const fs::path& program, const fs::path& libraries) {
    std::set<std::string> names;
    addNeeded(program, names);
    for (const auto& entry : fs::recursive_directory_iterator(libraries)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".so") == std::string::npos) continue;
        names.insert(name);
        if (!entry.is_symlink() && entry.is_regular_file()) addNeeded(entry.path(), names);
    }
    return names;
}

class PlantedLibraries : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* build = std::getenv("GLEANERY_BUILD_DIR");
        ASSERT_NE(build, nullptr) << "GLEANERY_BUILD_DIR is not set";
        sBuild = new fs::path(build);
        sRoot = new TestSupport::TemporaryDirectory();
        // A JPEG for Exiv2, a HEIF for libheif, and a file that only LibRaw is asked about.
        const fs::path photos = *sRoot / "photos";
        fs::create_directories(photos);
        for (const char* made : {"-size 16x12 xc:red a.jpg", "-size 16x16 xc:blue b.heic"})
            ASSERT_EQ(std::system(("cd " + shellQuoted(photos.string()) + " && convert " + made).c_str()), 0) << made;
        TestSupport::writeFile(photos / "c.x3f", "FOVb" + std::string(256, '\0'));
    }

    static void TearDownTestSuite() {
        delete sRoot;
        delete sBuild;
        sRoot = nullptr;
        sBuild = nullptr;
    }

    static fs::path* sBuild;
    static TestSupport::TemporaryDirectory* sRoot;
};

fs::path* PlantedLibraries::sBuild = nullptr;
TestSupport::TemporaryDirectory* PlantedLibraries::sRoot = nullptr;

TEST_F(PlantedLibraries, AreNeverLoadedFromTheFolderAProgramIsRunFrom) {
    struct Case {
        std::string name, program;
        std::vector<std::string> args;
        std::vector<std::string> shows;  ///< what a run that read with Exiv2, libheif and LibRaw shows
    };
    const fs::path photos = *sRoot / "photos";
    const Case cases[] = {
        {"version", "gleanery", {"--version"}, {"gleanery "}},
        {"export", "gleanery", {"export", "--fields", "path,width,height", "-o", "photos.csv", photos.string()},
         {"a.jpg\",\"16\",\"12\"", "b.heic\",\"16\",\"16\"", "c.x3f: unreadable metadata: Exiv2 0.27 does not read x3f files; LibRaw: "}},
        {"gui", "gleanery-gui", {"--version"}, {"gleanery-gui "}},
    };
    const fs::path standIn = GLEANERY_PLANTED_LIBRARY;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path program = *sBuild / "bin" / c.program;
        if (c.program == "gleanery-gui" && !fs::exists(program)) continue;  // built only where Qt 6 is
        const std::set<std::string> names = namesLookedFor(program, *sBuild / "lib");
        for (const char* name : {"libPlatformFoundation.so.1", "libexiv2.so.27", "libheif.so.1", "libraw_r.so.20"})
            ASSERT_EQ(names.count(name), 1u) << name << " is not among the names planted";

        const fs::path clean = *sRoot / (c.name + "-clean"), planted = *sRoot / (c.name + "-planted");
        fs::create_directories(clean);
        fs::create_directories(planted);
        const Outcome expected = runIn(clean, "", program, c.args);
        ASSERT_EQ(expected.status, 0) << expected.err;
        const std::string shown = expected.out + readFile(clean / "photos.csv").value_or("") + expected.err;
        for (const std::string& part : c.shows) ASSERT_NE(shown.find(part), std::string::npos) << part << " in " << shown;

        for (const std::string& name : names) fs::copy_file(standIn, planted / name);
        const fs::path mark = *sRoot / (c.name + "-mark");
        const Outcome run = runIn(planted, "GLEANERY_PLANTED_MARK=" + shellQuoted(mark.string()) + " ", program, c.args);
        EXPECT_FALSE(fs::exists(mark)) << "loaded from " << planted << ":\n" << readFile(mark).value_or("");
        if (run.status != expected.status) {
            // A planted library that breaks the start (one standing in for libc) ends the program with
            // the loader's message last.
            const std::string err = run.err.substr(0, run.err.find_last_not_of('\n') + 1);
            ADD_FAILURE() << "from " << planted << " it exited with " << run.status << ": "
                          << err.substr(err.find_last_of('\n') + 1);
            continue;
        }
        EXPECT_EQ(run.out, expected.out);
        EXPECT_EQ(run.err, expected.err);
        EXPECT_EQ(readFile(planted / "photos.csv"), readFile(clean / "photos.csv"));
    }
}

}  // namespace
