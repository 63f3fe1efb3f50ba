// The draw order of a canvas's renderables against a brute-force walk of the
// ordering rules (Support/DepthSortReference.h), on random layouts and on the
// rules' edge cases.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Runtime/UI/UIDepthSort.h"
#include "Tests/UI/Support/DepthSortReference.h"
#include "Tests/UI/Support/UITestData.h"

using UI::RenderableUIInstruction;
using uitest::MakeRenderable;

namespace
{
using uitest::ReferenceDepths;
using uitest::ReferenceOrder;

std::vector<int> SortedOrder(std::vector<RenderableUIInstruction> list)
{
    for (size_t i = 0; i < list.size(); ++i)
        list[i].index = static_cast<int32_t>(i);
    std::vector<RenderableUIInstruction> out(list.size());
    UI::SortForBatching(list.data(), static_cast<int>(list.size()), out.data());
    std::vector<int> order;
    for (const RenderableUIInstruction& r : out)
        order.push_back(r.index);
    return order;
}

// The depth the sort reports for each renderable, by its place in the list.
std::vector<int> SortedDepths(std::vector<RenderableUIInstruction> list)
{
    for (size_t i = 0; i < list.size(); ++i)
        list[i].index = static_cast<int32_t>(i);
    std::vector<RenderableUIInstruction> out(list.size());
    std::vector<int32_t> depths(list.size(), -1);
    UI::SortForBatching(list.data(), static_cast<int>(list.size()), out.data(), depths.data());
    std::vector<int> byIndex(list.size(), -1);
    for (size_t k = 0; k < out.size(); ++k)
        byIndex[size_t(out[k].index)] = depths[k];
    return byIndex;
}

RenderableUIInstruction Tilted(const Rectf& rect, int material)
{
    RenderableUIInstruction r = MakeRenderable(rect, material);
    uitest::SourceOf(r).worldBounds.m_Max.z = 5;
    r.flat = false;
    return r;
}

RenderableUIInstruction WithBounds(float minX, float minY, float maxX, float maxY, int material)
{
    RenderableUIInstruction r = MakeRenderable(Rectf(0, 0, 1, 1), material);
    uitest::SourceOf(r).worldBounds = MinMaxAABB(Vector3f(minX, minY, 0), Vector3f(maxX, maxY, 0));
    UI::MakeOverlapBoxes(uitest::SourceOf(r).worldBounds, r.boxA, r.boxB);
    return r;
}
}  // namespace

TEST(UIDepthSort, GridAgreesWithTheBruteForceWalkOnRandomLayouts)
{
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> position(-200, 900), size(1, 260);
        std::uniform_int_distribution<int> material(1, 3), texture(0, 2), percent(0, 99);
        std::vector<RenderableUIInstruction> list;
        const int count = 50 + static_cast<int>(seed) * 7;
        for (int i = 0; i < count; ++i)
        {
            const Rectf rect(position(random), position(random), size(random), size(random));
            RenderableUIInstruction r = MakeRenderable(rect, material(random), static_cast<uint32_t>(texture(random)) * 0x80000001u);
            const int kind = percent(random);
            if (kind < 6)
                r = Tilted(rect, r.material);
            else if (kind < 9)
                r.nestedCanvas = true;
            else if (kind < 20)
            {
                r.clipping = true;
                r.clipRect = Rectf(0, 0, kind < 15 ? 100.0f : 100.000001f, 50);
            }
            else if (kind < 24)
                r.alphaTexture = true;
            list.push_back(r);
        }
        EXPECT_EQ(ReferenceOrder(list), SortedOrder(list)) << "seed " << seed;
        EXPECT_EQ(ReferenceDepths(list), SortedDepths(list)) << "seed " << seed;
    }
}

