/*
 * Turns a mesh view into the emitter shape's own copy and picks random points on that copy.
 * BuildEmitterMesh takes a checked triangle list from TakeTriangleList, then fills the vertex
 * records and the triangles sorted by area. GetPositionMesh walks those triangles against the area
 * total and blends the three corners of the one it lands on. Indices are checked once, while
 * building, so the picking relies on arrays and a total that come from the same successful build.
 */
#include "Runtime/Particles/ParticleMeshSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Math/ProjectedArea.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/Meshes/Strips/TriStripUtility.h"

Vector3f ParticleMeshChannel::ReadVector3(uint32_t vertex) const
{
    float v[3];
    std::memcpy(v, At(vertex), sizeof(v));
    return Vector3f(v[0], v[1], v[2]);
}

ParticleMeshIndicesResult TakeTriangleList(const ParticleMeshSource& source, dynamic_array<uint16_t>& out)
{
    out.clear();
    if (source.indices == nullptr || source.indexCount == 0)
        return kParticleMeshIndicesNone;
    if (source.topology == kPrimitiveTriangles)
    {
        // Integer division drops the incomplete triangle at the end: 8 indices give 8 / 3 * 3 = 6.
        const uint32_t count = source.indexCount / 3 * 3;
        out.assign(source.indices, source.indices + count);
    }
    else if (source.topology == kPrimitiveTriangleStrip)
    {
        const int triangles = CountTrianglesInStrip(source.indices, static_cast<int>(source.indexCount));
        if (triangles <= 0)
            return kParticleMeshIndicesNone;
        // A failed allocation or conversion also counts as having no triangles. The clear keeps
        // partly written indices from reaching the caller.
        if (!out.resize_uninitialized(static_cast<size_t>(triangles) * 3) ||
            !Destripify(source.indices, static_cast<int>(source.indexCount), out.data(), static_cast<int>(out.size())))
        {
            out.clear();
            return kParticleMeshIndicesNone;
        }
    }
    else
        return kParticleMeshIndicesNone;
    // Drawing and emission index the vertices with these: one past the end
    // would read (or write) outside the mesh's block.
    for (uint16_t index : out)
        if (index >= source.vertexCount)
        {
            out.clear();
            return kParticleMeshIndicesOutOfRange;
        }
    // A list of only one or two indices passes the first test but has nothing left after the
    // rounding, so it ends here as none.
    return out.empty() ? kParticleMeshIndicesNone : kParticleMeshIndicesTaken;
}

EmitterMeshResult BuildEmitterMesh(const ParticleMeshSource& source, dynamic_array<ParticleSystemEmitterMeshVertex>& vertices,
                                   dynamic_array<MeshTriangleData>& triangles, float& totalArea)
{
    vertices.clear();
    triangles.clear();
    totalArea = 0.0f;
    dynamic_array<uint16_t> list(kMemTempAlloc);
    const ParticleMeshIndicesResult taken = TakeTriangleList(source, list);
    // This is tested before the positions, so a mesh that lacks both triangles and readable
    // positions is reported as having nothing to emit from, not as unusable.
    if (taken == kParticleMeshIndicesNone)
        return kEmitterMeshNone;
    if (taken == kParticleMeshIndicesOutOfRange || !source.HasReadablePositions())
        return kEmitterMeshUnusable;

    const ParticleMeshChannel& positions = source.Channel(kShaderChannelVertex);
    const size_t triangleCount = list.size() / 3;
    // The triangles index into the vertices, so the two arrays are valid only as a pair: if either
    // allocation fails, both are emptied.
    if (!triangles.resize_uninitialized(triangleCount) || !vertices.resize_uninitialized(source.vertexCount))
    {
        triangles.clear();
        vertices.clear();
        return kEmitterMeshUnusable;
    }
    float sum = 0.0f;
    for (size_t t = 0; t < triangleCount; ++t)
    {
        MeshTriangleData& triangle = triangles[t];
        for (int k = 0; k < 3; ++k)
            triangle.indices[k] = list[t * 3 + k];
        float area = TriangleArea3D(positions.ReadVector3(triangle.indices[0]), positions.ReadVector3(triangle.indices[1]),
                                    positions.ReadVector3(triangle.indices[2]));
        // A NaN area would break the ordering the sort needs; such a
        // triangle (and an infinite one) is never chosen.
        if (!std::isfinite(area))
            area = 0.0f;
        triangle.area = area;
        // Added up before the sort, while GetPositionMesh adds the same areas in sorted order.
        // Float rounding depends on the order, so the two totals can differ slightly.
        sum += area;
    }
    totalArea = sum;
    // With the largest first, the walk in GetPositionMesh tends to end early: for areas 5, 3 and
    // 2, a target up to 5 is met by the first triangle.
    std::sort(triangles.begin(), triangles.end(), CompareMeshTriangleData);

    const ParticleMeshChannel& normals = source.Channel(kShaderChannelNormal);
    const ParticleMeshChannel& colors = source.Channel(kShaderChannelColor);
    const bool hasNormals = normals.IsFloat(3);
    const bool hasColors = colors.IsColor();
    for (uint32_t v = 0; v < source.vertexCount; ++v)
    {
        ParticleSystemEmitterMeshVertex& out = vertices[v];
        out.position = positions.ReadVector3(v);
        out.normal = hasNormals ? normals.ReadVector3(v) : Vector3f(0.0f, 0.0f, 0.0f);
        if (hasColors)
            std::memcpy(&out.color, colors.At(v), sizeof(ColorRGBA32));
        else
            out.color = ColorRGBA32(255, 255, 255, 255);
    }
    return kEmitterMeshBuilt;
}

