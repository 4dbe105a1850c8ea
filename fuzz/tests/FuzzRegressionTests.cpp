// Replays the fuzz targets' seeds and saved findings through their bodies: every input that once broke
// a promise keeps being checked, and the seeds keep their targets honest in every build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzTargets.h"
#include "TestSupport/Files.h"

namespace {

namespace fs = std::filesystem;

struct BrokenPromise : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Body = int (*)(const std::uint8_t*, std::size_t);

struct Target {
    const char* name;  ///< the folder under fuzz/corpus/ and fuzz/regressions/
    Body body;
};

const Target kTargets[] = {
    {"photo-file", FuzzTargets::photoFile},
    {"strings", FuzzTargets::stringTable},
    {"property-list", FuzzTargets::propertyList},
    {"interface", FuzzTargets::interfaceDescription},
    {"pasteboard-drop", FuzzTargets::pasteboardDrop},
};

/// A saved finding whose fix is under way elsewhere: the replay of its target skips it and a disabled
/// case replays it alone. Delete the entry once the fix lands; the target's replay then covers it.
struct OpenFinding {
    const char* target;
    const char* file;  ///< in fuzz/regressions/<target>/
};

const OpenFinding kOpenFindings[] = {
    // Exif.Image.ImageDescription's raw bytes reach the comments, control characters and all.
    {"photo-file", "image-description-control-bytes.tif"},
    // The same for IPTC texts: the object name (the title) and a keyword.
    {"photo-file", "iptc-object-name-control-bytes.jpg"},
    {"photo-file", "iptc-keyword-control-bytes.jpg"},
    // libplist asserts on a binary dictionary key that the reader hands it back for.
    {"property-list", "binary-dict-key-assertion.bplist"},
    // Arrays nested 20000 deep in a binary list run the stack out inside libplist.
    {"property-list", "binary-nesting-20000-deep.bplist"},
};

// Names rather than bytes in the test names and failure messages.
void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }
void PrintTo(const OpenFinding& finding, std::ostream* out) { *out << finding.target << "/" << finding.file; }

fs::path fuzzFolder() { return GLEANERY_FUZZ_DIR; }

bool isOpen(const std::string& target, const std::string& file) {
    return std::any_of(std::begin(kOpenFindings), std::end(kOpenFindings), [&](const OpenFinding& finding) {
        return target == finding.target && file == finding.file;
    });
}

void replay(const Target& target, const fs::path& file) {
    SCOPED_TRACE(file.string());
    const std::optional<std::string> bytes = TestSupport::readFile(file);
    ASSERT_TRUE(bytes.has_value()) << "cannot read it";
    try {
        target.body(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    } catch (const BrokenPromise& broken) {
        ADD_FAILURE() << "broken promise: " << broken.what();
    }
}

const Target& targetNamed(const std::string& name) {
    for (const Target& target : kTargets)
        if (name == target.name) return target;
    throw std::invalid_argument("no fuzz target " + name);
}

class FuzzReplay : public testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, SeedsAndFixedFindingsKeepEveryPromise) {
    const Target& target = GetParam();
    std::vector<fs::path> inputs;
    for (const char* kind : {"corpus", "regressions"}) {
        const fs::path folder = fuzzFolder() / kind / target.name;
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file() && !isOpen(target.name, entry.path().filename().string()))
                inputs.push_back(entry.path());
        }
    }
    ASSERT_FALSE(inputs.empty()) << "fuzz/corpus/" << target.name << " holds no seed";
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& input : inputs) replay(target, input);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<Target>& param) {
                             std::string name = param.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

class FuzzOpenFinding : public testing::TestWithParam<OpenFinding> {};

TEST_P(FuzzOpenFinding, KeepsEveryPromise) {
    const OpenFinding& finding = GetParam();
    replay(targetNamed(finding.target), fuzzFolder() / "regressions" / finding.target / finding.file);
}

// Disabled until the fixes land: run with --gtest_also_run_disabled_tests to see where each stands.
INSTANTIATE_TEST_SUITE_P(DISABLED_UntilFixed, FuzzOpenFinding, testing::ValuesIn(kOpenFindings),
                         [](const testing::TestParamInfo<OpenFinding>& param) {
                             std::string name = std::string(param.param.target) + "_" + param.param.file;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace

void FuzzTargets::expect(bool holds, const std::string& what) {
    if (!holds) throw BrokenPromise(what);
}
