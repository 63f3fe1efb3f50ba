// Detail patches into meshes: how many objects stand in each sample cell (the
// painted count scaled by the density and dithered), where each stands in its
// cell on the terrain surface, its size and colour from a noise field, and the
// prototype's geometry appended once per object. The generator is re-seeded
// from the patch and sample for every sample, so the same inputs always give
// the same mesh.
#include <algorithm>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/PerlinNoise.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainObjects.h"

namespace
{
// The numbers 1 to 64 as an 8 x 8 ordered-dither matrix.
const float kDitherTable[64] = {
    1, 49, 13, 61, 4, 52, 16, 64,
    33, 17, 45, 29, 36, 20, 48, 32,
    9, 57, 5, 53, 12, 60, 8, 56,
    41, 25, 37, 21, 44, 28, 40, 24,
    3, 51, 15, 63, 2, 50, 14, 62,
    35, 19, 47, 31, 34, 18, 46, 30,
    11, 59, 7, 55, 10, 58, 6, 54,
    43, 27, 39, 23, 42, 26, 38, 22};

// Strictly between 0 and 1: a count times the density rounds up where the
// threshold is high enough, in an 8 x 8 pattern across the patch.
float Dither(int sx, int sy)
{
    // Scaling by 1/64 puts entry 1 at about 0.008 and entry 64 at about 0.992. With a count of 3
    // and a density of 0.5, 1.5 plus the threshold truncates to 2 for entries from 33 up and to 1
    // below, so an 8 x 8 block averages 1.5. At density 1 no threshold reaches the next whole
    // number, so painted counts come out unchanged.
    return (kDitherTable[(sx % 8) * 8 + (sy % 8)] - 0.5f) * 0.015625f;
}

// One patch mesh holds at most this many vertices (below the 16-bit index limit).
const int kMaxVertices = 65000;

// The second UV set carries the place of the vertex's object as a fraction of the terrain, equal
// for all vertices of one object. Billboard meshes add a tangent channel to these.
const uint32_t kDetailChannels = kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskColor |
                                 kShaderChannelMaskTexCoord0 | kShaderChannelMaskTexCoord1;

// A t of 1 gives the healthy value and 0 the dry one. Since t can leave 0..1, the blend is clamped
// before the conversion to a byte. Healthy 0.2, dry 0.8 and t 0.25 blend to 0.65, which is stored
// as 166.
uint8_t ColorByte(float healthy, float dry, float t)
{
    float v = healthy * t + dry * (1.0f - t);
    v = v > 0.0f ? v : 0.0f;
    if (v > 1.0f)
        return 255;
    return static_cast<uint8_t>(static_cast<int>(v * 255.0f + 0.5f));
}

// A density outside 0..1 would let generation write past arrays sized by the
// count; NaN counts as none.
float ClampDensity(float density)
{
    // The test is negated because a comparison with NaN is false, so NaN takes this branch along
    // with zero and negative values.
    if (!(density > 0.0f))
        return 0.0f;
    return density < 1.0f ? density : 1.0f;
}
}  // namespace

// Counting and filling both ask this question, so they skip the same layers and the array sizes
// fit. A layer that passes has at least one vertex, which the divisions by V in both methods
// depend on.
bool DetailDatabase::LayerTakesPart(const DetailPatch& patch, size_t layer, DetailRenderMode mode) const
{
    const int S = m_PatchSamples;
    const uint8_t index = patch.layerIndices[layer];
    // A stored index without a prototype behind it means nothing to draw; the check has to come
    // before the list is read.
    if (index >= m_DetailPrototypes.size())
        return false;
    const DetailPrototype& prototype = m_DetailPrototypes[index];
    // A patch whose counts do not cover this layer (damaged data) draws nothing of it.
    if (patch.numberOfObjects.size() < (layer + 1) * size_t(S) * size_t(S))
        return false;
    return prototype.renderMode == mode && !prototype.vertices.empty();
}

