// Albums and tags named as a user types them, matched against what a library lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Settings/LibraryNames.h"

namespace {

using ImageSource::AlbumChoice;
using ImageSource::LibraryError;
using ImageSource::LibrarySelection;

// A library that only lists; its photos are never asked for here.
class ListedLibrary final : public ImageSource::PhotoLibrary {
public:
    const std::string& description() const override { return mDescription; }
    ImageSource::LibraryResult<std::vector<ImageSource::AlbumInfo>> albums() override {
        ++listings;
        // A path in two collections, and two albums whose paths differ only in case.
        return std::vector<ImageSource::AlbumInfo>{{"Pictures", "/p", "Pictures", 1},
                                                   {"Pictures/2024/Holiday", "/p/h", "Pictures", 2},
                                                   {"Archive/2024/Holiday", "/q/h", "Archive", 1},
                                                   {"Pictures/Trips/Rome", "/p/r", "Pictures", 1},
                                                   {"Pictures/Trips/ROME", "/p/R", "Pictures", 1},
                                                   {"Pictures/Été", "/p/e", "Pictures", 1}};
    }
    ImageSource::LibraryResult<std::vector<ImageSource::TagInfo>> tags() override {
        ++listings;
        // "Anna" below two tags; "paris" and "Paris" two tags apart.
        return std::vector<ImageSource::TagInfo>{{"People", "People", 0},     {"People/Anna", "Anna", 2},
                                                 {"Friends/Anna", "Anna", 1}, {"Places/Paris", "Paris", 1},
                                                 {"Misc/paris", "paris", 1},  {"Family", "Family", 3}};
    }
    ImageSource::LibraryResult<std::unique_ptr<ImageSource::RecordImageSource>> openPhotos(
        const LibrarySelection&) override {
        return LibraryError{LibraryError::Kind::ReadFailed, "not here"};
    }

    int listings = 0;

private:
    std::string mDescription = "/photos/digikam4.db";
};

TEST(LibraryNames, NamesTakeTheLibrarysSpellingWhenTheyMatchOneIgnoringCase) {
    struct Case {
        std::vector<std::string> albums, tags;
        std::vector<std::string> spelledAlbums, spelledTags;
    };
    const Case cases[] = {
        // As the library spells them, names stay as given, slashes and all, also inside a collection.
        {{"/Pictures/2024/Holiday/", "Trips/ROME", "Été", "/"},
         {"People/Anna", "Places/Paris", "Paris"},
         {"/Pictures/2024/Holiday/", "Trips/ROME", "Été", "/"},
         {"People/Anna", "Places/Paris", "Paris"}},
        {{"pictures/2024/holiday", "TRIPS", "été", "archive"},
         {"FAMILY", "people/anna", "PEOPLE"},
         {"Pictures/2024/Holiday", "Pictures/Trips", "Pictures/Été", "Archive"},
         {"Family", "People/Anna", "People"}},
        // A folder above albums names them, also with its steps doubled.
        {{"Pictures/2024", "trips//", "archive/2024"}, {}, {"Pictures/2024", "Pictures/Trips", "Archive/2024"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.albums) + " " + ::testing::PrintToString(c.tags));
        ListedLibrary library;
        LibrarySelection selection;
        for (const std::string& album : c.albums) selection.albums.push_back({album, false});
        selection.tags = c.tags;
        selection.minimumRating = 3;
        const auto spelled = Settings::spelledAsInLibrary(library, selection);
        ASSERT_TRUE(spelled) << spelled.error().message;
        std::vector<std::string> albums;
        for (const AlbumChoice& album : spelled->albums) {
            albums.push_back(album.path);
            EXPECT_FALSE(album.includeSubAlbums);
        }
        EXPECT_EQ(albums, c.spelledAlbums);
        EXPECT_EQ(spelled->tags, c.spelledTags);
        EXPECT_EQ(spelled->minimumRating, 3);
    }
    // Nothing to match, nothing listed.
    ListedLibrary library;
    EXPECT_TRUE(Settings::spelledAsInLibrary(library, {}));
    EXPECT_EQ(library.listings, 0);
}

TEST(LibraryNames, AMissSuggestsTheNearestNameAndSeveralSpellingsAreRefused) {
    struct Case {
        std::vector<std::string> albums, tags;
        LibraryError::Kind kind;
        std::string message;
    };
    const std::string library = "/photos/digikam4.db: ";
    const Case cases[] = {
        {{"2024/Holiady"},
         {},
         LibraryError::Kind::NoSuchAlbum,
         library + "no album \"2024/Holiady\" in the library (did you mean \"2024/Holiday\"?)"},
        {{"Cats"}, {}, LibraryError::Kind::NoSuchAlbum, library + "no album \"Cats\" in the library"},
        {{"trips/rome"},
         {},
         LibraryError::Kind::NoSuchAlbum,
         library + "\"trips/rome\" names several albums: \"Pictures/Trips/ROME\", \"Pictures/Trips/Rome\""},
        // A path inside several collections, in any case, names none of them.
        {{"2024/Holiday"},
         {},
         LibraryError::Kind::NoSuchAlbum,
         library + "\"2024/Holiday\" is in several collections: \"Archive/2024/Holiday\", \"Pictures/2024/Holiday\""},
        {{"2024/holiday"},
         {},
         LibraryError::Kind::NoSuchAlbum,
         library + "\"2024/holiday\" is in several collections: \"Archive/2024/Holiday\", \"Pictures/2024/Holiday\""},
        // Albums are matched first, and the first name that fails is told.
        {{"Pictures/2024", "Hol"}, {"Famly"}, LibraryError::Kind::NoSuchAlbum, library + "no album \"Hol\" in the library"},
        {{},
         {"Famly"},
         LibraryError::Kind::NoSuchTag,
         library + "no tag \"Famly\" in the library (did you mean \"Family\"?)"},
        {{},
         {"PARIS"},
         LibraryError::Kind::NoSuchTag,
         library + "\"PARIS\" names several tags: \"Places/Paris\", \"Misc/paris\""},
        // The last level of two tags names neither.
        {{}, {"Anna"}, LibraryError::Kind::NoSuchTag, library + "\"Anna\" names several tags: \"People/Anna\", \"Friends/Anna\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ListedLibrary listed;
        LibrarySelection selection;
        for (const std::string& album : c.albums) selection.albums.push_back({album, true});
        selection.tags = c.tags;
        const auto spelled = Settings::spelledAsInLibrary(listed, selection);
        ASSERT_FALSE(spelled);
        EXPECT_EQ(spelled.error().kind, c.kind);
        EXPECT_EQ(spelled.error().message, c.message);
    }
}

}  // namespace
