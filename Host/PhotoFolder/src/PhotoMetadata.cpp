// Reading one photo with Exiv2 (its Exif, IPTC and XMP or sidecar), libheif, LibRaw and libjxl, and
// the order of each answer's sources.
#include "PhotoMetadata.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string_view>

#include <exiv2/bmffimage.hpp>
#include <exiv2/exiv2.hpp>

#include "HeifPicture.h"
#include "JxlPicture.h"
#include "ImageSource/ImageFormats.h"
#include "ImageSource/Orientation.h"
#include "ImageSource/RecordTexts.h"
#include "ImageFormats.h"
#include "Foundation/CivilTime.h"
#include "PhotoDates.h"
#include "PhotoFile.h"
#include "PhotoFileIo.h"
#include "PngChunks.h"
#include "PhotoText.h"
#include "RawPicture.h"

namespace PhotoFolder {
namespace {

// How far into a large file an IPTC time's own bytes are looked for.
constexpr std::size_t kIptcSearchLength = 1 << 20;
// How far into a GIF its XMP application extension is looked for.
constexpr std::size_t kGifSearchLength = 4 << 20;
// digiKam's pick label for a rejected photo (none 0, rejected 1, pending 2, accepted 3).
constexpr long kRejectedPickLabel = 1;

struct Keys {
    Exiv2::ExifKey dateTimeOriginal{"Exif.Photo.DateTimeOriginal"};
    Exiv2::ExifKey subSecTimeOriginal{"Exif.Photo.SubSecTimeOriginal"};
    Exiv2::ExifKey offsetTimeOriginal{"Exif.Photo.OffsetTimeOriginal"};
    Exiv2::ExifKey dateTime{"Exif.Image.DateTime"};
    Exiv2::ExifKey subSecTime{"Exif.Photo.SubSecTime"};
    Exiv2::ExifKey offsetTime{"Exif.Photo.OffsetTime"};
    Exiv2::ExifKey orientation{"Exif.Image.Orientation"};
    Exiv2::ExifKey rating{"Exif.Image.Rating"};
    Exiv2::ExifKey imageDescription{"Exif.Image.ImageDescription"};
    Exiv2::ExifKey userComment{"Exif.Photo.UserComment"};
    Exiv2::ExifKey pixelX{"Exif.Photo.PixelXDimension"};
    Exiv2::ExifKey pixelY{"Exif.Photo.PixelYDimension"};
    Exiv2::ExifKey dngVersion{"Exif.Image.DNGVersion"};
    Exiv2::IptcKey objectName{"Iptc.Application2.ObjectName"};
    Exiv2::IptcKey caption{"Iptc.Application2.Caption"};
    Exiv2::IptcKey keywords{"Iptc.Application2.Keywords"};
    Exiv2::IptcKey dateCreated{"Iptc.Application2.DateCreated"};
    Exiv2::IptcKey timeCreated{"Iptc.Application2.TimeCreated"};
    Exiv2::IptcKey characterSet{"Iptc.Envelope.CharacterSet"};
};

const Keys* sKeys = nullptr;

// The XMP properties the answers use, found in one pass (XmpData::findKey builds a string per datum).
struct XmpFields {
    const Exiv2::Xmpdatum* title = nullptr;
    const Exiv2::Xmpdatum* description = nullptr;
    const Exiv2::Xmpdatum* subject = nullptr;
    const Exiv2::Xmpdatum* rating = nullptr;
    const Exiv2::Xmpdatum* exifDateTimeOriginal = nullptr;
    const Exiv2::Xmpdatum* photoshopDateCreated = nullptr;
    const Exiv2::Xmpdatum* tiffOrientation = nullptr;
    const Exiv2::Xmpdatum* importTimestamp = nullptr;
    const Exiv2::Xmpdatum* digikamTags = nullptr;
    const Exiv2::Xmpdatum* microsoftTags = nullptr;
    const Exiv2::Xmpdatum* lightroomTags = nullptr;
    const Exiv2::Xmpdatum* pickLabel = nullptr;
};

XmpFields collectXmp(const Exiv2::XmpData& xmp) {
    static constexpr std::pair<std::string_view, const Exiv2::Xmpdatum* XmpFields::*> kSlots[] = {
        {"Xmp.dc.title", &XmpFields::title},
        {"Xmp.dc.description", &XmpFields::description},
        {"Xmp.dc.subject", &XmpFields::subject},
        {"Xmp.xmp.Rating", &XmpFields::rating},
        {"Xmp.exif.DateTimeOriginal", &XmpFields::exifDateTimeOriginal},
        {"Xmp.photoshop.DateCreated", &XmpFields::photoshopDateCreated},
        {"Xmp.tiff.Orientation", &XmpFields::tiffOrientation},
        {"Xmp.darktable.import_timestamp", &XmpFields::importTimestamp},
        {"Xmp.digiKam.TagsList", &XmpFields::digikamTags},
        {"Xmp.MicrosoftPhoto.LastKeywordXMP", &XmpFields::microsoftTags},
        {"Xmp.lr.hierarchicalSubject", &XmpFields::lightroomTags},
        {"Xmp.digiKam.PickLabel", &XmpFields::pickLabel},
    };
    XmpFields fields;
    for (const auto& datum : xmp) {
        const std::string key = datum.key();
        for (const auto& [name, slot] : kSlots) {
            if (key == name && fields.*slot == nullptr) fields.*slot = &datum;
        }
    }
    return fields;
}

std::optional<std::string> nonEmpty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// The x-default alternative of a language alternative (else the first that is not empty); the first
// item of an array; a simple property's text.
std::optional<std::string> xmpText(const Exiv2::Xmpdatum* datum) {
    if (datum == nullptr) return std::nullopt;
    const Exiv2::Value& value = datum->value();
    if (const auto* alternatives = dynamic_cast<const Exiv2::LangAltValue*>(&value)) {
        const auto fallback = alternatives->value_.find("x-default");
        if (fallback != alternatives->value_.end() && !fallback->second.empty()) return fallback->second;
        for (const auto& [language, text] : alternatives->value_)
            if (!text.empty()) return text;
        return std::nullopt;
    }
    if (const auto* array = dynamic_cast<const Exiv2::XmpArrayValue*>(&value)) {
        return array->count() > 0 ? nonEmpty(array->toString(0)) : std::nullopt;
    }
    return nonEmpty(value.toString());
}

std::vector<std::string> xmpList(const Exiv2::Xmpdatum* datum) {
    std::vector<std::string> items;
    if (datum == nullptr) return items;
    if (const auto* array = dynamic_cast<const Exiv2::XmpArrayValue*>(&datum->value())) {
        for (long i = 0; i < array->count(); ++i) {
            std::string item = array->toString(i);
            if (!item.empty()) items.push_back(std::move(item));
        }
    } else if (auto single = xmpText(datum)) {
        items.push_back(std::move(*single));
    }
    return items;
}

// The keywords of the first hierarchical tag list that holds any (digiKam's and Windows' separate
// levels with "/", Lightroom's with "|"): each tag's last level, in the list's order, each once.
std::vector<std::string> lastLevelsOfTags(const XmpFields& x) {
    const std::pair<const Exiv2::Xmpdatum*, char> kLists[] = {
        {x.digikamTags, '/'}, {x.microsoftTags, '/'}, {x.lightroomTags, '|'}};
    std::vector<std::string> keywords;
    for (const auto& [list, separator] : kLists) {
        for (const std::string& path : xmpList(list)) {
            std::string_view tag(path);
            while (!tag.empty() && tag.back() == separator) tag.remove_suffix(1);
            if (const auto cut = tag.rfind(separator); cut != std::string_view::npos) tag.remove_prefix(cut + 1);
            if (tag.empty() || std::find(keywords.begin(), keywords.end(), tag) != keywords.end()) continue;
            keywords.emplace_back(tag);
        }
        if (!keywords.empty()) break;
    }
    return keywords;
}

// The Exif tags the answers use, found in one pass by tag and IFD (ExifData::findKey compares key
// strings, built anew for every datum).
class ExifIndex {
public:
    explicit ExifIndex(const Exiv2::ExifData& exif) {
        for (const auto& datum : exif) {
            if (datum.count() == 0) continue;
            for (std::size_t i = 0; i < kTags.size(); ++i) {
                const Exiv2::ExifKey& key = sKeys->*kTags[i];
                if (mFound[i] == nullptr && datum.tag() == key.tag() && datum.ifdId() == key.ifdId())
                    mFound[i] = &datum;
            }
        }
    }

