#include "Runtime/UI/UIGeometry.h"

#include <cmath>
#include <cstring>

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

bool HasPositiveArea(const Vector4f& boxA, const Vector4f& boxB)
{
    return boxB.x > boxA.x && boxB.y > boxA.y && boxB.z > boxA.z && boxB.w > boxA.w;
}

// ---- Reading a mesh's vertices ----

// Bytes the job reads of each channel, whatever its format says; a mesh whose
// layout does not hold that many inside each vertex is refused.
const uint32_t kReadBytes[kShaderChannelCount] = {12, 12, 4, 8, 8, 0, 0, 16};

struct ChannelSource
{
    const uint8_t* first = nullptr;   // the value of the instruction's first vertex
    uint32_t stride = 0;
};

struct VertexSource
{
    ChannelSource position, normal, color, uv0, uv1, tangent;
};

bool ResolveChannel(const VertexDataInfo& vertices, ShaderChannel channel, uint32_t firstVertex, uint32_t vertexCount, ChannelSource& out)
{
    const ChannelInfo& info = vertices.GetChannel(channel);
    if (info.dimension == 0)
        return true;
    const StreamInfo& stream = vertices.GetStream(info.stream & 3);
    const uint64_t stride = stream.stride;
    const uint64_t start = uint64_t(stream.offset) + info.offset + uint64_t(firstVertex) * stride;
    const uint64_t end = start + uint64_t(vertexCount - 1) * stride + kReadBytes[channel];
    if (info.offset + kReadBytes[channel] > stride || end > vertices.GetDataSize())
        return false;
    out.first = vertices.GetDataPtr() + start;
    out.stride = static_cast<uint32_t>(stride);
    return true;
}

bool ResolveSource(const TransformGeometryInstruction& item, VertexSource& source)
{
    const VertexDataInfo& vertices = item.meshData->m_VertexData;
    if (vertices.GetDataPtr() == nullptr || item.vertexCount == 0 || uint64_t(item.firstVertex) + item.vertexCount > vertices.GetVertexCount())
        return false;
    if (vertices.GetChannel(kShaderChannelVertex).dimension == 0)
        return false;
    const SubMesh range = [&] {
        SubMesh s;
        s.firstByte = item.firstIndexByte;
        s.indexCount = item.indexCount;
        return s;
    }();
    if (!range.FitsIndexBuffer(item.meshData->m_IndexBuffer.size()))
        return false;
    return ResolveChannel(vertices, kShaderChannelVertex, item.firstVertex, item.vertexCount, source.position) &&
           ResolveChannel(vertices, kShaderChannelNormal, item.firstVertex, item.vertexCount, source.normal) &&
           ResolveChannel(vertices, kShaderChannelColor, item.firstVertex, item.vertexCount, source.color) &&
           ResolveChannel(vertices, kShaderChannelTexCoord0, item.firstVertex, item.vertexCount, source.uv0) &&
           ResolveChannel(vertices, kShaderChannelTexCoord1, item.firstVertex, item.vertexCount, source.uv1) &&
           ResolveChannel(vertices, kShaderChannelTangent, item.firstVertex, item.vertexCount, source.tangent);
}

