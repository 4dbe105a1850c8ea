// Library locations: server descriptors, passwords from files and the environment, how messages name them.
#include "DigikamLibrary/LibraryLocation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace DigikamLibrary {
namespace {

// Reads and writes the text that says where a library is: a server descriptor when the argument
// starts with one of these schemes, else the path of a SQLite library. locationFromArgument makes
// that choice, parseServerDescriptor takes a server's parts from the text, and describe turns a
// location back into text for messages. The password travels apart from all this: a descriptor
// that holds one is refused, withPassword adds it afterwards from a file or an environment
// variable, and describe leaves it out.
constexpr std::string_view kSchemes[] = {"mysql://", "mariadb://"};

// A broken escape fails the whole text instead of being kept as it stands, so a mistyped
// descriptor is reported rather than naming another user or database.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        unsigned value = 0;
        // Both digits must exist: in "a%4" the escape starts at 1, and 1 + 2 reaches the size of
        // 3.
        if (i + 2 >= text.size()) return std::nullopt;
        const auto [end, problem] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        if (problem != std::errc() || end != text.data() + i + 3) return std::nullopt;
        decoded += static_cast<char>(value);
        i += 2;
    }
    return decoded;
}

LibraryError badDescriptor(std::string_view descriptor, const std::string& reason) {
    return {LibraryError::Kind::BadDescriptor, std::string(descriptor) + ": " + reason};
}

// The connector takes C strings: a NUL would cut the part short, and another user or database be opened.
std::optional<std::string> partWithNul(const ServerLocation& location) {
    // The password is not among these parts, as the descriptor cannot set it; readPasswordFile
    // makes the same check for its own.
    const std::pair<const char*, const std::string*> parts[] = {
        {"user", &location.user}, {"host", &location.host}, {"database", &location.database},
        {"socket path", &location.socket}};
    for (const auto& [name, value] : parts)
        if (value->find('\0') != std::string::npos) return std::string(name);
    return std::nullopt;
}

// A password file is a small regular file: a folder, a device or a pipe reads as no password, or
// without end.
constexpr std::size_t kMaxPasswordFileBytes = 4096;

std::string percentEncoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    // The bytes must be unsigned: as a signed char, a UTF-8 byte would be negative, pass the c <=
    // ' ' test and index kHex out of range. A space, 0x20, becomes "%20".
    for (unsigned char c : text) {
        if (c == '%' || c == '@' || c == '/' || c == ':' || c == '?' || c <= ' ') {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        } else {
            encoded += static_cast<char>(c);
        }
    }
    return encoded;
}

}  // namespace

Result<ServerLocation> parseServerDescriptor(std::string_view descriptor) {
    std::string_view rest;
    for (auto scheme : kSchemes)
        if (descriptor.starts_with(scheme)) rest = descriptor.substr(scheme.size());
    if (rest.data() == nullptr) return badDescriptor(descriptor, "not a mysql:// descriptor");

    ServerLocation location;
    std::string_view query;
    // The options are cut off first, so that an '@' or '/' in a socket path is not taken for the
    // end of the user or the host.
    if (const auto mark = rest.find('?'); mark != std::string_view::npos) {
        query = rest.substr(mark + 1);
        rest = rest.substr(0, mark);
    }
    // The last '@' ends the user, so "a@b@host/photos" has the user "a@b".
    const auto at = rest.rfind('@');
    if (at == std::string_view::npos) return badDescriptor(descriptor, "no user (mysql://user@host/database)");
    const std::string_view user = rest.substr(0, at);
    // This looks at the text before decoding, so a user name with a colon of its own can still be
    // given, with the colon written as "%3A".
    if (const auto colon = user.find(':'); colon != std::string_view::npos)
        // The message leaves the password out.
        return LibraryError{LibraryError::Kind::BadDescriptor,
                            "mysql://" + std::string(user.substr(0, colon)) +
                                "@…: a password does not belong in the descriptor; give it in a file or the environment"};
    rest = rest.substr(at + 1);

    const auto slash = rest.find('/');
    if (slash == std::string_view::npos || slash + 1 == rest.size())
        return badDescriptor(descriptor, "no database (mysql://user@host/database)");
    std::string_view hostPort = rest.substr(0, slash);
    const std::string_view database = rest.substr(slash + 1);
    if (const auto colon = hostPort.rfind(':'); colon != std::string_view::npos) {
        const std::string_view port = hostPort.substr(colon + 1);
        unsigned value = 0;
        const auto [end, problem] = std::from_chars(port.data(), port.data() + port.size(), value);
        // The end check refuses "33x", where parsing stops early, and the range check keeps the
        // cast to 16 bits from wrapping.
        if (port.empty() || problem != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
            return badDescriptor(descriptor, "the port is not a number from 1 to 65535");
        location.port = static_cast<std::uint16_t>(value);
        hostPort = hostPort.substr(0, colon);
    }

    // The parts are decoded only once they are separated, so a "%2F" in the database name does not
    // act as a separator.
    const auto decodedUser = percentDecoded(user);
    const auto decodedHost = percentDecoded(hostPort);
    const auto decodedDatabase = percentDecoded(database);
    if (!decodedUser || !decodedHost || !decodedDatabase)
        return badDescriptor(descriptor, "a broken %-escape");
    if (decodedUser->empty()) return badDescriptor(descriptor, "no user (mysql://user@host/database)");
    location.user = *decodedUser;
    if (!decodedHost->empty()) location.host = *decodedHost;
    location.database = *decodedDatabase;

    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const auto equals = item.find('=');
        const std::string_view key = item.substr(0, equals);
        // Without '=' the key is the whole item, which the message then quotes. An empty item, as
        // "&&" makes, is refused too.
        if (key != "socket" || equals == std::string_view::npos)
            return badDescriptor(descriptor, "unknown option \"" + std::string(key) + "\" (only socket=PATH)");
        const auto socket = percentDecoded(item.substr(equals + 1));
        if (!socket || socket->empty()) return badDescriptor(descriptor, "socket=PATH needs a path");
        // When the option is repeated, the last one counts.
        location.socket = *socket;
    }
    if (const auto part = partWithNul(location))
        return badDescriptor(descriptor, "the " + *part + " holds a NUL byte (%00)");
    return location;
}