    const Exiv2::Exifdatum* find(const Exiv2::ExifKey& key) const {
        for (std::size_t i = 0; i < kTags.size(); ++i)
            if (&(sKeys->*kTags[i]) == &key) return mFound[i];
        return nullptr;
    }

private:
    static constexpr std::array<Exiv2::ExifKey Keys::*, 13> kTags = {
        &Keys::dateTimeOriginal, &Keys::subSecTimeOriginal, &Keys::offsetTimeOriginal, &Keys::dateTime,
        &Keys::subSecTime,       &Keys::offsetTime,         &Keys::orientation,        &Keys::rating,
        &Keys::imageDescription, &Keys::userComment,        &Keys::pixelX,             &Keys::pixelY,
        &Keys::dngVersion};
    std::array<const Exiv2::Exifdatum*, kTags.size()> mFound{};
};

// Exif ASCII ends at its first NUL; writers that do not say their charset mostly mean Latin-1 or UTF-8.
std::optional<std::string> exifText(const ExifIndex& exif, const Exiv2::ExifKey& key) {
    const auto* datum = exif.find(key);
    if (datum == nullptr) return std::nullopt;
    std::string text = datum->toString();
    if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    // Cameras pad fixed-size fields with blanks: "OLYMPUS DIGITAL CAMERA   ", or only blanks.
    return nonEmpty(utf8OrLatin1(withoutPadding(text)));
}

std::optional<long> exifNumber(const ExifIndex& exif, const Exiv2::ExifKey& key) {
    const auto* datum = exif.find(key);
    if (datum == nullptr) return std::nullopt;
    const long number = datum->toLong(0);
    if (!datum->value().ok()) return std::nullopt;
    return number;
}

// Exiv2 passes the comment's bytes on when it does not know the character-set code; its own
// bytes say what they are.
std::optional<std::string> userComment(const ExifIndex& exif) {
    const auto* datum = exif.find(sKeys->userComment);
    if (datum == nullptr) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(datum->size()), '\0');
    datum->copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::invalidByteOrder);
    return nonEmpty(decodeUserComment(bytes));
}

