// Feeds our tessellation layer arbitrary contours: up to 8 contours of up to
// 64 points on a small integer grid (so that points coincide, edges overlap
// and contours cross), with a winding rule from the bytes, sometimes with a
// non-finite point. Whatever the contours, the call must return, and every
// element must index a vertex the layer reports.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "External/Tess2/Tess2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    TESStesselator* tess = tessNewTess(nullptr);
    const int rule = data[0] % 5;
    size_t at = 1;
    for (int c = 0; c < 8 && at < size; ++c)
    {
        const int count = data[at++] % 65;
        std::vector<float> coords;
        for (int i = 0; i < count && at + 1 < size; ++i, at += 2)
        {
            float x = float(data[at] % 16), y = float(data[at + 1] % 16);
            if (data[at] == 255)
                x = std::numeric_limits<float>::quiet_NaN();
            coords.push_back(x);
            coords.push_back(y);
        }
        if (!coords.empty())
            tessAddContour(tess, 2, coords.data(), 2 * sizeof(float), int(coords.size() / 2));
    }
    if (tessTesselate(tess, rule, TESS_POLYGONS, 3, 2, nullptr))
    {
        const int vertices = tessGetVertexCount(tess);
        const TESSindex* elements = tessGetElements(tess);
        const int count = tessGetElementCount(tess);
        for (int i = 0; i < count * 3; ++i)
            if (elements[i] < 0 || elements[i] >= vertices)
                std::abort();
    }
    tessDeleteTess(tess);
    return 0;
}
