// Triangle orders for a FIFO post-transform vertex cache: a greedy optimiser
// that always takes the remaining triangle with the most vertices already in
// the cache, and its counterpart that takes the one with the fewest (the worst
// order, used to measure the optimiser).
//
// The choice is that of a full scan of the remaining triangles in input order
// for every emitted triangle (the optimiser takes the first of the best, the
// counterpart the first with nothing cached, else the last of the worst), but
// it is not made by scanning: a triangle's score only changes when one of its
// vertices enters or leaves the cache, so each triangle's count of cached
// corners is kept up to date through the vertices' triangle lists, and ordered
// bit sets of the triangles by count answer "first" and "last" in a few word
// operations. The time grows with the triangle count (and the vertices'
// valence), not with its square. Indices at or past the vertex count are
// emitted as they are and never count as cached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A set of indices below a fixed count, kept as a tree of 64-bit words: level 0
// holds one bit per index, every higher level one bit per word below that is
// non-zero, up to a single top word. The bits above are exact after every
// operation (an erase recomputes them from the words below without branching),
// so the top word tells at once whether the set is empty and a search walks
// straight down, one count of trailing (or leading) zeros per level. The
// orderers' sets change in patterns no branch predictor learns, and a
// mispredicted branch costs more than the few word operations it would save.
//
// The operations take the level count as a constant, so that their loops
// unroll: a set is built with as many levels as LevelsFor gives its count,
// and then only used with that many.
class OrderedIndexBitSet
{
public:
    // 64^kMaxLevels covers every 32-bit count.
    static constexpr int kMaxLevels = 6;

    // Two levels up to 4,096 indices, three up to 262,144, then all.
    static int LevelsFor(uint32_t count) { return count <= 64 * 64 ? 2 : count <= 64 * 64 * 64 ? 3 : kMaxLevels; }

    // Empty, or holding every index below count.
    void Init(uint32_t count, bool full)
    {
        const int levels = LevelsFor(count);
        size_t words[kMaxLevels];
        size_t total = 0;
        uint64_t below = (uint64_t(count) + 63) / 64;
        for (int level = 0; level < levels; ++level)
        {
            words[level] = below == 0 ? 1 : size_t(below);
            total += words[level];
            below = (words[level] + 63) / 64;
        }
        m_Words.assign(total, 0);
        size_t start = 0;
        for (int level = 0; level < levels; ++level)
        {
            m_Levels[level] = m_Words.data() + start;
            start += words[level];
        }
        if (!full || count == 0)
            return;
        for (uint32_t w = 0; w < count / 64; ++w)
            m_Levels[0][w] = ~uint64_t(0);
        if (count % 64 != 0)
            m_Levels[0][count / 64] = (uint64_t(1) << (count % 64)) - 1;
        for (int level = 1; level < levels; ++level)
            for (size_t w = 0; w < words[level - 1]; ++w)
                if (m_Levels[level - 1][w] != 0)
                    m_Levels[level][w / 64] |= uint64_t(1) << (w % 64);
    }

    template<int kLevels>
    void Insert(uint32_t index)
    {
        for (int level = 0; level < kLevels; ++level, index /= 64)
            m_Levels[level][index / 64] |= uint64_t(1) << (index % 64);
    }

    // Erasing an index the set does not hold changes nothing.
    template<int kLevels>
    void Erase(uint32_t index)
    {
        uint64_t* word = &m_Levels[0][index / 64];
        uint64_t value = *word & ~(uint64_t(1) << (index % 64));
        *word = value;
        for (int level = 1; level < kLevels; ++level)
        {
            const uint64_t any = value != 0;
            index /= 64;
            word = &m_Levels[level][index / 64];
            value = (*word & ~(uint64_t(1) << (index % 64))) | (any << (index % 64));
            *word = value;
        }
    }

    template<int kLevels>
    bool Empty() const { return m_Levels[kLevels - 1][0] == 0; }

