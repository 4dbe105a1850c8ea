// JPEG XL pictures through libjxl's basic info: the decoder reads the signature, steps over the boxes
// before the codestream and stops at the end of its header, decoding no picture.
#include "JxlPicture.h"

#include <jxl/decode.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ImageSource/Orientation.h"

namespace PhotoFolder {
namespace {

// The boxes ahead of a container's codestream (Exif, XMP, JPEG reconstruction) are a few KiB in
// real files; a file whose header is not found within this much is taken as damaged.
constexpr std::uint64_t kLongestLeadIn = 16 << 20;
// What is read past the bytes held each time the decoder asks for more.
constexpr std::size_t kFurtherRead = 64 << 10;

}  // namespace

Foundation::Result<JxlPicture> readJxlPicture(const OpenedFile& file) {
    const std::unique_ptr<JxlDecoder, decltype(&JxlDecoderDestroy)> decoder(JxlDecoderCreate(nullptr),
                                                                             &JxlDecoderDestroy);
    if (!decoder) return Foundation::failure("libjxl: out of memory");
    // The stored size, as Exif and HEIF give it, with the turn apart.
    if (JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO) != JXL_DEC_SUCCESS ||
        JxlDecoderSetKeepOrientation(decoder.get(), JXL_TRUE) != JXL_DEC_SUCCESS)
        return Foundation::failure("libjxl: the decoder cannot be set up");

    // The bytes held first; past them, the bytes the decoder left unprocessed followed by the next
    // read, as it asks for more.
    std::vector<std::uint8_t> buffer;
    const std::uint8_t* input = file.bytes;
    std::size_t inputLength = file.length;
    std::uint64_t fedUpTo = file.length;
    for (;;) {
        if (JxlDecoderSetInput(decoder.get(), input, inputLength) != JXL_DEC_SUCCESS)
            return Foundation::failure("libjxl: the decoder takes no input");
        // The input is never closed: a file cut short then asks for more, rather than failing as
        // damaged would.
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
        if (status == JXL_DEC_BASIC_INFO) break;
        if (status != JXL_DEC_NEED_MORE_INPUT) return Foundation::failure("libjxl: the codestream header is not valid");
        if (fedUpTo >= file.size) return Foundation::failure("libjxl: the file ends before its codestream header does");
        if (fedUpTo >= kLongestLeadIn)
            return Foundation::failure("libjxl: no codestream header within the first " +
                                       std::to_string(kLongestLeadIn >> 20) + " MiB");
        const std::size_t unprocessed = JxlDecoderReleaseInput(decoder.get());
        std::vector<std::uint8_t> next(input + inputLength - unprocessed, input + inputLength);
        next.resize(unprocessed + kFurtherRead);
        std::size_t got = 0;
        if (!file.readAt(fedUpTo, next.data() + unprocessed, kFurtherRead, got))
            return Foundation::failure("libjxl: the file cannot be read past its start");
        next.resize(unprocessed + got);
        buffer = std::move(next);
        input = buffer.data();
        inputLength = buffer.size();
        fedUpTo += got;
        if (got == 0) fedUpTo = file.size;  // shorter than it was: the end is here
    }

    JxlBasicInfo info{};
    if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS)
        return Foundation::failure("libjxl: the codestream header cannot be read");
    JxlDecoderReleaseInput(decoder.get());
    // Sizes are at most 2^30 by the format; anything larger is not a picture to show.
    constexpr std::uint32_t kLargestSide = 1u << 30;
    if (info.xsize == 0 || info.ysize == 0 || info.xsize > kLargestSide || info.ysize > kLargestSide)
        return Foundation::failure("libjxl: the codestream states no usable size");
    JxlPicture picture;
    picture.width = static_cast<int>(info.xsize);
    picture.height = static_cast<int>(info.ysize);
    picture.rotation = ImageSource::rotationForOrientation(info.orientation);
    return picture;
}

}  // namespace PhotoFolder
