// Shared objects loaded when first needed: from beside Foundation, by path; errors name the path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Foundation/SharedObject.h"

namespace {

// Loads a small shared object through Foundation::sharedObjectEntry, reads a number from it, and
// then asks for an entry and a file that do not exist. Both failures must give an error that
// starts with the full path and goes on to the reason.
TEST(SharedObjectTests, EntryIsFoundInTheObjectBesideFoundationOrTheErrorNamesThePathAndWhy) {
    // The errors are expected to name this directory, so the test object has to be built into the
    // one Foundation is loaded from.
    const std::string beside = std::filesystem::path(TEST_SHARED_OBJECT).parent_path().string();
    const std::string name = std::filesystem::path(TEST_SHARED_OBJECT).filename().string();
    const auto found = Foundation::sharedObjectEntry(name, "foundationTestEntry");
    ASSERT_TRUE(found) << found.error().message;
    // The entry comes back as an untyped address, and the cast must match its declaration in the
    // object, a const int.
    EXPECT_EQ(*static_cast<const int*>(*found), 4032);

    struct Case {
        std::string name, entry, reason;
    };
    const Case cases[] = {
        {name, "noSuchEntry", "undefined symbol: noSuchEntry"},
        {"libNoSuchObject.so", "foundationTestEntry", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.entry);
        const auto missing = Foundation::sharedObjectEntry(c.name, c.entry.c_str());
        ASSERT_FALSE(missing);
        const std::string& message = missing.error().message;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the message begins with the path.
        EXPECT_EQ(message.rfind("cannot load " + beside + "/" + c.name + ": ", 0), 0u) << message;
        // The reasons are the dynamic loader's own words, found anywhere in the message, so text
        // around them does not matter.
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
}

}  // namespace
