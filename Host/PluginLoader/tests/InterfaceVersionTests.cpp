// The loader and the plug-in's interface version: a bundle built for other interfaces is refused
// before its code is loaded; the built plug-in carries the version its interfaces have.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ExportHost/InterfaceVersion.h"
#include "Foundation/Bundle.h"
#include "PluginLoader/PluginLoader.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using ExportHost::kInterfaceVersion;

// A bundle whose executable is a copy of the probe (a file of its own, so that whether it is mapped
// says whether this bundle's code was loaded) and whose Info.plist holds versionEntry.
fs::path makeBundle(const fs::path& dir, const std::string& versionEntry) {
    const fs::path contents = dir / "Probe.plugin" / "Contents";
    fs::create_directories(contents / "Linux");
    fs::copy_file(GLEANERY_LOAD_PROBE, contents / "Linux" / "Probe.so");
    TestSupport::writeFile(contents / "Info.plist",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<plist version=\"1.0\">\n<dict>\n"
                           "\t<key>CFBundleIdentifier</key>\n\t<string>org.gleanery.tests." +
                               dir.filename().string() + "</string>\n"
                               "\t<key>CFBundleExecutable</key>\n\t<string>Probe.so</string>\n" +
                               versionEntry + "</dict>\n</plist>\n");
    return dir / "Probe.plugin";
}

bool isLoaded(const fs::path& bundle) {
    void* handle = ::dlopen((bundle / "Contents" / "Linux" / "Probe.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    ::dlclose(handle);  // only the reference NOLOAD took
    return true;
}

std::string versionEntry(const std::string& value) {
    return "\t<key>ExportHostInterfaceVersion</key>\n\t" + value + "\n";
}

TEST(InterfaceVersion, ABundleOfAnotherOrNoVersionIsRefusedBeforeItsCodeIsLoaded) {
    const std::string ours = std::to_string(kInterfaceVersion);
    const std::string other = std::to_string(kInterfaceVersion + 1);
    struct Case {
        std::string name, entry;
        std::vector<std::string> said;  // what the message must hold besides the bundle's path
    };
    const Case cases[] = {
        {"newer", versionEntry("<integer>" + other + "</integer>"),
         {"version " + other, "this host needs version " + ours}},
        {"older", versionEntry("<integer>0</integer>"), {"version 0", "this host needs version " + ours}},
        {"missing", "", {"ExportHostInterfaceVersion", "this host needs version " + ours}},
        {"text", versionEntry("<string>" + ours + "</string>"),
         {"ExportHostInterfaceVersion", "this host needs version " + ours}},
    };
    const TestSupport::TemporaryDirectory dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path bundle = makeBundle(dir / c.name, c.entry);
        const auto opened = PluginLoader::open(bundle, nullptr);
        ASSERT_FALSE(opened);
        const std::string& error = opened.error().message;
        EXPECT_TRUE(error.starts_with(bundle.string() + ": ")) << error;
        for (const std::string& text : c.said) EXPECT_NE(error.find(text), std::string::npos) << error;
        EXPECT_FALSE(isLoaded(bundle)) << "the refused bundle's code was loaded";
    }
}

TEST(InterfaceVersion, ABundleOfThisVersionHasItsCodeLoaded) {
    const TestSupport::TemporaryDirectory dir;
    const fs::path bundle = makeBundle(dir / "same", versionEntry("<integer>" + std::to_string(kInterfaceVersion) +
                                                                  "</integer>"));
    // The probe has no principal class, so the loader stops after loading its code.
    const auto opened = PluginLoader::open(bundle, nullptr);
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.error().message.find("NSPrincipalClass"), std::string::npos) << opened.error().message;
    EXPECT_TRUE(isLoaded(bundle));
}

TEST(InterfaceVersion, TheBuiltPluginCarriesTheVersionOfItsInterfaces) {
    const char* build = std::getenv("GLEANERY_BUILD_DIR");
    ASSERT_NE(build, nullptr) << "GLEANERY_BUILD_DIR is not set";
    const Foundation::Bundle* plugin = Foundation::Bundle::load(fs::path(build) / "lib" / "Gleanery.plugin");
    ASSERT_NE(plugin, nullptr);
    const Foundation::Value* version = plugin->infoDictionary().find(ExportHost::kInterfaceVersionKey);
    ASSERT_NE(version, nullptr);
    ASSERT_NE(version->integer(), nullptr) << version->description();
    EXPECT_EQ(*version->integer(), kInterfaceVersion);
}

}  // namespace
