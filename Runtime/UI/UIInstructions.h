// The data a canvas build passes from stage to stage: one draw instruction per
// canvas renderer (kept in the canvas's instruction store), the renderables the
// expansion makes of them (one per drawn submesh), the geometry instructions
// the batch preparation hands the geometry job, and the batches a canvas draws.
//
// Who writes what: the main thread writes the instruction store between builds
// (a build reads it until its preparation fence completes); the jobs of one
// build own the renderable and geometry arrays they make; the batch preparation
// job writes the canvas's batches, which the main thread reads only after
// waiting for that build (WaitOnBatchGeneration).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh/SubMesh.h"
#include "Runtime/Objects/LabelAllocator.h"

class IndexBuffer;
class MaterialPropertyBlock;
class SharedMeshData;
class VertexBuffer;
class VertexDeclaration;

namespace UI
{
class CanvasRenderer;
struct Batches;

// The most submeshes one canvas renderer draws.
constexpr int kMaxUISubMeshes = 5;
// Vertices one sub-batch may hold: its indices count from its first vertex in
// 16 bits.
constexpr uint32_t kMaxSubBatchVertices = 65535;
// Bytes of one UIVertex in the device buffer (channel mask 0x9F).
constexpr uint32_t kUIVertexStride = 60;
constexpr uint32_t kUIVertexChannels = 0x9F;

// The canvas-data flags.
enum CanvasDataFlags : uint8_t
{
    kCanvasDataRebatch = 2,    // the batches must be rebuilt
    kCanvasDataRebuild = 4     // the list of renderers must be rebuilt
};

// One canvas renderer's draw instruction (or a nested canvas's stand-in).
// A build reads it twice: the expansion what decides whether and with what
// state a submesh is drawn, in the first two cache lines for an instruction
// drawing one submesh; the batch preparation where and in what colour, in two
// lines at the end. The other submeshes, the local bounds and what only the
// main thread reads lie between. Aligned to a cache line (as is the store,
// which aligns to its elements), so that every instruction's lines are these.
struct alignas(64) UIInstruction
{
    Vector4f boxA;                   // (min.x, min.y, -max.x, -max.y) of the world bounds
    Vector4f boxB;                   // (max.x, max.y, -min.x, -min.y)
    Rectf clipRect;
    SharedMeshData* meshData;        // one counted reference, or null
    TextureID texture;
    int32_t usedCount;
    int32_t materials[kMaxUISubMeshes];
    bool alphaTexture;               // an alpha-8 texture: drawn with "_TextureSampleAdd" (1, 1, 1, 0)
    bool clipping;
    bool nestedCanvas;
    bool flat;                       // world bounds within z = +-0.001
    bool cull;
    uint16_t changeKind;             // 2 geometry, 4 colour only
    SubMesh submeshes[kMaxUISubMeshes];
    int32_t depth;
    MinMaxAABB localBounds;
    alignas(64) Matrix4x4f matrix;   // renderer space to canvas space
    ColorRGBAf color;
    float inheritedAlpha;
    MinMaxAABB worldBounds;

    UIInstruction();
};
static_assert(offsetof(UIInstruction, submeshes) + offsetof(SubMesh, vertexCount) + sizeof(uint32_t) <= 128,
              "the ranges of the first submesh are in the instruction's first two cache lines");
static_assert(offsetof(UIInstruction, worldBounds) + sizeof(MinMaxAABB) - offsetof(UIInstruction, matrix) <= 128,
              "what the batch preparation reads is in two cache lines");

// A renderer's link to its instruction in a canvas's store.
struct CanvasHandle
{
    struct CanvasData* canvasData = nullptr;   // null while detached
    int32_t instructionIndex = -1;
    int32_t slotIndex = -1;                    // in the store's handle list
    int32_t eventIndex = -1;                   // drawing position across nested canvases
    // The renderer that owns the handle, so that a canvas going away can clear
    // the canvas link of the renderers it holds.
    CanvasRenderer* renderer = nullptr;

