// Exiv2's view of an opened photo file: MemIo's rules for positions and the end, served by a
// RangeReader.
#include "PhotoFileIo.h"

#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include <exiv2/error.hpp>

namespace PhotoFolder {

namespace {

// Answers Exiv2's stream calls for a file that may be only partly in memory. read, getb and seek
// move mAt within mSize, the shown size, and get their bytes from the RangeReader directly or,
// with a view, through readShown's walk over the pieces. mmap is the other way in: it gives the
// held bytes, a copy of the view, or a kernel mapping that mMapped keeps until munmap. The reader
// holds the OpenedFile by reference, so that must outlive this object.
std::uint64_t shownSize(const OpenedFile& file, const FileView& view) {
    if (view.pieces.empty()) return file.size;
    std::uint64_t size = 0;
    for (const FileView::Piece& piece : view.pieces) size += piece.shownLength();
    return size;
}

}  // namespace

// The size comes from mView because the parameter has been moved from by then; this works only
// while the header declares mView before mSize. It is capped at LONG_MAX since positions are long.
PhotoFileIo::PhotoFileIo(const OpenedFile& file, std::string path, FileView view)
    : mReader(file),
      mView(std::move(view)),
      mPath(std::move(path)),
      mSize(static_cast<long>(std::min<std::uint64_t>(shownSize(file, mView), LONG_MAX))) {}

// pieceStart is where the current piece begins in the shown bytes. With pieces of 100 file bytes,
// 12 own bytes and 50 file bytes from 5000, reading 20 at offset 95 takes 5, then 12, then 3 from
// file offset 5000.
bool PhotoFileIo::readShown(std::uint64_t offset, std::uint8_t* into, std::size_t length, std::size_t& got) {
    if (mView.pieces.empty()) return mReader.read(offset, into, length, got);
    got = 0;
    std::uint64_t pieceStart = 0;
    for (const FileView::Piece& piece : mView.pieces) {
        if (got == length) break;
        const std::uint64_t pieceLength = piece.shownLength();
        const std::uint64_t at = offset + got;
        if (at >= pieceStart + pieceLength) {
            pieceStart += pieceLength;
            continue;
        }
        const std::uint64_t within = at - pieceStart;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(length - got, pieceLength - within));
        if (!piece.own.empty()) {
            std::memcpy(into + got, piece.own.data() + within, n);
            got += n;
        } else {
            std::size_t read = 0;
            const bool ok = mReader.read(piece.from + within, into + got, n, read);
            got += read;
            // Going on after a short read would leave at below the next pieceStart, and the
            // unsigned within would wrap.
            if (!ok || read < n) return ok;
        }
        pieceStart += pieceLength;
    }
    // Running out of pieces is no failure: got tells the caller how much there was.
    return true;
}

PhotoFileIo::~PhotoFileIo() { munmap(); }

// Only rewinds, as the file was opened beforehand; an earlier mError stays set.
int PhotoFileIo::open() {
    mAt = 0;
    mEof = false;
    return 0;
}

int PhotoFileIo::close() { return munmap(); }

long PhotoFileIo::write(const Exiv2::byte*, long) { return 0; }
long PhotoFileIo::write(Exiv2::BasicIo&) { return 0; }
int PhotoFileIo::putb(Exiv2::byte) { return EOF; }

void PhotoFileIo::transfer(Exiv2::BasicIo&) {
    throw Exiv2::Error(Exiv2::kerErrorMessage, "photos are read, never written");
}

Exiv2::DataBuf PhotoFileIo::read(long rcount) {
    Exiv2::DataBuf buf(rcount);
    buf.size_ = read(buf.pData_, buf.size_);
    return buf;
}