template<class T>
T ReadAt(const ChannelSource& channel, uint32_t k)
{
    T value;
    std::memcpy(&value, channel.first + size_t(k) * channel.stride, sizeof(T));
    return value;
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

uint8_t ScaleToByte(float product)
{
    if (!(product > 0.0f))
        return 0;   // below 0 (and NaN) clamp to 0
    const float scaled = product > 1.0f ? 255.0f : product * 255.0f;
    return static_cast<uint8_t>(scaled + 0.5f);
}

template<bool kLinear>
float ColorValue(uint8_t byte, const float* linear)
{
    return kLinear ? linear[byte] : byte * (1.0f / 255.0f);
}

template<bool kLinear, bool kSwizzled>
uint32_t TintColor(uint32_t word, const ColorRGBAf& m, const float* linear)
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

Vector3f TransformDirection(const Matrix4x4f& m, const Vector3f& v, float f)
{
    return m.MultiplyVector3(v) * f;
}

// ---- One instruction ----

void WriteDegenerate(uint16_t* indices, uint32_t count, uint32_t vertexInSubBatch)
{
    for (uint32_t k = 0; k < count; ++k)
        indices[k] = static_cast<uint16_t>(vertexInSubBatch);
}

template<bool kLinear, bool kSwizzled>
bool WriteInstruction(const TransformGeometryInstruction& item, UIVertex* vertices, uint16_t* indices, uint32_t verticesWritten)
{
    VertexSource source;
    if (!ResolveSource(item, source))
        return false;
    const Matrix4x4f& m = item.matrix;
    const float s = std::sqrt(m.m_Data[0] * m.m_Data[0] + m.m_Data[1] * m.m_Data[1] + m.m_Data[2] * m.m_Data[2]);
    const float f = s > 1e-6f ? 1.0f / s : 1.0f;
    const float* linear = GetLinearTable().values;
    const ColorRGBAf& tint = item.colorMultiplier;

    // Defaults of channels the mesh lacks, transformed once.
    const Vector3f defaultNormal = TransformDirection(m, Vector3f(0, 0, -1), f);
    const Vector3f defaultTangent = TransformDirection(m, Vector3f(1, 0, 0), f);
    const uint32_t white = TintColor<kLinear, kSwizzled>(0xFFFFFFFFu, tint, linear);
    // Most elements are untinted: in gamma space a white multiplier gives every
    // byte back unchanged, so the colours are copied rather than rescaled.
    const bool copyColors = !kLinear && tint.r == 1.0f && tint.g == 1.0f && tint.b == 1.0f && tint.a == 1.0f;

    for (uint32_t k = 0; k < item.vertexCount; ++k)
    {
        UIVertex& out = vertices[k];
        out.position = m.MultiplyPoint3(ReadAt<Vector3f>(source.position, k));
        out.normal = source.normal.first ? TransformDirection(m, ReadAt<Vector3f>(source.normal, k), f) : defaultNormal;
        if (source.color.first)
        {
            const uint32_t read = ReadAt<uint32_t>(source.color, k);
            const uint32_t word = copyColors ? read : TintColor<kLinear, kSwizzled>(read, tint, linear);
            std::memcpy(&out.color, &word, 4);
        }
        else
            std::memcpy(&out.color, &white, 4);
        out.uv0 = source.uv0.first ? ReadAt<Vector2f>(source.uv0, k) : Vector2f(0, 0);
        out.uv1 = source.uv1.first ? ReadAt<Vector2f>(source.uv1, k) : Vector2f(0, 0);
        if (source.tangent.first)
        {
            const Vector4f t = ReadAt<Vector4f>(source.tangent, k);
            const Vector3f xyz = TransformDirection(m, Vector3f(t.x, t.y, t.z), f);
            out.tangent = Vector4f(xyz.x, xyz.y, xyz.z, t.w);
        }
        else
            out.tangent = Vector4f(defaultTangent.x, defaultTangent.y, defaultTangent.z, -1.0f);
    }

    // Indices count from the sub-batch's first vertex. A source index outside the
    // instruction's vertices would reach other elements' vertices (or past the
    // buffer): such a mesh draws nothing.
    const uint8_t* indexBytes = item.meshData->m_IndexBuffer.data() + item.firstIndexByte;
    const uint32_t offset = verticesWritten - item.firstVertex - item.subBatchBaseVertex;
    for (uint32_t k = 0; k < item.indexCount; ++k)
    {
        uint16_t index;
        std::memcpy(&index, indexBytes + size_t(k) * 2, 2);
        if (index < item.firstVertex || index - item.firstVertex >= item.vertexCount)
            return false;
        indices[k] = static_cast<uint16_t>(index + offset);
    }
    return true;
}

template<bool kLinear, bool kSwizzled>
UIGeometryWritten WriteAll(const TransformGeometryInstruction* items, uint32_t count, const UIGeometryOutput& output)
{
    UIGeometryWritten written;
    const uint32_t vertexCapacity = output.vertexBytes / kUIVertexStride;
    const uint32_t indexCapacity = output.indexBytes / 2;
    UIVertex* vertices = static_cast<UIVertex*>(output.vertices);
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransformGeometryInstruction& item = items[i];
        if (!item.valid || item.meshData == nullptr)
            continue;
        // Nothing past the mapped range, whatever the totals the buffers were sized by.
        if (uint64_t(written.vertices) + item.vertexCount > vertexCapacity || uint64_t(written.indices) + item.indexCount > indexCapacity)
            break;
        uint16_t* indices = output.indices + written.indices;
        if (!WriteInstruction<kLinear, kSwizzled>(item, vertices + written.vertices, indices, written.vertices))
        {
            WriteDegenerate(indices, item.indexCount, written.vertices - item.subBatchBaseVertex);
            ++written.refused;
        }
        written.vertices += item.vertexCount;
        written.indices += item.indexCount;
    }
    return written;
}
}  // namespace

