// Reading one photo with Exiv2 (its Exif, IPTC and XMP or sidecar) and the order of each answer's sources.
#include "PhotoMetadata.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string_view>

#include <exiv2/bmffimage.hpp>
#include <exiv2/exiv2.hpp>

#include "Foundation/FileManager.h"
#include "ImageFormats.h"
#include "PhotoDates.h"
#include "PhotoText.h"

namespace PhotoSource {
namespace {

// Files up to this size are read whole and handed to Exiv2 from memory (no mmap per file); larger
// ones are opened by path, so that Exiv2 reads only the parts that hold metadata.
constexpr std::size_t kWholeReadLimit = 4 << 20;
// Enough for every content check Exiv2 makes on a file's start.
constexpr std::size_t kHeadLength = 4096;

// The keys are parsed from their names once per process instead of once per photo. ExifIndex::find
// tells Exif keys apart by address, so callers pass members of this one object, not copies.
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

// Null until initializeMetadataReading has run, and not changed after that, so threads can read it
// without a lock. The helpers below use it without a check.
const Keys* sKeys = nullptr;

// The XMP properties the answers use, found in one pass (XmpData::findKey builds a string per datum).
struct XmpFields {
    // These point into the XmpData given to collectXmp and must not outlive it; null means that
    // the property is absent.
    const Exiv2::Xmpdatum* title = nullptr;
    const Exiv2::Xmpdatum* description = nullptr;
    const Exiv2::Xmpdatum* subject = nullptr;
    const Exiv2::Xmpdatum* rating = nullptr;
    const Exiv2::Xmpdatum* modifyDate = nullptr;
    const Exiv2::Xmpdatum* exifDateTimeOriginal = nullptr;
    const Exiv2::Xmpdatum* photoshopDateCreated = nullptr;
    const Exiv2::Xmpdatum* tiffOrientation = nullptr;
    const Exiv2::Xmpdatum* importTimestamp = nullptr;
};

// Builds each datum's key once and compares it with the wanted names. A further property needs a
// field in XmpFields and a row in this table.
XmpFields collectXmp(const Exiv2::XmpData& xmp) {
    static constexpr std::pair<std::string_view, const Exiv2::Xmpdatum* XmpFields::*> kSlots[] = {
        {"Xmp.dc.title", &XmpFields::title},
        {"Xmp.dc.description", &XmpFields::description},
        {"Xmp.dc.subject", &XmpFields::subject},
        {"Xmp.xmp.Rating", &XmpFields::rating},
        {"Xmp.xmp.ModifyDate", &XmpFields::modifyDate},
        {"Xmp.exif.DateTimeOriginal", &XmpFields::exifDateTimeOriginal},
        {"Xmp.photoshop.DateCreated", &XmpFields::photoshopDateCreated},
        {"Xmp.tiff.Orientation", &XmpFields::tiffOrientation},
        {"Xmp.darktable.import_timestamp", &XmpFields::importTimestamp},
    };
    XmpFields fields;
    for (const auto& datum : xmp) {
        const std::string key = datum.key();
        for (const auto& [name, slot] : kSlots) {
            // The first datum with a given key wins; a later duplicate is ignored.
            if (key == name && fields.*slot == nullptr) fields.*slot = &datum;
        }
    }
    return fields;
}

// Turns an empty text into "absent", so that the chains of sources in fillFromMetadata move on to
// the next source instead of stopping at a blank one.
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
        // An empty x-default does not count: with x-default "" and de "See", the answer is "See".
        const auto fallback = alternatives->value_.find("x-default");
        if (fallback != alternatives->value_.end() && !fallback->second.empty()) return fallback->second;
        for (const auto& [language, text] : alternatives->value_)
            if (!text.empty()) return text;
        return std::nullopt;
    }
    if (const auto* array = dynamic_cast<const Exiv2::XmpArrayValue*>(&value)) {
        // Looks at the first item alone: if that is empty the property counts as absent, even when
        // later items have text.
        return array->count() > 0 ? nonEmpty(array->toString(0)) : std::nullopt;
    }
    return nonEmpty(value.toString());
}

// Keeps the array's order and any duplicates but drops empty items. A property that is not an
// array gives a list of one, so a keyword written as plain text is still found.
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

