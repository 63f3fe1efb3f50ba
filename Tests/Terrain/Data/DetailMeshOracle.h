// Detail meshes generated again from the rules alone, for the tests and the
// benchmark to hold the detail database's generation against: its own
// xorshift draws, its own 8 x 8 dither matrix (built recursively), its own
// improved noise, the count per cell, the spot, size and colour of each
// object and the three shapes, with the heightmap's own queries for the ground.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

class DetailDatabase;
class Heightmap;
class Mesh;

namespace detailoracle
{
// The dither threshold of sample (sx, sy), strictly between 0 and 1.
double Threshold(int sx, int sy);

struct Output
{
    std::vector<Vector3f> positions, normals;
    std::vector<ColorRGBA32> colors;
    std::vector<Vector2f> uv0, uv1;
    std::vector<Vector4f> tangents;
    std::vector<uint32_t> indices;
};

// The objects of one patch in one mode.
Output Generate(const DetailDatabase& db, const Heightmap& heightmap, int px, int py, const Vector3f& size, int mode, float density);
// A generated mesh's channels and indices, in the same form.
Output Extract(const Mesh& mesh, bool billboard);
}  // namespace detailoracle
