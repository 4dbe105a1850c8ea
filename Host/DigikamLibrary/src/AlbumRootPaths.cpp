// Album root folders: the identifier's query items, and the mount table for volumes named by UUID or label.
#include "AlbumRootPaths.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

namespace DigikamLibrary {
namespace {

// Turns a stored collection identifier into a folder path on this machine. albumRootFolder splits
// the identifier into a scheme and decoded key/value items, then either takes a path straight from
// those items or goes by a volume's UUID or label. In the second case the name is matched to a
// link in the disk folder, the link's device number is looked up in the mount table, and the
// specific path is appended to the mount point found. No state is kept between calls, so a volume
// attached later is found by the next call.
struct QueryItem {
    std::string key;
    std::string value;
};

// Undoes escapes of the form <intro><digits in base>: "%2F" (URLs), "\x20" (udev), "\040" (mountinfo).
std::string decodedEscapes(std::string_view text, std::string_view intro, int base, std::size_t digits) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape counts only when its digits all lie within the text; a cut-off "%2" at the end
        // is copied as it stands.
        if (text.substr(i).starts_with(intro) && i + intro.size() + digits <= text.size()) {
            const char* start = text.data() + i + intro.size();
            unsigned value = 0;
            const auto [end, problem] = std::from_chars(start, start + digits, value, base);
            // All the digits must parse and the value must fit one byte: "%2G" stops after one
            // digit and "\400" in base 8 is 256, so both stay as text.
            if (problem == std::errc() && end == start + digits && value < 256) {
                decoded += static_cast<char>(value);
                // The loop's own ++i takes the last step: for "%2F" i moves by 2 here and by 1
                // there.
                i += intro.size() + digits - 1;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

// digiKam writes identifiers with QUrl: "scheme:?key=value&key=value", values percent-encoded.
std::optional<std::pair<std::string, std::vector<QueryItem>>> splitIdentifier(std::string_view identifier) {
    const auto colon = identifier.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string scheme(identifier.substr(0, colon));
    std::string_view rest = identifier.substr(colon + 1);
    if (!rest.starts_with('?')) return std::nullopt;
    rest.remove_prefix(1);
    std::vector<QueryItem> items;
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view item = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        const auto equals = item.find('=');
        // An item without '=' is skipped rather than failing the whole identifier, and so is the
        // empty one between two '&'.
        if (equals == std::string_view::npos) continue;
        // Decoding comes after the split, so an escaped separator stays part of its value:
        // "path=/a%26b" gives "/a&b", not two items.
        items.push_back({decodedEscapes(item.substr(0, equals), "%", 16, 2),
                         decodedEscapes(item.substr(equals + 1), "%", 16, 2)});
    }
    return std::make_pair(std::move(scheme), std::move(items));
}

// The first of several equal keys wins. The pointer leads into items, so it is good only while
// that vector lives unchanged; null tells a missing key from an empty value.
const std::string* valueOf(const std::vector<QueryItem>& items, std::string_view key) {
    for (const auto& item : items)
        if (item.key == key) return &item.value;
    return nullptr;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// udev names links by label with "\x20"-style escapes; UUIDs are compared ignoring case, as digiKam does.
std::optional<dev_t> deviceNamed(const std::filesystem::path& folder, std::string_view name, bool ignoreCase) {
    // With an error code, a folder that cannot be opened gives an end iterator instead of an
    // exception, so a missing by-uuid or by-label reads as "no such device".
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(folder, failed)) {
        const std::string linkName = entry.path().filename().string();
        const std::string unescaped = ignoreCase ? linkName : decodedEscapes(linkName, "\\x", 16, 2);
        if (ignoreCase ? !sameIgnoringCase(unescaped, name) : unescaped != name) continue;
        // The node's device number is what the mount table lists; any device node will do.
        struct stat facts {};
        // stat follows the link, so these facts are the device node's; a dangling link fails here
        // and the search goes on.
        if (::stat(entry.path().c_str(), &facts) == 0 && (S_ISBLK(facts.st_mode) || S_ISCHR(facts.st_mode)))
            return facts.st_rdev;
    }
    return std::nullopt;
}

// The mount point of the file system on device, mounted from its top (not a bind mount of a folder).
std::optional<std::string> mountPointOf(dev_t device, const std::filesystem::path& mountInfo) {
    std::ifstream table(mountInfo);
    // The table's third field has this form in decimal, such as "8:1".
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::string line;
    while (std::getline(table, line)) {
        // Splitting at blanks is sound because a space within a path is written as "\040" in the
        // table; the mount point is decoded only after the split.
        std::istringstream fields(line);
        std::string id, parent, numbers, root, mountPoint;
        if (!(fields >> id >> parent >> numbers >> root >> mountPoint)) continue;
        if (numbers == wanted && root == "/") return decodedEscapes(mountPoint, "\\", 8, 3);
    }
    return std::nullopt;
}

// Exactly one slash is put between the two parts and trailing ones are dropped: "/mnt/disk/" and
// "Photos/" give "/mnt/disk/Photos". A mount point of "/" is first stripped to nothing, so that
// "/Photos" does not become "//Photos".
std::string joined(const std::string& mountPoint, std::string_view specificPath) {
    if (specificPath.empty() || specificPath == "/") return mountPoint;
    std::string folder = mountPoint;
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    if (!specificPath.starts_with('/')) folder += '/';
    folder += specificPath;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

Foundation::Result<std::string> albumRootFolder(std::string_view identifier, std::string_view specificPath,
                                                const VolumeTables& tables) {
    using Foundation::failure;
    const auto parsed = splitIdentifier(identifier);
    if (!parsed) return failure("an identifier digiKam does not write");
    const auto& [scheme, items] = *parsed;

    if (scheme == "networkshareid") {
        const std::string* first = nullptr;
        for (const auto& item : items) {
            if (item.key != "mountpath") continue;
            if (!first) first = &item.value;
            std::error_code failed;
            // A path that cannot be examined counts as no folder here, and the next one is tried.
            if (std::filesystem::is_directory(item.value, failed)) return item.value;
        }
        if (first) return *first;
        return failure("a network share without a mount path");
    }
    if (scheme != "volumeid") return failure("an identifier digiKam does not write");

    // The order of these tests is the precedence when several keys are present: path, mountpath,
    // uuid, label. A UUID that finds no device does not fall back to the label.
    if (const auto* path = valueOf(items, "path")) return *path;
    if (const auto* mountPath = valueOf(items, "mountpath")) return joined(*mountPath, specificPath);
    std::optional<dev_t> device;
    std::string volume;
    if (const auto* uuid = valueOf(items, "uuid")) {
        device = deviceNamed(tables.diskLinks / "by-uuid", *uuid, true);
        volume = "the volume with UUID " + *uuid;
    } else if (const auto* label = valueOf(items, "label")) {
        device = deviceNamed(tables.diskLinks / "by-label", *label, false);
        volume = "the volume labelled \"" + *label + "\"";
    } else {
        return failure("an identifier digiKam does not write");
    }
    if (!device) return failure(volume + " is not attached");
    const auto mountPoint = mountPointOf(*device, tables.mountInfo);
    // The device exists, but no line of the table shows it mounted from its top.
    if (!mountPoint) return failure(volume + " is not mounted");
    return joined(*mountPoint, specificPath);
}

}  // namespace DigikamLibrary
