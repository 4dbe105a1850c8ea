// Files that Exiv2 alone reads wrong: HEIF sizes and turns, JPEG XL sizes and turns, ISO media that is
// no photo, zone-less times, texts that are not clean UTF-8. Each made here, one table per concern.
#include <libheif/heif.h>

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "PhotoFile.h"
#include "PhotoTestSupport.h"
#include "TestSupport/Command.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"

// x265 keeps some of its encoder's memory until exit; the sanitizer build leaves that out of leak reports.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }

namespace {

using namespace PhotoTest;
using TestSupport::TemporaryDirectory;
using TestSupport::writeFile;

// --- a small ISO-media box writer ---

std::string u32(std::uint32_t value) {
    // Writes the value big-endian, the order ISO media and the Exif block below need. Each cast
    // keeps just the low eight bits, so 0x0112 becomes the bytes 00 00 01 12. The braces pick the
    // list constructor, which keeps the zero bytes.
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// The size field counts its own four bytes and the four of the type: a body of 12 bytes gives a
// size of 20. The type must be exactly four characters, or every reader loses its place from here
// on.
std::string box(const std::string& type, const std::string& body) { return u32(8 + body.size()) + type + body; }

// Major brand, minor version 0, then the compatible brands. Brands have no separator and are four
// characters each, which is why "jxl " and "qt  " carry their trailing blanks. With one compatible
// brand the box is 8 + 4 + 4 + 4 = 20 bytes.
std::string ftyp(const std::string& major, const std::vector<std::string>& compatible) {
    std::string body = major + u32(0);
    for (const auto& brand : compatible) body += brand;
    return box("ftyp", body);
}

// A big-endian Exif block (TIFF header first, as libheif wants it) with an orientation in IFD0
// when given, and PixelX/YDimension in the Exif IFD when given.
std::string exifBlock(int orientation, int pixelWidth, int pixelHeight) {
    // High byte first, to match the "MM" mark at the start of the block.
    auto u16 = [](int value) { return std::string{static_cast<char>(value >> 8), static_cast<char>(value)}; };
    // Builds one 12-byte IFD entry with a count of 1, so that the value fits in the entry itself.
    // A SHORT (type 3) sits in the first two bytes of the big-endian value field and is padded
    // behind; a LONG (type 4) fills all four.
    auto entry = [&](int tag, int type, std::uint32_t value) {
        const std::string field = type == 3 ? u16(static_cast<int>(value)) + u16(0) : u32(value);
        return u16(tag) + u16(type) + u32(1) + field;
    };
    // The width alone decides whether the Exif IFD is written; the height is simply stored with
    // it.
    const bool pixels = pixelWidth > 0;
    const int ifd0Entries = (orientation > 0) + pixels;
    // Offset of the Exif IFD: the 8-byte header, IFD0's 2-byte count, 12 bytes an entry and the
    // 4-byte link to a next IFD. For exifBlock(0, 6000, 4000) there is one entry, so 8 + 2 + 12 +
    // 4 = 26. The parts appended below must add up to this same number, or the pointer in tag
    // 0x8769 misses its target.
    const std::uint32_t exifIfd = 8 + 2 + 12 * ifd0Entries + 4;
    // TIFF header: byte order, the fixed number 42 and the offset of IFD0, which follows the
    // header directly at 8. With neither orientation nor pixels given the result is a valid IFD0
    // of no entries.
    std::string tiff = "MM" + u16(42) + u32(8) + u16(ifd0Entries);
    // Entries go in ascending order of their tags, as TIFF demands: 0x0112 before 0x8769 here,
    // 0xA002 before 0xA003 below.
    if (orientation > 0) tiff += entry(0x0112, 3, static_cast<std::uint32_t>(orientation));
    if (pixels) tiff += entry(0x8769, 4, exifIfd);
    tiff += u32(0);
    if (pixels) tiff += u16(2) + entry(0xA002, 4, pixelWidth) + entry(0xA003, 4, pixelHeight) + u32(0);
    return tiff;
}

// What writeHeif() is to make. Width and height have no default and must be given; the table below
// names just the members that differ from a plain upright HEVC picture.
struct HeifSpec {
    int width, height;
    heif_compression_format codec = heif_compression_HEVC;
    heif_orientation orientation = heif_orientation_normal;
    bool paddedGrid = false;  // libheif wraps an odd-sized picture in a grid of one padded tile
    // A block from exifBlock(); when empty, no Exif item is added at all.
    std::string exif = {};
};

// Encodes one flat grey picture and writes it as a HEIF or AVIF file. A failed ASSERT leaves only
// this function, not the test that called it, so the tests check afterwards that every file gave
// an answer.
void writeHeif(const std::filesystem::path& path, const HeifSpec& spec) {
    // Owned by a smart pointer, since the ASSERTs below may return early. The encoder, image,
    // options and handle are plain C pointers, each with its own release call.
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), &heif_context_free);
    heif_encoder* encoder = nullptr;
    ASSERT_EQ(heif_context_get_encoder_for_format(context.get(), spec.codec, &encoder).code, heif_error_Ok);
    heif_encoder_set_lossy_quality(encoder, 30);
    heif_image* image = nullptr;
    ASSERT_EQ(heif_image_create(spec.width, spec.height, heif_colorspace_YCbCr, heif_chroma_420, &image).code,
              heif_error_Ok);
    // 4:2:0 chroma has half the resolution, rounded up so that an odd last column or row still has
    // its sample: 101x75 needs chroma planes of 51x38.
    const int chromaWidth = (spec.width + 1) / 2, chromaHeight = (spec.height + 1) / 2;
    for (const auto channel : {heif_channel_Y, heif_channel_Cb, heif_channel_Cr}) {
        const bool luma = channel == heif_channel_Y;
        heif_image_add_plane(image, channel, luma ? spec.width : chromaWidth, luma ? spec.height : chromaHeight, 8);
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, channel, &stride);
        // Fills whole strides, not just the visible width, because libheif may pad its rows. The
        // value 128 is neutral for both chroma planes and mid grey for luma, so the picture
        // carries no colour.
        std::fill(plane, plane + stride * (luma ? spec.height : chromaHeight), 128);
    }
    // The allocator fills in the library's defaults; only the two members that a case varies are
    // changed after that.
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = spec.orientation;
    options->macOS_compatibility_workaround = spec.paddedGrid;
    heif_image_handle* handle = nullptr;
    // The result is kept and checked only after the three releases below, so that a failed
    // encoding frees the options, the encoder and the image too.
    const heif_error encoded = heif_context_encode_image(context.get(), image, encoder, options, &handle);
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
    heif_image_release(image);
    ASSERT_EQ(encoded.code, heif_error_Ok) << encoded.message;
    // Exif can be added only now: it is attached to an encoded image, and the handle exists only
    // once the encoding is done.
    if (!spec.exif.empty()) {
        const heif_error added = heif_context_add_exif_metadata(context.get(), handle, spec.exif.data(),
                                                                static_cast<int>(spec.exif.size()));
        ASSERT_EQ(added.code, heif_error_Ok);
    }
    // The handle may go before the file is written, as the context keeps the encoded image.
    heif_image_handle_release(handle);
    ASSERT_EQ(heif_context_write_to_file(context.get(), path.c_str()).code, heif_error_Ok);
}

