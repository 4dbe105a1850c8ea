// The parts under the photo source: content detection, dates, charset repair, the workers' binary form
// and their prefetching, the cores a process may use.
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "HeifPicture.h"
#include "ImageFormats.h"
#include "ImageSource/ImageFormats.h"
#include "PhotoDates.h"
#include "PhotoInfoCodec.h"
#include "PhotoMetadata.h"
#include "PhotoTestSupport.h"
#include "PhotoText.h"
#include "StartPrefetcher.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"
#include "UsableCores.h"

namespace {

using namespace PhotoFolder;
using ImageSource::extensionForFormat;
using PhotoTest::at;
using PhotoTest::kLocalOffsetMinutes;

// Builds an ISO media file start: a ftyp box holding the major brand, four zero bytes of minor
// version and the compatible brands, then 32 zero bytes that lie outside the box. The size goes
// into the last of its four bytes only, so the box must stay under 256 bytes. For "heic" with
// "mif1heic" the body is 4 + 4 + 8 = 16 bytes and the size byte 24.
std::string ftyp(const std::string& major, const std::string& compatible) {
    const std::string body = major + std::string(4, '\0') + compatible;
    std::string box = {'\0', '\0', '\0', static_cast<char>(8 + body.size())};
    return box + "ftyp" + body + std::string(32, '\0');
}

TEST(ImageFormats, ContentDecidesNotTheName) {
    initializeMetadataReading();
    struct Case {
        std::string head, fileName;
        ContentKind kind;
        std::optional<std::string> extension;
    };
    // The length is passed explicitly because the header contains NUL bytes; built from the bare
    // literal, the string would end after "II*".
    const std::string tiff("II*\0\x08\0\0\0", 8);
    // Signatures win over names: a PNG signature gives png without an extension, and an mp42 brand
    // is Other even when named .heic. The name counts only among formats sharing the TIFF header,
    // where the same eight bytes become tiff, nef or dng, whatever the letter case; a TIFF header
    // named .jpg stays tiff. The mif1 major brand names no codec, so the compatible brands decide
    // between heic and plain heif.
    const Case cases[] = {
        {"\xFF\xD8\xFF\xE0", "photo.png", ContentKind::Image, "jpg"},
        {"\x89PNG\r\n\x1A\n", "photo", ContentKind::Image, "png"},
        {tiff, "scan.TIF", ContentKind::Image, "tiff"},
        {tiff, "DSC_0001.NEF", ContentKind::Image, "nef"},
        {tiff, "IMG_0001.dng", ContentKind::Image, "dng"},
        {std::string("MM\0*\0\0\0\x08", 8), "photo.jpg", ContentKind::Image, "tiff"},
        {ftyp("heic", "mif1heic"), "IMG_0001.HEIC", ContentKind::Image, "heic"},
        {ftyp("mif1", "mif1heic"), "photo", ContentKind::Image, "heic"},
        {ftyp("avif", "mif1avif"), "photo.avif", ContentKind::Image, "avif"},
        {ftyp("crx ", "crx isom"), "IMG_0001.CR3", ContentKind::Image, "cr3"},
        {"<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">", "a.jpg",
         ContentKind::Other, std::nullopt},
        {ftyp("mif1", "mif1miaf"), "photo.heif", ContentKind::Image, "heif"},
        {ftyp("mp42", "isommp42"), "clip.heic", ContentKind::Other, std::nullopt},
        {ftyp("M4A ", "M4A mp42isom"), "song.m4a", ContentKind::Other, std::nullopt},
        // A damaged box that claims far more than the file: what follows it is no brand list.
        {std::string("\xF8\xFF\xFF\x17" "ftypqt  \0\0\0\0" "moovheicmif1", 24), "clip.mov", ContentKind::Other,
         std::nullopt},
        {std::string("\0\0\0\x0CJXL \x0D\x0A\x87\x0A", 12), "photo.heic", ContentKind::Image, "jxl"},
        {"\xFF\x0A\xFA", "photo", ContentKind::Image, "jxl"},
        {"FOVb\x04\x00\x02\x00", "IMG_0001.X3F", ContentKind::Image, "x3f"},
        {"hello, world", "notes.jpg", ContentKind::Unknown, std::nullopt},
        {"", "empty.jpg", ContentKind::Unknown, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        // As a file's start: Exiv2's checks read a few dozen bytes.
        const std::string head = c.head.empty() ? c.head : c.head + std::string(64, '\0');
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(head.data());
        const Detection detection = detectContent(bytes, head.size(), c.fileName);
        EXPECT_EQ(detection.kind, c.kind);
        EXPECT_EQ(extensionForFormat(detection.format), c.extension);
    }
    // The name scan.tif yields plain TIFF first; the flag passed to refineTiffFormat then turns
    // that into DNG or leaves it alone.
    const std::string scan = tiff + std::string(64, '\0');
    const auto* scanBytes = reinterpret_cast<const std::uint8_t*>(scan.data());
    const auto scanFormat = detectContent(scanBytes, scan.size(), "scan.tif").format;
    EXPECT_EQ(extensionForFormat(refineTiffFormat(scanFormat, true)), "dng");  // a DNG named .tif
    EXPECT_EQ(extensionForFormat(refineTiffFormat(scanFormat, false)), "tiff");
}

// Wraps a body in a box header: a big-endian 32-bit size that counts its own four bytes and the
// four of the type, then the type. A one-byte irot body gives size 9, stored as 00 00 00 09. Calls
// nest, so an inner box has to be complete before the outer size is computed.
std::string box(const std::string& type, const std::string& body) {
    const auto size = static_cast<std::uint32_t>(8 + body.size());
    return std::string{static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                       static_cast<char>(size)} +
           type + body;
}

TEST(HeifRotation, IrotAndImirInTheirOrderAndNothingPastTheBytes) {
    const std::string fullBox(4, '\0');
    // An irot value of 1 is one quarter turn anticlockwise, which the test expects as 270 degrees
    // clockwise. The ispe box carries a zero width and height; it merely occupies the first
    // property index.
    const std::string irot90 = box("irot", "\x01"), imirLeftRight = box("imir", "\x01"), ispe = box("ispe", fullBox + std::string(8, '\0'));
    // Assembles a meta box whose primary item is 1. The properties are the boxes put into ipco,
    // and indexes holds one byte per property applied to that item, in order of application,
    // counting from 1.
    auto meta = [&](const std::string& properties, const std::string& indexes) {
        // The association table lists two items, and item 2 with its single index comes first, so
        // a reader has to step over that entry to reach item 1. The count byte before the indexes
        // is their length, which must therefore fit in one byte.
        const std::string ipma = box("ipma", fullBox + std::string("\0\0\0\x02", 4) + std::string("\0\x02\x01\x01", 4) +
                                                 std::string("\0\x01", 2) + static_cast<char>(indexes.size()) + indexes);
        return box("meta", fullBox + box("pitm", fullBox + std::string("\0\x01", 2)) +
                               box("iprp", box("ipco", properties) + ipma));
    };
    struct Case {
        std::string name, meta;
        std::int32_t clockwise;
    };
    // The order matters because a mirror reverses the sense of a turn. Turning 270 clockwise and
    // then mirroring equals mirroring first and then turning 90, so irot before imir gives 90,
    // while imir before irot keeps 270. A property that is present in ipco but not listed for the
    // primary item has no effect, and index 7 with a single property is ignored.
    const Case cases[] = {
        {"none", meta(ispe, "\x01"), 0},
        {"irot", meta(ispe + irot90, "\x01\x02"), 270},
        {"irot then imir", meta(ispe + irot90 + imirLeftRight, "\x01\x02\x03"), 90},
        {"imir then irot", meta(ispe + irot90 + imirLeftRight, "\x01\x03\x02"), 270},
        {"irot of no item", meta(ispe + irot90, "\x01"), 0},
        {"index past ipco", meta(ispe, "\x01\x07"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.meta.data());
        EXPECT_EQ(heifRotation(bytes, c.meta.size()), c.clockwise);
        // Cut anywhere, the box is read only as far as it goes (the sanitizer build checks the reads).
        for (std::size_t cut = 0; cut < c.meta.size(); ++cut) {
            // Copying exactly the cut length into its own allocation puts the end of the buffer at
            // the cut, so a read past it is detectable; inside the full string it would land on
            // valid bytes.
            const std::vector<std::uint8_t> head(bytes, bytes + cut);
            // A truncated box counts as no rotation, even when the irot index survived: dropping
            // the last byte of "irot then imir" loses only the mirror's index, yet the answer must
            // be 0 and not 270.
            EXPECT_EQ(heifRotation(head.data(), head.size()), 0) << "cut at " << cut;
        }
    }
}

// One date text and its result. The form selects the parser; subSeconds and offset reach only the
// Exif one, since the other two take everything from the text. An empty expected value means the
// text must be refused.
struct DateCase {
    enum Form { Exif, Xmp, Darktable } form;
    std::string text, subSeconds, offset;
    std::optional<Foundation::Date> expected;
    /// The offset the date records: what its text gives, none for a local time.
    std::optional<int> recorded = std::nullopt;
};

TEST(PhotoDates, FormsWritersUse) {
    const int local = kLocalOffsetMinutes;
    // Fractions are cut to microseconds, so "1234567 " becomes 123456 and ".5" becomes 500000.
    // Unusable sub-seconds or a blank offset are ignored, but an offset beyond 14 hours refuses
    // the whole date: +14:00 gives 840 minutes, +14:01 nothing. A Z in the text beats the separate
    // offset. Shortened XMP dates start at the first month, day or midnight. Large Darktable
    // numbers are microseconds since year 1: 63851000000 seconds less the 62135596800 up to 1970
    // leaves 1715403200, which is 2024-05-11 04:53:20 UTC. Small ones are Unix seconds.
    const DateCase cases[] = {
        {DateCase::Exif, "2024:05:01 14:34:56", "", "", at(2024, 5, 1, 14, 34, 56, local)},
        {DateCase::Exif, "2024:05:01 14:34:56", "123", "+02:00", at(2024, 5, 1, 14, 34, 56, 120, 123000), 120},
        {DateCase::Exif, "2024:05:01 14:34:56", "1234567 ", "-09:30", at(2024, 5, 1, 14, 34, 56, -570, 123456), -570},
        {DateCase::Exif, "2024:05:01 14:34:56\0", "x1", "   :  ", at(2024, 5, 1, 14, 34, 56, local)},
        {DateCase::Exif, "2024-05-01T14:34:56Z", "", "+05:00", at(2024, 5, 1, 14, 34, 56, 0), 0},
        {DateCase::Exif, "2024:02:29 00:00:00", "", "", at(2024, 2, 29, 0, 0, 0, local)},
        {DateCase::Exif, "2023:02:29 00:00:00", "", "", std::nullopt},
        {DateCase::Exif, "0000:00:00 00:00:00", "", "", std::nullopt},
        {DateCase::Exif, "    :  :     :  :  ", "", "", std::nullopt},
        {DateCase::Exif, "2024:05:01 24:00:00", "", "", std::nullopt},
        {DateCase::Exif, "2024:05:01 14:34:56 trailing", "", "", std::nullopt},
        {DateCase::Exif, "2024:02:31 10:00:00", "", "", std::nullopt},
        {DateCase::Exif, "2024:04:31 10:00:00", "", "", std::nullopt},
        {DateCase::Exif, "2024:05:01 10:60:00", "", "", std::nullopt},
        {DateCase::Exif, "2024:05:01 10:00:60", "", "", std::nullopt},
        {DateCase::Exif, "2024:05:1 10:00:00", "", "", std::nullopt},
        {DateCase::Exif, "2024:05:01 10:00:00", "", "+25:00", std::nullopt},
        {DateCase::Exif, "2024:05:01 10:00:00", "", "+14:01", std::nullopt},
        {DateCase::Exif, "2024:05:01 10:00:00", "", "+14:00", at(2024, 5, 1, 10, 0, 0, 840), 840},
        {DateCase::Exif, "2024:05:01 10:00:00", "", "+0200", at(2024, 5, 1, 10, 0, 0, 120), 120},
        {DateCase::Xmp, "2019-03-02T11:12:13Z", "", "", at(2019, 3, 2, 11, 12, 13, 0), 0},
        {DateCase::Xmp, "2019-03-02T11:12:13.5+01:00", "", "", at(2019, 3, 2, 11, 12, 13, 60, 500000), 60},
        {DateCase::Xmp, "2019-03-02T11:12", "", "", at(2019, 3, 2, 11, 12, 0, local)},
        {DateCase::Xmp, "2019-03-02", "", "", at(2019, 3, 2, 0, 0, 0, local)},
        {DateCase::Xmp, "2019-03", "", "", at(2019, 3, 1, 0, 0, 0, local)},
        {DateCase::Xmp, "2019", "", "", at(2019, 1, 1, 0, 0, 0, local)},
        {DateCase::Xmp, "2019-13-02", "", "", std::nullopt},
        {DateCase::Xmp, "2024-02-31", "", "", std::nullopt},
        {DateCase::Xmp, "2024-04-31T10:00:00Z", "", "", std::nullopt},
        {DateCase::Xmp, "2024-05-01T10:00:00+25:00", "", "", std::nullopt},
        {DateCase::Xmp, "2023-02-29T10:00:00Z", "", "", std::nullopt},
        {DateCase::Xmp, "2024-02-29T10:00:00Z", "", "", at(2024, 2, 29, 10, 0, 0, 0), 0},
        {DateCase::Xmp, "2019-3", "", "", std::nullopt},
        {DateCase::Xmp, "2019-03-02T11:12:13+02:00junk", "", "", std::nullopt},
        {DateCase::Xmp, "yesterday", "", "", std::nullopt},
        {DateCase::Xmp, "", "", "", std::nullopt},
        {DateCase::Darktable, "63851000000000000", "", "", at(2024, 5, 11, 4, 53, 20, 0)},
        {DateCase::Darktable, "1600000000", "", "", at(2020, 9, 13, 12, 26, 40, 0)},
        {DateCase::Darktable, "2021-01-01T00:00:00+05:30", "", "", at(2021, 1, 1, 0, 0, 0, 330), 330},
        {DateCase::Darktable, "-9223372036854775807", "", "", std::nullopt},
        {DateCase::Darktable, "9223372036854775807", "", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<Foundation::RecordedDate> got;
        switch (c.form) {
            case DateCase::Exif: got = parseExifDate(c.text, c.subSeconds, c.offset); break;
            case DateCase::Xmp: got = parseXmpDate(c.text); break;
            case DateCase::Darktable: got = parseDarktableTimestamp(c.text); break;
        }
        // Ends the test on a mismatch, so that expected is known to hold a value when it is
        // dereferenced below.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(PhotoTest::utc(got->instant), PhotoTest::utc(*c.expected));
            EXPECT_EQ(got->offsetMinutes, c.recorded);
        }
    }
}

TEST(PhotoText, MetadataTextsBecomeValidUtf8) {
    struct Case {
        std::string bytes, asLatin1Fallback, repaired;
        bool valid;
    };
    // Valid text passes through both functions unchanged, embedded NULs included. Otherwise the
    // Latin-1 fallback converts the whole string byte by byte, so FC becomes C3 BC, while the
    // repair keeps the valid parts and puts one U+FFFD (EF BF BD) for each bad byte: the cut
    // sequence E2 82 yields two of them, not one.
    const Case cases[] = {
        {"plain", "plain", "plain", true},
        {"\xC3\xBC \xE6\x9D\xB1 \xF0\x9F\x8C\x85", "\xC3\xBC \xE6\x9D\xB1 \xF0\x9F\x8C\x85",
         "\xC3\xBC \xE6\x9D\xB1 \xF0\x9F\x8C\x85", true},  // two-, three- and four-byte forms
        {"Z\xFCrich", "Z\xC3\xBCrich", "Z\xEF\xBF\xBDrich", false},
        {"\xC0\xAF", "\xC3\x80\xC2\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", false},        // overlong "/"
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},  // surrogate
        {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},  // past U+10FFFF
        {"cut \xE2\x82", "cut \xC3\xA2\xC2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD", false},
        {std::string("nul\0inside", 10), std::string("nul\0inside", 10), std::string("nul\0inside", 10), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid);
        EXPECT_EQ(utf8OrLatin1(c.bytes), c.asLatin1Fallback);
        EXPECT_EQ(repairedUtf8(c.bytes), c.repaired);
    }
}

TEST(PhotoInfoCodec, RoundTripsExactlyAndRefusesCutOrPaddedBytes) {
    // The values are ones a careless encoding would lose: a path that is not UTF-8, a NUL inside
    // the title, an empty keyword and one containing a comma, a negative rating, and a float near
    // the top of its range.
    PhotoInfo full;
    full.path = "/photos/\xFFnot UTF-8.jpg";
    full.title = std::string("T\xC3\xAFtle\0with nul", 15);
    full.created = ImageSource::RecordedDate{at(2001, 2, 3, 4, 5, 6, 0, 7), -90};
    full.hasTiffProperties = true;
    full.modified = ImageSource::RecordedDate{at(2001, 2, 3, 4, 5, 6, 0), 0};
    // An instant before 1970 with a fraction, and a date without a recorded offset, which must
    // come back as absent and not as 0, the value used for modified.
    full.imported = ImageSource::RecordedDate{at(1969, 12, 31, 23, 59, 59, 0, 999999), std::nullopt};
    full.width = 0.1f;
    full.height = 3.4e38f;
    full.keywords = {"a", "", "b, c"};
    full.comments = "line\nbreak";
    full.rating = -1;
    full.rotation = 270;
    full.format = 0x4A504547;
    full.fileModified = at(2002, 2, 3, 4, 5, 6, 0, 8);
    full.fileBorn = at(2000, 1, 1, 0, 0, 0, 0);
    full.problem = "why";
    // The default-constructed value covers the other extreme, where the optional fields are unset
    // and the texts empty.
    for (const PhotoInfo& info : {full, PhotoInfo{}}) {
        std::string bytes;
        encodePhotoInfo(info, bytes);
        const auto back = decodePhotoInfo(bytes);
        ASSERT_TRUE(back);
        EXPECT_TRUE(*back == info);
        // Every proper prefix has to be refused, so a message cut short cannot pass for a photo
        // with fewer details; one surplus byte is refused as well.
        for (std::size_t cut = 0; cut < bytes.size(); ++cut)
            EXPECT_FALSE(decodePhotoInfo(std::string_view(bytes).substr(0, cut))) << "cut at " << cut;
        EXPECT_FALSE(decodePhotoInfo(bytes + "x"));
    }
}

// The prefetching thread outlives its owner (a worker does not wait for an open that may never
// return), so it must hold nothing of the owner's: an owner gone while the thread is inside a fetch
// leaves it to finish that fetch, stop, and let go of what it owns.
TEST(StartPrefetcher, AnOwnerGoneMidFetchLeavesTheThreadOnlyWhatItOwns) {
    // These locals are shared with the prefetching thread through references, and the mutex guards
    // the flags and the list. The test must not return before the thread has finished with them,
    // which the final wait on letGo ensures.
    std::mutex mutex;
    std::condition_variable changed;
    bool fetching = false, released = false, letGo = false;
    std::vector<std::string> fetched;
    // Held only by the fetch function: its end is the thread letting go.
    class LetGo {
    public:
        LetGo(std::mutex& mutex, std::condition_variable& changed, bool& letGo)
            : mMutex(mutex), mChanged(changed), mLetGo(letGo) {}
        // A copy would set letGo when it died, while the thread could still hold the original;
        // sharing goes through the shared_ptr instead.
        LetGo(const LetGo&) = delete;
        LetGo& operator=(const LetGo&) = delete;
        ~LetGo() {
            // Notifying under the lock keeps the waiting test from waking, returning and
            // destroying the condition variable while notify_all is still running on it.
            std::lock_guard lock(mMutex);
            mLetGo = true;
            mChanged.notify_all();
        }

    private:
        std::mutex& mMutex;
        std::condition_variable& mChanged;
        bool& mLetGo;
    };
    {
        auto token = std::make_shared<LetGo>(mutex, changed, letGo);
        // The token is captured by value and the rest by reference, so the LetGo object lives as
        // long as some copy of this function does.
        StartPrefetcher prefetcher({"a", "b", "c"}, [&, token](const std::string& path) {
            std::unique_lock lock(mutex);
            fetched.push_back(path);
            fetching = true;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });  // an open that does not return yet
        });
        // Drops the test's own reference, leaving the fetch function's copies as the sole owners.
        token.reset();
        // Declared after the prefetcher, so the lock is released before the prefetcher is
        // destroyed. Waiting for fetching guarantees that the destruction happens inside the first
        // fetch and not before it.
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return fetching; });
    }  // the owner goes while the fetch hangs, without waiting for it
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return letGo; });
    // The thread was still in the fetch of "a" when its owner went, so "b" and "c" must never have
    // been started.
    EXPECT_EQ(fetched, std::vector<std::string>{"a"});
}

