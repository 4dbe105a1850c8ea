// What the library targets share: the input read as a library's rows and a selection, and the checks of
// what every library source promises of its listing and its photos.
//
// A value starts with a byte k. Below 192 it is of the column's own kind: an id k % 8, a number
// k % 16 - 3, a time (in the library's own unit) in the first two days of 2024, a list of k % 4 ids (a
// byte each) in the library's own form, or a text of k % 64 bytes. From 192 on, whatever the column,
// (k - 192) % 8 picks NULL, a 64-bit integer (8 bytes follow, little-endian), a text of up to 255
// bytes (a length byte first), a text of up to 65535 bytes (two length bytes), such a short text
// stored as REAL or as BLOB, a 32-bit integer, or an id of up to 65535 (two bytes). Past the input's
// end every byte reads as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ExportHost/ExportImageSource.h"
#include "ImageSource/PhotoLibrary.h"

namespace FuzzTargets {

/// A value to store, as the tests' writers take it; monostate is NULL.
using Stored = std::variant<std::monostate, std::int64_t, std::string>;

/// A value and how its placeholder stores it: SQLite keeps REAL and BLOB values in columns of any kind.
struct Value {
    Stored stored;
    const char* placeholder = "?";
};

enum class Kind { Id, Number, Time, IdList, Text };

/// How a library writes what is its own: its times and its lists of ids.
struct LibraryForm {
    std::int64_t firstTime = 0;  ///< a time of 2024 in the library's unit
    std::int64_t timeStep = 1;   ///< an hour in that unit
    std::function<std::string(std::int64_t id)> listEntry;  ///< one id of a list, with what follows it
};

class LibraryInput {
public:
    LibraryInput(const std::uint8_t* data, std::size_t size, LibraryForm form = {})
        : mAt(data), mEnd(data + size), mForm(std::move(form)) {}

    bool atEnd() const { return mAt == mEnd; }
    std::uint8_t byte() { return mAt == mEnd ? 0 : *mAt++; }
    Value value(Kind kind);
    /// A value read as text, as a selection names albums and tags; a number as its digits, NULL as "".
    std::string text(Kind kind);

private:
    std::string bytes(std::size_t length);
    std::uint64_t littleEndian(int bytes);

    const std::uint8_t* mAt;
    const std::uint8_t* mEnd;
    LibraryForm mForm;
};

/// The columns a reader may look at of one table.
struct Table {
    const char* name;
    std::vector<std::pair<const char*, Kind>> columns;
};

/// One row of table from the input: its INSERT (conflict "OR IGNORE", "OR REPLACE") and its values.
std::pair<std::string, std::vector<Stored>> rowOf(const Table& table, LibraryInput& input,
                                                  const char* conflict = "OR IGNORE");

/// A selection made from the input: a byte of shape (bits 0-1 how many albums, 2-3 how many tags, bit 4
/// without sub-albums, bit 5 without sub-tags, bit 6 names listed albums, bit 7 listed tags), a byte of
/// the minimum rating (byte % 8 - 1, 6 lying outside what a caller may ask), then for each album and
/// tag a byte choosing one of those listed, or a text value.
ImageSource::LibrarySelection readSelection(LibraryInput& input, const std::vector<ImageSource::AlbumInfo>& albums,
                                            const std::vector<ImageSource::TagInfo>& tags);

/// Whether the selection names only albums and tags that the listing holds.
bool namesListedOnly(const ImageSource::LibrarySelection& selection, const std::vector<ImageSource::AlbumInfo>& albums,
                     const std::vector<ImageSource::TagInfo>& tags);

void expectOneLine(const std::string& line, const std::string& what);
/// A library error: one line that begins with the library's name.
void expectLibraryError(const ImageSource::LibraryError& error, const std::string& where);
/// Texts valid UTF-8 that XML 1.0 can carry.
void expectXmlText(const std::string& text, const std::string& what);

/// What a source promises beyond what every source does.
struct SourcePromises {
    std::int32_t lowestRating = -1;   ///< digiKam answers no rejected photo below 0
    bool keywordsInByteOrder = true;  ///< else in the library's own order, each once
};

/// Every answer for every photo, and past the last one, with the answers as the host fills them in and
/// as recorded only; the number of photos.
std::size_t readEveryAnswer(ImageSource::HostedImageSource& source, std::int32_t minimumRating,
                            const SourcePromises& promises);

/// Each tag's path ends in its name, which holds no separator of levels.
void checkTags(const std::vector<ImageSource::TagInfo>& tags, char separator);

/// An open library read as the front ends read it: its name, albums and tags (each tag's path ending in
/// its name), every photo, then the selection read from selectionInput, which holds only photos of the
/// whole library and never misses an album or tag the listing holds. tagSeparator parts a tag's levels.
void readLibrary(ImageSource::PhotoLibrary& library, const std::string& where, LibraryInput& selectionInput,
                 char tagSeparator, const SourcePromises& promises);

}  // namespace FuzzTargets
