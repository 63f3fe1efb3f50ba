#include "Runtime/AI/Carving/DynamicMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const uint16_t kNoPoly = 0xFFFF;

float Distance(const Plane& plane, const Vector3f& p)
{
    return plane.normal.x * p.x + plane.normal.y * p.y + plane.normal.z * p.z + plane.distance;
}

bool ZeroArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return SqrMagnitude(Cross(b - a, c - a)) == 0.0f;
}
}  // namespace

DynamicMesh::DynamicMesh(float tolerance)
    : m_Polygons(kMemTempAlloc),
      m_Vertices(kMemTempAlloc),
      m_Data(kMemTempAlloc),
      m_Welder(&m_Vertices, tolerance),
      m_Tolerance(tolerance),
      m_Overflow(false)
{
}

void DynamicMesh::Reserve(int vertexCount, int polygonCount)
{
    m_Polygons.reserve(static_cast<size_t>(std::max(polygonCount, 0)));
    m_Data.reserve(static_cast<size_t>(std::max(polygonCount, 0)));
    m_Vertices.reserve(static_cast<size_t>(std::max(vertexCount, 0)));
}

void DynamicMesh::AddVertex(const Vector3f& vertex)
{
    m_Welder.Add(vertex);
}

uint16_t DynamicMesh::VertexID(int index)
{
    if (index > 0xFFFF)
    {
        m_Overflow = true;
        return 0;
    }
    return static_cast<uint16_t>(index);
}

void DynamicMesh::AddPolygon(const unsigned short* indices, const int& data, unsigned long count)
{
    Poly poly;
    std::memset(&poly, 0, sizeof(poly));
    const unsigned long n = std::min<unsigned long>(count, kMaxPolyVertices);
    for (unsigned long i = 0; i < n; ++i)
        poly.m_VertexIDs[i] = indices[i];
    poly.m_VertexCount = static_cast<uint8_t>(n);
    m_Polygons.push_back(poly);
    m_Data.push_back(data);
}

DynamicMesh::Poly DynamicMesh::CreatePolygon(const Polygon& vertices, unsigned int status)
{
    Poly poly;
    std::memset(&poly, 0, sizeof(poly));
    const size_t n = std::min<size_t>(vertices.size(), kMaxPolyVertices);
    for (size_t i = 0; i < n; ++i)
        poly.m_VertexIDs[i] = VertexID(m_Welder.AddUnique(vertices[i]));
    poly.m_VertexCount = static_cast<uint8_t>(n);
    poly.m_Status = static_cast<uint8_t>(status);
    return poly;
}

void DynamicMesh::AddPolygon(const Polygon& vertices, const int& data, unsigned int status)
{
    m_Polygons.push_back(CreatePolygon(vertices, status));
    m_Data.push_back(data);
}

void DynamicMesh::FromPoly(Polygon& out, const Poly& poly) const
{
    out.clear();
    for (int i = 0; i < poly.m_VertexCount; ++i)
        out.push_back(m_Vertices[poly.m_VertexIDs[i]]);
}

// ---------------------------------------------------------------------------
// Clipping, subtracting and merging