TEST(UIDepthSort, HostileAndClusteredLayoutsAgreeWithTheBruteForceWalk)
{
    // Layouts that reach the grid's corners: coordinates on and one step off
    // the cell borders, crowds of a few render states in a small area (many
    // equal depths, where the earliest overlapped entry decides), frequent
    // tilted and nested runs, values the grid refuses (NaN, infinite, huge),
    // two clusters so far apart that the cells are looked up by hash rather
    // than in a dense grid, and thousands of renderables in a few cells.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Layout
    {
        const char* what;
        uint32_t seed;
        int count;
        float area;            // positions in [0, area)
        float size;            // sizes in [1, 1 + size)
        float farOffset;       // every other renderable moved this far in x and y
        bool onBorders;        // positions and sizes snapped to half cells, some a step off
        int states;            // distinct material and texture pairs
        int runPercent;        // tilted or nested
        int hostilePercent;    // NaN, infinite, huge or empty bounds
    };
    const Layout layouts[] = {
        {"borders", 3, 300, 960, 150, 0, true, 3, 0, 0},
        {"borders with runs", 4, 300, 960, 150, 0, true, 2, 15, 0},
        {"a crowd of two states", 5, 400, 150, 150, 0, false, 2, 0, 0},
        {"a crowd of one state", 6, 300, 100, 150, 0, false, 1, 2, 0},
        {"runs everywhere", 7, 300, 600, 150, 0, false, 3, 40, 0},
        {"hostile values", 8, 300, 600, 150, 0, false, 3, 5, 20},
        {"hostile values on borders", 9, 300, 960, 150, 0, true, 2, 5, 20},
        {"two far clusters", 10, 400, 500, 150, 4.0e7f, false, 3, 5, 0},
        {"two far clusters crowded", 11, 400, 150, 150, -1.0e8f, false, 2, 0, 5},
        // Thousands in one cell: a depth and a place need more bits than a
        // float's 24-bit mantissa holds.
        {"thousands in one cell", 12, 4200, 100, 19, 0, false, 2, 0, 0},
    };
    for (const Layout& layout : layouts)
    {
        std::mt19937 random(layout.seed);
        std::uniform_real_distribution<float> unit(0, 1);
        std::uniform_int_distribution<int> percent(0, 99), state(0, layout.states - 1), halfCells(0, int(layout.area / 60)), spanCells(0, 4);
        std::vector<RenderableUIInstruction> list;
        for (int i = 0; i < layout.count; ++i)
        {
            Rectf rect;
            if (layout.onBorders)
            {
                rect = Rectf(halfCells(random) * 60.0f, halfCells(random) * 60.0f, spanCells(random) * 60.0f, spanCells(random) * 60.0f);
                // One float step either way of the border on some edges.
                if (percent(random) < 30)
                    rect.x = std::nextafter(rect.x, percent(random) < 50 ? -inf : inf);
                if (percent(random) < 30)
                    rect.width = std::nextafter(rect.width, percent(random) < 50 ? 0.0f : inf);
            }
            else
                rect = Rectf(unit(random) * layout.area, unit(random) * layout.area, 1 + unit(random) * layout.size, 1 + unit(random) * layout.size);
            if (layout.farOffset != 0 && i % 2 == 1)
            {
                rect.x += layout.farOffset;
                rect.y += layout.farOffset;
            }
            const int s = state(random);
            RenderableUIInstruction r = MakeRenderable(rect, 1 + s % 3, static_cast<uint32_t>(s / 3));
            const int kind = percent(random);
            if (kind < layout.runPercent)
            {
                if (kind % 2 == 0)
                    r = Tilted(rect, r.material);
                else
                    r.nestedCanvas = true;
            }
            else if (percent(random) < layout.hostilePercent)
            {
                const float hostile[][4] = {{nan, 0, 10, 10},      {0, 0, inf, 10},      {-inf, -inf, inf, inf}, {-1e30f, 0, 1e30f, 10},
                                            {1e12f, 0, 1e12f, 10}, {10, 10, 10, 10},     {50, 50, 20, 20},       {0, 0, 120 * 64, 120 * 64},
                                            {0, 0, 120 * 65, 120 * 64}};
                const float* b = hostile[percent(random) % 9];
                r = WithBounds(b[0], b[1], b[2], b[3], r.material);
            }
            list.push_back(r);
        }
        EXPECT_EQ(ReferenceOrder(list), SortedOrder(list)) << layout.what;
        EXPECT_EQ(ReferenceDepths(list), SortedDepths(list)) << layout.what;
    }
}

