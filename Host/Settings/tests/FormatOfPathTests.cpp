// The format a destination's extension names.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Settings/FormatOfPath.h"

namespace {

TEST(FormatOfPath, TheExtensionNamesTheFormatInAnyCaseAndItsOtherSpellings) {
    struct Case {
        std::string path;
        std::optional<std::string> name;
    };
    // Only the last extension of the last path component counts: archive.tar.gz gives gz,
    // dir.csv/photos gives none, and neither does .csv, where the dot begins the name. Extensions
    // without another spelling, such as json, come back in lower case instead of being refused, É
    // included.
    const Case cases[] = {
        {"photos.csv", "csv"},        {"/tmp/a b/photos.HTML", "html"}, {"photos.htm", "html"},
        {"photos.xhtml", "html"},     {"photos.tsv", "txt"},            {"Photos.TSV", "txt"},
        {"photos.tab", "txt"},        {"photos.txt", "txt"},            {"photos.plist", "plist"},
        {"photos.json", "json"},      {"archive.tar.gz", "gz"},         {"photos.xlsx", "xlsx"},
        {"photos", {}},               {".csv", {}},                     {"dir.csv/photos", {}},
        {"photos.", {}},              {"Fotos.ÉXT", "éxt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Settings::extensionFormatName(c.path), c.name);
    }
}

}  // namespace
