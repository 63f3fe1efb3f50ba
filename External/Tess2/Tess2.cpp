#include "External/Tess2/Tess2.h"

#include <GL/glu.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

struct TESStesselator
{
    // Every vertex: the contours' first, then those GLU's combine step made.
    std::vector<double> coordinates;  // x, y, z per vertex
    std::vector<int> contourStarts;
    std::vector<int> contourCounts;
    // Output.
    std::vector<TESSreal> outVertices;
    std::vector<TESSindex> outElements;
    int elementCount = 0;
    // While GLU runs.
    std::vector<int> triangleCorners;
    std::vector<int> pendingPolygon;
    bool failed = false;
    int polySize = 3;
};

namespace
{
// GLU hands the vertex data pointers back; they carry vertex indices, and
// combined vertices get new indices. Indices are stored in pointer-sized slots
// so that a growing vertex array never moves what GLU holds.
struct Context
{
    TESStesselator* tess;
    std::vector<std::vector<double>*> ownedCombined;
};

void* IndexToData(int index)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(index) + 1);
}

int DataToIndex(void* data)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(data) - 1);
}

void GLAPIENTRY OnBegin(GLenum, void* user)
{
    static_cast<Context*>(user)->tess->pendingPolygon.clear();
}

void GLAPIENTRY OnVertex(void* vertex, void* user)
{
    TESStesselator* tess = static_cast<Context*>(user)->tess;
    tess->pendingPolygon.push_back(DataToIndex(vertex));
    if (tess->pendingPolygon.size() == 3)
    {
        tess->triangleCorners.insert(tess->triangleCorners.end(), tess->pendingPolygon.begin(), tess->pendingPolygon.end());
        tess->pendingPolygon.clear();
    }
}

void GLAPIENTRY OnEnd(void*) {}

// With an edge-flag callback GLU emits separate triangles only.
void GLAPIENTRY OnEdgeFlag(GLboolean, void*) {}

void GLAPIENTRY OnCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* user)
{
    TESStesselator* tess = static_cast<Context*>(user)->tess;
    const int index = static_cast<int>(tess->coordinates.size() / 3);
    tess->coordinates.insert(tess->coordinates.end(), {coords[0], coords[1], coords[2]});
    *out = IndexToData(index);
}

void GLAPIENTRY OnError(GLenum, void* user)
{
    static_cast<Context*>(user)->tess->failed = true;
}

double Cross(const std::vector<double>& c, int o, int a, int b)
{
    return (c[a * 3] - c[o * 3]) * (c[b * 3 + 1] - c[o * 3 + 1]) - (c[a * 3 + 1] - c[o * 3 + 1]) * (c[b * 3] - c[o * 3]);
}

bool IsConvex(const std::vector<double>& c, const std::vector<int>& polygon)
{
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i)
    {
        if (Cross(c, polygon[i], polygon[(i + 1) % n], polygon[(i + 2) % n]) < 0.0)
            return false;
    }
    return true;
}

uint64_t EdgeKey(int a, int b)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

// Greedy merge of counter-clockwise triangles across shared edges into convex
// polygons of at most maxSize vertices.
std::vector<std::vector<int>> MergeTriangles(const std::vector<double>& c, const std::vector<int>& corners, int maxSize)
{
    std::vector<std::vector<int>> polygons;
    polygons.reserve(corners.size() / 3);
    for (size_t i = 0; i + 2 < corners.size(); i += 3)
    {
        std::vector<int> triangle = {corners[i], corners[i + 1], corners[i + 2]};
        const double area = Cross(c, triangle[0], triangle[1], triangle[2]);
        if (area == 0.0)
            continue;
        if (area < 0.0)
            std::swap(triangle[1], triangle[2]);
        polygons.push_back(std::move(triangle));
    }
    if (maxSize <= 3)
        return polygons;
    std::unordered_map<uint64_t, size_t> edgeOwner;
    for (size_t p = 0; p < polygons.size(); ++p)
    {
        for (size_t i = 0; i < 3; ++i)
            edgeOwner[EdgeKey(polygons[p][i], polygons[p][(i + 1) % 3])] = p;
    }
    std::vector<bool> alive(polygons.size(), true);
    bool merged = true;
    while (merged)
    {
        merged = false;
        for (size_t p = 0; p < polygons.size(); ++p)
        {
            if (!alive[p])
                continue;
            for (size_t i = 0; i < polygons[p].size(); ++i)
            {
                const std::vector<int>& a = polygons[p];
                const int from = a[i], to = a[(i + 1) % a.size()];
                auto found = edgeOwner.find(EdgeKey(to, from));
                if (found == edgeOwner.end() || found->second == p || !alive[found->second])
                    continue;
                const size_t q = found->second;
                const std::vector<int>& b = polygons[q];
                if (a.size() + b.size() - 2 > static_cast<size_t>(maxSize))
                    continue;
                // a runs ... from, to ...; b runs ... to, from ...: splice b's
                // other vertices between from and to.
                const size_t j = static_cast<size_t>(std::find(b.begin(), b.end(), to) - b.begin());
                std::vector<int> candidate;
                candidate.reserve(a.size() + b.size() - 2);
                for (size_t k = 0; k <= i; ++k)
                    candidate.push_back(a[k]);
                for (size_t k = 2; k < b.size(); ++k)
                    candidate.push_back(b[(j + k) % b.size()]);
                for (size_t k = i + 1; k < a.size(); ++k)
                    candidate.push_back(a[k]);
                if (!IsConvex(c, candidate))
                    continue;
                for (size_t k = 0; k < b.size(); ++k)
                    edgeOwner.erase(EdgeKey(b[k], b[(k + 1) % b.size()]));
                for (size_t k = 0; k < a.size(); ++k)
                    edgeOwner.erase(EdgeKey(a[k], a[(k + 1) % a.size()]));
                alive[q] = false;
                polygons[p] = std::move(candidate);
                for (size_t k = 0; k < polygons[p].size(); ++k)
                    edgeOwner[EdgeKey(polygons[p][k], polygons[p][(k + 1) % polygons[p].size()])] = p;
                merged = true;
                i = static_cast<size_t>(-1);
            }
        }
    }
    std::vector<std::vector<int>> result;
    for (size_t p = 0; p < polygons.size(); ++p)
    {
        if (alive[p])
            result.push_back(std::move(polygons[p]));
    }
    return result;
}
}  // namespace