// The Exif tags the answers use, found in one pass by tag and IFD (ExifData::findKey compares key
// strings, built anew for every datum).
class ExifIndex {
public:
    // Keeps pointers into the given ExifData, which must outlive the index.
    explicit ExifIndex(const Exiv2::ExifData& exif) {
        for (const auto& datum : exif) {
            // A tag without values is treated as absent, so the readers below can rely on a first
            // component.
            if (datum.count() == 0) continue;
            for (std::size_t i = 0; i < kTags.size(); ++i) {
                const Exiv2::ExifKey& key = sKeys->*kTags[i];
                // The tag number alone is not enough, because the same number can occur in several
                // IFDs, such as the main image's and the thumbnail's. The first match is kept.
                if (mFound[i] == nullptr && datum.tag() == key.tag() && datum.ifdId() == key.ifdId())
                    mFound[i] = &datum;
            }
        }
    }

    // Matches by address: a key that is not one of the listed members of sKeys gives null, as if
    // the photo lacked the tag.
    const Exiv2::Exifdatum* find(const Exiv2::ExifKey& key) const {
        for (std::size_t i = 0; i < kTags.size(); ++i)
            if (&(sKeys->*kTags[i]) == &key) return mFound[i];
        return nullptr;
    }

private:
    // Position i here belongs to mFound[i]. A new Exif key has to be added to this list and the
    // count raised, or find answers null for it.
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
    // Text after the first NUL is dropped: "Lake\0old" reads "Lake".
    if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    return nonEmpty(utf8OrLatin1(text));
}

std::optional<long> exifNumber(const ExifIndex& exif, const Exiv2::ExifKey& key) {
    const auto* datum = exif.find(key);
    if (datum == nullptr) return std::nullopt;
    // The conversion has to come before ok(), which reports whether the last conversion worked.
    const long number = datum->toLong(0);
    if (!datum->value().ok()) return std::nullopt;
    return number;
}

std::optional<std::string> userComment(const ExifIndex& exif) {
    const auto* datum = exif.find(sKeys->userComment);
    if (datum == nullptr) return std::nullopt;
    std::string text;
    // comment() gives the text without its character-set prefix, while toString() on such a value
    // could put a charset label in front of it.
    if (const auto* comment = dynamic_cast<const Exiv2::CommentValue*>(&datum->value()))
        text = comment->comment();
    else
        text = datum->toString();
    while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.pop_back();
    // Trailing NULs and spaces are gone by now, so a field holding nothing but padding counts as
    // absent.
    return nonEmpty(utf8OrLatin1(text));
}

// Holds a reference to the IptcData, which must outlive it, and settles once which decoding
// applies to the texts.
class IptcTexts {
public:
    explicit IptcTexts(const Exiv2::IptcData& iptc) : mIptc(iptc) {
        const auto marker = iptc.findKey(sKeys->characterSet);
        // The escape sequence announces UTF-8 for the record. Without it decode has to tell UTF-8
        // from Latin-1 by the bytes.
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
            // Keywords are a repeatable dataset, one datum per word, so the whole list is walked.
            // Record and tag are both needed, as tag numbers are reused between records.
            if (datum.record() != key.record() || datum.tag() != key.tag()) continue;
            std::string item = decode(datum.toString());
            if (!item.empty()) items.push_back(std::move(item));
        }
        return items;
    }

    // The date is required and the time optional: without a usable time, the hour, minute, second
    // and offset stay as CivilTime starts them.
    std::optional<Foundation::Date> created() const {
        const auto date = mIptc.findKey(sKeys->dateCreated);
        if (date == mIptc.end()) return std::nullopt;
        const auto* dateValue = dynamic_cast<const Exiv2::DateValue*>(&date->value());
        if (dateValue == nullptr) return std::nullopt;
        const auto& day = dateValue->getDate();
        CivilTime civil;
        civil.year = day.year;
        civil.month = day.month;
        civil.day = day.day;
        const auto time = mIptc.findKey(sKeys->timeCreated);
        if (time != mIptc.end()) {
            if (const auto* timeValue = dynamic_cast<const Exiv2::TimeValue*>(&time->value())) {
                const auto& clock = timeValue->getTime();
                civil.hour = clock.hour;
                civil.minute = clock.minute;
                civil.second = clock.second;
                // The offset becomes minutes: +03:30 gives 3 * 60 + 30 = 210.
                civil.offsetMinutes = clock.tzHour * 60 + clock.tzMinute;
            }
        }
        return instantOf(civil);
    }

