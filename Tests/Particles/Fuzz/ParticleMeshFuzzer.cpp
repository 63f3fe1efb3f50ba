// Random meshes through the particle code's mesh readers: the emitter
// shape's copy (triangle lists from lists and strips, areas, vertex records)
// with points picked on vertices, edges and surfaces, and mesh particles
// (the view for a pass, the chunk format, chunk counts and the writer) for
// particles with random seeds, axes, sizes and sheet frames.
//
// The bytes describe a vertex block of exactly vertex count x stride bytes
// (the address sanitizer watches it) whose channels have any format and
// component count that fits the stride, as a mesh's layout guarantees, and
// 16-bit indices of any value and topology. The readers must read nothing
// outside the block, take no index at or past the vertex count, and write
// every chunk exactly inside the space its counts ask for, with every index
// below the chunk's vertices.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Particles/ParticleMeshSource.h"
#include "Runtime/Particles/ParticleSystemMeshGeometry.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Tests/Serialization/Fuzz/FuzzRuntime.h"

namespace
{
void Check(bool condition, const char* what)
{
    if (!condition)
    {
        fprintf(stderr, "ParticleMeshFuzzer: %s\n", what);
        abort();
    }
}

// Reads the input front to back; past its end, zeros.
struct Bytes
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t U8() { return at < size ? data[at++] : 0; }
    uint16_t U16() { return static_cast<uint16_t>(U8() | (U8() << 8)); }
    uint32_t U32() { return U16() | (uint32_t(U16()) << 16); }
    float F32()
    {
        const uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, sizeof(f));
        return f;
    }
};

size_t FormatSize(uint8_t format)
{
    switch (format)
    {
        case kChannelFormatFloat:
        case kChannelFormatUInt32: return 4;
        case kChannelFormatFloat16: return 2;
        default: return 1;
    }
}

void RunShape(const ParticleMeshSource& source, Bytes& in)
{
    dynamic_array<ParticleSystemEmitterMeshVertex> vertices(kMemTempAlloc);
    dynamic_array<MeshTriangleData> triangles(kMemTempAlloc);
    float area = 0.0f;
    if (BuildEmitterMesh(source, vertices, triangles, area) != kEmitterMeshBuilt)
    {
        Check(vertices.empty() && triangles.empty() && area == 0.0f, "a refused mesh left a copy");
        return;
    }
    Check(vertices.size() == source.vertexCount, "the copy has another vertex count");
    for (size_t t = 0; t < triangles.size(); ++t)
    {
        for (uint16_t index : triangles[t].indices)
            Check(index < source.vertexCount, "a copied triangle names a vertex past the end");
        Check(triangles[t].area >= 0.0f, "a negative or NaN area");
        if (t > 0)
            Check(triangles[t - 1].area >= triangles[t].area, "the triangles are not sorted largest first");
    }
    Rand random(in.U32());
    for (int i = 0; i < 16; ++i)
    {
        Vector3f position, normal;
        ColorRGBA32 color;
        GetPositionMesh(position, normal, color, vertices.data(), triangles.data(), triangles.size(), area, random, (i & 1) != 0);
    }
}

void RunMeshParticles(const ParticleMeshSource& source, const dynamic_array<uint16_t>& indices, Bytes& in)
{
    const uint32_t pass = in.U8() | kShaderChannelMaskVertex;
    const int meshCount = 1 + in.U8() % 4;
    ParticleMeshData meshes[4];
    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    int uvCount = 0;
    for (int m = 0; m < meshCount; ++m)
    {
        // Later meshes use a shorter run of the same list.
        const uint32_t count = static_cast<uint32_t>(indices.size()) >> m;
        if (!FillParticleMeshData(source, indices.data(), count, pass, meshes[m], layout, uvCount))
            return;
    }
    const ParticleMeshVertexFormat format = BuildParticleMeshVertexFormat(pass, layout, uvCount);
    Check(format.stride > 0 && format.stride <= 255, "a chunk stride out of range");

    const size_t count = 1 + in.U8() % 64;
    ParticleSystemParticles particles;
    particles.array_reserve(count);
    particles.array_resize(count);
    if (in.U8() & 1)
        particles.SetUsesAxisOfRotation();
    std::vector<ColorRGBA32> colors(count);
    std::vector<float> sizes(count), sheet(count);
    for (size_t i = 0; i < count; ++i)
    {
        particles.position[i] = Vector3f(in.F32(), in.F32(), in.F32());
        particles.rotation[i] = in.F32();
        particles.randomSeed[i] = in.U32();
        if (particles.usesAxisOfRotation)
            particles.axisOfRotation[i] = Vector3f(in.F32(), in.F32(), in.F32());
        colors[i] = ColorRGBA32(in.U8(), in.U8(), in.U8(), in.U8());
        sizes[i] = in.F32();
        sheet[i] = in.F32();
    }
    ParticleSystemParticlesTempData temp;
    temp.color = colors.data();
    temp.size = sizes.data();
    temp.sheetIndex = sheet.data();
    temp.particleCount = static_cast<int32_t>(count);
    ParticleSystemGeomConstInputData constants;
    constants.SetTiles(1 + in.U8() % 8, 1 + in.U8() % 8);
    constants.m_UsesSheetIndex = (in.U8() & 1) != 0;

    for (size_t start = 0; start < count;)
    {
        const ParticleMeshChunk chunk = CountParticleMeshChunk(meshes, meshCount, particles, start);
        Check(chunk.count > 0 && start + chunk.count <= count, "a chunk that takes no particle or too many");
        Check(chunk.vertexCount <= kMaxMeshParticleChunkVertices, "a chunk past the 16-bit vertices");
        std::vector<uint8_t> out(size_t(chunk.vertexCount) * format.stride);
        std::vector<uint16_t> outIndices(chunk.indexCount);
        Check(WriteParticleMeshChunk(meshes, meshCount, format, constants, particles, temp, start, chunk, out.data(), outIndices.data()),
              "the writer refused a format it was given");
        for (uint16_t index : outIndices)
            Check(index < chunk.vertexCount, "a chunk index past the chunk's vertices");
        start += chunk.count;
    }
}
}  // namespace

