// The naming rules every library shares: whole paths, short forms, anchors, refusals, and the tree's ids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageSource/LibraryNaming.h"

namespace {

using ImageSource::LibraryError;
using ImageSource::NameTree;

// Two collections holding one album path, a third sharing the first one's label, and a collection
// whose top folder is named like another collection.
NameTree albumTree() {
    // Ids are given in the order nodes are added, and idsNamed answers in that order, so the
    // ascending expectations also pin the order. BelowTop makes short forms such as
    // "2024/Holiday", without the label.
    NameTree tree(ImageSource::kAlbumNames, NameTree::ShortForm::BelowTop);
    const auto pictures = tree.add(NameTree::kTop, "Pictures");
    tree.hold(pictures, 1);
    tree.hold(tree.childPath(pictures, "/2024"), 2);
    // childPath reuses the "2024" node made just above and adds only "Holiday" under it.
    tree.hold(tree.childPath(pictures, "/2024/Holiday"), 3);
    tree.hold(tree.childPath(pictures, "/2023/Trip"), 4);  // 2023 is a folder, no album
    // Card itself holds no id: "Card" answers only with those below, and "every top alone" passes
    // over it.
    const auto card = tree.add(NameTree::kTop, "Card");
    tree.hold(tree.childPath(card, "/2024"), 5);
    // Its short form is "Pictures", the label of two other collections, so the bare name is
    // refused.
    tree.hold(tree.childPath(card, "/Pictures"), 6);
    tree.hold(tree.childPath(card, "/Only here"), 7);
    // add rather than child, which would answer the first "Pictures" node instead of making a
    // second. The two share one path and are meant together.
    const auto again = tree.add(NameTree::kTop, "Pictures");  // digiKam lets two collections share a label
    tree.hold(again, 8);
    tree.hold(tree.childPath(again, "/2024"), 9);
    const auto labelled = tree.add(NameTree::kTop, "Disk/Photos");  // a label holding the separator
    tree.hold(tree.childPath(labelled, "/Scans"), 10);
    return tree;
}

// Same-named tags at the top and further down, and a level above tags that is no tag itself.
NameTree tagTree() {
    // LastLevel shortens each tag to its own name, so a top tag's path and short form are equal
    // and matchName counts it as a whole path.
    NameTree tree(ImageSource::kTagNames, NameTree::ShortForm::LastLevel);
    const auto tokyoTop = tree.add(NameTree::kTop, "東京");
    tree.hold(tokyoTop, 1);
    const auto places = tree.add(NameTree::kTop, "Places");
    tree.hold(places, 2);
    const auto japan = tree.add(places, "Japan");
    tree.hold(japan, 3);
    tree.hold(tree.add(japan, "東京"), 4);
    // The nodes for People and Family are made on the way and hold nothing, so they answer only
    // with those below.
    tree.hold(tree.childPath(NameTree::kTop, "People/Family/Anna"), 5);  // People, Family: levels only
    tree.hold(tree.childPath(NameTree::kTop, "Friends/Anna"), 6);
    tree.hold(tree.add(NameTree::kTop, "Solo"), 7);
    // A second node at the path "Solo": one entry in NameMatch::paths but two in meant, so both
    // ids are answered.
    tree.hold(tree.add(NameTree::kTop, "Solo"), 8);  // two tags of one path
    return tree;
}

TEST(LibraryNaming, NamesResolveToTheIdsOfWhatTheyMeanOrAreRefusedNamingTheChoices) {
    struct Case {
        const char* what;
        bool tags;
        std::string wanted;
        bool withBelow;
        std::vector<std::int64_t> ids;  // empty: refused
        std::string says;               // what the refusal says after "lib: "
    };
    // "2024" matches the short forms of ids 2, 5 and 9; 2 and 9 share "Pictures/2024", so the
    // refusal lists two choices, not three. "Pictures" matches ids 1 and 8 by whole path and 6 by
    // short form; the anchor drops 6. "Holiday" finds nothing, since that album's short form is
    // "2024/Holiday".
    const Case cases[] = {
        {"label path", false, "Card/2024", false, {5}, ""},
        {"label path with those below", false, "Pictures/2024", true, {2, 3, 9}, ""},
        {"collection by its label", false, "Card", true, {5, 6, 7}, ""},
        {"bare path in one collection", false, "Only here", false, {7}, ""},
        {"bare path with slashes", false, "//Only here/", false, {7}, ""},
        {"bare path below a folder", false, "2024/Holiday", false, {3}, ""},
        {"a folder above albums names those below", false, "2023", true, {4}, ""},
        {"a folder above albums alone holds none", false, "2023", false, {}, "no album \"2023\" in the library"},
        {"bare path of several collections", false, "2024", false, {},
         "\"2024\" is in several collections: \"Pictures/2024\", \"Card/2024\""},
        {"label against a top folder", false, "Pictures", false, {},
         "\"Pictures\" names several albums: \"/Pictures\", \"Card/Pictures\""},
        {"an anchored label path wins", false, "/Pictures", false, {1, 8}, ""},
        {"an anchored bare path", false, "/Only here", false, {7}, ""},
        {"an anchored bare path of several", false, "/2024/", false, {},
         "\"/2024\" is in several collections: \"Pictures/2024\", \"Card/2024\""},
        {"a label holding the separator", false, "Disk/Photos/Scans", false, {10}, ""},
        {"every top", false, "/", true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, ""},
        {"every top alone", false, "", false, {1, 8}, ""},
        {"nothing of that name", false, "Holiday", false, {}, "no album \"Holiday\" in the library"},
        {"whole path", true, "Places/Japan/東京", false, {4}, ""},
        {"last level of one tag", true, "Japan", false, {3}, ""},
        {"last level below a level", true, "Family", true, {5}, ""},
        {"a level without those below", true, "People", false, {}, "no tag \"People\" in the library"},
        {"a top tag and another's last level", true, "東京", false, {},
         "\"東京\" names several tags: \"/東京\", \"Places/Japan/東京\""},
        {"the anchored top tag", true, "/東京", true, {1}, ""},
        {"anchored is whole paths only", true, "/Japan", false, {}, "no tag \"/Japan\" in the library"},
        {"last level of two tags", true, "Anna", false, {},
         "\"Anna\" names several tags: \"People/Family/Anna\", \"Friends/Anna\""},
        {"two tags of one path are one name", true, "Solo", false, {7, 8}, ""},
        {"tags below", true, "Places", true, {2, 3, 4}, ""},
        {"an empty tag", true, "", true, {}, "no tag \"\" in the library"},
    };
    const NameTree albums = albumTree();
    const NameTree tags = tagTree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto ids = (c.tags ? tags : albums).idsNamed(c.wanted, c.withBelow, "lib");
        if (c.ids.empty()) {
            ASSERT_FALSE(ids);
            EXPECT_EQ(ids.error().kind, c.tags ? LibraryError::Kind::NoSuchTag : LibraryError::Kind::NoSuchAlbum);
            EXPECT_EQ(ids.error().message, "lib: " + c.says);
        } else {
            ASSERT_TRUE(ids) << ids.error().message;
            EXPECT_EQ(ids.value(), c.ids);
        }
    }
}