// One photo file's answers (and the source's warnings about it).
struct Read {
    std::vector<Answers> photos;
    std::vector<std::string> warnings;
};

// Reads the folder with a single worker. A source that does not open gives an empty Read, which
// the tests notice by the number of photos. The warnings are copied after readAll(), so that those
// raised while reading are among them.
Read readFolder(const std::filesystem::path& folder) {
    Read read;
    auto opened = openSource({folder}, 1);
    if (!opened) return read;
    read.photos = opened->readAll();
    read.warnings = opened->warnings;
    return read;
}

// The case of a table that a photo was made for, found by the title its file name gives it; the
// table's end when none was.
template <class Cases>
auto caseTitled(const Cases& cases, const Answers& answers) {
    // Works because a photo without a title of its own answers with its file name less the
    // extension, which each table uses as the case's name. The iterator points into the caller's
    // table and must not outlive it.
    return std::find_if(std::begin(cases), std::end(cases), [&](const auto& each) { return each.name == answers.title; });
}

// Sets the process's time zone while it lives; workers started meanwhile inherit it.
class TimeZone {
public:
    explicit TimeZone(const char* zone) : mPrevious(std::getenv("TZ")) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone() {
        ::setenv("TZ", mPrevious.c_str(), 1);
        ::tzset();
    }

private:
    // A copy, since a later setenv() may change the text that getenv() points to.
    std::string mPrevious;
};