// With VEZOD_FUZZ_SEED_DIR set, writes a float3 triangle of three vertices
// drawn by four particles there, so the runs start past the readers' checks.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* folder = getenv("VEZOD_FUZZ_SEED_DIR");
    if (folder == nullptr)
        return 0;
    std::vector<uint8_t> seed = {2, 0, 8, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 2, 0};
    // The pass, one mesh, four particles with axes, then their fields.
    const uint8_t tail[] = {0x07, 0, 3, 1};
    seed.insert(seed.end(), tail, tail + sizeof(tail));
    for (int i = 0; i < 4 * 48; ++i)
        seed.push_back(static_cast<uint8_t>(i % 5 == 0 ? 0x3F : i));
    const std::string path = std::string(folder) + "/triangle";
    if (FILE* file = fopen(path.c_str(), "wb"))
    {
        fwrite(seed.data(), 1, seed.size(), file);
        fclose(file);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in{data, size};
    ParticleMeshSource source;
    source.vertexCount = 1 + in.U16() % 300;
    const uint32_t stride = 4 + in.U8() % 93;
    size_t offsets[kShaderChannelCount] = {};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const uint8_t flags = in.U8();
        if ((flags & 1) == 0)
            continue;
        ParticleMeshChannel& channel = source.channels[c];
        channel.format = static_cast<uint8_t>(in.U8() % 7);
        channel.dimension = static_cast<uint8_t>(1 + in.U8() % 6);
        // The layout's promise: a channel's element lies inside the vertex.
        const size_t element = FormatSize(channel.format) * channel.dimension;
        if (element > stride)
            channel.dimension = static_cast<uint8_t>(stride / FormatSize(channel.format));
        if (channel.dimension == 0)
        {
            channel = ParticleMeshChannel();
            continue;
        }
        channel.stride = stride;
        offsets[c] = in.U8() % (stride - FormatSize(channel.format) * channel.dimension + 1);
    }
    const uint32_t indexCount = in.U8();
    source.topology = in.U8() % 6;
    std::vector<uint16_t> indices(indexCount);
    for (uint16_t& index : indices)
        index = static_cast<uint16_t>(in.U16() % (source.vertexCount + 4));
    source.indices = indices.empty() ? nullptr : indices.data();
    source.indexCount = indexCount;

    // The block: exactly what its vertices need, filled with what is left.
    const size_t blockSize = size_t(source.vertexCount) * stride;
    uint8_t* block = static_cast<uint8_t*>(malloc(blockSize));
    for (size_t i = 0; i < blockSize; ++i)
        block[i] = size > 0 ? data[(in.at + i) % size] : 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (source.channels[c].dimension != 0)
            source.channels[c].data = block + offsets[c];

    dynamic_array<uint16_t> list(kMemTempAlloc);
    if (TakeTriangleList(source, list) == kParticleMeshIndicesTaken)
    {
        Check(list.size() % 3 == 0, "a list of partial triangles");
        for (uint16_t index : list)
            Check(index < source.vertexCount, "a taken index past the vertices");
        RunMeshParticles(source, list, in);
    }
    else
        Check(list.empty(), "a refused list was kept");
    RunShape(source, in);
    free(block);
    return 0;
}
