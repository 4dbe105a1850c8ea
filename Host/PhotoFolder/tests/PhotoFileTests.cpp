// Reading only parts of a photo file: the Exiv2 io over a file's start and page reads, and photos
// whose metadata lies beyond that start.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "PhotoFile.h"
#include "PhotoFileIo.h"
#include "PhotoMetadata.h"
#include "PngChunks.h"
#include "PhotoTestSupport.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

using PhotoFolder::OpenedFile;
using PhotoFolder::PhotoFileIo;

std::vector<std::uint8_t> patterned(std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    std::mt19937 random(7);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One step of a parser's reading, done the same on both ios.
struct Step {
    enum Kind { Read, Getb, Seek } kind;
    long amount;
    Exiv2::BasicIo::Position from = Exiv2::BasicIo::beg;
};

std::string describe(const Step& step) {
    static const char* const kKinds[] = {"read", "getb", "seek"};
    return std::string(kKinds[step.kind]) + " " + std::to_string(step.amount) + " from " +
           std::to_string(static_cast<int>(step.from));
}

// Runs the steps on ours and on Exiv2's MemIo over the same bytes; every answer must agree.
void expectSameAsMemIo(Exiv2::BasicIo& ours, const std::vector<std::uint8_t>& bytes, const std::vector<Step>& steps) {
    Exiv2::MemIo reference(bytes.data(), static_cast<long>(bytes.size()));
    ASSERT_EQ(ours.open(), reference.open());
    ASSERT_EQ(ours.size(), reference.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i) + ": " + describe(step));
        switch (step.kind) {
            case Step::Read: {
                const Exiv2::DataBuf got = ours.read(step.amount);
                const Exiv2::DataBuf expected = reference.read(step.amount);
                ASSERT_EQ(got.size_, expected.size_);
                EXPECT_EQ(std::memcmp(got.pData_, expected.pData_, static_cast<std::size_t>(got.size_)), 0);
                break;
            }
            case Step::Getb: EXPECT_EQ(ours.getb(), reference.getb()); break;
            case Step::Seek: EXPECT_EQ(ours.seek(step.amount, step.from), reference.seek(step.amount, step.from)); break;
        }
        EXPECT_EQ(ours.tell(), reference.tell());
        EXPECT_EQ(ours.eof(), reference.eof());
        EXPECT_EQ(ours.error(), 0);
    }
}

