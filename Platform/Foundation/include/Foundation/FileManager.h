// File-system queries and whole-file reading, behind a manager that tests can replace.
#pragma once

#include <filesystem>
#include <optional>

#include "Foundation/ByteBuffer.h"

namespace Foundation {

class FileManager {
public:
    virtual ~FileManager() = default;
    virtual bool fileExistsAtPath(const std::filesystem::path& path) const;
    /// Whether the process may read the file (access(2) with R_OK).
    virtual bool isReadableFileAtPath(const std::filesystem::path& path) const;
    /// Opens the file for reading and reads it to its end; none when it cannot be opened or read.
    virtual std::optional<ByteBuffer> contentsAtPath(const std::filesystem::path& path) const;

    static FileManager& defaultManager();
    /// Installs manager as the default (none restores the real one) and answers the previous one.
    static FileManager* setDefaultManager(FileManager* manager);
};

/// The user's home directory: HOME, else the password database's entry; empty when neither has one.
std::filesystem::path homeDirectory();

}  // namespace Foundation
