// The binary form of PhotoInfo: host-order numbers (both ends are one machine), length-prefixed texts.
#include "PhotoInfoCodec.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace PhotoFolder {
namespace {

enum Flags : std::uint8_t {
    kHasDate = 1,
    kHasTiffProperties = 2,
    kHasModifiedDate = 4,
    kHasImportedDate = 8,
};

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

void putDate(std::string& out, const std::optional<Foundation::Date>& date) {
    if (date) put<std::int64_t>(out, date->time_since_epoch().count());
}

class Reader {
public:
    explicit Reader(std::string_view bytes) : mBytes(bytes) {}

    template <class T>
    bool get(T& value) {
        if (mBytes.size() - mAt < sizeof(T)) return false;
        std::memcpy(&value, mBytes.data() + mAt, sizeof(T));
        mAt += sizeof(T);
        return true;
    }
    bool getText(std::string& text) {
        std::uint32_t length = 0;
        if (!get(length) || mBytes.size() - mAt < length) return false;
        text.assign(mBytes.data() + mAt, length);
        mAt += length;
        return true;
    }
    bool getDate(std::optional<Foundation::Date>& date) {
        std::int64_t micro = 0;
        if (!get(micro)) return false;
        date = Foundation::Date(std::chrono::microseconds(micro));
        return true;
    }
    bool done() const { return mAt == mBytes.size(); }

private:
    std::string_view mBytes;
    std::size_t mAt = 0;
};

}  // namespace

void encodePhotoInfo(const PhotoInfo& info, std::string& out) {
    std::uint8_t flags = 0;
    if (info.date) flags |= kHasDate;
    if (info.hasTiffProperties) flags |= kHasTiffProperties;
    if (info.modifiedDate) flags |= kHasModifiedDate;
    if (info.importedDate) flags |= kHasImportedDate;
    put(out, flags);
    putText(out, info.title);
    putDate(out, info.date);
    putDate(out, info.modifiedDate);
    putDate(out, info.importedDate);
    put(out, std::bit_cast<std::uint32_t>(info.width));
    put(out, std::bit_cast<std::uint32_t>(info.height));
    put<std::uint32_t>(out, static_cast<std::uint32_t>(info.keywords.size()));
    for (const auto& keyword : info.keywords) putText(out, keyword);
    putText(out, info.comments);
    put(out, info.rating);
    put(out, info.rotation);
    put(out, info.format);
    putText(out, info.problem);
}

std::optional<PhotoInfo> decodePhotoInfo(std::string_view bytes) {
    Reader in(bytes);
    PhotoInfo info;
    std::uint8_t flags = 0;
    std::uint32_t width = 0, height = 0, keywords = 0;
    if (!in.get(flags) || !in.getText(info.title)) return std::nullopt;
    if ((flags & kHasDate) && !in.getDate(info.date)) return std::nullopt;
    if ((flags & kHasModifiedDate) && !in.getDate(info.modifiedDate)) return std::nullopt;
    if ((flags & kHasImportedDate) && !in.getDate(info.importedDate)) return std::nullopt;
    info.hasTiffProperties = (flags & kHasTiffProperties) != 0;
    if (!in.get(width) || !in.get(height) || !in.get(keywords)) return std::nullopt;
    info.width = std::bit_cast<float>(width);
    info.height = std::bit_cast<float>(height);
    // Each keyword takes at least its length field, so a count past that is malformed.
    if (keywords > bytes.size() / sizeof(std::uint32_t)) return std::nullopt;
    info.keywords.resize(keywords);
    for (auto& keyword : info.keywords)
        if (!in.getText(keyword)) return std::nullopt;
    if (!in.getText(info.comments) || !in.get(info.rating) || !in.get(info.rotation) || !in.get(info.format) ||
        !in.getText(info.problem) || !in.done())
        return std::nullopt;
    return info;
}

}  // namespace PhotoFolder
