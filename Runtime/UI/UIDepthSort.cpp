#include "Runtime/UI/UIDepthSort.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace UI
{
namespace
{
// Cell coordinates must stay far inside int: they are converted and subtracted.
constexpr float kMaxCellCoordinate = 1073741824.0f;
// A renderable that is not placed through the grid (tilted, nested, or
// without a usable cell range): it starts or continues a run.
constexpr int32_t kNotPlaced = -1;
// Slots of the hashed cell table when it is first made (a power of two).
constexpr uint32_t kFirstHashSlots = 64;
// Added to a rank kept as a float's bits: the bits of the least normal float,
// so that no rank is a denormal (which a processor set to treat them as zero
// would take for equal).
constexpr uint32_t kRankBias = 0x00800000u;
// The place bits of the sort grid's ranks when every cell holds at most 4096
// entries and the depths fit the 18 bits left.
constexpr int kSmallRankPlaceBits = 12;
// The renderables walked with the sort grid's group bounds before the walk
// decides whether the rest keep them.
constexpr size_t kBoundsTrialRenderables = 256;
// Cells a dense grid may have beyond twice the cells the renderables touch:
// room enough for any screen-sized canvas, while a canvas spread over a huge
// area (or two far-apart clusters) goes through the hashed table instead.
constexpr int64_t kDenseCellAllowance = 1024;

// The cells of one renderable, [x0, x1) x [y0, y1).
struct CellRange
{
    int32_t x0, x1, y0, y1;
};

// Whether the box gives a usable cell range (finite, every cell coordinate
// within 2^30, at most kMaxDepthSortCells cells), that range, and its cell
// count. The four quotients come from one four-wide division (each lane the
// quotient a single division gives) and are floored together, exactly: a
// lane's truncation, less one where that rounded up. The maxima are negated in
// box A, so their floors are the negated ceilings of the maxima. The range and
// its spans are taken four lanes at once; with every coordinate within 2^30
// (and floats that close to 2^30 a whole 64 apart) a span stays below 2^31.
inline bool SortableCellRange(const Vector4f& boxA, CellRange& range, int32_t& cells, __m128i& floorsOut)
{
    const __m128 quotients = _mm_div_ps(_mm_loadu_ps(&boxA.x), _mm_set1_ps(kDepthSortCellSize));
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), quotients);
    // Every lane below 2^30 (a NaN compares false).
    if (_mm_movemask_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(kMaxCellCoordinate))) != 0xF)
        return false;
    const __m128i truncated = _mm_cvttps_epi32(quotients);
    const __m128i floors = _mm_add_epi32(truncated, _mm_castps_si128(_mm_cmplt_ps(quotients, _mm_cvtepi32_ps(truncated))));
    floorsOut = floors;
    // (x0, x1, y0, y1) from (x0, y0, -x1, -y1).
    const __m128i negated = _mm_sub_epi32(_mm_setzero_si128(), floors);
    const __m128i bounds = _mm_unpacklo_epi32(floors, _mm_unpackhi_epi64(negated, negated));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&range), bounds);
    // x1 - x0 and y1 - y0 in lanes 0 and 2, none below 0.
    __m128i spans = _mm_sub_epi32(_mm_shuffle_epi32(bounds, _MM_SHUFFLE(2, 3, 0, 1)), bounds);
    spans = _mm_and_si128(spans, _mm_cmpgt_epi32(spans, _mm_setzero_si128()));
    const int64_t spanX = _mm_cvtsi128_si32(spans), spanY = _mm_cvtsi128_si32(_mm_unpackhi_epi64(spans, spans));
    if (spanX * spanY > kMaxDepthSortCells)
        return false;
    cells = static_cast<int32_t>(spanX * spanY);
    return true;
}

// Temporary arrays are sized once per sort; without the memory the sort
// cannot go on.
template<class T>
T* SizeOrAbort(dynamic_array<T>& array, size_t count)
{
    if (!array.resize_uninitialized(count != 0 ? count : 1))
    {
        fputs("canvas depth sort: out of memory\n", stderr);
        abort();
    }
    return array.data();
}

inline uint64_t CellKeyOf(int32_t x, int32_t y)
{
    return (uint64_t(uint32_t(x)) << 32) | uint32_t(y);
}

inline uint32_t HashSlotOf(uint64_t key, uint32_t mask)
{
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
}

// Cells numbered in the order they are first seen, through an open-addressed
// table: for canvases whose cells do not fit a dense grid.
class HashedCells
{
public:
    HashedCells() : m_Keys(kMemTempAlloc), m_Numbers(kMemTempAlloc) {}

