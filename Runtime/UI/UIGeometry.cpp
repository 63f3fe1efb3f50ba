#include "Runtime/UI/UIGeometry.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Threads/CachePrefetch.h"
#include "Runtime/Meshes/Mesh/SharedMeshData.h"
#include "Runtime/Text/UIVertex.h"

namespace UI
{
namespace
{
int UsedCountOf(const UIInstruction& instruction)
{
    return instruction.usedCount < 0 ? 0 : (instruction.usedCount > kMaxUISubMeshes ? kMaxUISubMeshes : instruction.usedCount);
}

// Box B above box A in every component (a NaN compares false).
inline bool HasPositiveArea(__m128 boxA, __m128 boxB)
{
    return _mm_movemask_ps(_mm_cmpgt_ps(boxB, boxA)) == 0xF;
}

// The boxes are copied whole and the four flags from alpha texture to flat
// as one word: both records hold them alike.
static_assert(offsetof(UIInstruction, boxA) % 16 == 0 && offsetof(UIInstruction, boxB) % 16 == 0 &&
                  offsetof(RenderableUIInstruction, boxA) % 16 == 0 && offsetof(RenderableUIInstruction, boxB) % 16 == 0,
              "the boxes are aligned for four-wide copies");
static_assert(offsetof(UIInstruction, clipping) == offsetof(UIInstruction, alphaTexture) + 1 &&
                  offsetof(UIInstruction, nestedCanvas) == offsetof(UIInstruction, alphaTexture) + 2 &&
                  offsetof(UIInstruction, flat) == offsetof(UIInstruction, alphaTexture) + 3 &&
                  offsetof(RenderableUIInstruction, clipping) == offsetof(RenderableUIInstruction, alphaTexture) + 1 &&
                  offsetof(RenderableUIInstruction, nestedCanvas) == offsetof(RenderableUIInstruction, alphaTexture) + 2 &&
                  offsetof(RenderableUIInstruction, flat) == offsetof(RenderableUIInstruction, alphaTexture) + 3,
              "the four flags lie in the same order in both records");

// ---- Mesh references ----

// A canvas's meshes are counted up in the expansion and down after their
// geometry, often on other threads than the last build's: each count is a
// cache line another core holds, and every atomic add waits for its line in
// turn. The lines of the meshes this many items ahead are fetched for
// writing while the current one is done (a line fetched only for reading
// would have to be claimed once more for the add). A count takes a few
// nanoseconds, a line from another core or the shared cache some hundreds on
// a busy machine: fewer items ahead and each add waits for its line.
constexpr uint32_t kReferencePrefetchDistance = 32;

// ---- Reading a mesh's vertices ----

// Bytes the job reads of each channel, whatever its format says; a mesh whose
// layout does not hold that many inside each vertex is refused.
const uint32_t kReadBytes[kShaderChannelCount] = {12, 12, 4, 8, 8, 0, 0, 16};

// The player builds at -O1: the helpers below run per vertex or per
// instruction and are inline so that they are.
struct ChannelSource
{
    const uint8_t* first;   // the value of the instruction's first vertex, or null when absent
    uint32_t stride;
};

struct VertexSource
{
    ChannelSource position, normal, color, uv0, uv1, tangent;
};

// What a mesh's channel and stream descriptions say for every mesh that has
// them: where each read channel starts inside its stream's vertex and how far
// the reads reach past the start of a stream's vertex. A canvas's meshes
// mostly share one layout, so the last one worked out is kept and only
// compared (80 bytes, five vector compares) for the next mesh; what depends on
// the mesh itself (its vertex and index counts, its data size) is checked for
// every mesh.
struct SourceLayout
{
    __m128i key[5] = {};   // the channel (32 bytes) and stream (48 bytes) descriptions
    bool known = false;
    bool readable = false;   // position present, every read inside its vertex
    // Each read channel's first byte in a vertex (its stream's offset plus
    // its own) and its stride.
    struct Channel
    {
        uint32_t offset;
        uint32_t stride;
        bool present;
    };
    Channel position, normal, color, uv0, uv1, tangent;
    // The furthest byte a stream's reads of one vertex end at, from the start
    // of the data block (0: the stream is not read), and the stream's stride.
    uint64_t reach[kMaxVertexStreams] = {};
    uint32_t streamStrides[kMaxVertexStreams] = {};
    // All reads in stream 0, as UI meshes have them.
    bool oneStream = false;
    // No normals, second texture coordinates or tangents, as UI meshes.
    bool plain = false;
    // One stream of positions, colours and first texture coordinates only,
    // the layout of nearly every UI mesh: its vertices are read with one
    // pointer moving by the stride.
    bool compact = false;
    // The compact layout as the UI's meshes are built: positions, colours and
    // first texture coordinates one after another, 24 bytes a vertex.
    bool standard = false;
    static constexpr uint32_t kStandardColorAt = 12, kStandardUVAt = 16, kStandardStride = 24;

    // Whether a mesh's channels and stream 0's twelve bytes are this
    // layout's. With every read in stream 0 (the channels say so) nothing is
    // taken from the other streams, and these decide everything.
    [[gnu::always_inline]] bool SameChannelsAndFirstStream(const VertexDataInfo& vertices) const
    {
        const __m128i* channels = reinterpret_cast<const __m128i*>(vertices.GetChannels());
        const __m128i* streams = reinterpret_cast<const __m128i*>(vertices.GetStreams());
        const __m128i channelsSame = _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(channels), key[0]), _mm_cmpeq_epi32(_mm_loadu_si128(channels + 1), key[1]));
        // The last four of the first sixteen stream bytes are stream 1's.
        const __m128i firstStreamSame = _mm_or_si128(_mm_cmpeq_epi32(_mm_loadu_si128(streams), key[2]), _mm_setr_epi32(0, 0, 0, -1));
        return _mm_movemask_epi8(_mm_and_si128(channelsSame, firstStreamSame)) == 0xFFFF;
    }

    // Whether a mesh has this layout and it is the compact one.
    [[gnu::always_inline]] bool SameCompact(const VertexDataInfo& vertices) const { return compact && SameChannelsAndFirstStream(vertices); }

