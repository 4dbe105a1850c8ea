// Names matched against whole paths and short forms, refused when they mean several; the tree they name.
#include "ImageSource/LibraryNaming.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "Foundation/UTF8.h"
#include "ImageSource/PhotoLibrary.h"

namespace ImageSource {
namespace {

std::string joined(const std::string& above, const std::string& below, char separator) {
    if (above.empty()) return below;
    if (below.empty()) return above;
    return above + separator + below;
}

// The name as messages show it: normalized, with the anchor it was given.
std::string shownName(std::string_view wanted, char separator) {
    return (isAnchored(wanted, separator) ? std::string(1, separator) : std::string()) +
           normalizedName(wanted, separator);
}

}  // namespace

// Keeps the non-empty levels and joins them by single separators, so leading, trailing and doubled
// ones make no difference: "//Only here/" gives "Only here", and "/" gives an empty text.
std::string normalizedName(std::string_view name, char separator) {
    std::string clean;
    while (!name.empty()) {
        const std::size_t at = name.find(separator);
        const std::string_view level = name.substr(0, at);
        if (!level.empty()) {
            if (!clean.empty()) clean += separator;
            clean += level;
        }
        // The last level has no separator after it; npos + 1 would wrap to 0, remove nothing and
        // loop forever.
        name.remove_prefix(at == std::string_view::npos ? name.size() : at + 1);
    }
    return clean;
}

// Fills meant with the index of each entry the name stands for, and paths with the first index of
// each distinct path among them, both ascending.
NameMatch matchName(std::span<const HeldName> held, std::string_view wanted, const NameKind& kind,
                    NameComparison comparison) {
    const bool anchored = isAnchored(wanted, kind.separator);
    const std::string name = normalizedName(wanted, kind.separator);
    auto same = [&](const std::string& listed) {
        return comparison == NameComparison::Exact ? listed == name
                                                   : Foundation::UTF8::compareIgnoringCase(listed, name) == 0;
    };
    // An entry whose path and short form both read as the name counts once, as a whole path. Both
    // lists come out ascending, which std::merge below needs.
    std::vector<std::size_t> whole, shortened;
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (same(held[i].path))
            whole.push_back(i);
        else if (!held[i].shortForm.empty() && same(held[i].shortForm))
            shortened.push_back(i);
    }
    NameMatch match;
    // An unanchored name means whole paths and short forms alike. An anchored one falls back to
    // short forms only when no whole path matches and the kind allows it: "/Pictures" leaves out
    // "Card/Pictures", yet "/Only here" still finds "Card/Only here".
    if (!anchored)
        std::merge(whole.begin(), whole.end(), shortened.begin(), shortened.end(), std::back_inserter(match.meant));
    else
        match.meant = whole.empty() && kind.shortFormFromTop ? std::move(shortened) : std::move(whole);
    // Paths are compared exactly even when the name was matched ignoring case, so "Rome" and
    // "ROME" stay two choices, while two collections labelled "Pictures" are one.
    for (const std::size_t i : match.meant)
        if (std::none_of(match.paths.begin(), match.paths.end(),
                         [&](std::size_t first) { return held[first].path == held[i].path; }))
            match.paths.push_back(i);
    return match;
}