    uint32_t NumberOf(int32_t x, int32_t y)
    {
        // At most half full, so that probes stay short.
        if (2 * (m_Count + 1) > m_Keys.size())
            Grow();
        const uint64_t key = CellKeyOf(x, y);
        const uint32_t mask = static_cast<uint32_t>(m_Keys.size()) - 1;
        uint32_t slot = HashSlotOf(key, mask);
        while (m_Numbers[slot] != 0)
        {
            if (m_Keys[slot] == key)
                return m_Numbers[slot] - 1;
            slot = (slot + 1) & mask;
        }
        m_Keys[slot] = key;
        m_Numbers[slot] = ++m_Count;
        return m_Count - 1;
    }
    uint32_t GetCount() const { return m_Count; }

private:
    void Grow()
    {
        const uint32_t slots = m_Keys.empty() ? kFirstHashSlots : static_cast<uint32_t>(2 * m_Keys.size());
        dynamic_array<uint64_t> keys(slots, 0, kMemTempAlloc);
        dynamic_array<uint32_t> numbers(slots, 0u, kMemTempAlloc);
        const uint32_t mask = slots - 1;
        for (size_t i = 0; i < m_Keys.size(); ++i)
        {
            if (m_Numbers[i] == 0)
                continue;
            uint32_t slot = HashSlotOf(m_Keys[i], mask);
            while (numbers[slot] != 0)
                slot = (slot + 1) & mask;
            keys[slot] = m_Keys[i];
            numbers[slot] = m_Numbers[i];
        }
        m_Keys.swap(keys);
        m_Numbers.swap(numbers);
    }

    dynamic_array<uint64_t> m_Keys;
    dynamic_array<uint32_t> m_Numbers;   // the cell's number plus one; 0 marks an empty slot
    uint32_t m_Count = 0;
};

// A renderable's flags as the sort keeps them.
constexpr uint8_t kClipping = 1;
constexpr uint8_t kAlphaTexture = 2;

// The grid of one sort. Every cell the renderables touch is numbered up front
// and given room for all the entries it will ever hold, so placing a
// renderable allocates nothing and reaches its cells by number. Emptying the
// grid after a tilted or nested run sets the slots in use back to none in
// each cell placed into since the grid was last emptied.
//
// A cell's entries are kept in groups of four, each group holding the four
// boxes A a component to a lane, their ranks and the renderables' places in
// the list: four stored boxes are tested against a renderable's box B with
// four four-wide compares and ranked together without a branch. Beside the
// groups each keeps the least of each component over its boxes, and a group
// whose least components are not all below box B is passed over with one
// compare. An entry's rank is (depth + 1) above the bits of (the
// cell's room - 1 - place in the cell), so that the largest rank among the
// overlapping entries names the deepest, the earliest among equal depths. Up
// to 30 bits it is kept as the bits of a normal float (kRankBias above it):
// positive floats order as their bits, so four lanes take their maximum in
// one instruction and the rank goes in and out of the lanes unconverted.
// Where every cell holds at most 4096 entries and the depths fit what is
// left, the place takes a fixed 12 bits, so that the walk shifts and masks by
// constants.
// Beyond (tens of thousands of renderables in one cell) the rank is the
// depth + 1 alone and each lane keeps its place beside it.
class DepthSortGrid
{
public:
    // counts holds the number of renderables that touch each of the
    // cellCount cells. No depth in the grid exceeds maxDepth.
    // keys and flags hold each renderable's material and texture key and its
    // clipping and alpha-texture flags (kClipping, kAlphaTexture).
    DepthSortGrid(const uint32_t* counts, uint32_t cellCount, size_t maxDepth, const uint64_t* keys, const uint8_t* flags)
        : m_Keys(keys), m_Flags(flags)
    {
        size_t groups = 0, room = 1;
        for (uint32_t c = 0; c < cellCount; ++c)
        {
            groups += (counts[c] + 3) / 4;
            room = std::max<size_t>(room, counts[c]);
        }
        int placeBits = 1, depthBits = 1;
        while ((size_t(1) << placeBits) < room)
            ++placeBits;
        while ((size_t(1) << depthBits) <= maxDepth + 1)
            ++depthBits;
        if (placeBits <= kSmallRankPlaceBits && depthBits <= 30 - kSmallRankPlaceBits)
        {
            m_Kind = kSmallFloatRank;
            placeBits = kSmallRankPlaceBits;
        }
        else if (placeBits + depthBits <= 30)
            m_Kind = kFloatRank;
        if (m_Kind != kDepthRank)
        {
            m_PlaceBits = placeBits;
            m_PlaceMask = (uint32_t(1) << placeBits) - 1;
        }
        // Lanes past a cell's last entry rank 0, which overlaps nothing, and
        // a group without entries bounds nothing.
        Group* group = SizeOrAbort(m_Groups, groups);
        GroupBounds* bounds = SizeOrAbort(m_Bounds, groups);
        for (size_t g = 0; g < groups; ++g)
            Clear(group[g], bounds[g]);
        CellSlots* cells = SizeOrAbort(m_Cells, cellCount);
        for (uint32_t c = 0; c < cellCount; ++c)
        {
            const uint32_t cellGroups = (counts[c] + 3) / 4;
            cells[c] = {group, bounds, 0};
            group += cellGroups;
            bounds += cellGroups;
        }
    }

