// The "did you mean" of usage errors.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Settings/FieldNames.h"
#include "Settings/NearestName.h"

namespace {

TEST(NearestName, EditsCountCodePointsIgnoringCaseAndASwapOfNeighboursIsOne) {
    struct Case {
        std::string a, b;
        std::size_t distance;
    };
    const Case cases[] = {
        {"", "", 0},           {"", "csv", 3},         {"title", "title", 0}, {"TITLE", "title", 0},
        {"titel", "title", 1}, {"feilds", "fields", 1}, {"exprot", "export", 1},
        {"htm", "html", 1},    {"xml", "html", 2},     {"kitten", "sitting", 3},
        // Code points, not bytes: ö for o is one edit, and Ö matches ö.
        {"Hohe", "Höhe", 1},   {"HÖHE", "höhe", 0},    {"ab", "ba", 1},       {"abc", "ca", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(Settings::editDistance(c.a, c.b), c.distance);
        EXPECT_EQ(Settings::editDistance(c.b, c.a), c.distance);
    }
}

TEST(NearestName, TheNearestNameWithinAThirdOfTheTypedLengthIsSuggested) {
    const std::vector<std::string> commands = {"export", "fields", "formats", "help"};
    struct Case {
        std::string typed;
        std::optional<std::string> suggested;
    };
    const Case cases[] = {
        {"exprot", "export"}, {"EXPORT", "export"}, {"feilds", "fields"}, {"format", "formats"},
        {"hlep", "help"},     {"hel", "help"},
        // Too far off to be a slip.
        {"import", "export"}, {"xyz", {}}, {"list", {}}, {"", {}}, {"exportieren", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(Settings::nearestName(c.typed, commands), c.suggested);
    }
    EXPECT_EQ(Settings::nearestName("csv", {}), std::nullopt);
    // Of two equally near names, the first.
    EXPECT_EQ(Settings::nearestName("cat", {"bat", "cap"}), "bat");
}

TEST(NearestName, UnknownFieldsAndFormatsSuggestTheNearestNameTheyCouldHaveMeant) {
    const Settings::FieldList fields = {
        {"Created", "CreatedDateKey", "created"}, {"Path", "PathKey", "path"}, {"Title", "TitleKey", "title"}};
    const Settings::FormatList formats = {{"CSV (comma-separated values)", "csv"}, {"XHTML table", "html"}};
    struct Case {
        std::string name;
        std::string said;  // empty: no suggestion
    };
    const Case fieldCases[] = {{"titel", "did you mean \"Title\"?"},
                               {"createdate", "did you mean \"CreatedDate\"?"},
                               {"pathky", "did you mean \"PathKey\"?"},
                               {"colour", ""}};
    for (const Case& c : fieldCases) {
        SCOPED_TRACE(c.name);
        const auto named = Settings::fieldsNamed(fields, c.name);
        ASSERT_FALSE(named);
        const std::string& error = named.error().message;
        EXPECT_NE(error.find("Title (TitleKey)"), std::string::npos) << error;
        if (c.said.empty()) {
            EXPECT_EQ(error.find("did you mean"), std::string::npos) << error;
        } else {
            EXPECT_NE(error.find(c.said), std::string::npos) << error;
        }
    }
    const Case formatCases[] = {{"htm", "did you mean \"html\"?"}, {"xhtml tabel", "did you mean \"XHTML table\"?"},
                                {"xls", ""}};
    for (const Case& c : formatCases) {
        SCOPED_TRACE(c.name);
        const auto named = Settings::formatNamed(formats, c.name);
        ASSERT_FALSE(named);
        const std::string& error = named.error().message;
        if (c.said.empty()) {
            EXPECT_EQ(error.find("did you mean"), std::string::npos) << error;
        } else {
            EXPECT_NE(error.find(c.said), std::string::npos) << error;
        }
    }
}

}  // namespace
