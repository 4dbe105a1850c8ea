// The shared object that holds every call into libheif, LibRaw and libjxl (PictureLibraries.h).
#include <jxl/decode.h>
#include <libheif/heif.h>
#include <libraw.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "PictureLibraries.h"

namespace PhotoFolder {
namespace {

// libheif's reads of a file not held whole, through the reads the reader was given.
struct HeifReads {
    FileReads& reads;
    std::uint64_t at = 0;
};

std::int64_t heifPosition(void* userdata) { return static_cast<std::int64_t>(static_cast<HeifReads*>(userdata)->at); }

int heifRead(void* into, std::size_t length, void* userdata) {
    auto& source = *static_cast<HeifReads*>(userdata);
    if (!source.reads.read(source.at, static_cast<std::uint8_t*>(into), length)) return 1;
    source.at += length;
    return 0;
}

int heifSeek(std::int64_t position, void* userdata) {
    auto& source = *static_cast<HeifReads*>(userdata);
    if (position < 0 || static_cast<std::uint64_t>(position) > source.reads.size()) return 1;
    source.at = static_cast<std::uint64_t>(position);
    return 0;
}

heif_reader_grow_status heifWaitForSize(std::int64_t size, void* userdata) {
    const auto& source = *static_cast<HeifReads*>(userdata);
    return size >= 0 && static_cast<std::uint64_t>(size) <= source.reads.size() ? heif_reader_grow_status_size_reached
                                                                                 : heif_reader_grow_status_size_beyond_eof;
}

const heif_reader kHeifReader{1, heifPosition, heifRead, heifSeek, heifWaitForSize};

Foundation::Result<HeifItem> heifPrimaryItem(const std::uint8_t* whole, std::size_t length, FileReads& reads) {
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                               &heif_context_free);
    if (!context) return Foundation::failure("libheif: out of memory");
    HeifReads source{reads};
    const heif_error opened = whole != nullptr
                                  ? heif_context_read_from_memory_without_copy(context.get(), whole, length, nullptr)
                                  : heif_context_read_from_reader(context.get(), &kHeifReader, &source, nullptr);
    if (opened.code != heif_error_Ok) return Foundation::failure(std::string("libheif: ") + opened.message);
    heif_image_handle* primary = nullptr;
    const heif_error found = heif_context_get_primary_image_handle(context.get(), &primary);
    if (found.code != heif_error_Ok) return Foundation::failure(std::string("libheif: ") + found.message);
    HeifItem item;
    item.storedWidth = heif_image_handle_get_ispe_width(primary);
    item.storedHeight = heif_image_handle_get_ispe_height(primary);
    item.shownWidth = heif_image_handle_get_width(primary);
    item.shownHeight = heif_image_handle_get_height(primary);
    heif_image_handle_release(primary);
    return item;
}

Foundation::Result<RawFacts> rawFacts(const std::string& path, const std::uint8_t* whole, std::size_t length) {
    // About 400 KB of state: on the heap, one per call.
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    const int opened = whole != nullptr ? raw->open_buffer(const_cast<std::uint8_t*>(whole), length)
                                        : raw->open_file(path.c_str());
    if (opened != LIBRAW_SUCCESS) return Foundation::failure(std::string("LibRaw: ") + libraw_strerror(opened));
    const auto& sizes = raw->imgdata.sizes;
    // The maker's own crop where the file states one (Canon's sensor borders, for one); else the
    // area LibRaw itself takes as visible, which keeps a few border pixels more.
    const auto& crop = sizes.raw_inset_crop;
    const bool cropStated = crop.cwidth > 0 && crop.cheight > 0 && crop.cwidth <= sizes.raw_width &&
                            crop.cheight <= sizes.raw_height && crop.cleft != 0xFFFF && crop.ctop != 0xFFFF;
    RawFacts facts;
    facts.width = cropStated ? crop.cwidth : sizes.width;
    facts.height = cropStated ? crop.cheight : sizes.height;
    facts.flip = sizes.flip;
    facts.timestamp = raw->imgdata.other.timestamp;
    return facts;
}

// The boxes ahead of a container's codestream (Exif, XMP, JPEG reconstruction) are a few KiB in
// real files; a file whose header is not found within this much is taken as damaged.
constexpr std::uint64_t kLongestJxlLeadIn = 16 << 20;
// What is read past the bytes held each time the decoder asks for more.
constexpr std::size_t kFurtherJxlRead = 64 << 10;

// The decoder reads the signature, steps over the boxes before the codestream and stops at the end of
// its header, decoding no picture.
Foundation::Result<JxlFacts> jxlBasicInfo(const std::uint8_t* held, std::size_t heldLength, FileReads& reads) {
    const std::unique_ptr<JxlDecoder, decltype(&JxlDecoderDestroy)> decoder(JxlDecoderCreate(nullptr),
                                                                             &JxlDecoderDestroy);
    if (!decoder) return Foundation::failure("libjxl: out of memory");
    // The stored size, as Exif and HEIF give it, with the turn apart.
    if (JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO) != JXL_DEC_SUCCESS ||
        JxlDecoderSetKeepOrientation(decoder.get(), JXL_TRUE) != JXL_DEC_SUCCESS)
        return Foundation::failure("libjxl: the decoder cannot be set up");

    // The bytes held first; past them, the bytes the decoder left unprocessed followed by the next
    // read, as it asks for more.
    const std::uint64_t size = reads.size();
    std::vector<std::uint8_t> buffer;
    const std::uint8_t* input = held;
    std::size_t inputLength = heldLength;
    std::uint64_t fedUpTo = heldLength;
    for (;;) {
        if (JxlDecoderSetInput(decoder.get(), input, inputLength) != JXL_DEC_SUCCESS)
            return Foundation::failure("libjxl: the decoder takes no input");
        // The input is never closed: a file cut short then asks for more, rather than failing as
        // damaged would.
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
        if (status == JXL_DEC_BASIC_INFO) break;
        if (status != JXL_DEC_NEED_MORE_INPUT) return Foundation::failure("libjxl: the codestream header is not valid");
        if (fedUpTo >= size) return Foundation::failure("libjxl: the file ends before its codestream header does");
        if (fedUpTo >= kLongestJxlLeadIn)
            return Foundation::failure("libjxl: no codestream header within the first " +
                                       std::to_string(kLongestJxlLeadIn >> 20) + " MiB");
        const std::size_t unprocessed = JxlDecoderReleaseInput(decoder.get());
        const auto further = static_cast<std::size_t>(std::min<std::uint64_t>(kFurtherJxlRead, size - fedUpTo));
        std::vector<std::uint8_t> next(input + inputLength - unprocessed, input + inputLength);
        next.resize(unprocessed + further);
        if (!reads.read(fedUpTo, next.data() + unprocessed, further))
            return Foundation::failure("libjxl: the file cannot be read past its start");
        buffer = std::move(next);
        input = buffer.data();
        inputLength = buffer.size();
        fedUpTo += further;
    }

    JxlBasicInfo info{};
    if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS)
        return Foundation::failure("libjxl: the codestream header cannot be read");
    JxlDecoderReleaseInput(decoder.get());
    return JxlFacts{info.xsize, info.ysize, static_cast<std::uint32_t>(info.orientation)};
}

}  // namespace
}  // namespace PhotoFolder

extern "C" __attribute__((visibility("default"))) const PhotoFolder::PictureLibraries gleaneryPictureLibraries{
    PhotoFolder::heifPrimaryItem, PhotoFolder::rawFacts, PhotoFolder::jxlBasicInfo};
