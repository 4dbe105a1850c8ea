// Image formats of the photo source: detection by content and image extensions; codes are the shared ones.
#include "ImageFormats.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <exiv2/bmffimage.hpp>
#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>

#include "BigEndian.h"
#include "ImageSource/ImageFormats.h"

namespace PhotoFolder {
namespace {

using ImageSource::formatForExtension;

// Raw formats that are TIFF files underneath; Exiv2 reports them all as TIFF.
constexpr std::string_view kTiffRawExtensions[] = {"dng", "nef", "nrw", "arw", "sr2", "srf", "srw", "pef",
                                                   "3fr", "erf", "kdc", "dcr", "mos", "iiq", "rwl", "mef"};

constexpr std::string_view kImageExtensions[] = {
    "jpg", "jpeg", "jpe", "jfif", "png", "tif", "tiff", "gif", "bmp", "webp", "heic", "heif", "hif",
    "avif", "jxl", "jp2", "j2k", "jpf", "jpx", "psd", "tga", "pgf", "eps", "cr2", "cr3", "crw", "mrw",
    "raf", "orf", "rw2", "x3f", "dng", "nef", "nrw", "arw", "sr2", "srf", "srw", "pef", "3fr", "erf",
    "kdc", "dcr", "mos", "iiq", "rwl", "mef"};

std::string lowerExtension(std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    std::string extension(fileName.substr(dot + 1));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

bool brandIs(const std::uint8_t* brand, const char* name) { return std::memcmp(brand, name, 4) == 0; }

// What one ftyp brand says the file holds: a photo's format, or 0 for brands that name no image
// (mp41, isom, M4A, 3gp4, qt: they describe videos and audio, or nothing specific).
ExportHost::ImageFormat brandFormat(const std::uint8_t* brand) {
    for (const char* heic : {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs"})
        if (brandIs(brand, heic)) return formatForExtension("heic");
    for (const char* avif : {"avif", "avis", "avio"})
        if (brandIs(brand, avif)) return formatForExtension("avif");
    if (brandIs(brand, "crx ")) return formatForExtension("cr3");
    if (brandIs(brand, "jxl ")) return formatForExtension("jxl");
    // Generic image brands: the structure (mif1, msf1, miaf) or another codec (JPEG, JPEG 2000).
    for (const char* image : {"mif1", "mif2", "msf1", "miaf", "jpeg", "jpgs", "j2ki", "j2is"})
        if (brandIs(brand, image)) return formatForExtension("heif");
    return 0;
}

// The ftyp box names a major brand and compatible ones; a file with a generic major brand ("mif1")
// says in a compatible brand what it holds. A specific brand wins over a generic one; none at all
// means a video, audio or another kind of ISO media.
ExportHost::ImageFormat bmffFormat(const std::uint8_t* head, std::size_t length) {
    if (length < 16 || std::memcmp(head + 4, "ftyp", 4) != 0) return 0;
    const auto declared = static_cast<std::size_t>(bigEndianNumber(head, 4));
    // A box that claims more than the file's start holds, or far more than a brand list needs, is
    // damaged: what follows its major brand is no list of brands, so only the major brand counts.
    constexpr std::size_t kLongestBrandList = 1024;
    const std::size_t boxSize = declared <= std::min(length, kLongestBrandList) ? declared : 16;
    ExportHost::ImageFormat found = brandFormat(head + 8);
    for (std::size_t at = 16; at + 4 <= boxSize && (found == 0 || found == formatForExtension("heif")); at += 4)
        if (const auto format = brandFormat(head + at); format != 0) found = format;
    return found;
}

// Formats Exiv2 0.27 does not know by their content: JPEG XL (its container and its bare
// codestream) and Sigma's X3F.
ExportHost::ImageFormat ownSignatureFormat(const std::uint8_t* head, std::size_t length) {
    static constexpr std::uint8_t kJxlContainer[] = {0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    if (length >= sizeof kJxlContainer && std::memcmp(head, kJxlContainer, sizeof kJxlContainer) == 0)
        return formatForExtension("jxl");
    if (length >= 2 && head[0] == 0xFF && head[1] == 0x0A) return formatForExtension("jxl");
    if (length >= 4 && std::memcmp(head, "FOVb", 4) == 0) return formatForExtension("x3f");
    return 0;
}

ExportHost::ImageFormat tiffFormat(std::string_view fileName) {
    const auto extension = lowerExtension(fileName);
    for (auto raw : kTiffRawExtensions)
        if (extension == raw) return formatForExtension(raw);
    return formatForExtension("tiff");
}

}  // namespace

Detection detectContent(const std::uint8_t* head, std::size_t length, std::string_view fileName) {
    Detection detection;
    if (length == 0) return detection;
    if (const auto own = ownSignatureFormat(head, length); own != 0) {
        detection.kind = ContentKind::Image;
        detection.format = own;
        // Exiv2 reads the JPEG XL container's Exif and XMP boxes as ISO media.
        if (own == formatForExtension("jxl") && head[0] == 0) detection.exiv2Type = Exiv2::ImageType::bmff;
        return detection;
    }
    // ISO media by its brands alone, whatever Exiv2 makes of it: a video named .heic is still a video.
    if (length >= 8 && std::memcmp(head + 4, "ftyp", 4) == 0) {
        detection.format = bmffFormat(head, length);
        detection.kind = detection.format != 0 ? ContentKind::Image : ContentKind::Other;
        detection.exiv2Type = Exiv2::ImageType::bmff;
        return detection;
    }
    int type = Exiv2::ImageType::none;
    try {
        type = Exiv2::ImageFactory::getType(head, static_cast<long>(length));
    } catch (const std::exception&) {
        return detection;
    }
    detection.exiv2Type = type;
    namespace T = Exiv2::ImageType;
    ExportHost::ImageFormat format = 0;
    switch (type) {
        case T::jpeg: format = formatForExtension("jpg"); break;
        case T::png: format = formatForExtension("png"); break;
        case T::tiff: format = tiffFormat(fileName); break;
        case T::gif: format = formatForExtension("gif"); break;
        case T::bmp: format = formatForExtension("bmp"); break;
        case T::psd: format = formatForExtension("psd"); break;
        case T::tga: format = formatForExtension("tga"); break;
        case T::jp2: format = formatForExtension("jp2"); break;
        case T::webp: format = formatForExtension("webp"); break;
        case T::pgf: format = formatForExtension("pgf"); break;
        case T::eps: format = formatForExtension("eps"); break;
        case T::bmff: format = bmffFormat(head, length); break;
        case T::cr2: format = formatForExtension("cr2"); break;
        case T::crw: format = formatForExtension("crw"); break;
        case T::mrw: format = formatForExtension("mrw"); break;
        case T::raf: format = formatForExtension("raf"); break;
        case T::orf: format = formatForExtension("orf"); break;
        case T::rw2: format = formatForExtension("rw2"); break;
        case T::none: return detection;
        default:  // XMP sidecars, EXV metadata files and videos
            detection.kind = ContentKind::Other;
            return detection;
    }
    detection.kind = ContentKind::Image;
    detection.format = format;
    return detection;
}

ExportHost::ImageFormat refineTiffFormat(ExportHost::ImageFormat format, bool hasDngVersion) {
    if (hasDngVersion && format == formatForExtension("tiff")) return formatForExtension("dng");
    return format;
}

bool hasImageExtension(std::string_view fileName) {
    const auto extension = lowerExtension(fileName);
    return std::find(std::begin(kImageExtensions), std::end(kImageExtensions), extension) !=
           std::end(kImageExtensions);
}

bool hasSidecarExtension(std::string_view fileName) { return lowerExtension(fileName) == "xmp"; }

bool isRawFormat(ExportHost::ImageFormat format) {
    // Looked up when compiled: every photo asks.
    static constexpr auto kRawCodes = [] {
        constexpr std::string_view kOtherRaw[] = {"cr3", "cr2", "crw", "mrw", "raf", "orf", "rw2", "x3f"};
        std::array<ExportHost::ImageFormat, std::size(kOtherRaw) + std::size(kTiffRawExtensions)> codes{};
        std::size_t at = 0;
        for (auto raw : kOtherRaw) codes[at++] = formatForExtension(raw);
        for (auto raw : kTiffRawExtensions) codes[at++] = formatForExtension(raw);
        return codes;
    }();
    static_assert(std::find(kRawCodes.begin(), kRawCodes.end(), 0u) == kRawCodes.end(), "a raw format without a code");
    return std::find(kRawCodes.begin(), kRawCodes.end(), format) != kRawCodes.end();
}

bool isHeifFormat(ExportHost::ImageFormat format) {
    static constexpr ExportHost::ImageFormat kHeifCodes[] = {formatForExtension("heic"), formatForExtension("heif"), formatForExtension("avif")};
    return std::find(std::begin(kHeifCodes), std::end(kHeifCodes), format) != std::end(kHeifCodes);
}

}  // namespace PhotoFolder
