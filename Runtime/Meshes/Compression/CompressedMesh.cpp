#include "Runtime/Meshes/Compression/CompressedMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__SSE__)
#include <xmmintrin.h>
#endif
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Meshes/Vertex/VertexData.h"

namespace
{
const int kUVSets = 4;

// Integer lists of 0-bit items take no bytes, so their counts are not bounded
// by the file: they may hold at most what a mesh can use.
bool HoldsFewItems(const PackedIntVector& vector, uint64_t most) { return vector.m_NumItems <= most; }

// sqrtss alone, without the library call std::sqrt keeps beside it to set errno
// for a negative value: the result is the same for every input, and the
// callers pass no negative one.
inline float SquareRootOfNonNegative(float value)
{
#if defined(__SSE__)
    return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(value)));
#else
    return std::sqrt(value);
#endif
}

// The third component from the two stored ones, a unit vector's; a pair past
// the unit circle (or not a number) is scaled onto it and gets 0.
inline float RebuildZ(float& x, float& y, bool positive)
{
    const float zz = (1.0f - x * x) - y * y;
    float z;
    if (zz >= 0.0f)
        z = SquareRootOfNonNegative(zz);
    else
    {
        const float length = SquareRootOfNonNegative(x * x + y * y);
        if (length > 0.0f)
        {
            x /= length;
            y /= length;
        }
        z = 0.0f;
    }
    return positive ? z : -z;
}

// Rebuilds components x, y, z of count vertices from out on (the two stored
// ones in place), vertex v's sign being positive(first + v). The square root
// bounds the loop, so four vertices share one sqrtps where all four lie within
// the unit circle: each lane is correctly rounded, the bits sqrtss gives.
template<class Positive>
void RebuildThirdComponents(uint8_t* out, uint32_t stride, uint32_t first, uint32_t count, Positive positive)
{
    uint32_t v = 0;
#if defined(__SSE2__)
    const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps(), signBit = _mm_set1_ps(-0.0f);
    for (; v + 4 <= count; v += 4)
    {
        // Lanes from scalar loads (not a vector load of floats just stored,
        // which would wait for the stores to drain).
        float xs[4], ys[4];
        for (int k = 0; k < 4; ++k)
        {
            memcpy(&xs[k], out + size_t(v + k) * stride, sizeof(float));
            memcpy(&ys[k], out + size_t(v + k) * stride + 4, sizeof(float));
        }
        const __m128 x = _mm_setr_ps(xs[0], xs[1], xs[2], xs[3]), y = _mm_setr_ps(ys[0], ys[1], ys[2], ys[3]);
        const __m128 zz = _mm_sub_ps(_mm_sub_ps(one, _mm_mul_ps(x, x)), _mm_mul_ps(y, y));
        if (_mm_movemask_ps(_mm_cmpge_ps(zz, zero)) != 0xF)
        {
            for (int k = 0; k < 4; ++k)
            {
                uint8_t* vertex = out + size_t(v + k) * stride;
                const float z = RebuildZ(xs[k], ys[k], positive(first + v + k));
                memcpy(vertex, &xs[k], sizeof(float));
                memcpy(vertex + 4, &ys[k], sizeof(float));
                memcpy(vertex + 8, &z, sizeof(float));
            }
            continue;
        }
        const __m128 negative = _mm_castsi128_ps(_mm_set_epi32(positive(first + v + 3) ? 0 : -1, positive(first + v + 2) ? 0 : -1,
                                                               positive(first + v + 1) ? 0 : -1, positive(first + v) ? 0 : -1));
        const __m128 z = _mm_xor_ps(_mm_sqrt_ps(zz), _mm_and_ps(negative, signBit));
        const float zs[4] = {_mm_cvtss_f32(z), _mm_cvtss_f32(_mm_shuffle_ps(z, z, 1)), _mm_cvtss_f32(_mm_shuffle_ps(z, z, 2)),
                             _mm_cvtss_f32(_mm_shuffle_ps(z, z, 3))};
        for (int k = 0; k < 4; ++k)
            memcpy(out + size_t(v + k) * stride + 8, &zs[k], sizeof(float));
    }
#endif
    for (; v < count; ++v)
    {
        uint8_t* vertex = out + size_t(v) * stride;
        float x, y;
        memcpy(&x, vertex, sizeof(float));
        memcpy(&y, vertex + 4, sizeof(float));
        const float z = RebuildZ(x, y, positive(first + v));
        memcpy(vertex, &x, sizeof(float));
        memcpy(vertex + 4, &y, sizeof(float));
        memcpy(vertex + 8, &z, sizeof(float));
    }
}
}  // namespace