bool DynamicMesh::Intersection(Polygon& polygon, const dynamic_array<Plane>& hull, Polygon& scratch, unsigned char* labels) const
{
    if (polygon.size() > static_cast<size_t>(kMaxClipVertices))
    {
        polygon.clear();
        return false;
    }
    for (size_t i = 0; i < polygon.size(); ++i)
        labels[i] = static_cast<unsigned char>(i);
    float distances[kMaxClipVertices];
    unsigned char next[kMaxClipVertices];
    const size_t planes = std::min<size_t>(hull.size(), kMaxHullPlanes);
    for (size_t p = 0; p < planes; ++p)
    {
        const size_t n = polygon.size();
        float lo = 0.0f, hi = 0.0f;
        for (size_t i = 0; i < n; ++i)
        {
            float d = Distance(hull[p], polygon[i]);
            if (std::fabs(d) < m_Tolerance)
                d = 0.0f;
            distances[i] = d;
            lo = i == 0 ? d : std::min(lo, d);
            hi = i == 0 ? d : std::max(hi, d);
        }
        if (hi < 0.0f)
            continue;
        if (lo > 0.0f)
        {
            polygon.clear();
            return true;
        }
        if (n == 1)
            continue;
        const unsigned char planeLabel = static_cast<unsigned char>(0x80 | p);
        scratch.clear();
        size_t count = 0;
        for (size_t cur = 0; cur < n; ++cur)
        {
            const size_t prev = cur == 0 ? n - 1 : cur - 1;
            const float dc = distances[cur], dp = distances[prev];
            if (count + 2 > static_cast<size_t>(kMaxClipVertices))
            {
                polygon.clear();
                return false;
            }
            if (dc < 0.0f && dp > 0.0f)
            {
                const float t = -dc / (dp - dc);
                scratch.push_back(polygon[cur] * (1.0f - t) + polygon[prev] * t);
                next[count++] = planeLabel;
            }
            else if (dc > 0.0f && dp < 0.0f)
            {
                const float t = -dp / (dc - dp);
                scratch.push_back(polygon[prev] * (1.0f - t) + polygon[cur] * t);
                next[count++] = labels[cur];
            }
            if (dc <= 0.0f)
            {
                scratch.push_back(polygon[cur]);
                next[count++] = (dp > 0.0f && dc == 0.0f) ? planeLabel : labels[cur];
            }
        }
        polygon.assign(scratch.begin(), scratch.end());
        std::memcpy(labels, next, count);
    }
    return true;
}

void DynamicMesh::Subtract(PolygonList& pieces, const Polygon& outer, const Polygon& inner, Polygon& triangle, const unsigned char* labels,
                           const dynamic_array<Plane>& hull) const
{
    pieces.clear();
    const int n = static_cast<int>(outer.size());
    const int m = static_cast<int>(inner.size());
    if (m == 0 || n == 0 || n > kMaxClipVertices)
        return;
    unsigned char covered[kMaxClipVertices] = {};
    for (int k = 0; k < m; ++k)
        if (labels[k] < 0x80 && labels[k] < n)
            covered[labels[k]] = 1;
    const auto emit = [&](const Vector3f& a, const Vector3f& b, const Vector3f& c) {
        if (ZeroArea(a, b, c))
            return false;
        triangle.clear();
        triangle.push_back(a);
        triangle.push_back(b);
        triangle.push_back(c);
        pieces.push_back(triangle);
        return true;
    };
    if (m == 1)
    {
        for (int i = 0; i < n; ++i)
            if (!covered[i])
                emit(inner[0], outer[i], outer[(i + 1) % n]);
        return;
    }
    int first[kMaxClipVertices], last[kMaxClipVertices];
    for (int k = 0; k < m; ++k)
        first[k] = last[k] = -1;
    for (int k = 0; k < m; ++k)
    {
        if ((labels[k] & 0x80) == 0)
            continue;
        const int p = labels[k] & 0x7F;
        if (p >= static_cast<int>(hull.size()))
            continue;
        const int prev = k == 0 ? m - 1 : k - 1;
        int best = -1;
        float bestDistance = m_Tolerance;
        for (int i = 0; i < n; ++i)
        {
            const float d = Distance(hull[p], outer[i]);
            if (d > bestDistance)
            {
                best = i;
                bestDistance = d;
            }
        }
        if (best == -1)
            continue;
        first[k] = best;
        last[prev] = best;
        emit(inner[k], inner[prev], outer[best]);
    }
    for (int k = 0; k < m; ++k)
    {
        if (first[k] != -1)
        {
            // At most n steps: each covers one more outer edge.
            for (int w = first[k], steps = 0; w != last[k] && steps < n; ++steps)
            {
                const int next = (w + 1) % n;
                if (covered[next])
                    break;
                if (!emit(inner[k], outer[w], outer[next]))
                    break;
                covered[next] = 1;
                w = next;
            }
        }
        if (last[k] != -1)
        {
            for (int w = last[k], steps = 0; w != first[k] && !covered[w] && steps < n; ++steps)
            {
                const int before = (w - 1 + n) % n;
                if (!emit(inner[k], outer[before], outer[w]))
                    break;
                covered[w] = 1;
                w = before;
            }
        }
    }
}