LibraryError unsoundName(const NameMatch& match, std::span<const HeldName> held, std::string_view wanted,
                         const NameKind& kind, const std::string& where) {
    const std::string shown = "\"" + shownName(wanted, kind.separator) + "\"";
    if (match.paths.empty())
        return LibraryError{kind.missing, where + ": no " + std::string(kind.noun) + " " + shown + " in the library"};
    // One short form of several whole paths is one place in several collections.
    const std::string& firstShort = held[match.paths.front()].shortForm;
    // "Pictures/2024" and "Card/2024" both shorten to "2024", so this holds. It fails for
    // "Pictures" and "Card/Pictures", since a top has no short form under BelowTop.
    const bool oneShortForm = !kind.several.empty() && !firstShort.empty() &&
                              std::all_of(match.paths.begin(), match.paths.end(), [&](std::size_t i) {
                                  return held[i].shortForm == firstShort && held[i].path != firstShort;
                              });
    const std::vector<std::string> spellings = soleSpellings(held, kind);
    std::string message = where + ": " + shown + " " +
                          (oneShortForm ? std::string(kind.several) : "names several " + std::string(kind.noun) + "s") +
                          ":";
    for (std::size_t n = 0; n < match.paths.size(); ++n)
        message += (n == 0 ? " \"" : ", \"") + spellings[match.paths[n]] + "\"";
    return LibraryError{kind.missing, message};
}

LibraryResult<std::vector<std::size_t>> namesMeant(std::span<const HeldName> held, std::string_view wanted,
                                                   const NameKind& kind, const std::string& where,
                                                   NameComparison comparison) {
    NameMatch match = matchName(held, wanted, kind, comparison);
    // Several entries may share the one path, and all of them are answered; only distinct paths
    // make a name ambiguous.
    if (match.paths.size() != 1) return unsoundName(match, held, wanted, kind, where);
    return std::move(match.meant);
}

std::vector<std::string> soleSpellings(std::span<const HeldName> held, const NameKind& kind) {
    // A whole path that another whole path's short form reads as needs its anchor.
    std::unordered_map<std::string_view, std::string_view> pathOfShortForm;
    std::unordered_set<std::string_view> sharedShortForms;
    for (const HeldName& name : held) {
        if (name.shortForm.empty()) continue;
        const auto [at, added] = pathOfShortForm.emplace(name.shortForm, name.path);
        if (!added && at->second != name.path) sharedShortForms.insert(name.shortForm);
    }
    std::vector<std::string> spellings;
    spellings.reserve(held.size());
    for (const HeldName& name : held) {
        const auto other = pathOfShortForm.find(name.path);
        // The first test catches a path that is another's short form; the second, one that is its
        // own short form and also another's, as a tag "東京" beside "Places/Japan/東京". A lone tag
        // "Solo" maps to itself and needs no anchor.
        const bool readsAsOther =
            other != pathOfShortForm.end() && (other->second != name.path || sharedShortForms.contains(name.path));
        spellings.push_back(readsAsOther ? kind.separator + name.path : name.path);
    }
    return spellings;
}

// Makes a new node even where the parent already has a child of that name; child() is the call
// that reuses one. A separator within name splits nothing: "Disk/Photos" is one node. The parent
// must be kTop or a node already added.
std::size_t NameTree::add(std::size_t parent, std::string name) {
    const std::size_t node = mNodes.size();
    HeldName held;
    const std::string level = normalizedName(name, mKind.separator);
    held.path = parent == kTop ? level : joined(mHeld[parent].path, level, mKind.separator);
    switch (mShortForm) {
        case ShortForm::None: break;
        case ShortForm::LastLevel: held.shortForm = level; break;
        case ShortForm::BelowTop:
            // The top's short form stays empty, so the levels below it start afresh: "2024", then
            // "2024/Holiday".
            if (parent != kTop) held.shortForm = joined(mHeld[parent].shortForm, level, mKind.separator);
            break;
    }
    if (parent != kTop) mNodes[parent].children.push_back(node);
    // Of equally named siblings the first stays the one child() finds. The key copies name, so
    // this must come before name is moved into the node.
    mChildAt.try_emplace({parent, name}, node);
    mNodes.push_back({parent, std::move(name), {}, {}});
    // mHeld grows in step with mNodes, so one index serves both and namesMeant's answers are
    // nodes.
    mHeld.push_back(std::move(held));
    return node;
}

std::string NameTree::levelName(std::size_t node) const { return normalizedName(mNodes[node].name, mKind.separator); }

