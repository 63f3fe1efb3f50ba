#include "Runtime/UI/UIDepthSort.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace UI
{
namespace
{
// Cell coordinates must stay far inside int: they are converted and subtracted.
constexpr float kMaxCellCoordinate = 1073741824.0f;
// Slots of the cell table when it is first made (a power of two).
constexpr uint32_t kFirstCellSlots = 64;
// Entries a cell's layer has room for when it is made.
constexpr size_t kFirstLayerRoom = 16;

// floor and ceil of a value the caller checked is within 2^30: exact, and
// without a call into the maths library for each of the four per renderable.
inline int32_t FloorToInt(float v)
{
    const int32_t i = static_cast<int32_t>(v);
    return v < static_cast<float>(i) ? i - 1 : i;
}

inline int32_t CeilToInt(float v)
{
    const int32_t i = static_cast<int32_t>(v);
    return v > static_cast<float>(i) ? i + 1 : i;
}

inline void CellRangeOf(float lowX, float lowY, float highX, float highY, DepthSortCellRange& range)
{
    range.x0 = FloorToInt(lowX);
    range.y0 = FloorToInt(lowY);
    range.x1 = CeilToInt(highX);
    range.y1 = CeilToInt(highY);
}

// Whether the box gives a usable cell range (finite, every cell coordinate
// within 2^30, at most kMaxDepthSortCells cells), and that range. The four
// quotients come from one four-wide division (each lane the quotient a single
// division gives), with the maxima's signs turned back afterwards.
inline bool SortableCellRange(const Vector4f& boxA, DepthSortCellRange& range)
{
    const __m128 signs = _mm_set_ps(-0.0f, -0.0f, 0.0f, 0.0f);
    const __m128 cells = _mm_xor_ps(_mm_div_ps(_mm_loadu_ps(&boxA.x), _mm_set1_ps(kDepthSortCellSize)), signs);
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), cells);
    // Every lane below 2^30 (a NaN compares false).
    if (_mm_movemask_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(kMaxCellCoordinate))) != 0xF)
        return false;
    alignas(16) float c[4];
    _mm_store_ps(c, cells);
    CellRangeOf(c[0], c[1], c[2], c[3], range);
    const int64_t spanX = std::max<int64_t>(0, int64_t(range.x1) - range.x0), spanY = std::max<int64_t>(0, int64_t(range.y1) - range.y0);
    return spanX * spanY <= kMaxDepthSortCells;
}

inline uint64_t CellKeyOf(int32_t x, int32_t y)
{
    return (uint64_t(uint32_t(x)) << 32) | uint32_t(y);
}

inline uint32_t SlotOf(uint64_t key, uint32_t mask)
{
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
}

// The sort order as two words compared without branches on each field: depth
// then material (both signed, moved to unsigned order), then texture, then
// the renderable's position.
struct SortKey
{
    uint64_t high;
    uint64_t low;
};

inline SortKey MakeSortKey(int32_t index, int32_t depth, int32_t material, uint32_t texture)
{
    SortKey key;
    key.high = (uint64_t(uint32_t(depth) ^ 0x80000000u) << 32) | (uint32_t(material) ^ 0x80000000u);
    key.low = (uint64_t(texture) << 32) | uint32_t(index);
    return key;
}
}  // namespace

