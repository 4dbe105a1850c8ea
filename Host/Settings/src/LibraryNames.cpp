// Album and tag names matched against a library's listings by the rules every library names them by:
// as given, else ignoring case, else a miss with the nearest name.
#include "Settings/LibraryNames.h"

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ImageSource/LibraryNaming.h"
#include "Settings/NearestName.h"

namespace Settings {

namespace {

using ImageSource::HeldName;
using ImageSource::LibraryError;
using ImageSource::NameKind;

// The library's spelling of wanted (wanted itself when the library spells it so), or why it has none
// or several.
ImageSource::LibraryResult<std::string> spelled(const std::string& wanted, const std::vector<HeldName>& held,
                                                const NameKind& kind, const std::string& library) {
    const auto exact = ImageSource::matchName(held, wanted, kind);
    if (exact.paths.size() == 1) return wanted;
    if (exact.paths.empty()) {
        const auto anyCase = ImageSource::matchName(held, wanted, kind, ImageSource::NameComparison::IgnoringCase);
        if (anyCase.paths.size() == 1)
            return ImageSource::soleSpellings(held, kind)[anyCase.paths.front()];
        if (anyCase.paths.empty()) {
            std::vector<std::string> every;
            for (const HeldName& name : held) {
                every.push_back(name.path);
                if (!name.shortForm.empty()) every.push_back(name.shortForm);
            }
            const auto nearest = nearestName(ImageSource::normalizedName(wanted, kind.separator), every);
            const LibraryError missing = ImageSource::unsoundName(anyCase, held, wanted, kind, library);
            return LibraryError{missing.kind, missing.message + (nearest ? " (did you mean \"" + *nearest + "\"?)" : "")};
        }
        return ImageSource::unsoundName(anyCase, held, wanted, kind, library);
    }
    return ImageSource::unsoundName(exact, held, wanted, kind, library);
}

// The names of the listed albums, of their collections and of the folders between, inside their
// collections ("2024" of "Pictures/2024/Holiday") as well as whole.
std::vector<HeldName> albumNames(const std::vector<ImageSource::AlbumInfo>& albums) {
    const char separator = ImageSource::kAlbumNames.separator;
    std::set<std::pair<std::string, std::string>> names;
    for (const ImageSource::AlbumInfo& album : albums) {
        const std::string path = ImageSource::normalizedName(album.path, separator);
        const std::string top = ImageSource::normalizedName(album.collection, separator);
        const bool inCollection = !top.empty() && path.starts_with(top) &&
                                  (path.size() == top.size() || path[top.size()] == separator);
        const std::size_t below = inCollection ? top.size() : 0;
        auto add = [&](std::size_t end) {
            const std::string whole = path.substr(0, end);
            names.emplace(whole, inCollection && end > below ? whole.substr(below + 1) : std::string());
        };
        if (inCollection) add(below);  // the collection, when no album is its top
        for (std::size_t at = path.find(separator, below + 1); at != std::string::npos; at = path.find(separator, at + 1))
            add(at);
        add(path.size());
    }
    std::vector<HeldName> held;
    for (const auto& [path, shortForm] : names) held.push_back({path, shortForm});
    return held;
}

}  // namespace

ImageSource::LibraryResult<ImageSource::LibrarySelection> spelledAsInLibrary(ImageSource::PhotoLibrary& library,
                                                                             ImageSource::LibrarySelection selection) {
    if (!selection.albums.empty()) {
        auto albums = library.albums();
        if (!albums) return albums.error();
        const std::vector<HeldName> held = albumNames(albums.value());
        for (ImageSource::AlbumChoice& choice : selection.albums) {
            // An empty name is every collection's top.
            if (ImageSource::normalizedName(choice.path).empty()) continue;
            auto found = spelled(choice.path, held, ImageSource::kAlbumNames, library.description());
            if (!found) return found.error();
            choice.path = std::move(found.value());
        }
    }
    if (!selection.tags.empty()) {
        auto tags = library.tags();
        if (!tags) return tags.error();
        std::vector<HeldName> held;
        for (const ImageSource::TagInfo& tag : tags.value())
            held.push_back({ImageSource::normalizedName(tag.path), tag.name});
        for (std::string& tag : selection.tags) {
            auto found = spelled(tag, held, ImageSource::kTagNames, library.description());
            if (!found) return found.error();
            tag = std::move(found.value());
        }
    }
    return selection;
}

}  // namespace Settings
