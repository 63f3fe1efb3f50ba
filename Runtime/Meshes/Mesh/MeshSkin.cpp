// Bone weights of a mesh and what is derived from them: the verified largest
// bone index, per-bone boxes in bind pose, and the device buffers of influences
// that GPU skinning reads.
#include <algorithm>
#include <cstring>

#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/MessageIdentifier.h"

namespace
{
    // Boxes of each bone over the bind-pose positions of the vertices it
    // influences. With blend shapes each vertex contributes the corners of the
    // box of its base position and all its shape offsets (two points, not eight).
    void ComputeBoneBindPoseAABB(const dynamic_array<Matrix4x4f>& bindPoses, uint32_t vertexCount, const Vector3f* positions,
                                 const dynamic_array<BoneInfluence>& influences, const dynamic_array<BlendShapeVertex>& shapeVertices,
                                 dynamic_array<MinMaxAABB>& boxes)
    {
        // Both counts take the smaller size, so the loops stay inside the bind poses, boxes,
        // positions and influences even when their lengths differ.
        const size_t boneCount = std::min(bindPoses.size(), boxes.size());
        const uint32_t count = std::min<uint32_t>(vertexCount, static_cast<uint32_t>(influences.size()));
        dynamic_array<Vector3f> lows(kMemTempAlloc), highs(kMemTempAlloc);
        if (!shapeVertices.empty())
        {
            // Both extremes start at the base position, so a vertex no shape moves keeps low equal
            // to high.
            lows.assign(positions, positions + count);
            highs.assign(positions, positions + count);
            for (const BlendShapeVertex& delta : shapeVertices)
            {
                if (delta.index >= count)
                    continue;
                const Vector3f moved = positions[delta.index] + delta.vertex;
                lows[delta.index] = Min(lows[delta.index], moved);
                highs[delta.index] = Max(highs[delta.index], moved);
            }
        }
        for (uint32_t v = 0; v < count; ++v)
        {
            const BoneInfluence& influence = influences[v];
            for (int k = 0; k < 4; ++k)
            {
                const int bone = influence.boneIndex[k];
                // Written as a negated comparison so that a NaN weight is skipped along with zero
                // and negative ones.
                if (!(influence.weight[k] > 0.0f) || bone < 0 || static_cast<size_t>(bone) >= boneCount)
                    continue;
                const Matrix4x4f& pose = bindPoses[bone];
                if (shapeVertices.empty())
                    boxes[bone].Encapsulate(pose.MultiplyPoint3(positions[v]));
                else
                {
                    boxes[bone].Encapsulate(pose.MultiplyPoint3(lows[v]));
                    boxes[bone].Encapsulate(pose.MultiplyPoint3(highs[v]));
                }
            }
        }
    }

    // Any count other than 4 or 2 maps to the last slot; the caller has already returned for
    // counts that GetSkinInfluence does not support.
    int SkinSourceSlot(int bonesPerVertex) { return bonesPerVertex == 4 ? 0 : (bonesPerVertex == 2 ? 1 : 2); }
    size_t SkinSourceElementSize(int bonesPerVertex) { return bonesPerVertex == 4 ? 32 : (bonesPerVertex == 2 ? 16 : 4); }
}

// Replaces the influences, or removes them when count is 0 or the pointer is null. A count that
// differs from the vertex count is logged and leaves the stored influences in place; the caches
// cleared before that check are rebuilt from them on demand.
bool Mesh::SetBoneWeights(const BoneInfluence* influences, uint32_t count)
{
    UnshareMeshData();
    ClearSkinCache();
    m_BoneBoundsErrorLogged = false;
    // Taken after the two calls above because both can replace the payload that m_SharedData
    // points to.
    dynamic_array<BoneInfluence>& skin = m_SharedData->m_Skinning.m_Skin;
    if (count == 0 || influences == nullptr)
        skin.clear_dealloc();
    else if (count != GetVertexCount())
    {
        LogError("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.");
        return false;
    }
    else
        skin.assign(influences, influences + count);
    NotifyObjectUsers(kDidModifyMesh);
    // Skinned meshes keep what skinning rewrites in a stream of its own.
    UpdateVertexFormat();
    return true;
}