TEST(UIDepthSort, ACellOfTensOfThousandsStillLetsTheEarliestOfEqualDepthDecide)
{
    // So many renderables, and so many in one cell, that a depth and a place
    // in the cell no longer share one word: the deepest overlapped entry is
    // still found, and among equal depths the earliest.
    std::vector<RenderableUIInstruction> list;
    // 16,400 specks in the left half of cell (0, 0), overlapping nothing.
    for (int i = 0; i < 16400; ++i)
        list.push_back(MakeRenderable(Rectf(float(i % 200) * 0.3f, float(i / 200) * 0.6f, 0.1f, 0.1f), 1));
    // 53,600 more spread over the cells below, one in every 5 x 5 square.
    for (int i = 0; i < 53600; ++i)
        list.push_back(MakeRenderable(Rectf(float(i % 240) * 5, 240 + float(i / 240) * 5, 1, 1), 1));
    const int p = static_cast<int>(list.size());
    // In the right half of cell (0, 0): c overlaps a and b at depth 0 and
    // shares a's state, so it lands at 0; g is stacked on f by its texture,
    // and h, overlapping f and g, sits on g (the deeper) with g's state.
    list.push_back(MakeRenderable(Rectf(62, 62, 20, 20), 1));        // a
    list.push_back(MakeRenderable(Rectf(90, 62, 20, 20), 2));        // b
    list.push_back(MakeRenderable(Rectf(80, 62, 12, 10), 1));        // c
    list.push_back(MakeRenderable(Rectf(62, 100, 10, 10), 1, 1));    // f
    list.push_back(MakeRenderable(Rectf(64, 102, 10, 10), 1, 2));    // g
    list.push_back(MakeRenderable(Rectf(66, 104, 10, 10), 1, 2));    // h
    std::vector<int> depths(list.size(), 0);
    depths[p + 4] = depths[p + 5] = 1;
    EXPECT_EQ(depths, SortedDepths(list));
    // Depth 0 by material and texture (the specks, a and c; f; b), then g, h.
    std::vector<int> order(p);
    for (int i = 0; i < p; ++i)
        order[i] = i;
    order.insert(order.end(), {p, p + 2, p + 3, p + 1, p + 4, p + 5});
    EXPECT_EQ(order, SortedOrder(list));
}

