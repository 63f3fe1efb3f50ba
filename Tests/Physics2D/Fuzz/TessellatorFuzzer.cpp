// Feeds the polygon collider's tessellator contours made from the input bytes:
// the first byte picks the contour count (1 to 4) and the piece size (3 to 8),
// the rest are float coordinates split evenly between the contours. Every
// element index must name a vertex, unused slots must trail the used ones, and
// a piece must have at least three vertices, whatever the outline.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "External/Tess2/Tess2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int contours = 1 + (data[0] & 3);
    const int polySize = 3 + (data[0] >> 2) % 6;
    const size_t floats = (size - 1) / sizeof(float);
    std::vector<float> coordinates(floats);
    if (floats != 0)
        std::memcpy(coordinates.data(), data + 1, floats * sizeof(float));
    const size_t perContour = (floats / 2) / contours;

    TESStesselator* tess = tessNewTess(nullptr);
    for (int contour = 0; contour < contours; ++contour)
        tessAddContour(tess, 2, coordinates.data() + contour * perContour * 2, 2 * sizeof(float), static_cast<int>(perContour));
    if (tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, polySize, 2, nullptr))
    {
        const int vertexCount = tessGetVertexCount(tess);
        const int elementCount = tessGetElementCount(tess);
        const TESSindex* elements = tessGetElements(tess);
        const TESSreal* vertices = tessGetVertices(tess);
        float sink = 0.0f;
        for (int element = 0; element < elementCount; ++element)
        {
            int used = 0;
            bool ended = false;
            for (int slot = 0; slot < polySize; ++slot)
            {
                const TESSindex index = elements[element * polySize + slot];
                if (index == TESS_UNDEF)
                {
                    ended = true;
                    continue;
                }
                if (ended || index < 0 || index >= vertexCount)
                    std::abort();
                sink += vertices[index * 2] + vertices[index * 2 + 1];
                ++used;
            }
            if (used < 3)
                std::abort();
        }
        volatile float keep = sink;
        (void)keep;
    }
    tessDeleteTess(tess);
    return 0;
}