// Writes each case into one folder, reads the folder once, then finds every answer's case by
// title. Sizes are expected as stored, rotations as the clockwise turn that sets the picture
// upright.
TEST(HeifPictures, SizeIsThePrimaryItemsAndTheTurnItsIrotWhereExifGivesNone) {
    // Both encoders are needed by the one table, so a missing one skips the whole test rather than
    // some of its rows.
    for (const auto format : {heif_compression_HEVC, heif_compression_AV1})
        if (!heif_have_encoder_for_format(format)) GTEST_SKIP() << "libheif has no HEVC or AV1 encoder here";
    struct Case {
        std::string name;
        HeifSpec spec;
        std::string size, rotation, format;
    };
    // Square pictures for the turns: libheif 1.15 writes the turned size into ispe.
    auto square = [](heif_orientation orientation) { return HeifSpec{.width = 64, .height = 64, .orientation = orientation}; };
    // The mirrored forms expect just their turn, the flip being dropped: a top-bottom flip is a
    // left-right flip turned by 180, so it answers 180, while a left-right flip answers 0. In
    // "stale-exif-size" the Exif block claims 6000x4000 and must lose to the 300x200 that was
    // encoded. In "exif-orientation-wins" the container says 90 and Exif orientation 3 says 180;
    // Exif is believed.
    const Case cases[] = {
        {"odd-grid", {.width = 101, .height = 75, .paddedGrid = true}, "101x75", "0", "heic"},
        {"stale-exif-size", {.width = 300, .height = 200, .exif = exifBlock(0, 6000, 4000)}, "300x200", "0", "heic"},
        {"avif", {.width = 33, .height = 17, .codec = heif_compression_AV1}, "33x17", "0", "avif"},
        {"irot-90", square(heif_orientation_rotate_90_cw), "64x64", "90", "heic"},
        {"irot-180", square(heif_orientation_rotate_180), "64x64", "180", "heic"},
        {"irot-270", square(heif_orientation_rotate_270_cw), "64x64", "270", "heic"},
        {"imir-left-right", square(heif_orientation_flip_horizontally), "64x64", "0", "heic"},
        {"imir-top-bottom", square(heif_orientation_flip_vertically), "64x64", "180", "heic"},
        {"irot-imir-5", square(heif_orientation_rotate_90_cw_then_flip_horizontally), "64x64", "270", "heic"},
        {"irot-imir-7", square(heif_orientation_rotate_90_cw_then_flip_vertically), "64x64", "90", "heic"},
        {"exif-orientation-wins",
         {.width = 64, .height = 64, .orientation = heif_orientation_rotate_90_cw, .exif = exifBlock(3, 0, 0)}, "64x64",
         "180", "heic"},
    };
    TemporaryDirectory folder;
    for (const auto& c : cases)
        writeHeif(folder / (c.name + (c.spec.codec == heif_compression_AV1 ? ".avif" : ".heic")), c.spec);
    const Read read = readFolder(folder.path());
    // Stops here when a file is missing; the loop below goes over the answers and would never
    // notice a case without one.
    ASSERT_EQ(read.photos.size(), std::size(cases));
    // The text after << is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(read.warnings.empty()) << read.warnings.front();
    for (const auto& answers : read.photos) {
        const auto c = caseTitled(cases, answers);
        // Must be an ASSERT: the end of the table is dereferenced right below.
        ASSERT_NE(c, std::end(cases)) << answers;
        SCOPED_TRACE(c->name);
        EXPECT_EQ(answers.size, c->size);
        EXPECT_EQ(answers.rotation, c->rotation);
        EXPECT_EQ(answers.format, c->format);
    }
}

// --- JPEG XL files made with cjxl ---

const std::string kJxlSignatureBox("\0\0\0\x0CJXL \x0D\x0A\x87\x0A", 12);

// Runs a shell command whose paths the caller has already quoted. The error stream is folded into
// the output so that a failure shows the tool's own message. The ASSERT ends only this helper, and
// the caller goes on without the tool's result.
void runTool(const std::string& command) {
    const TestSupport::CommandResult result = TestSupport::runCommand(command + " 2>&1");
    ASSERT_EQ(result.status, 0) << command << "\n" << result.output;
}

// The content of a container's first top-level box of that type; empty when it has none.
std::string boxContent(const std::string& file, const std::string& type) {
    // Steps from box to box without entering any. The condition guarantees that the 8 bytes of
    // size and type can be read.
    for (std::size_t at = 0; at + 8 <= file.size();) {
        std::uint32_t size = 0;
        // The cast to unsigned matters: a plain char of 0x80 or more may be negative and would set
        // all the upper bits. The bytes 00 00 00 0C give 12.
        for (int i = 0; i < 4; ++i) size = size << 8 | static_cast<std::uint8_t>(file[at + i]);
        // A size under 8 would not cover the header, and a 0 would keep the loop in place for
        // ever. This also stops at ISO media's special sizes 0 (to the end of the file) and 1
        // (64-bit size follows), which are not supported here. The subtraction cannot wrap, as the
        // loop has checked that at lies inside the file.
        if (size < 8 || size > file.size() - at) break;
        if (file.compare(at + 4, 4, type) == 0) return file.substr(at + 8, size - 8);
        at += size;
    }
    return {};
}

