// Bundles: loading, the registry of loaded bundles and images, resources and string tables.
#include "Foundation/Bundle.h"

#include <dlfcn.h>

#include <thread>

#include <gtest/gtest.h>

#include "TestSupport/Environment.h"
#include "TestSupport/Files.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using namespace Foundation;
using TestSupport::LogCapture;
using TestSupport::ScopedEnvironment;
using TestSupport::TemporaryDirectory;
using TestSupport::writeFile;

// Builds small bundles on disk and checks how Bundle loads, registers and searches them. The
// fixture writes a plug-in and a framework into a temporary directory and clears the language
// variables; the tests then load from there and set the variables they need. Language fallback is
// checked for resource files, for string tables and for the language list itself. The last tests
// bind loaded images to bundles, so that an address or a class leads back to its bundle. Registry
// entries outlive a single test, which is why identifiers have to differ.
std::string infoPlist(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           entries + "</dict>\n</plist>\n";
}

// Neither argument is escaped, so a key or value with "&" or "<" would make the property list
// malformed.
std::string entry(const std::string& key, const std::string& value) {
    return "<key>" + key + "</key><string>" + value + "</string>\n";
}

// A plug-in bundle with string tables in en and de, and a framework bundle; identifiers are unique
// per test because the registry lives as long as the process.
class BundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tag has to be set before the property lists are written, because both identifiers
        // are built from it.
        mTag = dir.path().filename().string();
        pluginDir = dir / "My.plugin";
        frameworkDir = dir / "Lib.framework";
        // Count and Flag are deliberately not strings: the file then holds values that a lookup
        // for texts has to pass over.
        writeFile(pluginDir / "Contents/Info.plist",
                  infoPlist(entry("CFBundleIdentifier", pluginIdentifier()) + entry("CFBundleExecutable", "My.so") +
                            entry("NSPrincipalClass", "Gleanery") + "<key>Count</key><integer>3</integer>\n" +
                            "<key>Flag</key><true/>\n"));
        const fs::path resources = pluginDir / "Contents/Resources";
        writeFile(resources / "en.lproj/Localizable.strings",
                  "/* English */\n\"CopyKey\" = \"Copy\";\n\"OnlyEnglishKey\" = \"English only\";\n");
        // OnlyEnglishKey is left out here, so a German lookup of it has to fall through to the
        // English table.
        writeFile(resources / "de.lproj/Localizable.strings", "\"CopyKey\" = \"Kopieren\";\n");
        writeFile(resources / "en.lproj/Fields.strings", "\"TitleKey\" = \"Title\";\n");
        writeFile(resources / "de.lproj/Fields.strings", "\"TitleKey\" = \"Titel\";\n");
        writeFile(resources / "icon.png", "png");
        writeFile(resources / "de.lproj/only-de.txt", "de");
        writeFile(resources / "en.lproj/only-en.txt", "en");
        writeFile(resources / "de.lproj/both.txt", "de");
        writeFile(resources / "en.lproj/both.txt", "en");
        // A framework keeps Info.plist at its top and not under Contents. The executable it names
        // is not written here; FrameworkLayout relies on its absence and creates it later.
        writeFile(frameworkDir / "Info.plist",
                  infoPlist(entry("CFBundleIdentifier", frameworkIdentifier()) +
                            entry("CFBundleExecutable", "libLib.so.1")));
        writeFile(frameworkDir / "Resources/prologue.html", "<html>");
    }

    std::string pluginIdentifier() const { return "org.gleanery.tests.plugin." + mTag; }
    std::string frameworkIdentifier() const { return "org.gleanery.tests.framework." + mTag; }

    TemporaryDirectory dir;
    fs::path pluginDir;
    fs::path frameworkDir;
    // These four keep the language settings of whoever runs the tests from changing the expected
    // texts. A test that needs a language sets its own variable on top.
    ScopedEnvironment mLanguage{"LANGUAGE", std::nullopt};
    ScopedEnvironment mAll{"LC_ALL", std::nullopt};
    ScopedEnvironment mMessages{"LC_MESSAGES", std::nullopt};
    ScopedEnvironment mLang{"LANG", std::nullopt};

private:
    std::string mTag;
};

