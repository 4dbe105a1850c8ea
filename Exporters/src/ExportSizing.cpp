// Export size estimate from a sample of the Records.
#include "ExportSizing.h"

#include <algorithm>

namespace scribant::detail {

namespace {
// Text forms of numbers and dates stay below this; a date with its offset takes 25 bytes.
constexpr std::size_t kNonTextLength = 25;
// Enough Records to see the typical line without reading every value of a large list.
constexpr std::size_t kSampleSize = 256;
}  // namespace

std::size_t EstimatedLength(const Foundation::RecordList& records, Overhead overhead) {
    const std::size_t sampled = std::min(records.size(), kSampleSize);
    std::size_t length = 0;
    for (std::size_t i = 0; i < sampled; ++i) {
        length += overhead.perRecord;
        for (const auto& entry : records[i]) {
            const std::string* text = entry.second.text();
            length += overhead.perValue + (text != nullptr ? text->size() : kNonTextLength);
        }
    }
    if (sampled == records.size()) return length;
    // A little headroom over the average keeps a slightly longer tail from doubling the buffer.
    return length / sampled * records.size() / 8 * 9;
}

}  // namespace scribant::detail
