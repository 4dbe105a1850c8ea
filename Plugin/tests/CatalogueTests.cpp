// The key catalogue: the twelve keys, their labels from the "Fields" table, and the order by label.
#include <gtest/gtest.h>


#include "Gleanery.h"
#include "PluginTestSupport.h"
#include "TestSupport/Environment.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

using PluginTest::ScopedPluginBundle;
using PluginTest::couldKeys;
using PluginTest::currentScribant;
using PluginTest::exportDict;
using PluginTest::exportKeys;
using PluginTest::willKeys;
using TestSupport::ScopedEnvironment;
using TestSupport::TemporaryDirectory;

const Gleanery::KeyList kKeysInCatalogueOrder = {
    "ArchivedDateKey", "CommentsKey", "CreatedDateKey", "FormatKey", "HeightKey",   "KeywordsKey",
    "ModifiedDateKey", "PathKey",     "RatingKey",      "RotationKey", "TitleKey", "WidthKey",
};

TEST(Catalogue, KeyConstantsHoldTheirNames) {
    const std::vector<std::pair<const std::string*, std::string>> constants = {
        {&kArchivedDateKey, "ArchivedDateKey"}, {&kCommentsKey, "CommentsKey"},
        {&kCreatedDateKey, "CreatedDateKey"},   {&kFormatKey, "FormatKey"},
        {&kHeightKey, "HeightKey"},             {&kKeywordsKey, "KeywordsKey"},
        {&kModifiedDateKey, "ModifiedDateKey"}, {&kPathKey, "PathKey"},
        {&kRatingKey, "RatingKey"},             {&kRotationKey, "RotationKey"},
        {&kTitleKey, "TitleKey"},               {&kWidthKey, "WidthKey"},
        {&kExportKeyPboardType, "ExportKeyPboardType"},
    };
    for (const auto& [constant, text] : constants) EXPECT_EQ(*constant, text);
}

// Without a bundle, and with a bundle that has no "Fields" table, every label is its key.
TEST(Catalogue, WithoutFieldsTableEveryLabelIsItsKey) {
    TemporaryDirectory dir;
    Foundation::Bundle* withoutFields = PluginTest::makePluginBundle(
        dir.path() / "NoFields.plugin", "org.gleanery.tests.NoFields",
        {{"en.lproj/Localizable.strings", "\"PlugInNameKey\" = \"Other\";\n"}});
    ASSERT_NE(withoutFields, nullptr);

    for (Foundation::Bundle* bundle : {static_cast<Foundation::Bundle*>(nullptr), withoutFields}) {
        SCOPED_TRACE(bundle == nullptr ? "no bundle" : "bundle without Fields");
        const ScopedPluginBundle binding(bundle);
        const Gleanery plugin(nullptr);
        EXPECT_EQ(GleaneryTestAccess::bundle(plugin), bundle);
        EXPECT_EQ(exportKeys(plugin), kKeysInCatalogueOrder);
        EXPECT_EQ(couldKeys(plugin), kKeysInCatalogueOrder);
        ASSERT_EQ(exportDict(plugin).size(), 12u);
        for (const std::string& key : kKeysInCatalogueOrder) EXPECT_EQ(exportDict(plugin).at(key), key);
        EXPECT_TRUE(willKeys(plugin).empty());
    }
}

// Small and capital first letters mixed: a case-sensitive sort would put every capital first.
// WidthKey has no entry, so its label is the key itself.
TEST(Catalogue, AvailableKeysAreSortedByLabelIgnoringCase) {
    TemporaryDirectory dir;
    Foundation::Bundle* bundle = PluginTest::makePluginBundle(
        dir.path() / "Labels.plugin", "org.gleanery.tests.Labels",
        {{"en.lproj/Fields.strings",
          "\"ArchivedDateKey\" = \"zulu\";\n\"CommentsKey\" = \"Yankee\";\n\"CreatedDateKey\" = \"x-ray\";\n"
          "\"FormatKey\" = \"Whiskey\";\n\"HeightKey\" = \"victor\";\n\"KeywordsKey\" = \"Uniform\";\n"
          "\"ModifiedDateKey\" = \"tango\";\n\"PathKey\" = \"Sierra\";\n\"RatingKey\" = \"romeo\";\n"
          "\"RotationKey\" = \"Quebec\";\n\"TitleKey\" = \"papa\";\n"}});
    ASSERT_NE(bundle, nullptr);
    const ScopedEnvironment language("LANGUAGE", "en");
    const ScopedPluginBundle binding(bundle);
    const Gleanery plugin(nullptr);

    EXPECT_EQ(couldKeys(plugin), (Gleanery::KeyList{"TitleKey", "RotationKey", "RatingKey", "PathKey",
                                                     "ModifiedDateKey", "KeywordsKey", "HeightKey", "FormatKey",
                                                     "WidthKey", "CreatedDateKey", "CommentsKey",
                                                     "ArchivedDateKey"}));
    EXPECT_EQ(exportDict(plugin).at("TitleKey"), "papa");
    EXPECT_EQ(exportDict(plugin).at("WidthKey"), "WidthKey");
    EXPECT_EQ(exportKeys(plugin), kKeysInCatalogueOrder);
}

