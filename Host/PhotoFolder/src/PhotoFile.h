// The bytes of one photo file as the readers need them: its start, or all of it when small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Value.h"

namespace PhotoFolder {

/// Enough for every content check a reader makes on a file's start.
constexpr std::size_t kHeadLength = 4096;

/// One opened photo file: its bytes (whole when small, else its start) and its file-system facts.
struct OpenedFile {
    std::string error;  ///< why it could not be read, empty when it could
    std::size_t size = 0;
    std::optional<Foundation::Date> modified;
    std::optional<Foundation::Date> born;
    const std::uint8_t* bytes = nullptr;  ///< a per-thread buffer, valid until the next openFile here
    std::size_t length = 0;               ///< bytes held
    bool whole = false;                   ///< bytes are the whole file
};

/// Opens a regular file and reads it whole when it holds at most wholeLimit bytes, else its first
/// kHeadLength bytes; never blocks on a file that is not regular.
OpenedFile openFile(const std::string& path, std::size_t wholeLimit);

/// Up to kHeadLength bytes of the file's start into head; false when it cannot be read.
bool readHead(const std::string& path, std::vector<std::uint8_t>& head);

/// length bytes of the file from offset (fewer at its end), or none with error set.
std::optional<std::vector<std::uint8_t>> readRange(const std::string& path, std::uint64_t offset, std::size_t length,
                                                   std::string& error);

/// The whole content of a regular file of at most limit bytes (a sidecar), or none with error set
/// ("not a regular file", "larger than N MiB", or the system's reason).
std::optional<std::string> readSmallFile(const std::string& path, std::size_t limit, std::string& error);

}  // namespace PhotoFolder