    // The depths of the count renderables of list in list order (depthOf),
    // each placed through the grid or, where cellCounts holds kNotPlaced,
    // taking part in a run; touches lists the grid renderables' cells in
    // order. Returns the greatest depth.
    int Walk(const RenderableUIInstruction* list, size_t count, const int32_t* cellCounts, const uint32_t* touches, int32_t* depthOf)
    {
        WalkState state = {0, touches, touches, 0, 0, false};
        if (m_Kind == kSmallFloatRank)
            WalkTrialThenRest<kSmallFloatRank>(list, count, cellCounts, depthOf, state);
        else if (m_Kind == kFloatRank)
            WalkTrialThenRest<kFloatRank>(list, count, cellCounts, depthOf, state);
        else
            WalkTrialThenRest<kDepthRank>(list, count, cellCounts, depthOf, state);
        return state.maxDepth;
    }

private:
    enum RankKind
    {
        kSmallFloatRank,   // the same with kSmallRankPlaceBits for the place, fixed
        kFloatRank,        // the rank with the place in it, as a float's bits
        kDepthRank    // the depth + 1 alone
    };
    // Four entries of one cell.
    struct alignas(16) Group
    {
        float minX[4];
        float minY[4];
        float negMaxX[4];
        float negMaxY[4];
        int32_t ranks[4];
        int32_t indices[4];
    };
    // The least of each component of a group's boxes A: a box B not above it
    // in every component overlaps none of them. Kept apart from the groups,
    // so that a scan passing over most groups reads four bounds to a line,
    // and a scan of every group does not read them at all.
    struct alignas(16) GroupBounds
    {
        float least[4];
    };
    // A cell's first group, its bounds and the entries it holds.
    struct alignas(32) CellSlots
    {
        Group* first;
        GroupBounds* bounds;
        uint32_t used;
    };
    // A renderable's box B, as it is and each component in all four lanes.
    struct BoxB
    {
        __m128 packed;
        __m128 x, y, z, w;
    };
    // The grid as the walk holds it: in locals, so that its stores into the
    // groups do not make the compiler read the arrays again from the grid.
    struct Cells
    {
        CellSlots* __restrict slots;
        int placeBits;
        uint32_t placeMask;
    };
    // The bits of a rank below the depth, and their mask: constants where the
    // kind fixes them, so that they take no register in the walk.
    template<RankKind kKind>
    static int PlaceBitsOf(const Cells& grid)
    {
        return kKind == kSmallFloatRank ? kSmallRankPlaceBits : grid.placeBits;
    }
    template<RankKind kKind>
    static uint32_t PlaceMaskOf(const Cells& grid)
    {
        return kKind == kSmallFloatRank ? (uint32_t(1) << kSmallRankPlaceBits) - 1 : grid.placeMask;
    }
    // Where the walk is: the next renderable, its first cell in the touches,
    // the first cell placed into since the grid was last emptied, the base
    // and greatest depths, and whether a run has ended since the grid was
    // last emptied (so that the next placed renderable starts a fresh grid).
    struct WalkState
    {
        size_t next;
        const uint32_t* cells;
        const uint32_t* placedSince;
        int baseDepth, maxDepth;
        bool afterRun;
    };
    // How a walk scans a cell: every group, or only those whose bounds let
    // the renderable's box B through, and then counting them or not.
    enum Scan
    {
        kEveryGroup,
        kBoundedCounted,
        kBounded
    };
    // The groups a walk with bounds looked at and those whose bounds let the
    // renderable's box B through.
    struct Tally
    {
        uint32_t visited = 0, passed = 0;
    };

    // The first renderables walked with the groups' bounds, then the rest
    // with them only where they passed over most groups: where groups lie
    // apart (elements laid out row by row) they skip most of the scan, where
    // each group's entries are scattered over the cell they cost a test more.
    template<RankKind kKind>
    void WalkTrialThenRest(const RenderableUIInstruction* list, size_t count, const int32_t* cellCounts, int32_t* depthOf, WalkState& state)
    {
        Tally tally;
        WalkRanked<kKind, kBoundedCounted>(list, std::min(count, kBoundsTrialRenderables), cellCounts, depthOf, state, tally);
        if (state.next == count)
            return;
        if (2 * tally.passed < tally.visited)
            WalkRanked<kKind, kBounded>(list, count, cellCounts, depthOf, state, tally);
        else
            WalkRanked<kKind, kEveryGroup>(list, count, cellCounts, depthOf, state, tally);
    }

