// HEIF pictures: sizes through libheif; irot and imir read from the meta box, which libheif 1.15
// applies but does not report.
#include "HeifPicture.h"

#include <cstring>
#include <utility>
#include <vector>

#include "BigEndian.h"
#include "PictureLibraries.h"

namespace PhotoFolder {
namespace {

// A byte range read as ISO media boxes, every read checked against the end.
class Boxes {
public:
    Boxes(const std::uint8_t* bytes, std::size_t length) : mAt(bytes), mEnd(bytes + length) {}

    struct Box {
        char type[4];
        const std::uint8_t* body;
        std::size_t length;
        bool is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
    };

    // The next box, or none at the end or when its size runs past the range.
    std::optional<Box> next() {
        if (left() < 8) return std::nullopt;
        std::uint64_t size = bigEndianNumber(mAt, 4);
        std::size_t header = 8;
        if (size == 1) {
            if (left() < 16) return std::nullopt;
            size = bigEndianNumber(mAt + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = left();
        }
        if (size < header || size > left()) return std::nullopt;
        Box box{{}, mAt + header, static_cast<std::size_t>(size) - header};
        std::memcpy(box.type, mAt + 4, 4);
        mAt += size;
        return box;
    }

private:
    std::size_t left() const { return static_cast<std::size_t>(mEnd - mAt); }
    const std::uint8_t* mAt;
    const std::uint8_t* mEnd;
};

// Mirror-then-turn: any sequence of quarter turns and mirrors is a horizontal mirror (or none)
// followed by a clockwise turn, which is what an Exif orientation says.
struct Transform {
    bool mirrored = false;
    int clockwise = 0;

    void turnCounterClockwise(int quarters) { clockwise = (clockwise + 360 - 90 * (quarters & 3)) % 360; }
    void mirror(bool topToBottom) {
        mirrored = !mirrored;
        clockwise = ((topToBottom ? 180 : 0) + 360 - clockwise) % 360;
    }
};

// The property indexes (1-based into ipco) that ipma associates with item, in order.
std::vector<unsigned> associations(const Boxes::Box& ipma, std::uint32_t item) {
    std::vector<unsigned> found;
    if (ipma.length < 8) return found;
    const int version = ipma.body[0];
    const bool wideIndex = ipma.body[3] & 1;
    const std::uint8_t* at = ipma.body + 8;
    const std::uint8_t* end = ipma.body + ipma.length;
    for (std::uint64_t entries = bigEndianNumber(ipma.body + 4, 4); entries > 0; --entries) {
        const int idBytes = version < 1 ? 2 : 4;
        if (end - at < idBytes + 1) break;
        const auto id = bigEndianNumber(at, idBytes);
        at += idBytes;
        const int count = *at++;
        const int entryBytes = wideIndex ? 2 : 1;
        if (end - at < count * entryBytes) break;
        for (int i = 0; i < count; ++i, at += entryBytes) {
            const auto entry = bigEndianNumber(at, entryBytes);
            if (id == item) found.push_back(static_cast<unsigned>(entry & (wideIndex ? 0x7FFF : 0x7F)));
        }
    }
    return found;
}

// libheif 1.15 copies the data of every item when it opens a file, coded pictures included, though
// only the boxes of the meta box give what is asked of it here. Reads of more than this inside an
// mdat box are therefore answered with zeros; grid and overlay descriptions, the only item data
// libheif looks at when opening, are far smaller.
constexpr std::size_t kLargestMediaDataRead = 4096;

// libheif's reads of a large file, served by a RangeReader.
class HeifSource final : public FileReads {
public:
    explicit HeifSource(const OpenedFile& file) : mReader(file) {}

    std::uint64_t size() const override { return mReader.file().size; }

    bool read(std::uint64_t offset, std::uint8_t* into, std::size_t length) override {
        if (insideMediaData(offset, length)) {
            std::memset(into, 0, length);
            return true;
        }
        std::size_t got = 0;
        return mReader.read(offset, into, length, got) && got == length;
    }

    RangeReader& reader() { return mReader; }

private:
    // The top-level boxes, from their headers alone.
    void walkTopLevel() {
        mWalked = true;
        const std::uint64_t size = mReader.file().size;
        for (std::uint64_t offset = 0; offset + 8 <= size;) {
            std::uint8_t header[16];
            std::size_t got = 0;
            if (!mReader.read(offset, header, sizeof header, got) || got < 8) return;
            std::uint64_t length = bigEndianNumber(header, 4);
            std::uint64_t headerLength = 8;
            if (length == 1) {
                if (got < 16) return;
                length = bigEndianNumber(header + 8, 8);
                headerLength = 16;
            } else if (length == 0) {
                length = size - offset;
            }
            if (length < headerLength || length > size - offset) return;
            if (std::memcmp(header + 4, "mdat", 4) == 0) mMediaData.emplace_back(offset + headerLength, offset + length);
            offset += length;
        }
    }

