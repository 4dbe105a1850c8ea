// A bounded look at a property list's structure, without recursion, before libplist builds a tree.
#include "PropertyListScreen.h"

#include <cstdint>
#include <vector>

namespace Foundation::detail {

namespace {

constexpr std::string_view kBinaryMagic = "bplist00";
constexpr std::size_t kTrailerSize = 32;

const std::string kMalformed = "the data is not a well-formed property list";

std::string tooDeep(std::size_t maxDepth) {
    return "its arrays and dictionaries nest deeper than " + std::to_string(maxDepth) + " levels";
}

// The object table of a binary property list, every read checked against the data's end.
class BinaryTable {
public:
    explicit BinaryTable(std::string_view data) : mData(data) {}

    bool readTrailer() {
        if (mData.size() < kBinaryMagic.size() + kTrailerSize) return false;
        const std::size_t at = mData.size() - kTrailerSize;
        mOffsetSize = byte(at + 6);
        mRefSize = byte(at + 7);
        if (!validWidth(mOffsetSize) || !validWidth(mRefSize)) return false;
        mObjectCount = number(at + 8, 8);
        mTop = number(at + 16, 8);
        mTableOffset = number(at + 24, 8);
        const std::uint64_t tableEnd = mData.size() - kTrailerSize;
        if (mObjectCount == 0 || mTop >= mObjectCount || mTableOffset < kBinaryMagic.size() ||
            mTableOffset > tableEnd || mObjectCount > (tableEnd - mTableOffset) / mOffsetSize) {
            return false;
        }
        return true;
    }

    std::uint64_t objectCount() const { return mObjectCount; }
    std::uint64_t top() const { return mTop; }

    /// Where object index starts, or none when that lies outside the objects.
    std::optional<std::size_t> offsetOf(std::uint64_t index) const {
        const std::uint64_t offset = number(static_cast<std::size_t>(mTableOffset + index * mOffsetSize), mOffsetSize);
        if (offset < kBinaryMagic.size() || offset >= mTableOffset) return std::nullopt;
        return static_cast<std::size_t>(offset);
    }

    /// A container's entries: the object's marker, count and where its references start.
    struct Header {
        unsigned char kind;  // the marker's high nibble
        std::uint64_t count;
        std::size_t body;
    };
    std::optional<Header> header(std::size_t at) const {
        const unsigned char marker = byte(at);
        Header out{static_cast<unsigned char>(marker >> 4), marker & 0x0Fu, at + 1};
        if (out.count == 0x0F) {
            // A longer count follows as an integer object: 0x1n and 2^n bytes.
            if (out.body >= mTableOffset) return std::nullopt;
            const unsigned char intMarker = byte(out.body);
            const std::size_t width = std::size_t{1} << (intMarker & 0x0F);
            if ((intMarker >> 4) != 0x1 || width > 8 || out.body + 1 + width > mTableOffset) return std::nullopt;
            out.count = number(out.body + 1, width);
            out.body += 1 + width;
        }
        return out;
    }

    /// Reference i of a container whose references start at body, or none when out of range.
    std::optional<std::uint64_t> reference(const Header& h, std::uint64_t i) const {
        const std::uint64_t refs = h.kind == 0xD ? h.count * 2 : h.count;
        if (h.count > mTableOffset || refs > (mTableOffset - h.body) / mRefSize) return std::nullopt;
        const std::uint64_t index = number(static_cast<std::size_t>(h.body + i * mRefSize), mRefSize);
        if (index >= mObjectCount) return std::nullopt;
        return index;
    }

    /// Whether the object at is a UTF-16 string holding a zero unit; none when it runs past the objects.
    std::optional<bool> isUTF16WithNul(std::size_t at) const {
        std::optional<Header> h = header(at);
        if (!h) return std::nullopt;
        if (h->kind != 0x6) return false;
        if (h->count > (mTableOffset - h->body) / 2) return std::nullopt;
        for (std::uint64_t i = 0; i < h->count; ++i) {
            if (byte(h->body + 2 * i) == 0 && byte(h->body + 2 * i + 1) == 0) return true;
        }
        return false;
    }

private:
    static bool validWidth(unsigned width) { return width == 1 || width == 2 || width == 4 || width == 8; }
    unsigned char byte(std::size_t at) const { return static_cast<unsigned char>(mData[at]); }
    std::uint64_t number(std::size_t at, std::size_t width) const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) value = (value << 8) | byte(at + i);
        return value;
    }

    std::string_view mData;
    unsigned mOffsetSize = 0;
    unsigned mRefSize = 0;
    std::uint64_t mObjectCount = 0;
    std::uint64_t mTop = 0;
    std::uint64_t mTableOffset = 0;
};