// A container whose codestream follows an XMP packet padded far past the first read of a file.
std::string behindLargeXmp(const std::string& codestream, const std::string& title) {
    // The title goes in unescaped, so it must hold no XML markup characters. It is the case's own
    // name, so caseTitled() finds the photo whether the title came from the packet or from the
    // file name. The blanks before the closing mark are three times the head length, which puts
    // the codestream box well beyond the first read.
    const std::string packet = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                               "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                               "rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt>"
                               "<rdf:li xml:lang=\"x-default\">" +
                               title + "</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>" +
                               std::string(3 * PhotoFolder::kMetadataHeadLength, ' ') + "<?xpacket end=\"w\"?>";
    // The signature box must come first and ftyp second; the XMP box stands before the codestream
    // on purpose, as that is the order under test.
    return kJxlSignatureBox + ftyp("jxl ", {"jxl "}) + box("xml ", packet) + box("jxlc", codestream);
}

// What makeJxl() is to make. The source picture is a PNG unless kind says otherwise.
struct JxlSpec {
    int width, height;
    Kind kind = Kind::Png;  ///< a JPEG carries an Exif orientation, which cjxl moves into the codestream
    // An Exif orientation from 1 to 8; with 0 none is written.
    int orientation = 0;
    bool noise = false;     ///< random pixels, so that even the lossless codestream is large
    std::string options = {};  ///< cjxl's
    // AsWritten keeps cjxl's bytes, Codestream takes them out of any container, and BehindLargeXmp
    // wraps that bare codestream in a container of our own.
    enum Form { AsWritten, Codestream, BehindLargeXmp } form = AsWritten;
};

// cjxl's file for the picture in spec, in the form spec asks for; empty (with a failure) when it
// cannot be made.
std::string makeJxl(const std::filesystem::path& folder, const std::string& name, const JxlSpec& spec) {
    // The source picture is put into the very folder that the test reads later, which is why it
    // and cjxl's output are removed again below. Left there, it would be read as a photo of its
    // own.
    const auto picture = folder / (name + (spec.kind == Kind::Jpeg ? ".source.jpg" : ".source.png"));
    const std::string size = std::to_string(spec.width) + "x" + std::to_string(spec.height);
    if (spec.noise)
        runTool("convert -size " + size + " xc:gray +noise Random -depth 8 -strip " + TestSupport::shellQuoted(picture));
    else
        makePhoto(picture, spec.kind, spec.width, spec.height);
    // Must happen before cjxl runs, since the orientation reaches the JPEG XL file only through
    // the source picture.
    if (spec.orientation != 0) applyMetadata(picture, {"set Exif.Image.Orientation " + std::to_string(spec.orientation)});
    const auto written = folder / (name + ".cjxl");
    // The options are left unquoted so that the shell splits them: "-d 0" has to arrive as two
    // arguments.
    runTool("cjxl " + spec.options + " " + TestSupport::shellQuoted(picture) + " " + TestSupport::shellQuoted(written));
    // When cjxl wrote nothing this is an empty string; runTool() has reported the failure by then.
    std::string bytes = TestSupport::readFile(written).value_or("");
    std::filesystem::remove(picture);
    std::filesystem::remove(written);
    if (spec.form == JxlSpec::AsWritten) return bytes;
    // rfind with position 0 looks at the start only, so this asks whether the file begins with the
    // signature box. Only a codestream held whole in one jxlc box can be taken out; when it is
    // split over several jxlp boxes the result is empty and the next check fails.
    if (bytes.rfind(kJxlSignatureBox, 0) == 0) bytes = boxContent(bytes, "jxlc");
    // FF 0A opens every bare codestream. An EXPECT, because an ASSERT cannot be used in a function
    // that returns a value.
    EXPECT_EQ(bytes.rfind("\xFF\x0A", 0), 0u) << name << ": no whole codestream from cjxl " << spec.options;
    return spec.form == JxlSpec::BehindLargeXmp ? behindLargeXmp(bytes, name) : bytes;
}

