// Naming fields and formats as a user does: labels in the user's language, keys, key stems, any case.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Settings/FieldNames.h"

namespace {

using Settings::Field;
using Settings::FieldList;
using Settings::Format;
using Settings::FormatList;

// A few rows of the available-keys table as each shipped language labels them, with their short names.
const FieldList kEnglish = {{"Created", "CreatedDateKey", "created"},
                            {"Height", "HeightKey", "height"},
                            {"Path", "PathKey", "path"},
                            {"Rotation", "RotationKey", "rotation"},
                            {"Title", "TitleKey", "title"}};
// No row for Rotation here. Höhe brings a letter outside ASCII, so matching HÖHE needs more than
// ASCII case rules.
const FieldList kGerman = {{"Aufgenommen", "CreatedDateKey", "created"},
                           {"Höhe", "HeightKey", "height"},
                           {"Pfad", "PathKey", "path"},
                           {"Titel", "TitleKey", "title"}};
// The rows stand in label order, which puts Height before Created, the reverse of the key order.
// Prise de vue holds spaces, so a list may be split at its commas only.
const FieldList kFrench = {{"Hauteur", "HeightKey", "height"},
                           {"Prise de vue", "CreatedDateKey", "created"},
                           {"Rotation", "RotationKey", "rotation"},
                           {"Titre", "TitleKey", "title"}};
// A short name that is another field's key stem: "date" names both.
const FieldList kClashing = {{"Date", "CreatedDateKey", "date"}, {"When", "DateKey", "when"}, {"Path", "PathKey", "path"}};
// A translation whose labels are other fields' short names.
const FieldList kSwapped = {{"Title", "NameKey", "name"}, {"Name", "TitleKey", "title"}};

// A failed result gives no keys, so a comparison with expected keys fails without reading a
// missing value. The plain list from inCatalogueOrder is accepted too, as it converts to a
// successful result.
std::vector<std::string> keysOf(const Foundation::Result<FieldList>& fields) {
    std::vector<std::string> keys;
    if (fields) {
        for (const Field& field : *fields) keys.push_back(field.key);
    }
    return keys;
}

TEST(FieldNames, NamesMatchLabelsKeysAndKeyStemsIgnoringCaseAndKeepTheirOrder) {
    struct Case {
        const FieldList* fields;
        std::string list;
        std::vector<std::string> keys;
    };
    // The list "createddate, height ,\tPath" is cut at the commas and loses the blanks and the tab
    // around each name; createddate then matches the stem of CreatedDateKey. In the clashing
    // table, the stem createddate and the full key datekey each fit one field, where date alone
    // would fit two.
    const Case cases[] = {
        {&kEnglish, "Title", {"TitleKey"}},
        {&kEnglish, "title,PATH,cReAtEd", {"TitleKey", "PathKey", "CreatedDateKey"}},
        {&kEnglish, "TitleKey,pathkey", {"TitleKey", "PathKey"}},
        {&kEnglish, "createddate, height ,\tPath", {"CreatedDateKey", "HeightKey", "PathKey"}},
        // A label and its own key stem name one field, not two.
        {&kEnglish, "rotation", {"RotationKey"}},
        {&kGerman, "HÖHE,titel,Pfad", {"HeightKey", "TitleKey", "PathKey"}},
        {&kGerman, "aufgenommen,höhe", {"CreatedDateKey", "HeightKey"}},
        {&kGerman, "height,TitleKey", {"HeightKey", "TitleKey"}},
        {&kFrench, "PRISE DE VUE,hauteur", {"CreatedDateKey", "HeightKey"}},
        {&kFrench, "Titre,rotation,createddatekey", {"TitleKey", "RotationKey", "CreatedDateKey"}},
        {&kClashing, "createddate,datekey", {"CreatedDateKey", "DateKey"}},
        // Short names are the same in every language, and win over a translation's labels.
        {&kGerman, "created,PATH,Title", {"CreatedDateKey", "PathKey", "TitleKey"}},
        {&kFrench, "rotation,Height,created", {"RotationKey", "HeightKey", "CreatedDateKey"}},
        {&kSwapped, "title,name", {"TitleKey", "NameKey"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const auto named = Settings::fieldsNamed(*c.fields, c.list);
        ASSERT_TRUE(named) << named.error().message;
        EXPECT_EQ(keysOf(named), c.keys);
    }
}

// The texts in said are parts of the message, so a case fixes what the user must be told and
// leaves the rest of the wording free.
TEST(FieldNames, EmptyUnknownAmbiguousAndRepeatedNamesAreRefusedSayingWhy) {
    struct Case {
        const FieldList* fields;
        std::string list;
        std::vector<std::string> said;
    };
    // In the clashing table, date is the short name of CreatedDateKey and also the stem of
    // DateKey; neither wins, so the name is refused. Repeats are found by field, not by text: pfad
    // is a label and PATH a short name, yet both lead to PathKey, and the message gives the label.
    const Case cases[] = {
        {&kEnglish, "", {"an empty field name"}},
        {&kEnglish, "title,,path", {"an empty field name", "\"title,,path\""}},
        {&kEnglish, "title, ", {"an empty field name"}},
        {&kEnglish, "colour", {"unknown field \"colour\"", "Created (CreatedDateKey)", "Title (TitleKey)"}},
        // A name is one label or key, never a part of one.
        {&kEnglish, "Tit", {"unknown field \"Tit\""}},
        {&kEnglish, "TitleKeyKey", {"unknown field"}},
        // A slip in any language suggests the short name.
        {&kGerman, "creatd", {"unknown field \"creatd\" (did you mean \"created\"?)", "Aufgenommen (CreatedDateKey)"}},
        {&kClashing, "date", {"\"date\" names several fields", "Date (CreatedDateKey)", "When (DateKey)", "use a key"}},
        {&kEnglish, "title,TitleKey", {"Title is named twice"}},
        {&kGerman, "pfad,PATH", {"Pfad is named twice"}},
        {&kClashing, "DateKey,when", {"When is named twice"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const auto named = Settings::fieldsNamed(*c.fields, c.list);
        // An assertion, because the error read next exists only when the call failed.
        ASSERT_FALSE(named);
        const std::string& error = named.error().message;
        for (const std::string& text : c.said) EXPECT_NE(error.find(text), std::string::npos) << error;
    }
}

TEST(FieldNames, DefaultKeysAreTakenInTheirOrderAndAMissingOneIsNamed) {
    // The result follows the keys asked for, Path before Title before Created, and not the rows of
    // the table.
    EXPECT_EQ(keysOf(Settings::fieldsWithKeys(kEnglish, {"PathKey", "TitleKey", "CreatedDateKey"})),
              (std::vector<std::string>{"PathKey", "TitleKey", "CreatedDateKey"}));
    // Keys are matched exactly: they are the front end's own, not the user's.
    const auto missing = Settings::fieldsWithKeys(kEnglish, {"PathKey", "titlekey"});
    // One missing key fails the whole call, even though PathKey before it was found. fieldsNamed
    // would take titlekey, since it ignores case.
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "the plug-in offers no field titlekey");
    // The order counts as much as the keys, as fieldsWithKeys keeps it. The list is only compared
    // here: the sample table has no width, keywords or rating row to look up.
    EXPECT_EQ(Settings::defaultFieldKeys(), (std::vector<std::string>{"PathKey", "TitleKey", "CreatedDateKey",
                                                                      "WidthKey", "HeightKey", "KeywordsKey",
                                                                      "RatingKey"}));
}

TEST(FieldNames, TheCatalogueOrderIsThatOfTheKeysWhateverTheLabels) {
    // French labels sort "Hauteur" before "Prise de vue"; the keys put Created first in every language.
    const std::vector<std::string> keys = {"CreatedDateKey", "HeightKey", "RotationKey", "TitleKey"};
    EXPECT_EQ(keysOf(Settings::inCatalogueOrder(kFrench)), keys);
    // Title, Created, Rotation and Height go in and come out sorted by key. Path is left out
    // because the French table has none, so both calls can share one expected list.
    EXPECT_EQ(keysOf(Settings::inCatalogueOrder({kEnglish[4], kEnglish[0], kEnglish[3], kEnglish[1]})), keys);
}

// The number returned is a position in the list given, the same kind of index
// SettingsDriver::chooseFormat takes.
TEST(FieldNames, FormatsAreNamedByExtensionOrDescriptionIgnoringCase) {
    const FormatList formats = {{"CSV (comma-separated values)", "csv"},
                                {"Tab-separated text", "txt"},
                                {"XHTML table", "html"},
                                {"XML property list", "plist"}};
    struct Case {
        std::string name;
        std::optional<std::size_t> index;
    };
    // An empty index marks a name to be refused. A description must match whole: xhtml is only the
    // start of "XHTML table" and html table only its end, so both are refused, while blanks around
    // txt are dropped.
    const Case cases[] = {
        {"csv", 0},         {"CSV", 0},  {" txt ", 1}, {"xhtml TABLE", 2}, {"XML Property List", 3},
        {"plist", 3},       {"xls", {}}, {"", {}},     {"xhtml", {}},      {"html table", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto named = Settings::formatNamed(formats, c.name);
        // This tests whether an index is present, not its value, so the csv cases with index 0 do
        // count as matches.
        if (c.index) {
            ASSERT_TRUE(named) << named.error().message;
            EXPECT_EQ(*named, *c.index);
        } else {
            ASSERT_FALSE(named) << *named;
            const std::string& error = named.error().message;
            EXPECT_NE(error.find("unknown format \"" + c.name + "\""), std::string::npos) << error;
            // The refusal also lists what is on offer; the entry looked for is the last format in
            // the list.
            EXPECT_NE(error.find("plist (\"XML property list\")"), std::string::npos) << error;
        }
    }
}

TEST(FieldNames, CaseIsUnicodeCaseAndBytesThatAreNoUtf8StandForThemselves) {
    // A hex escape takes in every hex digit that follows it. The letters after these bytes, r and
    // h, are none, so each escape stays one byte; a letter from a to f there would change the
    // string.
    const FieldList fields = {{"Höhe", "HeightKey", ""}, {"Mots-clés", "KeywordsKey", ""}, {"\xFFraw", "RawKey", ""}};
    struct Case {
        std::string name;
        std::optional<std::string> key;  // none: refused
    };
    // Case is folded but accents are kept, so Hohe is not Höhe. The byte 0xFF matches itself while
    // the letters after it still ignore case; 0xFE is another byte and is refused, so bad bytes
    // may not all be folded into one substitute. A lone 0xC3 is half of ö and does not match it.
    const Case cases[] = {
        {"HÖHE", "HeightKey"},      {"höhe", "HeightKey"},         {"Hohe", {}},
        {"MOTS-CLÉS", "KeywordsKey"}, {"mots-cles", {}},             {"\xFFRAW", "RawKey"},
        {"\xFEraw", {}},            {"H\xC3he", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto named = Settings::fieldsNamed(fields, c.name);
        // Refusal and match are checked in one comparison, with no key standing for a refusal.
        // front relies on a successful result holding at least one field.
        EXPECT_EQ(named ? std::optional<std::string>(named->front().key) : std::nullopt, c.key)
            << (named ? std::string() : named.error().message);
    }
}

TEST(FieldNames, AKeyStemIsTheKeyWithoutItsKeySuffix) {
    // One suffix is removed at most, so KeyKey gives Key, and Key alone stays whole instead of
    // becoming empty. The suffix is matched with its capital: Monkey ends in key and is left as it
    // is.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"TitleKey", "Title"}, {"CreatedDateKey", "CreatedDate"}, {"KeyKey", "Key"},
        {"Key", "Key"},        {"Monkey", "Monkey"},              {"KeysKey", "Keys"},
        {"Title", "Title"},    {"", ""},
    };
    for (const auto& [key, stem] : cases) EXPECT_EQ(Settings::keyStem(key), stem) << key;
}

}  // namespace