float LinearValueOfColorByte(uint8_t value)
{
    return GetLinearTable().values[value];
}

bool Populate(RenderableUIInstruction& out, const UIInstruction& instruction, int submesh, UIMaterialIsLoadedFunc isMaterialLoaded)
{
    if (submesh < UsedCountOf(instruction))
    {
        out.material = instruction.materials[submesh];
        out.submesh = instruction.submeshes[submesh];
    }
    else
    {
        out.material = 0;
        std::memset(static_cast<void*>(&out.submesh), 0, sizeof(out.submesh));
    }
    out.texture = instruction.texture;
    out.meshData = instruction.meshData;
    out.matrix = instruction.matrix;
    out.boxA = instruction.boxA;
    out.boxB = instruction.boxB;
    out.worldBounds = instruction.worldBounds;
    out.color = instruction.color;
    out.inheritedAlpha = instruction.inheritedAlpha;
    out.clipRect = instruction.clipRect;
    out.alphaTexture = instruction.alphaTexture;
    out.clipping = instruction.clipping;
    out.nestedCanvas = instruction.nestedCanvas;
    out.flat = instruction.flat;
    out.cull = instruction.cull;
    out.valid = true;
    if (instruction.nestedCanvas)
        return true;
    // A renderable over 65,535 vertices cannot be indexed from any sub-batch.
    out.valid = out.meshData != nullptr && out.submesh.vertexCount != 0 && out.submesh.indexCount != 0 &&
                out.submesh.vertexCount <= kMaxSubBatchVertices && HasPositiveArea(out.boxA, out.boxB) && !out.cull &&
                isMaterialLoaded != nullptr && isMaterialLoaded(out.material);
    if (out.valid)
        out.meshData->AddRef();
    return out.valid;
}

void GenerateRenderableUIInstruction(PreprocessUIInstructionsData& data, unsigned block)
{
    const BlockRange& range = data.ranges[block];
    RenderableUIInstruction* out = data.build->expanded + size_t(kMaxUISubMeshes) * range.startIndex;
    uint32_t kept = 0, vertices = 0, indices = 0;
    for (uint32_t j = range.startIndex; j < range.startIndex + range.rangeSize; ++j)
    {
        const UIInstruction& instruction = data.instructions[j];
        // Submesh 0 even without used submeshes: a nested canvas's stand-in has none.
        const int submeshes = UsedCountOf(instruction) > 1 ? UsedCountOf(instruction) : 1;
        for (int s = 0; s < submeshes; ++s)
        {
            RenderableUIInstruction& renderable = out[kept];
            const bool drawn = Populate(renderable, instruction, s, data.isMaterialLoaded);
            renderable.index = static_cast<int32_t>(kept);
            if (!drawn)
                continue;
            vertices += renderable.submesh.vertexCount;
            indices += renderable.submesh.indexCount;
            ++kept;
        }
    }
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
    for (uint32_t i = 0; i < count; ++i)
        expanded[i].index = static_cast<int32_t>(i);
    data.build->renderableCount = count;
    return count;
}

UIGeometryWritten WriteUIGeometry(const TransformGeometryInstruction* items, uint32_t count, const UIGeometryOutput& output, bool linear,
                                  bool swizzled)
{
    if (output.vertices == nullptr || output.indices == nullptr || items == nullptr)
        return UIGeometryWritten();
    if (linear)
        return swizzled ? WriteAll<true, true>(items, count, output) : WriteAll<true, false>(items, count, output);
    return swizzled ? WriteAll<false, true>(items, count, output) : WriteAll<false, false>(items, count, output);
}

void ReleaseGeometryReferences(TransformGeometryInstruction* items, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (items[i].meshData != nullptr)
            items[i].meshData->Release();
        items[i].meshData = nullptr;
    }
}
}  // namespace UI