    // The smallest (largest) index held; the set must not be empty.
    template<int kLevels>
    uint32_t First() const
    {
        uint32_t index = 0;
        for (int level = kLevels - 1; level >= 0; --level)
            index = index * 64 + uint32_t(__builtin_ctzll(m_Levels[level][index]));
        return index;
    }

    template<int kLevels>
    uint32_t Last() const
    {
        uint32_t index = 0;
        for (int level = kLevels - 1; level >= 0; --level)
            index = index * 64 + uint32_t(63 - __builtin_clzll(m_Levels[level][index]));
        return index;
    }

private:
    std::vector<uint64_t> m_Words;
    uint64_t* m_Levels[kMaxLevels] = {};
};

// The cache both orderers model: a vertex not in it is pushed at the back and
// the oldest one leaves; a vertex in it changes nothing.
template<class IndexT, int kCacheSize>
class VertexCacheModel
{
public:
    uint32_t misses = 0;   // vertices pushed into the cache
    uint32_t hits = 0;     // vertices found in it

protected:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    // Added to the cached count of an emitted triangle.
    static constexpr uint8_t kUsed = 0x20;

    // Emits every triangle, each time the one a scan of the remaining ones in
    // input order would choose: the best (most cached corners, the earliest
    // of equals; a fully cached one is the best there is), or with kWorst the
    // earliest with nothing cached, else the fewest cached corners and the
    // latest of equals.
    template<bool kWorst>
    void Order(IndexT* output, uint32_t vertexCount, const IndexT* input, uint32_t triangleCount)
    {
        m_Input = input;
        Reset<kWorst>(vertexCount, input, triangleCount);
        switch (OrderedIndexBitSet::LevelsFor(triangleCount))
        {
            case 2: Emit<kWorst, 2>(output, input, triangleCount); break;
            case 3: Emit<kWorst, 3>(output, input, triangleCount); break;
            default: Emit<kWorst, OrderedIndexBitSet::kMaxLevels>(output, input, triangleCount); break;
        }
    }

private:
    template<bool kWorst, int kLevels>
    void Emit(IndexT* output, const IndexT* input, uint32_t triangleCount)
    {
        IndexT* out = output;
        for (uint32_t emitted = 0; emitted < triangleCount; ++emitted)
        {
            const uint32_t taken = kWorst ? TakeWorst<kLevels>() : TakeBest<kLevels>();
            m_CachedCorners[taken] += kUsed;
            const IndexT* triangle = input + size_t(taken) * 3;
            // The three vertices' list records are fetched together rather
            // than each as its turn comes.
            const uint32_t vertexCount = uint32_t(m_Corners.size());
            for (int k = 0; k < 3; ++k)
                __builtin_prefetch(m_Corners.data() + (triangle[k] < vertexCount ? triangle[k] : 0));
            for (int k = 0; k < 3; ++k)
            {
                *out++ = triangle[k];
                Use<kWorst, kLevels>(triangle[k]);
            }
        }
    }