    // The renderables of list from state.next up to end given their depths.
    // Kept out of line, so that the walk's registers are its own rather than
    // shared with the rest of the sort.
    template<RankKind kKind, Scan kScan>
    __attribute__((noinline)) void WalkRanked(const RenderableUIInstruction* list, size_t end, const int32_t* cellCounts, int32_t* __restrict depthOf,
                                              WalkState& state, Tally& tallyOut)
    {
        const Cells grid = {m_Cells.data(), m_PlaceBits, m_PlaceMask};
        const uint32_t* cells = state.cells;
        const uint32_t* placedSince = state.placedSince;
        int baseDepth = state.baseDepth, maxDepth = state.maxDepth;
        bool afterRun = state.afterRun;
        Tally tally = tallyOut;
        size_t i = state.next;
        while (i < end)
        {
            // A run of tilted or nested renderables takes consecutive depths
            // above everything before it; what follows starts a fresh grid
            // above the run.
            if (cellCounts[i] == kNotPlaced)
            {
                while (i < end && cellCounts[i] == kNotPlaced)
                    depthOf[i++] = ++maxDepth;
                afterRun = true;
                continue;
            }
            if (afterRun)
            {
                for (; placedSince != cells; ++placedSince)
                    Empty(grid.slots[*placedSince]);
                baseDepth = ++maxDepth;
                afterRun = false;
            }
            // The grid's depths up to the next run, the base added after:
            // most canvases have no run, and so no base.
            const size_t segment = i;
            int gridMax = maxDepth - baseDepth;
            for (; i < end && cellCounts[i] != kNotPlaced; ++i)
            {
                const int32_t cellCount = cellCounts[i];
                // Most elements lie inside one cell.
                const int depth = cellCount == 1 ? AddToOneCellAndGetDepth<kKind, kScan>(grid, list, static_cast<int32_t>(i), *cells, tally)
                                                 : AddAndGetDepthFor<kKind, kScan>(grid, list, static_cast<int32_t>(i), cells, cellCount, tally);
                cells += cellCount;
                depthOf[i] = depth;
                gridMax = std::max(gridMax, depth);
            }
            if (baseDepth != 0)
                for (size_t k = segment; k < i; ++k)
                    depthOf[k] += baseDepth;
            maxDepth = gridMax + baseDepth;
        }
        state = {i, cells, placedSince, baseDepth, maxDepth, afterRun};
        tallyOut = tally;
    }

    // A group as it is before its first entry.
    static void Clear(Group& group, GroupBounds& bounds)
    {
        _mm_store_ps(bounds.least, _mm_set1_ps(std::numeric_limits<float>::infinity()));
        _mm_store_si128(reinterpret_cast<__m128i*>(group.ranks), _mm_setzero_si128());
    }

    // A cell's groups in use cleared and its slots set to none.
    static void Empty(CellSlots& slots)
    {
        for (uint32_t g = 0, groups = (slots.used + 3) / 4; g < groups; ++g)
            Clear(slots.first[g], slots.bounds[g]);
        slots.used = 0;
    }

    // A renderable's box B, each component in all four lanes.
    static BoxB SpreadBoxB(const RenderableUIInstruction& renderable)
    {
        const __m128 b = _mm_loadu_ps(&renderable.boxB.x);
        return {b, _mm_shuffle_ps(b, b, 0x00), _mm_shuffle_ps(b, b, 0x55), _mm_shuffle_ps(b, b, 0xAA), _mm_shuffle_ps(b, b, 0xFF)};
    }

    // The candidate depth a cell whose entries start at group first gives the
    // renderable at place index (0 when it overlaps none of them).
    template<RankKind kKind, Scan kScan>
    int CandidateOf(const Cells& grid, const RenderableUIInstruction* list, int32_t index, const CellSlots& slots, uint32_t used, const BoxB& boxB,
                    Tally& tally) const
    {
        const Overlapped below = DeepestOverlap<kKind, kScan>(grid, slots.first, slots.bounds, used, boxB, tally);
        if (below.place < 0)
            return 0;
        return below.depth + (Breaks(list, slots.first[below.place >> 2].indices[below.place & 3], index) ? 1 : 0);
    }

    // The renderable at place index of list entered at place of the cell whose
    // entries start at group first, with rank depthRank and its place.
    template<RankKind kKind, Scan kScan>
    static void Enter(const Cells& grid, const RenderableUIInstruction* list, int32_t index, const CellSlots& slots, uint32_t place, uint32_t depthRank)
    {
        const Vector4f& boxA = list[index].boxA;
        Group& group = slots.first[place >> 2];
        const uint32_t lane = place & 3;
        if (kScan != kEveryGroup)
        {
            float* least = slots.bounds[place >> 2].least;
            _mm_store_ps(least, _mm_min_ps(_mm_load_ps(least), _mm_loadu_ps(&boxA.x)));
        }
        group.minX[lane] = boxA.x;
        group.minY[lane] = boxA.y;
        group.negMaxX[lane] = boxA.z;
        group.negMaxY[lane] = boxA.w;
        const uint32_t rank = depthRank | ((PlaceMaskOf<kKind>(grid) - place) & PlaceMaskOf<kKind>(grid));
        group.ranks[lane] = static_cast<int32_t>(kKind != kDepthRank ? rank + kRankBias : rank);
        group.indices[lane] = index;
    }