    bool IsAttached() const { return canvasData != nullptr; }
    void Detach()
    {
        canvasData = nullptr;
        instructionIndex = slotIndex = eventIndex = -1;
    }
};

// The instruction store of a root or nested canvas.
struct CanvasData
{
    Matrix4x4f worldToLocal = Matrix4x4f::identity;   // of the root canvas's transform
    dynamic_array<CanvasHandle*> handles{kMemRenderer};
    dynamic_array<UIInstruction> instructions{kMemRenderer};
    uint32_t vertexTotal = 0;
    uint32_t indexTotal = 0;
    uint8_t flags = 0;
    // The batches whose builds read these instructions: whoever changes the
    // instructions waits for that build first.
    Batches* batches = nullptr;
};

// The ranges of a submesh a build reads: its indices and the vertices they use.
struct RenderableRange
{
    uint32_t firstByte;              // of its first index in the mesh's index buffer
    uint32_t indexCount;
    uint32_t firstVertex;
    uint32_t vertexCount;
};

// One drawn submesh of an instruction: what the depth sort and the cut into
// batches compare, and the instruction itself, from which the batch
// preparation reads the matrix, colour, inherited alpha and world bounds (the
// instruction store stays as it is until the build's preparation is done).
struct alignas(16) RenderableUIInstruction
{
    int32_t material;
    TextureID texture;
    SharedMeshData* meshData;        // a valid renderable that is no nested canvas holds one reference
    RenderableRange submesh;
    Vector4f boxA;
    Vector4f boxB;
    Rectf clipRect;
    const UIInstruction* instruction;
    int32_t index;                   // position in the expanded list
    bool alphaTexture;
    bool clipping;
    bool nestedCanvas;
    bool flat;
    bool cull;
    bool valid;
};

// What the geometry job needs for one renderable.
struct TransformGeometryInstruction
{
    SharedMeshData* meshData;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t firstIndexByte;
    uint32_t indexCount;
    Matrix4x4f matrix;
    ColorRGBAf colorMultiplier;
    uint32_t subBatchBaseVertex;
    bool valid;
};

struct ProcessedUIInfo
{
    uint32_t vertexTotal = 0;
    uint32_t indexTotal = 0;
    uint32_t instructionCount = 0;
    MinMaxAABB bounds;
    ColorRGBAf tint = ColorRGBAf(1, 1, 1, 1);
    TransformGeometryInstruction* instructions = nullptr;
    // The tint with each channel quantised to a byte, worked out at the first
    // geometry instruction: it is the same for all of them.
    ColorRGBAf quantisedTint = ColorRGBAf(1, 1, 1, 1);
    bool tintQuantised = false;
};

struct Batch
{
    bool nestedCanvas = false;
    int32_t material = 0;
    int32_t firstSubBatch = 0;
    int32_t subBatchCount = 0;
};

struct SubBatch
{
    MaterialPropertyBlock* properties = nullptr;   // owned, on the renderer label
    DrawBuffersRange range;

    void Destroy();
};

struct GeometryJobProgress;

// The draw data of one canvas.
struct Batches
{
    dynamic_array<Batch> batches{kMemRenderer};
    dynamic_array<SubBatch> subBatches{kMemRenderer};   // a pool: slots survive builds
    int32_t subBatchesUsed = 0;
    MinMaxAABB bounds;
    VertexBuffer* vertexBuffer = nullptr;
    IndexBuffer* indexBuffer = nullptr;
    uint32_t vertexStride = 0;
    VertexDeclaration* vertexDeclaration = nullptr;
    JobFence fence;
    uint32_t geometryJob = 0;
    // Shared with the build's geometry job while it runs; kept after the wait
    // until the next build or destruction, which read the worker that ran the
    // last build's stages from it.
    GeometryJobProgress* geometryProgress = nullptr;
    // The buffers' sizes as this code made them.
    uint32_t vertexBufferBytes = 0;
    uint32_t indexBufferBytes = 0;

    // Waits for a running build, then gives everything back (device buffers
    // included) and leaves an empty, reusable object.
    void Destroy();
};

// The boxes of a world rectangle: (min.x, min.y, -max.x, -max.y) and
// (max.x, max.y, -min.x, -min.y), so that two rectangles overlap exactly when
// every component of one's box A is below the other's box B.
inline void MakeOverlapBoxes(const MinMaxAABB& bounds, Vector4f& boxA, Vector4f& boxB)
{
    boxA = Vector4f(bounds.m_Min.x, bounds.m_Min.y, -bounds.m_Max.x, -bounds.m_Max.y);
    boxB = Vector4f(bounds.m_Max.x, bounds.m_Max.y, -bounds.m_Min.x, -bounds.m_Min.y);
}
// Clip rectangles further apart than 1e-6 in a component (a NaN difference
// counts as further) need sub-batches of their own.
inline bool ClipRectsDiffer(const Rectf& a, const Rectf& b)
{
    const float kTolerance = 1e-6f;
    return !(std::fabs(a.x - b.x) <= kTolerance) || !(std::fabs(a.y - b.y) <= kTolerance) || !(std::fabs(a.width - b.width) <= kTolerance) ||
           !(std::fabs(a.height - b.height) <= kTolerance);
}
inline bool BoxesOverlap(const Vector4f& boxA, const Vector4f& otherBoxB)
{
    return boxA.x < otherBoxB.x && boxA.y < otherBoxB.y && boxA.z < otherBoxB.z && boxA.w < otherBoxB.w;
}
}  // namespace UI