private:
    const Exiv2::IptcData& mIptc;
    bool mUtf8 = false;
};

// The main tag decides whether there is a date at all. A missing fraction or offset is passed on
// as an empty text and does not discard the date.
std::optional<Foundation::Date> exifDate(const ExifIndex& exif, const Exiv2::ExifKey& key,
                                         const Exiv2::ExifKey& subSeconds, const Exiv2::ExifKey& offset) {
    const auto text = exifText(exif, key);
    if (!text) return std::nullopt;
    return parseExifDate(*text, exifText(exif, subSeconds).value_or(""), exifText(exif, offset).value_or(""));
}

std::optional<Foundation::Date> xmpDate(const Exiv2::Xmpdatum* datum) {
    const auto text = xmpText(datum);
    return text ? parseXmpDate(*text) : std::nullopt;
}

// Mirrored orientations get the rotation of their unmirrored partner, and the mirroring itself is
// not reported: 6 and 7 both give 90. The mirrored 2, and values outside 1 to 8, give 0.
std::int32_t degreesForOrientation(long orientation) {
    switch (orientation) {
        case 3: case 4: return 180;
        case 6: case 7: return 90;
        case 5: case 8: return 270;
        default: return 0;
    }
}

// Reads a whole number that may be written as a decimal: " 4.6 " gives 5. Empty text, trailing
// characters as in "3 stars", infinities and magnitudes above the 32-bit maximum give nothing.
std::optional<long> parseInteger(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // from_chars does not accept a leading plus, so it is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(number)) return std::nullopt;
    // Checked before rounding, so that lround gets a value whose result fits.
    if (std::fabs(number) > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return std::lround(number);
}

// One open file: its bytes (whole when small, else its start) and its file-system facts.
struct OpenedFile {
    std::string error;  // why it could not be read, empty when it could
    std::size_t size = 0;
    std::optional<Foundation::Date> modified;
    // Empty when the file system does not report a creation time.
    std::optional<Foundation::Date> born;
    // Points at the calling thread's scratch buffer: valid until the next openFile on the same
    // thread, and not owned here.
    std::vector<std::uint8_t>* bytes = nullptr;
    std::size_t length = 0;  // bytes held
    bool whole = false;
};

// One buffer per thread, reused from photo to photo. It grows but is never cleared, so bytes past
// OpenedFile::length may belong to an earlier file.
std::vector<std::uint8_t>& scratch() {
    thread_local std::vector<std::uint8_t> buffer;
    return buffer;
}

// Reads up to wanted bytes; a short read once expected bytes are in is taken as the end of the file,
// which saves the extra read that would only confirm it.
bool readFully(int fd, std::uint8_t* into, std::size_t wanted, std::size_t expected, std::size_t& got) {
    got = 0;
    while (got < wanted) {
        const std::size_t asked = wanted - got;
        const ssize_t n = ::read(fd, into + got, asked);
        // A signal that interrupts the read is no error; the same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        // For a file of 1000 bytes, wanted is 1001 and expected 1000: a first read of 1000 is
        // short and complete, so no second call is made.
        if (got >= expected && static_cast<std::size_t>(n) < asked) break;
    }
    return true;
}

// Opens the file without blocking on anything that is not a regular file; readable as the file
// manager says, so that tests can refuse a file even to root.
int openForReading(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    if (!Foundation::FileManager::defaultManager().isReadableFileAtPath(path)) {
        ::close(fd);
        // The file manager's refusal sets no errno, so the text of a denied permission is used,
        // the same as when open itself is refused.
        error = std::strerror(EACCES);
        return -1;
    }
    return fd;
}

// On failure error holds the reason and the other fields must not be relied on; bytes may then be
// null. The descriptor is closed on each way out.
OpenedFile openFile(const std::string& path, std::size_t wholeLimit) {
    OpenedFile file;
    const int fd = openForReading(path, file.error);
    if (fd < 0) return file;
    struct statx facts {};
    // The empty path with AT_EMPTY_PATH asks about the open descriptor, so the facts belong to the
    // very file that is read, even if the path is replaced meanwhile. statx also gives the
    // creation time, which fstat does not.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &facts) != 0) {
        file.error = std::strerror(errno);
        ::close(fd);
        return file;
    }
    if (!S_ISREG(facts.stx_mode)) {
        file.error = "not a regular file";
        ::close(fd);
        return file;
    }
    file.size = facts.stx_size;
    file.modified = instantOf(facts.stx_mtime.tv_sec, facts.stx_mtime.tv_nsec);
    // The mask says which facts were filled in; without this bit the creation time field means
    // nothing.
    if (facts.stx_mask & STATX_BTIME) file.born = instantOf(facts.stx_btime.tv_sec, facts.stx_btime.tv_nsec);
    file.whole = file.size <= wholeLimit;
    // One byte more than statx said: a file that grew meanwhile is then read by path, in full.
    const std::size_t wanted = file.whole ? file.size + 1 : kHeadLength;
    auto& buffer = scratch();
    if (buffer.size() < wanted) buffer.resize(wanted);
    if (!readFully(fd, buffer.data(), wanted, file.whole ? file.size : wanted, file.length))
        file.error = std::strerror(errno);
    // The extra byte arrived, so the file grew after statx: with a size of 1000 and 1001 bytes
    // read, length goes back to 1000 and whole to false. readPhotoInfo then lets Exiv2 open the
    // path.
    if (file.whole && file.length > file.size) {
        file.whole = false;
        file.length = file.size;
    }
    file.bytes = &buffer;
    ::close(fd);
    return file;
}