TESStesselator* tessNewTess(TESSalloc*)
{
    return new TESStesselator();
}

void tessDeleteTess(TESStesselator* tess)
{
    delete tess;
}

void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count)
{
    if (tess == nullptr || count < 0 || (count > 0 && pointer == nullptr) || size < 2 || stride < static_cast<int>(size * sizeof(TESSreal)))
        return;
    tess->contourStarts.push_back(static_cast<int>(tess->coordinates.size() / 3));
    tess->contourCounts.push_back(count);
    const unsigned char* bytes = static_cast<const unsigned char*>(pointer);
    for (int i = 0; i < count; ++i)
    {
        TESSreal xy[2];
        std::memcpy(xy, bytes + static_cast<size_t>(i) * static_cast<size_t>(stride), sizeof(xy));
        tess->coordinates.insert(tess->coordinates.end(), {static_cast<double>(xy[0]), static_cast<double>(xy[1]), 0.0});
    }
}

int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize, const TESSreal*)
{
    if (tess == nullptr)
        return 0;
    tess->outVertices.clear();
    tess->outElements.clear();
    tess->elementCount = 0;
    tess->triangleCorners.clear();
    tess->failed = false;
    if (elementType != TESS_POLYGONS || vertexSize != 2 || polySize < 3)
        return 0;
    tess->polySize = polySize;

    static const GLdouble kRules[] = {GLU_TESS_WINDING_ODD, GLU_TESS_WINDING_NONZERO, GLU_TESS_WINDING_POSITIVE, GLU_TESS_WINDING_NEGATIVE,
                                      GLU_TESS_WINDING_ABS_GEQ_TWO};
    const GLdouble rule = windingRule >= 0 && windingRule <= 4 ? kRules[windingRule] : GLU_TESS_WINDING_ODD;
    GLUtesselator* glu = gluNewTess();
    if (glu == nullptr)
        return 0;
    Context context{tess, {}};
    gluTessProperty(glu, GLU_TESS_WINDING_RULE, rule);
    gluTessNormal(glu, 0.0, 0.0, 1.0);
    gluTessCallback(glu, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&OnBegin));
    gluTessCallback(glu, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&OnVertex));
    gluTessCallback(glu, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&OnEnd));
    gluTessCallback(glu, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&OnEdgeFlag));
    gluTessCallback(glu, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&OnCombine));
    gluTessCallback(glu, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&OnError));
    // GLU keeps pointers to the coordinates it is given: the contours' copy
    // must not move while it runs, and combine appends only after it.
    const std::vector<double> input = tess->coordinates;
    gluTessBeginPolygon(glu, &context);
    for (size_t contour = 0; contour < tess->contourStarts.size(); ++contour)
    {
        gluTessBeginContour(glu);
        const int start = tess->contourStarts[contour];
        for (int i = 0; i < tess->contourCounts[contour]; ++i)
        {
            const int index = start + i;
            gluTessVertex(glu, const_cast<GLdouble*>(&input[static_cast<size_t>(index) * 3]), IndexToData(index));
        }
        gluTessEndContour(glu);
    }
    gluTessEndPolygon(glu);
    gluDeleteTess(glu);
    if (tess->failed)
    {
        tess->triangleCorners.clear();
        return 0;
    }

    const std::vector<std::vector<int>> pieces = MergeTriangles(tess->coordinates, tess->triangleCorners, polySize);
    // Output vertices: only those the pieces use, renumbered.
    std::unordered_map<int, int> renumber;
    for (const std::vector<int>& piece : pieces)
    {
        for (int corner : piece)
        {
            auto inserted = renumber.emplace(corner, static_cast<int>(renumber.size()));
            if (inserted.second)
            {
                tess->outVertices.push_back(static_cast<TESSreal>(tess->coordinates[static_cast<size_t>(corner) * 3]));
                tess->outVertices.push_back(static_cast<TESSreal>(tess->coordinates[static_cast<size_t>(corner) * 3 + 1]));
            }
        }
        for (int k = 0; k < polySize; ++k)
            tess->outElements.push_back(k < static_cast<int>(piece.size()) ? renumber[piece[static_cast<size_t>(k)]] : TESS_UNDEF);
    }
    tess->elementCount = static_cast<int>(pieces.size());
    return 1;
}

int tessGetVertexCount(TESStesselator* tess)
{
    return tess != nullptr ? static_cast<int>(tess->outVertices.size() / 2) : 0;
}

const TESSreal* tessGetVertices(TESStesselator* tess)
{
    return tess != nullptr && !tess->outVertices.empty() ? tess->outVertices.data() : nullptr;
}

int tessGetElementCount(TESStesselator* tess)
{
    return tess != nullptr ? tess->elementCount : 0;
}

const TESSindex* tessGetElements(TESStesselator* tess)
{
    return tess != nullptr && !tess->outElements.empty() ? tess->outElements.data() : nullptr;
}
