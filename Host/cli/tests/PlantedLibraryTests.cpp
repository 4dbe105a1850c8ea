// The programs run from a folder that holds a library named as each one they load (a downloads
// folder, a photo card): they load none of them, and do what they do from any other folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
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

// The libraries a run asked the loader for by name, from what LD_DEBUG=files wrote of it and of the
// processes it forked (one file a process, named by the prefix).
std::set<std::string> namesAskedFor(const fs::path& folder) {
    static const std::regex kAsked(R"(file=([^/\s]+) \[\d+\];\s+(needed|dynamically loaded) by)");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string record = readFile(entry.path()).value_or("");
        for (std::sregex_iterator match(record.begin(), record.end(), kAsked), end; match != end; ++match)
            names.insert((*match)[1]);
    }
    return names;
}

class PlantedLibraries : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* build = std::getenv("GLEANERY_BUILD_DIR");
        ASSERT_NE(build, nullptr) << "GLEANERY_BUILD_DIR is not set";
        sBin = new fs::path(fs::path(build) / "bin");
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
        delete sBin;
        sRoot = nullptr;
        sBin = nullptr;
    }

    static fs::path* sBin;
    static TestSupport::TemporaryDirectory* sRoot;
};

fs::path* PlantedLibraries::sBin = nullptr;
TestSupport::TemporaryDirectory* PlantedLibraries::sRoot = nullptr;

TEST_F(PlantedLibraries, AreNeverLoadedFromTheFolderAProgramIsRunFrom) {
    struct Case {
        std::string name, program;
        std::vector<std::string> args;
        std::vector<std::string> loads;  ///< names the run must ask for, so that the folder holds them
    };
    const fs::path photos = *sRoot / "photos";
    const Case cases[] = {
        {"version", "gleanery", {"--version"}, {"libPlatformFoundation.so.1", "libexiv2.so.27"}},
        {"export", "gleanery", {"export", "--all-fields", "-o", "photos.csv", photos.string()},
         {"libPlatformFoundation.so.1", "libexiv2.so.27", "libheif.so.1", "libraw_r.so.20", "libScribant.so.1"}},
        {"gui", "gleanery-gui", {"--version"}, {"libPlatformFoundation.so.1", "libPlatformAppKit.so.1"}},
    };
    const fs::path standIn = GLEANERY_PLANTED_LIBRARY;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path program = *sBin / c.program;
        if (c.program == "gleanery-gui" && !fs::exists(program)) continue;  // built only where Qt 6 is
        const fs::path clean = *sRoot / (c.name + "-clean"), planted = *sRoot / (c.name + "-planted"),
                       record = *sRoot / (c.name + "-record");
        fs::create_directories(clean);
        fs::create_directories(planted);
        fs::create_directories(record);

        const Outcome expected = runIn(clean, "LD_DEBUG=files LD_DEBUG_OUTPUT=" + shellQuoted((record / "ld").string()) + " ",
                                       program, c.args);
        ASSERT_EQ(expected.status, 0) << expected.err;
        const std::set<std::string> names = namesAskedFor(record);
        for (const std::string& name : c.loads) ASSERT_EQ(names.count(name), 1u) << name << " was not asked for";

        for (const std::string& name : names) fs::copy_file(standIn, planted / name);
        const fs::path mark = *sRoot / (c.name + "-mark");
        const Outcome run = runIn(planted, "GLEANERY_PLANTED_MARK=" + shellQuoted(mark.string()) + " ", program, c.args);
        EXPECT_FALSE(fs::exists(mark)) << "loaded from " << planted << ":\n" << readFile(mark).value_or("");
        EXPECT_EQ(run.status, expected.status) << run.err;
        EXPECT_EQ(run.out, expected.out);
        EXPECT_EQ(run.err, expected.err);
        EXPECT_EQ(readFile(planted / "photos.csv"), readFile(clean / "photos.csv"));
    }
}

}  // namespace