std::string fileNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Drops the folder and the last extension alone: "trip/lake.edit.jpg" gives "lake.edit".
std::string titleFromName(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// Joins problems with "; " so that one photo can report several in a single text; an empty problem
// adds nothing.
void addProblem(std::string& problems, const std::string& problem) {
    if (problem.empty()) return;
    if (!problems.empty()) problems += "; ";
    problems += problem;
}

// The sidecar's XMP, or none (with the reason added to problems) when it cannot be used.
std::optional<Exiv2::XmpData> readSidecar(const std::string& path, std::string& problems) {
    std::string error;
    const int fd = openForReading(path, error);
    if (fd < 0) {
        addProblem(problems, "XMP sidecar " + path + ": " + error);
        return std::nullopt;
    }
    std::string packet;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            addProblem(problems, "XMP sidecar " + path + ": " + std::strerror(errno));
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        packet.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    Exiv2::XmpData xmp;
    // A blank file is refused here without asking the parser. A valid packet without properties is
    // still returned, as an empty XmpData, and then takes the place of the embedded XMP.
    if (packet.find_first_not_of(" \t\r\n") == std::string::npos || Exiv2::XmpParser::decode(xmp, packet) != 0) {
        addProblem(problems, "XMP sidecar " + path + " is not valid XMP");
        return std::nullopt;
    }
    return xmp;
}

// Fills info from whatever is there; image may be null and the metadata empty. The title, date and
// format set by the caller are the starting values, so a source that has nothing leaves them
// standing.
void fillFromMetadata(PhotoInfo& info, const Exiv2::Image* image, const Exiv2::ExifData& exifData,
                      const Exiv2::IptcData& iptc, const Exiv2::XmpData& xmp,
                      const std::optional<Foundation::Date>& born) {
    const Keys& k = *sKeys;
    const ExifIndex exif(exifData);
    const XmpFields x = collectXmp(xmp);
    const IptcTexts iptcTexts(iptc);

    if (auto title = xmpText(x.title))
        info.title = std::move(*title);
    else if (auto name = iptcTexts.first(k.objectName))
        info.title = std::move(*name);

    // Worked out ahead of the chain because it serves twice: as the last resort for the photo's
    // date and as its modified date.
    const auto modified = exifDate(exif, k.dateTime, k.subSecTime, k.offsetTime);
    auto date = exifDate(exif, k.dateTimeOriginal, k.subSecTimeOriginal, k.offsetTimeOriginal);
    if (!date) date = xmpDate(x.exifDateTimeOriginal);
    if (!date) date = xmpDate(x.photoshopDateCreated);
    if (!date) date = iptcTexts.created();
    if (!date) date = modified;
    // With no date in the metadata, the file's modification time set by readPhotoInfo stays.
    if (date) info.date = date;

    // IPTC data alone does not count here: such a photo gets neither a modified nor an imported
    // date.
    info.hasTiffProperties = !exifData.empty() || !xmp.empty();
    if (info.hasTiffProperties) {
        info.modifiedDate = modified ? modified : xmpDate(x.modifyDate);
        if (auto text = xmpText(x.importTimestamp)) info.importedDate = parseDarktableTimestamp(*text);
        // The file's creation time stands in for a missing or unparsable import timestamp; it may
        // itself be unknown, and then the imported date stays empty.
        if (!info.importedDate) info.importedDate = born;
    }

    const int pixelWidth = image ? image->pixelWidth() : 0;
    const int pixelHeight = image ? image->pixelHeight() : 0;
    // Width and height are taken from the same source or not at all, so a size is never put
    // together from two places.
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
    // IPTC keywords are a substitute, not an addition: a single XMP keyword is enough to leave
    // them out.
    if (info.keywords.empty()) info.keywords = iptcTexts.all(k.keywords);

    // The first source with text wins, from the XMP description through the IPTC caption and the
    // Exif image description to the user comment.
    std::optional<std::string> comments = xmpText(x.description);
    if (!comments) comments = iptcTexts.first(k.caption);
    if (!comments) comments = exifText(exif, k.imageDescription);
    if (!comments) comments = userComment(exif);
    info.comments = comments.value_or("");

    std::optional<long> rating;
    // An XMP rating that is not a number counts as missing, so the Exif rating gets its turn.
    if (auto text = xmpText(x.rating)) rating = parseInteger(*text);
    if (!rating) rating = exifNumber(exif, k.rating);
    using Rating = std::numeric_limits<std::int32_t>;
    // The Exif number is a long and might not fit; out of range it is dropped rather than cut down
    // by the cast.
    if (rating && *rating >= Rating::min() && *rating <= Rating::max())
        info.rating = static_cast<std::int32_t>(*rating);

    long orientation = 0;
    // An Exif value outside 1 to 8, such as 0, does not block the XMP one. If that cannot be
    // parsed either, orientation is 0 and the photo is not turned.
    if (const auto fromExif = exifNumber(exif, k.orientation); fromExif && *fromExif >= 1 && *fromExif <= 8)
        orientation = *fromExif;
    else if (const auto text = xmpText(x.tiffOrientation))
        orientation = parseInteger(*text).value_or(0);
    info.rotation = degreesForOrientation(orientation);

    // The presence of the DNG version tag is what counts, not its value. This refines the format
    // found from the content, so info.format must be set before this function is called.
    info.format = refineTiffFormat(info.format, exif.find(k.dngVersion) != nullptr);
}

}  // namespace