    // Set k holds the remaining triangles with more than k cached corners for
    // the optimiser, with at most k for the counterpart. Each is asked only
    // when the sets asked before it are empty, and then it holds exactly the
    // triangles of one count; a change of a count crosses one boundary and so
    // changes one set.
    //
    // The optimiser keeps no set 0: nearly every choice finds a triangle with
    // two or three corners cached, while a count going from 0 to 1 or back is
    // the most frequent change there is. The triangles with a corner cached
    // are those on the lists of the cached vertices, each list in input
    // order, so the first of them is the least of those lists' first
    // remaining triangles.
    //
    // The triangle taken leaves the sets that hold it, which the set it was
    // found in tells.
    template<int kLevels>
    uint32_t TakeBest()
    {
        if (!m_Sets[2].template Empty<kLevels>())
        {
            const uint32_t found = m_Sets[2].template First<kLevels>();
            m_Sets[2].template Erase<kLevels>(found);
            m_Sets[1].template Erase<kLevels>(found);
            return found;
        }
        if (!m_Sets[1].template Empty<kLevels>())
        {
            const uint32_t found = m_Sets[1].template First<kLevels>();
            m_Sets[1].template Erase<kLevels>(found);
            return found;
        }
        uint32_t found = kEmpty;
        for (const uint32_t vertex : m_Cache)
        {
            if (vertex >= m_InCache.size())
                continue;
            // Emitted triangles at the front of a list are dropped for good:
            // no vertex's triangles are walked past twice.
            uint32_t& first = m_Corners[vertex].first;
            uint32_t& count = m_Corners[vertex].count;
            while (count != 0 && m_CachedCorners[m_CornerTriangles[first]] >= kUsed)
                ++first, --count;
            if (count != 0 && m_CornerTriangles[first] < found)
                found = m_CornerTriangles[first];
        }
        if (found != kEmpty)
            return found;
        // Nothing cached anywhere: the first remaining triangle.
        while (m_CachedCorners[m_FirstRemaining] >= kUsed)
            ++m_FirstRemaining;
        return m_FirstRemaining;
    }

    template<int kLevels>
    uint32_t TakeWorst()
    {
        for (int k = 0; k < 3; ++k)
        {
            if (m_Sets[k].template Empty<kLevels>())
                continue;
            const uint32_t found = k == 0 ? m_Sets[0].template First<kLevels>() : m_Sets[k].template Last<kLevels>();
            for (int holder = k; holder < 3; ++holder)
                m_Sets[holder].template Erase<kLevels>(found);
            return found;
        }
        // Everything cached: the last remaining triangle.
        while (m_CachedCorners[m_LastRemaining] >= kUsed)
            --m_LastRemaining;
        return m_LastRemaining;
    }

    template<bool kWorst>
    void Reset(uint32_t vertexCount, const IndexT* input, uint32_t triangleCount)
    {
        for (uint32_t& entry : m_Cache)
            entry = kEmpty;
        m_Oldest = 0;
        m_InCache.assign(vertexCount, 0);
        misses = hits = 0;
        // Every vertex's corners as a list of triangles in input order (one
        // entry per corner): counted, summed to the end of each vertex's list,
        // then filled backwards so that each end becomes its list's start.
        m_Corners.assign(vertexCount, VertexCorners());
        VertexCorners* const vertices = m_Corners.data();
        const size_t cornerCount = size_t(triangleCount) * 3;
        for (size_t i = 0; i < cornerCount; ++i)
            if (input[i] < vertexCount)
                ++vertices[input[i]].count;
        uint32_t sum = 0;
        for (uint32_t v = 0; v < vertexCount; ++v)
            vertices[v].first = sum += vertices[v].count;
        // Every entry is written below: the block is not cleared first.
        if (sum > m_CornerCapacity)
        {
            m_CornerTriangles.reset(new uint32_t[sum]);
            m_CornerCapacity = sum;
        }
        uint32_t* const triangles = m_CornerTriangles.get();
        for (uint32_t t = triangleCount; t-- > 0;)
            for (int k = 3; k-- > 0;)
            {
                const IndexT vertex = input[size_t(t) * 3 + k];
                if (vertex < vertexCount)
                    triangles[--vertices[vertex].first] = t;
            }
        m_CachedCorners.assign(triangleCount, 0);
        // Nothing is cached yet: every triangle has 0 cached corners.
        for (int k = kWorst ? 0 : 1; k < 3; ++k)
            m_Sets[k].Init(triangleCount, kWorst);
        m_FirstRemaining = 0;
        m_LastRemaining = triangleCount != 0 ? triangleCount - 1 : 0;
    }

