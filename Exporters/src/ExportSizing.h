// A first guess at the size of an export, so that the output buffer grows once at most.
#pragma once

#include <cstddef>

#include "Foundation/Value.h"

namespace scribant::detail {

/// Bytes of markup around each Record and each value, beside the values' own text.
struct Overhead {
    std::size_t perRecord;
    std::size_t perValue;
};

/// Measures a sample of the list's Records and scales it to the whole list.
std::size_t EstimatedLength(const Foundation::RecordList& records, Overhead overhead);

}  // namespace scribant::detail
