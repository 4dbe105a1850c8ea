// Where a digiKam collection (an album root) is on this machine, from the identifier digiKam stores.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "Foundation/Result.h"

namespace DigikamLibrary {

/// Where volumes are looked up; tests point these at their own files.
struct VolumeTables {
    std::filesystem::path diskLinks = "/dev/disk";            ///< holds by-uuid/ and by-label/
    std::filesystem::path mountInfo = "/proc/self/mountinfo";
};

/// The collection's folder for digiKam's identifier and specific path:
///   "volumeid:?uuid=U" / "volumeid:?label=L" / "volumeid:?mountpath=M": the volume's mount point
///   followed by the specific path (the folder on that volume);
///   "volumeid:?path=P": P itself; "networkshareid:?mountpath=M[&mountpath=…]": the first M that is a
///   folder, else the first M.
/// Fails, saying why, when the volume is not mounted or the identifier is not one of these.
Foundation::Result<std::string> albumRootFolder(std::string_view identifier, std::string_view specificPath,
                                                const VolumeTables& tables);

}  // namespace DigikamLibrary
