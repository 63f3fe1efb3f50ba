// The particle renderer's CPU work beside its anchors, in the same run:
// 100,000 camera-facing quads written into a chunk against a plain loop
// writing the same 52-byte vertices; the depth sort of 100,000 particles
// against std::sort of their keys; and 10,000 mesh particles of a
// 100-vertex mesh against transforming the same vertices with GLM.
//
// The chunk is host memory of the size the device's dynamic buffer lends
// (no device is made): both sides write the same bytes into it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Particles/ParticleSystemMeshGeometry.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
constexpr int kQuads = 100000;
constexpr int kSorted = 100000;
constexpr int kMeshParticles = 10000;
constexpr int kMeshVertices = 100;

// Particles spread over a box in front of a camera at the origin looking
// down -z, turned, sized and coloured, with the draw-time copies filled.
struct Particles
{
    explicit Particles(int count, bool axes = false) : colors(size_t(count)), sizes(size_t(count))
    {
        p.array_reserve(size_t(count));
        p.array_resize(size_t(count));
        if (axes)
            p.SetUsesAxisOfRotation();
        uint32_t x = 12345;
        auto next = [&x]() {
            x = x * 1664525u + 1013904223u;
            return float(x >> 8) / 16777216.0f;
        };
        for (int i = 0; i < count; ++i)
        {
            p.position[i] = Vector3f(next() * 40 - 20, next() * 40 - 20, -5 - next() * 50);
            p.velocity[i] = Vector3f(0, 0, 0);
            p.animatedVelocity[i] = Vector3f(0, 0, 0);
            p.rotation[i] = next() * 6.28f;
            p.size[i] = 0.5f + next();
            p.color[i] = ColorRGBA32(uint8_t(i), uint8_t(i >> 3), 200, 255);
            p.randomSeed[i] = uint32_t(i) * 2654435761u;
            p.agePercent[i] = next() * 100;
            if (axes)
                p.axisOfRotation[i] = Vector3f(next() - 0.5f, next() - 0.5f, next() - 0.5f);
            colors[size_t(i)] = p.color[i];
            sizes[size_t(i)] = p.size[i];
        }
        temp.color = colors.data();
        temp.size = sizes.data();
        temp.particleCount = count;
    }
    ParticleSystemParticles p;
    std::vector<ColorRGBA32> colors;
    std::vector<float> sizes;
    ParticleSystemParticlesTempData temp;
};

// A perspective view's constants with the camera at the origin: a size limit
// that does not bite, normals pointing at the camera.
ParticleSystemGeomConstInputData Constants()
{
    ParticleSystemGeomConstInputData c;
    c.SetMatrices(Matrix4x4f::identity, Matrix4x4f::identity);
    c.m_MaxPlaneScale = -1.0f;
    c.m_MaxOrthoSize = 0.0f;
    c.SetTiles(1, 1);
    c.SetSpansAndNormals(kRenderBillboard, 1.0f);
    return c;
}
}  // namespace

// ---- Quads ----

