/*
 * Draws particles as copies of a mesh: each particle's vertices are transformed on the CPU and
 * appended to one interleaved vertex chunk with 16-bit indices. FillParticleMeshData resolves a
 * source mesh into streams that can be read without further format checks and widens the shared
 * layout, from which BuildParticleMeshVertexFormat derives the offsets and stride.
 * CountParticleMeshChunk then measures how many particles fit from a starting index, and
 * WriteParticleMeshChunk writes exactly that range. Counting and writing pick a particle's mesh
 * separately, so seeds, mesh list and particle order must not change between the two.
 */
#include "Runtime/Particles/ParticleSystemMeshGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
// The shared defaults of channels a mesh lacks: zeros (normal, tangent,
// uvs) and opaque white.
alignas(16) const float kZeros[4] = {0.0f, 0.0f, 0.0f, 0.0f};
const uint8_t kWhite[4] = {255, 255, 255, 255};

// A stride of 0 makes each vertex index read the same element, so the vertex loop needs no test
// for a missing channel.
ParticleMeshStream Shared(const void* value)
{
    ParticleMeshStream s;
    s.data = static_cast<const uint8_t*>(value);
    s.stride = 0;
    return s;
}

// Borrows the channel's memory without copying it; the source mesh must stay alive and unchanged
// until the last chunk is written.
ParticleMeshStream Taken(const ParticleMeshChannel& channel)
{
    ParticleMeshStream s;
    s.data = channel.data;
    s.stride = channel.stride;
    return s;
}

// Copies bytes instead of casting the pointer, since an interleaved stream need not be aligned for
// float. A count of 0 leaves the destination as it was.
inline void Read(const uint8_t* from, float* to, int count)
{
    std::memcpy(to, from, sizeof(float) * static_cast<size_t>(count));
}

inline void Write(uint8_t* to, const float* from, int count)
{
    std::memcpy(to, from, sizeof(float) * static_cast<size_t>(count));
}

// Component by component: a vector just computed in registers goes straight
// to the chunk (one block copy of it would go through the stack and stall
// on reading back the parts it had just stored).
inline void Write3(uint8_t* to, const Vector3f& v)
{
    std::memcpy(to, &v.x, sizeof(float));
    std::memcpy(to + 4, &v.y, sizeof(float));
    std::memcpy(to + 8, &v.z, sizeof(float));
}

// The sheet frame of a particle; hostile curve values cannot reach an
// undefined conversion.
inline int SheetFrame(float w, float numTiles)
{
    const float clamped = std::isfinite(w) ? std::min(std::max(w, 0.0f), numTiles) : 0.0f;
    return static_cast<int>(clamped);
}

