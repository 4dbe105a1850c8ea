// The version of the interfaces the host and an export plug-in share.
#pragma once

#include <cstdint>

namespace ExportHost {

/// Goes up with every change to a class of ExportHost (its layout or its virtual operations): the
/// host calls straight into the plug-in's virtual tables, which carry standard-library types, so both
/// sides must be built from the same interfaces. The build writes it into the plug-in's Info.plist.
inline constexpr std::int32_t kInterfaceVersion = 4;

/// The Info.plist key (an integer) that says which interface version a plug-in was built for.
inline constexpr const char* kInterfaceVersionKey = "ExportHostInterfaceVersion";

}  // namespace ExportHost