    // Only compared when the layout is the last one (the common case): the
    // rest is out of line.
    [[gnu::always_inline]] void Update(const VertexDataInfo& vertices)
    {
        static_assert(sizeof(ChannelInfo) * kShaderChannelCount == 32 && sizeof(StreamInfo) * kMaxVertexStreams == 48, "the key covers both tables");
        if (known && oneStream && SameChannelsAndFirstStream(vertices))
            return;
        const __m128i* channels = reinterpret_cast<const __m128i*>(vertices.GetChannels());
        const __m128i* streams = reinterpret_cast<const __m128i*>(vertices.GetStreams());
        const __m128i k0 = _mm_loadu_si128(channels), k1 = _mm_loadu_si128(channels + 1);
        const __m128i k2 = _mm_loadu_si128(streams), k3 = _mm_loadu_si128(streams + 1), k4 = _mm_loadu_si128(streams + 2);
        const __m128i same = _mm_and_si128(_mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(k0, key[0]), _mm_cmpeq_epi32(k1, key[1])),
                                                         _mm_and_si128(_mm_cmpeq_epi32(k2, key[2]), _mm_cmpeq_epi32(k3, key[3]))),
                                           _mm_cmpeq_epi32(k4, key[4]));
        if (known && _mm_movemask_epi8(same) == 0xFFFF)
            return;
        Recompute(vertices, k0, k1, k2, k3, k4);
    }

    [[gnu::noinline]] void Recompute(const VertexDataInfo& vertices, __m128i k0, __m128i k1, __m128i k2, __m128i k3, __m128i k4)
    {
        key[0] = k0;
        key[1] = k1;
        key[2] = k2;
        key[3] = k3;
        key[4] = k4;
        known = true;
        readable = vertices.GetChannel(kShaderChannelVertex).dimension != 0;
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            reach[s] = 0;
            streamStrides[s] = vertices.GetStream(s).stride;
        }
        Resolve(vertices, kShaderChannelVertex, position);
        Resolve(vertices, kShaderChannelNormal, normal);
        Resolve(vertices, kShaderChannelColor, color);
        Resolve(vertices, kShaderChannelTexCoord0, uv0);
        Resolve(vertices, kShaderChannelTexCoord1, uv1);
        Resolve(vertices, kShaderChannelTangent, tangent);
        oneStream = reach[1] == 0 && reach[2] == 0 && reach[3] == 0;
        plain = !normal.present && !uv1.present && !tangent.present;
        compact = readable && oneStream && plain && color.present && uv0.present;
        standard = compact && position.offset == 0 && color.offset == kStandardColorAt && uv0.offset == kStandardUVAt &&
                   streamStrides[0] == kStandardStride;
    }

    void Resolve(const VertexDataInfo& vertices, ShaderChannel channel, Channel& out)
    {
        const ChannelInfo& info = vertices.GetChannel(channel);
        out.present = info.dimension != 0;
        out.offset = out.stride = 0;
        if (!out.present)
            return;
        const int s = info.stream & 3;
        const StreamInfo& stream = vertices.GetStream(s);
        if (uint32_t(info.offset) + kReadBytes[channel] > stream.stride)
            readable = false;
        out.offset = stream.offset + info.offset;
        out.stride = stream.stride;
        reach[s] = std::max<uint64_t>(reach[s], uint64_t(stream.offset) + info.offset + kReadBytes[channel]);
    }
};

inline void PlaceChannel(const uint8_t* data, uint32_t firstVertex, const SourceLayout::Channel& channel, ChannelSource& out)
{
    out.first = channel.present ? data + channel.offset + size_t(firstVertex) * channel.stride : nullptr;
    out.stride = channel.stride;
}

// Whether the item's vertices and indices can be read: its mesh's layout (as
// worked out last), its ranges within the mesh's vertices, vertex data and
// index buffer.
[[gnu::always_inline]] inline bool SourceReadable(const TransformGeometryInstruction& item, SourceLayout& layout)
{
    const VertexDataInfo& vertices = item.meshData->m_VertexData;
    if (vertices.GetDataPtr() == nullptr || item.vertexCount == 0 || uint64_t(item.firstVertex) + item.vertexCount > vertices.GetVertexCount())
        return false;
    layout.Update(vertices);
    if (!layout.readable)
        return false;
    // The indices inside the index buffer, from an even byte.
    if ((item.firstIndexByte & 1) != 0 || uint64_t(item.firstIndexByte) + uint64_t(item.indexCount) * 2 > item.meshData->m_IndexBuffer.size())
        return false;
    // Each stream's reads of the item's last vertex end inside the data.
    const uint64_t last = uint64_t(item.firstVertex) + item.vertexCount - 1;
    if (layout.oneStream)
        return layout.reach[0] + last * layout.streamStrides[0] <= vertices.GetDataSize();
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (layout.reach[s] != 0 && layout.reach[s] + last * layout.streamStrides[s] > vertices.GetDataSize())
            return false;
    return true;
}

// The source at the item's first vertex, once it is known to be readable.
inline void PlaceSource(const TransformGeometryInstruction& item, const SourceLayout& layout, VertexSource& source)
{
    const uint8_t* data = item.meshData->m_VertexData.GetDataPtr();
    PlaceChannel(data, item.firstVertex, layout.position, source.position);
    PlaceChannel(data, item.firstVertex, layout.color, source.color);
    PlaceChannel(data, item.firstVertex, layout.uv0, source.uv0);
    PlaceChannel(data, item.firstVertex, layout.normal, source.normal);
    PlaceChannel(data, item.firstVertex, layout.uv1, source.uv1);
    PlaceChannel(data, item.firstVertex, layout.tangent, source.tangent);
}

inline void ReadFloats(const ChannelSource& channel, uint32_t k, float* out, int count)
{
    std::memcpy(out, channel.first + size_t(k) * channel.stride, sizeof(float) * count);
}

// ---- Colours ----

