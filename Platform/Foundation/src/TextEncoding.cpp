// Conversion of UTF-8 texts to UTF-8, ASCII and ISO Latin 1 bytes.
#include "Foundation/TextEncoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace Foundation {

namespace {

// One converter per encoding and thread: iconv_open is far too slow to pay per text.
class Converter {
public:
    explicit Converter(const char* target) : mHandle(iconv_open(target, "UTF-8")) {}
    ~Converter() {
        if (valid()) iconv_close(mHandle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return mHandle != reinterpret_cast<iconv_t>(-1); }

    // Appends the converted text to out; on any loss or invalid input out is left as it was.
    bool append(std::string& out, std::string_view text) {
        if (!valid()) return false;
        iconv(mHandle, nullptr, nullptr, nullptr, nullptr);
        const std::size_t start = out.size();
        // Both targets use at most one byte per character, so the input length is enough room.
        out.resize(start + text.size());
        char* in = const_cast<char*>(text.data());
        std::size_t inLeft = text.size();
        char* outPtr = out.data() + start;
        std::size_t outLeft = text.size();
        std::size_t lossy = iconv(mHandle, &in, &inLeft, &outPtr, &outLeft);
        if (lossy == 0 && inLeft == 0) lossy = iconv(mHandle, nullptr, nullptr, &outPtr, &outLeft);
        if (lossy != 0 || inLeft != 0) {
            out.resize(start);
            return false;
        }
        out.resize(start + (text.size() - outLeft));
        return true;
    }

private:
    iconv_t mHandle;
};

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

bool isSupportedEncoding(StringEncoding encoding) {
    return encoding == kUTF8StringEncoding || encoding == kASCIIStringEncoding ||
           encoding == kISOLatin1StringEncoding;
}

bool appendUsingEncoding(ByteBuffer& out, std::string_view text, StringEncoding encoding) {
    switch (encoding) {
    case kUTF8StringEncoding:
        // Texts may hold file names that are not valid UTF-8: they are kept byte for byte.
        out.append(text);
        return true;
    case kASCIIStringEncoding: {
        if (isASCII(text)) {
            out.append(text);
            return true;
        }
        thread_local Converter ascii("ASCII");
        return ascii.append(out.storage(), text);
    }
    case kISOLatin1StringEncoding: {
        if (isASCII(text)) {
            out.append(text);
            return true;
        }
        thread_local Converter latin1("ISO-8859-1");
        return latin1.append(out.storage(), text);
    }
    default:
        return false;
    }
}

std::optional<ByteBuffer> dataUsingEncoding(std::string_view text, StringEncoding encoding) {
    ByteBuffer bytes;
    if (!appendUsingEncoding(bytes, text, encoding)) return std::nullopt;
    return bytes;
}

}  // namespace Foundation