Result<LibraryLocation> locationFromArgument(std::string_view argument) {
    for (auto scheme : kSchemes)
        if (argument.starts_with(scheme)) {
            auto server = parseServerDescriptor(argument);
            if (!server) return server.error();
            return LibraryLocation(std::move(server.value()));
        }
    // Nothing is checked here: any text without a known scheme is taken as a path, whether or not
    // it exists.
    return LibraryLocation(SqliteLocation{std::filesystem::path(argument)});
}

Result<std::string> readPasswordFile(const std::filesystem::path& path) {
    auto refused = [&](const std::string& reason) {
        return LibraryError{LibraryError::Kind::CannotOpen, path.string() + ": " + reason};
    };
    // Without O_NONBLOCK, opening a pipe would wait for a writer before the check below refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return refused(std::strerror(errno));
    struct stat facts {};
    std::string bytes;
    // Errors are noted in failure instead of returned, so that the descriptor is closed on each
    // path from here. errno is saved at once because close may change it.
    int failure = ::fstat(fd, &facts) == 0 ? 0 : errno;
    if (failure == 0 && S_ISREG(facts.st_mode)) {
        // One byte more than a password file may hold tells a longer file.
        bytes.resize(kMaxPasswordFileBytes + 1);
        std::size_t got = 0;
        // A read may return fewer bytes than asked for, so it repeats until the end of the file
        // (0), an error or a full buffer.
        while (got < bytes.size()) {
            const ssize_t read = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (read < 0 && errno == EINTR) continue;
            if (read < 0) failure = errno;
            if (read <= 0) break;
            got += static_cast<std::size_t>(read);
        }
        bytes.resize(got);
    }
    ::close(fd);
    // This must come before the type checks: after a failed fstat facts is still zeroed, and the
    // file would be reported as not a regular one.
    if (failure != 0) return refused(std::strerror(failure));
    if (S_ISDIR(facts.st_mode)) return refused("a folder, not a password file");
    if (!S_ISREG(facts.st_mode)) return refused("not a regular file; a password is read only from one");
    // The limit is on the whole file, however short its first line: 4096 bytes pass, 4097 do not.
    if (bytes.size() > kMaxPasswordFileBytes)
        return refused("larger than " + std::to_string(kMaxPasswordFileBytes) +
                       " bytes; a password file holds the password on its first line");
    // Without a newline the whole content is the password, and an empty file gives an empty one.
    // One '\r' is dropped, so a file with CRLF line ends works as well.
    std::string password = bytes.substr(0, bytes.find('\n'));
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.find('\0') != std::string::npos)
        return refused("the password holds a NUL byte, which the server could not be given");
    return password;
}

// A variable that is set but empty gives an empty string, not nullopt. The text is copied because
// a later change of the environment may overwrite getenv's storage.
std::optional<std::string> passwordFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

Result<ServerLocation> withPassword(ServerLocation server, const std::optional<std::filesystem::path>& passwordFile,
                                    const char* variable) {
    // A given file decides alone: if it cannot be read, that is an error, and the variable is not
    // tried. Without a file, an unset variable means an empty password.
    if (passwordFile) {
        auto password = readPasswordFile(*passwordFile);
        if (!password) return password.error();
        server.password = std::move(password.value());
    } else {
        server.password = passwordFromEnvironment(variable).value_or("");
    }
    return server;
}

std::string describe(const LibraryLocation& location) {
    if (const auto* file = std::get_if<SqliteLocation>(&location)) return file->path.string();
    const auto& server = std::get<ServerLocation>(location);
    std::string text = "mysql://" + percentEncoded(server.user) + "@";
    if (server.socket.empty()) {
        text += percentEncoded(server.host);
        if (server.port != 0) text += ":" + std::to_string(server.port);
    } else {
        text += "localhost";
    }
    text += "/" + percentEncoded(server.database);
    if (!server.socket.empty()) text += "?socket=" + server.socket;
    return text;
}

}  // namespace DigikamLibrary