// Covers bare codestreams and containers. The size is the one before the turn: a 37x23 JPEG with
// orientation 6 still answers 37x23, with the 90 given separately.
TEST(JxlPictures, SizeAndTurnComeFromTheCodestreamHeaderInBothForms) {
    ASSERT_TRUE(TestSupport::haveProgram("cjxl")) << "cjxl (libjxl-tools) is not installed";
    struct Case {
        std::string name;
        JxlSpec spec;
        std::string size, rotation;
        bool container;  ///< what the file is, as the case means it
    };
    using Form = JxlSpec::Form;
    const Case cases[] = {
        {"odd", {.width = 37, .height = 23}, "37x23", "0", false},
        {"one-pixel", {.width = 1, .height = 1}, "1x1", "0", false},
        {"ratio-coded", {.width = 64, .height = 48}, "64x48", "0", false},  // the header stores 4:3 instead of a width
        {"wide", {.width = 3001, .height = 2}, "3001x2", "0", false},
        {"container", {.width = 37, .height = 23, .options = "--container=1"}, "37x23", "0", true},
        // cjxl keeps a JPEG's reconstruction data, and so writes a container.
        {"turned-90", {.width = 37, .height = 23, .kind = Kind::Jpeg, .orientation = 6}, "37x23", "90", true},
        {"turned-180", {.width = 37, .height = 23, .kind = Kind::Jpeg, .orientation = 3}, "37x23", "180", true},
        {"mirrored-270", {.width = 37, .height = 23, .kind = Kind::Jpeg, .orientation = 5}, "37x23", "270", true},
        {"bare-turned-270",
         {.width = 37, .height = 23, .kind = Kind::Jpeg, .orientation = 8, .options = "--lossless_jpeg=0", .form = Form::Codestream},
         "37x23", "270", false},
        {"larger-than-first-read", {.width = 700, .height = 500, .noise = true, .options = "-d 0"}, "700x500", "0", false},
        {"behind-large-xmp", {.width = 37, .height = 23, .form = Form::BehindLargeXmp}, "37x23", "0", true},
    };
    TemporaryDirectory folder;
    for (const auto& c : cases) {
        const std::string bytes = makeJxl(folder.path(), c.name, c.spec);
        // Checks the file's form before its answers: should cjxl choose the other form for some
        // options, the case would no longer test what it was written for.
        EXPECT_EQ(bytes.rfind(kJxlSignatureBox, 0) == 0, c.container) << c.name;
        writeFile(folder / (c.name + ".jxl"), bytes);
    }
    // Confirms that the noise made the file larger than one first read; otherwise the case would
    // pass without testing anything.
    EXPECT_GT(std::filesystem::file_size(folder / "larger-than-first-read.jxl"), PhotoFolder::kMetadataHeadLength);
    const Read read = readFolder(folder.path());
    ASSERT_EQ(read.photos.size(), std::size(cases));
    EXPECT_TRUE(read.warnings.empty()) << read.warnings.front();
    for (const auto& answers : read.photos) {
        const auto c = caseTitled(cases, answers);
        ASSERT_NE(c, std::end(cases)) << answers;
        SCOPED_TRACE(c->name);
        EXPECT_EQ(answers.size, c->size);
        EXPECT_EQ(answers.rotation, c->rotation);
        EXPECT_EQ(answers.format, "jxl");
    }
}

// A file that cannot be measured still gives a row, with size 0x0 and the format it was recognised
// as, and its warning names the reason.
TEST(JxlPictures, DamagedOrCutShortGiveNoSizeAndAWarning) {
    ASSERT_TRUE(TestSupport::haveProgram("cjxl")) << "cjxl (libjxl-tools) is not installed";
    TemporaryDirectory made;
    const std::string codestream = makeJxl(made.path(), "whole", {.width = 37, .height = 23});
    const std::string container = makeJxl(made.path(), "whole", {.width = 37, .height = 23, .options = "--container=1"});
    // Makes sure that the six bytes kept in "cut-in-header" really are a cut and not the whole
    // file.
    ASSERT_GT(codestream.size(), 12u);
    // 17 << 20 is 17,825,792 bytes, one MiB more than the 16 MiB search limit named in the
    // warning, so the intact codestream behind it must stay out of reach.
    const std::string farPadding = box("free", std::string(17 << 20, '\0'));
    struct Case {
        std::string name, bytes, reason;
    };
    // Three reasons have to be told apart: the data ends too early, the header is there but makes
    // no sense, and a sound header lies too far in.
    const Case cases[] = {
        {"signature-only", "\xFF\x0A", "libjxl: the file ends before its codestream header does"},
        {"cut-in-header", codestream.substr(0, 6), "libjxl: the file ends before its codestream header does"},
        {"cut-container", container.substr(0, 44), "libjxl: the file ends before its codestream header does"},
        {"zeros", "\xFF\x0A" + std::string(64, '\0'), "libjxl: the codestream header is not valid"},
        {"zeros-in-container", kJxlSignatureBox + ftyp("jxl ", {"jxl "}) + box("jxlc", "\xFF\x0A" + std::string(64, '\0')),
         "libjxl: the codestream header is not valid"},
        {"header-too-far", kJxlSignatureBox + ftyp("jxl ", {"jxl "}) + farPadding + box("jxlc", codestream),
         "libjxl: no codestream header within the first 16 MiB"},
    };
    // Separate from the folder above, so that exactly the files of the table are counted.
    TemporaryDirectory folder;
    for (const auto& c : cases) writeFile(folder / (c.name + ".jxl"), c.bytes);
    const Read read = readFolder(folder.path());
    ASSERT_EQ(read.photos.size(), std::size(cases));
    for (const auto& answers : read.photos) {
        const auto c = caseTitled(cases, answers);
        ASSERT_NE(c, std::end(cases)) << answers;
        SCOPED_TRACE(c->name);
        EXPECT_EQ(answers.size, "0x0");
        EXPECT_EQ(answers.format, "jxl");
        const std::string path = (folder / (c->name + ".jxl")).string();
        // Warnings start with the path of their file, followed by a colon and a blank; the full
        // prefix keeps one file from claiming the warning of another.
        const auto warning = std::find_if(read.warnings.begin(), read.warnings.end(),
                                          [&](const std::string& w) { return w.rfind(path + ": ", 0) == 0; });
        ASSERT_NE(warning, read.warnings.end());
        EXPECT_NE(warning->find(c->reason), std::string::npos) << *warning;
    }
}

