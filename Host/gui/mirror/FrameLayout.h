// Frame layout: the model's fixed frames stretched so that every widget gets the room it needs.
#pragma once

#include <vector>

namespace QtMirror {

/// One axis of a container's layout. The model places subviews at fixed frames sized for one
/// language; widgets may need more (a longer title), and the container may be given more than its
/// frames span. Model coordinates map onto widget coordinates by a monotone, piecewise-linear map
/// whose breakpoints are the subviews' edges:
/// - every gap between two neighbouring edges keeps at least its model length;
/// - every subview spans at least the room it needs, the shortfall going into the gaps nearest its
///   far edge (what stands after it moves on, as text that grows would push it);
/// - spare room goes to the gaps that only stretchable subviews cover (a table, a label), shared in
///   proportion to their lengths; where there are none it stays after the last edge.
class AxisLayout {
public:
    struct Item {
        double start = 0;      ///< the subview's near edge in the model
        double length = 0;     ///< its length in the model
        double needed = 0;     ///< the length its widget needs (at least length is kept)
        bool stretches = false;  ///< whether the gaps it spans may take spare room
    };

    /// Lays items out in a container whose model length is extent, given available room (the
    /// minimum is used when available is less).
    AxisLayout(const std::vector<Item>& items, double extent, double available);

    /// The least room that holds every item as it needs.
    double minimum() const { return mMinimum; }
    /// Where the model coordinate lands.
    double map(double coordinate) const;
    /// The item's near edge and length: it fills its span, so buttons in one column share the width
    /// that the widest of them needs.
    std::pair<double, double> place(const Item& item) const;

private:
    std::vector<double> mEdges;      // model coordinates, ascending
    std::vector<double> mPositions;  // where each edge lands
    double mMinimum = 0;
};

}  // namespace QtMirror
