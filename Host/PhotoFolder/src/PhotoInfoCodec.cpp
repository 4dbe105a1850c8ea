// The binary form of PhotoInfo: host-order numbers (both ends are one machine), length-prefixed texts,
// each date behind a byte that says whether it is there and records an offset.
#include "PhotoInfoCodec.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace PhotoFolder {
namespace {

// Writes a PhotoInfo as one run of bytes and reads it back strictly. encodePhotoInfo appends the
// fields through the put functions; decodePhotoInfo takes them off through a Reader, whose getters
// check the bytes left and return false when there are too few. Nothing in the bytes names a
// field, so both functions must keep the same fields, types and order, and a new field has to go
// into both.
enum Flags : std::uint8_t {
    kHasTiffProperties = 1,
};

// A date's own flags byte: whether there is one, and whether it records an offset.
enum DateFlags : std::uint8_t {
    kDatePresent = 1,
    kDateHasOffset = 2,
};

// T is copied as raw memory, so it must be trivially copyable; copying through bytes also spares
// the buffer any alignment.
template <class T>
void put(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

void putText(std::string& out, const std::string& text) {
    put<std::uint32_t>(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}

// Takes 1 byte for no date, 9 for a date without an offset and 13 with one. A recorded offset of 0
// is still written, which keeps it apart from none.
void putDate(std::string& out, const std::optional<ImageSource::RecordedDate>& date) {
    const std::uint8_t flags = (date ? kDatePresent : 0) | (date && date->offsetMinutes ? kDateHasOffset : 0);
    put(out, flags);
    if (!date) return;
    // getDate reads this count as microseconds, so the instant's clock must tick in them.
    put<std::int64_t>(out, date->instant.time_since_epoch().count());
    if (date->offsetMinutes) put<std::int32_t>(out, *date->offsetMinutes);
}

class Reader {
public:
    // Keeps a view and no copy: the bytes must outlive the Reader.
    explicit Reader(std::string_view bytes) : mBytes(bytes) {}

    template <class T>
    bool get(T& value) {
        // mAt never passes the end, so this subtraction cannot wrap, as adding a corrupt length to
        // mAt might.
        if (mBytes.size() - mAt < sizeof(T)) return false;
        std::memcpy(&value, mBytes.data() + mAt, sizeof(T));
        mAt += sizeof(T);
        return true;
    }
    // On failure mAt may already be past the length field, so a caller has to give up at the first
    // false.
    bool getText(std::string& text) {
        std::uint32_t length = 0;
        if (!get(length) || mBytes.size() - mAt < length) return false;
        text.assign(mBytes.data() + mAt, length);
        mAt += length;
        return true;
    }
    bool getDate(std::optional<ImageSource::RecordedDate>& date) {
        std::uint8_t flags = 0;
        if (!get(flags) || (flags & ~(kDatePresent | kDateHasOffset)) != 0) return false;
        // Without a date the only valid flags byte is 0; an offset bit alone is malformed.
        if (!(flags & kDatePresent)) return (flags & kDateHasOffset) == 0;
        std::int64_t micro = 0;
        if (!get(micro)) return false;
        date = ImageSource::RecordedDate{Foundation::Date(std::chrono::microseconds(micro)), std::nullopt};
        if (!(flags & kDateHasOffset)) return true;
        std::int32_t offset = 0;
        if (!get(offset)) return false;
        date->offsetMinutes = offset;
        return true;
    }
    /// A date that records no offset.
    bool getInstant(std::optional<Foundation::Date>& instant) {
        std::optional<ImageSource::RecordedDate> date;
        if (!getDate(date) || (date && date->offsetMinutes)) return false;
        instant = date ? std::optional(date->instant) : std::nullopt;
        return true;
    }
    bool done() const { return mAt == mBytes.size(); }

private:
    std::string_view mBytes;
    std::size_t mAt = 0;
};

}  // namespace

void encodePhotoInfo(const PhotoInfo& info, std::string& out) {
    // The decoder refuses flag bits it does not know, so a new flag must also be added to its
    // mask.
    const std::uint8_t flags = info.hasTiffProperties ? kHasTiffProperties : 0;
    put(out, flags);
    putText(out, info.path);
    putText(out, info.title);
    putDate(out, info.created);
    putDate(out, info.modified);
    putDate(out, info.imported);
    // The float travels as its bit pattern, so even a NaN or a negative zero comes back the same.
    put(out, std::bit_cast<std::uint32_t>(info.width));
    put(out, std::bit_cast<std::uint32_t>(info.height));
    put<std::uint32_t>(out, static_cast<std::uint32_t>(info.keywords.size()));
    for (const auto& keyword : info.keywords) putText(out, keyword);
    putText(out, info.comments);
    put(out, info.rating);
    put(out, info.rotation);
    put(out, info.format);
    // The file times use the date form but must carry no offset, since getInstant refuses one.
    putDate(out, ImageSource::RecordedDate::of(info.fileModified));
    putDate(out, ImageSource::RecordedDate::of(info.fileBorn));
    putText(out, info.problem);
}

std::optional<PhotoInfo> decodePhotoInfo(std::string_view bytes) {
    Reader in(bytes);
    PhotoInfo info;
    std::uint8_t flags = 0;
    std::uint32_t width = 0, height = 0, keywords = 0;
    if (!in.get(flags) || (flags & ~kHasTiffProperties) != 0 || !in.getText(info.path) || !in.getText(info.title) ||
        !in.getDate(info.created) || !in.getDate(info.modified) || !in.getDate(info.imported))
        return std::nullopt;
    info.hasTiffProperties = (flags & kHasTiffProperties) != 0;
    if (!in.get(width) || !in.get(height) || !in.get(keywords)) return std::nullopt;
    info.width = std::bit_cast<float>(width);
    info.height = std::bit_cast<float>(height);
    // Each keyword takes at least its length field, so a count past that is malformed.
    if (keywords > bytes.size() / sizeof(std::uint32_t)) return std::nullopt;
    // Resized only once the count is bounded: a corrupt count of 4 billion would otherwise ask for
    // that many strings.
    info.keywords.resize(keywords);
    for (auto& keyword : info.keywords)
        if (!in.getText(keyword)) return std::nullopt;
    // done comes last, so bytes left over after the final text make the whole record malformed,
    // just as missing ones do.
    if (!in.getText(info.comments) || !in.get(info.rating) || !in.get(info.rotation) || !in.get(info.format) ||
        !in.getInstant(info.fileModified) || !in.getInstant(info.fileBorn) || !in.getText(info.problem) || !in.done())
        return std::nullopt;
    return info;
}

}  // namespace PhotoFolder