bool DynamicMesh::MergePolygons(Polygon& out, const Polygon& a, const Polygon& b) const
{
    out.clear();
    const int na = static_cast<int>(a.size()), nb = static_cast<int>(b.size());
    if (na <= 2 || nb <= 2 || na + nb - 2 > kMaxPolyVertices)
        return false;
    int si = -1, sj = -1;
    for (int i = 0; i < na && si == -1; ++i)
        for (int j = 0; j < nb; ++j)
            if (a[i] == b[(j + 1) % nb] && a[(i + 1) % na] == b[j])
            {
                si = i;
                sj = j;
                break;
            }
    if (si == -1)
        return false;
    const auto A = [&](int k) -> const Vector3f& { return a[((k % na) + na) % na]; };
    const auto B = [&](int k) -> const Vector3f& { return b[((k % nb) + nb) % nb]; };
    if (!(CarveTurn(A(si - 1), A(si), B(sj + 2)) > 0.0f) || !(CarveTurn(A(si + 1), A(si + 2), B(sj - 1)) > 0.0f))
        return false;
    for (int k = 1; k < na; ++k)
        out.push_back(A(si + k));
    for (int k = 1; k < nb; ++k)
        out.push_back(B(sj + k));
    const int n = static_cast<int>(out.size());
    for (int k = 0; k < n; ++k)
        if (!(CarveTurn(out[(k - 1 + n) % n], out[k], out[(k + 1) % n]) > 0.01f))
        {
            out.clear();
            return false;
        }
    return true;
}

void DynamicMesh::MergePolygons(PolygonList& pieces) const
{
    Polygon merged(kMemTempAlloc);
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        Polygon current = pieces[i];
        for (size_t j = pieces.size() - 1; j > i; --j)
        {
            if (MergePolygons(merged, current, pieces[j]))
            {
                current.swap(merged);
                pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(j));
            }
        }
        pieces[i].swap(current);
    }
}

void DynamicMesh::MergePolygons()
{
    Polygon current(kMemTempAlloc), other(kMemTempAlloc), merged(kMemTempAlloc);
    for (size_t i = 0; i < m_Polygons.size(); ++i)
    {
        FromPoly(current, m_Polygons[i]);
        for (size_t j = m_Polygons.size() - 1; j > i && current.size() < static_cast<size_t>(kMaxPolyVertices); --j)
        {
            if (m_Data[i] != m_Data[j])
                continue;
            FromPoly(other, m_Polygons[j]);
            if (!MergePolygons(merged, current, other))
                continue;
            current.swap(merged);
            m_Polygons.erase(m_Polygons.begin() + static_cast<std::ptrdiff_t>(j));
            m_Data.erase(m_Data.begin() + static_cast<std::ptrdiff_t>(j));
        }
        m_Polygons[i] = CreatePolygon(current, 1);
    }
}

template<class HullAt>
bool DynamicMesh::ClipPolysWith(size_t hullCount, HullAt hullAt)
{
    Polygon result(kMemTempAlloc), scratch(kMemTempAlloc), outline(kMemTempAlloc), triangle(kMemTempAlloc);
    result.reserve(kMaxClipVertices);
    scratch.reserve(kMaxClipVertices);
    outline.reserve(kMaxPolyVertices);
    PolygonList pieces;
    pieces.reserve(12);
    unsigned char labels[kMaxClipVertices];
    bool cut = false;
    for (size_t h = 0; h < hullCount; ++h)
    {
        const dynamic_array<Plane>* planes = nullptr;
        const dynamic_array<int>* polys = nullptr;
        hullAt(h, planes, polys);
        // A hull whose planes the labels cannot name is left out.
        if (planes->empty() || planes->size() > static_cast<size_t>(kMaxHullPlanes))
            continue;
        const size_t n = m_Polygons.size();
        size_t removed = 0;
        for (size_t k = 0; k < n; ++k)
        {
            if (polys != nullptr && std::find(polys->begin(), polys->end(), m_Data[k]) == polys->end())
                continue;
            FromPoly(outline, m_Polygons[k]);
            result.assign(outline.begin(), outline.end());
            if (!Intersection(result, *planes, scratch, labels) || result.empty())
                continue;
            Subtract(pieces, outline, result, triangle, labels, *planes);
            MergePolygons(pieces);
            const int data = m_Data[k];
            if (k != removed)
            {
                m_Polygons[k] = m_Polygons[removed];
                m_Data[k] = m_Data[removed];
            }
            ++removed;
            for (const Polygon& piece : pieces)
                AddPolygon(piece, data, 1);
            cut = true;
        }
        if (removed != 0)
        {
            m_Polygons.erase(m_Polygons.begin(), m_Polygons.begin() + static_cast<std::ptrdiff_t>(removed));
            m_Data.erase(m_Data.begin(), m_Data.begin() + static_cast<std::ptrdiff_t>(removed));
        }
    }
    return cut;
}