struct LinearTable
{
    float values[256];
    LinearTable()
    {
        for (int i = 0; i < 256; ++i)
        {
            const float v = i / 255.0f;
            if (v <= 0.04045f)
                values[i] = v / 12.92f;
            else if (v < 1.0f)
                values[i] = std::pow((v + 0.055f) / 1.055f, 2.4f);
            else
                values[i] = std::pow(v, 2.2f);
        }
    }
};

const LinearTable& GetLinearTable()
{
    static const LinearTable table;
    return table;
}

inline uint8_t ScaleToByte(float product)
{
    if (!(product > 0.0f))
        return 0;   // below 0 (and NaN) clamp to 0
    const float scaled = product > 1.0f ? 255.0f : product * 255.0f;
    return static_cast<uint8_t>(scaled + 0.5f);
}

template<bool kLinear>
inline float ColorValue(uint8_t byte, const float* linear)
{
    return kLinear ? linear[byte] : byte * (1.0f / 255.0f);
}

template<bool kLinear, bool kSwizzled>
inline uint32_t TintColor(uint32_t word, const ColorRGBAf& m, const float* linear)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &word, 4);
    const int red = kSwizzled ? 2 : 0, blue = kSwizzled ? 0 : 2;
    uint8_t out[4];
    out[red] = ScaleToByte(ColorValue<kLinear>(bytes[red], linear) * m.r);
    out[1] = ScaleToByte(ColorValue<kLinear>(bytes[1], linear) * m.g);
    out[blue] = ScaleToByte(ColorValue<kLinear>(bytes[blue], linear) * m.b);
    // Alpha is coverage, never a colour: it stays out of the colour-space change.
    out[3] = ScaleToByte(bytes[3] * (1.0f / 255.0f) * m.a);
    uint32_t result;
    std::memcpy(&result, out, 4);
    return result;
}

// ---- One instruction ----

void WriteDegenerate(uint16_t* indices, uint32_t count, uint32_t vertexInSubBatch)
{
    for (uint32_t k = 0; k < count; ++k)
        indices[k] = static_cast<uint16_t>(vertexInSubBatch);
}

// The upper 3 x 3 of the matrix, scaled by f.
struct Transform3
{
    float m[16];
    float f;
    void Direction(const float* v, float* out) const
    {
        out[0] = (m[0] * v[0] + m[4] * v[1] + m[8] * v[2]) * f;
        out[1] = (m[1] * v[0] + m[5] * v[1] + m[9] * v[2]) * f;
        out[2] = (m[2] * v[0] + m[6] * v[1] + m[10] * v[2]) * f;
    }
};

// Three floats read (never a fourth: the channel may end there) and spread
// over all lanes one by one.
inline void LoadThree(const uint8_t* source, __m128& x, __m128& y, __m128& z)
{
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(source)));
    const __m128 zz = _mm_load_ss(reinterpret_cast<const float*>(source + 8));
    x = _mm_shuffle_ps(xy, xy, 0x00);
    y = _mm_shuffle_ps(xy, xy, 0x55);
    z = _mm_shuffle_ps(zz, zz, 0x00);
}

// A position, m[0..2] x + m[4..6] y + m[8..10] z + m[12..14], in lanes 0 to 2.
inline __m128 TransformPoint(__m128 c0, __m128 c1, __m128 c2, __m128 c3, const uint8_t* source)
{
    __m128 x, y, z;
    LoadThree(source, x, y, z);
    return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, x), _mm_mul_ps(c1, y)), _mm_mul_ps(c2, z)), c3);
}

// Transform3::Direction in lanes 0 to 2, with the scale in every lane.
inline __m128 TransformDirection(__m128 c0, __m128 c1, __m128 c2, __m128 scale, const uint8_t* source)
{
    __m128 x, y, z;
    LoadThree(source, x, y, z);
    return _mm_mul_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, x), _mm_mul_ps(c1, y)), _mm_mul_ps(c2, z)), scale);
}

// What the upper 3 x 3 of an instruction's matrix gives every vertex: the
// scale that directions are divided by and the directions of the channels a
// mesh lacks. The elements of a canvas mostly differ in translation only, so
// the last result is kept and reused while the matrix's first three columns
// are bit for bit the same.
struct DirectionSetup
{
    __m128i columns[3] = {};   // the bits of m[0..11], the key
    __m128 scale;              // the direction scale in every lane
    __m128 normalDefault;      // (x, y, z, 0)
    __m128 tangentDefault;     // (x, y, z, -1)
    bool valid = false;

    [[gnu::always_inline]] void Update(const float* m, __m128 c0, __m128 c1, __m128 c2)
    {
        const __m128i same = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(_mm_castps_si128(c0), columns[0]), _mm_cmpeq_epi32(_mm_castps_si128(c1), columns[1])),
                                           _mm_cmpeq_epi32(_mm_castps_si128(c2), columns[2]));
        if (valid && _mm_movemask_epi8(same) == 0xFFFF)
            return;
        Recompute(m);
    }

    [[gnu::noinline]] void Recompute(const float* m)
    {
        Transform3 t;
        std::memcpy(t.m, m, sizeof(t.m));
        const float s = std::sqrt(t.m[0] * t.m[0] + t.m[1] * t.m[1] + t.m[2] * t.m[2]);
        t.f = s > 1e-6f ? 1.0f / s : 1.0f;
        const float kDefaultNormal[3] = {0, 0, -1}, kDefaultTangent[3] = {1, 0, 0};
        float normal[3], tangent[3];
        t.Direction(kDefaultNormal, normal);
        t.Direction(kDefaultTangent, tangent);
        scale = _mm_set1_ps(t.f);
        normalDefault = _mm_setr_ps(normal[0], normal[1], normal[2], 0.0f);
        tangentDefault = _mm_setr_ps(tangent[0], tangent[1], tangent[2], -1.0f);
        columns[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m));
        columns[1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + 4));
        columns[2] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + 8));
        valid = true;
    }
};

// What every vertex of one instruction is written with.
struct VertexConstants
{
    __m128 c0, c1, c2, c3;   // the matrix's columns
    __m128 scale;            // the direction scale in every lane
    __m128 normalDefault, tangentDefault;
    ColorRGBAf tint;
    const float* linear;
    uint32_t white;          // the colour of a mesh without colours
    bool copyColors;         // colours kept as they are
};