// Scans the influences once and remembers the result in m_MaxBoneIndex: -1 means not scanned, -2
// means a negative index was found, anything else is the largest index. With a largest index of 9,
// 10 bones pass and 9 fail. All four indices count, even those with zero weight.
bool Mesh::VerifyBoneIndices(int boneCount)
{
    if (m_MaxBoneIndex == -2)
        return false;
    if (m_MaxBoneIndex == -1)
    {
        // Set before the scan so that the early return on a negative index leaves the failure
        // recorded.
        m_MaxBoneIndex = -2;
        int largest = 0;
        for (const BoneInfluence& influence : m_SharedData->m_Skinning.m_Skin)
        {
            for (int k = 0; k < 4; ++k)
            {
                if (influence.boneIndex[k] < 0)
                    return false;
                largest = std::max(largest, influence.boneIndex[k]);
            }
        }
        m_MaxBoneIndex = largest;
    }
    return m_MaxBoneIndex < boneCount;
}

const dynamic_array<MinMaxAABB>& Mesh::GetCachedBonesBounds()
{
    const dynamic_array<Matrix4x4f>& bindPoses = m_SharedData->m_Skinning.m_BindPose;
    const size_t boneCount = bindPoses.size();
    // The size doubles as the validity test. A mesh without bind poses compares 0 with 0 and
    // returns the empty array without a scan or an error.
    if (m_CachedBonesAABB.size() == boneCount)
        return m_CachedBonesAABB;
    if (!VerifyBoneIndices(static_cast<int>(boneCount)))
    {
        // Renderers ask every frame: the broken mesh is reported once, until its
        // bone weights or bind poses change.
        if (!m_BoneBoundsErrorLogged)
            LogError("Bone influences index is not within the number of bones.");
        m_BoneBoundsErrorLogged = true;
        // Left empty, the array fails the size test again next time, but the remembered index
        // makes the repeated check cheap.
        m_CachedBonesAABB.clear_dealloc();
        return m_CachedBonesAABB;
    }
    // Each box starts from the default MinMaxAABB, and a bone that influences no vertex keeps that
    // value.
    m_CachedBonesAABB.resize_initialized(boneCount, MinMaxAABB());
    const uint32_t vertexCount = GetVertexCount();
    dynamic_array<Vector3f> positions(vertexCount, Vector3f(0.0f, 0.0f, 0.0f), kMemTempAlloc);
    ExtractVertexArray(positions.data());
    ComputeBoneBindPoseAABB(bindPoses, vertexCount, positions.data(), m_SharedData->m_Skinning.m_Skin, m_Shapes.vertices, m_CachedBonesAABB);
    return m_CachedBonesAABB;
}

// Must run whenever the influences change, since the bone boxes, the largest index, the reduced
// arrays and the device buffers all derive from them.
void Mesh::ClearSkinCache()
{
    m_CachedBonesAABB.clear_dealloc();
    m_MaxBoneIndex = -1;
    // Skinning jobs may still read the reduced arrays of a shared payload: a
    // private copy is dropped instead.
    const MeshSkinningData& skinning = m_SharedData->m_Skinning;
    if (!skinning.m_Skin2.empty() || !skinning.m_Skin1.empty())
    {
        UnshareMeshData();
        m_SharedData->m_Skinning.ClearSkinCaches();
    }
    InvalidateGpuSkinSourceBuffers();
}

// Creates the device buffer for this bone count on first request and returns the same one until
// InvalidateGpuSkinSourceBuffers. Null means no influences for that count, no mesh buffers to draw
// with, or no device.
VertexBuffer* Mesh::QueryGpuSkinSourceBuffer(int bonesPerVertex)
{
    const void* influences = GetSkinInfluence(bonesPerVertex);
    if (influences == nullptr)
        return nullptr;
    MeshBuffers buffers;
    if (!GetMeshBuffers(buffers, GetAvailableChannels(), nullptr, false) || buffers.indexBuffer == nullptr)
        return nullptr;
    // A reference into the member array, so the buffer created below is kept for later calls.
    VertexBuffer*& slot = m_SkinSourceBuffers[SkinSourceSlot(bonesPerVertex)];
    if (slot == nullptr)
    {
        GfxDevice* device = GetUncheckedGfxDevice();
        if (device == nullptr)
            return nullptr;
        slot = device->CreateVertexBuffer();
        // The size is per-vertex bytes times vertices: 100 vertices at 2 bones take 16 * 100 =
        // 1600 bytes.
        if (slot != nullptr)
            device->UpdateVertexBuffer(slot, kGfxBufferModeImmutable, kGfxBufferLabelDefault, SkinSourceElementSize(bonesPerVertex) * GetVertexCount(),
                                       influences, 0);
    }
    return slot;
}

void Mesh::InvalidateGpuSkinSourceBuffers()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    for (VertexBuffer*& buffer : m_SkinSourceBuffers)
    {
        if (buffer != nullptr && device != nullptr)
            device->DeleteVertexBuffer(buffer);
        // A null slot is what makes the next query create and fill a new buffer.
        buffer = nullptr;
    }
}