void initializeMetadataReading() {
    static std::once_flag once;
    // A thread arriving while another is still in here waits for it to finish, so no caller goes
    // on with a half-built setup.
    std::call_once(once, [] {
        Exiv2::XmpParser::initialize();
        // Exiv2 would otherwise print its messages to standard error; failures reach the caller
        // through PhotoInfo::problem.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        // Needed for Exiv2 to open files in the ISO base media format, such as HEIC and AVIF.
        Exiv2::enableBMFF(true);
        // darktable's namespace, so that its import timestamp has a key whatever prefix a file uses.
        if (Exiv2::XmpProperties::prefix("http://darktable.sf.net/").empty())
            Exiv2::XmpProperties::registerNs("http://darktable.sf.net/", "darktable");
        // The namespace registry is heap-held by Exiv2; give it back so leak checkers see a clean exit.
        std::atexit([] { Exiv2::XmpProperties::unregisterNs(); });
        sKeys = new Keys();  // lives as long as the process: worker processes end with _exit
    });
}

// The content decides where it can be recognised; the extension decides when the file cannot be
// read, is empty or is of unknown kind. A text file named lake.jpg can thus be turned down, if its
// content is recognised as something else.
bool isPhoto(const WalkedFile& file) {
    const std::string name = fileNameOf(file.path);
    if (hasSidecarExtension(name)) return false;
    // Three system calls a file: this runs over every file before the first answer.
    const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // An unreadable file with an image extension still counts as a photo, and readPhotoInfo later
    // reports why it could not be read. The file manager is not asked here, so a file it refuses
    // is listed all the same.
    if (fd < 0) return hasImageExtension(name);
    std::array<std::uint8_t, kHeadLength> head{};
    std::size_t length = 0;
    // With 0 bytes expected, the first short read is taken as the end, which spares small files a
    // second call.
    const bool read = readFully(fd, head.data(), head.size(), 0, length);
    ::close(fd);
    if (!read || length == 0) return hasImageExtension(name);
    switch (detectContent(head.data(), length, name).kind) {
        case ContentKind::Image: return true;
        case ContentKind::Other: return false;
        case ContentKind::Unknown: break;
    }
    return hasImageExtension(name);
}

