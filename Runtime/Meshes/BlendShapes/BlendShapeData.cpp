/*
 * Builds, looks up, checks and applies the sparse per-vertex deltas of a mesh's blend shapes.
 * SetBlendShapeVertices appends the deltas of one frame to the shared vertices array, and a
 * channel then names a run of such frames, each paired by index with its entry in fullWeights.
 * When applying, ApplyBlendShapes first copies the source stream, then turns each channel weight
 * into one or two frame weights and passes these to ApplyBlendShape, which picks the delta loop
 * that fits the item and the frame. The deltas are added onto what the destination already holds,
 * so the copy has to come first. Ranges are tested again on this path, and a channel, frame or
 * delta that does not fit is skipped without an error.
 */
#include "Runtime/Meshes/BlendShapes/BlendShapeData.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Meshes/Skinning/SkinMeshInfo.h"

BlendShapeData::BlendShapeData() : vertices(kMemDynamicArray), shapes(kMemDynamicArray), fullWeights(kMemDynamicArray) {}

namespace
{
    // Compares squared lengths, which saves the square root. The test is strict, so a delta of
    // exactly the epsilon does not count, and neither does one with a NaN component.
    bool IsLongerThanEpsilon(const Vector3f& v) { return SqrMagnitude(v) > kBlendShapeDeltaEpsilon * kBlendShapeDeltaEpsilon; }

    // Vertex bytes hold floats at offsets the layout chooses, so they are read
    // and written through memcpy.
    void AddScaled(uint8_t* target, const Vector3f& delta, float weight)
    {
        float value[3];
        memcpy(value, target, sizeof(value));
        value[0] += delta.x * weight;
        value[1] += delta.y * weight;
        value[2] += delta.z * weight;
        memcpy(target, value, sizeof(value));
    }

    // The two flags are compile-time constants, so the tests inside the loop cost nothing per
    // vertex. A caller that turns a flag off passes 0 for that offset, which is then never used.
    template<bool kNormals, bool kTangents>
    void ApplyDeltas(const BlendShapeVertex* deltas, uint32_t count, float weight, int normalOffset, int tangentOffset, int stride,
                     uint32_t vertexCount, uint8_t* destination)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const BlendShapeVertex& delta = deltas[i];
            // This test keeps the write inside the destination: a delta for vertex 500 of a
            // 400-vertex item is dropped and the loop goes on with the next one.
            if (delta.index >= vertexCount)
                continue;
            // Both factors are widened before the product, since index times stride can pass 32
            // bits on a large mesh.
            uint8_t* vertex = destination + size_t(delta.index) * size_t(stride);
            AddScaled(vertex, delta.vertex, weight);
            if (kNormals)
                AddScaled(vertex + normalOffset, delta.normal, weight);
            if (kTangents)
                AddScaled(vertex + tangentOffset, delta.tangent, weight);
        }
    }

    // The sign tests come first so that a negative value is never cast to a huge unsigned one, and
    // the 64-bit sum cannot wrap. The smaller of the two arrays is the limit because each frame
    // needs both a shape and a full weight: frameIndex 2 with frameCount 3 needs five entries in
    // each. A channel of no frames passes, so callers that read a frame must test frameCount as
    // well.
    bool ChannelFramesFit(const BlendShapeData& data, const BlendShapeChannel& channel)
    {
        return channel.frameIndex >= 0 && channel.frameCount >= 0 &&
               uint64_t(channel.frameIndex) + uint64_t(channel.frameCount) <= std::min(data.shapes.size(), data.fullWeights.size());
    }
}

// A frame whose range leaves the array keeps both flags false. The sum is made in 64 bits because
// firstVertex and vertexCount could wrap in 32.
void BlendShape::UpdateFlags(const dynamic_array<BlendShapeVertex>& vertices)
{
    hasNormals = false;
    hasTangents = false;
    if (uint64_t(firstVertex) + vertexCount > vertices.size())
        return;
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const BlendShapeVertex& delta = vertices[firstVertex + i];
        hasNormals = hasNormals || IsLongerThanEpsilon(delta.normal);
        hasTangents = hasTangents || IsLongerThanEpsilon(delta.tangent);
    }
}

