// Values as a digiKam library stores them: dates, orientations and formats.
#include "StoredValues.h"

#include "Foundation/CivilTime.h"

namespace DigikamLibrary {
namespace {

constexpr ExportHost::ImageFormat fourCC(std::string_view code) {
    ExportHost::ImageFormat value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(i < code.size() ? code[i] : ' ');
    return value;
}

struct FormatEntry {
    ExportHost::ImageFormat code;
    std::string_view extension;
};

// The photo folder source's codes, so that one host sees one code per format whichever source it reads.
constexpr FormatEntry kFormats[] = {
    {fourCC("JPEG"), "jpg"}, {fourCC("PNGf"), "png"}, {fourCC("TIFF"), "tiff"}, {fourCC("GIFf"), "gif"},
    {fourCC("BMPf"), "bmp"}, {fourCC("8BPS"), "psd"}, {fourCC("TPIC"), "tga"}, {fourCC("jp2 "), "jp2"},
    {fourCC("WEBP"), "webp"}, {fourCC("heic"), "heic"}, {fourCC("heif"), "heif"}, {fourCC("avif"), "avif"},
    {fourCC("jxl "), "jxl"}, {fourCC("PGF "), "pgf"}, {fourCC("EPSF"), "eps"}, {fourCC("CR3 "), "cr3"},
    {fourCC("CR2 "), "cr2"}, {fourCC("CRW "), "crw"}, {fourCC("MRW "), "mrw"}, {fourCC("RAF "), "raf"},
    {fourCC("ORF "), "orf"}, {fourCC("RW2 "), "rw2"}, {fourCC("DNG "), "dng"}, {fourCC("NEF "), "nef"},
    {fourCC("NRW "), "nrw"}, {fourCC("ARW "), "arw"}, {fourCC("SR2 "), "sr2"}, {fourCC("SRF "), "srf"},
    {fourCC("SRW "), "srw"}, {fourCC("PEF "), "pef"}, {fourCC("3FR "), "3fr"}, {fourCC("ERF "), "erf"},
    {fourCC("KDC "), "kdc"}, {fourCC("DCR "), "dcr"}, {fourCC("MOS "), "mos"}, {fourCC("IIQ "), "iiq"},
    {fourCC("RWL "), "rwl"}, {fourCC("MEF "), "mef"},
};

// Names digiKam gives a format, and file extensions, that differ from the usual extension.
struct Synonym {
    std::string_view name;
    std::string_view extension;
};
constexpr Synonym kSynonyms[] = {
    {"jpeg", "jpg"}, {"jpe", "jpg"}, {"jfif", "jpg"}, {"tif", "tiff"}, {"jp2k", "jp2"}, {"j2k", "jp2"},
    {"jpx", "jp2"}, {"hif", "heic"},
};

std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

std::string usualExtension(std::string name) {
    for (const auto& synonym : kSynonyms)
        if (name == synonym.name) return std::string(synonym.extension);
    return name;
}

std::string fileExtension(std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return usualExtension(lowered(fileName.substr(dot + 1)));
}

bool isCodeCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

std::optional<Foundation::Date> parseStoredDate(std::string_view text) {
    // digiKam stores a time with every date; the server's zero date has no month and no day.
    const auto time = Foundation::parseCivilTime(text);
    if (!time || !time->hasTimeOfDay) return std::nullopt;
    return Foundation::instantOf(*time);
}

double rotationForOrientation(std::int64_t orientation) {
    switch (orientation) {
        case 3:
        case 4: return 180;
        case 6:
        case 7: return 90;
        case 5:
        case 8: return 270;
        default: return 0;
    }
}

ExportHost::ImageFormat formatForEntry(std::string_view entry, std::string_view fileName) {
    std::string name = lowered(entry);
    if (name.starts_with("raw-")) name.erase(0, 4);
    name = usualExtension(name);
    // digiKam says HEIF for HEIC files too; the file's own extension tells them apart.
    if (name.empty() || name == "heif") {
        const std::string extension = fileExtension(fileName);
        if (name.empty() || extension == "heic") name = extension;
    }
    for (const auto& format : kFormats)
        if (name == format.extension) return format.code;
    if (name.empty() || name.size() > 4) return 0;
    for (char c : name)
        if (!isCodeCharacter(c)) return 0;
    std::string upper = name;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return fourCC(upper);
}

std::optional<std::string> extensionForFormat(ExportHost::ImageFormat format) {
    for (const auto& entry : kFormats)
        if (entry.code == format) return std::string(entry.extension);
    // An upper-case name padded with spaces, as formatForEntry makes for formats outside the table.
    std::string extension;
    bool padding = false;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((format >> shift) & 0xFF);
        if (c == ' ') {
            padding = true;
            continue;
        }
        const char low = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (padding || !((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return std::nullopt;
        extension += low;
    }
    if (extension.empty()) return std::nullopt;
    return extension;
}

}  // namespace DigikamLibrary
