// The draw order of a canvas's renderables against a brute-force walk of the
// ordering rules (Support/DepthSortReference.h), on random layouts and on the
// rules' edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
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
    r.worldBounds.m_Max.z = 5;
    r.flat = false;
    return r;
}

RenderableUIInstruction WithBounds(float minX, float minY, float maxX, float maxY, int material)
{
    RenderableUIInstruction r = MakeRenderable(Rectf(0, 0, 1, 1), material);
    r.worldBounds = MinMaxAABB(Vector3f(minX, minY, 0), Vector3f(maxX, maxY, 0));
    UI::MakeOverlapBoxes(r.worldBounds, r.boxA, r.boxB);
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