// The vertices of one instruction; kPlain: the mesh has no normals, second
// texture coordinates or tangents.
template<bool kLinear, bool kSwizzled, bool kPlain>
inline void WriteVertices(const VertexSource& source, const VertexConstants& constants, uint32_t count, UIVertex* vertices)
{
    // Everything in locals: the stores into the buffer could otherwise alias
    // the source and the constants and have them read again for every vertex.
    const VertexSource in = source;
    const VertexConstants k = constants;
    // Fields are stored in order straight into the buffer, never built in a
    // local and copied whole (read back in wider pieces than it was written
    // in, that stalls every vertex). A position or normal is stored four
    // lanes wide; its fourth lane lands on the next field, stored right after.
    for (uint32_t v = 0; v < count; ++v)
    {
        UIVertex& out = vertices[v];
        _mm_storeu_ps(&out.position.x, TransformPoint(k.c0, k.c1, k.c2, k.c3, in.position.first + size_t(v) * in.position.stride));
        if (!kPlain && in.normal.first)
            _mm_storeu_ps(&out.normal.x, TransformDirection(k.c0, k.c1, k.c2, k.scale, in.normal.first + size_t(v) * in.normal.stride));
        else
            _mm_storeu_ps(&out.normal.x, k.normalDefault);
        uint32_t word = k.white;
        if (in.color.first)
        {
            std::memcpy(&word, in.color.first + size_t(v) * in.color.stride, 4);
            if (!k.copyColors)
                word = TintColor<kLinear, kSwizzled>(word, k.tint, k.linear);
        }
        std::memcpy(&out.color, &word, 4);
        float uv[2] = {0, 0};
        if (in.uv0.first)
            ReadFloats(in.uv0, v, uv, 2);
        std::memcpy(&out.uv0.x, uv, sizeof(uv));
        uv[0] = uv[1] = 0;
        if (!kPlain && in.uv1.first)
            ReadFloats(in.uv1, v, uv, 2);
        std::memcpy(&out.uv1.x, uv, sizeof(uv));
        if (!kPlain && in.tangent.first)
        {
            const uint8_t* tangent = in.tangent.first + size_t(v) * in.tangent.stride;
            _mm_storeu_ps(&out.tangent.x, TransformDirection(k.c0, k.c1, k.c2, k.scale, tangent));
            std::memcpy(&out.tangent.w, tangent + 12, 4);
        }
        else
            _mm_storeu_ps(&out.tangent.x, k.tangentDefault);
    }
}

// One vertex of the compact layout, its channels at their offsets from in.
template<bool kLinear, bool kSwizzled, bool kTint>
[[gnu::always_inline]] inline void WriteCompactVertex(const uint8_t* in, uint32_t positionAt, uint32_t colorAt, uint32_t uvAt, const VertexConstants& k,
                                                      UIVertex* out)
{
    _mm_storeu_ps(&out->position.x, TransformPoint(k.c0, k.c1, k.c2, k.c3, in + positionAt));
    _mm_storeu_ps(&out->normal.x, k.normalDefault);
    uint32_t word;
    std::memcpy(&word, in + colorAt, 4);
    if (kTint)
        word = TintColor<kLinear, kSwizzled>(word, k.tint, k.linear);
    std::memcpy(&out->color, &word, 4);
    // The eight bytes of uv0 with the zeroes of uv1 above them.
    static_assert(offsetof(UIVertex, uv1) == offsetof(UIVertex, uv0) + 8, "uv1 follows uv0");
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&out->uv0.x), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + uvAt)));
    _mm_storeu_ps(&out->tangent.x, k.tangentDefault);
}

// The vertices of one instruction of the compact layout: one pointer moves
// through the mesh's vertices by the stride, every channel at its offset. The
// values and the order of the stores are those of WriteVertices; kTint: the
// colours are rescaled by the tint rather than copied. A quad, the mesh of
// nearly every element, is written without a loop.
// kStandard: the layout is the standard one, its offsets known here.
template<bool kLinear, bool kSwizzled, bool kTint, bool kStandard = false>
[[gnu::always_inline]] inline void WriteCompactVertices(const uint8_t* source, const SourceLayout& layout, const VertexConstants& constants, uint32_t count,
                                 UIVertex* vertices)
{
    const VertexConstants k = constants;
    const uint32_t stride = kStandard ? SourceLayout::kStandardStride : layout.streamStrides[0];
    const uint32_t positionAt = kStandard ? 0 : layout.position.offset;
    const uint32_t colorAt = kStandard ? SourceLayout::kStandardColorAt : layout.color.offset;
    const uint32_t uvAt = kStandard ? SourceLayout::kStandardUVAt : layout.uv0.offset;
    if (count == 4)
    {
        WriteCompactVertex<kLinear, kSwizzled, kTint>(source, positionAt, colorAt, uvAt, k, vertices);
        WriteCompactVertex<kLinear, kSwizzled, kTint>(source + stride, positionAt, colorAt, uvAt, k, vertices + 1);
        WriteCompactVertex<kLinear, kSwizzled, kTint>(source + 2 * stride, positionAt, colorAt, uvAt, k, vertices + 2);
        WriteCompactVertex<kLinear, kSwizzled, kTint>(source + 3 * stride, positionAt, colorAt, uvAt, k, vertices + 3);
        return;
    }
    const uint8_t* in = source;
    UIVertex* out = vertices;
    for (uint32_t v = 0; v < count; ++v, in += stride, ++out)
        WriteCompactVertex<kLinear, kSwizzled, kTint>(in, positionAt, colorAt, uvAt, k, out);
}

