// Exiv2's view of an opened photo file: MemIo's rules for positions and the end, served by a
// RangeReader.
#include "PhotoFileIo.h"

#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include <exiv2/error.hpp>

namespace PhotoFolder {

PhotoFileIo::PhotoFileIo(const OpenedFile& file, std::string path)
    : mReader(file),
      mPath(std::move(path)),
      mSize(static_cast<long>(std::min<std::size_t>(file.size, LONG_MAX))) {}

PhotoFileIo::~PhotoFileIo() { munmap(); }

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

long PhotoFileIo::read(Exiv2::byte* buf, long rcount) {
    const long avail = std::max(mSize - mAt, 0L);
    const long allow = std::min(rcount, avail);
    if (allow > 0) {
        std::size_t got = 0;
        if (!mReader.read(static_cast<std::uint64_t>(mAt), buf, static_cast<std::size_t>(allow), got)) mError = 1;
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
    const int byte = mReader.byteAt(static_cast<std::uint64_t>(mAt));
    if (byte < 0) {
        mError = 1;
        mEof = true;
        return EOF;
    }
    ++mAt;
    return byte;
}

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
    const OpenedFile& file = mReader.file();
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