TEST_F(BundleTest, LoadReadsInfoPlistAndAnswersTheSameBundleForTheSameDirectory) {
    Bundle* bundle = Bundle::load(pluginDir);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->identifier(), pluginIdentifier());
    // The expected path is made canonical because the temporary directory may itself be reached
    // through a symbolic link.
    EXPECT_EQ(bundle->bundlePath(), fs::canonical(pluginDir));
    EXPECT_EQ(bundle->resourcePath(), fs::canonical(pluginDir) / "Contents/Resources");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("NSPrincipalClass"), "Gleanery");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("Count"), std::nullopt);  // not a text
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("Missing"), std::nullopt);
    // The number that the text lookup above answers with nothing is still there in the dictionary,
    // with its integer type kept.
    ASSERT_NE(bundle->infoDictionary().find("Count"), nullptr);
    EXPECT_EQ(*bundle->infoDictionary().find("Count"), Value(std::int32_t{3}));
    // SetUp writes no such file: for a plug-in the path is answered from the property list whether
    // or not the executable exists.
    EXPECT_EQ(bundle->executablePath(), fs::canonical(pluginDir) / "Contents/Linux/My.so");

    // A link and a path with a "." in it lead to the same directory, so both must give the same
    // pointer and not a second bundle with the same identifier.
    fs::create_directory_symlink(pluginDir, dir / "link.plugin");
    EXPECT_EQ(Bundle::load(dir / "link.plugin"), bundle);
    EXPECT_EQ(Bundle::load(dir / "." / "My.plugin"), bundle);
}

TEST_F(BundleTest, FrameworkLayout) {
    Bundle* bundle = Bundle::load(frameworkDir);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->identifier(), frameworkIdentifier());
    EXPECT_EQ(bundle->resourcePath(), fs::canonical(frameworkDir) / "Resources");
    EXPECT_EQ(bundle->pathForResource("prologue", "html"), fs::canonical(frameworkDir) / "Resources/prologue.html");
    // A framework's executable is answered only when it is there.
    EXPECT_EQ(bundle->executablePath(), std::nullopt);
    // An empty file will do, since presence is what counts. Asking the same bundle again also
    // shows that the earlier empty answer was not kept.
    writeFile(frameworkDir / "libLib.so.1", "");
    EXPECT_EQ(bundle->executablePath(), fs::canonical(frameworkDir) / "libLib.so.1");
}