// The vertices of an instruction that is tinted or not of the compact layout.
template<bool kLinear, bool kSwizzled>
[[gnu::noinline]] void WriteOtherVertices(const TransformGeometryInstruction& item, const SourceLayout& layout, const DirectionSetup& directions,
                                          bool copyColors, UIVertex* vertices)
{
    const float* m = item.matrix.m_Data;
    const __m128 c0 = _mm_loadu_ps(m), c1 = _mm_loadu_ps(m + 4), c2 = _mm_loadu_ps(m + 8), c3 = _mm_loadu_ps(m + 12);
    const float* linear = kLinear ? GetLinearTable().values : nullptr;
    const ColorRGBAf tint = item.colorMultiplier;
    const __m128 scale = directions.scale;
    const __m128 normalDefault = directions.normalDefault;
    const __m128 tangentDefault = directions.tangentDefault;
    if (layout.compact)
    {
        const VertexConstants constants = {c0, c1, c2, c3, scale, normalDefault, tangentDefault, tint, linear, 0u, copyColors};
        const uint8_t* first = item.meshData->m_VertexData.GetDataPtr() + size_t(item.firstVertex) * layout.streamStrides[0];
        if (copyColors)
            WriteCompactVertices<kLinear, kSwizzled, false>(first, layout, constants, item.vertexCount, vertices);
        else
            WriteCompactVertices<kLinear, kSwizzled, true>(first, layout, constants, item.vertexCount, vertices);
        return;
    }
    VertexSource source;
    PlaceSource(item, layout, source);
    // The colour of a mesh without colours: white, tinted.
    const uint32_t white = source.color.first ? 0u : TintColor<kLinear, kSwizzled>(0xFFFFFFFFu, tint, linear);
    const VertexConstants constants = {c0, c1, c2, c3, scale, normalDefault, tangentDefault, tint, linear, white, copyColors};
    // Meshes without normals, second texture coordinates and tangents are
    // written without asking for those channels.
    if (layout.plain)
        WriteVertices<kLinear, kSwizzled, true>(source, constants, item.vertexCount, vertices);
    else
        WriteVertices<kLinear, kSwizzled, false>(source, constants, item.vertexCount, vertices);
}

// WriteIndices for fewer than four indices or vertices past the 16-bit
// range, out of line: few meshes need it.
[[gnu::noinline]] bool WriteIndicesWide(const uint8_t* source, uint32_t count, uint32_t first, uint32_t vertexCount, uint32_t offset, uint16_t* indices)
{
    const __m128i offset8 = _mm_set1_epi16(static_cast<int16_t>(offset));
    // Four at a time: each widened to 32 bits for the range test.
    const __m128i signBit = _mm_set1_epi32(INT32_MIN);
    const __m128i first4 = _mm_set1_epi32(static_cast<int32_t>(first));
    const __m128i count4 = _mm_xor_si128(_mm_set1_epi32(static_cast<int32_t>(vertexCount)), signBit);
    // A tail of one to three indices is done as the last four, again: the
    // indices written twice get the same values.
    const auto writeFour = [&](uint32_t k) {
        const __m128i values = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + size_t(k) * 2));
        const __m128i relative = _mm_sub_epi32(_mm_unpacklo_epi16(values, _mm_setzero_si128()), first4);
        // Unsigned relative < count, as a signed compare with both moved by 2^31.
        const __m128i inside = _mm_cmplt_epi32(_mm_xor_si128(relative, signBit), count4);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(indices + k), _mm_add_epi16(values, offset8));
        return _mm_movemask_epi8(inside) == 0xFFFF;
    };
    uint32_t k = 0;
    for (; k + 4 <= count; k += 4)
        if (!writeFour(k))
            return false;
    if (k == count)
        return true;
    if (count >= 4)
        return writeFour(count - 4);
    for (; k < count; ++k)
    {
        uint16_t index;
        std::memcpy(&index, source + size_t(k) * 2, 2);
        // One unsigned compare: below the first vertex wraps above the count.
        if (uint32_t(index) - first >= vertexCount)
            return false;
        indices[k] = static_cast<uint16_t>(index + offset);
    }
    return true;
}

// The count source indices moved on by offset (in 16 bits, what the cast of
// the 32-bit sum keeps); false when one lies outside the instruction's
// vertices [first, first + vertexCount), which would reach other elements'
// vertices or past the buffer: such a mesh draws nothing. vertexCount is not 0.
[[gnu::always_inline]] inline bool WriteIndices(const uint8_t* source, uint32_t count, uint32_t first, uint32_t vertexCount, uint32_t offset,
                                                uint16_t* indices)
{
    if (uint64_t(first) + vertexCount <= 0x10000 && count >= 4)
    {
        const __m128i offset8 = _mm_set1_epi16(static_cast<int16_t>(offset));
        // The vertices lie inside the range of a 16-bit index, so the test
        // takes eight indices at once in 16-bit lanes: index - first wraps
        // above the last vertex for an index below the first, and it is
        // inside when its saturated difference with vertexCount - 1 is 0.
        const __m128i first8 = _mm_set1_epi16(static_cast<int16_t>(first));
        const __m128i last8 = _mm_set1_epi16(static_cast<int16_t>(vertexCount - 1));
        const auto outside = [&](__m128i values) {
            const __m128i above = _mm_subs_epu16(_mm_sub_epi16(values, first8), last8);
            return _mm_movemask_epi8(_mm_cmpeq_epi16(above, _mm_setzero_si128())) != 0xFFFF;
        };
        if (count < 8)
        {
            // Four to seven, as the first four and the last four (a quad's
            // six): the indices in both get the same values twice.
            const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source));
            const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + size_t(count - 4) * 2));
            const __m128i values = _mm_unpacklo_epi64(low, high);
            const __m128i moved = _mm_add_epi16(values, offset8);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(indices), moved);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(indices + count - 4), _mm_unpackhi_epi64(moved, moved));
            return !outside(values);
        }
        // Eight at a time; a tail is done as the last eight, again.
        const auto writeEight = [&](uint32_t k) {
            const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + size_t(k) * 2));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(indices + k), _mm_add_epi16(values, offset8));
            return !outside(values);
        };
        uint32_t k = 0;
        for (; k + 8 <= count; k += 8)
            if (!writeEight(k))
                return false;
        return k == count || writeEight(count - 8);
    }
    return WriteIndicesWide(source, count, first, vertexCount, offset, indices);
}