bool HasSortableCellRange(const Vector4f& boxA)
{
    DepthSortCellRange range;
    return SortableCellRange(boxA, range);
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

void DepthSortLayer::AddWithDepth(const RenderableUIInstruction& renderable, int32_t index, int depth)
{
    DepthSortEntry entry;
    entry.boxA = renderable.boxA;
    entry.rank = (uint64_t(uint32_t(depth) + 1) << 32) | (0xFFFFFFFFu - static_cast<uint32_t>(entries.size()));
    entry.index = index;
    entry.padding = 0;
    entries.push_back(entry);
}

void DepthSortGrid::Clear(int baseDepth)
{
    m_Layers.clear();
    m_Keys.clear_dealloc();
    m_LayerOfSlot.clear_dealloc();
    m_HasLastCell = false;
    m_BaseDepth = baseDepth;
}

void DepthSortGrid::GrowTable()
{
    const uint32_t slots = m_Keys.empty() ? kFirstCellSlots : static_cast<uint32_t>(2 * m_Keys.size());
    dynamic_array<uint64_t> keys(kMemTempAlloc);
    dynamic_array<uint32_t> layers(slots, 0u, kMemTempAlloc);
    keys.resize_initialized(slots, 0);
    const uint32_t mask = slots - 1;
    for (size_t i = 0; i < m_Keys.size(); ++i)
    {
        if (m_LayerOfSlot[i] == 0)
            continue;
        uint32_t slot = SlotOf(m_Keys[i], mask);
        while (layers[slot] != 0)
            slot = (slot + 1) & mask;
        keys[slot] = m_Keys[i];
        layers[slot] = m_LayerOfSlot[i];
    }
    m_Keys.swap(keys);
    m_LayerOfSlot.swap(layers);
}

uint32_t DepthSortGrid::LayerIndexAt(int32_t x, int32_t y)
{
    const uint64_t key = CellKeyOf(x, y);
    if (m_HasLastCell && key == m_LastCell)
        return m_LastLayer;
    m_LastLayer = FindOrAddLayer(key);
    m_LastCell = key;
    m_HasLastCell = true;
    return m_LastLayer;
}

uint32_t DepthSortGrid::FindOrAddLayer(uint64_t key)
{
    // At most half full, so that probes stay short.
    if (2 * (m_Layers.size() + 1) > m_Keys.size())
        GrowTable();
    const uint32_t mask = static_cast<uint32_t>(m_Keys.size()) - 1;
    uint32_t slot = SlotOf(key, mask);
    while (m_LayerOfSlot[slot] != 0)
    {
        if (m_Keys[slot] == key)
            return m_LayerOfSlot[slot] - 1;
        slot = (slot + 1) & mask;
    }
    m_Layers.emplace_back();
    // Room for a cell's usual share at once: grown one by one from nothing,
    // the layers' arrays made most of the sort's allocations.
    m_Layers.back().entries.reserve(kFirstLayerRoom);
    m_Keys[slot] = key;
    m_LayerOfSlot[slot] = static_cast<uint32_t>(m_Layers.size());
    return static_cast<uint32_t>(m_Layers.size()) - 1;
}

int DepthSortGrid::AddAndGetDepthFor(const RenderableUIInstruction& renderable, const RenderableUIInstruction* list)
{
    DepthSortCellRange range;
    range.x0 = static_cast<int32_t>(std::floor(renderable.boxA.x / kDepthSortCellSize));
    range.y0 = static_cast<int32_t>(std::floor(renderable.boxA.y / kDepthSortCellSize));
    range.x1 = static_cast<int32_t>(std::ceil(-renderable.boxA.z / kDepthSortCellSize));
    range.y1 = static_cast<int32_t>(std::ceil(-renderable.boxA.w / kDepthSortCellSize));
    return AddAndGetDepthFor(renderable, renderable.index, range, list);
}

int DepthSortGrid::AddAndGetDepthFor(const RenderableUIInstruction& renderable, int32_t index, const DepthSortCellRange& range,
                                     const RenderableUIInstruction* list)
{
    if (range.x1 <= range.x0 || range.y1 <= range.y0)
        return m_BaseDepth;

    // At most kMaxDepthSortCells layers are touched (the caller checked the
    // range); by index, as creating a layer may move the others.
    uint32_t touched[kMaxDepthSortCells];
    int touchedCount = 0;
    int depth = 0;
    // Every component of a stored box A below the renderable's box B: one
    // four-wide compare per stored box.
    const __m128 boxB = _mm_loadu_ps(&renderable.boxB.x);
    for (int32_t x = range.x0; x < range.x1; ++x)
    {
        for (int32_t y = range.y0; y < range.y1; ++y)
        {
            const uint32_t layerIndex = LayerIndexAt(x, y);
            touched[touchedCount++] = layerIndex;
            const DepthSortLayer& layer = m_Layers[layerIndex];
            const size_t count = layer.entries.size();
            const DepthSortEntry* entries = layer.entries.data();
            // The largest rank among the overlapping entries (0 for none): the
            // deepest, and among equal depths the earliest added. A maximum of
            // masked words, in two independent chains, instead of branches:
            // which stored boxes overlap follows the layout, not a pattern a
            // predictor learns.
            uint64_t best0 = 0, best1 = 0;
            size_t i = 0;
            for (; i + 1 < count; i += 2)
            {
                const uint64_t mask0 = uint64_t(0) - uint64_t(_mm_movemask_ps(_mm_cmplt_ps(_mm_load_ps(&entries[i].boxA.x), boxB)) == 0xF);
                const uint64_t mask1 = uint64_t(0) - uint64_t(_mm_movemask_ps(_mm_cmplt_ps(_mm_load_ps(&entries[i + 1].boxA.x), boxB)) == 0xF);
                best0 = std::max(best0, entries[i].rank & mask0);
                best1 = std::max(best1, entries[i + 1].rank & mask1);
            }
            if (i < count)
            {
                const uint64_t mask0 = uint64_t(0) - uint64_t(_mm_movemask_ps(_mm_cmplt_ps(_mm_load_ps(&entries[i].boxA.x), boxB)) == 0xF);
                best0 = std::max(best0, entries[i].rank & mask0);
            }
            const uint64_t best = std::max(best0, best1);
            if (best != 0)
            {
                const DepthSortEntry& below = entries[0xFFFFFFFFu - uint32_t(best)];
                const int belowDepth = static_cast<int>(uint32_t(best >> 32) - 1);
                const int candidate = belowDepth + (BreaksBatch(list[below.index], renderable) ? 1 : 0);
                depth = std::max(depth, candidate);
            }
        }
    }
    for (int i = 0; i < touchedCount; ++i)
        m_Layers[touched[i]].AddWithDepth(renderable, index, depth);
    return depth + m_BaseDepth;
}

void SortOrderForBatching(const RenderableUIInstruction* in, int count, uint32_t* order, int32_t* depths)
{
    if (count <= 0)
        return;
    dynamic_array<SortKey> keys(kMemTempAlloc);
    keys.resize_uninitialized(static_cast<size_t>(count));
    int maxDepth = 0;
    // The grid's entries name renderables by their place in the list, which is
    // what their index holds after the expansion renumbers them.
    {
        DepthSortGrid grid;
        int i = 0;
        DepthSortCellRange range;
        const auto placedByGrid = [&](const RenderableUIInstruction& r) { return r.flat && !r.nestedCanvas && SortableCellRange(r.boxA, range); };
        while (i < count)
        {
            if (placedByGrid(in[i]))
            {
                const int depth = grid.AddAndGetDepthFor(in[i], i, range, in);
                keys[i] = MakeSortKey(i, depth, in[i].material, in[i].texture.m_ID);
                maxDepth = std::max(maxDepth, depth);
                ++i;
                continue;
            }
            // A run of tilted or nested renderables takes consecutive depths above
            // everything before it; what follows starts a fresh grid above the run.
            while (i < count && !placedByGrid(in[i]))
            {
                ++maxDepth;
                keys[i] = MakeSortKey(i, maxDepth, in[i].material, in[i].texture.m_ID);
                ++i;
            }
            if (i < count)
            {
                ++maxDepth;
                grid.Clear(maxDepth);
            }
        }
    }
    // Depths run from 0 to maxDepth with few distinct values: the keys are
    // counted out into one run per depth, each run in list order. The list
    // position is the last part of the key, so sorting each run by material
    // and texture (when it is not in that order already, as it mostly is)
    // gives the order of sorting all the keys.
    dynamic_array<uint32_t> runStart(kMemTempAlloc);
    runStart.resize_initialized(static_cast<size_t>(maxDepth) + 2, 0u);
    for (int i = 0; i < count; ++i)
        ++runStart[uint32_t(keys[i].high >> 32) - 0x80000000u + 1];
    for (size_t d = 1; d < runStart.size(); ++d)
        runStart[d] += runStart[d - 1];
    dynamic_array<SortKey> sorted(kMemTempAlloc);
    sorted.resize_uninitialized(static_cast<size_t>(count));
    {
        dynamic_array<uint32_t> next(runStart);
        for (int i = 0; i < count; ++i)
            sorted[next[uint32_t(keys[i].high >> 32) - 0x80000000u]++] = keys[i];
    }
    const auto less = [](const SortKey& a, const SortKey& b) { return a.high < b.high || (a.high == b.high && a.low < b.low); };
    for (size_t d = 0; d + 1 < runStart.size(); ++d)
    {
        SortKey* first = sorted.data() + runStart[d];
        SortKey* last = sorted.data() + runStart[d + 1];
        for (SortKey* k = first; k + 1 < last; ++k)
        {
            if (less(k[1], k[0]))
            {
                std::sort(first, last, less);
                break;
            }
        }
    }
    for (int k = 0; k < count; ++k)
        order[k] = uint32_t(sorted[k].low);
    if (depths != nullptr)
        for (int k = 0; k < count; ++k)
            depths[k] = static_cast<int32_t>(uint32_t(sorted[k].high >> 32) ^ 0x80000000u);
}

void SortForBatching(const RenderableUIInstruction* in, int count, RenderableUIInstruction* out, int32_t* depths)
{
    if (count <= 0)
        return;
    dynamic_array<uint32_t> order(kMemTempAlloc);
    order.resize_uninitialized(static_cast<size_t>(count));
    SortOrderForBatching(in, count, order.data(), depths);
    for (int k = 0; k < count; ++k)
        out[k] = in[order[k]];
}
}  // namespace UI