TEST(LibraryNaming, EachNameHasASpellingThatNamesItAloneAndResolvesToIt) {
    // The braced list keeps both trees alive for the whole loop.
    for (const NameTree& tree : {albumTree(), tagTree()}) {
        const auto spellings = ImageSource::soleSpellings(tree.held(), tree.kind());
        // Levels without ids count too: each node gets one spelling, and namesMeant resolves it
        // whether or not the node holds anything.
        ASSERT_EQ(spellings.size(), tree.size());
        for (std::size_t node = 0; node < tree.size(); ++node) {
            SCOPED_TRACE(spellings[node]);
            const auto meant = ImageSource::namesMeant(tree.held(), spellings[node], tree.kind(), "lib");
            ASSERT_TRUE(meant) << meant.error().message;
            // A spelling stands for a path, not a node: "Solo" means both nodes 9 and 10, so paths
            // are compared instead of indexes.
            for (const std::size_t other : meant.value()) EXPECT_EQ(tree.path(other), tree.path(node));
        }
    }
    const NameTree tags = tagTree();
    const auto spellings = ImageSource::soleSpellings(tags.held(), tags.kind());
    // Plain "東京" is also the last level of "Places/Japan/東京" and so needs the anchor; no other tag
    // ends in "Places".
    EXPECT_EQ(spellings[0], "/東京");
    EXPECT_EQ(spellings[1], "Places");
}