    // AddAndGetDepthFor for a renderable inside one cell.
    template<RankKind kKind, Scan kScan>
    int AddToOneCellAndGetDepth(const Cells& grid, const RenderableUIInstruction* list, int32_t index, uint32_t cell, Tally& tally) const
    {
        CellSlots& slots = grid.slots[cell];
        const uint32_t place = slots.used++;
        const int depth = CandidateOf<kKind, kScan>(grid, list, index, slots, place, SpreadBoxB(list[index]), tally);
        Enter<kKind, kScan>(grid, list, index, slots, place, uint32_t(depth + 1) << PlaceBitsOf<kKind>(grid));
        return depth;
    }

    // The depth, without the base, of the renderable at place index of list,
    // whose cells are cells[0, count), after adding it to them.
    template<RankKind kKind, Scan kScan>
    int AddAndGetDepthFor(const Cells& grid, const RenderableUIInstruction* list, int32_t index, const uint32_t* cells, int32_t count, Tally& tally) const
    {
        const BoxB boxB = SpreadBoxB(list[index]);
        int depth = 0;
        for (int32_t c = 0; c < count; ++c)
        {
            const CellSlots slots = grid.slots[cells[c]];
            depth = std::max(depth, CandidateOf<kKind, kScan>(grid, list, index, slots, slots.used, boxB, tally));
        }
        const uint32_t depthRank = uint32_t(depth + 1) << PlaceBitsOf<kKind>(grid);
        for (int32_t c = 0; c < count; ++c)
        {
            CellSlots& slots = grid.slots[cells[c]];
            Enter<kKind, kScan>(grid, list, index, slots, slots.used, depthRank);
            ++slots.used;
        }
        return depth;
    }

    // The deepest overlapped entry of a cell: its place (-1 for none) and
    // its depth without the base.
    struct Overlapped
    {
        int32_t place;
        int32_t depth;
    };
    // The overlapped entry a float rank's bits name (0 for none).
    template<RankKind kKind>
    static Overlapped FromRank(const Cells& grid, uint32_t bits)
    {
        if (bits == 0)
            return {-1, 0};
        const uint32_t rank = bits - kRankBias;
        return {static_cast<int32_t>(PlaceMaskOf<kKind>(grid) - (rank & PlaceMaskOf<kKind>(grid))), static_cast<int32_t>(rank >> PlaceBitsOf<kKind>(grid)) - 1};
    }
    // BreaksBatch for the renderable at place index, which is flat and no
    // nested canvas, on top of the one at place below: compared on the sort's
    // compact copies of their state, the clip rectangles only when clipping.
    bool Breaks(const RenderableUIInstruction* list, int32_t below, int32_t index) const
    {
        if (m_Keys[below] != m_Keys[index] || m_Flags[below] != m_Flags[index])
            return true;
        return (m_Flags[index] & kClipping) != 0 && ClipRectsDiffer(list[below].clipRect, list[index].clipRect);
    }
    static __m128i MaxOf(__m128i a, __m128i b, __m128i greater) { return _mm_or_si128(_mm_and_si128(greater, a), _mm_andnot_si128(greater, b)); }

