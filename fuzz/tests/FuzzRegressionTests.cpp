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

// expect() throws it and replay() catches it, so a broken promise ends the current input only and
// the remaining ones still run. Being a std::runtime_error, it would also be swallowed by a
// target's own catch of that type, so expect() must not be called inside such a block.
struct BrokenPromise : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Body = int (*)(const std::uint8_t*, std::size_t);

struct Target {
    const char* name;  ///< the folder under fuzz/corpus/ and fuzz/regressions/
    Body body;
};

// An entry here becomes a test of its own, and fails until its folder holds at least one input.
const Target kTargets[] = {
    {"photo-file", FuzzTargets::photoFile},
    {"strings", FuzzTargets::stringTable},
    {"property-list", FuzzTargets::propertyList},
    {"interface", FuzzTargets::interfaceDescription},
    {"pasteboard-drop", FuzzTargets::pasteboardDrop},
    {"digikam-library", FuzzTargets::digikamLibrary},
    {"shotwell-library", FuzzTargets::shotwellLibrary},
    {"darktable-library", FuzzTargets::darktableLibrary},
};

// Names rather than bytes in the test names and failure messages.
void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

fs::path fuzzFolder() { return GLEANERY_FUZZ_DIR; }

// A failed ASSERT_TRUE returns from this function only: an unreadable file fails the test, but the
// caller's loop goes on to the next one.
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

class FuzzReplay : public testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, SeedsAndFixedFindingsKeepEveryPromise) {
    const Target& target = GetParam();
    std::vector<fs::path> inputs;
    for (const char* kind : {"corpus", "regressions"}) {
        const fs::path folder = fuzzFolder() / kind / target.name;
        // Either folder may be missing, as for a target with no findings yet; only finding no
        // input in both is a failure.
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file())
                inputs.push_back(entry.path());
        }
    }
    ASSERT_FALSE(inputs.empty()) << "fuzz/corpus/" << target.name << " holds no seed";
    // directory_iterator gives no fixed order; sorting makes runs and their failure lists
    // comparable.
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& input : inputs) replay(target, input);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<Target>& param) {
                             // GoogleTest takes only letters, digits and underscores here, so
                             // "photo-file" becomes "photo_file".
                             std::string name = param.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace

// Throwing rather than ending the process lets replay() report the failure under the file's name.
void FuzzTargets::expect(bool holds, const std::string& what) {
    if (!holds) throw BrokenPromise(what);
}