class IptcTexts {
public:
    /// timeHasZone: what the IPTC time's own bytes say, none when they were not found.
    IptcTexts(const Exiv2::IptcData& iptc, std::optional<bool> timeHasZone) : mIptc(iptc), mTimeHasZone(timeHasZone) {
        const auto marker = iptc.findKey(sKeys->characterSet);
        mUtf8 = marker != iptc.end() && marker->toString() == "\x1b%G";
    }

    std::string decode(const std::string& bytes) const { return mUtf8 ? repairedUtf8(bytes) : utf8OrLatin1(bytes); }

    std::optional<std::string> first(const Exiv2::IptcKey& key) const {
        const auto found = mIptc.findKey(key);
        if (found == mIptc.end()) return std::nullopt;
        return nonEmpty(decode(found->toString()));
    }

    std::vector<std::string> all(const Exiv2::IptcKey& key) const {
        std::vector<std::string> items;
        for (const auto& datum : mIptc) {
            if (datum.record() != key.record() || datum.tag() != key.tag()) continue;
            std::string item = decode(datum.toString());
            if (!item.empty()) items.push_back(std::move(item));
        }
        return items;
    }

    std::optional<ImageSource::RecordedDate> created() const {
        const auto date = mIptc.findKey(sKeys->dateCreated);
        if (date == mIptc.end()) return std::nullopt;
        const auto* dateValue = dynamic_cast<const Exiv2::DateValue*>(&date->value());
        if (dateValue == nullptr) return std::nullopt;
        const auto& day = dateValue->getDate();
        Foundation::CivilTime civil;
        civil.year = day.year;
        civil.month = day.month;
        civil.day = day.day;
        const auto time = mIptc.findKey(sKeys->timeCreated);
        if (time != mIptc.end()) {
            if (const auto* timeValue = dynamic_cast<const Exiv2::TimeValue*>(&time->value())) {
                const auto& clock = timeValue->getTime();
                civil.hasTimeOfDay = true;
                civil.hour = clock.hour;
                civil.minute = clock.minute;
                civil.second = clock.second;
                // Without a zone it is the camera's clock, read in the process's zone.
                if (mTimeHasZone.value_or(clock.tzHour != 0 || clock.tzMinute != 0))
                    civil.offsetMinutes = clock.tzHour * 60 + clock.tzMinute;
            }
        }
        return Foundation::recordedDateOf(civil);
    }

private:
    const Exiv2::IptcData& mIptc;
    std::optional<bool> mTimeHasZone;
    bool mUtf8 = false;
};

