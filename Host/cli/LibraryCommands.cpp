// The library options checked as CLI11 parses them, the library opened from them, and its listings.
#include "LibraryCommands.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>

#include "DigikamLibrary/LibraryLocation.h"
#include "Settings/LibraryNames.h"
#include "Settings/LibraryOpening.h"
#include "Settings/Outcome.h"

namespace Cli {

namespace {

using ImageSource::LibraryResult;
using ImageSource::PhotoLibrary;

constexpr const char* kFileOption = "--digikam";
constexpr const char* kServerOption = "--digikam-server";
constexpr const char* kShotwellOption = "--shotwell";
constexpr const char* kDarktableOption = "--darktable";
constexpr const char* kLibraryOptions[] = {kFileOption, kServerOption, kShotwellOption, kDarktableOption};
constexpr const char* kAnyLibrary = "--digikam, --digikam-server, --shotwell or --darktable";

// A descriptor that does not parse is a usage error, told before anything is opened. The message
// never repeats a password that was put in it.
CLI::Validator serverDescriptor() {
    return CLI::Validator(
        [](std::string& text) {
            const auto parsed = DigikamLibrary::parseServerDescriptor(text);
            return parsed ? std::string() : parsed.error().message;
        },
        "", "server descriptor");
}

// The checks CLI11 cannot state: "one of these", "only one of these" and "only with one of these".
void checkAfterParsing(CLI::App& command, const LibraryChoice& choice, CLI::Option* paths) {
    command.parse_complete_callback([&command, &choice, paths] {
        std::vector<std::string> given;
        for (const char* library : kLibraryOptions)
            if (command.get_option(library)->count() > 0) given.emplace_back(library);
        if (given.size() > 1)
            throw CLI::ValidationError(given[0], "one library at a time, but " + given[1] + " names another");
        if (choice.named()) return;
        if (paths != nullptr) {
            for (const char* selecting : {"--album", "--no-sub-albums", "--tag"})
                if (command.get_option(selecting)->count() > 0)
                    throw CLI::ValidationError(selecting, std::string("needs a library: ") + kAnyLibrary);
        } else {
            throw CLI::RequiredError(kAnyLibrary);
        }
    });
}

void addLocationOptions(CLI::App& command, LibraryChoice& choice) {
    command.add_option(kFileOption, choice.file, "A digiKam library: its digikam4.db or the folder holding it")
        ->type_name("DB");
    CLI::Option* server =
        command
            .add_option(kServerOption, choice.server,
                        "A digiKam library on a MariaDB/MySQL server: mysql://USER@HOST[:PORT]/DATABASE "
                        "or mysql://USER@localhost/DATABASE?socket=PATH")
            ->type_name("URL")
            ->check(serverDescriptor());
    std::string passwordHelp = "The server password: the file's first line (else $";
    passwordHelp += DigikamLibrary::kPasswordVariable;
    passwordHelp += ")";
    command.add_option("--password-file", choice.passwordFile, passwordHelp)->type_name("FILE")->needs(server);
    // The path is optional: an option or nothing after it leaves the library at its usual place.
    command
        .add_option(kShotwellOption, choice.shotwell,
                    "A Shotwell library: its photo.db or the folder holding it (default: "
                    "~/.local/share/shotwell/data/photo.db)")
        ->expected(0, 1)
        ->default_str("")
        ->type_name("[DB]");
    command
        .add_option(kDarktableOption, choice.darktable,
                    "A darktable library: its library.db, with data.db beside it, or their folder (default: "
                    "~/.config/darktable/library.db)")
        ->expected(0, 1)
        ->default_str("")
        ->type_name("[DB]");
}

Settings::ChosenLibrary chosenOf(const LibraryChoice& choice) {
    using Settings::LibraryApplication;
    if (choice.shotwell) return {.application = LibraryApplication::Shotwell, .path = *choice.shotwell};
    if (choice.darktable) return {.application = LibraryApplication::Darktable, .path = *choice.darktable};
    Settings::ChosenLibrary chosen{.application = LibraryApplication::Digikam, .path = choice.file.value_or("")};
    chosen.server = choice.server;
    if (choice.passwordFile) chosen.passwordFile = *choice.passwordFile;
    return chosen;
}

ImageSource::LibrarySelection selectionOf(const LibraryChoice& choice) {
    ImageSource::LibrarySelection selection;
    for (const std::string& album : choice.albums) selection.albums.push_back({album, !choice.noSubAlbums});
    selection.tags = choice.tags;
    return selection;
}

void sayError(const std::string& message) { std::cerr << "gleanery: error: " << message << '\n' << std::flush; }

using Counted = std::vector<std::pair<std::string, std::uint32_t>>;

// Opens the library, reads what listed answers, and prints it as "count  name" lines, counts aligned.
int printCounted(const LibraryChoice& choice, const std::function<LibraryResult<Counted>(PhotoLibrary&)>& listed) {
    auto library = Settings::openLibrary(
        chosenOf(choice), [](const std::string& message) { std::cerr << "gleanery: warning: " << message << '\n'; },
        [](const std::string& notice) { std::cerr << "gleanery: " << notice << '\n'; });
    if (!library) {
        sayError(library.error().message);
        return Settings::kExitFailure;
    }
    const auto rows = listed(*library.value());
    if (!rows) {
        sayError(rows.error().message);
        return Settings::kExitFailure;
    }
    std::size_t width = 1;
    for (const auto& row : rows.value()) width = std::max(width, std::to_string(row.second).size());
    for (const auto& [name, count] : rows.value()) {
        const std::string number = std::to_string(count);
        std::cout << std::string(width - number.size(), ' ') << number << "  " << name << '\n';
    }
    std::cout.flush();
    if (!std::cout) {
        sayError("cannot write to standard output");
        return Settings::kExitFailure;
    }
    return Settings::kExitSuccess;
}

}  // namespace

void addLibraryOptions(CLI::App& command, LibraryChoice& choice) {
    addLocationOptions(command, choice);
    checkAfterParsing(command, choice, nullptr);
}

void addLibraryExportOptions(CLI::App& exportCommand, LibraryChoice& choice) {
    addLocationOptions(exportCommand, choice);
    CLI::Option* paths = exportCommand.get_option("PATH");
    CLI::Option* filesFrom = exportCommand.get_option("--files-from");
    paths->required(false);
    for (const char* library : kLibraryOptions) {
        paths->excludes(library);
        filesFrom->excludes(library);
    }
    exportCommand
        .add_option("--album", choice.albums,
                    "Only this album (Shotwell: event, darktable: film roll) and those below it (repeatable)")
        ->type_name("ALBUM");
    exportCommand.add_flag("--no-sub-albums", choice.noSubAlbums, "Only the photos directly in each --album")
        ->needs("--album");
    exportCommand.add_option("--tag", choice.tags, "Only photos with this tag or one below it (repeatable)")
        ->type_name("TAG");
    checkAfterParsing(exportCommand, choice, paths);
}

Foundation::Result<std::unique_ptr<ImageSource::RecordImageSource>> openLibrarySource(
    const LibraryChoice& choice, std::function<void(const std::string&)> warn,
    std::function<void(const std::string&)> waiting) {
    auto library = Settings::openLibrary(chosenOf(choice), std::move(warn), std::move(waiting));
    if (!library) return Foundation::failure(library.error().message);
    const auto selection = Settings::spelledAsInLibrary(*library.value(), selectionOf(choice));
    if (!selection) return Foundation::failure(selection.error().message);
    auto photos = library.value()->openPhotos(selection.value());
    if (!photos) return Foundation::failure(photos.error().message);
    return std::move(photos.value());
}

int listAlbums(const LibraryChoice& choice) {
    return printCounted(choice, [](PhotoLibrary& library) -> LibraryResult<Counted> {
        auto albums = library.albums();
        if (!albums) return albums.error();
        // An album path names that album in every collection, so each path is listed once, its counts added.
        Counted rows;
        std::map<std::string, std::size_t> rowOf;
        for (const ImageSource::AlbumInfo& album : albums.value()) {
            const std::string shown = album.path.empty() ? "/" : album.path;
            const auto [at, added] = rowOf.emplace(shown, rows.size());
            if (added) rows.emplace_back(shown, 0);
            rows[at->second].second += album.photos;
        }
        return rows;
    });
}

int listTags(const LibraryChoice& choice) {
    return printCounted(choice, [](PhotoLibrary& library) -> LibraryResult<Counted> {
        auto tags = library.tags();
        if (!tags) return tags.error();
        Counted rows;
        for (const ImageSource::TagInfo& tag : tags.value()) rows.emplace_back(tag.path, tag.photos);
        return rows;
    });
}

}  // namespace Cli
