// A photo library as what gleanery reads (digiKam, Shotwell, darktable): the options that name it and
// its selection, the image source they choose, and the albums and tags listings.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Result.h"
#include "ImageSource/RecordImageSource.h"

namespace CLI {
class App;
}

namespace Cli {

/// The options that name a library and, for an export, which of its photos. At most one library is named.
struct LibraryChoice {
    std::optional<std::string> file;          ///< --digikam: digikam4.db or the folder holding it
    std::optional<std::string> server;        ///< --digikam-server: mysql://user@host[:port]/database[?socket=PATH]
    std::optional<std::string> passwordFile;  ///< --password-file; else the environment's password
    std::optional<std::string> shotwell;      ///< --shotwell [PATH]: photo.db or its folder; empty: the usual place
    std::optional<std::string> darktable;     ///< --darktable [PATH]: library.db or its folder; empty: the usual place
    std::vector<std::string> albums;
    bool noSubAlbums = false;
    std::vector<std::string> tags;

    bool named() const { return file || server || shotwell || darktable; }
};

/// Adds --digikam, --digikam-server, --password-file, --shotwell and --darktable to command; one
/// library option is required, and only one is taken.
void addLibraryOptions(CLI::App& command, LibraryChoice& choice);

/// Adds the library options and --album, --no-sub-albums and --tag to the export command. Its PATH
/// arguments are then no longer required on their own: either they or a library must be given, never
/// both, and the selection options need a library.
void addLibraryExportOptions(CLI::App& exportCommand, LibraryChoice& choice);

/// The photos choice selects, read from its library (opened by Settings::openLibrary); albums and tags
/// are matched as Settings::spelledAsInLibrary matches them. Warnings (a collection not mounted) go to
/// warn. The library's message when it cannot be opened or read, or holds no such album or tag.
Foundation::Result<std::unique_ptr<ImageSource::RecordImageSource>> openLibrarySource(
    const LibraryChoice& choice, std::function<void(const std::string&)> warn,
    std::function<void(const std::string&)> waiting = {});

/// Print the library's albums (by the path --album takes, "/" for a collection's top) or tags (by path),
/// one a line after the number of photos directly in it; answer the exit status.
int listAlbums(const LibraryChoice& choice);
int listTags(const LibraryChoice& choice);

}  // namespace Cli
