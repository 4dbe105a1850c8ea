// Running out of memory while an export builds its bytes answers none, as a buffer that cannot be made does.
#pragma once

#include <new>
#include <optional>
#include <string_view>

#include "Foundation/ByteBuffer.h"
#include "Foundation/Log.h"

namespace scribant::detail {

/// The bytes that build makes, or none when memory runs out on the way; failure, when not empty, is
/// then logged as the export's one message.
template <class Build>
std::optional<Foundation::ByteBuffer> NoneWhenMemoryRunsOut(Build&& build, std::string_view failure = {}) {
    try {
        return build();
    } catch (const std::bad_alloc&) {
    }
    // Outside the handler: what the build held is free again by now, so the message can be made.
    try {
        if (!failure.empty()) Foundation::Log(failure);
    } catch (const std::bad_alloc&) {
    }
    return std::nullopt;
}

}  // namespace scribant::detail