bool DynamicMesh::ClipPolys(const HullList& hulls)
{
    return ClipPolysWith(hulls.size(), [&](size_t h, const dynamic_array<Plane>*& planes, const dynamic_array<int>*& polys) {
        planes = &hulls[h];
        polys = nullptr;
    });
}

bool DynamicMesh::ClipPolys(const DetailHullList& hulls)
{
    return ClipPolysWith(hulls.size(), [&](size_t h, const dynamic_array<Plane>*& planes, const dynamic_array<int>*& polys) {
        planes = &hulls[h].m_Planes;
        polys = &hulls[h].m_Polys;
    });
}

// ---------------------------------------------------------------------------
// Clean-up and adjacency

void DynamicMesh::FindNeighbors()
{
    RemoveDegeneratePolygons();
    RemoveDegenerateEdges();
    RemoveUnusedVertices();
    ConnectPolygons();
}

void DynamicMesh::RemovePolygonUnordered(unsigned long index)
{
    const size_t last = m_Polygons.size() - 1;
    if (index != last)
    {
        m_Polygons[index] = m_Polygons[last];
        m_Data[index] = m_Data[last];
    }
    m_Polygons.pop_back();
    m_Data.pop_back();
}

void DynamicMesh::CollapseEdge(int from, int to)
{
    for (Poly& poly : m_Polygons)
        for (int i = 0; i < poly.m_VertexCount; ++i)
            if (poly.m_VertexIDs[i] == from)
                poly.m_VertexIDs[i] = static_cast<uint16_t>(to);
}

void DynamicMesh::CollapsePolygonUnordered(unsigned long index)
{
    const Poly poly = m_Polygons[index];
    int ids[kMaxPolyVertices];
    float lengths[kMaxPolyVertices];
    int n = poly.m_VertexCount;
    for (int i = 0; i < n; ++i)
    {
        ids[i] = poly.m_VertexIDs[i];
        lengths[i] = SqrMagnitude(m_Vertices[poly.m_VertexIDs[(i + 1) % n]] - m_Vertices[poly.m_VertexIDs[i]]);
    }
    while (n > 2)
    {
        int shortest = 0;
        for (int i = 1; i < n; ++i)
            if (lengths[i] < lengths[shortest])
                shortest = i;
        CollapseEdge(ids[shortest], ids[(shortest + 1) % n]);
        for (int i = shortest; i + 1 < n; ++i)
        {
            ids[i] = ids[i + 1];
            lengths[i] = lengths[i + 1];
        }
        --n;
    }
    RemovePolygonUnordered(index);
}

void DynamicMesh::RemoveDegeneratePolygons()
{
    const float scaled = 0.01f * m_Tolerance;
    for (size_t i = 0; i < m_Polygons.size();)
    {
        const Poly& poly = m_Polygons[i];
        bool collapse = poly.m_VertexCount <= 2;
        if (!collapse)
        {
            const Vector3f& f = m_Vertices[poly.m_VertexIDs[0]];
            float area2 = 0.0f, maxDist2 = 0.0f;
            for (int k = 1; k + 1 < poly.m_VertexCount; ++k)
                area2 += CarveTurn(f, m_Vertices[poly.m_VertexIDs[k]], m_Vertices[poly.m_VertexIDs[k + 1]]);
            for (int k = 1; k < poly.m_VertexCount; ++k)
                maxDist2 = std::max(maxDist2, SqrMagnitude(m_Vertices[poly.m_VertexIDs[k]] - f));
            collapse = !(area2 > 0.0f) || scaled * scaled * maxDist2 >= area2 * area2;
        }
        if (collapse)
            CollapsePolygonUnordered(i);
        else
            ++i;
    }
}

