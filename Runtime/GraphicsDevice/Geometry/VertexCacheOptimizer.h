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
#include <vector>

// A set of indices below a fixed count, kept as a tree of 64-bit words: level 0
// holds one bit per index, every higher level one bit per word below that may
// be non-zero, up to a top level of at most kTopWords words, which searches
// scan (one level fewer to update than a single top word). An erase clears only the index's bit: the
// bits above it may go stale, and the searches clear each stale bit they meet
// (once), so every operation costs a few word operations without branching on
// the words, whose changes follow no pattern a branch predictor could learn.
class OrderedIndexBitSet
{
public:
    // Empty, or holding every index below count.
    void Init(uint32_t count, bool full)
    {
        size_t words[kMaxLevels];
        size_t total = 0;
        m_LevelCount = 0;
        uint64_t below = (uint64_t(count) + 63) / 64;
        do
        {
            words[m_LevelCount] = below == 0 ? 1 : size_t(below);
            total += words[m_LevelCount];
            below = (words[m_LevelCount++] + 63) / 64;
        } while (words[m_LevelCount - 1] > kTopWords);
        m_TopWords = words[m_LevelCount - 1];
        m_Words.assign(total, 0);
        size_t start = 0;
        for (int level = 0; level < m_LevelCount; ++level)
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
        for (int level = 1; level < m_LevelCount; ++level)
            for (size_t w = 0; w < words[level - 1]; ++w)
                if (m_Levels[level - 1][w] != 0)
                    m_Levels[level][w / 64] |= uint64_t(1) << (w % 64);
    }

    void Insert(uint32_t index)
    {
        // The level count is the same for every call: the loop's exit is predicted.
        for (int level = 0; level < m_LevelCount; ++level, index /= 64)
            m_Levels[level][index / 64] |= uint64_t(1) << (index % 64);
    }

    void Erase(uint32_t index) { m_Levels[0][index / 64] &= ~(uint64_t(1) << (index % 64)); }

    // The smallest (largest) index held; false for an empty set.
    bool First(uint32_t& found) { return Find(found, false); }
    bool Last(uint32_t& found) { return Find(found, true); }

private:
    bool Find(uint32_t& found, bool last)
    {
        const int top = m_LevelCount - 1;
        const uint64_t* topWords = m_Levels[top];
        for (;;)
        {
            size_t first = 0;
            while (first < m_TopWords && topWords[last ? m_TopWords - 1 - first : first] == 0)
                ++first;
            if (first == m_TopWords)
                return false;
            uint32_t index = uint32_t(last ? m_TopWords - 1 - first : first);
            int level = top;
            for (;;)
            {
                const uint64_t word = m_Levels[level][index];
                if (word != 0)
                {
                    index = index * 64 + uint32_t(last ? 63 - __builtin_clzll(word) : __builtin_ctzll(word));
                    if (level-- == 0)
                    {
                        found = index;
                        return true;
                    }
                    continue;
                }
                if (level == top)
                    break;
                // The bit that led here is stale: it goes, and the search goes
                // on from the word above.
                ++level;
                m_Levels[level][index / 64] &= ~(uint64_t(1) << (index % 64));
                index /= 64;
            }
        }
    }

    // 64^6 covers every 32-bit count.
    static constexpr int kMaxLevels = 6;
    static constexpr size_t kTopWords = 8;
    size_t m_TopWords = 1;
    std::vector<uint64_t> m_Words;
    uint64_t* m_Levels[kMaxLevels] = {};
    int m_LevelCount = 0;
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
    // of equals; a fully cached one is the best there is), or with worst the
    // earliest with nothing cached, else the fewest cached corners and the
    // latest of equals.
    void Order(IndexT* output, uint32_t vertexCount, const IndexT* input, uint32_t triangleCount, bool worst)
    {
        m_Worst = worst;
        m_Input = input;
        Reset(vertexCount, input, triangleCount);
        IndexT* out = output;
        for (uint32_t emitted = 0; emitted < triangleCount; ++emitted)
        {
            const uint32_t taken = worst ? ChooseWorst() : ChooseBest();
            // Erasing from a set that does not hold it changes nothing.
            for (OrderedIndexBitSet& set : m_Sets)
                set.Erase(taken);
            m_CachedCorners[taken] += kUsed;
            const IndexT* triangle = input + size_t(taken) * 3;
            for (int k = 0; k < 3; ++k)
            {
                *out++ = triangle[k];
                Use(triangle[k]);
            }
        }
    }

private:
    // Set k holds the remaining triangles with more than k cached corners for
    // the optimiser, with at most k for the counterpart. Each is asked only
    // when the sets asked before it are empty, and then it holds exactly the
    // triangles of one count; a change of a count crosses one boundary and so
    // changes one set.
    uint32_t ChooseBest()
    {
        uint32_t found;
        for (int k = 2; k >= 0; --k)
            if (m_Sets[k].First(found))
                return found;
        // Nothing cached anywhere: the first remaining triangle.
        while (m_CachedCorners[m_FirstRemaining] >= kUsed)
            ++m_FirstRemaining;
        return m_FirstRemaining;
    }

