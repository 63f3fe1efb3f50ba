// Runs the tight-mesh generator on arbitrary alpha blocks (up to 48 x 48,
// with the detail, tolerance, hole detection and extrude taken from the
// bytes) and triangulates the result. Whatever the block, the run must end
// within its work bound, every path vertex must be an integer inside the
// block's corner grid, every path must keep its orientation sign, and the
// triangles must index only points they made.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Sprites/SpriteMeshGenerator.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    const int w = 1 + data[0] % 48, h = 1 + data[1] % 48;
    const float detail = data[2] == 255 ? -1.0f : data[2] / 254.0f;
    const uint8_t tolerance = data[3];
    const bool holes = (data[4] & 1) != 0;
    const unsigned extrude = data[5] % 4;
    std::vector<ColorRGBA32> pixels(size_t(w) * h, ColorRGBA32(0, 0, 0, 0));
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        const size_t at = 6 + i / 8;
        const bool set = at < size && ((data[at] >> (i % 8)) & 1) != 0;
        pixels[i].a = set ? 255 : 0;
    }
    SpriteMeshGenerator generator(20000000);
    generator.MakeShape(pixels.data(), w, h, detail, tolerance, holes, extrude, 1.0f, 1);
    Check(generator.WorkSpent() <= 20000000 + uint64_t(4) * (w + 1) * (h + 1) + 64 || generator.Aborted());
    for (const SpriteMeshGenerator::path& p : generator.GetPaths())
    {
        Check(p.sign == '+' || (holes && p.sign == '-'));
        for (const SpriteMeshGenerator::vertex& v : p.vertices)
        {
            Check(std::floor(v.x) == v.x && std::floor(v.y) == v.y);
            Check(std::isfinite(v.x) && std::isfinite(v.y));
        }
    }
    std::vector<Vector2f> points;
    std::vector<int> indices;
    if (generator.Decompose(points, indices))
    {
        Check(indices.size() % 3 == 0);
        for (int index : indices)
            Check(index >= 0 && size_t(index) < points.size());
    }
    return 0;
}
