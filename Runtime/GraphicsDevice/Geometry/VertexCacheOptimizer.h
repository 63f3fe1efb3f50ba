// Triangle orders for a FIFO post-transform vertex cache: a greedy optimiser
// that always takes the remaining triangle with the most vertices already in
// the cache, and its counterpart that takes the one with the fewest (the worst
// order, used to measure the optimiser).
//
// Both rescan every remaining triangle for each triangle they emit: their time
// grows with the square of the triangle count. They are meant for one-time use
// on a mesh, not per frame. Indices at or past the vertex count are emitted
// as they are and never count as cached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

    void Reset(uint32_t vertexCount)
    {
        for (uint32_t& entry : m_Cache)
            entry = kEmpty;
        m_InCache.assign(vertexCount, 0);
        misses = hits = 0;
    }

    bool InCache(IndexT vertex) const { return vertex < m_InCache.size() && m_InCache[vertex]; }

    int CachedCount(const IndexT* triangle) const { return int(InCache(triangle[0])) + int(InCache(triangle[1])) + int(InCache(triangle[2])); }

    void Use(IndexT vertex)
    {
        if (InCache(vertex))
        {
            ++hits;
            return;
        }
        ++misses;
        if (m_Cache[0] != kEmpty && m_Cache[0] < m_InCache.size())
            m_InCache[m_Cache[0]] = 0;
        for (int i = 0; i + 1 < kCacheSize; ++i)
            m_Cache[i] = m_Cache[i + 1];
        m_Cache[kCacheSize - 1] = static_cast<uint32_t>(vertex);
        if (vertex < m_InCache.size())
            m_InCache[vertex] = 1;
    }

    // Emits the triangles in the order choose() picks them: it gets the
    // remaining triangles' first indices, in input order, and answers a
    // position among them.
    template<class Choose>
    void Order(IndexT* output, uint32_t vertexCount, const IndexT* input, uint32_t triangleCount, Choose choose)
    {
        Reset(vertexCount);
        std::vector<uint32_t> remaining(triangleCount);
        for (uint32_t t = 0; t < triangleCount; ++t)
            remaining[t] = t;
        IndexT* out = output;
        while (!remaining.empty())
        {
            const size_t taken = choose(remaining);
            const IndexT* triangle = input + size_t(remaining[taken]) * 3;
            for (int k = 0; k < 3; ++k)
            {
                *out++ = triangle[k];
                Use(triangle[k]);
            }
            remaining.erase(remaining.begin() + static_cast<ptrdiff_t>(taken));
        }
    }

    uint32_t m_Cache[kCacheSize];
    std::vector<uint8_t> m_InCache;
};

template<class IndexT, int kCacheSize>
class VertexCacheOptimizer : public VertexCacheModel<IndexT, kCacheSize>
{
public:
    // Writes the triangleCount triangles of input (3 indices each) to output in
    // the new order, each with its vertices in their input order.
    void OptimizeTriangles(IndexT* output, uint32_t vertexCount, const IndexT* input, uint32_t triangleCount)
    {
        this->Order(output, vertexCount, input, triangleCount, [this, input](const std::vector<uint32_t>& remaining) {
            size_t best = 0;
            int bestScore = -1;
            for (size_t i = 0; i < remaining.size(); ++i)
            {
                const int score = 1 + this->CachedCount(input + size_t(remaining[i]) * 3);
                if (score == 4)
                    return i;
                if (score > bestScore)
                {
                    bestScore = score;
                    best = i;
                }
            }
            return best;
        });
    }
};

template<class IndexT, int kCacheSize>
class VertexCacheDeOptimizer : public VertexCacheModel<IndexT, kCacheSize>
{
public:
    // The same, in the order that uses the cache worst.
    void DeOptimizeTriangles(IndexT* output, uint32_t vertexCount, const IndexT* input, uint32_t triangleCount)
    {
        this->Order(output, vertexCount, input, triangleCount, [this, input](const std::vector<uint32_t>& remaining) {
            size_t worst = 0;
            int worstScore = 5;
            for (size_t i = 0; i < remaining.size(); ++i)
            {
                const int score = 1 + this->CachedCount(input + size_t(remaining[i]) * 3);
                if (score == 1)
                    return i;
                if (score <= worstScore)
                {
                    worstScore = score;
                    worst = i;
                }
            }
            return worst;
        });
    }
};
