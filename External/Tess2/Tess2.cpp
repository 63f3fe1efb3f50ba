#include "External/Tess2/Tess2.h"

#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <vector>

struct TESStesselator
{
    std::vector<double> coords;              // x, y, z of every input vertex, in input order
    std::vector<int> contourSizes;           // vertex count per contour; contours follow each other in coords
    std::vector<TESSreal> vertices;
    std::vector<TESSindex> elements;
    std::vector<int> corners;                // corner indices of the current polygon call
    bool failed = false;
};

namespace
{
void GLAPIENTRY OnBegin(GLenum, void*) {}

void GLAPIENTRY OnEdgeFlag(GLboolean, void*)
{
    // Present only so that GLU emits separate triangles, never fans or strips.
}

void GLAPIENTRY OnVertex(void* vertexData, void* polygonData)
{
    TESStesselator* tess = static_cast<TESStesselator*>(polygonData);
    tess->corners.push_back(static_cast<int>(reinterpret_cast<intptr_t>(vertexData)));
}

void GLAPIENTRY OnEnd(void*) {}

void GLAPIENTRY OnCombine(GLdouble coords[3], void* vertexData[4], GLfloat weight[4], void** outData, void* polygonData)
{
    (void)vertexData;
    (void)weight;
    TESStesselator* tess = static_cast<TESStesselator*>(polygonData);
    const int index = static_cast<int>(tess->vertices.size() / 2);
    tess->vertices.push_back(static_cast<TESSreal>(coords[0]));
    tess->vertices.push_back(static_cast<TESSreal>(coords[1]));
    *outData = reinterpret_cast<void*>(static_cast<intptr_t>(index));
}

void GLAPIENTRY OnError(GLenum, void* polygonData)
{
    static_cast<TESStesselator*>(polygonData)->failed = true;
}

GLenum GluWinding(int rule)
{
    switch (rule)
    {
        case TESS_WINDING_ODD: return GLU_TESS_WINDING_ODD;
        case TESS_WINDING_NONZERO: return GLU_TESS_WINDING_NONZERO;
        case TESS_WINDING_POSITIVE: return GLU_TESS_WINDING_POSITIVE;
        case TESS_WINDING_NEGATIVE: return GLU_TESS_WINDING_NEGATIVE;
        default: return GLU_TESS_WINDING_ABS_GEQ_TWO;
    }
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
    if (tess == nullptr || pointer == nullptr || count <= 0 || size < 2 || size > 3)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(pointer);
    const size_t first = tess->coords.size();
    tess->coords.resize(first + size_t(count) * 3);
    double* out = tess->coords.data() + first;
    for (int i = 0; i < count; ++i)
    {
        float xy[2];
        std::memcpy(xy, bytes + size_t(i) * size_t(stride), sizeof(xy));
        // GLU stops with an error on coordinates past its range; a contour
        // with a non-finite point is dropped whole.
        if (!std::isfinite(xy[0]) || !std::isfinite(xy[1]) || std::fabs(xy[0]) > 1e30f || std::fabs(xy[1]) > 1e30f)
        {
            tess->coords.resize(first);
            return;
        }
        out[0] = xy[0];
        out[1] = xy[1];
        out[2] = 0.0;
        out += 3;
    }
    tess->contourSizes.push_back(count);
}

int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize, const TESSreal* normal)
{
    (void)normal;
    if (tess == nullptr)
        return 0;
    tess->vertices.clear();
    tess->elements.clear();
    tess->corners.clear();
    tess->failed = false;
    if (elementType != TESS_POLYGONS || polySize != 3 || vertexSize != 2)
        return 0;
    tess->vertices.reserve(tess->coords.size() / 3 * 2);
    for (size_t i = 0; i < tess->coords.size(); i += 3)
    {
        tess->vertices.push_back(static_cast<TESSreal>(tess->coords[i]));
        tess->vertices.push_back(static_cast<TESSreal>(tess->coords[i + 1]));
    }
    GLUtesselator* glu = gluNewTess();
    if (glu == nullptr)
        return 0;
    gluTessProperty(glu, GLU_TESS_WINDING_RULE, GluWinding(windingRule));
    gluTessNormal(glu, 0, 0, 1);
    typedef void(GLAPIENTRY * Callback)();
    gluTessCallback(glu, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&OnBegin));
    gluTessCallback(glu, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&OnEdgeFlag));
    gluTessCallback(glu, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&OnVertex));
    gluTessCallback(glu, GLU_TESS_END_DATA, reinterpret_cast<Callback>(&OnEnd));
    gluTessCallback(glu, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&OnCombine));
    gluTessCallback(glu, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&OnError));
    gluTessBeginPolygon(glu, tess);
    tess->corners.reserve(tess->coords.size());
    intptr_t index = 0;
    for (int size : tess->contourSizes)
    {
        gluTessBeginContour(glu);
        for (int i = 0; i < size; ++i, ++index)
            gluTessVertex(glu, &tess->coords[size_t(index) * 3], reinterpret_cast<void*>(index));
        gluTessEndContour(glu);
    }
    gluTessEndPolygon(glu);
    gluDeleteTess(glu);
    tess->coords.clear();
    tess->contourSizes.clear();
    if (tess->failed || tess->corners.size() % 3 != 0)
    {
        tess->vertices.clear();
        tess->corners.clear();
        return 0;
    }
    tess->elements.swap(tess->corners);
    tess->corners.clear();
    return 1;
}

int tessGetVertexCount(TESStesselator* tess)
{
    return tess != nullptr ? static_cast<int>(tess->vertices.size() / 2) : 0;
}

const TESSreal* tessGetVertices(TESStesselator* tess)
{
    return tess != nullptr && !tess->vertices.empty() ? tess->vertices.data() : nullptr;
}

int tessGetElementCount(TESStesselator* tess)
{
    return tess != nullptr ? static_cast<int>(tess->elements.size() / 3) : 0;
}

const TESSindex* tessGetElements(TESStesselator* tess)
{
    return tess != nullptr && !tess->elements.empty() ? tess->elements.data() : nullptr;
}
