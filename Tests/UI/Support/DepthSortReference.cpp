/*
 * Finds canvas depths by comparing renderables pair by pair, then sorts their indices by the
 * result. CellsOf decides whether a rectangle can be walked cell by cell, Overlap and Breaks judge
 * a pair, ReferenceDepths combines the three and ReferenceOrder sorts what it returns. Depths
 * within a stretch count from zero and are lifted by a base, so a later stretch lies above
 * everything before it. No state is kept between calls.
 */
#include "Tests/UI/Support/DepthSortReference.h"

#include <algorithm>
#include <cmath>

using UI::RenderableUIInstruction;

namespace uitest
{
namespace
{
struct Cells
{
    // False sends the renderable down the path of tilted ones, with a depth of its own; the ranges
    // then stay zero.
    bool sortable;
    // Half-open ranges: x from 0 to 130 gives x0 = 0 and x1 = 2, so cells 0 and 1.
    int x0, x1, y0, y1;
};

Cells CellsOf(const RenderableUIInstruction& r)
{
    // The boxes hold their maxima negated, in z and w.
    const float minX = r.boxA.x, minY = r.boxA.y, maxX = -r.boxA.z, maxY = -r.boxA.w;
    Cells cells = {false, 0, 0, 0, 0};
    for (float v : {minX, minY, maxX, maxY})
    {
        // Cell coordinates of 2^30 or more are not sorted through the grid.
        if (!std::isfinite(v) || !(std::fabs(v / 120.0f) < 1073741824.0f))
            return cells;
    }
    const double x0 = std::floor(minX / 120.0f), x1 = std::ceil(maxX / 120.0f);
    const double y0 = std::floor(minY / 120.0f), y1 = std::ceil(maxY / 120.0f);
    // Counted in double, so a huge rectangle cannot overflow before the limit is checked. A
    // reversed one counts as zero cells and stays sortable.
    const double count = std::max(0.0, x1 - x0) * std::max(0.0, y1 - y0);
    if (count > 4096)
        return cells;
    cells = {true, int(x0), int(x1), int(y0), int(y1)};
    return cells;
}

bool Overlap(const RenderableUIInstruction& a, const RenderableUIInstruction& b)
{
    const float aMinX = a.boxA.x, aMinY = a.boxA.y, aMaxX = -a.boxA.z, aMaxY = -a.boxA.w;
    const float bMinX = b.boxA.x, bMinY = b.boxA.y, bMaxX = -b.boxA.z, bMaxY = -b.boxA.w;
    // Strict comparisons: rectangles that merely share an edge, such as 0 to 50 and 50 to 100, do
    // not overlap.
    return aMinX < bMaxX && aMinY < bMaxY && aMaxX > bMinX && aMaxY > bMinY;
}

bool Breaks(const RenderableUIInstruction& below, const RenderableUIInstruction& r)
{
    if (!r.flat || r.nestedCanvas || below.material != r.material || below.clipping != r.clipping || below.texture != r.texture ||
        below.alphaTexture != r.alphaTexture)
        return true;
    if (!r.clipping)
        return false;
    const float d[4] = {below.clipRect.x - r.clipRect.x, below.clipRect.y - r.clipRect.y, below.clipRect.width - r.clipRect.width,
                        below.clipRect.height - r.clipRect.height};
    // Negated so that a NaN difference counts as a break too.
    for (float v : d)
        if (!(std::fabs(v) <= 1e-6f))
            return true;
    return false;
}

}  // namespace

std::vector<int> ReferenceDepths(const std::vector<RenderableUIInstruction>& list)
{
    const int n = static_cast<int>(list.size());
    std::vector<int> depth(n, 0), gridDepth(n, 0);
    std::vector<Cells> cells(n);
    std::vector<bool> inGrid(n, false);
    int maxDepth = 0, base = 0, stretch = 0;
    for (int i = 0; i < n;)
    {
        cells[i] = CellsOf(list[i]);
        if (list[i].flat && !list[i].nestedCanvas && cells[i].sortable)
        {
            const Cells& c = cells[i];
            int g = 0;
            for (int x = c.x0; x < c.x1; ++x)
                for (int y = c.y0; y < c.y1; ++y)
                {
                    // The deepest earlier renderable in this cell decides alone; on equal depths
                    // the strict comparison keeps the earliest.
                    int best = -1;
                    for (int j = stretch; j < i; ++j)
                    {
                        const Cells& o = cells[j];
                        if (!inGrid[j] || x < o.x0 || x >= o.x1 || y < o.y0 || y >= o.y1 || !Overlap(list[j], list[i]))
                            continue;
                        if (best < 0 || gridDepth[j] > gridDepth[best])
                            best = j;
                    }
                    // Over a renderable at depth 2, the same state stays at 2 and a different one
                    // goes to 3.
                    if (best >= 0)
                        g = std::max(g, gridDepth[best] + (Breaks(list[best], list[i]) ? 1 : 0));
                }
            // A rectangle without cells still gets a depth, but nothing later can rest on it.
            inGrid[i] = c.x1 > c.x0 && c.y1 > c.y0;
            gridDepth[i] = g;
            depth[i] = g + base;
            maxDepth = std::max(maxDepth, depth[i]);
            ++i;
            continue;
        }
        while (i < n && !(list[i].flat && !list[i].nestedCanvas && CellsOf(list[i]).sortable))
            depth[i++] = ++maxDepth;
        if (i < n)
        {
            // After a flat run ending at depth 0 and one nested canvas at 1, the next stretch
            // starts at 2.
            base = ++maxDepth;
            stretch = i;
        }
    }
    return depth;
}

std::vector<int> ReferenceOrder(const std::vector<RenderableUIInstruction>& list)
{
    const std::vector<int> depth = ReferenceDepths(list);
    std::vector<int> order(list.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (depth[a] != depth[b])
            return depth[a] < depth[b];
        if (list[a].material != list[b].material)
            return list[a].material < list[b].material;
        if (list[a].texture.m_ID != list[b].texture.m_ID)
            return list[a].texture.m_ID < list[b].texture.m_ID;
        // The index settles ties, so the result does not depend on std::sort, which is not stable.
        return a < b;
    });
    return order;
}
}  // namespace uitest