    // The place in the cell of the deepest entry whose box A is below boxB in
    // every component, the earliest among equal depths; -1 for none. The
    // cell's count entries start at group first.
    template<RankKind kKind, Scan kScan>
    static Overlapped DeepestOverlap(const Cells& grid, const Group* first, const GroupBounds* bounds, uint32_t count, const BoxB& boxB, Tally& tally)
    {
        __m128i places = _mm_set_epi32(3, 2, 1, 0);
        __m128i best = _mm_setzero_si128();   // 0 while nothing overlaps
        __m128i bestPlace = _mm_setzero_si128();
        const uint32_t groups = (count + 3) / 4;
        if (kScan == kBoundedCounted)
            tally.visited += groups;
        for (const Group *group = first, *end = first + groups; group != end; ++group, ++bounds)
        {
            if (kScan != kEveryGroup)
            {
                if (_mm_movemask_ps(_mm_cmplt_ps(_mm_load_ps(bounds->least), boxB.packed)) != 0xF)
                {
                    if (kKind == kDepthRank)
                        places = _mm_add_epi32(places, _mm_set1_epi32(4));
                    continue;
                }
                if (kScan == kBoundedCounted)
                    ++tally.passed;
            }
            const __m128 overlap = _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(_mm_load_ps(group->minX), boxB.x), _mm_cmplt_ps(_mm_load_ps(group->minY), boxB.y)),
                                              _mm_and_ps(_mm_cmplt_ps(_mm_load_ps(group->negMaxX), boxB.z), _mm_cmplt_ps(_mm_load_ps(group->negMaxY), boxB.w)));
            const __m128i rank = _mm_and_si128(_mm_castps_si128(overlap), _mm_load_si128(reinterpret_cast<const __m128i*>(group->ranks)));
            if (kKind != kDepthRank)
            {
                // A masked lane is +0, below every rank.
                best = _mm_castps_si128(_mm_max_ps(_mm_castsi128_ps(best), _mm_castsi128_ps(rank)));
                continue;
            }
            const __m128i greater = _mm_cmpgt_epi32(rank, best);
            best = MaxOf(rank, best, greater);
            if (kKind == kDepthRank)
            {
                bestPlace = MaxOf(places, bestPlace, greater);
                places = _mm_add_epi32(places, _mm_set1_epi32(4));
            }
        }
        if (kKind != kDepthRank)
        {
            __m128 lanes = _mm_castsi128_ps(best);
            lanes = _mm_max_ps(lanes, _mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(1, 0, 3, 2)));
            lanes = _mm_max_ps(lanes, _mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(2, 3, 0, 1)));
            return FromRank<kKind>(grid, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_castps_si128(lanes))));
        }
        // Each lane kept the deepest of every fourth entry (the earliest on a
        // tie); the deepest lane wins, the earliest place on a tie.
        alignas(16) uint32_t depths[4], placesOf[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(depths), best);
        _mm_store_si128(reinterpret_cast<__m128i*>(placesOf), bestPlace);
        uint64_t widest = 0;
        for (int lane = 0; lane < 4; ++lane)
            widest = std::max(widest, (uint64_t(depths[lane]) << 32) | (0xFFFFFFFFu - placesOf[lane]));
        if ((widest >> 32) == 0)
            return {-1, 0};
        return {static_cast<int32_t>(0xFFFFFFFFu - uint32_t(widest)), static_cast<int32_t>(widest >> 32) - 1};
    }

    dynamic_array<CellSlots> m_Cells{kMemTempAlloc};
    dynamic_array<Group> m_Groups{kMemTempAlloc};
    dynamic_array<GroupBounds> m_Bounds{kMemTempAlloc};
    const uint64_t* m_Keys;
    const uint8_t* m_Flags;
    RankKind m_Kind = kDepthRank;
    int m_PlaceBits = 0;        // 0: the rank is the depth + 1 alone
    uint32_t m_PlaceMask = 0;
};

// Up to this many depths, the runs are filled by one pass over the list per
// depth rather than counted out.
constexpr int kDepthsPassedOneByOne = 8;

// The runs filled by one pass per depth, in depth order, each appending the
// places of its depth: every pass writes each place and moves on only past
// those of its depth, so it neither branches nor keeps a counter in memory.
// Each pass but the last writes one place past its run, into the next run
// (which then overwrites it): every depth up to maxDepth has a renderable, so
// that place is inside the order. The last pass stops when the order is full.
void PassPerDepth(const int32_t* __restrict depthOf, size_t n, int maxDepth, uint32_t* __restrict order, uint32_t* __restrict runEnd)
{
    size_t k = 0;
    for (int d = 0; d < maxDepth; ++d)
    {
        for (size_t j = 0; j < n; ++j)
        {
            order[k] = static_cast<uint32_t>(j);
            k += depthOf[j] == d ? 1 : 0;
        }
        runEnd[d] = static_cast<uint32_t>(k);
    }
    for (size_t j = 0; k < n; ++j)
    {
        order[k] = static_cast<uint32_t>(j);
        k += depthOf[j] == maxDepth ? 1 : 0;
    }
    runEnd[maxDepth] = static_cast<uint32_t>(n);
}

