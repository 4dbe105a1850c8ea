// JPEG XL pictures through libjxl's basic info (in the shared object of the picture libraries): the
// codestream header's size and orientation, read from the file's start and no further than it.
#include "JxlPicture.h"

#include "ImageSource/Orientation.h"
#include "PictureLibraries.h"

namespace PhotoFolder {
namespace {

// The decoder's reads past the bytes held, straight from the file.
class JxlReads final : public FileReads {
public:
    explicit JxlReads(const OpenedFile& file) : mFile(file) {}

    std::uint64_t size() const override { return mFile.size; }
    bool read(std::uint64_t offset, std::uint8_t* into, std::size_t length) override {
        std::size_t got = 0;
        return mFile.readAt(offset, into, length, got) && got == length;
    }

private:
    const OpenedFile& mFile;
};

}  // namespace

Foundation::Result<JxlPicture> readJxlPicture(const OpenedFile& file) {
    const auto libraries = pictureLibraries();
    if (!libraries) return Foundation::failure("libjxl: " + libraries.error().message);
    JxlReads reads(file);
    const auto facts = (*libraries)->jxlBasicInfo(file.bytes, file.length, reads);
    if (!facts) return facts.error();
    // Sizes are at most 2^30 by the format; anything larger is not a picture to show.
    constexpr std::uint32_t kLargestSide = 1u << 30;
    if (facts->width == 0 || facts->height == 0 || facts->width > kLargestSide || facts->height > kLargestSide)
        return Foundation::failure("libjxl: the codestream states no usable size");
    JxlPicture picture;
    picture.width = static_cast<int>(facts->width);
    picture.height = static_cast<int>(facts->height);
    picture.rotation = ImageSource::rotationForOrientation(facts->orientation);
    return picture;
}

}  // namespace PhotoFolder
