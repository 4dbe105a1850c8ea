// The axis layout: what grows when a widget needs more than its frame, and where spare room goes.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "mirror/FrameLayout.h"

namespace {

using QtMirror::AxisLayout;
using Item = AxisLayout::Item;
using Span = std::pair<double, double>;

// The settings view across: two tables of 210 with a column of 80 between them, in 560.
const Item kLeftTable{20, 210, 210, true};
// The numbers are the start, the width in the model, the width needed, and whether the item may
// stretch. This table ends at 540, which leaves a margin of 20 in the 560.
const Item kRightTable{330, 210, 210, true};
// The button always stands at 240 with 80 in the model. button(100) is therefore 20 short, which
// raises the minimum from 560 to 580.
Item button(double needed) { return {240, 80, needed, false}; }

TEST(AxisLayoutTest, PlacesItemsWhereTheyNeedAndGivesSpareRoomToStretchableGaps) {
    struct Case {
        const char* what;
        std::vector<Item> items;
        double extent;
        double available;
        double minimum;
        std::vector<Span> placed;  // one per item, in order
    };
    // With 660 available, the 100 to spare gives each table 50: the left one grows to 260, the
    // button moves from 240 to 290, and the right table starts at 380. In the shortfall case the
    // second item needs 60 but has 20. The missing 40 widens the gap from 50 to 70, which the
    // first item covers too, so that one grows from 100 to 140.
    const Case cases[] = {
        {"everything fits: the model's frames", {kLeftTable, button(80), kRightTable}, 560, 560, 560,
         {{20, 210}, {240, 80}, {330, 210}}},
        {"a wider button pushes what stands after it", {kLeftTable, button(100), kRightTable}, 560, 0, 580,
         {{20, 210}, {240, 100}, {350, 210}}},
        {"spare room goes to the tables, half each; the button moves and keeps its width",
         {kLeftTable, button(80), kRightTable}, 560, 660, 560, {{20, 260}, {290, 80}, {380, 260}}},
        {"less than the minimum is the minimum", {kLeftTable, button(100), kRightTable}, 560, 300, 580,
         {{20, 210}, {240, 100}, {350, 210}}},
        {"a fixed item over a table keeps the gaps it covers", {{20, 100, 100, true}, {20, 50, 50, false}}, 120,
         170, 120, {{20, 150}, {20, 50}}},
        {"without stretchable gaps spare room stays after the last edge", {button(80)}, 560, 600, 560, {{240, 80}}},
        {"a shortfall goes into the gap before the far edge", {{0, 100, 100, true}, {50, 20, 60, false}}, 100, 0,
         140, {{0, 140}, {50, 60}}},
        {"buttons in one column share the width the widest needs", {{240, 80, 100, false}, {240, 80, 70, false}},
         560, 0, 580, {{240, 100}, {240, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AxisLayout layout(c.items, c.extent, c.available);
        EXPECT_DOUBLE_EQ(layout.minimum(), c.minimum);
        // The loop below indexes both lists with one counter, so a case with a missing span must
        // stop here.
        ASSERT_EQ(c.items.size(), c.placed.size());
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            const Span placed = layout.place(c.items[i]);
            EXPECT_DOUBLE_EQ(placed.first, c.placed[i].first) << "item " << i;
            EXPECT_DOUBLE_EQ(placed.second, c.placed[i].second) << "item " << i;
        }
    }
}

}  // namespace
