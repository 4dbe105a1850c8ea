// A first guess at the size of an export, so that the output buffer grows once at most.
#pragma once

#include <cstddef>

#include "Foundation/ByteBuffer.h"
#include "Foundation/Value.h"

namespace scribant::detail {

/// Bytes of markup around each Record and each value, beside the values' own text.
struct Overhead {
    std::size_t perRecord;
    std::size_t perValue;
};

/// The most that a guess asks for; a larger export grows past it as it is written.
inline constexpr std::size_t kMostReserved = std::size_t{256} << 20;

/// Measures a sample of Records spread over the list and scales it to the whole list. A Record far
/// longer than the others of the sample counts as only a few times a typical one, so that one long
/// text cannot make the guess absurd; the guess is at most kMostReserved.
std::size_t EstimatedLength(const Foundation::RecordList& records, Overhead overhead);

/// Reserves room for length more bytes when memory allows it; otherwise out grows as it is written.
void ReserveIfPossible(Foundation::ByteBuffer& out, std::size_t length);

}  // namespace scribant::detail
