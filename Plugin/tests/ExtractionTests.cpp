// Photo record extraction: which host operations each key asks, and the value kinds it stores.
#include <gtest/gtest.h>

#include <chrono>

#include "Gleanery.h"
#include "PluginTestSupport.h"

namespace {

using namespace std::chrono;
using Foundation::Record;
using Foundation::Value;
using TestSupport::TestImageSource;
using TestSupport::TestPhoto;

// Dates as a photo records them, two with the offset their time of day was read at: it goes with them.
const Foundation::RecordedDate kTaken{Foundation::Date(sys_days(year(2023) / 7 / 14) + hours(9)), 120};
// Two days after kTaken, so 16 July at 09:00, with an offset of its own. Instant and offset both
// differ from the other two dates, so a test that gets the wrong date cannot pass.
const Foundation::RecordedDate kImported{kTaken.instant + days(2), -330};
// One day after kTaken and without an offset, which covers a recorded date whose second member is
// left at its default.
const Foundation::RecordedDate kModified{kTaken.instant + days(1)};

// Photo 2 of three holds the values; the others are empty, so a wrong index shows.
TestImageSource makeSource(TestPhoto photo) {
    // The photo under test lands at index 2, the index extract() uses when a test names none. A
    // call for photo 0 or 1 would meet an empty TestPhoto.
    TestImageSource source({TestPhoto{}, TestPhoto{}, std::move(photo)});
    // Format code 7, which fullPhoto() carries, is the one code with an extension here. Any other
    // code, such as the 99 used below, finds none.
    source.extensions = {{7, "heic"}};
    return source;
}

// Gives each field a value of its own, some with a comma, quotes or an umlaut, so that swapped
// fields or altered text show up in the comparison. Tests that need a gap reset single fields of
// the copy they get.
TestPhoto fullPhoto() {
    TestPhoto photo;
    photo.path = "/Photos/2023/Hafen, Abend.heic";
    photo.title = "Hafen \"am\" Abend";
    photo.date = kTaken;
    // Both entries differ from photo.date, so a result tells whether it came from the map or from
    // the photo's own date.
    photo.tiffProperties = Record{{"ImportedDate", Value(kImported)}, {"ModifiedDate", Value(kModified)}};
    photo.size = {4032.0f, 3024.0f};
    photo.keywords = {"Hafen", "Möwe", "Sommer"};
    photo.comments = "Zweite Reihe";
    photo.rating = -1;
    // 0.1 has no exact binary form, so float and double hold different numbers for it. A value
    // like 0.5 would not show at which precision the rotation was stored; the test expects 0.1f.
    photo.rotation = 0.1;
    photo.format = 7;
    return photo;
}

// Starts from an empty Record, so what comes back is exactly what the one call stored. Tests that
// need existing entries or null arguments call extractMetadataToPhoto themselves.
Record extract(Gleanery& plugin, const Gleanery::KeyList& keys, std::uint32_t index = 2) {
    Record photo;
    plugin.extractMetadataToPhoto(&photo, index, &keys);
    return photo;
}

TEST(Extraction, EachKeyAsksItsOperationsAndStoresItsKindOfValue) {
    struct Case {
        std::string key;
        // The host calls in the order they must happen, each with its argument written out.
        std::vector<std::string> calls;
        Value value;
    };
    // Height and width read the same size: 4032 by 3024 gives 3024 for the height and 4032 for the
    // width. The format takes two steps, first the photo's code 7, then the extension for that
    // code, and the extension is what gets stored.
    const Case cases[] = {
        {kPathKey, {"imagePathAtIndex(2)"}, Value("/Photos/2023/Hafen, Abend.heic")},
        {kTitleKey, {"imageTitleAtIndex(2)"}, Value("Hafen \"am\" Abend")},
        {kCreatedDateKey, {"imageDateAtIndex(2)"}, Value(kTaken)},
        {kArchivedDateKey, {"imageTiffPropertiesAtIndex(2)"}, Value(kImported)},
        {kModifiedDateKey, {"imageTiffPropertiesAtIndex(2)"}, Value(kModified)},
        {kHeightKey, {"imageSizeAtIndex(2)"}, Value(3024.0f)},
        {kWidthKey, {"imageSizeAtIndex(2)"}, Value(4032.0f)},
        {kKeywordsKey, {"imageKeywordsAtIndex(2)"}, Value("Hafen Möwe Sommer")},
        {kCommentsKey, {"imageCommentsAtIndex(2)"}, Value("Zweite Reihe")},
        {kRatingKey, {"imageRatingAtIndex(2)"}, Value(std::int32_t{-1})},
        {kRotationKey, {"imageRotationAtIndex(2)"}, Value(0.1f)},
        {kFormatKey, {"imageFormatAtIndex(2)", "getExtensionForImageFormat(7)"}, Value("heic")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A new source for each key starts with an empty call log, so the calls compared below
        // belong to this key alone.
        TestImageSource source = makeSource(fullPhoto());
        Gleanery plugin(&source);
        // A copy of the key: keys are matched by text, never by address.
        const Record photo = extract(plugin, {std::string(c.key.data(), c.key.size())});
        // The whole log is compared, so an extra question to the host fails the test just as a
        // missing one does.
        EXPECT_EQ(source.calls, c.calls);
        // One entry is expected, with its kind of value: a number stored as text would not match.
        EXPECT_EQ(photo, (Record{{c.key, c.value}}));
    }
}

// Where the host has no value the Record still holds the key, with empty text.
TEST(Extraction, MissingHostValuesGiveEmptyText) {
    TestPhoto photo = fullPhoto();
    photo.path.reset();
    photo.title.reset();
    photo.comments.reset();
    photo.date.reset();
    // The map is there but holds neither date. That is a different case from no map at all, where
    // the photo's own date is used instead.
    photo.tiffProperties = Record{{"Orientation", Value(std::int32_t{1})}};
    photo.format = 99;  // a code without an extension
    TestImageSource source = makeSource(photo);
    Gleanery plugin(&source);

    // Seven keys in one call: a value missing for one key must not stop the keys after it. The
    // created date is the one key here that may ask for imageDateAtIndex.
    const Record record = extract(plugin, {kPathKey, kTitleKey, kCommentsKey, kCreatedDateKey, kArchivedDateKey,
                                           kModifiedDateKey, kFormatKey});
    const Record expected = {{kPathKey, Value("")},         {kTitleKey, Value("")},
                             {kCommentsKey, Value("")},     {kCreatedDateKey, Value("")},
                             {kArchivedDateKey, Value("")}, {kModifiedDateKey, Value("")},
                             {kFormatKey, Value("")}};
    EXPECT_EQ(record, expected);
    // A map without the entry does not fall back to the photo's date.
    EXPECT_EQ(source.callsStartingWith("imageDateAtIndex").size(), 1u);
}

// Calls imageChooseDate directly, since a missing date arrives there as nullopt, whereas the
// Record would show it as empty text.
TEST(Extraction, DateChoice) {
    struct Case {
        const char* name;
        // nullopt means the photo has no map; a Record without the wanted entry means a map that
        // lacks it. The two lead to different results.
        std::optional<Record> properties;
        std::string key;
        std::optional<Foundation::RecordedDate> expected;
        std::vector<std::string> calls;
    };
    const Record both = {{"ImportedDate", Value(kImported)}, {"ModifiedDate", Value(kModified)}};
    // The text reads like a date, but the Value holds a string. It is not parsed and counts as no
    // date.
    const Record textEntries = {{"ImportedDate", Value("2023-07-16")}, {"ModifiedDate", Value("2023-07-15")}};
    // For the archived and modified keys the map decides: with the entry, its date; with a map
    // lacking the entry, nothing; without a map, the photo's date from a second host call. A key
    // that is no date key gives nothing and asks the host nothing.
    const Case cases[] = {
        {"created ignores the map", both, kCreatedDateKey, kTaken, {"imageDateAtIndex(2)"}},
        {"archived from the map", both, kArchivedDateKey, kImported, {"imageTiffPropertiesAtIndex(2)"}},
        {"modified from the map", both, kModifiedDateKey, kModified, {"imageTiffPropertiesAtIndex(2)"}},
        {"archived without a map", std::nullopt, kArchivedDateKey, kTaken,
         {"imageTiffPropertiesAtIndex(2)", "imageDateAtIndex(2)"}},
        {"modified without a map", std::nullopt, kModifiedDateKey, kTaken,
         {"imageTiffPropertiesAtIndex(2)", "imageDateAtIndex(2)"}},
        {"archived, map lacks it", Record{{"ModifiedDate", Value(kModified)}}, kArchivedDateKey, std::nullopt,
         {"imageTiffPropertiesAtIndex(2)"}},
        {"modified, map lacks it", Record{{"ImportedDate", Value(kImported)}}, kModifiedDateKey, std::nullopt,
         {"imageTiffPropertiesAtIndex(2)"}},
        {"entry that is not a date", textEntries, kModifiedDateKey, std::nullopt, {"imageTiffPropertiesAtIndex(2)"}},
        {"not a date key", both, kTitleKey, std::nullopt, {}},
        {"unknown key", both, "createddatekey", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPhoto photo = fullPhoto();
        photo.tiffProperties = c.properties;
        TestImageSource source = makeSource(photo);
        Gleanery plugin(&source);
        EXPECT_EQ(plugin.imageChooseDate(c.key, 2), c.expected);
        // The log tells apart cases with the same result: nullopt for a title comes without a
        // call, nullopt for a lacking entry after one.
        EXPECT_EQ(source.calls, c.calls);
    }
}

TEST(Extraction, KeywordsAreJoinedBySingleSpaces) {
    struct Case {
        std::vector<std::string> keywords;
        std::string joined;
    };
    // Keywords are neither trimmed nor dropped. In the last case " padded " keeps its own trailing
    // space, the separator adds one more, and the empty keyword adds nothing, which leaves two
    // spaces at the end.
    const Case cases[] = {
        {{}, ""},
        {{"Hafen"}, "Hafen"},
        {{"Hafen", "Möwe", "Sommer"}, "Hafen Möwe Sommer"},
        {{" padded ", ""}, " padded  "},
    };
    for (const Case& c : cases) {
        TestPhoto photo;
        photo.keywords = c.keywords;
        TestImageSource source = makeSource(photo);
        Gleanery plugin(&source);
        EXPECT_EQ(extract(plugin, {kKeywordsKey}), (Record{{kKeywordsKey, Value(c.joined)}}));
    }
}

// Tags of photo libraries hold spaces and commas: a host may set what goes between them instead.
TEST(Extraction, KeywordsAreJoinedByTheSeparatorTheHostSets) {
    // The tags hold an apostrophe, spaces and commas, and must come through unquoted and unescaped
    // whatever the separator is.
    const std::vector<std::string> tags = {"O'Brien a", "b", "ronald reagan, reagan, cvn 76"};
    struct Case {
        std::vector<std::string> separators;  // set in turn; the last one counts
        std::string joined;
    };
    // The separator may be longer than one character. In the last case " " replaces "; " rather
    // than adding to it.
    const Case cases[] = {
        {{"; "}, "O'Brien a; b; ronald reagan, reagan, cvn 76"},
        {{"\t"}, "O'Brien a\tb\tronald reagan, reagan, cvn 76"},
        {{" | "}, "O'Brien a | b | ronald reagan, reagan, cvn 76"},
        {{"; ", " "}, "O'Brien a b ronald reagan, reagan, cvn 76"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joined);
        TestPhoto photo;
        photo.keywords = tags;
        TestImageSource source = makeSource(photo);
        Gleanery plugin(&source);
        for (const std::string& separator : c.separators) plugin.setKeywordSeparator(separator);
        EXPECT_EQ(extract(plugin, {kKeywordsKey}), (Record{{kKeywordsKey, Value(c.joined)}}));
        // A single keyword has nothing to separate.
        photo.keywords = {"b"};
        TestImageSource single = makeSource(photo);
        Gleanery other(&single);
        other.setKeywordSeparator(c.separators.back());
        EXPECT_EQ(extract(other, {kKeywordsKey}), (Record{{kKeywordsKey, Value("b")}}));
    }
}

TEST(Extraction, KeyListedTwiceAsksTwiceAndKeepsTheLaterValue) {
    TestImageSource source = makeSource(fullPhoto());
    int titleCalls = 0;
    // The title changes each time it is asked for, in time for the answer: the first question
    // gives "answer 1", the second "answer 2". With a fixed title the two questions could not be
    // told apart in the Record.
    source.onCall = [&](const std::string& call) {
        if (call == "imageTitleAtIndex(2)") source.photos[2].title = "answer " + std::to_string(++titleCalls);
    };
    Gleanery plugin(&source);
    const Record record = extract(plugin, {kTitleKey, kRatingKey, kTitleKey});
    EXPECT_EQ(source.calls, (std::vector<std::string>{"imageTitleAtIndex(2)", "imageRatingAtIndex(2)",
                                                      "imageTitleAtIndex(2)"}));
    // The second answer overwrites the first under the same key, so three listed keys leave two
    // entries.
    EXPECT_EQ(record, (Record{{kTitleKey, Value("answer 2")}, {kRatingKey, Value(std::int32_t{-1})}}));
}

TEST(Extraction, WidthAndHeightEachAskForTheSize) {
    TestImageSource source = makeSource(fullPhoto());
    Gleanery plugin(&source);
    // Nothing is remembered from one key to the next, even when both read the same host value.
    const Record record = extract(plugin, {kHeightKey, kWidthKey});
    EXPECT_EQ(source.calls, (std::vector<std::string>{"imageSizeAtIndex(2)", "imageSizeAtIndex(2)"}));
    EXPECT_EQ(record, (Record{{kHeightKey, Value(3024.0f)}, {kWidthKey, Value(4032.0f)}}));
}

TEST(Extraction, KeysOutsideTheCatalogueStoreNothingAndAskNothing) {
    TestImageSource source = makeSource(fullPhoto());
    Gleanery plugin(&source);
    // Keys match by their whole text: a different case, a trailing space or an empty string is no
    // match. The valid key in the middle shows that an unknown one is passed over and does not end
    // the loop.
    const Record record = extract(plugin, {"Bogus", "titlekey", "", kTitleKey, "PathKey "});
    EXPECT_EQ(source.calls, (std::vector<std::string>{"imageTitleAtIndex(2)"}));
    EXPECT_EQ(record, (Record{{kTitleKey, Value("Hafen \"am\" Abend")}}));
}

// The Record keeps the keys in the order asked, so every export's columns follow the user's order.
TEST(Extraction, RecordHoldsTheKeysInTheOrderAsked) {
    TestImageSource source = makeSource(fullPhoto());
    Gleanery plugin(&source);
    const Record record = extract(plugin, {kWidthKey, kArchivedDateKey, kPathKey});
    std::vector<std::string> keys;
    // Reads the keys by walking the Record, which tests the order directly and does not depend on
    // whether comparing two Records takes order into account.
    for (const auto& [key, value] : record) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{kWidthKey, kArchivedDateKey, kPathKey}));
}

TEST(Extraction, NothingToFillAsksNothing) {
    TestImageSource source = makeSource(fullPhoto());
    Gleanery plugin(&source);
    const Gleanery::KeyList none;
    const Gleanery::KeyList title = {kTitleKey};
    Record photo;
    plugin.extractMetadataToPhoto(&photo, 2, &none);
    plugin.extractMetadataToPhoto(&photo, 2, nullptr);
    // The key here is a valid one, so it is the null Record alone that keeps the host from being
    // asked.
    plugin.extractMetadataToPhoto(nullptr, 2, &title);
    EXPECT_TRUE(photo.empty());
    EXPECT_TRUE(source.calls.empty());
}

// An existing value under the key is replaced; other entries stay.
TEST(Extraction, FillsTheGivenRecordInPlace) {
    TestImageSource source = makeSource(fullPhoto());
    Gleanery plugin(&source);
    // One entry under a requested key and one under a foreign key, to show replacement and
    // preservation in the same call.
    Record photo = {{kTitleKey, Value("old")}, {"Other", Value(std::int32_t{5})}};
    const Gleanery::KeyList keys = {kTitleKey};
    plugin.extractMetadataToPhoto(&photo, 2, &keys);
    EXPECT_EQ(photo, (Record{{kTitleKey, Value("Hafen \"am\" Abend")}, {"Other", Value(std::int32_t{5})}}));
}

}  // namespace
