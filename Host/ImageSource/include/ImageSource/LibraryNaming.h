// How every library's albums and tags are named by a user: by their whole path or a shorter form, the
// same rules and the same refusals in each library, over the library's own tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ImageSource/LibraryError.h"

namespace ImageSource {

struct AlbumChoice;

/// What a kind of name is called in messages and how its levels are separated.
struct NameKind {
    std::string_view noun;       ///< "album", "tag": "no tag \"X\" in the library"
    LibraryError::Kind missing;  ///< NoSuchAlbum, NoSuchTag
    char separator = '/';
    /// A short form that starts at a top of its own (an album's path inside its collection) still goes
    /// with a name anchored by a leading separator; one that does not (a tag's last level) does not.
    bool shortFormFromTop = false;
    /// What a name is said to do that is one short form of several whole paths ("2024" of
    /// "Pictures/2024" and "Card/2024"); empty, and for other names: "names several <noun>s".
    std::string_view several = {};
    /// Whether an empty name (or separators only) means every node at the top of a NameTree.
    bool emptyMeansTop = false;
};

/// The albums of a library of collections, the tags of any library.
inline constexpr NameKind kAlbumNames{"album", LibraryError::Kind::NoSuchAlbum, '/', true,
                                      "is in several collections", true};
inline constexpr NameKind kTagNames{"tag", LibraryError::Kind::NoSuchTag};

/// A name the library holds, levels joined by the separator, empty levels dropped (normalizedName).
struct HeldName {
    std::string path;  ///< the whole path: "Pictures/2024", "Places/Japan/東京"
    /// What also names it: "2024" (inside its collection), "東京" (its last level); empty: nothing.
    std::string shortForm;
};

/// name with separators at its ends and doubled ones dropped: "/2024//Holiday/" is "2024/Holiday".
std::string normalizedName(std::string_view name, char separator = '/');

/// Whether name starts with the separator: it then names a whole path or, when none matches, a short
/// form that starts at a top of its own.
inline bool isAnchored(std::string_view name, char separator = '/') {
    return !name.empty() && name.front() == separator;
}

/// How two normalized names are compared: as bytes, or ignoring Unicode case.
enum class NameComparison { Exact, IgnoringCase };

/// What a name matches among held names.
struct NameMatch {
    std::vector<std::size_t> meant;  ///< every held name it matches, in held's order
    std::vector<std::size_t> paths;  ///< the first of meant for each whole path: one when the name is sound
};

/// The held names wanted matches: every whole path and every short form at once; an anchored name
/// only whole paths and, when none matches, the short forms that start at a top. A name sound to use
/// matches one whole path, held by one name or by several (two collections of one label, two tags of
/// one path: all of them are meant).
NameMatch matchName(std::span<const HeldName> held, std::string_view wanted, const NameKind& kind,
                    NameComparison comparison = NameComparison::Exact);

/// Why match is no sound name, kind.missing either way: "<where>: no <noun> \"<wanted>\" in the library"
/// or "<where>: \"<wanted>\" names several <noun>s: \"<choice>\", \"<choice>\"", each choice as
/// soleSpellings gives it.
LibraryError unsoundName(const NameMatch& match, std::span<const HeldName> held, std::string_view wanted,
                         const NameKind& kind, const std::string& where);

/// The held names wanted means (matchName), or why it is not sound (unsoundName).
LibraryResult<std::vector<std::size_t>> namesMeant(std::span<const HeldName> held, std::string_view wanted,
                                                   const NameKind& kind, const std::string& where,
                                                   NameComparison comparison = NameComparison::Exact);

/// For each held name, the spelling that names it alone: its whole path, anchored ("/東京") when it
/// reads as a short form of another whole path too.
std::vector<std::string> soleSpellings(std::span<const HeldName> held, const NameKind& kind);

/// A library's albums or tags as the library's tree holds them: each node a level named below its
/// parent, holding the library's ids of what it is (an album, a tag) or none (a folder above albums, a
/// level above tags). Names resolve by namesMeant; what lies below a node is found by the tree, not
/// by the names' text.
class NameTree {
public:
    static constexpr std::size_t kTop = static_cast<std::size_t>(-1);
    /// How a node's short form comes about.
    enum class ShortForm {
        None,       ///< whole paths only (events, film roll folders)
        LastLevel,  ///< its own name (tags)
        BelowTop,   ///< its path below the top node (albums inside their collection)
    };

    NameTree(NameKind kind, ShortForm shortForm) : mKind(kind), mShortForm(shortForm) {}

    /// A new node named name below parent (kTop: at the top); name may hold the separator (a label).
    std::size_t add(std::size_t parent, std::string name);
    /// The node named name below parent, added when there is none.
    std::size_t child(std::size_t parent, std::string_view name);
    /// The node for a path of levels split at the separator below parent, each level added as needed; a
    /// path without levels (empty, or separators only) is the node named "" below parent.
    std::size_t childPath(std::size_t parent, std::string_view path);
    /// Marks node as holding the library's id.
    void hold(std::size_t node, std::int64_t id);
    /// The node holding id, the first one when several do.
    std::optional<std::size_t> nodeHolding(std::int64_t id) const;

    std::size_t size() const { return mNodes.size(); }
    const NameKind& kind() const { return mKind; }
    /// node's own level as its path ends in: its name without separators at its ends or doubled.
    std::string levelName(std::size_t node) const;
    /// The node's whole path, normalized.
    const std::string& path(std::size_t node) const { return mHeld[node].path; }
    /// Every node's whole path and short form, by node.
    std::span<const HeldName> held() const { return mHeld; }

    /// The ids that wanted names, each once, in node order: those of the nodes it means (namesMeant)
    /// and, withBelow, of every node below them. With kind.emptyMeansTop, an empty name (or separators
    /// only) means every node at the top. Errors: those of namesMeant, and kind.missing when the nodes
    /// meant hold no id ("2024" without those below when only "2024/Holiday" is an album).
    LibraryResult<std::vector<std::int64_t>> idsNamed(std::string_view wanted, bool withBelow,
                                                      const std::string& where) const;
    /// The ids every album chosen names (idsNamed, each with or without those below as it asks), each once.
    /// Errors: those of idsNamed for the first choice that names none.
    LibraryResult<std::unordered_set<std::int64_t>> idsOfAlbums(const std::vector<AlbumChoice>& albums,
                                                                const std::string& where) const;
    /// The ids every name names (idsNamed), each once. Errors: those of idsNamed for the first that names none.
    LibraryResult<std::unordered_set<std::int64_t>> idsOfNames(const std::vector<std::string>& names, bool withBelow,
                                                               const std::string& where) const;

private:
    struct Node {
        std::size_t parent = kTop;
        std::string name;
        std::vector<std::int64_t> ids;
        std::vector<std::size_t> children;
    };
    NameKind mKind;
    ShortForm mShortForm;
    std::vector<Node> mNodes;
    std::vector<HeldName> mHeld;
    std::map<std::pair<std::size_t, std::string>, std::size_t> mChildAt;
    std::unordered_map<std::int64_t, std::size_t> mNodeOf;
};

}  // namespace ImageSource