TEST(UIDepthSort, CellBordersAndEqualDepthsFollowTheRules)
{
    // Cases near the grid's edges: touching rectangles (no overlap), rectangles
    // that share a cell without overlapping, and an element overlapping two
    // earlier ones at the same depth where only the later one breaks the batch
    // (the earliest at the greatest depth decides).
    struct Case
    {
        const char* what;
        std::vector<RenderableUIInstruction> list;
    };
    const std::vector<Case> cases = {
        {"touching edges do not overlap", {MakeRenderable(Rectf(0, 0, 120, 120), 1), MakeRenderable(Rectf(120, 0, 120, 120), 2)}},
        {"one cell, no overlap", {MakeRenderable(Rectf(0, 0, 10, 10), 1), MakeRenderable(Rectf(50, 50, 10, 10), 2), MakeRenderable(Rectf(0, 0, 5, 5), 1)}},
        {"earliest of equal depth decides",
         {MakeRenderable(Rectf(0, 0, 50, 50), 1), MakeRenderable(Rectf(60, 0, 50, 50), 2), MakeRenderable(Rectf(40, 0, 30, 20), 1)}},
        {"negative coordinates", {MakeRenderable(Rectf(-250, -10, 20, 20), 2), MakeRenderable(Rectf(-245, -5, 20, 20), 1)}},
        {"an empty rectangle", {MakeRenderable(Rectf(10, 10, 0, 0), 1), MakeRenderable(Rectf(0, 0, 30, 30), 2)}},
        // Instance IDs of objects made at run time are negative: signed order.
        {"a negative material sorts first", {MakeRenderable(Rectf(0, 0, 10, 10), 5), MakeRenderable(Rectf(200, 0, 10, 10), -3)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReferenceOrder(c.list), SortedOrder(c.list)) << c.what;
    // The third overlaps both at depth 0; the first of them shares its
    // material, so it lands at 0 rather than one above the second.
    EXPECT_EQ(std::vector<int>({0, 0, 0}), ReferenceDepths(cases[2].list));
}

TEST(UIDepthSort, SameStateOverlapSharesADepthAndOtherTexturesStack)
{
    std::vector<RenderableUIInstruction> list = {MakeRenderable(Rectf(0, 0, 100, 100), 1, 7), MakeRenderable(Rectf(50, 50, 100, 100), 1, 7)};
    EXPECT_EQ(std::vector<int>({0, 0}), ReferenceDepths(list));
    list[1].texture = TextureID(8);
    EXPECT_EQ(std::vector<int>({0, 1}), ReferenceDepths(list));
    EXPECT_EQ(std::vector<int>({0, 1}), SortedOrder(list));
}

TEST(UIDepthSort, NonOverlappingElementsOfOneMaterialComeTogether)
{
    // A and B side by side, then another A apart from both: the two A's sort
    // next to each other.
    const std::vector<RenderableUIInstruction> list = {MakeRenderable(Rectf(0, 0, 50, 50), 10), MakeRenderable(Rectf(200, 0, 50, 50), 20),
                                                       MakeRenderable(Rectf(400, 0, 50, 50), 10)};
    EXPECT_EQ(std::vector<int>({0, 2, 1}), SortedOrder(list));
}

TEST(UIDepthSort, TiltedAndNestedRunsSplitTheOrder)
{
    // The flat element after the tilted one overlaps nothing yet still draws
    // after it; the flat one before stays first although its material sorts last.
    RenderableUIInstruction nested = MakeRenderable(Rectf(600, 600, 10, 10), 1);
    nested.nestedCanvas = true;
    const std::vector<RenderableUIInstruction> list = {MakeRenderable(Rectf(0, 0, 10, 10), 9), Tilted(Rectf(300, 300, 10, 10), 5),
                                                       nested, MakeRenderable(Rectf(900, 900, 10, 10), 1)};
    EXPECT_EQ(std::vector<int>({0, 1, 2, 3}), SortedOrder(list));
    EXPECT_EQ(std::vector<int>({0, 1, 2, 3}), ReferenceDepths(list));
}

TEST(UIDepthSort, HostileBoundsSortAsTiltedWithoutHanging)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<RenderableUIInstruction> list = {
        MakeRenderable(Rectf(0, 0, 10, 10), 2),  WithBounds(-1e30f, -1e30f, 1e30f, 1e30f, 1), WithBounds(0, 0, inf, 10, 1),
        WithBounds(nan, 0, 10, 10, 1),           WithBounds(0, 0, 120 * 65, 120 * 64, 1),       MakeRenderable(Rectf(5, 5, 10, 10), 2)};
    EXPECT_FALSE(UI::IsPlacedByGrid(list[1]));
    EXPECT_FALSE(UI::IsPlacedByGrid(list[2]));
    EXPECT_FALSE(UI::IsPlacedByGrid(list[3]));
    EXPECT_FALSE(UI::IsPlacedByGrid(list[4])) << "65 x 64 cells is more than 4096";
    EXPECT_TRUE(UI::IsPlacedByGrid(WithBounds(0, 0, 120 * 64, 120 * 64, 1))) << "64 x 64 cells is the most";
    EXPECT_EQ(std::vector<int>({0, 1, 2, 3, 4, 5}), SortedOrder(list));
    EXPECT_EQ(ReferenceOrder(list), SortedOrder(list));
}

TEST(UIDepthSort, EveryCountOfDepthsComesOutInDepthThenStateOrder)
{
    // A stack of renderables whose textures alternate takes one depth per
    // layer; beside it, elements of two materials that overlap nothing share
    // depth 0 and interleave in the list, so each depth's run has to be sorted
    // by state as well. The stacks reach from one depth to well past the point
    // where the runs are counted out rather than filled one depth at a time,
    // with a tilted run at the start or the end of the list, whose depths
    // come from the run and not the grid, and odd and even list lengths.
    struct Case
    {
        int layers;
        bool tiltedFirst;
        bool tiltedLast;
    };
    const Case cases[] = {{1, false, false}, {1, false, true}, {2, true, false}, {7, false, false}, {7, false, true},
                          {8, false, false}, {8, true, true},  {9, false, false}, {6, false, true}, {30, true, false}};
    for (const Case& c : cases)
    {
        std::vector<RenderableUIInstruction> list;
        if (c.tiltedFirst)
            list.push_back(Tilted(Rectf(0, 0, 40, 40), 4));
        for (int i = 0; i < 6; ++i)
        {
            list.push_back(MakeRenderable(Rectf(500 + float(i) * 130, 500, 20, 20), i % 2 == 0 ? 3 : 1));
            if (i < c.layers)
                list.push_back(MakeRenderable(Rectf(float(i), float(i), 50, 50), 2, uint32_t(i % 2)));
        }
        for (int i = 6; i < c.layers; ++i)
            list.push_back(MakeRenderable(Rectf(float(i), float(i), 50, 50), 2, uint32_t(i % 2)));
        if (c.tiltedLast)
            list.push_back(Tilted(Rectf(0, 0, 40, 40), 4));
        const std::string what =
            std::to_string(c.layers) + " layers" + (c.tiltedFirst ? ", tilted first" : "") + (c.tiltedLast ? ", tilted last" : "");
        EXPECT_EQ(ReferenceDepths(list), SortedDepths(list)) << what;
        EXPECT_EQ(ReferenceOrder(list), SortedOrder(list)) << what;
    }
    // One renderable alone, flat and tilted.
    EXPECT_EQ(std::vector<int>({0}), SortedOrder({MakeRenderable(Rectf(3, 3, 5, 5), 1)}));
    EXPECT_EQ(std::vector<int>({0}), SortedOrder({Tilted(Rectf(3, 3, 5, 5), 1)}));
    EXPECT_EQ(std::vector<int>({1}), SortedDepths({Tilted(Rectf(3, 3, 5, 5), 1)}));
}

TEST(UIDepthSort, InvertedBoxesTakeNoCells)
{
    // Bounds whose maximum lies below the minimum give a range with no cells
    // (depth 0, nothing added), although the four-lane test would find such a
    // box overlapping a later one that spans it. Inverted on one axis the
    // other axis's span must not make the count negative.
    struct Case
    {
        const char* what;
        float minX, minY, maxX, maxY;
    };
    const Case cases[] = {
        {"inverted on both axes by several cells", 500, 500, 10, 10},
        {"inverted on x only", 500, 0, 10, 100},
        {"inverted on y only", 0, 500, 100, 10},
        {"inverted at negative coordinates", -10, -10, -500, -500},
    };
    for (const Case& c : cases)
    {
        const std::vector<RenderableUIInstruction> list = {WithBounds(c.minX, c.minY, c.maxX, c.maxY, 1), MakeRenderable(Rectf(-600, -600, 1200, 1200), 2),
                                                           MakeRenderable(Rectf(-600, -600, 1200, 1200), 3)};
        EXPECT_TRUE(UI::IsPlacedByGrid(list[0])) << c.what;
        EXPECT_EQ(std::vector<int>({0, 0, 1}), ReferenceDepths(list)) << c.what;
        EXPECT_EQ(ReferenceDepths(list), SortedDepths(list)) << c.what;
        EXPECT_EQ(ReferenceOrder(list), SortedOrder(list)) << c.what;
    }
}

TEST(UIDepthSort, ARunLeavesNothingOfTheEntriesBeforeIt)
{
    // Six stacked boxes fill more than one group of a cell; after a tilted
    // run the cell starts again, and what is placed there finds neither the
    // old entries in the groups' other lanes nor those of a partly filled
    // group. Near the origin the cells are a dense grid; moved far off, with
    // one renderable left at the origin, they are looked up by hash.
    for (const float offset : {0.0f, 4.0e5f})
    {
        std::vector<RenderableUIInstruction> list;
        for (int i = 0; i < 6; ++i)
            list.push_back(MakeRenderable(Rectf(offset + float(i), float(i), 50, 50), 1, uint32_t(i % 2)));
        list.push_back(Tilted(Rectf(offset, 0, 50, 50), 1));
        // Five specks clear of the old boxes, then one box over the old ones.
        for (int i = 0; i < 5; ++i)
            list.push_back(MakeRenderable(Rectf(offset + 70 + float(i) * 8, 100, 4, 4), 1));
        list.push_back(MakeRenderable(Rectf(offset, 0, 60, 60), 1));
        if (offset != 0)
            list.push_back(MakeRenderable(Rectf(0, 0, 10, 10), 1));
        std::vector<int> depths = {0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7, 7, 7};
        if (offset != 0)
            depths.push_back(7);
        EXPECT_EQ(depths, ReferenceDepths(list)) << offset;
        EXPECT_EQ(depths, SortedDepths(list)) << offset;
    }
}

namespace
{
// A list of buttons: a panel and a label over it for each of count / 2 slots,
// row by row from (x0, y0). Labels stick out of their panels into the next
// one's, pitches do not divide the cell size (so panels straddle cell
// borders), and every fifth label has another texture and every seventh
// clips, so that some stack a level above their panels.
std::vector<RenderableUIInstruction> Buttons(int count, float x0, float y0, int columns)
{
    std::vector<RenderableUIInstruction> list;
    for (int i = 0; i < count; ++i)
    {
        const int slot = i / 2;
        const float x = x0 + float(slot % columns) * 47, y = y0 + float(slot / columns) * 29;
        if (i % 2 == 0)
        {
            list.push_back(MakeRenderable(Rectf(x, y, 44, 25), 1));
            continue;
        }
        RenderableUIInstruction label = MakeRenderable(Rectf(x + 6, y + 4, 46, 12), 2, slot % 5 == 0 ? 1u : 0u);
        if (slot % 7 == 0)
        {
            label.clipping = true;
            label.clipRect = Rectf(x, y, 44, 25);
        }
        list.push_back(label);
    }
    return list;
}
}  // namespace

TEST(UIDepthSort, LongListsLaidOutRowByRowOrScatteredAgreeWithTheBruteForceWalk)
{
    // Lists long enough that the walk settles how it scans the cells for the
    // rest: rows of buttons (a cell's groups of entries lie apart, most are
    // passed over), the same buttons shuffled (every group's entries spread
    // over the cell), and lists that change from one to the other part way,
    // with tilted runs between flat ones and far from the origin.
    struct Layout
    {
        const char* what;
        int count;
        float x0, y0;
        int shuffledFrom, shuffledTo;   // the part of the list shuffled
        int tiltedEvery;                // 0: none
    };
    const Layout layouts[] = {
        {"rows", 1200, 0, 0, 0, 0, 0},
        {"rows at negative coordinates", 1200, -1000, -700, 0, 0, 0},
        {"rows with tilted runs", 1200, -130, 0, 0, 0, 97},
        {"shuffled", 1200, 0, 0, 0, 1200, 0},
        {"shuffled, then rows", 1200, 0, 0, 0, 300, 0},
        {"rows, then shuffled", 1200, 0, 0, 400, 1200, 0},
        {"shuffled with tilted runs, huge coordinates", 900, 3.0e6f, -2.0e6f, 0, 900, 61},
    };
    for (const Layout& layout : layouts)
    {
        std::vector<RenderableUIInstruction> list = Buttons(layout.count, layout.x0, layout.y0, 26);
        std::mt19937 random(17);
        std::shuffle(list.begin() + layout.shuffledFrom, list.begin() + layout.shuffledTo, random);
        if (layout.tiltedEvery != 0)
            for (size_t i = size_t(layout.tiltedEvery); i < list.size(); i += size_t(layout.tiltedEvery))
                list[i] = Tilted(Rectf(layout.x0, layout.y0, 300, 300), 3);
        EXPECT_EQ(ReferenceDepths(list), SortedDepths(list)) << layout.what;
        EXPECT_EQ(ReferenceOrder(list), SortedOrder(list)) << layout.what;
    }
}

TEST(UIDepthSort, ARunEndingAnywhereInALongListEmptiesTheGrid)
{
    // Rows of buttons with one tilted renderable at each place in turn, and a
    // box over the first rows after it: that box finds nothing from before
    // the run (depth one above the run), wherever the run ends.
    for (int runAt = 240; runAt < 272; ++runAt)
    {
        std::vector<RenderableUIInstruction> list = Buttons(600, 0, 0, 20);
        list[size_t(runAt)] = Tilted(Rectf(0, 0, 50, 50), 3);
        list.insert(list.begin() + runAt + 1, MakeRenderable(Rectf(0, 0, 200, 100), 4));
        const std::vector<int> expected = ReferenceDepths(list);
        ASSERT_EQ(expected[size_t(runAt) + 1], expected[size_t(runAt)] + 1) << runAt;
        EXPECT_EQ(expected, SortedDepths(list)) << "run at " << runAt;
    }
}

TEST(UIDepthSort, AThreadTreatingDenormalsAsZeroSortsTheSame)
{
    // Job workers may run with denormals flushed and read as zero: the
    // ranks the grid compares must not be taken for equal there. Stacks of
    // a few renderables, some breaking the batch, in a handful of cells.
    std::vector<RenderableUIInstruction> list;
    for (int i = 0; i < 60; ++i)
    {
        const int stack = i % 5, layer = i / 5;
        list.push_back(MakeRenderable(Rectf(float(stack) * 110 + float(layer) * 2, float(layer) * 3, 50, 40), 1, uint32_t(layer % 3 == 0)));
    }
    const std::vector<int> depths = ReferenceDepths(list), order = ReferenceOrder(list);
    ASSERT_GT(*std::max_element(depths.begin(), depths.end()), 2);
    const unsigned int mxcsr = _mm_getcsr();
    _mm_setcsr(mxcsr | 0x8040);   // flush to zero, denormals are zero
    const std::vector<int> sortedDepths = SortedDepths(list), sortedOrder = SortedOrder(list);
    _mm_setcsr(mxcsr);
    EXPECT_EQ(depths, sortedDepths);
    EXPECT_EQ(order, sortedOrder);
}