// All four channels exactly 1, compared as bits (1.0f has no other).
inline bool IsWhite(const ColorRGBAf& color)
{
    alignas(16) static const uint32_t kOneBits[4] = {0x3F800000u, 0x3F800000u, 0x3F800000u, 0x3F800000u};
    const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&color.r));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(bits, _mm_load_si128(reinterpret_cast<const __m128i*>(kOneBits)))) == 0xFFFF;
}

// Any instruction: its layout worked out (or found the last one) and every
// read checked. Out of line, so that the walk's own path for the compact
// layout keeps its values in registers.
template<bool kLinear, bool kSwizzled>
[[gnu::noinline]] bool WriteInstruction(const TransformGeometryInstruction& item, UIVertex* vertices, uint16_t* indices, uint32_t verticesWritten,
                                        DirectionSetup& directions, SourceLayout& layout)
{
    if (!SourceReadable(item, layout))
        return false;
    // The matrix's columns as vectors: each lane takes the products and sums of
    // the scalar transform, in the same order, so the results are the same bit
    // for bit.
    const float* m = item.matrix.m_Data;
    const __m128 c0 = _mm_loadu_ps(m), c1 = _mm_loadu_ps(m + 4), c2 = _mm_loadu_ps(m + 8), c3 = _mm_loadu_ps(m + 12);
    directions.Update(m, c0, c1, c2);
    // Most elements are untinted: in gamma space a white multiplier gives every
    // byte back unchanged, so the colours are copied rather than rescaled.
    const bool copyColors = !kLinear && IsWhite(item.colorMultiplier);
    if (layout.compact && copyColors)
    {
        const VertexConstants constants = {c0, c1, c2, c3, directions.scale, directions.normalDefault, directions.tangentDefault, ColorRGBAf(1, 1, 1, 1),
                                           nullptr, 0u, true};
        const uint8_t* first = item.meshData->m_VertexData.GetDataPtr() + size_t(item.firstVertex) * layout.streamStrides[0];
        WriteCompactVertices<kLinear, kSwizzled, false>(first, layout, constants, item.vertexCount, vertices);
    }
    else
        WriteOtherVertices<kLinear, kSwizzled>(item, layout, directions, copyColors, vertices);

    // Indices count from the sub-batch's first vertex.
    const uint8_t* indexBytes = item.meshData->m_IndexBuffer.data() + item.firstIndexByte;
    return WriteIndices(indexBytes, item.indexCount, item.firstVertex, item.vertexCount, verticesWritten - item.firstVertex - item.subBatchBaseVertex,
                        indices);
}

// An instruction whose mesh has the compact layout worked out last (nearly
// every one): the checks of SourceReadable that depend on the mesh itself,
// then its vertices and indices.
template<bool kLinear, bool kSwizzled>
[[gnu::always_inline]] inline bool WriteCompactInstruction(const TransformGeometryInstruction& item, UIVertex* vertices, uint16_t* indices,
                                                           uint32_t verticesWritten, DirectionSetup& directions, const SourceLayout& layout)
{
    const SharedMeshData& mesh = *item.meshData;
    const VertexDataInfo& source = mesh.m_VertexData;
    const uint8_t* data = source.GetDataPtr();
    const uint32_t firstVertex = item.firstVertex, vertexCount = item.vertexCount, firstIndexByte = item.firstIndexByte, indexCount = item.indexCount;
    // The last vertex read; without vertices the count less one wraps past
    // every mesh's vertices.
    const uint64_t last = uint64_t(firstVertex) + uint32_t(vertexCount - 1);
    if (data == nullptr || last >= source.GetVertexCount())
        return false;
    if ((firstIndexByte & 1) != 0 || uint64_t(firstIndexByte) + uint64_t(indexCount) * 2 > mesh.m_IndexBuffer.size())
        return false;
    const uint32_t stride = layout.streamStrides[0];
    if (layout.reach[0] + last * stride > source.GetDataSize())
        return false;
    // The indices first, while the run's numbers are at hand; the vertices
    // are written either way, as the other path does.
    const uint8_t* indexBytes = mesh.m_IndexBuffer.data() + firstIndexByte;
    const bool indicesInside = WriteIndices(indexBytes, indexCount, firstVertex, vertexCount, verticesWritten - firstVertex - item.subBatchBaseVertex, indices);

    const float* m = item.matrix.m_Data;
    const __m128 c0 = _mm_loadu_ps(m), c1 = _mm_loadu_ps(m + 4), c2 = _mm_loadu_ps(m + 8), c3 = _mm_loadu_ps(m + 12);
    directions.Update(m, c0, c1, c2);
    // Untinted colours in gamma space are copied, as in WriteInstruction.
    if (!kLinear && IsWhite(item.colorMultiplier))
    {
        const VertexConstants constants = {c0, c1, c2, c3, directions.scale, directions.normalDefault, directions.tangentDefault, ColorRGBAf(1, 1, 1, 1),
                                           nullptr, 0u, true};
        if (layout.standard)
            WriteCompactVertices<kLinear, kSwizzled, false, true>(data + size_t(firstVertex) * stride, layout, constants, vertexCount, vertices);
        else
            WriteCompactVertices<kLinear, kSwizzled, false>(data + size_t(firstVertex) * stride, layout, constants, vertexCount, vertices);
    }
    else
    {
        const float* linear = kLinear ? GetLinearTable().values : nullptr;
        const VertexConstants constants = {c0, c1, c2, c3, directions.scale, directions.normalDefault, directions.tangentDefault, item.colorMultiplier,
                                           linear, 0u, false};
        WriteCompactVertices<kLinear, kSwizzled, true>(data + size_t(firstVertex) * stride, layout, constants, vertexCount, vertices);
    }
    return indicesInside;
}