// The runs counted out: each depth's renderables counted, the runs laid out,
// and the places written into them. The two halves of the list are counted
// out side by side, each run taking the first half's places before the
// second's: neighbours mostly share a depth, and one counter bumped by every
// renderable in turn would make each wait for the one before. The counters
// and the order do not overlap, so a counter need not be read back after each
// store into the order.
void CountOutByDepth(const int32_t* __restrict depthOf, size_t n, int maxDepth, uint32_t* __restrict order, uint32_t* __restrict runEnd)
{
    const size_t half = n / 2;
    dynamic_array<uint32_t> firstHalfArray(kMemTempAlloc);
    uint32_t* __restrict firstHalf = SizeOrAbort(firstHalfArray, static_cast<size_t>(maxDepth) + 1);
    std::fill(firstHalf, firstHalf + maxDepth + 1, 0u);
    std::fill(runEnd, runEnd + maxDepth + 1, 0u);
    for (size_t j = 0; j < half; ++j)
    {
        ++firstHalf[depthOf[j]];
        ++runEnd[depthOf[half + j]];
    }
    if (n - half > half)
        ++runEnd[depthOf[n - 1]];
    uint32_t start = 0;
    for (int d = 0; d <= maxDepth; ++d)
    {
        const uint32_t inFirst = firstHalf[d], inSecond = runEnd[d];
        firstHalf[d] = start;
        runEnd[d] = start + inFirst;
        start += inFirst + inSecond;
    }
    // Each half's place in a run moves on as it is filled; the second half's
    // ends at the run's end.
    for (size_t j = 0; j < half; ++j)
    {
        order[firstHalf[depthOf[j]]++] = static_cast<uint32_t>(j);
        order[runEnd[depthOf[half + j]]++] = static_cast<uint32_t>(half + j);
    }
    if (n - half > half)
        order[runEnd[depthOf[n - 1]]++] = static_cast<uint32_t>(n - 1);
}

// The draw order's key after the depth: material (signed, moved to unsigned
// order) then texture.
inline uint64_t MaterialTextureKey(const RenderableUIInstruction& r)
{
    return (uint64_t(uint32_t(r.material) ^ 0x80000000u) << 32) | r.texture.m_ID;
}

// Each renderable's material and texture key, its flags and its cell range
// and count (kNotPlaced when it is not placed through the grid). Returns the
// cells they touch in all, and in least the least of each floor lane over the
// ranges with cells: the lowest cell x and y and the negated highest ends.
// Kept out of line, as the walk is, so that its registers are its own.
__attribute__((noinline)) size_t DescribeRenderables(const RenderableUIInstruction* __restrict in, size_t n, uint64_t* __restrict keys,
                                                     uint8_t* __restrict flags, CellRange* __restrict ranges, int32_t* __restrict cellCounts,
                                                     __m128i& least)
{
    size_t touchCount = 0;
    __m128i lowest = _mm_set1_epi32(INT32_MAX);
    for (size_t i = 0; i < n; ++i)
    {
        const RenderableUIInstruction& r = in[i];
        keys[i] = MaterialTextureKey(r);
        flags[i] = static_cast<uint8_t>((r.clipping ? kClipping : 0) | (r.alphaTexture ? kAlphaTexture : 0));
        __m128i floors;
        if (!r.flat || r.nestedCanvas || !SortableCellRange(r.boxA, ranges[i], cellCounts[i], floors))
        {
            cellCounts[i] = kNotPlaced;
            continue;
        }
        if (cellCounts[i] == 0)
            continue;
        touchCount += static_cast<size_t>(cellCounts[i]);
        const __m128i greater = _mm_cmpgt_epi32(lowest, floors);
        lowest = _mm_or_si128(_mm_and_si128(greater, floors), _mm_andnot_si128(greater, lowest));
    }
    least = lowest;
    return touchCount;
}

// The cells of a dense grid numbered row by row from (lowX, lowY), spanY
// cells to a column: each renderable's cells listed in order in touches and
// counted in counts (zeroed by the caller). Out of line for its registers.
__attribute__((noinline)) void NumberDenseCells(const CellRange* __restrict ranges, const int32_t* __restrict cellCounts, size_t n, int32_t lowX,
                                                int32_t lowY, uint32_t spanY, uint32_t* __restrict touches, uint32_t* __restrict counts)
{
    for (size_t i = 0; i < n; ++i)
    {
        if (cellCounts[i] <= 0)
            continue;
        const CellRange& range = ranges[i];
        uint32_t column = static_cast<uint32_t>((int64_t(range.x0) - lowX) * spanY + (int64_t(range.y0) - lowY));
        // Most elements lie inside one cell.
        if (cellCounts[i] == 1)
        {
            *touches++ = column;
            ++counts[column];
            continue;
        }
        const uint32_t height = static_cast<uint32_t>(range.y1 - range.y0);
        for (int32_t x = range.x0; x < range.x1; ++x, column += spanY)
            for (uint32_t y = 0; y < height; ++y)
            {
                *touches++ = column + y;
                ++counts[column + y];
            }
    }
}
}  // namespace