TEST(IsoMedia, OnlyImageBrandsMakePhotos) {
    // The least that looks like a film: a movie box with a zeroed header and, below, some media
    // data. The files need no playable content, since the brands in ftyp are what should decide.
    const std::string moov = box("moov", box("mvhd", std::string(100, '\0')));
    const std::string mdat = box("mdat", std::string(64, '\x55'));
    struct Case {
        std::string name, bytes;
        std::string format;  // empty: not a photo
    };
    // "clip.heic" has a photo's extension and video brands, and must be refused all the same. Both
    // JPEG XL files have a proper signature and zeros for a header, so they count as photos
    // although their size cannot be read.
    const Case cases[] = {
        {"clip.mp4", ftyp("mp42", {"isom", "mp42"}) + moov + mdat, ""},
        {"clip.heic", ftyp("isom", {"isom", "iso2", "avc1", "mp41"}) + moov + mdat, ""},  // a video, whatever its name
        {"song.m4a", ftyp("M4A ", {"M4A ", "mp42", "isom"}) + moov + mdat, ""},
        {"film.m4v", ftyp("M4V ", {"M4V ", "M4A ", "mp42", "isom"}) + moov + mdat, ""},
        {"phone.3gp", ftyp("3gp4", {"isom", "3gp4"}) + moov + mdat, ""},
        {"camera.mov", ftyp("qt  ", {"qt  "}) + moov + mdat, ""},
        {"picture.jxl", std::string("\0\0\0\x0CJXL \x0D\x0A\x87\x0A", 12) + ftyp("jxl ", {"jxl "}) +
                            box("jxlc", "\xFF\x0A" + std::string(32, '\0')), "jxl"},
        {"bare.jxl", "\xFF\x0A" + std::string(64, '\0'), "jxl"},
    };
    TemporaryDirectory folder;
    for (const auto& c : cases) writeFile(folder / c.name, c.bytes);
    const Read read = readFolder(folder.path());
    // Goes over the cases and not the answers, because most files here must give none. They are
    // looked up by path for the same reason.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto photo = std::find_if(read.photos.begin(), read.photos.end(),
                                        [&](const Answers& a) { return a.path == (folder / c.name).string(); });
        if (c.format.empty()) {
            // The photo is printed only when the check fails, that is when it does point at an
            // answer.
            EXPECT_EQ(photo, read.photos.end()) << *photo;
        } else {
            ASSERT_NE(photo, read.photos.end());
            EXPECT_EQ(photo->format, c.format);
        }
    }
    // Neither JPEG XL file holds a valid codestream header: the rows stay, with a warning each that says why.
    EXPECT_EQ(read.warnings.size(), 2u);
    // Together with the count above this shows that refused videos and audio files are passed over
    // without a warning.
    for (const auto& warning : read.warnings)
        EXPECT_NE(warning.find(".jxl: "), std::string::npos) << warning;
    for (const auto& warning : read.warnings)
        EXPECT_NE(warning.find("libjxl: the codestream header is not valid"), std::string::npos) << warning;
}

