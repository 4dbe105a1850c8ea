// An opened photo file as Exiv2 reads it: from the start held in memory, and further only where a
// parser goes.
#pragma once

#include <exiv2/basicio.hpp>

#include <string>

#include "PhotoFile.h"

namespace PhotoFolder {

/// Read-only Exiv2 access to an opened file, with the positions, end-of-file and errors of Exiv2's
/// MemIo. mmap maps the file itself with random access advised, so that only the pages a TIFF
/// parser touches are read; nothing else maps or reads the whole file. With a view, Exiv2 is shown
/// the view's bytes in place of the file's.
class PhotoFileIo final : public Exiv2::BasicIo {
public:
    PhotoFileIo(const OpenedFile& file, std::string path, FileView view = {});
    ~PhotoFileIo() override;

    int open() override;
    int close() override;
    long write(const Exiv2::byte* data, long wcount) override;
    long write(Exiv2::BasicIo& src) override;
    int putb(Exiv2::byte data) override;
    Exiv2::DataBuf read(long rcount) override;
    long read(Exiv2::byte* buf, long rcount) override;
    int getb() override;
    void transfer(Exiv2::BasicIo& src) override;
    int seek(long offset, Position pos) override;
    Exiv2::byte* mmap(bool isWriteable) override;
    int munmap() override;
    long tell() const override;
    std::size_t size() const override;
    bool isopen() const override;
    int error() const override;
    bool eof() const override;
    std::string path() const override;

private:
    bool readShown(std::uint64_t offset, std::uint8_t* into, std::size_t length, std::size_t& got);

    RangeReader mReader;
    FileView mView;
    std::string mPath;
    long mSize;
    long mAt = 0;
    bool mEof = false;
    int mError = 0;
    void* mMapped = nullptr;
    std::string mShownCopy;  // what mmap gives for a view
};

}  // namespace PhotoFolder