// With mSize 100 and mAt 90, asking for 20 returns 10 and sets mEof; asking for exactly 10 returns
// the same bytes and leaves mEof clear.
long PhotoFileIo::read(Exiv2::byte* buf, long rcount) {
    const long avail = std::max(mSize - mAt, 0L);
    const long allow = std::min(rcount, avail);
    if (allow > 0) {
        std::size_t got = 0;
        if (!readShown(static_cast<std::uint64_t>(mAt), buf, static_cast<std::size_t>(allow), got)) mError = 1;
        // Bytes that arrived before a failure still count, so the position matches what the caller
        // was given.
        mAt += static_cast<long>(got);
        if (static_cast<long>(got) < allow) {
            mEof = true;
            return static_cast<long>(got);
        }
    }
    if (rcount > avail) mEof = true;
    return std::max(allow, 0L);
}

int PhotoFileIo::getb() {
    if (mAt >= mSize) {
        mEof = true;
        return EOF;
    }
    const auto at = static_cast<std::uint64_t>(mAt);
    int byte = -1;
    if (mView.pieces.empty()) {
        byte = mReader.byteAt(at);
    } else {
        std::uint8_t shown = 0;
        std::size_t got = 0;
        if (readShown(at, &shown, 1, got) && got == 1) byte = shown;
    }
    if (byte < 0) {
        mError = 1;
        mEof = true;
        return EOF;
    }
    ++mAt;
    return byte;
}

// A refused seek leaves mAt alone. The end itself (to equal to mSize) is a valid target and clears
// mEof; one past it sets mEof.
int PhotoFileIo::seek(long offset, Position pos) {
    long to = 0;
    switch (pos) {
        case BasicIo::cur: to = mAt + offset; break;
        case BasicIo::beg: to = offset; break;
        case BasicIo::end: to = mSize + offset; break;
    }
    if (to < 0) return 1;
    if (to > mSize) {
        mEof = true;
        return 1;
    }
    mAt = to;
    mEof = false;
    return 0;
}

Exiv2::byte* PhotoFileIo::mmap(bool isWriteable) {
    if (isWriteable) throw Exiv2::Error(Exiv2::kerErrorMessage, "photos are read, never written");
    if (!mView.pieces.empty()) {
        // A view is small by making: it is shown from a copy.
        if (mShownCopy.empty() && mSize > 0) {
            mShownCopy.resize(static_cast<std::size_t>(mSize));
            std::size_t got = 0;
            if (!readShown(0, reinterpret_cast<std::uint8_t*>(mShownCopy.data()), mShownCopy.size(), got) ||
                got != mShownCopy.size())
                throw Exiv2::Error(Exiv2::kerCallFailed, mPath, "read", "cannot read the file");
        }
        return reinterpret_cast<Exiv2::byte*>(mShownCopy.data());
    }
    const OpenedFile& file = mReader.file();
    // The const_cast gives no leave to write: writable requests were refused above.
    if (file.whole || file.fd < 0) return const_cast<Exiv2::byte*>(file.bytes);
    if (mMapped != nullptr) return static_cast<Exiv2::byte*>(mMapped);
    void* mapped = ::mmap(nullptr, file.size, PROT_READ, MAP_PRIVATE, file.fd, 0);
    if (mapped == MAP_FAILED) throw Exiv2::Error(Exiv2::kerCallFailed, mPath, "mmap", "cannot map the file");
    // Pages come in only as the parser touches them, one at a time.
    ::madvise(mapped, file.size, MADV_RANDOM);
    mMapped = mapped;
    return static_cast<Exiv2::byte*>(mMapped);
}

int PhotoFileIo::munmap() {
    if (mMapped == nullptr) return 0;
    // The length must be the one mapped, file.size, and not mSize, which a view or the cap can
    // make different.
    const int failed = ::munmap(mMapped, mReader.file().size);
    mMapped = nullptr;
    return failed == 0 ? 0 : 1;
}

long PhotoFileIo::tell() const { return mAt; }
std::size_t PhotoFileIo::size() const { return static_cast<std::size_t>(mSize); }
bool PhotoFileIo::isopen() const { return true; }
int PhotoFileIo::error() const { return mError; }
bool PhotoFileIo::eof() const { return mEof; }
std::string PhotoFileIo::path() const { return mPath; }

}  // namespace PhotoFolder