bool HasSortableCellRange(const Vector4f& boxA)
{
    CellRange range;
    int32_t cells;
    __m128i floors;
    return SortableCellRange(boxA, range, cells, floors);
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

void SortOrderForBatching(const RenderableUIInstruction* in, int count, uint32_t* order, int32_t* depths)
{
    if (count <= 0)
        return;
    const size_t n = static_cast<size_t>(count);

    // Each renderable's cells (or that it is not placed through the grid), its
    // material and texture key, and the cells all of them span.
    dynamic_array<CellRange> rangeArray(kMemTempAlloc);
    dynamic_array<int32_t> cellCountArray(kMemTempAlloc);
    dynamic_array<uint64_t> keyArray(kMemTempAlloc);
    dynamic_array<uint8_t> flagArray(kMemTempAlloc);
    CellRange* ranges = SizeOrAbort(rangeArray, n);
    int32_t* cellCounts = SizeOrAbort(cellCountArray, n);
    uint64_t* keys = SizeOrAbort(keyArray, n);
    uint8_t* flags = SizeOrAbort(flagArray, n);
    __m128i least;
    const size_t touchCount = DescribeRenderables(in, n, keys, flags, ranges, cellCounts, least);
    alignas(16) int32_t bounds[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(bounds), least);
    const int32_t lowX = bounds[0], lowY = bounds[1], highX = -bounds[2], highY = -bounds[3];

    // The cells numbered: row by row of a dense grid over that span when it is
    // not much larger than the cells in use, else in the order first seen;
    // and each cell's renderables counted, which sizes its room in the grid.
    dynamic_array<uint32_t> touchArray(kMemTempAlloc);
    uint32_t* touches = SizeOrAbort(touchArray, touchCount);
    dynamic_array<uint32_t> countArray(kMemTempAlloc);
    uint32_t* counts = nullptr;
    uint32_t cellTotal = 0;
    if (touchCount != 0)
    {
        const int64_t spanX = int64_t(highX) - lowX, spanY = int64_t(highY) - lowY;
        size_t t = 0;
        if (spanX * spanY <= 2 * int64_t(touchCount) + kDenseCellAllowance)
        {
            cellTotal = static_cast<uint32_t>(spanX * spanY);
            counts = SizeOrAbort(countArray, cellTotal);
            std::fill(counts, counts + cellTotal, 0u);
            NumberDenseCells(ranges, cellCounts, n, lowX, lowY, static_cast<uint32_t>(spanY), touches, counts);
        }
        else
        {
            HashedCells cells;
            for (size_t i = 0; i < n; ++i)
            {
                if (cellCounts[i] <= 0)
                    continue;
                const CellRange& range = ranges[i];
                for (int32_t x = range.x0; x < range.x1; ++x)
                    for (int32_t y = range.y0; y < range.y1; ++y)
                        touches[t++] = cells.NumberOf(x, y);
            }
            cellTotal = cells.GetCount();
            counts = SizeOrAbort(countArray, cellTotal);
            std::fill(counts, counts + cellTotal, 0u);
            for (size_t k = 0; k < touchCount; ++k)
                ++counts[touches[k]];
        }
    }
    else
        counts = SizeOrAbort(countArray, 0);
    rangeArray.clear_dealloc();

    // The depths, walking the renderables in order.
    dynamic_array<int32_t> depthArray(kMemTempAlloc);
    int32_t* depthOf = SizeOrAbort(depthArray, n);
    int maxDepth = 0;
    {
        DepthSortGrid grid(counts, cellTotal, n, keys, flags);
        maxDepth = grid.Walk(in, n, cellCounts, touches, depthOf);
    }

    // Depths run from 0 to maxDepth: the places go into one run per depth,
    // each run in list order. The place is the last part of the order, so
    // sorting a run by material and texture (when it is not in that order
    // already, as it mostly is) gives the order of sorting everything.
    dynamic_array<uint32_t> runEndArray(kMemTempAlloc);
    uint32_t* runEnd = SizeOrAbort(runEndArray, static_cast<size_t>(maxDepth) + 1);
    if (maxDepth < kDepthsPassedOneByOne)
        PassPerDepth(depthOf, n, maxDepth, order, runEnd);
    else
        CountOutByDepth(depthOf, n, maxDepth, order, runEnd);
    const auto less = [keys](uint32_t a, uint32_t b) { return keys[a] < keys[b] || (keys[a] == keys[b] && a < b); };
    for (int d = 0, first = 0; d <= maxDepth; first = static_cast<int>(runEnd[d]), ++d)
    {
        const int last = static_cast<int>(runEnd[d]);
        for (int k = first; k + 1 < last; ++k)
        {
            if (keys[order[k + 1]] < keys[order[k]])
            {
                std::sort(order + first, order + last, less);
                break;
            }
        }
    }
    if (depths != nullptr)
        for (size_t k = 0; k < n; ++k)
            depths[k] = depthOf[order[k]];
}

void SortForBatching(const RenderableUIInstruction* in, int count, RenderableUIInstruction* out, int32_t* depths)
{
    if (count <= 0)
        return;
    dynamic_array<uint32_t> order(kMemTempAlloc);
    SizeOrAbort(order, static_cast<size_t>(count));
    SortOrderForBatching(in, count, order.data(), depths);
    for (int k = 0; k < count; ++k)
        out[k] = in[order[k]];
}
}  // namespace UI