// Gives the answers that need no reading, for a file that could not be opened or read.
PhotoInfo basicPhotoInfo(const WalkedFile& file, std::string problem) {
    PhotoInfo info;
    info.title = titleFromName(file.path);
    struct stat st {};
    // stat fails on a link whose target is gone, and lstat then gives the link's own time. If both
    // fail, the date stays unset.
    if (::stat(file.path.c_str(), &st) == 0 || ::lstat(file.path.c_str(), &st) == 0)
        info.date = instantOf(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    info.problem = std::move(problem);
    return info;
}

// Does not let Exiv2's exceptions out: whatever goes wrong with the metadata ends up in
// info.problem, beside the answers that could still be given.
PhotoInfo readPhotoInfo(const WalkedFile& file) {
    initializeMetadataReading();
    const OpenedFile opened = openFile(file.path, kWholeReadLimit);
    if (!opened.error.empty()) return basicPhotoInfo(file, opened.error);

    PhotoInfo info;
    info.title = titleFromName(file.path);
    info.date = opened.modified;
    const std::string name = fileNameOf(file.path);
    const Detection detection = detectContent(opened.bytes->data(), opened.length, name);
    // The photo keeps its place, with the title from its name and the date from the file system.
    // Its sidecar is not read in this case.
    if (detection.kind != ContentKind::Image) {
        info.problem = opened.size == 0 ? "empty file"
                       : detection.kind == ContentKind::Other ? "not an image"
                                                              : "not a recognised image format";
        return info;
    }
    info.format = detection.format;

    std::string problems;
    std::optional<Exiv2::XmpData> sidecar;
    // Read before Exiv2 opens the image, so that a usable sidecar still counts when the image's
    // own metadata fails.
    if (!file.sidecar.empty()) sidecar = readSidecar(file.sidecar, problems);

    const Exiv2::ExifData noExif;
    const Exiv2::IptcData noIptc;
    const Exiv2::XmpData noXmp;
    // Named through open: Exiv2 0.27 calls it AutoPtr (a deprecated auto_ptr), later ones UniquePtr.
    decltype(Exiv2::ImageFactory::open(file.path, false)) image;
    try {
        // From memory, Exiv2 works on the thread's scratch buffer, so no other openFile may run on
        // this thread until the image has been used. A length below the size is possible when the
        // file shrank meanwhile.
        image = opened.whole ? Exiv2::ImageFactory::open(opened.bytes->data(), static_cast<long>(opened.length))
                             : Exiv2::ImageFactory::open(file.path, false);
        if (image.get() == nullptr) throw std::runtime_error("not a recognised image format");
        image->readMetadata();
        const Exiv2::XmpData& embedded = image->xmpData();
        // A broken XMP packet need not make readMetadata throw; it can leave the data empty with
        // the packet still there. Decoding it again tells a broken packet from a valid one without
        // properties.
        if (embedded.empty() && !image->xmpPacket().empty()) {
            Exiv2::XmpData check;
            if (Exiv2::XmpParser::decode(check, image->xmpPacket()) != 0)
                addProblem(problems, "its XMP packet is not valid XMP");
        }
        // The sidecar replaces the embedded XMP as a whole: a title missing from the sidecar is
        // not looked up in the embedded XMP, though IPTC may still supply it.
        fillFromMetadata(info, image.get(), image->exifData(), image->iptcData(), sidecar ? *sidecar : embedded,
                         opened.born);
    } catch (...) {
        // Exiv2 gives up on the whole file (a bad Exif IFD, cut data): keep what the name, the file
        // system, a readable sidecar and the image header (its pixel size, once read) say.
        try {
            // Thrown again to sort it by type, so that a standard exception can add its own
            // message.
            throw;
        } catch (const std::exception& error) {
            addProblem(problems, std::string("unreadable metadata: ") + error.what());
        } catch (...) {
            addProblem(problems, "unreadable metadata");
        }
        // Passes empty Exif and IPTC instead of what the image may hold half-read. The image
        // itself is still passed for its pixel size, and is null when opening it failed.
        fillFromMetadata(info, image.get(), noExif, noIptc, sidecar ? *sidecar : noXmp, opened.born);
    }
    // Problems do not discard answers: a photo with a bad sidecar has both its own metadata and a
    // text here. An empty text means that none were noted.
    info.problem = std::move(problems);
    return info;
}

}  // namespace PhotoSource
