// Shared by the heightmap tests: a grid filled with pseudo-random heights.
#pragma once

#include <random>
#include <vector>

#include "Runtime/Terrain/Heightmap.h"

inline void FillRandomHeights(Heightmap& map, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> heights(size_t(map.GetWidth()) * map.GetHeight());
    for (float& h : heights)
        h = unit(random);
    map.SetHeights(0, 0, map.GetWidth(), map.GetHeight(), heights.data(), false);
}