void BM_BillboardQuads(benchmark::State& state)
{
    Particles in(kQuads);
    const ParticleSystemGeomConstInputData constants = Constants();
    ParticleSystemRendererData data;
    std::vector<ParticleSystemVertex> chunk(size_t(kQuads) * 4);
    for (auto _ : state)
    {
        GenerateParticleGeometry(kRenderBillboard, chunk.data(), constants, data, in.p, in.temp, 0, kQuads);
        benchmark::DoNotOptimize(chunk.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_BillboardQuads)->Unit(benchmark::kMicrosecond);

// The anchor: the same point transform, size limit, sine and cosine,
// corners, bent normals and texture coordinates in one plain loop.
void BM_BillboardQuadsAnchorPlainLoop(benchmark::State& state)
{
    Particles in(kQuads);
    const ParticleSystemGeomConstInputData c = Constants();
    std::vector<ParticleSystemVertex> chunk(size_t(kQuads) * 4);
    const float us[4] = {0, 1, 1, 0}, vs[4] = {1, 1, 0, 0};
    for (auto _ : state)
    {
        ParticleSystemVertex* out = chunk.data();
        for (int i = 0; i < kQuads; ++i, out += 4)
        {
            const Vector3f P = c.m_LocalToWorld.MultiplyPoint3(in.p.position[i]);
            const float limit = c.m_ModelView.MultiplyPoint3(in.p.position[i]).z * c.m_MaxPlaneScale + c.m_MaxOrthoSize;
            float size = in.sizes[size_t(i)];
            if (limit >= 0.0f && size > limit)
                size = limit;
            const float hs = size * 0.5f, sa = std::sin(in.p.rotation[i]), ca = std::cos(in.p.rotation[i]);
            const Vector3f D0 = c.m_ViewToWorld.MultiplyVector3(Vector3f(hs * (sa - ca), hs * (sa + ca), 0));
            const Vector3f D1 = c.m_ViewToWorld.MultiplyVector3(Vector3f(hs * (sa + ca), hs * (ca - sa), 0));
            const Vector3f corners[4] = {P + D0, P + D1, P - D0, P - D1};
            const Vector3f offsets[4] = {D0, D1, -D0, -D1};
            for (int k = 0; k < 4; ++k)
            {
                out[k].position = corners[k];
                out[k].normal = c.m_BentNormalVector + offsets[k] * c.m_BentNormalFactor;
                out[k].color = in.colors[size_t(i)];
                out[k].uv[0] = us[k];
                out[k].uv[1] = vs[k];
                out[k].nextFrame[0] = us[k];
                out[k].nextFrame[1] = vs[k];
                out[k].nextFrame[2] = 0.0f;
                out[k].nextFrame[3] = 0.0f;
            }
        }
        benchmark::DoNotOptimize(chunk.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_BillboardQuadsAnchorPlainLoop)->Unit(benchmark::kMicrosecond);

// ---- Sorting ----

// The in-place depth sort of 100,000 particles (every array moved along),
// from the same unsorted order each time.
void BM_DepthSort(benchmark::State& state)
{
    Particles source(kSorted);
    ParticleSystemParticles work;
    work.array_reserve(kSorted);
    for (auto _ : state)
    {
        state.PauseTiming();
        work.array_assign(source.p);
        state.ResumeTiming();
        Sort(Matrix4x4f::identity, work, kSortByDistance, nullptr, false);
        benchmark::DoNotOptimize(work.position.data());
    }
    state.SetItemsProcessed(state.iterations() * kSorted);
}
BENCHMARK(BM_DepthSort)->Unit(benchmark::kMicrosecond);

// The anchor: the same keys (distance from the view plane) computed and put
// in order by std::sort, moving nothing else.
void BM_DepthSortAnchorStdSortOfKeys(benchmark::State& state)
{
    Particles source(kSorted);
    std::vector<float> keys(static_cast<size_t>(kSorted));
    for (auto _ : state)
    {
        for (int i = 0; i < kSorted; ++i)
            keys[size_t(i)] = std::min(source.p.position[i].z, -1.1920929e-07f);
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * kSorted);
}
BENCHMARK(BM_DepthSortAnchorStdSortOfKeys)->Unit(benchmark::kMicrosecond);

// ---- Mesh particles ----

namespace
{
// A 100-vertex mesh (a disc's rim and centre) with positions and normals,
// as the writer views a mesh's channels.
struct BenchMesh
{
    BenchMesh()
    {
        for (int v = 0; v < kMeshVertices; ++v)
        {
            const float a = v * 0.0634f;
            vertices.push_back(Vertex{{std::cos(a), std::sin(a), 0.1f * v}, {0, 0, 1}});
        }
        for (int t = 1; t + 1 < kMeshVertices; ++t)
            indices.insert(indices.end(), {0, uint16_t(t), uint16_t(t + 1)});
        source.vertexCount = kMeshVertices;
        source.channels[kShaderChannelVertex] = ParticleMeshChannel{reinterpret_cast<const uint8_t*>(&vertices[0].position), sizeof(Vertex),
                                                                    kChannelFormatFloat, 3};
        source.channels[kShaderChannelNormal] = ParticleMeshChannel{reinterpret_cast<const uint8_t*>(&vertices[0].normal), sizeof(Vertex),
                                                                    kChannelFormatFloat, 3};
    }
    struct Vertex
    {
        float position[3];
        float normal[3];
    };
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    ParticleMeshSource source;
};

// What the pass reads: position, normal and colour (28 bytes a vertex).
constexpr uint32_t kMeshPass = kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskColor;
}  // namespace

void BM_MeshParticles(benchmark::State& state)
{
    BenchMesh mesh;
    Particles in(kMeshParticles, true);
    ParticleMeshData data;
    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    int uvCount = 0;
    FillParticleMeshData(mesh.source, mesh.indices.data(), uint32_t(mesh.indices.size()), kMeshPass, data, layout, uvCount);
    const ParticleMeshVertexFormat format = BuildParticleMeshVertexFormat(kMeshPass, layout, uvCount);
    const ParticleSystemGeomConstInputData constants = Constants();
    std::vector<uint8_t> vertices(size_t(kMaxMeshParticleChunkVertices) * format.stride);
    std::vector<uint16_t> indices(kMaxMeshParticleChunkIndices + 3 * kMeshVertices);
    for (auto _ : state)
    {
        for (size_t start = 0; start < size_t(kMeshParticles);)
        {
            const ParticleMeshChunk chunk = CountParticleMeshChunk(&data, 1, in.p, start);
            WriteParticleMeshChunk(&data, 1, format, constants, in.p, in.temp, start, chunk, vertices.data(), indices.data());
            start += chunk.count;
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMeshParticles * kMeshVertices);
}
BENCHMARK(BM_MeshParticles)->Unit(benchmark::kMicrosecond);

// The anchor: the same vertices transformed by GLM matrices made from each
// particle's position, turn about its axis and size, with the same colour
// and index writes into the same chunk sizes.
void BM_MeshParticlesAnchorGLM(benchmark::State& state)
{
    BenchMesh mesh;
    Particles in(kMeshParticles, true);
    const uint32_t stride = 28;
    std::vector<uint8_t> vertices(size_t(kMaxMeshParticleChunkVertices) * stride);
    std::vector<uint16_t> indices(kMaxMeshParticleChunkIndices + 3 * kMeshVertices);
    const uint32_t meshIndices = uint32_t(mesh.indices.size());
    for (auto _ : state)
    {
        uint8_t* out = vertices.data();
        uint16_t* outIndex = indices.data();
        uint32_t base = 0, indexTotal = 0;
        for (int p = 0; p < kMeshParticles; ++p)
        {
            // The same chunk ends: past 31,999 indices or 65,536 vertices.
            if (base != 0 && (indexTotal > kMaxMeshParticleChunkIndices || base + kMeshVertices > kMaxMeshParticleChunkVertices))
            {
                out = vertices.data();
                outIndex = indices.data();
                base = 0;
                indexTotal = 0;
            }
            indexTotal += meshIndices;
            const Vector3f a = in.p.axisOfRotation[p];
            const float length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
            const glm::vec3 axis = length > 1e-5f ? glm::vec3(a.x, a.y, a.z) / length : glm::vec3(0, 1, 0);
            const glm::quat q = glm::angleAxis(in.p.rotation[p], axis);
            const glm::mat4 turned = glm::mat4_cast(q);
            const glm::vec3 at(in.p.position[p].x, in.p.position[p].y, in.p.position[p].z);
            const glm::mat4 model = glm::scale(glm::translate(glm::mat4(1.0f), at) * turned, glm::vec3(in.sizes[size_t(p)]));
            const glm::mat3 normals(turned);
            const ColorRGBA32 c = in.colors[size_t(p)];
            const uint8_t color[4] = {uint8_t((256u * c.r) >> 8), uint8_t((256u * c.g) >> 8), uint8_t((256u * c.b) >> 8), uint8_t((256u * c.a) >> 8)};
            for (const BenchMesh::Vertex& v : mesh.vertices)
            {
                const glm::vec4 position = model * glm::vec4(v.position[0], v.position[1], v.position[2], 1.0f);
                const glm::vec3 normal = normals * glm::vec3(v.normal[0], v.normal[1], v.normal[2]);
                std::memcpy(out, glm::value_ptr(position), 12);
                std::memcpy(out + 12, glm::value_ptr(normal), 12);
                std::memcpy(out + 24, color, 4);
                out += stride;
            }
            for (uint16_t index : mesh.indices)
                *outIndex++ = uint16_t(base + index);
            base += kMeshVertices;
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMeshParticles * kMeshVertices);
}
BENCHMARK(BM_MeshParticlesAnchorGLM)->Unit(benchmark::kMicrosecond);