std::optional<ImageSource::RecordedDate> exifDate(const ExifIndex& exif, const Exiv2::ExifKey& key,
                                                  const Exiv2::ExifKey& subSeconds, const Exiv2::ExifKey& offset) {
    const auto text = exifText(exif, key);
    if (!text) return std::nullopt;
    return parseExifDate(*text, exifText(exif, subSeconds).value_or(""), exifText(exif, offset).value_or(""));
}

std::optional<ImageSource::RecordedDate> xmpDate(const Exiv2::Xmpdatum* datum) {
    const auto text = xmpText(datum);
    return text ? parseXmpDate(*text) : std::nullopt;
}

std::optional<long> parseInteger(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(number)) return std::nullopt;
    if (std::fabs(number) > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return std::lround(number);
}

std::string fileNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void addProblem(std::string& problems, const std::string& problem) {
    if (problem.empty()) return;
    if (!problems.empty()) problems += "; ";
    problems += problem;
}

// The sidecar's XMP, or none (with the reason added to problems) when it cannot be used.
std::optional<Exiv2::XmpData> readSidecar(const std::string& path, std::string& problems) {
    // A sidecar is a few KiB of XML; anything far larger, or no regular file, is not read at all.
    constexpr std::size_t kSidecarLimit = 4 << 20;
    const auto packet = readSmallFile(path, kSidecarLimit);
    if (!packet) {
        addProblem(problems, "XMP sidecar " + path + ": " + packet.error().message + "; the embedded XMP is used");
        return std::nullopt;
    }
    Exiv2::XmpData xmp;
    if (packet->find_first_not_of(" \t\r\n") == std::string::npos || Exiv2::XmpParser::decode(xmp, *packet) != 0) {
        addProblem(problems, "XMP sidecar " + path + " is not valid XMP");
        return std::nullopt;
    }
    return xmp;
}

// What libheif, LibRaw or libjxl says of the picture itself, beside the metadata.
struct Picture {
    int width = 0, height = 0;                         ///< over the metadata's pixel size
    std::optional<std::int32_t> rotation;              ///< where the metadata gives no orientation
    std::optional<ImageSource::RecordedDate> created;  ///< where the metadata gives no capture date
    bool createdOverMetadata = false;                  ///< the metadata's capture date is known to be wrong
};

// The picture's facts from the reader that knows the format, none when no reader knows it, or why
// the reader could not tell.
Foundation::Result<std::optional<Picture>> readPicture(const std::string& path, const OpenedFile& file,
                                                       ExportHost::ImageFormat format) {
    Picture picture;
    if (isHeifFormat(format)) {
        const auto heif = readHeifPicture(file);
        if (!heif) return heif.error();
        picture.width = heif->width;
        picture.height = heif->height;
        picture.rotation = heif->rotation;
        return std::optional(picture);
    }
    if (ImageSource::extensionForFormat(format) == "jxl") {
        const auto jxl = readJxlPicture(file);
        if (!jxl) return jxl.error();
        picture.width = jxl->width;
        picture.height = jxl->height;
        picture.rotation = jxl->rotation;
        return std::optional(picture);
    }
    if (isRawFormat(format)) {
        const auto raw = readRawPicture(path, file);
        if (!raw) return raw.error();
        picture.width = raw->width;
        picture.height = raw->height;
        picture.rotation = raw->rotation;
        picture.created = ImageSource::RecordedDate::of(raw->created);
        // Exiv2 converts a CRW's capture time with the local zone, moving it by the zone's offset.
        picture.createdOverMetadata = ImageSource::extensionForFormat(format) == "crw";
        return std::optional(picture);
    }
    return std::optional<Picture>();
}