// A node may hold several ids; an id held by several nodes is found by nodeHolding at the first.
void NameTree::hold(std::size_t node, std::int64_t id) {
    mNodes[node].ids.push_back(id);
    mNodeOf.try_emplace(id, node);
}

std::optional<std::size_t> NameTree::nodeHolding(std::int64_t id) const {
    const auto found = mNodeOf.find(id);
    if (found == mNodeOf.end()) return std::nullopt;
    return found->second;
}

std::size_t NameTree::child(std::size_t parent, std::string_view name) {
    const auto found = mChildAt.find({parent, std::string(name)});
    if (found != mChildAt.end()) return found->second;
    return add(parent, std::string(name));
}

std::size_t NameTree::childPath(std::size_t parent, std::string_view path) {
    std::size_t node = parent;
    while (!path.empty()) {
        const std::size_t at = path.find(mKind.separator);
        const std::string_view level = path.substr(0, at);
        // Missing levels are created on the way and hold no id until hold() gives them one.
        if (!level.empty()) node = child(node, level);
        path.remove_prefix(at == std::string_view::npos ? path.size() : at + 1);
    }
    // A path of separators alone ("/", a film roll of the root folder) is a node of its own, named "".
    return node == parent ? child(parent, "") : node;
}

LibraryResult<std::vector<std::int64_t>> NameTree::idsNamed(std::string_view wanted, bool withBelow,
                                                            const std::string& where) const {
    std::vector<std::size_t> meant;
    if (mKind.emptyMeansTop && normalizedName(wanted, mKind.separator).empty()) {
        for (std::size_t node = 0; node < mNodes.size(); ++node)
            if (mNodes[node].parent == kTop) meant.push_back(node);
    } else {
        auto named = namesMeant(mHeld, wanted, mKind, where);
        if (!named) return named.error();
        meant = std::move(named.value());
    }
    // Marking nodes first and collecting afterwards gives the ids in the order the nodes were
    // added, whatever order the walk takes. The mark also stops a node reached twice from being
    // walked again.
    std::vector<bool> chosen(mNodes.size(), false);
    std::vector<std::size_t> walk = meant;
    while (!walk.empty()) {
        const std::size_t node = walk.back();
        walk.pop_back();
        if (chosen[node]) continue;
        chosen[node] = true;
        if (withBelow) walk.insert(walk.end(), mNodes[node].children.begin(), mNodes[node].children.end());
    }
    std::vector<std::int64_t> ids;
    std::unordered_set<std::int64_t> seen;
    for (std::size_t node = 0; node < mNodes.size(); ++node)
        if (chosen[node])
            for (const std::int64_t id : mNodes[node].ids)
                if (seen.insert(id).second) ids.push_back(id);
    // A level that exists but yields no id is refused as if it were not there: the empty match
    // gives "no album" for "2023" when only the album below it has an id.
    if (ids.empty()) return unsoundName({}, mHeld, wanted, mKind, where);
    return ids;
}

// The union over the choices, each with its own includeSubAlbums. The first name refused ends it
// with that error; no choices give an empty set.
LibraryResult<std::unordered_set<std::int64_t>> NameTree::idsOfAlbums(const std::vector<AlbumChoice>& albums,
                                                                      const std::string& where) const {
    std::unordered_set<std::int64_t> chosen;
    for (const AlbumChoice& album : albums) {
        auto named = idsNamed(album.path, album.includeSubAlbums, where);
        if (!named) return named.error();
        chosen.insert(named->begin(), named->end());
    }
    return chosen;
}

LibraryResult<std::unordered_set<std::int64_t>> NameTree::idsOfNames(const std::vector<std::string>& names,
                                                                     bool withBelow, const std::string& where) const {
    std::unordered_set<std::int64_t> chosen;
    for (const std::string& name : names) {
        auto named = idsNamed(name, withBelow, where);
        if (!named) return named.error();
        chosen.insert(named->begin(), named->end());
    }
    return chosen;
}

}  // namespace ImageSource