    bool insideMediaData(std::uint64_t offset, std::size_t length) {
        if (length <= kLargestMediaDataRead) return false;
        if (!mWalked) walkTopLevel();
        for (const auto& [start, end] : mMediaData)
            if (offset >= start && offset <= end && length <= end - offset) return true;
        return false;
    }

    RangeReader mReader;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> mMediaData;  ///< the mdat boxes' contents
    bool mWalked = false;
};

}  // namespace

std::int32_t heifRotation(const std::uint8_t* bytes, std::size_t length) {
    Boxes top(bytes, length);
    const auto meta = top.next();
    if (!meta || !meta->is("meta") || meta->length < 4) return 0;
    std::optional<std::uint32_t> primary;
    std::optional<Boxes::Box> ipco, ipma;
    Boxes children(meta->body + 4, meta->length - 4);
    while (const auto child = children.next()) {
        if (child->is("pitm") && child->length >= 6)
            primary = static_cast<std::uint32_t>(child->body[0] == 0 ? bigEndianNumber(child->body + 4, 2)
                                                 : child->length >= 8 ? bigEndianNumber(child->body + 4, 4)
                                                                      : 0);
        if (child->is("iprp")) {
            Boxes properties(child->body, child->length);
            while (const auto property = properties.next()) {
                if (property->is("ipco")) ipco = property;
                if (property->is("ipma") && !ipma) ipma = property;
            }
        }
    }
    if (!primary || !ipco || !ipma) return 0;
    std::vector<Boxes::Box> listed;
    Boxes properties(ipco->body, ipco->length);
    while (const auto property = properties.next()) listed.push_back(*property);
    Transform transform;
    for (const unsigned index : associations(*ipma, *primary)) {
        if (index == 0 || index > listed.size()) continue;
        const Boxes::Box& property = listed[index - 1];
        if (property.length < 1) continue;
        if (property.is("irot")) transform.turnCounterClockwise(property.body[0] & 3);
        // axis 0 exchanges top and bottom, 1 left and right (as the amended standard and libheif say).
        if (property.is("imir")) transform.mirror((property.body[0] & 1) == 0);
    }
    return transform.clockwise;
}

Foundation::Result<HeifPicture> readHeifPicture(const OpenedFile& file) {
    const auto libraries = pictureLibraries();
    if (!libraries) return Foundation::failure("libheif: " + libraries.error().message);
    // A large file through a reader of ours: libheif reads its boxes and skips the coded picture.
    HeifSource source(file);
    const auto item = (*libraries)->heifPrimaryItem(file.whole ? file.bytes : nullptr, file.length, source);
    if (!item) return item.error();
    HeifPicture picture;
    picture.width = item->storedWidth;
    picture.height = item->storedHeight;
    // Without an ispe property libheif knows only the size after the transforms.
    const int shownWidth = item->shownWidth;
    const int shownHeight = item->shownHeight;

    // The meta box follows the ftyp box in every HEIF file libheif opens.
    const std::size_t ftypLength = file.length >= 4 ? static_cast<std::size_t>(bigEndianNumber(file.bytes, 4)) : 0;
    if (ftypLength >= 8 && ftypLength + 8 <= file.length) {
        const std::uint64_t metaLength = bigEndianNumber(file.bytes + ftypLength, 4);
        if (ftypLength + metaLength <= file.length) {
            picture.rotation = heifRotation(file.bytes + ftypLength, static_cast<std::size_t>(metaLength));
        } else if (metaLength <= (std::size_t{16} << 20)) {
            std::vector<std::uint8_t> meta(static_cast<std::size_t>(metaLength));
            std::size_t got = 0;
            if (source.reader().read(ftypLength, meta.data(), meta.size(), got))
                picture.rotation = heifRotation(meta.data(), got);
        }
    }
    if (picture.width <= 0 || picture.height <= 0) {
        const bool quarterTurn = picture.rotation % 180 != 0;
        picture.width = quarterTurn ? shownHeight : shownWidth;
        picture.height = quarterTurn ? shownWidth : shownHeight;
    }
    if (picture.width <= 0 || picture.height <= 0) {
        return Foundation::failure("libheif: the primary item has no size");
    }
    return picture;
}

}  // namespace PhotoFolder