TEST(UnreadByExiv2, RowsStayWithAPreciseWarning) {
    TemporaryDirectory folder;
    // A GIF whose XMP sits in its application extension, as XMP's GIF embedding puts it.
    const auto plain = folder / "plain.gif";
    // The picture starts out as a PNG, and convert turns it into plain.gif.gif, choosing the
    // output format by the last extension.
    makePhoto(plain, Kind::Png, 8, 8);
    ASSERT_EQ(std::system(("convert " + plain.string() + " " + plain.string() + ".gif 2>/dev/null").c_str()), 0);
    std::string gif = TestSupport::readFile(plain.string() + ".gif").value_or("");
    // A GIF ends with the trailer byte ';'. It is taken off so that the extension can be added
    // before it, and put back at the end.
    ASSERT_EQ(gif.back(), ';');
    gif.pop_back();
    std::string magicTrailer = "\x01";
    // Writes 01, then FF down to 00. A reader that knows nothing of XMP takes the packet's bytes
    // for block lengths and lands somewhere in this run. There each byte leads to the same end:
    // from 05 it skips 04 03 02 01 00 and meets the closing zero. The counter is an int because an
    // unsigned byte would never fall below 0.
    for (int b = 0xFF; b >= 0; --b) magicTrailer += static_cast<char>(b);
    // 21 FF opens an application extension, and 0B is the length of its 11-byte name, "XMP
    // DataXMP". The packet follows without length bytes of its own.
    gif += "\x21\xFF\x0BXMP DataXMP<x:xmpmeta xmlns:x='adobe:ns:meta/'/>" + magicTrailer + '\0' + ';';
    // Both working files must go before the folder is read, or they would be counted as photos.
    std::filesystem::remove(plain);
    std::filesystem::remove(plain.string() + ".gif");
    struct Case {
        std::string name, bytes, reason;
    };
    const Case cases[] = {
        {"xmp.gif", gif, ": Exiv2 0.27 reads no XMP from GIF files"},
        {"IMG_0001.X3F", "FOVb" + std::string(256, '\0'), ": unreadable metadata: Exiv2 0.27 does not read x3f files; LibRaw: "},
    };
    for (const auto& c : cases) writeFile(folder / c.name, c.bytes);
    const Read read = readFolder(folder.path());
    ASSERT_EQ(read.photos.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / c.name).string();
        const auto warning = std::find_if(read.warnings.begin(), read.warnings.end(),
                                          [&](const std::string& w) { return w.rfind(path + ": ", 0) == 0; });
        ASSERT_NE(warning, read.warnings.end());
        // The text must follow the path directly. The X3F reason ends at "LibRaw: ", so LibRaw's
        // own wording is left open.
        EXPECT_EQ(warning->rfind(path + c.reason, 0), 0u) << *warning;
    }
}

// A time without a zone is taken in the process's zone, and one with a zone keeps its own. Each
// case is read under two zones to tell the two apart.
TEST(ZonelessTimes, AreTheCamerasClockInTheProcesssZone) {
    struct Case {
        std::string name, timeCommand;
        int offsetMinutes;  // of the instant expected; kLocal for the zone's own offset
    };
    // Far outside any real offset in minutes, so it cannot be mistaken for one; 0 could not serve,
    // as it means UTC.
    constexpr int kLocal = 10000;
    // Exiv2 writes a Time value with a zone; a String value keeps the six digits a zone-less writer stores.
    const Case cases[] = {
        {"no-zone", "set Iptc.Application2.TimeCreated String 070809", kLocal},
        {"utc", "set Iptc.Application2.TimeCreated String 070809+0000", 0},
        {"west", "set Iptc.Application2.TimeCreated String 070809-0500", -300},
        {"exif-no-zone", "set Exif.Photo.DateTimeOriginal Ascii 2017:05:06 07:08:09", kLocal},
    };
    // The offset is the one valid on the date of the photos. In New York 07:08:09 is 11:08:09 UTC,
    // and in Kolkata it is 01:38:09 UTC.
    struct Zone {
        const char* tz;
        int offsetOn20170506;  // summer time in New York
    };
    for (const Zone zone : {Zone{"America/New_York", -240}, Zone{"Asia/Kolkata", 330}}) {
        SCOPED_TRACE(zone.tz);
        // Set before the source is opened and put back at the end of each round, so that the next
        // zone starts from the original one.
        TimeZone scoped(zone.tz);
        TemporaryDirectory folder;
        for (const auto& c : cases) {
            const auto photo = folder / (c.name + ".jpg");
            makePhoto(photo, Kind::Jpeg);
            // Every photo gets the IPTC date, which an IPTC time needs to make an instant. In
            // "exif-no-zone" the Exif time carries a date of its own.
            applyMetadata(photo, {"set Iptc.Application2.DateCreated Date 2017-05-06", c.timeCommand});
        }
        const Read read = readFolder(folder.path());
        ASSERT_EQ(read.photos.size(), std::size(cases));
        for (const auto& answers : read.photos) {
            const auto c = caseTitled(cases, answers);
            ASSERT_NE(c, std::end(cases));
            SCOPED_TRACE(c->name);
            // "west" expects 07:08:09 at -300 minutes, 12:08:09 UTC, under both zones; only the
            // kLocal cases move with the zone.
            const int offset = c->offsetMinutes == kLocal ? zone.offsetOn20170506 : c->offsetMinutes;
            EXPECT_EQ(answers.date, utc(at(2017, 5, 6, 7, 8, 9, offset)));
        }
    }
}

// Spells the bytes as decimal numbers, so that NULs and bytes that are no text survive the
// command. Through unsigned char 0xE9 becomes 233 and not a negative number.
std::string bytesCommand(const std::string& key, const std::string& bytes) {
    std::string command = "set " + key + " Undefined";
    for (const char c : bytes) command += " " + std::to_string(static_cast<unsigned char>(c));
    return command;
}