// The shipped tables give each language its labels, and the list is in that language's label order.
TEST(Catalogue, LabelsFollowTheUsersLanguage) {
    struct Case {
        const char* language;
        std::string key;
        std::string label;
        Gleanery::KeyList byLabel;
    };
    const Case cases[] = {
        // Archived, Comments, Created, Format, Height, Keywords, Modified, Path, Rating, Rotation, Title, Width
        {"en", kTitleKey, "Title", kKeysInCatalogueOrder},
        // Archiviert, Aufgenommen, Bewertung, Breite, Drehung, Format, Geändert, Höhe, Kommentare, Pfad,
        // Schlagwörter, Titel
        {"de", kHeightKey, "Höhe",
         {kArchivedDateKey, kCreatedDateKey, kRatingKey, kWidthKey, kRotationKey, kFormatKey, kModifiedDateKey,
          kHeightKey, kCommentsKey, kPathKey, kKeywordsKey, kTitleKey}},
        // Archivage, Chemin, Commentaires, Format, Hauteur, Largeur, Modification, Mots-clés, Note,
        // Prise de vue, Rotation, Titre
        {"fr", kKeywordsKey, "Mots-clés",
         {kArchivedDateKey, kPathKey, kCommentsKey, kFormatKey, kHeightKey, kWidthKey, kModifiedDateKey,
          kKeywordsKey, kRatingKey, kCreatedDateKey, kRotationKey, kTitleKey}},
        {"xx", kPathKey, "Path", kKeysInCatalogueOrder},  // a language without tables falls back to English
    };
    Foundation::Bundle* bundle = PluginTest::builtPluginBundle();
    ASSERT_NE(bundle, nullptr);
    const ScopedPluginBundle binding(bundle);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const ScopedEnvironment language("LANGUAGE", std::string(c.language));
        const Gleanery plugin(nullptr);
        EXPECT_EQ(exportDict(plugin).at(c.key), c.label);
        EXPECT_EQ(couldKeys(plugin), c.byLabel);
    }
}

TEST(Catalogue, SortKeysWithDictionaryComparesLabelsIgnoringCase) {
    struct Case {
        std::string first;
        std::string second;
        int sign;
    };
    const Case cases[] = {
        {"apple", "Banana", -1},
        {"Banana", "apple", 1},
        {"Zebra", "zebra", 0},
        {"abc", "ABCD", -1},
        {"", "a", -1},
        {"ÉCOLE", "école", 0},       // Latin-1 capitals fold too
        {"Œuvre", "œuvre", 0},
        {"zz", "Ärger", -1},         // letters beyond ASCII come after z, as their code points do
        {"a\xC3", "a\xC3\x89", 1},   // a cut-off sequence is a byte of its own, after every letter
        {"\xFF", "\xFE", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + " / " + c.second);
        const Gleanery::LabelMap labels = {{"First", c.first}, {"Second", c.second}};
        const int result = sortKeysWithDictionary("First", "Second", labels);
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
        const int reversed = sortKeysWithDictionary("Second", "First", labels);
        EXPECT_EQ((reversed > 0) - (reversed < 0), -c.sign);
    }
}

TEST(Catalogue, NewObjectStartsWithAnEmptyChosenList) {
    Gleanery first(nullptr);
    first.addKeysFromArray({kTitleKey, kPathKey});
    ASSERT_EQ(willKeys(first).size(), 2u);
    const Gleanery second(nullptr);
    EXPECT_TRUE(willKeys(second).empty());
    EXPECT_EQ(currentScribant(second), nullptr);
}

}  // namespace
