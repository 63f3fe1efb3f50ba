#include "Runtime/UI/UIDepthSort.h"

#include <algorithm>
#include <cmath>

namespace UI
{
namespace
{
// Cell coordinates must stay far inside int: they are converted and subtracted.
constexpr float kMaxCellCoordinate = 1073741824.0f;

struct CellRange
{
    int x0, x1, y0, y1;   // [x0, x1) x [y0, y1)
};

// Only for boxes HasSortableCellRange accepts.
CellRange CellRangeOf(const Vector4f& boxA)
{
    CellRange range;
    range.x0 = static_cast<int>(std::floor(boxA.x / kDepthSortCellSize));
    range.y0 = static_cast<int>(std::floor(boxA.y / kDepthSortCellSize));
    range.x1 = static_cast<int>(std::ceil(-boxA.z / kDepthSortCellSize));
    range.y1 = static_cast<int>(std::ceil(-boxA.w / kDepthSortCellSize));
    return range;
}

bool SortsBefore(const DepthSortEntry& a, const DepthSortEntry& b)
{
    if (a.depth != b.depth)
        return a.depth < b.depth;
    if (a.material != b.material)
        return a.material < b.material;
    if (a.texture != b.texture)
        return a.texture < b.texture;
    return a.index < b.index;
}
}  // namespace

bool HasSortableCellRange(const Vector4f& boxA)
{
    const float low[2] = {boxA.x / kDepthSortCellSize, boxA.y / kDepthSortCellSize};
    const float high[2] = {-boxA.z / kDepthSortCellSize, -boxA.w / kDepthSortCellSize};
    double cells = 1.0;
    for (int axis = 0; axis < 2; ++axis)
    {
        if (!(std::fabs(low[axis]) < kMaxCellCoordinate) || !(std::fabs(high[axis]) < kMaxCellCoordinate))
            return false;
        const double span = static_cast<double>(std::ceil(high[axis])) - static_cast<double>(std::floor(low[axis]));
        cells *= span > 0.0 ? span : 0.0;
    }
    return cells <= kMaxDepthSortCells;
}

bool IsPlacedByGrid(const RenderableUIInstruction& renderable)
{
    return renderable.flat && !renderable.nestedCanvas && HasSortableCellRange(renderable.boxA);
}

bool BreaksBatch(const RenderableUIInstruction& below, const RenderableUIInstruction& r)
{
    if (&below == &r)
        return false;
    if (!r.flat || r.nestedCanvas)
        return true;
    if (below.material != r.material || below.clipping != r.clipping || below.texture != r.texture || below.alphaTexture != r.alphaTexture)
        return true;
    return r.clipping && ClipRectsDiffer(below.clipRect, r.clipRect);
}

void DepthSortLayer::AddWithDepth(const RenderableUIInstruction& renderable, int depth)
{
    VectorizedBox box;
    box.boxA = renderable.boxA;
    box.boxB = renderable.boxB;
    boxes.push_back(box);
    DepthSortEntry entry = {renderable.index, depth, renderable.material, renderable.texture.m_ID};
    entries.push_back(entry);
}

int DepthSortGrid::AddAndGetDepthFor(const RenderableUIInstruction& renderable, const RenderableUIInstruction* list)
{
    const CellRange range = CellRangeOf(renderable.boxA);
    if (range.x1 <= range.x0 || range.y1 <= range.y0)
        return m_BaseDepth;

    // At most kMaxDepthSortCells layers are touched (the caller checked the range).
    DepthSortLayer* touched[kMaxDepthSortCells];
    int touchedCount = 0;
    int depth = 0;
    for (int x = range.x0; x < range.x1; ++x)
    {
        for (int y = range.y0; y < range.y1; ++y)
        {
            DepthSortLayer& layer = m_Cells[CellKey(x, y)];
            int best = -1;
            const size_t count = layer.boxes.size();
            const VectorizedBox* boxes = layer.boxes.data();
            for (size_t i = 0; i < count; ++i)
            {
                if (!BoxesOverlap(boxes[i].boxA, renderable.boxB))
                    continue;
                if (best < 0 || layer.entries[i].depth > layer.entries[best].depth)
                    best = static_cast<int>(i);
            }
            if (best >= 0)
            {
                const DepthSortEntry& entry = layer.entries[best];
                const int candidate = entry.depth + (BreaksBatch(list[entry.index], renderable) ? 1 : 0);
                depth = std::max(depth, candidate);
            }
            touched[touchedCount++] = &layer;
        }
    }
    for (int i = 0; i < touchedCount; ++i)
        touched[i]->AddWithDepth(renderable, depth);
    return depth + m_BaseDepth;
}

void SortForBatching(const RenderableUIInstruction* in, int count, RenderableUIInstruction* out, int32_t* depths)
{
    if (count <= 0)
        return;
    dynamic_array<DepthSortEntry> entries(kMemTempAlloc);
    entries.resize_uninitialized(static_cast<size_t>(count));
    // The grid's entries name renderables by their place in the list, which is
    // what their index holds after the expansion renumbers them.
    {
        DepthSortGrid grid;
        int maxDepth = 0;
        int i = 0;
        while (i < count)
        {
            if (IsPlacedByGrid(in[i]))
            {
                RenderableUIInstruction renderable = in[i];
                renderable.index = i;
                const int depth = grid.AddAndGetDepthFor(renderable, in);
                entries[i] = DepthSortEntry{i, depth, renderable.material, renderable.texture.m_ID};
                maxDepth = std::max(maxDepth, depth);
                ++i;
                continue;
            }
            // A run of tilted or nested renderables takes consecutive depths above
            // everything before it; what follows starts a fresh grid above the run.
            while (i < count && !IsPlacedByGrid(in[i]))
            {
                ++maxDepth;
                entries[i] = DepthSortEntry{i, maxDepth, in[i].material, in[i].texture.m_ID};
                ++i;
            }
            if (i < count)
            {
                ++maxDepth;
                grid.Clear(maxDepth);
            }
        }
    }
    // A function object, not the function's address, so the comparison is inlined.
    std::sort(entries.begin(), entries.end(), [](const DepthSortEntry& a, const DepthSortEntry& b) { return SortsBefore(a, b); });
    for (int k = 0; k < count; ++k)
        out[k] = in[entries[k].index];
    if (depths != nullptr)
        for (int k = 0; k < count; ++k)
            depths[k] = entries[k].depth;
}
}  // namespace UI
