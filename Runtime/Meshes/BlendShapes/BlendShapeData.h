// Blend shapes of a mesh: named channels, each a run of frames, each frame a
// sparse list of per-vertex deltas of position, normal and tangent.
//
// A channel's weight picks its frames: below the first frame's full weight the
// first frame is scaled down linearly, between two frames the deltas cross-fade
// from one frame to the next, and the channels' results add up. Application runs
// in skinning jobs over the work item's copy of the source stream.
//
// Indices and ranges in this data come from files and scripts: they are checked
// when the data is set or loaded (ValidateBlendShapeData), and application also
// skips anything outside its arrays and the work item's vertices, so a job never
// writes outside its destination.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/ConstantString.h"

struct SkinMeshInfo;

struct BlendShapeVertex
{
    Vector3f vertex;    // position delta
    Vector3f normal;    // normal delta
    Vector3f tangent;   // tangent delta (xyz; the tangent's w is never changed)
    uint32_t index;     // the mesh vertex the deltas apply to
};
static_assert(sizeof(BlendShapeVertex) == 40, "BlendShapeVertex is stored as 40 bytes");

// One frame.
struct BlendShape
{
    uint32_t firstVertex = 0;   // of its first delta in BlendShapeData::vertices
    uint32_t vertexCount = 0;
    bool hasNormals = false;    // some stored normal delta is longer than 1e-5
    bool hasTangents = false;   // some stored tangent delta is longer than 1e-5

    // Sets both flags again from the frame's stored deltas.
    void UpdateFlags(const dynamic_array<BlendShapeVertex>& vertices);
};

struct BlendShapeChannel
{
    ConstantString name;
    uint32_t nameHash = 0;      // CRC-32 of the name's bytes
    int32_t frameIndex = 0;     // first frame in shapes and fullWeights
    int32_t frameCount = 0;
};

struct BlendShapeData
{
    BlendShapeData();

    dynamic_array<BlendShapeVertex> vertices;   // the deltas of all frames, frame after frame
    dynamic_array<BlendShape> shapes;           // the frames of all channels, channel after channel
    std::vector<BlendShapeChannel> channels;
    dynamic_array<float> fullWeights;           // per frame: the channel weight at which it applies fully
};

// Deltas no longer than this are not stored.
constexpr float kBlendShapeDeltaEpsilon = 1e-5f;
// Channel weights up to this apply nothing.
constexpr float kBlendShapeWeightEpsilon = 1e-4f;

// Appends the frame's deltas (those of a vertex whose position, normal or tangent
// delta is longer than 1e-5) to vertices and fills the frame. Normals and tangents
// may be empty; otherwise they have the positions' count.
void SetBlendShapeVertices(const std::vector<Vector3f>& deltaVertices, const std::vector<Vector3f>& deltaNormals,
                           const std::vector<Vector3f>& deltaTangents, dynamic_array<BlendShapeVertex>& vertices, BlendShape& frame);
void InitializeChannel(const char* name, int frameIndex, int frameCount, BlendShapeChannel& channel);
// The CRC-32 of a channel name (and of the text after "blendShape." in curve attributes).
uint32_t BlendShapeNameHash(const char* name);

// The empty string for an index out of range.
const char* GetChannelName(const BlendShapeData& data, int index);
// The first channel whose name equals the text byte for byte, or -1.
int GetChannelIndex(const BlendShapeData& data, const char* name);
// The first channel with that name hash, or -1.
int GetChannelIndex(const BlendShapeData& data, uint32_t nameHash);
void ClearBlendShapes(BlendShapeData& data);

// Empty when every channel's frames, every frame's deltas and every delta's
// vertex lie inside their arrays and the mesh's vertexCount vertices; else what is wrong.
std::string ValidateBlendShapeData(const BlendShapeData& data, uint32_t vertexCount);

// Copies vertexCount x inStride source bytes of the item to the destination and
// adds the weighted deltas of its first blendShapeCount channels. A weight past
// a channel's last full weight applies the last frame fully; a frame whose full
// weight is 0 applies fully.
void ApplyBlendShapes(const SkinMeshInfo& item, uint8_t* destination);
// Adds one frame's deltas times the weight (clamped to 1; nothing at 1e-4 or
// less): positions always, normals when the item skins normals and the frame has
// them, tangents when it also skins tangents and the frame has them.
void ApplyBlendShape(const BlendShape& frame, const dynamic_array<BlendShapeVertex>& vertices, float weight, const SkinMeshInfo& item,
                     uint8_t* destination);
// The loop for frames with positions, normals and tangents together.
void ApplyBlendShapeTmpl(const BlendShapeVertex* deltas, uint32_t count, float weight, int normalOffset, int tangentOffset, int stride,
                         uint32_t vertexCount, uint8_t* destination);