CompressedMeshQuality CompressedMesh::GetQuality(int compression)
{
    static const CompressedMeshQuality kQualities[4] = {{-1, -1, -1, -1}, {20, 8, 16, 8}, {16, 8, 10, 6}, {10, 6, 8, 4}};
    return kQualities[compression >= 0 && compression <= 3 ? compression : 0];
}

void CompressedMesh::Compress(const Mesh& mesh, const CompressedMeshQuality& quality)
{
    const VertexData& data = mesh.GetVertexData();
    const int n = static_cast<int>(data.GetVertexCount());

    std::vector<Vector3f> positions(static_cast<size_t>(n));
    if (n > 0)
        mesh.ExtractVertexArray(positions.data());
    m_Vertices.PackFloats(positions.empty() ? nullptr : &positions[0].x, 3, sizeof(Vector3f), n, quality.m_VertexBits, false);

    const dynamic_array<uint8_t>& indexBytes = mesh.GetSharedMeshData().m_IndexBuffer;
    std::vector<uint16_t> indices(indexBytes.size() / 2);
    if (!indices.empty())
        memcpy(indices.data(), indexBytes.data(), indices.size() * 2);
    m_Triangles.PackInts(indices.data(), static_cast<int>(indices.size()));

    m_UVInfo = 0;
    std::vector<float> uvs;
    for (int set = 0; set < kUVSets; ++set)
    {
        const ChannelInfo& channel = data.GetChannel(static_cast<ShaderChannel>(kShaderChannelTexCoord0 + set));
        const int dimension = channel.dimension;
        if (dimension == 0)
            continue;
        m_UVInfo |= static_cast<uint32_t>((dimension - 1) | 4) << (4 * set);
        const size_t at = uvs.size();
        uvs.resize(at + size_t(n) * dimension);
        mesh.ExtractUvArray(set, uvs.data() + at, dimension);
    }
    if (!uvs.empty())
        m_UV.PackFloats(uvs.data(), static_cast<int>(uvs.size()), 1, 1, quality.m_UVBits, true);

    if (data.HasChannel(kShaderChannelNormal) && n > 0)
    {
        std::vector<Vector3f> normals(static_cast<size_t>(n));
        mesh.ExtractNormalArray(normals.data());
        std::vector<float> pairs(size_t(n) * 2);
        std::vector<uint32_t> signs(static_cast<size_t>(n));
        for (int v = 0; v < n; ++v)
        {
            pairs[2 * v] = normals[v].x;
            pairs[2 * v + 1] = normals[v].y;
            signs[v] = normals[v].z > 0.0f ? 1u : 0u;
        }
        m_Normals.PackFloats(pairs.data(), 2, 8, n, quality.m_NormalBits, false);
        m_NormalSigns.PackInts(signs.data(), n);
    }
    if (data.HasChannel(kShaderChannelTangent) && n > 0)
    {
        std::vector<Vector4f> tangents(static_cast<size_t>(n));
        mesh.ExtractTangentArray(tangents.data());
        std::vector<float> pairs(size_t(n) * 2);
        std::vector<uint32_t> signs(size_t(n) * 2);
        for (int v = 0; v < n; ++v)
        {
            pairs[2 * v] = tangents[v].x;
            pairs[2 * v + 1] = tangents[v].y;
            signs[2 * v] = tangents[v].z > 0.0f ? 1u : 0u;
            signs[2 * v + 1] = tangents[v].w > 0.0f ? 1u : 0u;
        }
        m_Tangents.PackFloats(pairs.data(), 2, 8, n, quality.m_NormalBits, false);
        m_TangentSigns.PackInts(signs.data(), 2 * n);
    }
    if (data.HasChannel(kShaderChannelColor) && n > 0)
    {
        std::vector<ColorRGBAf> colors(static_cast<size_t>(n));
        mesh.ExtractColorArray(colors.data());
        m_FloatColors.PackFloats(&colors[0].r, 4, sizeof(ColorRGBAf), n, quality.m_ColorBits, false);
    }

    const dynamic_array<BoneInfluence>& skin = mesh.GetBoneWeights();
    if (!skin.empty())
    {
        std::vector<uint32_t> weights, bones;
        for (const BoneInfluence& influence : skin)
        {
            int last = 0;
            for (int j = 3; j >= 1; --j)
                if (!(influence.weight[j] == 0.0f))
                {
                    last = j;
                    break;
                }
            int sum = 0;
            int j = 0;
            for (;; ++j)
            {
                const int w = static_cast<int>(influence.weight[j] * 31.0f);
                weights.push_back(static_cast<uint32_t>(w));
                bones.push_back(static_cast<uint32_t>(influence.boneIndex[j]));
                sum += w;
                if (j == last || j == 2 || sum >= 31)
                    break;
            }
            if (last == 3 && j == 2 && sum < 31)
                bones.push_back(static_cast<uint32_t>(influence.boneIndex[3]));
            else if (sum < 31)
                weights.back() += static_cast<uint32_t>(31 - sum);
        }
        m_Weights.PackInts(weights.data(), static_cast<int>(weights.size()));
        m_BoneIndices.PackInts(bones.data(), static_cast<int>(bones.size()));
    }
}