namespace
{
// Blends one colour channel as fractions of 255 and rounds to the nearest byte: 255 and 0 at
// weight 0.5 each give 0.5 * 255 + 0.5 = 128. The clamp catches weights that rounding has pushed
// slightly above a sum of 1.
uint8_t InterpolateByte(uint8_t a, uint8_t b, uint8_t c, float w1, float w2, float w3)
{
    float v = (a / 255.0f) * w1 + (b / 255.0f) * w2 + (c / 255.0f) * w3;
    // The negated test turns NaN into 0 too, which keeps it away from the integer conversion.
    if (!(v > 0.0f))
        v = 0.0f;
    return v > 1.0f ? 255 : static_cast<uint8_t>(v * 255.0f + 0.5f);
}
}  // namespace

void GetPositionMesh(Vector3f& position, Vector3f& normal, ColorRGBA32& color, const ParticleSystemEmitterMeshVertex* vertices,
                     const MeshTriangleData* triangles, size_t triangleCount, float totalArea, Rand& random, bool onEdge)
{
    // Picks a triangle by area: with areas 5, 3 and 2 the total is 10, and a draw of 0.3 gives the
    // target 7. The running sum goes 5, 8, so the second triangle is chosen. At least one triangle
    // must exist, because index 0 is read even when the loop finds none.
    const float target = (1.0f - random.GetFloat()) * totalArea;
    // Float error can leave the sum just short of the target: the first
    // (largest) triangle then.
    size_t chosen = 0;
    float sum = 0.0f;
    for (size_t t = 0; t < triangleCount; ++t)
    {
        sum += triangles[t].area;
        if (sum >= target)
        {
            chosen = t;
            break;
        }
    }
    float w[3];
    w[0] = random.GetFloat();
    w[1] = random.GetFloat();
    // Two free draws cover a square, and a triangle is only half of it. Folding the other half
    // back keeps the points evenly spread and the third weight from going negative: 0.7 and 0.6
    // become 0.3 and 0.4, leaving 0.3.
    if (w[0] + w[1] > 1.0f)
    {
        w[0] = 1.0f - w[0];
        w[1] = 1.0f - w[1];
    }
    w[2] = (1.0f - w[0]) - w[1];
    if (onEdge)
    {
        // The chosen corner's weight goes half to each of the other two: the
        // point lands on the edge opposite that corner.
        const uint32_t corner = random.Get() % 3u;
        // Weights 0.2, 0.3 and 0.5 with corner 2 chosen become 0.45, 0.55 and 0, so the sum stays
        // 1.
        const float half = w[corner] * 0.5f;
        w[(corner + 1) % 3] += half;
        w[(corner + 2) % 3] += half;
        w[corner] = 0.0f;
    }
    const MeshTriangleData& triangle = triangles[chosen];
    const ParticleSystemEmitterMeshVertex& a = vertices[triangle.indices[0]];
    const ParticleSystemEmitterMeshVertex& b = vertices[triangle.indices[1]];
    const ParticleSystemEmitterMeshVertex& c = vertices[triangle.indices[2]];
    position = a.position * w[0] + b.position * w[1] + c.position * w[2];
    normal = a.normal * w[0] + b.normal * w[1] + c.normal * w[2];
    color.r = InterpolateByte(a.color.r, b.color.r, c.color.r, w[0], w[1], w[2]);
    color.g = InterpolateByte(a.color.g, b.color.g, c.color.g, w[0], w[1], w[2]);
    color.b = InterpolateByte(a.color.b, b.color.b, c.color.b, w[0], w[1], w[2]);
    color.a = InterpolateByte(a.color.a, b.color.a, c.color.a, w[0], w[1], w[2]);
}