TEST(PhotoFileIo, AnswersAsExiv2MemIoDoesAcrossTheStartHeld) {
    TestSupport::TemporaryDirectory dir;
    constexpr std::size_t kLength = 300000;
    constexpr std::size_t kHead = 1000;  // small, so that most steps go past it
    const auto bytes = patterned(kLength);
    writeBytes(dir / "file", std::string(bytes.begin(), bytes.end()));

    using S = Step;
    const auto beg = Exiv2::BasicIo::beg, cur = Exiv2::BasicIo::cur, end = Exiv2::BasicIo::end;
    const std::vector<std::vector<Step>> cases = {
        // Across the end of the start held, byte by byte and in one read.
        {{S::Seek, 998, beg}, {S::Getb, 0}, {S::Getb, 0}, {S::Getb, 0}, {S::Seek, 990, beg}, {S::Read, 20}},
        // A chunk walk: small headers at a regular stride, seeking over the data between.
        {{S::Read, 8}, {S::Seek, 32780, cur}, {S::Read, 8}, {S::Seek, 32780, cur}, {S::Read, 8},
         {S::Seek, 32780, cur}, {S::Read, 8}, {S::Seek, 32780, cur}, {S::Read, 8}, {S::Seek, 32780, cur},
         {S::Read, 8}},
        // A read long enough to go straight into the caller's memory, then on from where it ended.
        {{S::Seek, 5000, beg}, {S::Read, 200000}, {S::Read, 10}, {S::Getb, 0}},
        // The end: exactly to it, past it, seeking past it and back.
        {{S::Seek, -4, end}, {S::Read, 4}, {S::Getb, 0}, {S::Seek, 0, end}, {S::Read, 1}, {S::Seek, 1, end},
         {S::Seek, -10, cur}, {S::Read, 3}, {S::Seek, -5, end}, {S::Read, 100}, {S::Seek, -1, beg}},
        // Backwards over what was read, the start and a page boundary.
        {{S::Seek, 8190, beg}, {S::Read, 4}, {S::Seek, 4094, beg}, {S::Read, 4}, {S::Seek, 0, beg}, {S::Read, 2000}},
        // Nothing asked.
        {{S::Seek, 50000, beg}, {S::Read, 0}, {S::Seek, 0, cur}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE("case " + std::to_string(c));
        OpenedFile file = PhotoFolder::openFile((dir / "file").string(), kHead);
        ASSERT_TRUE(file.error.empty()) << file.error;
        ASSERT_FALSE(file.whole);
        PhotoFileIo io(file, (dir / "file").string());
        expectSameAsMemIo(io, bytes, cases[c]);
    }

    // Many steps of every kind, the same on both.
    std::mt19937 random(11);
    std::vector<Step> steps;
    for (int i = 0; i < 3000; ++i) {
        switch (random() % 5) {
            case 0: steps.push_back({S::Read, static_cast<long>(random() % 70000)}); break;
            case 1: steps.push_back({S::Read, static_cast<long>(random() % 16)}); break;
            case 2: steps.push_back({S::Getb, 0}); break;
            case 3: steps.push_back({S::Seek, static_cast<long>(random() % (kLength + 20)), beg}); break;
            default: steps.push_back({S::Seek, static_cast<long>(random() % 40000) - 20000, cur}); break;
        }
    }
    OpenedFile file = PhotoFolder::openFile((dir / "file").string(), kHead);
    PhotoFileIo io(file, (dir / "file").string());
    expectSameAsMemIo(io, bytes, steps);

    // mmap gives the file's bytes, though only the start is held.
    const Exiv2::byte* mapped = io.mmap(false);
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(std::memcmp(mapped, bytes.data(), kLength), 0);
    EXPECT_EQ(io.munmap(), 0);
}

TEST(PhotoFileIo, AFileCutShortWhileReadIsAnErrorNotACrash) {
    TestSupport::TemporaryDirectory dir;
    const auto bytes = patterned(100000);
    writeBytes(dir / "file", std::string(bytes.begin(), bytes.end()));
    OpenedFile file = PhotoFolder::openFile((dir / "file").string(), 1000);
    PhotoFileIo io(file, (dir / "file").string());
    ASSERT_EQ(io.open(), 0);
    std::filesystem::resize_file(dir / "file", 2000);
    EXPECT_EQ(io.read(500).size_, 500);
    EXPECT_EQ(io.seek(50000, Exiv2::BasicIo::beg), 0);
    EXPECT_EQ(io.read(16).size_, 0);
    EXPECT_NE(io.error(), 0);
    EXPECT_TRUE(io.eof());
}

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string bigEndian(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// An iTXt chunk of XMP with that title, put just ahead of the PNG's IEND (after all image data).
void addXmpBeforeEnd(const std::filesystem::path& path, const std::string& title) {
    std::string png = readBytes(path);
    const std::string packet =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
        "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
        "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt><rdf:li xml:lang='x-default'>" +
        title + "</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
    const std::string body = std::string("iTXt") + "XML:com.adobe.xmp" + std::string(5, '\0') + packet;
    const std::string chunk = bigEndian(static_cast<std::uint32_t>(body.size() - 4)) + body + bigEndian(crc32(body));
    const auto iend = png.size() - 12;
    ASSERT_EQ(png.substr(iend + 4, 4), "IEND");
    png.insert(iend, chunk);
    writeBytes(path, png);
}

// A PNG's chunks as the tests lay them out: type and data, framed with length and CRC on writing.
struct Chunk {
    std::string type, data;
};
using Chunks = std::vector<Chunk>;

std::string framed(const Chunks& chunks) {
    std::string bytes;
    for (const Chunk& chunk : chunks)
        bytes += bigEndian(static_cast<std::uint32_t>(chunk.data.size())) + chunk.type + chunk.data +
                 bigEndian(crc32(chunk.type + chunk.data));
    return bytes;
}

const std::string kPngSignature = "\x89PNG\r\n\x1a\n";
const Chunks kHeaderChunks = {{"IHDR", std::string("\0\0\x03\0\0\0\x02\0\x08\x02\0\0\0", 13)},
                              {"tEXt", std::string("Title\0Harbour", 13)}};
const Chunks kEndChunk = {{"IEND", ""}};

// Image data of total bytes in chunks of the lengths given, the last length repeated as needed.
Chunks imageData(std::size_t total, std::vector<std::size_t> lengths) {
    const auto bytes = patterned(total);
    Chunks chunks;
    for (std::size_t at = 0, i = 0; at < total; ++i) {
        const std::size_t length = std::min(lengths[std::min(i, lengths.size() - 1)], total - at);
        chunks.push_back({"IDAT", std::string(bytes.begin() + static_cast<long>(at),
                                              bytes.begin() + static_cast<long>(at + length))});
        at += length;
    }
    return chunks;
}

Chunks operator+(Chunks a, const Chunks& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string textChunkData(std::size_t length) { return "Comment" + std::string(1, '\0') + std::string(length, 't'); }

// A large PNG's parser is shown the chunks ahead of the image data and after it, with one empty IDAT
// chunk between: what it reads of the file is then the start and the end.
// Each reader asks the opened file what it is before it reads: a file that became a FIFO or a link to a
// file the kernel makes up after the walk is refused, never read (a FIFO's content stays for its
// reader), and a regular file is read.
TEST(PhotoFile, OnlyRegularFilesOfOrdinaryFileSystemsAreRead) {
    TestSupport::TemporaryDirectory dir;
    writeBytes(dir / "plain.jpg", "plain bytes");
    ASSERT_EQ(::mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
    const int writer = ::open((dir / "pipe.jpg").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "kept", 4), 4);
    std::filesystem::create_symlink("/proc/self/status", dir / "status.jpg");
    std::filesystem::create_symlink("pipe.jpg", dir / "pipe-link.jpg");

    struct Case {
        std::string name, refusal;  // refusal empty: read
    };
    const std::string proc = "a file of procfs, not of an ordinary file system";
    const Case cases[] = {
        {"plain.jpg", ""},
        {"pipe.jpg", "not a regular file"},
        {"pipe-link.jpg", "not a regular file"},
        {"status.jpg", proc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        const OpenedFile opened = PhotoFolder::openFile(path, PhotoFolder::kHeadLength);
        EXPECT_EQ(opened.error, c.refusal);
        EXPECT_EQ(opened.length, c.refusal.empty() ? 11u : 0u);
        std::vector<std::uint8_t> head;
        EXPECT_EQ(PhotoFolder::readHead(path, head), c.refusal.empty());
        const auto whole = PhotoFolder::readSmallFile(path, 1 << 20);
        EXPECT_EQ(whole ? *whole : whole.error().message, c.refusal.empty() ? "plain bytes" : c.refusal);
    }
    char kept[8] = {};
    EXPECT_EQ(::read(writer, kept, sizeof kept), 4);
    EXPECT_EQ(std::string(kept), "kept");
    ::close(writer);
}

TEST(PngChunks, TheImageDataIsShownAsOneEmptyChunk) {
    TestSupport::TemporaryDirectory dir;
    struct Case {
        const char* name;
        Chunks imageData, after;
    };
    const std::vector<Case> cases = {
        {"32 KiB chunks, text after them", imageData(3'000'000, {32768}),
         {{"tEXt", textChunkData(30)}, {"tEXt", textChunkData(31)}}},
        {"8 KiB chunks, nothing after them", imageData(1'000'000, {8192}), {}},
        {"one chunk of all the data", imageData(2'000'000, {2'000'000}), {{"tIME", std::string(7, '\x07')}}},
        {"a last chunk longer than the first read of the end", imageData(600'000, {8192, 8192, 8192, 200'000}),
         {}},
        {"long text after the data", imageData(1'000'000, {65536}), {{"iTXt", textChunkData(200'000)}}},
        {"a text after the data that holds the end marker's bytes", imageData(500'000, {32768}),
         {{"tEXt", textChunkData(10) + framed(kEndChunk)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ahead = kPngSignature + framed(kHeaderChunks);
        const std::string png = ahead + framed(c.imageData) + framed(c.after + kEndChunk);
        writeBytes(dir / "photo.png", png);
        const OpenedFile file = PhotoFolder::openFile((dir / "photo.png").string(), 4096);
        ASSERT_FALSE(file.whole);

        const std::optional<PhotoFolder::FileView> view = PhotoFolder::pngWithoutImageData(file);
        ASSERT_TRUE(view.has_value());
        const std::string shown = ahead + framed({{"IDAT", ""}}) + framed(c.after + kEndChunk);
        PhotoFileIo io(file, (dir / "photo.png").string(), *view);
        ASSERT_EQ(io.size(), shown.size());
        // The file's bytes behind the shown ones are read only at the start and the end.
        EXPECT_EQ(view->pieces.front().length, ahead.size());
        EXPECT_EQ(view->pieces.back().from, png.size() - framed(c.after + kEndChunk).size());
        const std::vector<std::uint8_t> expected(shown.begin(), shown.end());
        using S = Step;
        expectSameAsMemIo(io, expected,
                          {{S::Read, static_cast<long>(ahead.size()) - 3}, {S::Read, 20}, {S::Getb, 0},
                           {S::Seek, -13, Exiv2::BasicIo::end}, {S::Read, 100}, {S::Seek, 0, Exiv2::BasicIo::beg},
                           {S::Read, static_cast<long>(shown.size())}});
        const Exiv2::byte* mapped = io.mmap(false);
        ASSERT_NE(mapped, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped), shown.size()), shown);
    }
}

// Where the chunks after the image data cannot be told for certain from the end, none is guessed:
// the parser walks the file.
TEST(PngChunks, FilesWhoseEndCannotBeToldAreWalkedWhole) {
    TestSupport::TemporaryDirectory dir;
    const std::string ahead = kPngSignature + framed(kHeaderChunks);
    const std::string data = framed(imageData(400'000, {32768}));
    const std::string end = framed(kEndChunk);
    // A text chunk whose data holds a chunk header claiming to end where the text does.
    std::string tricky = textChunkData(200);
    const std::string fake = bigEndian(static_cast<std::uint32_t>(tricky.size() - 100 - 8)) + "tEXt";
    tricky.replace(100, fake.size(), fake);
    // Animation frames after the image data, more than the longest end read.
    Chunks frames;
    for (int i = 0; i < 60; ++i) frames.push_back({"fdAT", std::string(30000, static_cast<char>(i))});
    struct Case {
        const char* name;
        std::string png;
    };
    const std::vector<Case> cases = {
        {"bytes after the end chunk", ahead + data + end + "trailing"},
        {"cut short in the image data", ahead + data.substr(0, data.size() / 2)},
        {"no image data", ahead + framed({{"tEXt", textChunkData(100'000)}}) + end},
        {"two chunks could end where the end chunk starts", ahead + data + framed({{"tEXt", tricky}}) + end},
        {"frames after the image data", ahead + data + framed(frames) + end},
        {"a chunk ahead of the data with a damaged type", ahead + framed({{"t\x01Xt", "x"}}) + data + end},
        {"a chunk ahead of the data longer than the file", ahead + bigEndian(0x7FFFFFF0) + "tEXt" + data + end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dir / "photo.png", c.png);
        const OpenedFile file = PhotoFolder::openFile((dir / "photo.png").string(), 4096);
        ASSERT_FALSE(file.whole);
        EXPECT_FALSE(PhotoFolder::pngWithoutImageData(file).has_value());
    }
}

void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// Photos larger than the first read, whose metadata the parser must fetch from further on.
TEST(LargePhotos, MetadataPastTheFirstReadIsFound) {
    TestSupport::TemporaryDirectory dir;
    const std::string longDescription(50000, 'd');
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        std::string title, comments;
        float width, height;
        std::int32_t rotation;
    };
    const auto convert = [](const std::string& arguments, const std::filesystem::path& path) {
        run("convert " + arguments + " '" + path.string() + "'");
    };
    const std::vector<Case> cases = {
        // XMP after megabytes of image data, found by walking the chunks.
        {"after-data.png",
         [&](const auto& path) {
             convert("-size 700x500 xc: +noise Random -define png:compression-level=0", path);
             addXmpBeforeEnd(path, "Harbour");
         },
         "Harbour", "", 700, 500, 0},
        // libtiff writes the IFD after the strips: TIFF's parser maps the file and touches its end.
        {"ifd-at-end.tif",
         [&](const auto& path) {
             convert("-size 900x600 xc: +noise Random -compress none -set comment Lake -orient RightTop", path);
         },
         "", "Lake", 900, 600, 90},  // no title: the host answers the file name
        // An XMP packet that starts inside the first read and ends past it, after a long Exif block.
        {"long-xmp.jpg",
         [&](const auto& path) {
             convert("-size 640x480 xc: +noise Random -quality 95", path);
             PhotoTest::applyMetadata(path, {"set Exif.Photo.UserComment " + std::string(40000, 'u'),
                                             "set Xmp.dc.title Snow", "set Xmp.dc.description " + longDescription});
         },
         "Snow", longDescription, 640, 480, 0},
    };
    PhotoFolder::initializeMetadataReading();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.name;
        c.make(path);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_GT(std::filesystem::file_size(path), 4 * PhotoFolder::kMetadataHeadLength);
        const auto info = PhotoFolder::readPhotoInfo({path.string(), "", false});
        EXPECT_EQ(info.problem, "");
        EXPECT_EQ(info.title, c.title);
        EXPECT_EQ(info.comments, c.comments);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.rotation, c.rotation);
    }
}

}  // namespace