void DynamicMesh::RemoveDegenerateEdges()
{
    for (size_t i = 0; i < m_Polygons.size();)
    {
        Poly& poly = m_Polygons[i];
        for (int l = 0; l < poly.m_VertexCount && poly.m_VertexCount > 0;)
        {
            const int later = (l + 1) % poly.m_VertexCount;
            if (poly.m_VertexIDs[l] != poly.m_VertexIDs[later] || later == l)
            {
                ++l;
                continue;
            }
            for (int k = later; k + 1 < poly.m_VertexCount; ++k)
            {
                poly.m_VertexIDs[k] = poly.m_VertexIDs[k + 1];
                poly.m_Neighbours[k] = poly.m_Neighbours[k + 1];
            }
            --poly.m_VertexCount;
            // The later entry was the first: the entry before l moved down.
            if (later < l)
                --l;
        }
        if (poly.m_VertexCount <= 2)
            RemovePolygonUnordered(i);
        else
            ++i;
    }
}

void DynamicMesh::RemoveUnusedVertices()
{
    dynamic_array<int> remap(m_Vertices.size(), -1, kMemTempAlloc);
    dynamic_array<Vector3f> used(kMemTempAlloc);
    used.reserve(m_Vertices.size());
    for (Poly& poly : m_Polygons)
        for (int i = 0; i < poly.m_VertexCount; ++i)
        {
            int& to = remap[poly.m_VertexIDs[i]];
            if (to == -1)
            {
                to = static_cast<int>(used.size());
                used.push_back(m_Vertices[poly.m_VertexIDs[i]]);
            }
            poly.m_VertexIDs[i] = static_cast<uint16_t>(to);
        }
    m_Vertices.swap(used);
}

void DynamicMesh::BuildEdgeConnections(dynamic_array<Edge>& edges) const
{
    edges.clear();
    edges.reserve(m_Polygons.size() * kMaxPolyVertices);
    dynamic_array<int> heads(m_Vertices.size(), -1, kMemTempAlloc);
    dynamic_array<int> links(kMemTempAlloc);
    links.reserve(m_Polygons.size() * kMaxPolyVertices);
    for (size_t j = 0; j < m_Polygons.size(); ++j)
    {
        const Poly& poly = m_Polygons[j];
        for (int e = 0; e < poly.m_VertexCount; ++e)
        {
            const uint16_t v0 = poly.m_VertexIDs[e], v1 = poly.m_VertexIDs[(e + 1) % poly.m_VertexCount];
            if (v0 < v1)
            {
                Edge edge = {{v0, v1}, {static_cast<uint16_t>(j), kNoPoly}, {static_cast<uint16_t>(e), kNoPoly}};
                links.push_back(heads[v0]);
                heads[v0] = static_cast<int>(edges.size());
                edges.push_back(edge);
            }
        }
    }
    for (size_t j = 0; j < m_Polygons.size(); ++j)
    {
        const Poly& poly = m_Polygons[j];
        for (int e = 0; e < poly.m_VertexCount; ++e)
        {
            const uint16_t v0 = poly.m_VertexIDs[e], v1 = poly.m_VertexIDs[(e + 1) % poly.m_VertexCount];
            if (v0 <= v1)
                continue;
            for (int k = heads[v1]; k != -1; k = links[static_cast<size_t>(k)])
            {
                Edge& edge = edges[static_cast<size_t>(k)];
                if (edge.m_Vertex[1] == v0)
                {
                    edge.m_Poly[1] = static_cast<uint16_t>(j);
                    edge.m_PolyEdge[1] = static_cast<uint16_t>(e);
                    break;
                }
            }
        }
    }
}

void DynamicMesh::ConnectPolygons()
{
    dynamic_array<Edge> edges(kMemTempAlloc);
    BuildEdgeConnections(edges);
    for (const Edge& edge : edges)
    {
        if (edge.m_Poly[1] == kNoPoly)
            continue;
        m_Polygons[edge.m_Poly[0]].m_Neighbours[edge.m_PolyEdge[0]] = static_cast<uint16_t>(edge.m_Poly[1] + 1);
        m_Polygons[edge.m_Poly[1]].m_Neighbours[edge.m_PolyEdge[1]] = static_cast<uint16_t>(edge.m_Poly[0] + 1);
    }
}
