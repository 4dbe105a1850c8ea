// How a front end ends: its exit status, why it stopped, and the closing line of an export.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Settings {

/// The exit status of both front ends.
enum ExitStatus : int {
    kExitSuccess = 0,
    kExitFailure = 1,  ///< nothing was written
    kExitUsage = 2,    ///< the options were malformed or named what the plug-in does not offer
};

/// Why a front end stops before exporting: the status to end with and what to tell the user.
struct Failure {
    ExitStatus status = kExitFailure;
    std::string message;
};

/// "Exported 1 photo to /home/me/Gleanery.csv", "Exported 7 photos to standard output".
std::string closingLine(std::int32_t photoCount, std::string_view destination);

}  // namespace Settings
