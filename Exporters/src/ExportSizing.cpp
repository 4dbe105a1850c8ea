// Export size estimate from a sample of the Records.
#include "ExportSizing.h"

#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>

namespace scribant::detail {

namespace {
// Text forms of numbers and dates stay below this; a date with its offset takes 25 bytes.
constexpr std::size_t kNonTextLength = 25;
// Enough Records to see the typical line without reading every value of a large list.
constexpr std::size_t kSampleSize = 256;
// How many typical Records one Record of the sample may count for at most.
constexpr std::size_t kMostTypical = 8;

std::size_t RecordLength(const Foundation::Record& record, Overhead overhead) {
    std::size_t length = overhead.perRecord;
    for (const auto& entry : record) {
        const std::string* text = entry.second.text();
        length += overhead.perValue + (text != nullptr ? text->size() : kNonTextLength);
    }
    return length;
}
}  // namespace

std::size_t EstimatedLength(const Foundation::RecordList& records, Overhead overhead) {
    const std::size_t count = records.size();
    const std::size_t sampled = std::min(count, kSampleSize);
    if (sampled == count) {
        std::size_t length = 0;
        for (const Foundation::Record& record : records) length += RecordLength(record, overhead);
        return std::min(length, kMostReserved);
    }
    std::array<std::size_t, kSampleSize> lengths{};
    for (std::size_t i = 0; i < sampled; ++i) lengths[i] = RecordLength(records[i * count / sampled], overhead);
    std::array<std::size_t, kSampleSize> sorted = lengths;
    std::nth_element(sorted.begin(), sorted.begin() + sampled / 2, sorted.begin() + sampled);
    const std::size_t longest = kMostTypical * sorted[sampled / 2];
    std::size_t length = 0;
    for (std::size_t i = 0; i < sampled; ++i) length += std::min(lengths[i], longest);
    // A little headroom over the average keeps a slightly longer tail from doubling the buffer.
    const std::size_t average = length / sampled / 8 * 9 + 1;
    return count > kMostReserved / average ? kMostReserved : average * count;
}

void ReserveIfPossible(Foundation::ByteBuffer& out, std::size_t length) {
    try {
        out.reserve(out.length() + length);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}

}  // namespace scribant::detail
