// Album and tag names matched against a library's listings: exactly, else ignoring case, else a miss
// with the nearest name.
#include "Settings/LibraryNames.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/UTF8.h"
#include "Settings/NearestName.h"

namespace Settings {

namespace {

using ImageSource::LibraryError;

// A path with its empty steps dropped: "/2024//Holiday/" is "2024/Holiday", "/" is "".
std::string normalizedPath(std::string_view path) {
    std::string clean;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        if (!step.empty()) clean += (clean.empty() ? "" : "/") + std::string(step);
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    }
    return clean;
}

// "\"2024\", \"2024/Holiday\""
std::string quotedList(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "\"" : ", \"") + name + "\"";
    return text;
}

// What a name is matched against, by kind: albums by path, tags by path and then by name.
struct Spellings {
    const char* kind;  // "album", "tag"
    LibraryError::Kind missing;
    std::vector<std::set<std::string>> tiers;  // matched tier by tier; the first tier that matches decides
};

// The library's spelling of wanted, or the error that it has none or several.
ImageSource::LibraryResult<std::string> spelled(const std::string& wanted, const Spellings& spellings,
                                                const std::string& library) {
    for (const auto& tier : spellings.tiers)
        if (tier.count(wanted) != 0) return wanted;
    for (const auto& tier : spellings.tiers) {
        std::vector<std::string> matches;
        for (const std::string& name : tier)
            if (Foundation::UTF8::compareIgnoringCase(name, wanted) == 0) matches.push_back(name);
        if (matches.size() == 1) return matches.front();
        if (matches.size() > 1)
            return LibraryError{spellings.missing, library + ": \"" + wanted + "\" names several " + spellings.kind +
                                                       "s: " + quotedList(matches) +
                                                       "; give it as the library spells it"};
    }
    std::vector<std::string> every;
    for (const auto& tier : spellings.tiers) every.insert(every.end(), tier.begin(), tier.end());
    const auto nearest = nearestName(wanted, every);
    return LibraryError{spellings.missing, library + ": no " + spellings.kind + " \"" + wanted + "\" in the library" +
                                               (nearest ? " (did you mean \"" + *nearest + "\"?)" : "")};
}

}  // namespace

ImageSource::LibraryResult<ImageSource::LibrarySelection> spelledAsInLibrary(ImageSource::PhotoLibrary& library,
                                                                             ImageSource::LibrarySelection selection) {
    if (!selection.albums.empty()) {
        auto albums = library.albums();
        if (!albums) return albums.error();
        Spellings paths{"album", LibraryError::Kind::NoSuchAlbum, {{}}};
        for (const ImageSource::AlbumInfo& album : albums.value()) {
            // Every folder above an album names the albums below it.
            const std::string path = normalizedPath(album.path);
            for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
                paths.tiers[0].insert(path.substr(0, slash));
            paths.tiers[0].insert(path);
        }
        for (ImageSource::AlbumChoice& choice : selection.albums) {
            const std::string wanted = normalizedPath(choice.path);
            auto found = spelled(wanted, paths, library.description());
            if (!found) return found.error();
            if (found.value() != wanted) choice.path = found.value();
        }
    }
    if (!selection.tags.empty()) {
        auto tags = library.tags();
        if (!tags) return tags.error();
        Spellings named{"tag", LibraryError::Kind::NoSuchTag, {{}, {}}};
        for (const ImageSource::TagInfo& tag : tags.value()) {
            named.tiers[0].insert(tag.path);
            named.tiers[1].insert(tag.name);
        }
        for (std::string& tag : selection.tags) {
            const std::string wanted = normalizedPath(tag);
            auto found = spelled(wanted, named, library.description());
            if (!found) return found.error();
            if (found.value() != wanted) tag = found.value();
        }
    }
    return selection;
}

}  // namespace Settings