    // Moves every remaining triangle with a corner on the vertex one count up
    // or down; emitted triangles met on the way leave the vertex's list, which
    // keeps its order.
    template<int kChange, bool kWorst, int kLevels>
    void Recount(uint32_t vertex)
    {
        VertexCorners& list = m_Corners[vertex];
        uint32_t* corners = m_CornerTriangles.get() + list.first;
        const uint32_t count = list.count;
        // The optimiser's sets gain the triangles that move up, the counterpart's
        // those that move down.
        const bool joins = (kChange > 0) != kWorst;
        uint32_t kept = 0;
        for (uint32_t c = 0; c < count; ++c)
        {
            const uint32_t triangle = corners[c];
            uint8_t& cached = m_CachedCorners[triangle];
            if (cached >= kUsed)
                continue;
            corners[kept++] = triangle;
            // The triangles whose counts change are the ones the next choices
            // take, and the input is in no order: their indices are fetched
            // while the cache model goes on, not when one is taken.
            __builtin_prefetch(m_Input + size_t(triangle) * 3);
            const int boundary = kChange > 0 ? cached : cached - 1;
            cached = uint8_t(cached + kChange);
            if (!kWorst && boundary == 0)
                continue;
            if (joins)
                m_Sets[boundary].template Insert<kLevels>(triangle);
            else
                m_Sets[boundary].template Erase<kLevels>(triangle);
        }
        list.count = kept;
    }

    template<bool kWorst, int kLevels>
    void Use(IndexT vertex)
    {
        const uint32_t size = uint32_t(m_InCache.size());
        if (vertex < size && m_InCache[vertex])
        {
            ++hits;
            return;
        }
        ++misses;
        const uint32_t oldest = m_Cache[m_Oldest];
        if (oldest != kEmpty && oldest < size)
        {
            m_InCache[oldest] = 0;
            Recount<-1, kWorst, kLevels>(oldest);
        }
        m_Cache[m_Oldest] = static_cast<uint32_t>(vertex);
        m_Oldest = (m_Oldest + 1) % kCacheSize;
        if (vertex < size)
        {
            m_InCache[vertex] = 1;
            Recount<+1, kWorst, kLevels>(vertex);
        }
    }

    // A ring: m_Oldest is the entry that leaves next.
    uint32_t m_Cache[kCacheSize];
    int m_Oldest = 0;
    std::vector<uint8_t> m_InCache;
    // A vertex's corners: count triangles of m_CornerTriangles from first on.
    struct VertexCorners
    {
        uint32_t first = 0;
        uint32_t count = 0;
    };
    std::vector<VertexCorners> m_Corners;
    std::unique_ptr<uint32_t[]> m_CornerTriangles;
    uint32_t m_CornerCapacity = 0;
    // Cached corners of each remaining triangle; kUsed added once it was emitted.
    std::vector<uint8_t> m_CachedCorners;
    OrderedIndexBitSet m_Sets[3];
    const IndexT* m_Input = nullptr;
    // No remaining triangle lies before the first or after the last.
    uint32_t m_FirstRemaining = 0;
    uint32_t m_LastRemaining = 0;
};

template<class IndexT, int kCacheSize>
class VertexCacheOptimizer : public VertexCacheModel<IndexT, kCacheSize>
{
public:
    // Writes the triangleCount triangles of input (3 indices each) to output in
    // the new order, each with its vertices in their input order.
    void OptimizeTriangles(IndexT* output, uint32_t vertexCount, const IndexT* input, uint32_t triangleCount)
    {
        this->template Order<false>(output, vertexCount, input, triangleCount);
    }
};

template<class IndexT, int kCacheSize>
class VertexCacheDeOptimizer : public VertexCacheModel<IndexT, kCacheSize>
{
public:
    // The same, in the order that uses the cache worst.
    void DeOptimizeTriangles(IndexT* output, uint32_t vertexCount, const IndexT* input, uint32_t triangleCount)
    {
        this->template Order<true>(output, vertexCount, input, triangleCount);
    }
};
