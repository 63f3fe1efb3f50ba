// Reads arbitrary bytes as a stored heightmap through both streamed readers,
// runs the check after a load, and then works the grid the way the terrain
// does: height, normal and steepness queries, every patch's error and bounds,
// the pending-error pass and a block write. A grid the check keeps must be safe
// for all of it; one it empties must stay empty and safe as well.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Runtime/Terrain/Heightmap.h"
#include "Tests/Serialization/Fuzz/FuzzRuntime.h"
#include "Tests/Serialization/StreamedTransferSupport.h"

// The heightmap's ties to the engine (HeightmapPhysics.cpp) in a build with no
// physics module and no object model: no height field is ever built, there
// are no colliders and no owner to tell.
Heightmap::~Heightmap() {}
uint32_t Heightmap::PhysicsSample(int16_t height)
{
    return uint32_t(uint16_t(height)) | 0x800000u;
}
void Heightmap::Notify(int) {}
void Heightmap::RebuildHeightField() {}
void Heightmap::RecreateColliders() {}

namespace
{
[[noreturn]] void Fail(const char* problem)
{
    fprintf(stderr, "HeightmapFuzzer: %s\n", problem);
    abort();
}

void Work(Heightmap& map)
{
    const float probes[] = {-1.0f, 0.0f, 0.37f, 0.5f, 1.0f, 2.0f, NAN, INFINITY};
    for (float u : probes)
    {
        for (float v : probes)
        {
            (void)map.GetInterpolatedHeight(u, v);
            (void)map.GetSteepness(u, v);
        }
    }
    (void)map.GetBounds();
    const int levels = map.GetMipLevels();
    if (map.GetWidth() == 0)
    {
        if (!map.GetRawHeights().empty() || !map.GetPrecomputedErrors().empty())
            Fail("an emptied grid kept its arrays");
        return;
    }
    for (int level = 0; level <= levels; ++level)
    {
        const int along = 1 << (levels - level);
        for (int py = 0; py < along; ++py)
        {
            for (int px = 0; px < along; ++px)
            {
                (void)map.GetMaximumHeightError(px, py, level);
                (void)map.GetBounds(px, py, level);
            }
        }
    }
    const float block[4] = {0.25f, -1.0f, 2.0f, NAN};
    map.SetHeights(map.GetWidth() - 1, map.GetHeight() - 1, 2, 2, block, true);
    std::vector<int> recomputed;
    map.RecomputeInvalidPatches(recomputed);
    for (int index : recomputed)
    {
        if (index < 0 || size_t(index) >= map.GetPrecomputedErrors().size())
            Fail("a recomputed patch index is outside the patch list");
    }
    float out[4];
    map.GetHeights(-3, -3, 2, 2, out);
}

template<bool kSwap>
void ReadArbitraryBytes(const std::vector<uint8_t>& input)
{
    Heightmap map;
    ReadFromBytes<kSwap>(input, map);
    map.CheckConsistencyAfterLoad();
    Work(map);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Large grids are legal but slow to walk; the reader's bounds are what is
    // under test, so inputs stay small.
    if (size > 1 << 20)
        return 0;
    std::vector<uint8_t> input(data, data + size);
    ReadArbitraryBytes<false>(input);
    ReadArbitraryBytes<true>(input);
    return 0;
}