// A cgroup's CPU limit, from cpu.max files the test writes: the own cgroup's and those above it.
TEST(UsableCores, TheCgroupsCpuLimitIsTheSmallestOnTheWayUpRoundedUp) {
    TestSupport::TemporaryDirectory root;
    // A cpu.max line is a quota and a period: 250000 over 100000 is 2.5 cores, rounded up to 3,
    // and 50000 over 100000 is half a core, rounded up to 1. The .keep file makes a cgroup
    // directory that has no cpu.max.
    const std::pair<std::string, std::string> files[] = {
        {"cpu.max", "400000 100000\n"},  // not written by the kernel at the root; read all the same
        {"open/cpu.max", "max 100000\n"},
        {"open/two-and-a-half/cpu.max", "250000 100000\n"},
        {"open/half/cpu.max", "50000 100000\n"},
        {"open/odd/cpu.max", "lots 100000\n"},
        {"open/zero/cpu.max", "0 100000\n"},
        {"open/two-and-a-half/inside/cpu.max", "max 100000\n"},
        {"open/two-and-a-half/wider/cpu.max", "800000 100000\n"},
        {"open/no-file/.keep", ""},
    };
    for (const auto& [path, text] : files) TestSupport::writeFile(root / path, text);
    struct Case {
        std::string list;
        std::optional<unsigned> limit;
    };
    // The lists have the form of /proc/self/cgroup, where the v2 entry starts with "0::". A file
    // with "max", an unreadable quota or a zero quota sets no limit of its own, so the root's 4
    // applies. A child asking for 8 cores below a parent with 2.5 still gets 3. A missing
    // directory is passed over on the way up, but a path leading out through ".." gives no limit
    // at all, not even the root's.
    const Case cases[] = {
        {"0::/open\n", 4},
        {"0::/open/two-and-a-half\n", 3},
        {"0::/open/half\n", 1},
        {"0::/open/odd\n", 4},
        {"0::/open/zero\n", 4},
        {"0::/open/two-and-a-half/inside\n", 3},
        {"0::/open/two-and-a-half/wider\n", 3},
        {"0::/open/no-file\n", 4},
        {"0::/not/there\n", 4},
        {"12:cpu,cpuacct:/open/half\n0::/open/half\n1:name=systemd:/x\n", 1},  // v1 entries beside
        {"12:cpu,cpuacct:/open/half\n1:name=systemd:/open/half\n", std::nullopt},  // no v2 entry
        {"0::/../sibling\n", std::nullopt},  // outside the cgroup namespace
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(cgroupCpuLimit(c.list, root.path()), c.limit);
    }
    // Without the root's own file, an open cgroup has no limit.
    std::filesystem::remove(root / "cpu.max");
    EXPECT_EQ(cgroupCpuLimit("0::/open/no-file\n", root.path()), std::nullopt);
    // The parent's 2.5 cores still bind without the root's file, and the next call shows that a
    // list without a final newline is read too.
    EXPECT_EQ(cgroupCpuLimit("0::/open/two-and-a-half/wider\n", root.path()), 3u);
    EXPECT_EQ(cgroupCpuLimit("0::/open/two-and-a-half/inside", root.path()), 3u);
}

}  // namespace
