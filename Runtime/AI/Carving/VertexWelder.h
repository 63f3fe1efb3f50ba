// The carving's spatial hash of vertices: a point within the weld radius of an
// earlier one is that vertex, anything else is appended. Cells are ten radii
// wide, so a search looks at the few cells the point's radius box touches.
// N buckets (a power of two): 2048 inside the polygon mesh, 64 for the few
// points of one footprint or one clipped polygon.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"

template<int N>
class VertexWelder
{
    static_assert((N & (N - 1)) == 0, "the bucket count is a power of two");

public:
    VertexWelder(dynamic_array<Vector3f>* vertices, float weldRadius) : m_WeldRadius(weldRadius), m_Vertices(vertices), m_Next(kMemTempAlloc)
    {
        Reset();
    }

    // Every bucket empty; the vertices appended from now on go to target.
    void Reset(dynamic_array<Vector3f>* target)
    {
        m_Vertices = target;
        Reset();
    }
    void Reset()
    {
        for (int i = 0; i < N; ++i)
            m_Buckets[i] = -1;
        m_Next.clear();
    }

    // The index of a vertex within the weld radius (strictly), or of p appended.
    int AddUnique(const Vector3f& p)
    {
        const float r = m_WeldRadius;
        const float r2 = r * r;
        const int z0 = Cell(p.z - r), z1 = Cell(p.z + r);
        const int y0 = Cell(p.y - r), y1 = Cell(p.y + r);
        const int x0 = Cell(p.x - r), x1 = Cell(p.x + r);
        const Vector3f* vertices = m_Vertices->data();
        for (int iz = z0; iz <= z1; ++iz)
            for (int iy = y0; iy <= y1; ++iy)
                for (int ix = x0; ix <= x1; ++ix)
                    for (int v = m_Buckets[Bucket(ix, iy, iz)]; v != -1; v = m_Next[static_cast<size_t>(v)])
                        if (SqrMagnitude(vertices[v] - p) < r2)
                            return v;
        return Add(p);
    }

    // Appends p without searching; later welds find it.
    int Add(const Vector3f& p)
    {
        const int index = static_cast<int>(m_Vertices->size());
        m_Vertices->push_back(p);
        const unsigned bucket = Bucket(Cell(p.x), Cell(p.y), Cell(p.z));
        m_Next.push_back(m_Buckets[bucket]);
        m_Buckets[bucket] = index;
        return index;
    }

    float m_WeldRadius;
    dynamic_array<Vector3f>* m_Vertices;
    dynamic_array<int> m_Next;
    int m_Buckets[N];

private:
    // Truncated towards zero; NaN and values beyond the int range take the
    // nearest representable cell instead of an undefined conversion.
    int Cell(float v) const
    {
        const float c = v / (10.0f * m_WeldRadius);
        if (!(c == c))
            return 0;
        if (c >= 2.0e9f)
            return 2000000000;
        if (c <= -2.0e9f)
            return -2000000000;
        return static_cast<int>(c);
    }
    static unsigned Bucket(int ix, int iy, int iz)
    {
        const uint32_t h = static_cast<uint32_t>(ix) * 0x8DA6B343u + static_cast<uint32_t>(iy) * 0xD8163841u + static_cast<uint32_t>(iz) * 0xCB1AB31Fu;
        return h & static_cast<uint32_t>(N - 1);
    }
};
