// The far images of mesh trees: four vertices per tree, all at the tree's
// root, with the quad's corner offsets carried in the texture coordinates so
// that the vertex shader turns the quad to the camera. Nothing depends on the
// view: a leaf's billboards stay valid from every side and only their index
// order is redone when the camera moves to another side of the leaf.
//
// Per vertex: position (3 floats), colour (4 bytes), uv0 (2 floats: the
// horizontal coordinate in the imposter texture and the half height of the
// square quad), uv1 (2 floats: the horizontal offset of the corner and its
// height above the root). The prototype's rectangle in the imposter texture
// spans the texture's full height.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

struct TreeInstance;

// The interleaved vertex of a billboard mesh: the mesh's own stream layout for
// the position, colour and first two texture coordinate channels.
struct TreeBillboardVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv0;
    Vector2f uv1;
};
static_assert(sizeof(TreeBillboardVertex) == 32, "the billboard vertex is the mesh stream's 32 bytes");

// What a billboard needs of its tree's prototype.
struct TreeBillboardPrototype
{
    float width = 0.0f;           // of the bounds
    float height = 0.0f;          // of the bounds
    float visibleHeight = 0.0f;   // top of the bounds above the pivot
    Vector2f scale = Vector2f(1.0f, 1.0f);
    Rectf area = Rectf(0.0f, 0.0f, 0.0f, 0.0f);   // in the imposter texture
};

// A billboard mesh's contents before they reach a mesh, reused from frame to
// frame so that rebuilding allocates nothing once it has grown.
struct TreeBillboardGeometry
{
    TreeBillboardGeometry();

    dynamic_array<TreeBillboardVertex> vertices;
    // Six per tree when asked for; 16-bit up to kMax16BitTrees trees, 32-bit past it.
    dynamic_array<uint16_t> indices16;
    dynamic_array<uint32_t> indices32;
    MinMaxAABB bounds;

    bool Uses32BitIndices() const { return !indices32.empty(); }
    size_t GetIndexCount() const { return indices16.size() + indices32.size(); }
};

namespace TreeBillboards
{
// Four vertices a tree: 16,384 trees fill the 16-bit index range exactly.
constexpr size_t kMax16BitTrees = 16384;

// The vertex colour of a tree: colour x lightmap colour per channel, r, g and b
// turned from sRGB to linear in a linear colour space (alpha never), rounded to
// bytes; r and b exchanged for a mesh that keeps its colours swizzled.
ColorRGBA32 VertexColor(ColorRGBA32 color, ColorRGBA32 lightmapColor, bool linear, bool swizzled);

struct BuildInput
{
    const TreeInstance* instances = nullptr;
    size_t instanceCount = 0;
    const TreeBillboardPrototype* prototypes = nullptr;
    size_t prototypeCount = 0;
    Vector3f terrainPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f terrainSize = Vector3f(0.0f, 0.0f, 0.0f);
    bool linear = false;
    bool swizzled = false;
};

// Writes the billboards of the listed trees in list order, with their bounds
// and, when asked, their triangles. A list entry outside the instances, or a
// tree whose prototype index is outside the prototypes, gets a quad of no
// size at the terrain's position (or its root), so that every tree of the list
// keeps its four vertices.
void Build(const BuildInput& input, const uint32_t* trees, size_t treeCount, bool withIndices, TreeBillboardGeometry& out);
}  // namespace TreeBillboards
