// Nearest names by the optimal string alignment distance over case-folded code points.
#include "Settings/NearestName.h"

#include <algorithm>
#include <limits>

#include "Foundation/UTF8.h"

namespace Settings {

// Counts the edits between two names and picks the candidate with the fewest. nearestName measures
// every candidate with editDistance, then drops the best one if it is too far from what was
// wanted.
std::size_t editDistance(std::string_view a, std::string_view b) {
    const std::u32string s = Foundation::UTF8::caseFolded(a), t = Foundation::UTF8::caseFolded(b);
    // Three rows suffice: a swap looks two rows back.
    std::vector<std::size_t> before(t.size() + 1), previous(t.size() + 1), current(t.size() + 1);
    for (std::size_t j = 0; j <= t.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= s.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= t.size(); ++j) {
            const std::size_t replace = previous[j - 1] + (s[i - 1] == t[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, replace});
            // Two neighbours swapped cost one edit: "ab" to "ba" gives 1, not the 2 of separate
            // replacements.
            if (i > 1 && j > 1 && s[i - 1] == t[j - 2] && s[i - 2] == t[j - 1])
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        // After both swaps previous holds the finished row and before the one above it, so the
        // result is read from previous.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[t.size()];
}

std::optional<std::string> nearestName(std::string_view wanted, const std::vector<std::string>& candidates) {
    // One edit is allowed up to five characters, two from six to eight.
    const std::size_t allowed = std::max<std::size_t>(1, Foundation::UTF8::caseFolded(wanted).size() / 3);
    std::size_t best = std::numeric_limits<std::size_t>::max();
    const std::string* nearest = nullptr;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = editDistance(wanted, candidate);
        // Being strict, this keeps the earlier of two equally near candidates.
        if (distance < best) {
            best = distance;
            nearest = &candidate;
        }
    }
    if (nearest == nullptr || best > allowed) return std::nullopt;
    return *nearest;
}

}  // namespace Settings
