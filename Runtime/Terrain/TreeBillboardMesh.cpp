#include "Runtime/Terrain/TreeBillboardMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Terrain/TreeDatabase.h"

TreeBillboardGeometry::TreeBillboardGeometry() : vertices(kMemTerrain), indices16(kMemTerrain), indices32(kMemTerrain)
{
}

namespace
{
uint8_t ColorByte(float value)
{
    // NaN cannot arise from bytes; the clamp keeps values of 1 and more at 255.
    const float clamped = std::min(std::max(value, 0.0f), 1.0f);
    return uint8_t(clamped * 255.0f + 0.5f);
}

float Product(uint8_t color, uint8_t light)
{
    return (float(color) / 255.0f) * (float(light) / 255.0f);
}

// Per prototype, the values every one of its trees scales.
struct PrototypeTerms
{
    float halfWidth;   // 0.5 A x scale x
    float halfSquare;  // 0.5 M x scale x
    float bottom;      // -(H - V + m) x scale y
    float top;         // (V + m) x scale y
    float centre;      // (V - 0.5 H) x scale y
    float halfHeight;  // 0.5 H x scale y
    float u0, u1;
};

PrototypeTerms TermsOf(const TreeBillboardPrototype& p)
{
    const float A = p.width, H = p.height, V = p.visibleHeight;
    const float M = std::max(A, H), m = (M - H) * 0.5f;
    PrototypeTerms t;
    t.halfWidth = 0.5f * A * p.scale.x;
    t.halfSquare = 0.5f * M * p.scale.x;
    t.bottom = -(H - V + m) * p.scale.y;
    t.top = (V + m) * p.scale.y;
    t.centre = (V - 0.5f * H) * p.scale.y;
    t.halfHeight = 0.5f * H * p.scale.y;
    t.u0 = p.area.x;
    t.u1 = p.area.x + p.area.width;
    return t;
}

const PrototypeTerms kNoTerms = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

void WriteQuad(TreeBillboardVertex* v, const Vector3f& p, ColorRGBA32 color, const PrototypeTerms& t, float ws, float hs)
{
    const float halfSquare = t.halfSquare * ws, halfWidth = t.halfWidth * ws;
    const float bottom = t.bottom * hs, top = t.top * hs;
    v[0].position = p;
    v[0].color = color;
    v[0].uv0 = Vector2f(t.u0, -halfSquare);
    v[0].uv1 = Vector2f(-halfWidth, bottom);
    v[1].position = p;
    v[1].color = color;
    v[1].uv0 = Vector2f(t.u1, -halfSquare);
    v[1].uv1 = Vector2f(halfWidth, bottom);
    v[2].position = p;
    v[2].color = color;
    v[2].uv0 = Vector2f(t.u0, halfSquare);
    v[2].uv1 = Vector2f(-halfWidth, top);
    v[3].position = p;
    v[3].color = color;
    v[3].uv0 = Vector2f(t.u1, halfSquare);
    v[3].uv1 = Vector2f(halfWidth, top);
}

// In gamma space the byte is the rounded c x l / 255: no product of two bytes
// over 255 lies within float error of a half, so integers give the float
// formula's bytes exactly.
uint8_t GammaChannel(uint8_t color, uint8_t light)
{
    return uint8_t((2u * unsigned(color) * unsigned(light) + 255u) / 510u);
}

ColorRGBA32 GammaVertexColor(ColorRGBA32 color, ColorRGBA32 light, bool swizzled)
{
    ColorRGBA32 out(GammaChannel(color.r, light.r), GammaChannel(color.g, light.g), GammaChannel(color.b, light.b), GammaChannel(color.a, light.a));
    if (swizzled)
        std::swap(out.r, out.b);
    return out;
}

template<class Index>
void WriteQuadIndices(Index* out, size_t count)
{
    for (size_t i = 0; i < count; ++i, out += 6)
    {
        const Index v = Index(4 * i);
        out[0] = v;
        out[1] = Index(v + 1);
        out[2] = Index(v + 2);
        out[3] = Index(v + 2);
        out[4] = Index(v + 1);
        out[5] = Index(v + 3);
    }
}
}  // namespace