template<bool kLinear, bool kSwizzled>
UIGeometryWritten WriteRange(const TransformGeometryInstruction* items, const UIGeometryRange& range, const UIGeometryOutput& output)
{
    UIGeometryWritten written;
    uint32_t vertexCounter = range.vertices, indexCounter = range.indices;
    const uint32_t vertexCapacity = output.vertexBytes / kUIVertexStride;
    const uint32_t indexCapacity = output.indexBytes / 2;
    UIVertex* vertices = static_cast<UIVertex*>(output.vertices);
    DirectionSetup directions;
    SourceLayout layout;
    // The walk moves a pointer and compares it with the places six and three
    // items before the end, so that each fetch ahead costs one compare.
    const TransformGeometryInstruction* const end = items + range.end;
    const TransformGeometryInstruction* const recordsAheadEnd = range.end - range.begin > 6 ? end - 6 : items + range.begin;
    const TransformGeometryInstruction* const buffersAheadEnd = range.end - range.begin > 3 ? end - 3 : items + range.begin;
    for (const TransformGeometryInstruction* at = items + range.begin; at < end; ++at)
    {
        // Every element has meshes of its own, apart in memory, read for a
        // few vertices: an item takes some tens of nanoseconds, less than a
        // load from memory. Six items ahead the mesh record is fetched (all
        // the lines the walk reads: the reference, the layout, the buffers'
        // places; for writing, since its reference is dropped after the
        // geometry), three items ahead its vertices and indices, so that the
        // loads overlap the writing instead of waiting one after another.
        if (at < recordsAheadEnd && at[6].meshData != nullptr)
        {
            const char* record = reinterpret_cast<const char*>(at[6].meshData);
            PrefetchForWrite(record);
            __builtin_prefetch(record + 64);
            __builtin_prefetch(record + 128);
        }
        if (at < buffersAheadEnd && at[3].meshData != nullptr)
        {
            const TransformGeometryInstruction& ahead = at[3];
            const SharedMeshData& next = *ahead.meshData;
            const uint8_t* vertices = next.m_VertexData.GetDataPtr() + size_t(ahead.firstVertex) * next.m_VertexData.GetStream(0).stride;
            __builtin_prefetch(vertices);
            __builtin_prefetch(vertices + 64);
            __builtin_prefetch(next.m_IndexBuffer.data() + ahead.firstIndexByte);
        }
        const TransformGeometryInstruction& item = *at;
        if (!item.valid || item.meshData == nullptr)
            continue;
        // Nothing past the mapped range, whatever the totals the buffers were
        // sized by. The counters only grow, so every later item misses too.
        if (uint64_t(vertexCounter) + item.vertexCount > vertexCapacity || uint64_t(indexCounter) + item.indexCount > indexCapacity)
            break;
        uint16_t* indices = output.indices + indexCounter;
        const bool drawn = layout.SameCompact(item.meshData->m_VertexData)
                               ? WriteCompactInstruction<kLinear, kSwizzled>(item, vertices + vertexCounter, indices, vertexCounter, directions, layout)
                               : WriteInstruction<kLinear, kSwizzled>(item, vertices + vertexCounter, indices, vertexCounter, directions, layout);
        if (!drawn)
        {
            WriteDegenerate(indices, item.indexCount, vertexCounter - item.subBatchBaseVertex);
            ++written.refused;
        }
        vertexCounter += item.vertexCount;
        indexCounter += item.indexCount;
    }
    written.vertices = vertexCounter - range.vertices;
    written.indices = indexCounter - range.indices;
    return written;
}
}  // namespace

float LinearValueOfColorByte(uint8_t value)
{
    return GetLinearTable().values[value];
}

namespace
{
// Populate without the reference; usedCount is the instruction's used
// submeshes (UsedCountOf).
[[gnu::always_inline]] inline bool FillRenderable(RenderableUIInstruction& out, const UIInstruction& instruction, int submesh, int usedCount,
                                                  MaterialLoadedCache& materials)
{
    // Stored in the record's order, so that its lines are written one after
    // another; what decides whether it is drawn is kept in locals rather than
    // read back.
    int32_t material = 0;
    RenderableRange range = {0, 0, 0, 0};
    if (submesh < usedCount)
    {
        const SubMesh& source = instruction.submeshes[submesh];
        material = instruction.materials[submesh];
        range = RenderableRange{source.firstByte, source.indexCount, source.firstVertex, source.vertexCount};
    }
    SharedMeshData* const meshData = instruction.meshData;
    const __m128 boxA = _mm_load_ps(&instruction.boxA.x), boxB = _mm_load_ps(&instruction.boxB.x);
    const bool nestedCanvas = instruction.nestedCanvas, cull = instruction.cull;
    out.material = material;
    out.texture = instruction.texture;
    out.meshData = meshData;
    out.submesh = range;
    _mm_store_ps(&out.boxA.x, boxA);
    _mm_store_ps(&out.boxB.x, boxB);
    out.clipRect = instruction.clipRect;
    out.instruction = &instruction;
    std::memcpy(&out.alphaTexture, &instruction.alphaTexture, 4);
    out.cull = cull;
    // A renderable over 65,535 vertices cannot be indexed from any sub-batch.
    const bool valid = nestedCanvas || (meshData != nullptr && range.vertexCount != 0 && range.indexCount != 0 &&
                                        range.vertexCount <= kMaxSubBatchVertices && HasPositiveArea(boxA, boxB) && !cull &&
                                        materials.IsLoaded(material));
    out.valid = valid;
    return valid;
}

// The references of a block's kept renderables, taken after the block was
// filled: an atomic add waits for every store before it, and amid the
// renderables' copies each would wait for the lines those stores claim.
void TakeReferences(const RenderableUIInstruction* renderables, uint32_t count)
{
    // A kept renderable that is no nested canvas has mesh data. The walk is
    // cut in two, so that only the first part fetches ahead and neither
    // compares its place with where the fetches end.
    const RenderableUIInstruction* r = renderables;
    const RenderableUIInstruction* const end = renderables + count;
    const RenderableUIInstruction* const fetchEnd = count > kReferencePrefetchDistance ? end - kReferencePrefetchDistance : renderables;
    for (; r < fetchEnd; ++r)
    {
        const RenderableUIInstruction& ahead = r[kReferencePrefetchDistance];
        if (!ahead.nestedCanvas)
            PrefetchForWrite(ahead.meshData);
        if (!r->nestedCanvas)
            r->meshData->AddRef();
    }
    for (; r < end; ++r)
    {
        if (!r->nestedCanvas)
            r->meshData->AddRef();
    }
}
}  // namespace