bool CompressedMesh::Validate() const
{
    if (m_Vertices.m_NumItems % 3 != 0)
        return false;
    const uint32_t n = m_Vertices.m_NumItems / 3;
    if (m_Normals.m_NumItems != 0 && (m_Normals.m_NumItems != 2 * n || m_NormalSigns.m_NumItems != n))
        return false;
    if (m_Tangents.m_NumItems != 0 && (m_Tangents.m_NumItems != 2 * n || m_TangentSigns.m_NumItems != 2 * n))
        return false;
    return m_FloatColors.m_NumItems == 0 || m_FloatColors.m_NumItems == 4 * n;
}

bool CompressedMesh::Decompress(VertexData& vertices, dynamic_array<uint8_t>& indexBuffer, dynamic_array<BoneInfluence>& skin, bool skinnedLayout) const
{
    const uint32_t n = m_Vertices.m_NumItems / 3;
    // The layout of the UV sets, then every count the decoders will trust.
    int uvDimensions[kUVSets] = {};
    if (m_UVInfo != 0)
    {
        for (int set = 0; set < kUVSets; ++set)
            if ((m_UVInfo >> (4 * set)) & 4)
                uvDimensions[set] = static_cast<int>((m_UVInfo >> (4 * set)) & 3) + 1;
    }
    else if (m_UV.m_NumItems != 0)
    {
        uvDimensions[0] = 2;
        if (uint64_t(m_UV.m_NumItems) == 4ull * n)
            uvDimensions[1] = 2;
    }
    uint64_t uvItems = 0;
    for (int set = 0; set < kUVSets; ++set)
        uvItems += uint64_t(n) * uvDimensions[set];
    // Every vector is checked against its bytes before anything is sized from
    // its count, so a damaged count cannot ask for more memory than the file holds.
    bool sound = Validate() && n <= Mesh::kMaxVertexCount && uvItems <= m_UV.m_NumItems && m_Vertices.IsDecodable() && m_UV.IsDecodable() &&
                 m_Normals.IsDecodable() && m_Tangents.IsDecodable() && m_FloatColors.IsDecodable() && m_NormalSigns.IsDecodable() &&
                 m_TangentSigns.IsDecodable() && m_Weights.IsDecodable() && m_BoneIndices.IsDecodable() && m_Triangles.IsDecodable() &&
                 HoldsFewItems(m_Weights, 4ull * n) && HoldsFewItems(m_BoneIndices, 4ull * n) &&
                 HoldsFewItems(m_Triangles, m_Triangles.m_BitSize != 0 ? ~0ull : 1ull << 20);
    // The triangles go straight into the index buffer once all is sound.
    std::vector<uint32_t> weights, bones;
    if (sound)
    {
        weights.resize(m_Weights.m_NumItems);
        bones.resize(m_BoneIndices.m_NumItems);
        m_Weights.UnpackInts(weights.data());
        m_BoneIndices.UnpackInts(bones.data());
    }
    // The weights must fill whole vertices, and name bones the list holds.
    std::vector<BoneInfluence> influences;
    if (sound && !weights.empty())
    {
        influences.assign(n, BoneInfluence());
        uint32_t vertex = 0, slot = 0, bone = 0, sum = 0;
        for (size_t k = 0; k < weights.size() && sound; ++k)
        {
            const uint32_t w = weights[k];
            if (vertex >= n || bone >= bones.size() || w > 31)
            {
                sound = false;
                break;
            }
            BoneInfluence& influence = influences[vertex];
            influence.weight[slot] = static_cast<float>(w / 31.0);
            influence.boneIndex[slot] = static_cast<int32_t>(bones[bone++]);
            sum += w;
            if (sum >= 31)
            {
                for (uint32_t rest = slot + 1; rest < 4; ++rest)
                {
                    influence.weight[rest] = 0.0f;
                    influence.boneIndex[rest] = 0;
                }
                ++vertex;
                slot = sum = 0;
            }
            else if (slot == 2)
            {
                if (bone >= bones.size())
                {
                    sound = false;
                    break;
                }
                influence.weight[3] = static_cast<float>((31 - sum) / 31.0);
                influence.boneIndex[3] = static_cast<int32_t>(bones[bone++]);
                ++vertex;
                slot = sum = 0;
            }
            else
                ++slot;
        }
        sound = sound && vertex == n && slot == 0;
    }
    if (!sound)
    {
        ErrorString("Corrupt compressed mesh");
        return false;
    }

    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    uint32_t mask = 0;
    if (m_Vertices.m_NumItems != 0)
        mask |= kShaderChannelMaskVertex;
    if (m_Normals.m_NumItems != 0)
        mask |= kShaderChannelMaskNormal;
    if (m_Tangents.m_NumItems != 0)
        mask |= kShaderChannelMaskTangent;
    for (int set = 0; set < kUVSets; ++set)
        if (uvDimensions[set] != 0)
        {
            mask |= 1u << (kShaderChannelTexCoord0 + set);
            layout.channels[kShaderChannelTexCoord0 + set] = ChannelFormatDimension{kChannelFormatFloat, static_cast<uint8_t>(uvDimensions[set])};
        }
    bool floatColors = false;
    if (m_FloatColors.m_NumItems != 0)
    {
        mask |= kShaderChannelMaskColor;
        floatColors = m_FloatColors.m_Start < 0.0f || m_FloatColors.m_Start + m_FloatColors.m_Range > 1.0f;
        if (floatColors)
            layout.channels[kShaderChannelColor] = ChannelFormatDimension{kChannelFormatFloat, 4};
    }
    VertexData rebuilt;
    // Every channel below is decoded for every vertex, so the block is not
    // zeroed first.
    if (!rebuilt.ResizeForOverwrite(n, mask, skinnedLayout ? VertexLayouts::kVertexStreamsSkinnedHotColdSplit : VertexLayouts::kVertexStreamsDefault, layout) ||
        (n > 0 && mask != 0 && rebuilt.GetDataPtr() == nullptr))
    {
        ErrorString("Corrupt compressed mesh");
        return false;
    }

    if (n > 0)
    {
        // Signs of one bit (what the writer stores) are read in place; other
        // widths are decoded whole first. The validated counts fill the
        // buffers whole (1 or 2 signs a vertex), so none needs clearing.
        dynamic_array<uint32_t> normalSigns(kMemTempAlloc), tangentSigns(kMemTempAlloc);
        const bool normalBits = m_NormalSigns.m_BitSize == 1, tangentBits = m_TangentSigns.m_BitSize == 1;
        if ((mask & kShaderChannelMaskNormal) && !normalBits)
        {
            normalSigns.resize_uninitialized(n);
            m_NormalSigns.UnpackInts(normalSigns.data());
        }
        if ((mask & kShaderChannelMaskTangent) && !tangentBits)
        {
            tangentSigns.resize_uninitialized(size_t(n) * 2);
            m_TangentSigns.UnpackInts(tangentSigns.data());
        }
        const auto sign = [](const PackedIntVector& vector, bool inPlace, const dynamic_array<uint32_t>& decoded, uint32_t item) {
            return inPlace ? ((vector.m_Data[item >> 3] >> (item & 7)) & 1) != 0 : decoded[item] != 0;
        };

        // Every channel of a run of vertices before the next run, so the run's
        // part of the block (a few hundred kilobytes at most) stays in the
        // processor's cache while its channels are written, instead of each
        // channel streaming through the whole block of a large mesh.
        const uint32_t kRun = 8192;
        for (uint32_t v0 = 0; v0 < n; v0 += kRun)
        {
            const uint32_t count = std::min(kRun, n - v0);
            const auto at = [&rebuilt, v0](ShaderChannel channel) {
                return rebuilt.GetChannelDataPtr(channel) + size_t(v0) * rebuilt.GetChannelStride(channel);
            };
            if (mask & kShaderChannelMaskVertex)
                m_Vertices.UnpackFloats(reinterpret_cast<float*>(at(kShaderChannelVertex)), 3, rebuilt.GetChannelStride(kShaderChannelVertex), 3 * v0,
                                        static_cast<int>(count));
            uint32_t start = 0;
            for (int set = 0; set < kUVSets; ++set)
            {
                if (uvDimensions[set] == 0)
                    continue;
                const ShaderChannel channel = static_cast<ShaderChannel>(kShaderChannelTexCoord0 + set);
                m_UV.UnpackFloats(reinterpret_cast<float*>(at(channel)), uvDimensions[set], rebuilt.GetChannelStride(channel), start + v0 * uvDimensions[set],
                                  static_cast<int>(count));
                start += n * uvDimensions[set];
            }
            // The two stored components of normals and tangents go straight into
            // their channel, and the rest is rebuilt there.
            if (mask & kShaderChannelMaskNormal)
            {
                const uint32_t stride = rebuilt.GetChannelStride(kShaderChannelNormal);
                uint8_t* out = at(kShaderChannelNormal);
                m_Normals.UnpackFloats(reinterpret_cast<float*>(out), 2, static_cast<int>(stride), 2 * v0, static_cast<int>(count));
                RebuildThirdComponents(out, stride, v0, count, [&](uint32_t v) { return sign(m_NormalSigns, normalBits, normalSigns, v); });
            }
            if (mask & kShaderChannelMaskTangent)
            {
                const uint32_t stride = rebuilt.GetChannelStride(kShaderChannelTangent);
                uint8_t* out = at(kShaderChannelTangent);
                m_Tangents.UnpackFloats(reinterpret_cast<float*>(out), 2, static_cast<int>(stride), 2 * v0, static_cast<int>(count));
                RebuildThirdComponents(out, stride, v0, count, [&](uint32_t v) { return sign(m_TangentSigns, tangentBits, tangentSigns, 2 * v); });
                out += 12;
                for (uint32_t v = v0; v < v0 + count; ++v, out += stride)
                {
                    const float w = sign(m_TangentSigns, tangentBits, tangentSigns, 2 * v + 1) ? 1.0f : -1.0f;
                    memcpy(out, &w, sizeof(float));
                }
            }
            if (mask & kShaderChannelMaskColor)
            {
                const int stride = static_cast<int>(rebuilt.GetChannelStride(kShaderChannelColor));
                if (floatColors)
                    m_FloatColors.UnpackFloats(reinterpret_cast<float*>(at(kShaderChannelColor)), 4, stride, 4 * v0, static_cast<int>(count));
                else
                    m_FloatColors.UnpackFloatsAsBytes(at(kShaderChannelColor), 4, stride, 4 * v0, static_cast<int>(count));
            }
        }
    }

    vertices.Swap(rebuilt);
    // 16-bit indices, each value's low bits.
    indexBuffer.resize_uninitialized(size_t(m_Triangles.m_NumItems) * 2);
    m_Triangles.UnpackInts(reinterpret_cast<uint16_t*>(indexBuffer.data()), m_Triangles.m_NumItems);
    skin.assign(influences.begin(), influences.end());
    return true;
}