// Each photo is found by its path, because the title is itself under test here and may differ from
// the file name.
TEST(CleanTexts, DecodedByTheirCharsetPaddingTrimmedXmlSafe) {
    struct Case {
        std::string name;  // file name without extension, as bytes
        std::vector<std::string> commands;
        std::string title, comments, keywords;
        bool warns = false;  // about characters XML cannot carry
    };
    // Grüße in UTF-16 without a byte order mark, so the order has to be told from the text itself.
    // The explicit length keeps the embedded zeros: five characters and two NULs make 14 bytes
    // here, five and one make 12 below.
    const std::string utf16le("G\0r\0\xFC\0\xDF\0""e\0\0\0\0\0", 14);
    const std::string utf16be("\0G\0r\0\xFC\0\xDF\0""e\0\0", 12);
    // The 8-byte character codes that open an Exif user comment, padded with NULs. The lengths are
    // given because a C string would end at the first NUL.
    const std::string ascii("ASCII\0\0\0", 8), unicode("UNICODE\0", 8), jis("JIS\0\0\0\0\0", 8),
        undefined(8, '\0');
    // U+0001 and U+000B are forbidden in XML 1.0 and become U+FFFD, with a warning; tab and U+007F
    // are allowed and stay. The literal "a\x0B" "b" is split because the b would otherwise be read
    // as a further hex digit. The name with the single byte E9 is decoded for the title, while its
    // path must keep that byte.
    const Case cases[] = {
        {"comment-ascii", {bytesCommand("Exif.Photo.UserComment", ascii + "Lake" + std::string(6, '\0'))}, "comment-ascii", "Lake", ""},
        {"comment-unicode-le", {bytesCommand("Exif.Photo.UserComment", unicode + utf16le)}, "comment-unicode-le", "Grüße", ""},
        {"comment-unicode-be", {bytesCommand("Exif.Photo.UserComment", unicode + utf16be)}, "comment-unicode-be", "Grüße", ""},
        {"comment-jis", {bytesCommand("Exif.Photo.UserComment", jis + "\x1B$BF|K\\\x1B(B")}, "comment-jis", "日本", ""},
        {"comment-undefined", {bytesCommand("Exif.Photo.UserComment", undefined + "Caf\xE9  \0\0")}, "comment-undefined", "Café", ""},
        {"comment-unknown-code", {bytesCommand("Exif.Photo.UserComment", std::string("XYZ\0\0\0\0\0", 8) + "x")},
         "comment-unknown-code", "XYZ", ""},
        {"description-padded", {"set Exif.Image.ImageDescription Ascii OLYMPUS DIGITAL CAMERA         "},
         "description-padded", "OLYMPUS DIGITAL CAMERA", ""},
        {"description-blank", {"set Exif.Image.ImageDescription Ascii \"                               \""},
         "description-blank", "", ""},
        {"name-latin1-caf\xE9", {}, "name-latin1-café", "", ""},
        {"control-title", {"set Iptc.Application2.ObjectName String Lake\x01shore", "add Iptc.Application2.Keywords String a\x0B" "b",
                           "add Iptc.Application2.Keywords String c"},
         "Lake\uFFFDshore", "", "a\uFFFDb|c", true},
        {"control-comment", {"set Iptc.Application2.Caption String Tab\tkept\x7F"}, "control-comment", "Tab\tkept\x7F", ""},
    };
    TemporaryDirectory folder;
    for (const auto& c : cases) {
        const auto photo = folder / (c.name + ".jpg");
        makePhoto(photo, Kind::Jpeg);
        applyMetadata(photo, c.commands);
    }
    const Read read = readFolder(folder.path());
    ASSERT_EQ(read.photos.size(), std::size(cases));
    std::size_t warned = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / (c.name + ".jpg")).string();
        const auto photo = std::find_if(read.photos.begin(), read.photos.end(), [&](const Answers& a) { return a.path == path; });
        ASSERT_NE(photo, read.photos.end()) << "the path keeps its bytes";
        EXPECT_EQ(photo->title, c.title);
        EXPECT_EQ(photo->comments, c.comments);
        EXPECT_EQ(photo->keywords, c.keywords);
        // Looks only for the warning about replaced characters; any other kind is caught by the
        // total below.
        const auto warning = std::find_if(read.warnings.begin(), read.warnings.end(), [&](const std::string& w) {
            return w.rfind(path + ": ", 0) == 0 && w.find("U+FFFD") != std::string::npos;
        });
        EXPECT_EQ(warning != read.warnings.end(), c.warns);
        // Adds 1 for a case that warns and 0 otherwise, so the final comparison also rules out
        // warnings that no case expects.
        warned += c.warns;
    }
    EXPECT_EQ(read.warnings.size(), warned) << "one warning a photo";
}

}  // namespace