// Sums the dithered counts of each layer with the same formula GenerateMesh uses, then cuts the
// sum to whole objects that still fit under the vertex limit. The density must already be clamped,
// and GenerateMesh must get the same one.
void DetailDatabase::ComputeVertexAndTriangleCount(DetailPatch& patch, DetailRenderMode mode, float density, int* vertexCount, int* indexCount)
{
    *vertexCount = 0;
    *indexCount = 0;
    const int S = m_PatchSamples;
    for (size_t layer = 0; layer < patch.layerIndices.size(); ++layer)
    {
        if (!LayerTakesPart(patch, layer, mode))
            continue;
        const DetailPrototype& prototype = m_DetailPrototypes[patch.layerIndices[layer]];
        const int V = static_cast<int>(prototype.vertices.size());
        const int I = static_cast<int>(prototype.triangles.size());
        const uint8_t* counts = patch.numberOfObjects.data() + layer * size_t(S) * size_t(S);
        int want = 0;
        for (int sy = 0; sy < S; ++sy)
        {
            for (int sx = 0; sx < S; ++sx)
            {
                const int m = counts[sy * S + sx];
                if (m > 0)
                    want += static_cast<int>(static_cast<float>(m) * density + Dither(sx, sy));
            }
        }
        // Room is counted in whole objects, so no object is cut in half. With 4 vertices each, an
        // empty mesh has room for 16250; if 20000 are wanted, 16250 are kept and every later layer
        // finds no room. Layers therefore have priority in the order the patch stores them.
        const int room = (kMaxVertices - *vertexCount) / V;
        if (want > room)
            DebugStringToFile("The combined number of detail object vertices in one single patch is exceeding the limit (65k). Try "
                              "decreasing detail density or detail resolution per patch.",
                              0, "", 0, kWarning);
        const int n = std::min(want, room);
        *vertexCount += n * V;
        *indexCount += n * I;
    }
}