bool Populate(RenderableUIInstruction& out, const UIInstruction& instruction, int submesh, MaterialLoadedCache& materials)
{
    if (!FillRenderable(out, instruction, submesh, UsedCountOf(instruction), materials))
        return false;
    if (!out.nestedCanvas)
        out.meshData->AddRef();
    return true;
}

bool Populate(RenderableUIInstruction& out, const UIInstruction& instruction, int submesh, UIMaterialIsLoadedFunc isMaterialLoaded)
{
    MaterialLoadedCache materials(isMaterialLoaded);
    return Populate(out, instruction, submesh, materials);
}

void GenerateRenderableUIInstruction(PreprocessUIInstructionsData& data, unsigned block)
{
    const BlockRange& range = data.ranges[block];
    RenderableUIInstruction* const out = data.build->expanded + size_t(kMaxUISubMeshes) * range.startIndex;
    // The walk moves pointers held in locals: read through data, every
    // renderable's stores would make the next one load them again.
    RenderableUIInstruction* renderable = out;
    uint32_t kept = 0, vertices = 0, indices = 0;
    MaterialLoadedCache materials(data.isMaterialLoaded);
    const UIInstruction* const end = data.instructions + range.startIndex + range.rangeSize;
    const auto expand = [&](const UIInstruction& instruction, int submesh, int used) {
        const bool drawn = FillRenderable(*renderable, instruction, submesh, used, materials);
        renderable->index = static_cast<int32_t>(kept);
        if (!drawn)
            return;
        vertices += renderable->submesh.vertexCount;
        indices += renderable->submesh.indexCount;
        ++renderable;
        ++kept;
    };
    for (const UIInstruction* instruction = data.instructions + range.startIndex; instruction != end; ++instruction)
    {
        // Most elements draw one submesh: those skip the count's clamping and
        // the loop over submeshes.
        if (instruction->usedCount == 1)
        {
            expand(*instruction, 0, 1);
            continue;
        }
        // Submesh 0 even without used submeshes: a nested canvas's stand-in has none.
        const int used = UsedCountOf(*instruction);
        const int submeshes = used > 1 ? used : 1;
        for (int s = 0; s < submeshes; ++s)
            expand(*instruction, s, used);
    }
    TakeReferences(out, kept);
    data.keptCount[block] = kept;
    data.vertexTotal[block] = vertices;
    data.indexTotal[block] = indices;
}

uint32_t CompactExpandedRenderables(PreprocessUIInstructionsData& data)
{
    RenderableUIInstruction* expanded = data.build->expanded;
    uint32_t count = 0;
    for (uint32_t block = 0; block < data.blockCount; ++block)
    {
        const RenderableUIInstruction* source = expanded + size_t(kMaxUISubMeshes) * data.ranges[block].startIndex;
        if (source != expanded + count && data.keptCount[block] != 0)
            std::memmove(static_cast<void*>(expanded + count), source, sizeof(RenderableUIInstruction) * data.keptCount[block]);
        count += data.keptCount[block];
    }
    // The first block's renderables already hold their places (each block
    // numbers its own from 0); the others move on by the renderables before
    // their block.
    for (uint32_t i = data.blockCount != 0 ? data.keptCount[0] : 0; i < count; ++i)
        expanded[i].index = static_cast<int32_t>(i);
    data.build->renderableCount = count;
    return count;
}

void PlanUIGeometryRanges(const TransformGeometryInstruction* items, const BlockRange* blocks, int blockCount, UIGeometryRange* ranges)
{
    uint32_t vertices = 0, indices = 0;
    for (int b = 0; b < blockCount; ++b)
    {
        UIGeometryRange& range = ranges[b];
        range.begin = blocks[b].startIndex;
        range.end = blocks[b].startIndex + blocks[b].rangeSize;
        range.vertices = vertices;
        range.indices = indices;
        for (uint32_t i = range.begin; i < range.end; ++i)
        {
            if (!items[i].valid || items[i].meshData == nullptr)
                continue;
            // Past 2^32 nothing fits any more: the counters stop there.
            vertices = uint32_t(std::min<uint64_t>(uint64_t(vertices) + items[i].vertexCount, UINT32_MAX));
            indices = uint32_t(std::min<uint64_t>(uint64_t(indices) + items[i].indexCount, UINT32_MAX));
        }
    }
}

UIGeometryWritten WriteUIGeometryRange(const TransformGeometryInstruction* items, const UIGeometryRange& range, const UIGeometryOutput& output,
                                       bool linear, bool swizzled)
{
    if (output.vertices == nullptr || output.indices == nullptr || items == nullptr)
        return UIGeometryWritten();
    if (linear)
        return swizzled ? WriteRange<true, true>(items, range, output) : WriteRange<true, false>(items, range, output);
    return swizzled ? WriteRange<false, true>(items, range, output) : WriteRange<false, false>(items, range, output);
}

UIGeometryWritten WriteUIGeometry(const TransformGeometryInstruction* items, uint32_t count, const UIGeometryOutput& output, bool linear,
                                  bool swizzled)
{
    UIGeometryRange all;
    all.begin = 0;
    all.end = count;
    all.vertices = all.indices = 0;
    return WriteUIGeometryRange(items, all, output, linear, swizzled);
}

void ReleaseGeometryReferences(TransformGeometryInstruction* items, uint32_t count)
{
    TransformGeometryInstruction* const end = items + count;
    const TransformGeometryInstruction* const fetchEnd = count > kReferencePrefetchDistance ? end - kReferencePrefetchDistance : items;
    for (TransformGeometryInstruction* item = items; item < end; ++item)
    {
        if (item < fetchEnd && item[kReferencePrefetchDistance].meshData != nullptr)
            PrefetchForWrite(item[kReferencePrefetchDistance].meshData);
        if (item->meshData != nullptr)
            item->meshData->Release();
        item->meshData = nullptr;
    }
}
}  // namespace UI
