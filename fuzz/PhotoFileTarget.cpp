// Fuzz target: one photo file read in this process as a metadata worker reads it, its answers checked
// against what the photo source promises and sent through the workers' codec.
#include <cmath>
#include <string_view>

#include <exiv2/exiv2.hpp>

#include "BigEndian.h"
#include "Foundation/UTF8.h"
#include "FuzzScratch.h"
#include "FuzzTargets.h"
#include "PhotoFile.h"
#include "PhotoFileIo.h"
#include "PhotoInfoCodec.h"
#include "PhotoMetadata.h"
#include "PngChunks.h"

namespace {

using namespace std::string_literals;

/// Bytes after this mark are the photo's XMP sidecar; the mark stands in no real photo.
const std::string kSidecarMark = "\0GLEANERY-XMP-SIDECAR\0"s;

/// The photo and its sidecar in the scratch folder. The name keeps an image extension, so that
/// content that says nothing is still read, as the walk would.
struct Scratch {
    PhotoFolder::WalkedFile photo;
    std::string sidecar;
};

const Scratch& scratch() {
    static const Scratch made{{(FuzzTargets::scratchFolder() / "photo.jpg").string(), "", false},
                              (FuzzTargets::scratchFolder() / "photo.jpg.xmp").string()};
    return made;
}

void expectXMLText(const std::string& text, const std::string& what) {
    const auto bad = Foundation::UTF8::findNonXMLText(text);
    FuzzTargets::expect(!bad, what + " holds " + (bad ? bad->description() : "") + ": \"" + text + "\"");
}

// A PNG whose chunks walk cleanly from the signature to an IEND that ends the file, with its image
// data in one run, as PNG requires: the files whose metadata a view without the image data must
// leave as it is.
bool isWellFramedPng(std::string_view bytes) {
    if (bytes.substr(0, 8) != "\x89PNG\r\n\x1a\n") return false;
    enum { Before, In, After } imageData = Before;
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const auto* header = reinterpret_cast<const std::uint8_t*>(bytes.data()) + at;
        const std::uint64_t next = at + 12 + PhotoFolder::bigEndianNumber(header, 4);
        const std::string_view type = bytes.substr(at + 4, 4);
        if (next > bytes.size()) return false;
        if (type == "IEND") return next == bytes.size();
        if (type == "IDAT") {
            if (imageData == After) return false;
            imageData = In;
        } else if (imageData == In) {
            imageData = After;
        }
        at = static_cast<std::size_t>(next);
    }
    return false;
}

// What Exiv2 reads through an io: the pixel size and every datum, or the error it gives up with.
std::string exiv2Reading(Exiv2::BasicIo* io) {
    try {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        auto image = Exiv2::ImageFactory::open(Exiv2::BasicIo::AutoPtr(io));
#pragma GCC diagnostic pop
        if (image.get() == nullptr) return "no image";
        image->readMetadata();
        std::string reading = std::to_string(image->pixelWidth()) + "x" + std::to_string(image->pixelHeight()) + "\n";
        for (const auto& datum : image->exifData()) reading += datum.key() + "=" + datum.toString() + "\n";
        for (const auto& datum : image->iptcData()) reading += datum.key() + "=" + datum.toString() + "\n";
        return reading + image->xmpPacket() + "\n" + image->comment();
    } catch (const Exiv2::AnyError& error) {
        return "error " + std::to_string(error.code());
    } catch (const std::exception& error) {
        return std::string("error ") + error.what();
    }
}

// A large PNG's parser is shown its chunks without the image data; on a well-framed PNG it must read
// the same as from the whole file.
void checkPngWithoutImageData(const std::string& path, std::string_view bytes) {
    if (!isWellFramedPng(bytes)) return;
    // A start shorter than the file, so that it is read as a large one is.
    const PhotoFolder::OpenedFile file = PhotoFolder::openFile(path, 8);
    std::optional<PhotoFolder::FileView> view = PhotoFolder::pngWithoutImageData(file);
    if (!view) return;
    const std::string whole = exiv2Reading(
        new Exiv2::MemIo(reinterpret_cast<const Exiv2::byte*>(bytes.data()), static_cast<long>(bytes.size())));
    const std::string shown = exiv2Reading(new PhotoFolder::PhotoFileIo(file, path, std::move(*view)));
    FuzzTargets::expect(whole == shown, "the PNG without its image data reads \"" + shown + "\", the whole file \"" +
                                            whole + "\"");
}

}  // namespace

int FuzzTargets::photoFile(const std::uint8_t* data, std::size_t size) {
    PhotoFolder::initializeMetadataReading();
    const Scratch& files = scratch();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t mark = input.find(kSidecarMark);
    PhotoFolder::WalkedFile photo = files.photo;
    FuzzTargets::writeScratchFile(photo.path, input.substr(0, mark));
    if (mark != std::string_view::npos) {
        photo.sidecar = files.sidecar;
        FuzzTargets::writeScratchFile(photo.sidecar, input.substr(mark + kSidecarMark.size()));
    }

    checkPngWithoutImageData(photo.path, input.substr(0, mark));
    if (!PhotoFolder::isPhoto(photo)) return 0;
    const PhotoFolder::PhotoInfo info = PhotoFolder::readPhotoInfo(photo);

    // Texts reach every export format, the XHTML table and the property list among them.
    expectXMLText(info.title, "the title");
    expectXMLText(info.comments, "the comments");
    for (const std::string& keyword : info.keywords) expectXMLText(keyword, "a keyword");
    expect(info.rotation == 0 || info.rotation == 90 || info.rotation == 180 || info.rotation == 270,
           "a rotation of " + std::to_string(info.rotation) + " degrees");
    expect(std::isfinite(info.width) && std::isfinite(info.height) && info.width >= 0 && info.height >= 0,
           "a size of " + std::to_string(info.width) + " x " + std::to_string(info.height));

    // The answers cross from the worker to the host through the codec, and come out the same.
    std::string encoded;
    PhotoFolder::encodePhotoInfo(info, encoded);
    const std::optional<PhotoFolder::PhotoInfo> decoded = PhotoFolder::decodePhotoInfo(encoded);
    expect(decoded.has_value() && *decoded == info, "the codec changes a photo's answers");
    expect(!PhotoFolder::decodePhotoInfo(std::string_view(encoded).substr(0, encoded.size() - 1)),
           "the codec takes a frame cut short");
    return 0;
}