// Walks layers and samples in the order the counting did, writes into temporary arrays and copies
// them to the mesh at the end. Positions are relative to the terrain's corner, not the world. It
// draws from the database's own generator, so that generator's state differs afterwards.
void DetailDatabase::GenerateMesh(Mesh& mesh, int patchX, int patchY, Vector3f size, DetailRenderMode mode, float density, int vertexCount,
                                  int indexCount)
{
    const int N = m_PatchCount;
    const int S = m_PatchSamples;
    DetailPatch& patch = PatchAt(patchX, patchY);
    const Heightmap& heightmap = m_TerrainData->GetHeightmap();
    const bool billboard = mode == kDetailRenderBillboard;

    dynamic_array<Vector3f> positions(size_t(vertexCount), kMemTempAlloc);
    dynamic_array<Vector3f> normals(size_t(vertexCount), kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(size_t(vertexCount), kMemTempAlloc);
    dynamic_array<Vector2f> uvs(size_t(vertexCount), kMemTempAlloc);
    dynamic_array<Vector2f> cells(size_t(vertexCount), kMemTempAlloc);
    dynamic_array<Vector4f> tangents(billboard ? size_t(vertexCount) : 0, kMemTempAlloc);
    dynamic_array<uint16_t> indices(size_t(indexCount), kMemTempAlloc);

    int vOut = 0;
    int iOut = 0;
    float maxHalfWidth = 0.0f;
    float maxHeight = 0.0f;
    // Width of one sample cell as a fraction of the terrain: with 4 patches of 8 samples per side
    // it is 1/32.
    const float cellSize = 1.0f / static_cast<float>(S * N);

    for (size_t layer = 0; layer < patch.layerIndices.size(); ++layer)
    {
        if (!LayerTakesPart(patch, layer, mode))
            continue;
        const DetailPrototype& p = m_DetailPrototypes[patch.layerIndices[layer]];
        const int V = static_cast<int>(p.vertices.size());
        const int I = static_cast<int>(p.triangles.size());
        const uint8_t* counts = patch.numberOfObjects.data() + layer * size_t(S) * size_t(S);
        for (int sy = 0; sy < S; ++sy)
        {
            for (int sx = 0; sx < S; ++sx)
            {
                const int m = counts[sy * S + sx];
                if (m == 0)
                    continue;
                // Seeding for each sample keeps an edit local: a changed count in one cell does
                // not move objects in other cells. Within a cell the objects draw their numbers
                // one after another, so a higher count keeps the earlier objects and appends new
                // ones.
                m_Random.SetSeed(static_cast<uint32_t>((patchX * N + patchY) * 1013) + static_cast<uint32_t>(layer * S * S + sy * S + sx));
                // Near the vertex limit the painted count is cut to the remaining room before the
                // density is applied, so fewer objects may be written than were counted. That is
                // why vOut and iOut, not the array sizes, tell what the mesh gets.
                const int room = (kMaxVertices - vOut) / V;
                int n = static_cast<int>(static_cast<float>(std::min(m, room)) * density + Dither(sx, sy));
                // The counts sized the arrays: never write past them, whatever
                // a caller's density did to the rounding.
                n = std::min(n, std::min((vertexCount - vOut) / V, I > 0 ? (indexCount - iOut) / I : n));
                if (n <= 0)
                    continue;
                // The cell's low corner as a fraction of the terrain. Sample 2 of patch 1, with N
                // 4 and S 8, starts at 2/32 + 1/4 = 0.3125.
                const float cellX = static_cast<float>(sx) / static_cast<float>(N * S) + static_cast<float>(patchX) / static_cast<float>(N);
                const float cellZ = static_cast<float>(sy) / static_cast<float>(N * S) + static_cast<float>(patchY) / static_cast<float>(N);
                for (int object = 0; object < n; ++object)
                {
                    // The order of the draws (x, z, then the angle for mesh objects) is part of
                    // the result; another draw in between would move or turn the objects.
                    const float x = cellX + m_Random.GetFloat() * cellSize;
                    const float z = cellZ + m_Random.GetFloat() * cellSize;
                    const float h = heightmap.GetInterpolatedHeight(x, z);
                    // Only x and z are scaled by the terrain size; the height is used as the
                    // heightmap returns it.
                    const Vector3f base(size.x * x, h, size.z * z);
                    const float noise = PerlinNoise::Noise(base.x * p.noiseSpread, base.z * p.noiseSpread);
                    // Noise of -0.69 gives 0 and 0.793 gives 1. Values beyond these give a t
                    // outside 0..1, which ColorByte clamps for colours while the sizes below use
                    // it as it is. One t drives both, so with the default prototype the greener
                    // objects are also the larger ones.
                    const float t = (noise + 0.69f) / 1.483f;
                    const ColorRGBA32 color(ColorByte(p.healthyColor.r, p.dryColor.r, t), ColorByte(p.healthyColor.g, p.dryColor.g, t),
                                            ColorByte(p.healthyColor.b, p.dryColor.b, t), ColorByte(p.healthyColor.a, p.dryColor.a, t));
                    const int first = vOut + object * V;
                    for (int k = 0; k < V; ++k)
                    {
                        cells[first + k] = Vector2f(x, z);
                        // A prototype without colours counts as white. Adding 1 before the shift
                        // by 8 makes 255 neutral: 200 tinted by 255 stays 200, and tinted by 128
                        // it becomes 100.
                        const ColorRGBA32 c = k < static_cast<int>(p.colors.size()) ? p.colors[k] : ColorRGBA32(255, 255, 255, 255);
                        colors[first + k] = ColorRGBA32(static_cast<uint8_t>((c.r * (color.r + 1)) >> 8), static_cast<uint8_t>((c.g * (color.g + 1)) >> 8),
                                                        static_cast<uint8_t>((c.b * (color.b + 1)) >> 8), static_cast<uint8_t>((c.a * (color.a + 1)) >> 8));
                        uvs[first + k] = k < static_cast<int>(p.uvs.size()) ? p.uvs[k] : Vector2f(0.0f, 0.0f);
                    }
                    if (billboard)
                    {
                        // Half the width between the two limits: widths 1 and 2 with t 0.5 give
                        // 0.75 to each side of the base point.
                        const float halfWidth = (p.maxWidth - p.minWidth) * 0.5f * t + p.minWidth * 0.5f;
                        const float height = (p.maxHeight - p.minHeight) * t + p.minHeight;
                        const Vector3f normal = heightmap.GetInterpolatedNormal(x, z);
                        // Offsets from the ground point, in the order bottom left, top left, top
                        // right, bottom right. They travel in the tangents while all positions
                        // stay on the base point; the prototype's own vertex positions are not
                        // read here.
                        const Vector4f corners[4] = {Vector4f(-halfWidth, 0.0f, 0.0f, 0.0f), Vector4f(-halfWidth, height, 0.0f, 0.0f),
                                                     Vector4f(halfWidth, height, 0.0f, 0.0f), Vector4f(halfWidth, 0.0f, 0.0f, 0.0f)};
                        for (int k = 0; k < V; ++k)
                        {
                            positions[first + k] = base;
                            normals[first + k] = normal;
                            // Only a quad's four corners have offsets; further vertices sit on the base point.
                            tangents[first + k] = k < 4 ? corners[k] : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
                        }
                        // The real size of a billboard is not visible in its positions, so the
                        // largest one is remembered for the bounds.
                        maxHalfWidth = std::max(maxHalfWidth, halfWidth);
                        maxHeight = std::max(maxHeight, height);
                    }
                    else
                    {
                        // A random turn about the vertical axis, up to a full circle; the
                        // quaternion takes half the angle.
                        const float angle = m_Random.GetFloat() * 6.283185f;
                        const Quaternionf rotation(0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f));
                        const float w = p.minWidth * (1.0f - t) + p.maxWidth * t;
                        const float hh = p.minHeight * (1.0f - t) + p.maxHeight * t;
                        Matrix4x4f matrix;
                        matrix.SetTRS(base, rotation, Vector3f(w, hh, w));
                        // Waving objects take the normal of the ground below them, so they are lit
                        // like the terrain; vertex-lit ones keep their prototype's normals, turned
                        // with the object.
                        const bool waving = mode == kDetailRenderWaving;
                        const Vector3f groundNormal = waving ? heightmap.GetInterpolatedNormal(x, z) : Vector3f(0.0f, 1.0f, 0.0f);
                        for (int k = 0; k < V; ++k)
                        {
                            positions[first + k] = matrix.MultiplyPoint3(p.vertices[k]);
                            if (waving)
                                normals[first + k] = groundNormal;
                            else
                                // A texture prototype has no normals of its own: it faces up.
                                normals[first + k] = k < static_cast<int>(p.normals.size()) ? RotateVectorByQuat(rotation, p.normals[k]) : Vector3f(0.0f, 1.0f, 0.0f);
                        }
                    }
                    // Prototype indices count from its own vertex 0, so the object's first vertex
                    // is added. The vertex limit keeps the sum at 64999 or less, which fits 16
                    // bits.
                    const int firstIndex = iOut + object * I;
                    for (int j = 0; j < I; ++j)
                        indices[firstIndex + j] = static_cast<uint16_t>(p.triangles[j] + first);
                }
                // The write positions move on only after all objects of the sample, because first
                // and firstIndex are computed from them plus the object's number.
                vOut += n * V;
                iOut += n * I;
            }
        }
    }

    mesh.Clear(true);
    const uint32_t channels = billboard ? kDetailChannels | kShaderChannelMaskTangent : kDetailChannels;
    // The vertex count and channels are set before the setters fill them, and the bounds are
    // computed only once the positions are in.
    mesh.ResizeVertices(static_cast<uint32_t>(vOut), channels);
    mesh.SetVertices(positions.data(), static_cast<uint32_t>(vOut));
    mesh.SetNormals(normals.data(), static_cast<uint32_t>(vOut));
    mesh.SetColors(colors.data(), static_cast<uint32_t>(vOut));
    mesh.SetUv(0, uvs.data(), static_cast<uint32_t>(vOut));
    mesh.SetUv(1, cells.data(), static_cast<uint32_t>(vOut));
    if (billboard)
        mesh.SetTangents(tangents.data(), static_cast<uint32_t>(vOut));
    mesh.SetIndicesComplex(indices.data(), static_cast<uint32_t>(iOut), 0, kPrimitiveTriangles, Mesh::k16BitIndices);
    mesh.SetChannelsDirty(mesh.GetAvailableChannels(), true);
    mesh.RecalculateBounds();
    if (billboard)
    {
        // The shader spreads the corners around the base points: widen the
        // bounds by the largest object so that culling keeps them.
        AABB bounds = mesh.GetBounds();
        // Sideways the bounds grow by the larger of height and half width, so a quad tilted with
        // the camera stays inside. Upwards they grow by the full height: base points from 0 to 1
        // with a tallest object of 2 give bounds from 0 to 3.
        const float m = std::max(maxHeight, maxHalfWidth);
        bounds.GetCenter().y += maxHeight * 0.5f;
        bounds.GetExtent() += Vector3f(m, maxHeight * 0.5f, m);
        mesh.SetBounds(bounds);
    }
}

// Returns null for coordinates outside the grid, without terrain data, or when no layer yields
// objects with triangles, so no empty mesh is ever created.
Mesh* DetailDatabase::BuildMesh(int patchX, int patchY, Vector3f size, DetailRenderMode mode, float density)
{
    if (patchX < 0 || patchY < 0 || patchX >= m_PatchCount || patchY >= m_PatchCount || m_TerrainData == nullptr)
        return nullptr;
    density = ClampDensity(density);
    int vertexCount = 0;
    int indexCount = 0;
    // The clamped density goes to both the count and the fill; with different values the arrays
    // would no longer fit what is generated.
    ComputeVertexAndTriangleCount(PatchAt(patchX, patchY), mode, density, &vertexCount, &indexCount);
    if (vertexCount == 0 || indexCount == 0)
        return nullptr;
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    mesh->SetHideFlags(kTerrainHideAndDontSave);
    GenerateMesh(*mesh, patchX, patchY, size, mode, density, vertexCount, indexCount);
    return mesh;
}