TEST_F(BundleTest, LoadRefusesWhatIsNoBundle) {
    struct Case {
        const char* name;
        const char* plist;  // none: no Info.plist at all
        bool logged;
    };
    // A directory without a usable identifier is passed over silently, while a property list that
    // is malformed or holds no dictionary leaves one message.
    const Case cases[] = {
        {"no Info.plist", nullptr, false},
        {"no identifier", "<plist version=\"1.0\"><dict><key>CFBundleName</key><string>x</string></dict></plist>",
         false},
        {"identifier not a text", "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><integer>1</integer>"
                                  "</dict></plist>",
         false},
        {"not a dictionary", "<plist version=\"1.0\"><array/></plist>", true},
        {"malformed", "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a directory of its own, so that no earlier load can influence the answer.
        const fs::path bundleDir = dir / (std::string(c.name) + ".plugin");
        fs::create_directories(bundleDir / "Contents");
        if (c.plist != nullptr) writeFile(bundleDir / "Contents/Info.plist", c.plist);
        // Created anew in each round, so the number of messages belongs to this case alone.
        LogCapture log;
        EXPECT_EQ(Bundle::load(bundleDir), nullptr);
        EXPECT_EQ(log.messages().size(), c.logged ? 1u : 0u);
    }
    EXPECT_EQ(Bundle::load(dir / "missing.plugin"), nullptr);
}

TEST_F(BundleTest, OnlyLoadedBundlesAreFoundByIdentifier) {
    EXPECT_EQ(Bundle::withIdentifier(pluginIdentifier()), nullptr);
    Bundle* bundle = Bundle::load(pluginDir);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(Bundle::withIdentifier(pluginIdentifier()), bundle);
    // The framework lies on disk but was not loaded, so being present is not enough to be found.
    EXPECT_EQ(Bundle::withIdentifier(frameworkIdentifier()), nullptr);

    // Removal takes the bundle out of the lookup but does not destroy it. Pointers held elsewhere
    // stay usable, and loading the directory again brings back the same object, not a new one.
    Bundle::removeFromLoaded(bundle);
    EXPECT_EQ(Bundle::withIdentifier(pluginIdentifier()), nullptr);
    EXPECT_EQ(bundle->identifier(), pluginIdentifier());  // still valid
    EXPECT_EQ(Bundle::load(pluginDir), bundle);
    EXPECT_EQ(Bundle::withIdentifier(pluginIdentifier()), bundle);
}

TEST_F(BundleTest, PathForResourceLooksInResourcesThenTheLanguages) {
    Bundle* bundle = Bundle::load(pluginDir);
    ASSERT_NE(bundle, nullptr);
    const fs::path resources = bundle->resourcePath();
    struct Case {
        std::optional<std::string> language;
        std::string name;
        std::string type;
        std::optional<fs::path> expected;
    };
    // The search goes through Resources itself, then the user's languages in order, then English.
    // With "fr:de", only-de.txt is in neither Resources nor a French directory and is found in
    // de.lproj; with "fr" alone the search ends in en.lproj without a result. An empty type means
    // that the name already carries its extension.
    const Case cases[] = {
        {std::nullopt, "icon", "png", resources / "icon.png"},
        {std::nullopt, "icon.png", "", resources / "icon.png"},
        {std::nullopt, "both", "txt", resources / "en.lproj/both.txt"},
        {std::nullopt, "only-de", "txt", std::nullopt},
        {"de", "both", "txt", resources / "de.lproj/both.txt"},
        {"de", "only-de", "txt", resources / "de.lproj/only-de.txt"},
        {"de", "only-en", "txt", resources / "en.lproj/only-en.txt"},
        {"fr", "only-de", "txt", std::nullopt},
        {"fr:de", "only-de", "txt", resources / "de.lproj/only-de.txt"},
        {"de", "missing", "txt", std::nullopt},
    };
    for (const Case& c : cases) {
        // Hides the fixture's setting for one round; the language has to be in place before the
        // lookup, which follows the current environment.
        ScopedEnvironment env("LANGUAGE", c.language);
        EXPECT_EQ(bundle->pathForResource(c.name, c.type), c.expected) << c.language.value_or("-") << " " << c.name;
    }
    // Resources are looked up afresh every time.
    EXPECT_EQ(bundle->pathForResource("late", "txt"), std::nullopt);
    writeFile(resources / "late.txt", "");
    EXPECT_EQ(bundle->pathForResource("late", "txt"), resources / "late.txt");
}

TEST_F(BundleTest, LocalizedStringsFollowTheLanguagesThenEnglish) {
    Bundle* bundle = Bundle::load(pluginDir);
    ASSERT_NE(bundle, nullptr);
    struct Case {
        const char* variable;
        const char* setting;
        std::string key;
        std::string value;
        std::optional<std::string> table;
        std::string expected;
    };
    // No table, an empty table name and "Localizable" all mean the same table. A key found in no
    // language gives the fallback value, and if that is empty, the key itself: MissingKey with ""
    // answers "MissingKey". A table that does not exist ends the same way.
    const Case cases[] = {
        {"LANGUAGE", "de", "CopyKey", "", std::nullopt, "Kopieren"},
        {"LANGUAGE", "de", "CopyKey", "", "", "Kopieren"},
        {"LANGUAGE", "de", "CopyKey", "", "Localizable", "Kopieren"},
        {"LANGUAGE", "de", "OnlyEnglishKey", "", std::nullopt, "English only"},  // key missing in de
        {"LANGUAGE", "de", "TitleKey", "", "Fields", "Titel"},
        {"LANGUAGE", "fr:de", "CopyKey", "", std::nullopt, "Kopieren"},  // no fr table
        {"LANGUAGE", "fr", "CopyKey", "", std::nullopt, "Copy"},
        {"LANG", "de_DE.UTF-8", "CopyKey", "", std::nullopt, "Kopieren"},
        {"LANG", "C", "CopyKey", "", std::nullopt, "Copy"},
        {"LANGUAGE", "de", "MissingKey", "Fallback", std::nullopt, "Fallback"},
        {"LANGUAGE", "de", "MissingKey", "", std::nullopt, "MissingKey"},
        {"LANGUAGE", "de", "CopyKey", "Fallback", "NoSuchTable", "Fallback"},
        {"LANGUAGE", "de", "CopyKey", "", "NoSuchTable", "CopyKey"},
    };
    for (const Case& c : cases) {
        // The other language variables stay cleared by the fixture, so a case that sets LANG is
        // not overruled by one that ranks higher.
        ScopedEnvironment env(c.variable, std::string(c.setting));
        EXPECT_EQ(bundle->localizedStringForKey(c.key, c.value, c.table), c.expected)
            << c.variable << "=" << c.setting << " " << c.key << " " << c.table.value_or("-");
    }
}

TEST_F(BundleTest, TablesAreReadOnceAndAMalformedOneIsReportedOnce) {
    Bundle* bundle = Bundle::load(pluginDir);
    ASSERT_NE(bundle, nullptr);
    const fs::path resources = bundle->resourcePath();
    // The German table is broken and the English one is sound, so the lookup must skip the first
    // and still find "Title".
    writeFile(resources / "de.lproj/Broken.strings", "\"TitleKey\" = \"Titel\"\n");  // no ";"
    writeFile(resources / "en.lproj/Broken.strings", "\"TitleKey\" = \"Title\";\n");
    ScopedEnvironment env("LANGUAGE", std::string("de"));
    LogCapture log;
    EXPECT_EQ(bundle->localizedStringForKey("TitleKey", "", "Broken"), "Title");
    EXPECT_EQ(bundle->localizedStringForKey("TitleKey", "", "Broken"), "Title");
    // Two lookups, one message: the failed read is remembered, so the file is neither parsed nor
    // reported again. The message has to name the file and the line.
    const std::vector<std::string> messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find((resources / "de.lproj/Broken.strings").string()), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("line 1"), std::string::npos) << messages[0];

    EXPECT_EQ(bundle->localizedStringForKey("TitleKey", "", "Fields"), "Titel");
    // The file changes after its first use, yet the old text must still be answered. Unlike
    // resource paths, string tables are kept once read.
    writeFile(resources / "de.lproj/Fields.strings", "\"TitleKey\" = \"Geändert\";\n");
    EXPECT_EQ(bundle->localizedStringForKey("TitleKey", "", "Fields"), "Titel");
}