void SetBlendShapeVertices(const std::vector<Vector3f>& deltaVertices, const std::vector<Vector3f>& deltaNormals,
                           const std::vector<Vector3f>& deltaTangents, dynamic_array<BlendShapeVertex>& vertices, BlendShape& frame)
{
    // Taken before anything is appended, so that vertexCount can be worked out at the end as the
    // growth of the array.
    frame.firstVertex = static_cast<uint32_t>(vertices.size());
    vertices.reserve(vertices.size() + deltaVertices.size());
    frame.hasNormals = false;
    frame.hasTangents = false;
    const Vector3f zero(0.0f, 0.0f, 0.0f);
    for (size_t i = 0; i < deltaVertices.size(); ++i)
    {
        const bool normal = i < deltaNormals.size() && IsLongerThanEpsilon(deltaNormals[i]);
        const bool tangent = i < deltaTangents.size() && IsLongerThanEpsilon(deltaTangents[i]);
        frame.hasNormals = frame.hasNormals || normal;
        frame.hasTangents = frame.hasTangents || tangent;
        // A vertex is kept when any one of its three deltas is long enough, and then all three are
        // stored unchanged, short ones included. With four input vertices of which only the third
        // moves, the frame gets one delta with index 2.
        if (!normal && !tangent && !IsLongerThanEpsilon(deltaVertices[i]))
            continue;
        BlendShapeVertex delta;
        delta.vertex = deltaVertices[i];
        delta.normal = i < deltaNormals.size() ? deltaNormals[i] : zero;
        delta.tangent = i < deltaTangents.size() ? deltaTangents[i] : zero;
        delta.index = static_cast<uint32_t>(i);
        vertices.push_back(delta);
    }
    frame.vertexCount = static_cast<uint32_t>(vertices.size() - frame.firstVertex);
}

uint32_t BlendShapeNameHash(const char* name)
{
    const char* text = name != nullptr ? name : "";
    return CRCDone(CRCFeed(CRCBegin(), text, strlen(text)));
}

// Stores the range unchecked. ValidateBlendShapeData tests it against the arrays, so channels may
// be set up before their frames exist.
void InitializeChannel(const char* name, int frameIndex, int frameCount, BlendShapeChannel& channel)
{
    channel.name.assign(name != nullptr ? name : "", kMemDynamicArray);
    channel.nameHash = BlendShapeNameHash(name);
    channel.frameIndex = frameIndex;
    channel.frameCount = frameCount;
}

// The pointer leads into the channel's own name, so it must not be kept across a change to the
// channels.
const char* GetChannelName(const BlendShapeData& data, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= data.channels.size())
        return "";
    return data.channels[index].name.c_str();
}

int GetChannelIndex(const BlendShapeData& data, const char* name)
{
    const char* text = name != nullptr ? name : "";
    for (size_t i = 0; i < data.channels.size(); ++i)
        if (strcmp(data.channels[i].name.c_str(), text) == 0)
            return static_cast<int>(i);
    return -1;
}

// Two different names can share a CRC-32, in which case the first channel wins. The lookup by text
// has no such ambiguity.
int GetChannelIndex(const BlendShapeData& data, uint32_t nameHash)
{
    for (size_t i = 0; i < data.channels.size(); ++i)
        if (data.channels[i].nameHash == nameHash)
            return static_cast<int>(i);
    return -1;
}

void ClearBlendShapes(BlendShapeData& data)
{
    data.vertices.clear_dealloc();
    data.shapes.clear_dealloc();
    data.channels.clear();
    data.fullWeights.clear_dealloc();
}

// Stops at the first problem, going from channels to frames to deltas. An empty result is the
// success value.
std::string ValidateBlendShapeData(const BlendShapeData& data, uint32_t vertexCount)
{
    for (size_t c = 0; c < data.channels.size(); ++c)
    {
        const BlendShapeChannel& channel = data.channels[c];
        // Stored counts can be anything: the last frame is worked out wide.
        if (!ChannelFramesFit(data, channel))
            return Format("blend shape channel %zu (\"%s\") names frames %d to %lld of %zu", c, channel.name.c_str(), channel.frameIndex,
                          static_cast<long long>(channel.frameIndex) + channel.frameCount - 1, std::min(data.shapes.size(), data.fullWeights.size()));
    }
    for (size_t s = 0; s < data.shapes.size(); ++s)
    {
        const BlendShape& frame = data.shapes[s];
        if (uint64_t(frame.firstVertex) + frame.vertexCount > data.vertices.size())
            return Format("blend shape frame %zu names deltas %u to %llu of %zu", s, frame.firstVertex,
                          static_cast<unsigned long long>(uint64_t(frame.firstVertex) + frame.vertexCount) - 1, data.vertices.size());
    }
    for (size_t v = 0; v < data.vertices.size(); ++v)
        if (data.vertices[v].index >= vertexCount)
            return Format("blend shape delta %zu moves vertex %u of a mesh with %u vertices", v, data.vertices[v].index, vertexCount);
    return std::string();
}

