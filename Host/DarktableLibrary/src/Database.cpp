// The library's files, opened as darktable's.
#include "Database.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace DarktableLibrary {

// Sets up lock-free reading of library.db and later joins data.db to it, turning the reader's
// errors into LibraryError kinds. open must come first, since attachData works on the reader that
// open stored in mFiles. Reads made after a successful attachData can name tables of both files,
// as main and data.
Result<std::unique_ptr<Database>> Database::open(const std::filesystem::path& library, std::chrono::milliseconds patience,
                                                 std::function<void(const std::string&)> waiting) {
    SqliteReader::Options options;
    options.application = "darktable";
    options.patience = patience;
    options.waiting = std::move(waiting);
    options.lockFree = true;
    auto files = SqliteReader::open(library, std::move(options));
    if (!files) return files.error();
    return std::unique_ptr<Database>(new Database(std::move(files.value())));
}

Foundation::Result<void, LibraryError> Database::attachData(const std::filesystem::path& data, const std::string& where) {
    struct stat facts {};
    // Checked before attaching so that a missing file gets a message explaining what data.db is
    // for; other stat failures, such as a denied folder, report the system's text.
    if (::stat(data.c_str(), &facts) != 0)
        return LibraryError{LibraryError::Kind::CannotOpen,
                            where + ": " + (errno == ENOENT ? "its data.db (" + data.string() +
                                                                  ") is missing; darktable keeps the library's tags there"
                                                            : std::string(std::strerror(errno)))};
    if (!S_ISREG(facts.st_mode)) return LibraryError{LibraryError::Kind::NotALibrary, data.string() + ": not a file"};
    // A file that is no database becomes NotALibrary, while other attach failures become
    // CannotOpen with the reader's message.
    const auto attached = mFiles->attach(data, "data");
    if (attached) return {};
    if (attached.error().kind == QueryError::Kind::NotADatabase)
        return LibraryError{LibraryError::Kind::NotALibrary, data.string() + ": not darktable's data.db (not a database)"};
    return LibraryError{LibraryError::Kind::CannotOpen, data.string() + ": " + attached.error().message};
}

}  // namespace DarktableLibrary