TEST_F(BundleTest, LookupsFromManyThreadsAgree) {
    Bundle* bundle = Bundle::load(pluginDir);
    ASSERT_NE(bundle, nullptr);
    // Set before the first thread starts and restored after the last has been joined, because
    // changing the environment while other threads read it is a data race.
    ScopedEnvironment env("LANGUAGE", std::string("de"));
    std::vector<std::thread> threads;
    // Each thread adds to its own element, so the counts need no lock.
    std::vector<int> right(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([bundle, t, &right] {
            for (int i = 0; i < 100; ++i) {
                // Neighbouring threads start with different tables and then alternate: thread 0
                // begins with Fields, thread 1 with Localizable. First reads of both tables can
                // thus coincide with each other and with lookups.
                const bool fields = (i + t) % 2 == 0;
                const std::string text = fields ? bundle->localizedStringForKey("TitleKey", "", "Fields")
                                                : bundle->localizedStringForKey("CopyKey", "");
                if (text == (fields ? "Titel" : "Kopieren")) ++right[t];
            }
        });
    }
    // Joining comes first, so that the counts are final and visible here when they are compared.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(right, std::vector<int>(8, 100));
}

TEST(UserLanguagesTest, FromTheEnvironment) {
    struct Case {
        std::optional<std::string> language, all, messages, lang;
        std::vector<std::string> expected;
    };
    // LANGUAGE goes before LC_ALL, then LC_MESSAGES, then LANG; an empty LANGUAGE counts as not
    // set. Encoding and modifier are dropped, and a name with a region is followed by its plain
    // language: "de_AT@euro" gives de_AT, de. From "POSIX:C:fr::fr_FR", the two neutral names and
    // the empty part vanish, and the fr that fr_FR would add is already listed.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}},
        {"de_DE:fr:en_GB", "it_IT.UTF-8", std::nullopt, std::nullopt, {"de_DE", "de", "fr", "en_GB", "en"}},
        {"", "it_IT.UTF-8", "es_ES", "pt_BR", {"it_IT", "it"}},
        {std::nullopt, std::nullopt, "es_ES.ISO-8859-1", "pt_BR", {"es_ES", "es"}},
        {std::nullopt, std::nullopt, std::nullopt, "de_AT@euro", {"de_AT", "de"}},
        {std::nullopt, std::nullopt, std::nullopt, "C.UTF-8", {}},
        {"POSIX:C:fr::fr_FR", std::nullopt, std::nullopt, std::nullopt, {"fr", "fr_FR"}},
    };
    for (const Case& c : cases) {
        // All four are set in each round, also those without a value, so that nothing from the
        // surrounding environment shows through.
        ScopedEnvironment language("LANGUAGE", c.language);
        ScopedEnvironment all("LC_ALL", c.all);
        ScopedEnvironment messages("LC_MESSAGES", c.messages);
        ScopedEnvironment lang("LANG", c.lang);
        EXPECT_EQ(userLanguages(), c.expected) << c.language.value_or("-") << " " << c.lang.value_or("-");
    }
}