    uint32_t ChooseWorst()
    {
        uint32_t found;
        if (m_Sets[0].First(found))
            return found;
        for (int k = 1; k < 3; ++k)
            if (m_Sets[k].Last(found))
                return found;
        // Everything cached: the last remaining triangle.
        while (m_CachedCorners[m_LastRemaining] >= kUsed)
            --m_LastRemaining;
        return m_LastRemaining;
    }

    void Reset(uint32_t vertexCount, const IndexT* input, uint32_t triangleCount)
    {
        for (uint32_t& entry : m_Cache)
            entry = kEmpty;
        m_Oldest = 0;
        m_InCache.assign(vertexCount, 0);
        misses = hits = 0;
        // Every vertex's corners as a list of triangles (one entry per corner):
        // counted, summed to the end of each vertex's list, then filled backwards
        // so that each end becomes its list's start.
        m_FirstCorner.assign(size_t(vertexCount) + 1, 0);
        for (size_t i = 0; i < size_t(triangleCount) * 3; ++i)
            if (input[i] < vertexCount)
                ++m_FirstCorner[input[i]];
        uint32_t sum = 0;
        for (uint32_t v = 0; v <= vertexCount; ++v)
            m_FirstCorner[v] = sum += m_FirstCorner[v];
        m_CornerTriangles.resize(sum);
        for (uint32_t t = triangleCount; t-- > 0;)
            for (int k = 3; k-- > 0;)
                if (input[size_t(t) * 3 + k] < vertexCount)
                    m_CornerTriangles[--m_FirstCorner[input[size_t(t) * 3 + k]]] = t;
        m_CornerCount.resize(vertexCount);
        for (uint32_t v = 0; v < vertexCount; ++v)
            m_CornerCount[v] = m_FirstCorner[v + 1] - m_FirstCorner[v];
        m_CachedCorners.assign(triangleCount, 0);
        // Nothing is cached yet: every triangle has 0 cached corners.
        for (OrderedIndexBitSet& set : m_Sets)
            set.Init(triangleCount, m_Worst);
        m_FirstRemaining = 0;
        m_LastRemaining = triangleCount != 0 ? triangleCount - 1 : 0;
    }

    // Moves every remaining triangle with a corner on the vertex one count up
    // or down; emitted triangles met on the way leave the vertex's list.
    template<int kChange>
    void Recount(uint32_t vertex)
    {
        uint32_t* corners = m_CornerTriangles.data() + m_FirstCorner[vertex];
        const uint32_t count = m_CornerCount[vertex];
        // The optimiser's sets gain the triangles that move up, the counterpart's
        // those that move down.
        const bool joins = (kChange > 0) != m_Worst;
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
            OrderedIndexBitSet& boundary = m_Sets[kChange > 0 ? cached : cached - 1];
            if (joins)
                boundary.Insert(triangle);
            else
                boundary.Erase(triangle);
            cached = uint8_t(cached + kChange);
        }
        m_CornerCount[vertex] = kept;
    }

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
            Recount<-1>(oldest);
        }
        m_Cache[m_Oldest] = static_cast<uint32_t>(vertex);
        m_Oldest = (m_Oldest + 1) % kCacheSize;
        if (vertex < size)
        {
            m_InCache[vertex] = 1;
            Recount<+1>(vertex);
        }
    }

    // A ring: m_Oldest is the entry that leaves next.
    uint32_t m_Cache[kCacheSize];
    int m_Oldest = 0;
    std::vector<uint8_t> m_InCache;
    // Vertex v's corners: m_CornerCount[v] triangles from m_FirstCorner[v] on.
    std::vector<uint32_t> m_FirstCorner;
    std::vector<uint32_t> m_CornerCount;
    std::vector<uint32_t> m_CornerTriangles;
    // Cached corners of each remaining triangle; kUsed added once it was emitted.
    std::vector<uint8_t> m_CachedCorners;
    OrderedIndexBitSet m_Sets[3];
    bool m_Worst = false;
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
        this->Order(output, vertexCount, input, triangleCount, false);
    }
};

template<class IndexT, int kCacheSize>
class VertexCacheDeOptimizer : public VertexCacheModel<IndexT, kCacheSize>
{
public:
    // The same, in the order that uses the cache worst.
    void DeOptimizeTriangles(IndexT* output, uint32_t vertexCount, const IndexT* input, uint32_t triangleCount)
    {
        this->Order(output, vertexCount, input, triangleCount, true);
    }
};
