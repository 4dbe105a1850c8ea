// Image format codes: the four-character code of every format the host knows, and its usual extension.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ExportHost/ExportImageSource.h"

namespace ImageSource {

/// name's first four bytes as a big-endian code, padded with spaces.
constexpr ExportHost::ImageFormat fourCharacterCode(std::string_view name) {
    ExportHost::ImageFormat code = 0;
    for (std::size_t i = 0; i < 4; ++i) code = code << 8 | static_cast<unsigned char>(i < name.size() ? name[i] : ' ');
    return code;
}

/// A format the host knows and its usual extension.
struct ImageFormatEntry {
    ExportHost::ImageFormat code;
    std::string_view extension;
};

/// The formats every source names by the same code, as the photo application's own codes are; the
/// plug-in never reads them, only asks for their extensions.
inline constexpr ImageFormatEntry kImageFormats[] = {
    {fourCharacterCode("JPEG"), "jpg"},  {fourCharacterCode("PNGf"), "png"},  {fourCharacterCode("TIFF"), "tiff"},
    {fourCharacterCode("GIFf"), "gif"},  {fourCharacterCode("BMPf"), "bmp"},  {fourCharacterCode("8BPS"), "psd"},
    {fourCharacterCode("TPIC"), "tga"},  {fourCharacterCode("jp2 "), "jp2"},  {fourCharacterCode("WEBP"), "webp"},
    {fourCharacterCode("heic"), "heic"}, {fourCharacterCode("heif"), "heif"}, {fourCharacterCode("avif"), "avif"},
    {fourCharacterCode("jxl "), "jxl"},  {fourCharacterCode("PGF "), "pgf"},  {fourCharacterCode("EPSF"), "eps"},
    {fourCharacterCode("CR3 "), "cr3"},  {fourCharacterCode("CR2 "), "cr2"},  {fourCharacterCode("CRW "), "crw"},
    {fourCharacterCode("MRW "), "mrw"},  {fourCharacterCode("RAF "), "raf"},  {fourCharacterCode("ORF "), "orf"},
    {fourCharacterCode("RW2 "), "rw2"},  {fourCharacterCode("DNG "), "dng"},  {fourCharacterCode("NEF "), "nef"},
    {fourCharacterCode("NRW "), "nrw"},  {fourCharacterCode("ARW "), "arw"},  {fourCharacterCode("SR2 "), "sr2"},
    {fourCharacterCode("SRF "), "srf"},  {fourCharacterCode("SRW "), "srw"},  {fourCharacterCode("PEF "), "pef"},
    {fourCharacterCode("3FR "), "3fr"},  {fourCharacterCode("ERF "), "erf"},  {fourCharacterCode("KDC "), "kdc"},
    {fourCharacterCode("DCR "), "dcr"},  {fourCharacterCode("MOS "), "mos"},  {fourCharacterCode("IIQ "), "iiq"},
    {fourCharacterCode("RWL "), "rwl"},  {fourCharacterCode("MEF "), "mef"},  {fourCharacterCode("X3F "), "x3f"},
};

/// The code of a format named by its usual extension in lower case ("jpg", "tiff", "cr2"): the table's;
/// for a format outside the table named by at most four letters and digits, the code of its upper-case
/// name ("xcf" → "XCF "), which extensionForFormat names again; else 0.
constexpr ExportHost::ImageFormat formatForExtension(std::string_view extension) {
    for (const auto& entry : kImageFormats)
        if (entry.extension == extension) return entry.code;
    if (extension.empty() || extension.size() > 4) return 0;
    char upper[4] = {' ', ' ', ' ', ' '};
    for (std::size_t i = 0; i < extension.size(); ++i) {
        const char c = extension[i];
        if (c >= 'a' && c <= 'z')
            upper[i] = static_cast<char>(c - 'a' + 'A');
        else if (c >= '0' && c <= '9')
            upper[i] = c;
        else
            return 0;
    }
    return fourCharacterCode(std::string_view(upper, 4));
}

/// The usual extension for an extension name in lower case: "jpeg", "jpe" and "jfif" are "jpg", "tif"
/// "tiff", "jp2k", "j2k" and "jpx" "jp2", "hif" "heic"; any other is itself.
std::string_view usualExtension(std::string_view extension);

/// The usual extension of a file's name or path, in lower case ("IMG_1.JPEG" → "jpg"); empty when the
/// name has none (no dot, or only a leading one).
std::string usualExtensionOfFile(std::string_view fileName);

/// The format a file's name says by its extension: formatForExtension of usualExtensionOfFile.
ExportHost::ImageFormat formatForFileName(std::string_view fileName);

/// The usual extension of a code: the table's, or the lower-case name of a code formatForExtension
/// made for a format outside it; none for 0 and every other code.
std::optional<std::string> extensionForFormat(ExportHost::ImageFormat format);

}  // namespace ImageSource