namespace TreeBillboards
{
ColorRGBA32 VertexColor(ColorRGBA32 color, ColorRGBA32 lightmapColor, bool linear, bool swizzled)
{
    if (!linear)
        return GammaVertexColor(color, lightmapColor, swizzled);
    float r = Product(color.r, lightmapColor.r), g = Product(color.g, lightmapColor.g), b = Product(color.b, lightmapColor.b);
    const float a = Product(color.a, lightmapColor.a);
    r = GammaToLinearSpace(r);
    g = GammaToLinearSpace(g);
    b = GammaToLinearSpace(b);
    ColorRGBA32 out(ColorByte(r), ColorByte(g), ColorByte(b), ColorByte(a));
    if (swizzled)
        std::swap(out.r, out.b);
    return out;
}

void Build(const BuildInput& input, const uint32_t* trees, size_t treeCount, bool withIndices, TreeBillboardGeometry& out)
{
    out.vertices.resize_uninitialized(4 * treeCount);
    out.bounds = MinMaxAABB();
    // The terms of each prototype once, not once a tree.
    PrototypeTerms terms[64];
    dynamic_array<PrototypeTerms> manyTerms(kMemTempAlloc);
    PrototypeTerms* table = terms;
    if (input.prototypeCount > 64)
    {
        manyTerms.resize_uninitialized(input.prototypeCount);
        table = manyTerms.data();
    }
    for (size_t i = 0; i < input.prototypeCount; ++i)
        table[i] = TermsOf(input.prototypes[i]);

    const Vector3f& size = input.terrainSize;
    const Vector3f& origin = input.terrainPosition;
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f low(inf, inf, inf), high(-inf, -inf, -inf);
    TreeBillboardVertex* v = out.vertices.data();
    for (size_t n = 0; n < treeCount; ++n, v += 4)
    {
        const uint32_t index = trees[n];
        if (index >= input.instanceCount)
        {
            // No such tree: an empty quad at the terrain's position.
            WriteQuad(v, origin, ColorRGBA32(0, 0, 0, 0), kNoTerms, 0.0f, 0.0f);
            low = Min(low, origin);
            high = Max(high, origin);
            continue;
        }
        const TreeInstance& tree = input.instances[index];
        const PrototypeTerms& t = size_t(unsigned(tree.index)) < input.prototypeCount ? table[size_t(tree.index)] : kNoTerms;
        const Vector3f p(tree.position.x * size.x + origin.x, tree.position.y * size.y + origin.y, tree.position.z * size.z + origin.z);
        const ColorRGBA32 color = VertexColor(tree.color, tree.lightmapColor, input.linear, input.swizzled);
        const float ws = tree.widthScale, hs = tree.heightScale;
        WriteQuad(v, p, color, t, ws, hs);

        // The box of the tree's bounds: centre (p.x, p.y + (V - H/2) h, p.z),
        // extents (w A / 2, H h / 2, w A / 2).
        const float cy = p.y + t.centre * hs;
        const float ex = std::abs(t.halfWidth * ws), ey = std::abs(t.halfHeight * hs);
        low = Min(low, Vector3f(p.x - ex, cy - ey, p.z - ex));
        high = Max(high, Vector3f(p.x + ex, cy + ey, p.z + ex));
    }
    if (treeCount > 0)
        out.bounds = MinMaxAABB(low, high);

    out.indices16.resize_uninitialized(0);
    out.indices32.resize_uninitialized(0);
    if (!withIndices || treeCount == 0)
        return;
    if (treeCount <= kMax16BitTrees)
    {
        out.indices16.resize_uninitialized(6 * treeCount);
        WriteQuadIndices(out.indices16.data(), treeCount);
    }
    else
    {
        out.indices32.resize_uninitialized(6 * treeCount);
        WriteQuadIndices(out.indices32.data(), treeCount);
    }
}
}  // namespace TreeBillboards