// Whether the IPTC time gives a zone, from its own bytes: in what was read, or in the start of a
// large file (IPTC sits with the other metadata, ahead of the picture).
std::optional<bool> iptcTimeZoned(const OpenedFile& file, const Exiv2::IptcData& iptc) {
    if (iptc.findKey(sKeys->timeCreated) == iptc.end()) return std::nullopt;
    if (auto zoned = iptcTimeHasZone(file.bytes, file.length); zoned || file.whole) return zoned;
    std::vector<std::uint8_t> start(std::min(file.size, kIptcSearchLength));
    std::size_t got = 0;
    if (!file.readAt(0, start.data(), start.size(), got)) return std::nullopt;
    return iptcTimeHasZone(start.data(), got);
}

// What Exiv2 0.27 cannot read though the file may hold it, said precisely.
std::string unreadMetadata(const OpenedFile& file, ExportHost::ImageFormat format) {
    const auto extension = ImageSource::extensionForFormat(format).value_or("");
    if (extension == "gif") {
        // The application extension mostly follows the picture data.
        static constexpr std::string_view kXmpApplication = "XMP DataXMP";
        std::string_view bytes(reinterpret_cast<const char*>(file.bytes), file.length);
        std::vector<std::uint8_t> start;
        if (!file.whole) {
            start.resize(std::min(file.size, kGifSearchLength));
            std::size_t got = 0;
            if (file.readAt(0, start.data(), start.size(), got))
                bytes = std::string_view(reinterpret_cast<const char*>(start.data()), got);
        }
        if (bytes.find(kXmpApplication) != std::string_view::npos) return "Exiv2 0.27 reads no XMP from GIF files";
    }
    return {};
}

// Modified is the file's modification time, as photo libraries record it; every file that has one
// has its properties map, whatever its metadata.
void setFileProperties(PhotoInfo& info) {
    info.modified = ImageSource::RecordedDate::of(info.fileModified);
    info.hasTiffProperties = info.fileModified.has_value();
}

// Texts the host promises every format can hold; said among the photo's problems, in its one warning.
void makeTextsXmlSafe(PhotoInfo& info, std::string& problems) {
    addProblem(problems, ImageSource::makeTextsXmlSafe(info));
}

void fillFromMetadata(PhotoInfo& info, const Exiv2::Image* image, const Exiv2::ExifData& exifData,
                      const Exiv2::IptcData& iptc, const Exiv2::XmpData& xmp, std::optional<bool> iptcTimeZoned,
                      const std::optional<Picture>& picture) {
    const Keys& k = *sKeys;
    const ExifIndex exif(exifData);
    const XmpFields x = collectXmp(xmp);
    const IptcTexts iptcTexts(iptc, iptcTimeZoned);

    if (auto title = xmpText(x.title))
        info.title = std::move(*title);
    else if (auto name = iptcTexts.first(k.objectName))
        info.title = std::move(*name);

    const auto modified = exifDate(exif, k.dateTime, k.subSecTime, k.offsetTime);
    auto date = exifDate(exif, k.dateTimeOriginal, k.subSecTimeOriginal, k.offsetTimeOriginal);
    if (picture && picture->created && (picture->createdOverMetadata || !date)) date = picture->created;
    if (!date) date = xmpDate(x.exifDateTimeOriginal);
    if (!date) date = xmpDate(x.photoshopDateCreated);
    if (!date) date = iptcTexts.created();
    if (!date) date = modified;
    info.created = date;

    if (auto text = xmpText(x.importTimestamp)) info.imported = parseDarktableTimestamp(*text);

    // For HEIF, JPEG XL and raw files Exiv2's size is an Exif value, a tile or a preview: the reader
    // of the picture itself knows better.
    const int pixelWidth = picture ? picture->width : image ? image->pixelWidth() : 0;
    const int pixelHeight = picture ? picture->height : image ? image->pixelHeight() : 0;
    if (pixelWidth > 0 && pixelHeight > 0) {
        info.width = static_cast<float>(pixelWidth);
        info.height = static_cast<float>(pixelHeight);
    } else {
        const auto exifWidth = exifNumber(exif, k.pixelX);
        const auto exifHeight = exifNumber(exif, k.pixelY);
        if (exifWidth && exifHeight && *exifWidth > 0 && *exifHeight > 0) {
            info.width = static_cast<float>(*exifWidth);
            info.height = static_cast<float>(*exifHeight);
        }
    }

    info.keywords = xmpList(x.subject);
    if (info.keywords.empty()) info.keywords = iptcTexts.all(k.keywords);
    if (info.keywords.empty()) info.keywords = lastLevelsOfTags(x);

    std::optional<std::string> comments = xmpText(x.description);
    if (!comments) comments = iptcTexts.first(k.caption);
    if (!comments) comments = exifText(exif, k.imageDescription);
    if (!comments) comments = userComment(exif);
    info.comments = comments.value_or("");

    std::optional<long> rating;
    if (auto text = xmpText(x.rating)) rating = parseInteger(*text);
    if (!rating) rating = exifNumber(exif, k.rating);
    using Rating = std::numeric_limits<std::int32_t>;
    if (rating && *rating >= Rating::min() && *rating <= Rating::max())
        info.rating = static_cast<std::int32_t>(*rating);
    // digiKam keeps its rejection apart from the stars, as its pick label 1.
    if (const auto label = xmpText(x.pickLabel); label && parseInteger(*label) == kRejectedPickLabel) info.rating = -1;

    long orientation = 0;
    if (const auto fromExif = exifNumber(exif, k.orientation); fromExif && *fromExif >= 1 && *fromExif <= 8)
        orientation = *fromExif;
    else if (const auto text = xmpText(x.tiffOrientation))
        orientation = parseInteger(*text).value_or(0);
    info.rotation = ImageSource::rotationForOrientation(orientation);
    if (orientation < 1 || orientation > 8) info.rotation = picture && picture->rotation ? *picture->rotation : 0;

    info.format = refineTiffFormat(info.format, exif.find(k.dngVersion) != nullptr);
}

}  // namespace