TEST(LibraryNaming, IgnoringCaseMatchesEveryCaseAndRefusesTwoSpellings) {
    const std::vector<ImageSource::HeldName> held{
        {"Pictures/Trips/Rome", "Trips/Rome"}, {"Pictures/Trips/ROME", "Trips/ROME"}, {"Pictures/Été", "Été"}};
    using ImageSource::NameComparison;
    // Matches the short form "Été" of the third entry, index 2.
    const auto one = ImageSource::namesMeant(held, "été", ImageSource::kAlbumNames, "lib", NameComparison::IgnoringCase);
    ASSERT_TRUE(one) << one.error().message;
    EXPECT_EQ(one.value(), std::vector<std::size_t>{2});
    // The comparison left out is exact, so the differing case of the first letter finds nothing.
    EXPECT_FALSE(ImageSource::namesMeant(held, "été", ImageSource::kAlbumNames, "lib"));
    const auto two =
        ImageSource::namesMeant(held, "trips/rome", ImageSource::kAlbumNames, "lib", NameComparison::IgnoringCase);
    ASSERT_FALSE(two);
    // Both entries match, and their paths differ in case, so they stay two choices. Their short
    // forms differ too, which gives "names several albums" rather than "is in several
    // collections".
    EXPECT_EQ(two.error().message,
              "lib: \"trips/rome\" names several albums: \"Pictures/Trips/Rome\", \"Pictures/Trips/ROME\"");
}

TEST(LibraryNaming, TagLevelsSplitAtTheLibrarysSeparator) {
    const ImageSource::NameKind kind{"tag", LibraryError::Kind::NoSuchTag, '|'};
    NameTree tree(kind, NameTree::ShortForm::LastLevel);
    tree.hold(tree.childPath(NameTree::kTop, "Places|France|Paris"), 1);
    // Places is reused from the line above; only Texas and a second Paris are new.
    tree.hold(tree.childPath(NameTree::kTop, "Places|Texas|Paris"), 2);
    // With '|' as the separator a slash is an ordinary character, so "a/b" is a single level at
    // the top.
    tree.hold(tree.childPath(NameTree::kTop, "a/b"), 3);
    const auto below = tree.idsNamed("Places", true, "lib");
    ASSERT_TRUE(below) << below.error().message;
    EXPECT_EQ(below.value(), (std::vector<std::int64_t>{1, 2}));
    const auto slash = tree.idsNamed("a/b", false, "lib");
    ASSERT_TRUE(slash) << slash.error().message;
    EXPECT_EQ(slash.value(), std::vector<std::int64_t>{3});
    const auto paris = tree.idsNamed("Paris", false, "lib");
    ASSERT_FALSE(paris);
    EXPECT_EQ(paris.error().message, "lib: \"Paris\" names several tags: \"Places|France|Paris\", \"Places|Texas|Paris\"");
}

// A film roll of the root folder, or a tag of separators alone, has no level: it is a node of its own.
TEST(LibraryNaming, APathWithoutLevelsIsANodeOfItsOwn) {
    NameTree tree(ImageSource::kAlbumNames, NameTree::ShortForm::None);
    const auto root = tree.childPath(NameTree::kTop, "/");
    // Both texts have no level and lead to the same child named "", found again instead of made
    // twice.
    EXPECT_EQ(tree.childPath(NameTree::kTop, ""), root);
    tree.hold(root, 1);
    tree.hold(tree.childPath(NameTree::kTop, "/home"), 2);
    EXPECT_NE(tree.childPath(NameTree::kTop, "/home"), root);
    EXPECT_EQ(tree.nodeHolding(1), root);
    // The root's node is a sibling of "home", not its parent, and its path is empty: id 1 stays
    // out even with those below.
    const auto home = tree.idsNamed("/home", true, "lib");
    ASSERT_TRUE(home) << home.error().message;
    EXPECT_EQ(home.value(), std::vector<std::int64_t>{2});
}

}  // namespace
