// Mesh particles: every particle drawn as a copy of one of up to four
// meshes, moved, turned about its own axis and scaled by its size, tinted by
// its colour and shifted into its sheet frame, written into triangle-list
// chunks of 16-bit indices.
//
// The device is not touched here (the renderer takes and draws the chunks),
// so the same code runs on the meshes the fuzzers make up. Indices are
// clamped below the vertices written for their particle's mesh whatever the
// cached lists say, and channels are read only in the forms listed in
// FillParticleMeshData.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"
#include "Runtime/Particles/ParticleMeshSource.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"

// A particle joins a chunk while the chunk's indices before it are at most
// this many and its vertices with it at most kMaxMeshParticleChunkVertices,
// so that every index fits 16 bits.
constexpr uint32_t kMaxMeshParticleChunkIndices = 31999;
constexpr uint32_t kMaxMeshParticleChunkVertices = 65536;
// Added (wrapping) to a particle's seed to choose its mesh.
constexpr uint32_t kParticleMeshSelectionSeedOffset = static_cast<uint32_t>(-1135456673);

// A channel as the writer reads it; stride 0 repeats one shared default.
struct ParticleMeshStream
{
    const uint8_t* data = nullptr;
    uint32_t stride = 0;
    const uint8_t* At(uint32_t vertex) const { return data + static_cast<size_t>(vertex) * stride; }
};

struct ParticleMeshData
{
    ParticleMeshStream positions;
    ParticleMeshStream normals;
    ParticleMeshStream tangents;
    ParticleMeshStream colors;
    ParticleMeshStream uvs[4];
    uint8_t uvDimensions[4] = {0, 0, 0, 0};
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    const uint16_t* indices = nullptr;
};

// The view of one mesh for the pass's source channels (uv channel i is used
// when the mesh has it and the pass reads it): positions and normals as
// 32-bit floats of three components or more, tangents of four or more,
// colours in the four-byte colour format, uvs as 32-bit floats of at most
// four; anything else gets the shared default. Raises the layout's uv
// component counts to the mesh's and highestUv to one past the highest
// channel used. False (nothing drawable) without readable positions or
// indices.
bool FillParticleMeshData(const ParticleMeshSource& source, const uint16_t* indices, uint32_t indexCount, uint32_t passChannels,
                          ParticleMeshData& out, VertexChannelsLayout& layout, int& highestUv);

// The mesh of a particle: the first i with i/n <= r <= (i + 1)/n, r the
// particle's random value for the choice; mesh 0 when none matches.
int ChooseParticleMesh(uint32_t randomSeed, int meshCount);

// The normal and tangent part of a chunk's channel mask.
enum ParticleMeshNormalTangent : uint32_t
{
    kParticleMeshNoNormal = 0,
    kParticleMeshNormal = kShaderChannelMaskNormal,
    kParticleMeshNormalTangent = kShaderChannelMaskNormal | kShaderChannelMaskTangent
};

// The chunk's vertex format: position, normal (and tangent) as the pass
// reads them, colour, and uv channels 0..uvCount-1 in the layout's widths,
// packed in one stream.
struct ParticleMeshVertexFormat
{
    uint32_t channelMask = 0;
    uint32_t stride = 0;
    int uvCount = 0;
    uint32_t normalTangent = kParticleMeshNoNormal;
    ChannelInfo channels[kShaderChannelCount];
};
ParticleMeshVertexFormat BuildParticleMeshVertexFormat(uint32_t passChannels, const VertexChannelsLayout& layout, int uvCount);

struct ParticleMeshChunk
{
    size_t count = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
};
// The particles from start that one chunk takes, and its totals.
ParticleMeshChunk CountParticleMeshChunk(const ParticleMeshData* meshes, int meshCount, const ParticleSystemParticles& particles,
                                         size_t start);

// Writes the chunk's particles [start, start + chunk.count): vertices in the
// format, then each mesh's indices plus the vertices before it. Answers
// false, writing nothing more, for a normal-and-tangent selection the
// writer has no form for.
bool WriteParticleMeshChunk(const ParticleMeshData* meshes, int meshCount, const ParticleMeshVertexFormat& format,
                            const ParticleSystemGeomConstInputData& constants, const ParticleSystemParticles& particles,
                            const ParticleSystemParticlesTempData& temp, size_t start, const ParticleMeshChunk& chunk, uint8_t* vertices,
                            uint16_t* indices);