void ApplyBlendShapeTmpl(const BlendShapeVertex* deltas, uint32_t count, float weight, int normalOffset, int tangentOffset, int stride,
                         uint32_t vertexCount, uint8_t* destination)
{
    ApplyDeltas<true, true>(deltas, count, weight, normalOffset, tangentOffset, stride, vertexCount, destination);
}

void ApplyBlendShape(const BlendShape& frame, const dynamic_array<BlendShapeVertex>& vertices, float weight, const SkinMeshInfo& item,
                     uint8_t* destination)
{
    // Written as a negated comparison so that a NaN weight is rejected too.
    if (!(weight > kBlendShapeWeightEpsilon) || destination == nullptr || item.vertexCount <= 0)
        return;
    // Callers may pass more than 1: a single frame with full weight 100 and a channel weight of
    // 150 arrives as 1.5 and is applied as 1.
    weight = std::min(weight, 1.0f);
    if (uint64_t(frame.firstVertex) + frame.vertexCount > vertices.size())
        return;
    const BlendShapeVertex* deltas = vertices.data() + frame.firstVertex;
    const uint32_t vertexCount = static_cast<uint32_t>(item.vertexCount);
    const bool normals = item.skinNormals && frame.hasNormals;
    // Tangents are added only together with normals. A frame that has tangent deltas but no normal
    // deltas takes the positions-only loop.
    if (normals && item.skinTangents && frame.hasTangents)
        ApplyBlendShapeTmpl(deltas, frame.vertexCount, weight, item.normalOffset, item.tangentOffset, item.inStride, vertexCount, destination);
    else if (normals)
        ApplyDeltas<true, false>(deltas, frame.vertexCount, weight, item.normalOffset, 0, item.inStride, vertexCount, destination);
    else
        ApplyDeltas<false, false>(deltas, frame.vertexCount, weight, 0, 0, item.inStride, vertexCount, destination);
}

void ApplyBlendShapes(const SkinMeshInfo& item, uint8_t* destination)
{
    if (destination == nullptr || item.vertexCount <= 0 || item.inStride <= 0)
        return;
    // Done before the blend shape tests below, so an item without shapes or weights still gets its
    // vertices. With no source stream the deltas are added to whatever the destination already
    // holds.
    if (item.inVertices != nullptr)
        memcpy(destination, item.inVertices, size_t(item.vertexCount) * size_t(item.inStride));
    const BlendShapeData* data = item.blendShapeData;
    if (data == nullptr || item.blendShapeWeights == nullptr)
        return;
    // The item and the mesh may disagree on the number of channels; only those that have both a
    // weight and data are visited. A negative count is treated as 0.
    const size_t channelCount = std::min(data->channels.size(), size_t(item.blendShapeCount > 0 ? item.blendShapeCount : 0));
    for (size_t i = 0; i < channelCount; ++i)
    {
        const float w = item.blendShapeWeights[i];
        const BlendShapeChannel& channel = data->channels[i];
        if (!(w > kBlendShapeWeightEpsilon) || channel.frameCount < 1 || !ChannelFramesFit(*data, channel))
            continue;
        const int f = channel.frameIndex;
        const int n = channel.frameCount;
        const float* W = data->fullWeights.data() + f;
        // Below the first full weight the frame is scaled: full weights 50 and 100 with a channel
        // weight of 25 give frame 0 at 0.5. A lone frame always ends here, and its ratio is
        // clamped in ApplyBlendShape.
        if (w < W[0] || n == 1)
        {
            // A full weight of 0 (or less) cannot scale the frame: it applies fully.
            ApplyBlendShape(data->shapes[f], data->vertices, W[0] > 0.0f ? w / W[0] : 1.0f, item, destination);
            continue;
        }
        int j = 0;
        // Finds the segment that holds the weight. For full weights 25, 50, 100 and a weight of
        // 75, j stops at 1, and t below is (75 - 50) / 50 = 0.5. A weight equal to the last full
        // weight stops one segment earlier, with t = 1.
        while (j < n - 1 && w > W[j + 1])
            ++j;
        if (j == n - 1)
        {
            // Past the last full weight there is no next frame to fade into.
            ApplyBlendShape(data->shapes[f + n - 1], data->vertices, 1.0f, item, destination);
            continue;
        }
        const float span = W[j + 1] - W[j];
        // Two neighbouring frames with the same full weight leave no span to divide by, so the
        // later one applies fully.
        const float t = span > 0.0f ? (w - W[j]) / span : 1.0f;
        // The two weights add up to 1. At either end of the segment one of them is 0, and
        // ApplyBlendShape returns at once for that frame.
        ApplyBlendShape(data->shapes[f + j], data->vertices, 1.0f - t, item, destination);
        ApplyBlendShape(data->shapes[f + j + 1], data->vertices, t, item, destination);
    }
}