// Walks the containers depth first with its own stack. Each object is looked into once and the
// values it expands to are kept: libplist copies a shared object at every reference, so a few bytes
// of shared arrays can stand for billions of values. Meeting an object again while inside it is a cycle.
std::optional<std::string> screenBinary(std::string_view data, std::size_t maxDepth) {
    BinaryTable table(data);
    if (!table.readTrailer()) return kMalformed;
    // Every reference takes at least a byte: without shared containers a tree holds fewer values
    // than the data has bytes.
    const std::uint64_t maxValues = 2 * std::uint64_t{data.size()};

    enum : unsigned char { kUnseen, kOpen, kDone };
    const auto objects = static_cast<std::size_t>(table.objectCount());
    std::vector<unsigned char> state(objects, kUnseen);
    std::vector<std::uint64_t> values(objects, 0);
    struct Frame {
        BinaryTable::Header header;
        std::uint64_t next;    // the next reference to follow
        std::uint64_t values;  // so far, the container and its keys included
        std::uint64_t index;
    };
    std::vector<Frame> stack;

    // Opens object index when it is a container, else marks it done as one value.
    auto enter = [&](std::uint64_t index) -> std::optional<std::string> {
        if (state[index] == kDone) return std::nullopt;
        if (state[index] == kOpen) return std::string("its arrays and dictionaries contain themselves");
        std::optional<std::size_t> at = table.offsetOf(index);
        if (!at) return kMalformed;
        std::optional<BinaryTable::Header> header = table.header(*at);
        if (!header) return kMalformed;
        if (header->kind != 0xA && header->kind != 0xC && header->kind != 0xD) {
            state[index] = kDone;
            values[index] = 1;
            return std::nullopt;
        }
        if (stack.size() == maxDepth) return tooDeep(maxDepth);
        if (header->count > 0 && !table.reference(*header, 0)) return kMalformed;
        if (header->kind == 0xD) {
            for (std::uint64_t i = 0; i < header->count; ++i) {
                std::optional<std::uint64_t> key = table.reference(*header, i);
                std::optional<std::size_t> keyAt = key ? table.offsetOf(*key) : std::nullopt;
                std::optional<bool> nul = keyAt ? table.isUTF16WithNul(*keyAt) : std::nullopt;
                if (!nul) return kMalformed;
                if (*nul) return std::string("a dictionary key holds U+0000");
            }
        }
        state[index] = kOpen;
        stack.push_back(Frame{*header, 0, 1 + (header->kind == 0xD ? header->count : 0), index});
        return std::nullopt;
    };
    auto addToParent = [&](std::uint64_t count) -> std::optional<std::string> {
        if (stack.empty()) return std::nullopt;
        stack.back().values += count;
        if (stack.back().values > maxValues) {
            return "its shared arrays and dictionaries stand for more than " + std::to_string(maxValues) + " values";
        }
        return std::nullopt;
    };

    if (auto problem = enter(table.top())) return problem;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.header.count) {
            const std::uint64_t done = frame.index;
            state[done] = kDone;
            values[done] = frame.values;
            stack.pop_back();
            if (auto problem = addToParent(values[done])) return problem;
            continue;
        }
        // A dictionary's keys were looked at on entry; its values follow them.
        const std::uint64_t first = frame.header.kind == 0xD ? frame.header.count : 0;
        std::optional<std::uint64_t> child = table.reference(frame.header, first + frame.next++);
        if (!child) return kMalformed;
        if (auto problem = enter(*child)) return problem;
        if (state[*child] == kDone) {
            if (auto problem = addToParent(values[*child])) return problem;
        }
    }
    return std::nullopt;
}

// Counts the nesting of array and dict elements, passing over comments, CDATA sections, processing
// instructions and the document type declaration, where markup does not count.
std::optional<std::string> screenXML(std::string_view data, std::size_t maxDepth) {
    const auto skipPast = [&](std::size_t from, std::string_view end) {
        const std::size_t found = data.find(end, from);
        return found == std::string_view::npos ? data.size() : found + end.size();
    };
    const auto startsElement = [&](std::size_t at, std::string_view name) {
        if (data.compare(at, name.size(), name) != 0) return false;
        const std::size_t after = at + name.size();
        if (after >= data.size()) return false;
        const char c = data[after];
        return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
    };
    std::size_t depth = 0;
    for (std::size_t at = data.find('<'); at != std::string_view::npos; at = data.find('<', at)) {
        ++at;
        if (data.compare(at, 3, "!--") == 0) {
            at = skipPast(at + 3, "-->");
        } else if (data.compare(at, 8, "![CDATA[") == 0) {
            at = skipPast(at + 8, "]]>");
        } else if (data.compare(at, 1, "?") == 0) {
            at = skipPast(at + 1, "?>");
        } else if (data.compare(at, 1, "!") == 0) {
            const std::size_t close = data.find('>', at);
            const std::size_t subset = data.find('[', at);
            at = subset < close ? skipPast(subset, "]") : close;
        } else if (data.compare(at, 1, "/") == 0) {
            if ((startsElement(at + 1, "array") || startsElement(at + 1, "dict")) && depth > 0) --depth;
        } else if (startsElement(at, "array") || startsElement(at, "dict")) {
            const std::size_t close = data.find('>', at);
            if (close != std::string_view::npos && data[close - 1] == '/') continue;  // <array/>
            if (++depth > maxDepth) return tooDeep(maxDepth);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> screenPropertyList(std::string_view data, std::size_t maxDepth) {
    if (data.substr(0, kBinaryMagic.size()) == kBinaryMagic) return screenBinary(data, maxDepth);
    return screenXML(data, maxDepth);
}

}  // namespace Foundation::detail
