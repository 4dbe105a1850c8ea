// PhotoLibrary: a photo application's library (digiKam, Shotwell, darktable) as the host reads it:
// its albums and tags, which of its photos an export holds, and why it could not be read.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ImageSource/LibraryError.h"
#include "ImageSource/RecordImageSource.h"

namespace ImageSource {

/// One album, named as the library's listing shows it ("Pictures/2024/Holiday" under a collection's
/// label) or by the shorter forms ImageSource/LibraryNaming.h allows ("2024/Holiday" inside the one
/// collection that holds it). Trailing and doubled slashes are ignored; a leading one names a whole
/// path alone. "" is every collection's top.
struct AlbumChoice {
    std::string path;
    bool includeSubAlbums = true;
};

/// The photos an export holds: those in any of the albums, carrying any of the tags, rated at least
/// minimumRating. Empty lists do not narrow; the default selection is the whole library.
struct LibrarySelection {
    std::vector<AlbumChoice> albums;
    /// Tags by path ("People/Family") or by last name when one tag alone has it ("Family"). A photo
    /// counts when it carries the tag or, with includeSubTags, a tag below it.
    std::vector<std::string> tags;
    bool includeSubTags = true;
    /// -1 to 5; photos without a rating count as 0, rejected ones as -1. The default -1 holds every
    /// photo; 0 leaves the rejected ones out.
    std::int32_t minimumRating = -1;
};

/// An album as listing shows it.
struct AlbumInfo {
    /// The spelling that names it alone ("Pictures/2024/Holiday"; "Pictures" for a collection's top).
    std::string path;
    std::string folder;        ///< where it is on this machine
    std::string collection;    ///< the label of the collection (digiKam) it belongs to; empty where there is none
    std::uint32_t photos = 0;  ///< photos directly in it
};

/// A tag as listing shows it; a library's internal tags are never listed.
struct TagInfo {
    /// The spelling that names it alone: "People/Family"; "/Family" for a tag at the top whose name is
    /// another tag's last name too.
    std::string path;
    std::string name;          ///< "Family"
    std::uint32_t photos = 0;  ///< photos carrying the tag itself
};

/// The order libraries list albums and tags in: byte order, but with separator before every other byte,
/// so that "2024/Holiday" follows "2024" before "2024 Trip" does.
inline bool pathBefore(std::string_view a, std::string_view b, char separator = '/') {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] == b[i]) continue;
        if (a[i] == separator) return true;
        if (b[i] == separator) return false;
        return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
    return a.size() < b.size();
}

/// A library opened for reading. Libraries are opened read-only, so that their application may keep
/// working on them meanwhile.
class PhotoLibrary {
public:
    virtual ~PhotoLibrary() = default;

    /// How messages name the library.
    virtual const std::string& description() const = 0;
    /// Every album, in the library's order.
    virtual LibraryResult<std::vector<AlbumInfo>> albums() = 0;
    /// Every tag but the library's internal ones, in path order.
    virtual LibraryResult<std::vector<TagInfo>> tags() = 0;
    /// The photos of selection, read now. Errors: NoSuchAlbum or NoSuchTag naming what the selection
    /// asked for, ReadFailed.
    virtual LibraryResult<std::unique_ptr<RecordImageSource>> openPhotos(const LibrarySelection& selection) = 0;
};

}  // namespace ImageSource