// Writes one particle's copy of the mesh. The flags are template arguments so that their branches
// are settled at compile time and not per vertex. Here p indexes the temp arrays, while the vertex
// loop runs over the mesh.
template<bool kHasNormal, bool kHasTangent, bool kHasSheet>
uint8_t* TransformParticleMesh(const ParticleMeshData& mesh, size_t p, const ParticleSystemGeomConstInputData& c,
                               const ParticleSystemParticlesTempData& temp, ColorRGBA32 color, const ParticleMeshVertexFormat& format,
                               const Matrix4x4f& scaled, const Matrix4x4f& unscaled, uint8_t* out)
{
    float sheetU = 0.0f, sheetV = 0.0f, blend = 0.0f;
    if (kHasSheet)
    {
        // With 4 x 2 tiles and a sheet index of 0.7, w is 5.6: frame 5, blend 0.6. That is column
        // 1, row 1, and with scales of 0.25 and 0.5 the offsets become U 0.25 and V 0.0. Rows
        // count down from V = 1, hence the subtraction.
        const float w = temp.sheetIndex[p] * c.m_NumTiles;
        const int frame = SheetFrame(w, c.m_NumTiles);
        blend = (std::isfinite(w) ? std::min(std::max(w, 0.0f), c.m_NumTiles) : 0.0f) - static_cast<float>(frame);
        sheetU = static_cast<float>(frame % c.m_NumTilesX) * c.m_AnimUScale;
        sheetV = (1.0f - c.m_AnimVScale) - static_cast<float>(frame / c.m_NumTilesX) * c.m_AnimVScale;
    }
    const ChannelInfo* ch = format.channels;
    const uint32_t positionAt = ch[kShaderChannelVertex].offset, normalAt = ch[kShaderChannelNormal].offset;
    const uint32_t colorAt = ch[kShaderChannelColor].offset;
    const uint8_t particle[4] = {color.r, color.g, color.b, color.a};
    // A mesh without colours tints every vertex alike.
    uint8_t shared[4];
    // Adding 1 before the shift makes 255 an exact identity: 256 * 200 >> 8 is 200, and 127 gives
    // 100. The white default therefore passes the particle's colour through unchanged.
    for (int k = 0; k < 4; ++k)
        shared[k] = static_cast<uint8_t>(((mesh.colors.data[k] + 1u) * particle[k]) >> 8);
    const bool perVertexColor = mesh.colors.stride != 0;
    for (uint32_t v = 0; v < mesh.vertexCount; ++v, out += format.stride)
    {
        float value[4];
        Read(mesh.positions.At(v), value, 3);
        const Vector3f position = scaled.MultiplyPoint3(Vector3f(value[0], value[1], value[2]));
        Write3(out + positionAt, position);
        if (kHasNormal)
        {
            Read(mesh.normals.At(v), value, 3);
            // Uses the unscaled matrix, so the particle's size does not change the length of the
            // normal.
            const Vector3f normal = unscaled.MultiplyVector3(Vector3f(value[0], value[1], value[2]));
            Write3(out + normalAt, normal);
        }
        uint8_t* colorOut = out + colorAt;
        if (perVertexColor)
        {
            const uint8_t* meshColor = mesh.colors.At(v);
            for (int k = 0; k < 4; ++k)
                colorOut[k] = static_cast<uint8_t>(((meshColor[k] + 1u) * particle[k]) >> 8);
        }
        else
            std::memcpy(colorOut, shared, 4);
        for (int i = 0; i < format.uvCount; ++i)
        {
            const ChannelInfo& info = ch[kShaderChannelTexCoord0 + i];
            // The zeros pad a mesh whose channel is narrower than the chunk's slot: two components
            // read into a three-component slot leave the third at 0.
            float uv[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            const int dims = mesh.uvDimensions[i];
            Read(mesh.uvs[i].At(v), uv, dims);
            if (kHasSheet)
            {
                uv[0] = sheetU + uv[0] * c.m_AnimUScale;
                uv[1] = sheetV + uv[1] * c.m_AnimVScale;
                // The blend replaces the mesh's own third component, and only where the mesh has
                // one; a two-component channel gets 0 even if another mesh widened the slot.
                uv[2] = dims >= 3 ? blend : 0.0f;
                uv[3] = 0.0f;
            }
            Write(out + info.offset, uv, info.dimension);
        }
        if (kHasTangent)
        {
            Read(mesh.tangents.At(v), value, 4);
            const Vector3f t = unscaled.MultiplyVector3(Vector3f(value[0], value[1], value[2]));
            // The fourth component is carried over untransformed: it is a handedness sign, not
            // part of the direction.
            const float tangent[4] = {t.x, t.y, t.z, value[3]};
            Write(out + ch[kShaderChannelTangent].offset, tangent, 4);
        }
    }
    // The position just past the last vertex, where the next particle's copy begins.
    return out;
}

typedef uint8_t* (*TransformFunction)(const ParticleMeshData&, size_t, const ParticleSystemGeomConstInputData&,
                                       const ParticleSystemParticlesTempData&, ColorRGBA32, const ParticleMeshVertexFormat&,
                                       const Matrix4x4f&, const Matrix4x4f&, uint8_t*);

// Tangents come only together with normals, so three masks cover the valid cases. Another mask
// yields null, which the caller must test before calling.
TransformFunction SelectTransform(uint32_t normalTangent, bool sheet)
{
    switch (normalTangent)
    {
        case kParticleMeshNormalTangent:
            return sheet ? &TransformParticleMesh<true, true, true> : &TransformParticleMesh<true, true, false>;
        case kParticleMeshNormal:
            return sheet ? &TransformParticleMesh<true, false, true> : &TransformParticleMesh<true, false, false>;
        case kParticleMeshNoNormal:
            return sheet ? &TransformParticleMesh<false, false, true> : &TransformParticleMesh<false, false, false>;
        default: return nullptr;
    }
}

// The particle's placement: turned about its axis ((0, 1, 0) when the axis
// is too short to normalise), scaled by its draw-time size.
void ParticleMatrices(const ParticleSystemParticles& particles, const ParticleSystemParticlesTempData& temp, size_t p, Matrix4x4f& scaled,
                      Matrix4x4f& unscaled)
{
    Vector3f axis(0.0f, 1.0f, 0.0f);
    if (particles.usesAxisOfRotation)
    {
        const Vector3f a = particles.axisOfRotation[p];
        const float length = Magnitude(a);
        if (length > Vector3f::epsilon)
            axis = a / length;
    }
    // A quaternion takes half the angle, in radians: a rotation of pi about (0, 1, 0) gives s = 1
    // and a quaternion of about (0, 1, 0, 0).
    const float half = particles.rotation[p] * 0.5f;
    const float s = std::sin(half);
    const Quaternionf q(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
    unscaled.SetTR(particles.position[p], q);
    scaled = unscaled;
    // Only the first twelve elements, the three axis columns, are scaled. The translation behind
    // them stays, so the mesh grows about the particle's position and does not move away from it.
    const float size = temp.size[p];
    for (int k = 0; k < 12; ++k)
        scaled[k] *= size;
}
}  // namespace

// May be called for several meshes in turn with the same layout and highestUv: both are only ever
// raised, so they end up covering the widest mesh, and the caller must initialise them. On failure
// they are untouched and the output is left reset.
bool FillParticleMeshData(const ParticleMeshSource& source, const uint16_t* indices, uint32_t indexCount, uint32_t passChannels,
                          ParticleMeshData& out, VertexChannelsLayout& layout, int& highestUv)
{
    out = ParticleMeshData();
    // Whole triangles only, and every vertex of one particle's copy
    // addressable with 16 bits.
    indexCount = indexCount / 3 * 3;
    // Seven indices were cut to six above, while one or two become 0 and are refused here.
    if (!source.HasReadablePositions() || source.vertexCount > kMaxMeshParticleChunkVertices || indices == nullptr || indexCount == 0)
        return false;
    out.positions = Taken(source.Channel(kShaderChannelVertex));
    const ParticleMeshChannel& normals = source.Channel(kShaderChannelNormal);
    const ParticleMeshChannel& tangents = source.Channel(kShaderChannelTangent);
    const ParticleMeshChannel& colors = source.Channel(kShaderChannelColor);
    // A channel in an unexpected format is treated like a missing one, so the vertex loop can rely
    // on three floats for normals, four for tangents and four bytes for colours.
    out.normals = normals.IsFloat(3) ? Taken(normals) : Shared(kZeros);
    out.tangents = tangents.IsFloat(4) ? Taken(tangents) : Shared(kZeros);
    out.colors = colors.IsColor() ? Taken(colors) : Shared(kWhite);
    for (int i = 0; i < 4; ++i)
    {
        const ShaderChannel channel = static_cast<ShaderChannel>(kShaderChannelTexCoord0 + i);
        const ParticleMeshChannel& uv = source.Channel(channel);
        out.uvs[i] = Shared(kZeros);
        const bool used = uv.data != nullptr && uv.dimension != 0 && (passChannels & (1u << channel)) != 0;
        if (!used)
            continue;
        // The highest channel in use, not a count: with channels 0 and 2 used the result is 3, and
        // channel 1 is written as well. It is raised before the format test, so an unreadable
        // channel keeps its place in the vertex.
        highestUv = std::max(highestUv, i + 1);
        // Another format has nothing readable as floats: zeros instead.
        if (!uv.IsFloat(1) || uv.dimension > kMaxChannelDimension)
            continue;
        out.uvs[i] = Taken(uv);
        out.uvDimensions[i] = uv.dimension;
        ChannelFormatDimension& slot = layout.channels[channel];
        slot.dimension = std::max(slot.dimension, uv.dimension);
    }
    out.vertexCount = source.vertexCount;
    out.indexCount = indexCount;
    out.indices = indices;
    return true;
}

// Depends only on the seed and the mesh count, so a particle keeps its mesh from frame to frame
// and between counting and writing.
int ChooseParticleMesh(uint32_t randomSeed, int meshCount)
{
    // One mesh takes every particle, whatever its random value.
    if (meshCount <= 1)
        return 0;
    const float r = Random01(randomSeed + kParticleMeshSelectionSeedOffset);
    const float step = 1.0f / static_cast<float>(meshCount);
    // With four meshes and r = 0.6, i = 2 matches (0.5 to 0.75). Both ends are inclusive and the
    // lower mesh wins a tie, so 0.5 picks mesh 1. Should rounding leave r outside the ranges, mesh
    // 0 is used.
    for (int i = 0; i < meshCount; ++i)
        if (static_cast<float>(i) * step <= r && r <= static_cast<float>(i + 1) * step)
            return i;
    return 0;
}

ParticleMeshVertexFormat BuildParticleMeshVertexFormat(uint32_t passChannels, const VertexChannelsLayout& layout, int uvCount)
{
    ParticleMeshVertexFormat format;
    format.uvCount = std::min(std::max(uvCount, 0), 4);
    // A pass that reads tangents gets normals too.
    if ((passChannels & kShaderChannelMaskTangent) != 0)
        format.normalTangent = kParticleMeshNormalTangent;
    else if ((passChannels & kShaderChannelMaskNormal) != 0)
        format.normalTangent = kParticleMeshNormal;
    // Position and colour are always present. The normalTangent value is merged in directly, so
    // its constants must be the channel mask bits themselves.
    uint32_t mask = kShaderChannelMaskVertex | kShaderChannelMaskColor | format.normalTangent;
    for (int i = 0; i < format.uvCount; ++i)
        mask |= 1u << (kShaderChannelTexCoord0 + i);
    format.channelMask = mask;
    format.stride = BuildSingleStreamChannelInfo(mask, layout, format.channels);
    return format;
}

// Measures the run of particles from start that goes into one chunk; the count is 0 when start is
// at or past the end.
ParticleMeshChunk CountParticleMeshChunk(const ParticleMeshData* meshes, int meshCount, const ParticleSystemParticles& particles, size_t start)
{
    ParticleMeshChunk chunk;
    const size_t count = particles.array_size();
    for (size_t p = start; p < count; ++p)
    {
        const ParticleMeshData& mesh = meshes[ChooseParticleMesh(particles.randomSeed[p], meshCount)];
        // The first particle is accepted unconditionally, so a non-empty remainder always makes
        // progress. The vertex limit is tested with the new mesh included and is not exceeded by
        // adding it, whereas the index limit is tested before adding, so the total may pass it by
        // one mesh. The 64-bit sum cannot wrap.
        if (chunk.count != 0 &&
            (chunk.indexCount > kMaxMeshParticleChunkIndices || uint64_t(chunk.vertexCount) + mesh.vertexCount > kMaxMeshParticleChunkVertices))
            break;
        ++chunk.count;
        chunk.vertexCount += mesh.vertexCount;
        chunk.indexCount += mesh.indexCount;
    }
    return chunk;
}

// The caller provides room for the chunk's vertex count times the format's stride, and for its
// index count. On failure nothing has been written to either buffer.
bool WriteParticleMeshChunk(const ParticleMeshData* meshes, int meshCount, const ParticleMeshVertexFormat& format,
                            const ParticleSystemGeomConstInputData& constants, const ParticleSystemParticles& particles,
                            const ParticleSystemParticlesTempData& temp, size_t start, const ParticleMeshChunk& chunk, uint8_t* vertices,
                            uint16_t* indices)
{
    const TransformFunction transform = SelectTransform(format.normalTangent, constants.m_UsesSheetIndex);
    if (transform == nullptr)
    {
        ErrorString("Invalid normalTangentMask");
        return false;
    }
    // First vertex of the current particle's copy, added to the mesh's own indices: with 24-vertex
    // meshes the third particle has base 48, so its index 5 becomes 53.
    uint32_t base = 0;
    for (size_t p = start; p < start + chunk.count; ++p)
    {
        Matrix4x4f scaled, unscaled;
        ParticleMatrices(particles, temp, p, scaled, unscaled);
        const ParticleMeshData& mesh = meshes[ChooseParticleMesh(particles.randomSeed[p], meshCount)];
        vertices = transform(mesh, p, constants, temp, temp.color[p], format, scaled, unscaled, vertices);
        // The cached list may be older than the mesh: an index never reaches
        // past the vertices just written for this particle.
        const uint32_t last = mesh.vertexCount - 1;
        // Clamping keeps the number of indices as counted: in a 24-vertex mesh a stale index 30
        // becomes 23, where dropping the triangle would leave the end of the index range
        // unwritten.
        for (uint32_t k = 0; k + 3 <= mesh.indexCount; k += 3)
            for (int corner = 0; corner < 3; ++corner)
                *indices++ = static_cast<uint16_t>(base + std::min<uint32_t>(mesh.indices[k + corner], last));
        base += mesh.vertexCount;
    }
    return true;
}
