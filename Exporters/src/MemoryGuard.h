// Running out of memory while an export builds its bytes answers none, as a buffer that cannot be made does.
#pragma once

#include <new>
#include <optional>

#include "Foundation/ByteBuffer.h"

namespace scribant::detail {

/// The bytes that build makes, or none when memory runs out on the way.
template <class Build>
std::optional<Foundation::ByteBuffer> NoneWhenMemoryRunsOut(Build&& build) {
    try {
        return build();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace scribant::detail