void initializeMetadataReading() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::XmpParser::initialize();
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::enableBMFF(true);
        // darktable's namespace, so that its import timestamp has a key whatever prefix a file uses.
        if (Exiv2::XmpProperties::prefix("http://darktable.sf.net/").empty())
            Exiv2::XmpProperties::registerNs("http://darktable.sf.net/", "darktable");
        // The namespace registry is heap-held by Exiv2; give it back so leak checkers see a clean exit.
        std::atexit([] { Exiv2::XmpProperties::unregisterNs(); });
        sKeys = new Keys();  // lives as long as the process: worker processes end with _exit
    });
}

bool isPhoto(const WalkedFile& file) {
    const std::string name = fileNameOf(file.path);
    if (hasSidecarExtension(name)) return false;
    thread_local std::vector<std::uint8_t> head;
    if (!readHead(file.path, head) || head.empty()) return hasImageExtension(name);
    switch (detectContent(head.data(), head.size(), name).kind) {
        case ContentKind::Image: return true;
        case ContentKind::Other: return false;
        case ContentKind::Unknown: break;
    }
    return hasImageExtension(name);
}

PhotoInfo basicPhotoInfo(const WalkedFile& file, std::string problem) {
    PhotoInfo info;
    info.path = file.path;
    struct statx facts {};
    constexpr unsigned kTimes = STATX_MTIME | STATX_BTIME;
    if (::statx(AT_FDCWD, file.path.c_str(), 0, kTimes, &facts) == 0 ||
        ::statx(AT_FDCWD, file.path.c_str(), AT_SYMLINK_NOFOLLOW, kTimes, &facts) == 0) {
        info.fileModified = instantOf(facts.stx_mtime.tv_sec, facts.stx_mtime.tv_nsec);
        if (facts.stx_mask & STATX_BTIME) info.fileBorn = instantOf(facts.stx_btime.tv_sec, facts.stx_btime.tv_nsec);
    }
    setFileProperties(info);
    makeTextsXmlSafe(info, problem);
    info.problem = std::move(problem);
    return info;
}