// The shared objects built into TestImage.plugin and TestImage.framework bind themselves when loaded.
TEST(BundleImageTest, SharedObjectsInBundlesBindThemselves) {
    struct Case {
        const char* file;
        const char* identifier;
        fs::path bundleDir;
    };
    // The plug-in's image lies two directories below its bundle, the framework's directly inside
    // it.
    const Case cases[] = {
        {TEST_PLUGIN_IMAGE, "org.gleanery.tests.TestImagePlugin", fs::path(TEST_PLUGIN_IMAGE).parent_path() / "../.."},
        {TEST_FRAMEWORK_IMAGE, "org.gleanery.tests.TestImageFramework", fs::path(TEST_FRAMEWORK_IMAGE).parent_path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The handle is not closed: the functions and the type information used below live in this
        // image.
        void* handle = ::dlopen(c.file, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << ::dlerror();
        auto bundleOf = reinterpret_cast<const Bundle* (*)()>(::dlsym(handle, "testImageBundle"));
        auto typeOf = reinterpret_cast<const std::type_info* (*)()>(::dlsym(handle, "testImageType"));
        ASSERT_NE(bundleOf, nullptr);
        ASSERT_NE(typeOf, nullptr);

        // No Bundle::load comes before this. Finding the bundle shows that opening the shared
        // object was enough to register it.
        Bundle* bundle = Bundle::withIdentifier(c.identifier);
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(bundleOf(), bundle);
        EXPECT_EQ(bundle->bundlePath(), fs::canonical(c.bundleDir));
        // An address inside the image leads to the bundle, here that of a function and in the next
        // check a type's. Registering an image that is already bound answers the existing bundle.
        EXPECT_EQ(Bundle::containingAddress(reinterpret_cast<const void*>(bundleOf)), bundle);
        EXPECT_EQ(Bundle::forClass(*typeOf()), bundle);
        EXPECT_EQ(Bundle::registerImageContaining(reinterpret_cast<const void*>(typeOf)), bundle);

        // Removal must also cut the link from the image's addresses. Loading the directory again
        // restores that link, although the shared object was opened long before and does not run
        // its start-up code again.
        Bundle::removeFromLoaded(bundle);
        EXPECT_EQ(Bundle::containingAddress(reinterpret_cast<const void*>(bundleOf)), nullptr);
        EXPECT_EQ(Bundle::withIdentifier(c.identifier), nullptr);
        EXPECT_EQ(Bundle::load(c.bundleDir), bundle);
        EXPECT_EQ(Bundle::containingAddress(reinterpret_cast<const void*>(bundleOf)), bundle);
    }
}

// One variable and one function of the test program, used for their addresses alone: both lie in
// the same image.
int markerInTheProgram = 0;
void functionInTheProgram() {}

TEST(BundleImageTest, TheProgramCanBeBoundAndABundleUnbindsWhenDestroyed) {
    // The test program does not lie inside a bundle.
    EXPECT_EQ(Bundle::registerImageContaining(&markerInTheProgram), nullptr);
    EXPECT_EQ(Bundle::containingAddress(&markerInTheProgram), nullptr);
    {
        // Built directly with paths that need not exist, so this bundle is owned by the block and
        // not by the registry.
        Bundle bundle("/nowhere", "/nowhere", Record{{"CFBundleIdentifier", "org.gleanery.tests.program"}});
        Bundle::bindImage(&markerInTheProgram, &bundle);
        // Bound through the variable but looked up through the function: a binding covers the
        // whole image, not a single address.
        EXPECT_EQ(Bundle::containingAddress(reinterpret_cast<const void*>(&functionInTheProgram)), &bundle);
        EXPECT_EQ(Bundle::withIdentifier("org.gleanery.tests.program"), &bundle);
    }
    // The bundle is gone here, so the registry must have dropped both its image and its
    // identifier, or these lookups would answer a dangling pointer.
    EXPECT_EQ(Bundle::containingAddress(&markerInTheProgram), nullptr);
    EXPECT_EQ(Bundle::withIdentifier("org.gleanery.tests.program"), nullptr);
}

}  // namespace
