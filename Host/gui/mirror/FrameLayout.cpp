// The axis layout: longest paths over the edges for the minimum, then spare room for the stretchable gaps.
#include "mirror/FrameLayout.h"

#include <algorithm>
#include <cmath>

namespace QtMirror {

namespace {

// Turns the fixed frames along one axis into a monotone map from model to widget coordinates. The
// constructor gathers the distinct edges, moves each one far enough for the items that end there,
// then widens some gaps with spare room. The edge and position lists stay parallel, and map and
// place only read them. Edges are found again by exact comparison of doubles, so an item's end
// must be computed by the same expression everywhere.
std::size_t indexOf(const std::vector<double>& edges, double coordinate) {
    return static_cast<std::size_t>(std::lower_bound(edges.begin(), edges.end(), coordinate) - edges.begin());
}

}  // namespace

AxisLayout::AxisLayout(const std::vector<Item>& items, double extent, double available) {
    mEdges = {0.0, std::max(0.0, extent)};
    for (const Item& item : items) {
        mEdges.push_back(item.start);
        mEdges.push_back(item.start + std::max(0.0, item.length));
    }
    std::sort(mEdges.begin(), mEdges.end());
    mEdges.erase(std::unique(mEdges.begin(), mEdges.end()), mEdges.end());
    const std::size_t count = mEdges.size();

    // The least position of each edge: edges are already in order, so one pass finds the longest paths.
    std::vector<std::vector<std::pair<std::size_t, double>>> ending(count);  // (start edge, needed)
    std::vector<int> fixedCover(count, 0), stretchCover(count, 0);          // per gap k: edges k..k+1
    for (const Item& item : items) {
        const std::size_t from = indexOf(mEdges, item.start);
        const std::size_t to = indexOf(mEdges, item.start + std::max(0.0, item.length));
        // An item counts only at its far edge. With 0..50 needing 80 and 60..100 needing 40, the
        // edges 0, 50, 60, 100 land at 0, 80, 90, 130.
        ending[to].emplace_back(from, std::max(item.needed, item.length));
        for (std::size_t k = from; k < to; ++k) ++(item.stretches ? stretchCover : fixedCover)[k];
    }
    mPositions.assign(count, 0.0);
    mPositions[0] = mEdges[0];
    for (std::size_t k = 1; k < count; ++k) {
        double position = mPositions[k - 1] + (mEdges[k] - mEdges[k - 1]);
        for (const auto& [from, needed] : ending[k]) position = std::max(position, mPositions[from] + needed);
        mPositions[k] = position;
    }
    mMinimum = mPositions.back();

    const double spare = available - mMinimum;
    // Written as a negation so that a NaN also keeps the minimum layout.
    if (!(spare > 0)) return;
    double stretchable = 0;
    for (std::size_t k = 0; k + 1 < count; ++k) {
        if (stretchCover[k] > 0 && fixedCover[k] == 0) stretchable += mEdges[k + 1] - mEdges[k];
    }
    if (!(stretchable > 0)) return;  // the spare room stays after the last edge
    double added = 0;
    for (std::size_t k = 0; k + 1 < count; ++k) {
        // Shift the edge before adding its own gap's share, since a gap's growth moves only the
        // edges after it. A spare 30 over stretchable gaps of 20 and 40 adds 10, then 20.
        mPositions[k] += added;
        if (stretchCover[k] > 0 && fixedCover[k] == 0) added += spare * (mEdges[k + 1] - mEdges[k]) / stretchable;
    }
    mPositions.back() += added;
}

double AxisLayout::map(double coordinate) const {
    // Outside the edges the map keeps slope 1, so distances there stay as in the model.
    if (coordinate <= mEdges.front()) return mPositions.front() + (coordinate - mEdges.front());
    if (coordinate >= mEdges.back()) return mPositions.back() + (coordinate - mEdges.back());
    const std::size_t k = indexOf(mEdges, coordinate);
    if (mEdges[k] == coordinate) return mPositions[k];
    const double fraction = (coordinate - mEdges[k - 1]) / (mEdges[k] - mEdges[k - 1]);
    return mPositions[k - 1] + fraction * (mPositions[k] - mPositions[k - 1]);
}

std::pair<double, double> AxisLayout::place(const Item& item) const {
    const double start = map(item.start);
    // The length is the difference of two mapped ends, so items that share an edge still meet
    // there.
    return {start, map(item.start + std::max(0.0, item.length)) - start};
}

}  // namespace QtMirror