PhotoInfo readPhotoInfo(const WalkedFile& file) {
    initializeMetadataReading();
    const OpenedFile opened = openFile(file.path, kMetadataHeadLength);
    if (!opened.error.empty()) return basicPhotoInfo(file, opened.error);

    PhotoInfo info;
    info.path = file.path;
    info.fileModified = opened.modified;
    info.fileBorn = opened.born;
    setFileProperties(info);
    const std::string name = fileNameOf(file.path);
    const Detection detection = detectContent(opened.bytes, opened.length, name);
    std::string problems;
    if (detection.kind != ContentKind::Image) {
        addProblem(problems, opened.size == 0                            ? "empty file"
                             : detection.kind == ContentKind::Other ? "not an image"
                                                                    : "not a recognised image format");
        makeTextsXmlSafe(info, problems);
        info.problem = std::move(problems);
        return info;
    }
    info.format = detection.format;

    std::optional<Exiv2::XmpData> sidecar;
    if (!file.sidecar.empty()) sidecar = readSidecar(file.sidecar, problems);
    std::optional<Picture> picture;
    std::string pictureError;
    if (auto read = readPicture(file.path, opened, info.format))
        picture = std::move(*read);
    else
        pictureError = read.error().message;

    const Exiv2::ExifData noExif;
    const Exiv2::IptcData noIptc;
    const Exiv2::XmpData noXmp;
    // A bare JPEG XL codestream has no boxes to hold Exif or XMP: its picture and a sidecar are all
    // there is to read.
    if (ImageSource::extensionForFormat(info.format) == "jxl" && detection.exiv2Type == Exiv2::ImageType::none) {
        if (!picture) addProblem(problems, pictureError);
        fillFromMetadata(info, nullptr, noExif, noIptc, sidecar ? *sidecar : noXmp, std::nullopt, picture);
        makeTextsXmlSafe(info, problems);
        info.problem = std::move(problems);
        return info;
    }
    // Named through open: Exiv2 0.27 calls it AutoPtr (a deprecated auto_ptr), later ones UniquePtr.
    decltype(Exiv2::ImageFactory::open(file.path, false)) image;
    try {
        if (detection.exiv2Type == Exiv2::ImageType::none)
            throw std::runtime_error("Exiv2 0.27 does not read " + ImageSource::extensionForFormat(info.format).value_or("these") +
                                     " files");
        // A large file is read where its format puts metadata, never whole; a PNG's parser is shown
        // no image data, which it would only step over chunk by chunk.
        FileView view;
        if (!opened.whole && detection.exiv2Type == Exiv2::ImageType::png)
            view = pngWithoutImageData(opened).value_or(FileView{});
        // Exiv2 0.27 takes an I/O object only as its deprecated auto_ptr; nothing else here uses one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        image = opened.whole ? Exiv2::ImageFactory::open(opened.bytes, static_cast<long>(opened.length))
                             : Exiv2::ImageFactory::open(
                                   Exiv2::BasicIo::AutoPtr(new PhotoFileIo(opened, file.path, std::move(view))));
#pragma GCC diagnostic pop
        if (image.get() == nullptr) throw std::runtime_error("not a recognised image format");
        image->readMetadata();
        const Exiv2::XmpData& embedded = image->xmpData();
        if (embedded.empty() && !image->xmpPacket().empty()) {
            Exiv2::XmpData check;
            if (Exiv2::XmpParser::decode(check, image->xmpPacket()) != 0)
                addProblem(problems, "its XMP packet is not valid XMP");
        }
        if (embedded.empty() && image->exifData().empty() && image->iptcData().empty())
            addProblem(problems, unreadMetadata(opened, info.format));
        fillFromMetadata(info, image.get(), image->exifData(), image->iptcData(), sidecar ? *sidecar : embedded,
                         iptcTimeZoned(opened, image->iptcData()), picture);
        // Where the metadata gives no size either, the picture's reader says why there is none.
        if (!picture && info.width <= 0) addProblem(problems, pictureError);
    } catch (...) {
        // Exiv2 gives up on the whole file (a bad Exif IFD, cut data, an unknown format): keep what the
        // name, the file system, a readable sidecar, the picture's reader and the image header (its
        // pixel size, once read) say.
        try {
            throw;
        } catch (const std::exception& error) {
            addProblem(problems, std::string("unreadable metadata: ") + error.what());
        } catch (...) {
            addProblem(problems, "unreadable metadata");
        }
        if (!picture) addProblem(problems, pictureError);
        fillFromMetadata(info, image.get(), noExif, noIptc, sidecar ? *sidecar : noXmp, std::nullopt, picture);
    }
    makeTextsXmlSafe(info, problems);
    info.problem = std::move(problems);
    return info;
}

}  // namespace PhotoFolder
