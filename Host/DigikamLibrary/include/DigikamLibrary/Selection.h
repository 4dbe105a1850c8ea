// Which photos of a digiKam library an export holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace DigikamLibrary {

/// One album, named by its path inside its collection as digiKam shows it ("2024/Holiday"; "" is a
/// collection's top folder). Leading and trailing slashes are ignored. In a library of several
/// collections the path names the album of that path in each of them.
struct AlbumChoice {
    std::string path;
    bool includeSubAlbums = true;
};

/// The photos an export holds: those in any of the albums, carrying any of the tags, rated at least
/// minimumRating. Empty lists do not narrow; the default selection is the whole library.
struct Selection {
    std::vector<AlbumChoice> albums;
    /// Tags by path ("People/Family") or by name ("Family": every tag of that name). A photo counts
    /// when it carries the tag or, with includeSubTags, a tag below it.
    std::vector<std::string> tags;
    bool includeSubTags = true;
    /// 0 to 5; photos without a rating count as 0.
    std::int32_t minimumRating = 0;
};

}  // namespace DigikamLibrary
