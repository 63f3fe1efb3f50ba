// Turning the active skinned mesh renderers into deformed vertices once a frame:
// the main thread prepares one work item per renderer (bone matrices, weights,
// streams, the output buffer), then either the device runs the CPU kernels as
// geometry jobs that write into each renderer's mapped skinned vertex buffer
// (with no job workers the frame runs the kernels into the mapped buffers itself),
// or the device skins on the GPU, or (renderers with cloth) the kernels deform
// into a CPU copy that is handed to the cloth. Also the immediate path of a
// renderer drawn before it was skinned this frame, and the cloth upload.
#include <cstring>

#include "Runtime/Core/Jobs/JobBatchDispatcher.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/StackOrTempBuffer.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Meshes/Skinning/AnimatorSkinMatricesTask.h"
#include "Runtime/Meshes/Skinning/DeformSkinnedMesh.h"
#include "Runtime/Meshes/Skinning/SkinMeshInfo.h"
#include "Runtime/Meshes/Skinning/SkinningKernels.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

namespace
{
// The channels the kernels and blend shapes rewrite, and the float layout they read.
constexpr uint32_t kSkinnedChannels = kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskTangent;

bool IsFloatChannel(const ChannelInfo& channel, int dimension)
{
    return channel.format == kChannelFormatFloat && channel.dimension == dimension;
}

int SkinnedDimension(int channel)
{
    return channel == kShaderChannelTangent ? 4 : 3;
}

// A channel the kernels read in place: in the first stream.
bool InSkinnedStream(const VertexData& vertices, ShaderChannel channel)
{
    return (vertices.GetChannelMask() & (1u << channel)) != 0 && (vertices.GetStream(0).channelMask & (1u << channel)) != 0;
}

JobFunc AsJobFunc(void (*function)(GeometryJobData*))
{
    // The job system passes one pointer argument; the job takes its item's header.
    return reinterpret_cast<JobFunc>(function);
}
}

// ---------------------------------------------------------------------------
// Preparation

bool SkinnedMeshRenderer::DoesQualifyForGPUSkinning() const
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return m_Cloth == nullptr && m_GPUPoseBuffer != nullptr && settings != nullptr && settings->gpuSkinning && gGraphicsCaps.hasTransformFeedback;
}

bool SkinnedMeshRenderer::PrepareSkinnedStream(Mesh& mesh, bool deforms)
{
    if (!mesh.HasVertexData())
        return false;
    if (!deforms)
        return true;
    // The kernels and blend shapes read positions, normals and tangents as
    // floats in the first stream: half or byte channels there are widened once,
    // in the mesh itself, so the skinned buffer keeps the mesh's layout for the draw.
    const VertexData& vertices = mesh.GetVertexData();
    uint32_t widen = 0;
    VertexChannelsLayout layout = vertices.GetChannelsLayout();
    for (int channel : {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTangent})
    {
        const ShaderChannel c = static_cast<ShaderChannel>(channel);
        if (!InSkinnedStream(vertices, c) || IsFloatChannel(vertices.GetChannel(c), SkinnedDimension(channel)))
            continue;
        layout.channels[channel].format = kChannelFormatFloat;
        layout.channels[channel].dimension = static_cast<uint8_t>(SkinnedDimension(channel));
        widen |= 1u << channel;
    }
    if (widen != 0)
        mesh.ResizeVertices(mesh.GetVertexCount(), mesh.GetAvailableChannels(), widen, layout, vertices.GetStreamsLayout());
    const VertexData& now = mesh.GetVertexData();
    const char* problem = nullptr;
    if (!InSkinnedStream(now, kShaderChannelVertex) || now.GetChannel(kShaderChannelVertex).offset != 0 ||
        !IsFloatChannel(now.GetChannel(kShaderChannelVertex), 3))
        problem = "its positions are not three floats at the start of the first stream";
    else
    {
        const int normal = InSkinnedStream(now, kShaderChannelNormal) ? now.GetChannel(kShaderChannelNormal).offset : -1;
        const int tangent = InSkinnedStream(now, kShaderChannelTangent) ? now.GetChannel(kShaderChannelTangent).offset : -1;
        problem = CheckSkinnedStreamLayout(now.GetStream(0).stride, normal, tangent);
    }
    if (problem == nullptr)
        return true;
    DebugStringToFile(Format("Mesh '%s' cannot be skinned: %s.", mesh.GetName(), problem).c_str(), 0, __FILE__, __LINE__, kError, GetInstanceID());
    return false;
}

void SkinnedMeshRenderer::UpdateSkinnedVertexBuffer(GfxDevice& device, bool gpu, size_t size)
{
    if (m_SkinnedVertexBuffer == nullptr)
    {
        m_SkinnedVertexBuffer = device.CreateVertexBuffer();
        m_SkinnedBufferMode = -1;
        m_SkinnedBufferSize = 0;
    }
    if (m_SkinnedVertexBuffer == nullptr)
        return;
    // The legacy desktop device streams from system memory; the GPU writes its own target.
    const GfxBufferMode mode = gpu ? kGfxBufferModeStreamOutput
                                   : (device.GetRenderer() == kGfxRendererOpenGL ? kGfxBufferModeStream : kGfxBufferModeDynamic);
    if (m_SkinnedBufferMode == mode && m_SkinnedBufferSize == size)
        return;
    device.UpdateVertexBuffer(m_SkinnedVertexBuffer, mode, kGfxBufferLabelDefault, size, nullptr, 0);
    m_SkinnedBufferMode = mode;
    m_SkinnedBufferSize = size;
}

namespace
{
void CalculateAnimatorSkinMatricesJob(void* userData)
{
    GetAnimatorSkinMatrices()->CalculateSkinMatrices(static_cast<CalculateSkinMatricesTask*>(userData));
}
}  // namespace

bool SkinnedMeshRenderer::ScheduleAnimatorSkinMatrices(SkinMeshInfo& item, int bones, JobBatchDispatcher* dispatcher)
{
    IAnimation* animation = GetIAnimation();
    if (GetAnimatorSkinMatrices() == nullptr || animation == nullptr || m_CachedAnimator == nullptr ||
        m_AnimatorBoneIndices.size() < static_cast<size_t>(bones))
        return false;
    CalculateSkinMatricesTask* task = AllocateCalculateSkinMatricesTask();
    task->m_Animator = m_CachedAnimator;
    task->m_BoneIndices = m_AnimatorBoneIndices.data();
    task->m_RootBoneIndex = m_AnimatorRootIndex;
    task->m_BoneCount = bones;
    task->m_MeshData = m_CachedMesh->AcquireSharedMeshData();
    task->m_OutMatrices = item.poseMatrices;
    JobFence& poseFence = animation->GetReadWriteGlobalSpaceSkeletonPoseFence(m_CachedAnimator);
    if (dispatcher != nullptr)
    {
        // After the Animator's pending jobs; its next update waits for this one.
        dispatcher->ScheduleJobDependsInternal(item.fence, &CalculateAnimatorSkinMatricesJob, task, poseFence);
        poseFence = item.fence;
        m_SkinMatrixFence = item.fence;
    }
    else
    {
        if (poseFence.HoldsWork())
            CompleteFenceInternal(poseFence);
        GetAnimatorSkinMatrices()->CalculateSkinMatrices(task);
    }
    return true;
}

SkinMeshInfo* SkinnedMeshRenderer::PrepareSkinCommon(uint32_t flags, JobBatchDispatcher* dispatcher)
{
    m_NeedsImmediateSkin = false;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return nullptr;

    const int bones = static_cast<int>(mesh->GetBindposes().size());
    const int blends = GetValidBlendShapeWeightCount();
    bool skin = false;
    bool gpu = false;
    if (bones >= 1)
    {
        if (!mesh->VerifyBoneIndices(bones))
        {
            DebugStringToFile("Bone influences do not match bones.", 0, __FILE__, __LINE__, kError, GetInstanceID());
            return nullptr;
        }
        skin = !mesh->GetBoneWeights().empty();
        if (skin && m_Bones.empty() && m_AnimatorBoneIndices.empty())
            skin = CreateCachedAnimatorBinding() && !m_AnimatorBoneIndices.empty();
    }
    const int bonesPerVertex = GetBonesPerVertexCount();
    if (skin && blends < 1 && (flags & kPrepareAllowGPU) != 0 && DoesQualifyForGPUSkinning())
        gpu = mesh->QueryGpuSkinSourceBuffer(bonesPerVertex) != nullptr;
    if (!PrepareSkinnedStream(*mesh, skin || blends > 0 || m_Cloth != nullptr))
        return nullptr;

    const VertexData& vertices = mesh->GetVertexData();
    m_MeshChannelMask = vertices.GetChannelMask();
    SkinMeshInfo* item = SkinMeshInfo::Allocate(skin ? bones : 0, blends);
    if (item == nullptr)
        return nullptr;
    item->boneCount = skin ? bones : 0;
    item->blendShapeCount = blends;
    item->vertexCount = static_cast<int32_t>(mesh->GetVertexCount());
    item->gpuSkinning = gpu;

    Transform& root = GetActualRootBone();
    if (skin)
    {
        item->bonesPerVertex = bonesPerVertex;
        item->influences = mesh->GetSkinInfluence(bonesPerVertex);
        // Bones named by the animator's skeleton get their matrices from the
        // animation module's job, behind the Animator's pose fence.
        const bool fromAnimator = m_Bones.empty() && !m_AnimatorBoneIndices.empty();
        const bool posed = fromAnimator ? ScheduleAnimatorSkinMatrices(*item, bones, dispatcher)
                                        : CalculateSkinningMatrices(root.GetWorldToLocalMatrixNoScale(), item->poseMatrices, bones);
        if (item->influences == nullptr || !posed)
        {
            SkinMeshInfo::Deallocate(item);
            return nullptr;
        }
    }
    else
    {
        // A cloth simulates in world units: the copied positions take the root's
        // scale when no blend-shape weights claimed the item's room.
        if (m_Cloth != nullptr && item->poseMatrices != nullptr && blends == 0)
            item->poseMatrices[0] = Matrix4x4f(root.GetWorldScale());
        else
            item->poseMatrices = nullptr;
        item->influences = nullptr;
    }
    if (blends > 0)
    {
        memcpy(item->blendShapeWeights, m_BlendShapeWeights.data(), size_t(blends) * sizeof(float));
        item->blendShapeData = &mesh->GetBlendShapeData();
    }

    const int stride = vertices.GetStream(0).stride;
    item->inVertices = vertices.GetStreamDataPtr(0);
    item->inStride = item->outStride = stride;
    const size_t bytes = size_t(stride) * size_t(item->vertexCount);
    if ((flags & kPrepareNoDeviceBuffer) == 0)
        if (GfxDevice* device = GetUncheckedGfxDevice())
            UpdateSkinnedVertexBuffer(*device, gpu, bytes);
    if (!gpu)
    {
        item->skinNormals = InSkinnedStream(vertices, kShaderChannelNormal);
        item->normalOffset = item->skinNormals ? vertices.GetChannel(kShaderChannelNormal).offset : 0;
        item->skinTangents = InSkinnedStream(vertices, kShaderChannelTangent);
        item->tangentOffset = item->skinTangents ? vertices.GetChannel(kShaderChannelTangent).offset : 0;
        if ((flags & kPrepareIntoCpuCopy) != 0)
        {
            if (m_SkinnedVertices.size() < bytes)
                m_SkinnedVertices.resize_uninitialized(bytes);
            item->outVertices = m_SkinnedVertices.data();
        }
    }
    return item;
}

SkinMeshInfo* SkinnedMeshRenderer::PrepareSkin(uint32_t flags, JobBatchDispatcher* dispatcher)
{
    SkinMeshInfo* item = PrepareSkinCommon(flags, dispatcher);
    if (item != nullptr && item->gpuSkinning)
        item->gpuSourceBuffer = m_CachedMesh->QueryGpuSkinSourceBuffer(item->bonesPerVertex);
    return item;
}

// ---------------------------------------------------------------------------
// Skinning one renderer

void SkinnedMeshRenderer::EndCurrentSkinningInstance()
{
    if (m_CurrentSkinningJob == 0)
        return;
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->PutGeometryJobFence(m_CurrentSkinningJob);
    m_CurrentSkinningJob = 0;
}

void SkinnedMeshRenderer::SkinMesh(SkinMeshInfo* item, bool lastGPU, GfxDevice& device, GeometryJobInstruction* instructions, uint32_t& count)
{
    EndCurrentSkinningInstance();
    if (item->gpuSkinning)
    {
        if (item->fence.HoldsWork())
            CompleteFenceInternal(item->fence);
        device.UpdateSkinPoseBuffer(m_GPUPoseBuffer, item->poseMatrices, item->boneCount);
        const uint32_t streamChannels = m_CachedMesh->GetVertexData().GetStream(0).channelMask;
        MeshBuffers buffers;
        if (m_CachedMesh->GetMeshBuffers(buffers, streamChannels, nullptr, false) && buffers.vertexStreamCount > 0)
            device.SkinOnGPU(buffers.vertexStreams[0], item->gpuSourceBuffer, m_GPUPoseBuffer, m_SkinnedVertexBuffer, item->vertexCount,
                             item->bonesPerVertex, streamChannels, lastGPU);
        SkinMeshInfo::Deallocate(item);
        return;
    }
    // The job reads the payload the item points into; its own reference keeps it
    // alive whatever the main thread does to the mesh meanwhile.
    item->sharedMeshData = m_CachedMesh->AcquireSharedMeshData();
    m_CurrentSkinningJob = device.GetGeometryJobFenceIDs().CreateID();
    GeometryJobInstruction& instruction = instructions[count++];
    instruction = GeometryJobInstruction();
    instruction.fence = m_CurrentSkinningJob;
    instruction.data = &item->geometryJob;
    instruction.vertexBuffer = m_SkinnedVertexBuffer;
    instruction.vertexOffset = 0;
    instruction.vertexSize = static_cast<uint32_t>(m_SkinnedBufferSize);
}

void SkinnedMeshRenderer::SkinMeshOnThisThread(SkinMeshInfo* item, GfxDevice& device)
{
    EndCurrentSkinningInstance();
    // Mapped, written and unmapped as the device does for a geometry job (the
    // same call with the same size, unmapped even when nothing was written),
    // so the buffer gets the bytes the job would have given it.
    VertexBuffer* buffer = m_SkinnedVertexBuffer;
    const uint32_t size = static_cast<uint32_t>(m_SkinnedBufferSize);
    void* mapped = nullptr;
    if (buffer != nullptr)
    {
        mapped = device.BeginWriteVertices(buffer, 0, size);
        item->geometryJob.vertexData = mapped;
        item->geometryJob.vertexAmount = size;
    }
    DeformSkinnedMeshJob(&item->geometryJob);
    if (mapped != nullptr)
        device.EndWriteVertices(buffer, size);
}

bool SkinnedMeshRenderer::SkinMeshImmediate()
{
    SkinMeshInfo* item = PrepareSkin(0, nullptr);
    if (item == nullptr)
        return false;
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || m_SkinnedVertexBuffer == nullptr)
    {
        SkinMeshInfo::Deallocate(item);
        return false;
    }
    GeometryJobInstruction instruction = GeometryJobInstruction();
    uint32_t count = 0;
    SkinMesh(item, false, *device, &instruction, count);
    if (count == 1)
        device->ScheduleGeometryJobsInternal(&DeformSkinnedMeshJob, &instruction, 1);
    // The draw waits through the device's geometry-job fence, not this one.
    instruction.dependency = JobFence();
    return true;
}

// ---------------------------------------------------------------------------
// Cloth

void SkinnedMeshRenderer::HandOffToCloth(const SkinMeshInfo& item, bool readBack)
{
    ISkinnedClothPhysics* physics = GetSkinnedClothPhysics();
    if (m_Cloth == nullptr || physics == nullptr || item.outVertices == nullptr)
        return;
    uint8_t* vertices = item.outVertices;
    physics->SetUpSkinnedBuffers(*m_Cloth, vertices, item.skinNormals ? vertices + item.normalOffset : nullptr,
                                 item.skinTangents ? vertices + item.tangentOffset : nullptr, item.outStride, readBack);
}

void SkinnedMeshRenderer::UpdateClothData()
{
    if (m_Cloth == nullptr)
        return;
    SkinMeshInfo* item = PrepareSkinCommon(kPrepareNoDeviceBuffer | kPrepareIntoCpuCopy, nullptr);
    if (item == nullptr)
        return;
    DeformSkinnedMesh(*item);
    HandOffToCloth(*item, true);
    SkinMeshInfo::Deallocate(item);
}

void SkinnedMeshRenderer::UploadCloths(const dynamic_array<SkinnedMeshRenderer*>& renderers)
{
    ISkinnedClothPhysics* physics = GetSkinnedClothPhysics();
    GfxDevice* device = GetUncheckedGfxDevice();
    for (SkinnedMeshRenderer* renderer : renderers)
    {
        if (renderer == nullptr || renderer->m_SkinnedVertices.empty())
            continue;
        if (device != nullptr && renderer->m_SkinnedVertexBuffer != nullptr)
        {
            // The copy never shrinks, the buffer follows the current mesh: after a
            // switch to a smaller mesh only what the buffer holds is copied.
            const size_t bytes = std::min(renderer->m_SkinnedVertices.size(), renderer->m_SkinnedBufferSize);
            if (void* mapped = bytes != 0 ? device->BeginWriteVertices(renderer->m_SkinnedVertexBuffer, 0, bytes) : nullptr)
            {
                memcpy(mapped, renderer->m_SkinnedVertices.data(), bytes);
                device->EndWriteVertices(renderer->m_SkinnedVertexBuffer, bytes);
            }
        }
        if (renderer->m_Cloth != nullptr && physics != nullptr)
            TransformAABB(physics->GetWorldBounds(*renderer->m_Cloth), renderer->GetActualRootBone().GetWorldToLocalMatrix(), renderer->m_AABB);
        renderer->m_DirtyAABB = false;
        renderer->BoundsChanged();
    }
}

// ---------------------------------------------------------------------------
// The frame

void SkinnedMeshRenderer::UpdateAllSkinnedMeshes(UpdateType type, dynamic_array<SkinnedMeshRenderer*>* output)
{
    if (output != nullptr)
        output->clear();
    ActiveList& active = ActiveSkinnedMeshes();
    size_t activeCount = 0;
    for (ActiveNode* node = active.front(); node != active.end(); node = node->GetNext())
        ++activeCount;
    if (activeCount == 0)
        return;

    const uint32_t flags = type == kUpdateNoCloth ? kPrepareAllowGPU : kPrepareIntoCpuCopy;
    dynamic_array<SkinnedMeshRenderer*> renderers(kMemTempAlloc);
    dynamic_array<SkinMeshInfo*> items(kMemTempAlloc);
    renderers.reserve(activeCount);
    items.reserve(activeCount);
    // Skin-matrix jobs of animator-driven renderers are collected and start together.
    JobBatchDispatcher dispatcher(kNormalJobPriority, JobBatchDispatcher::kKickManually);
    SkinMeshInfo* lastGPU = nullptr;
    for (ActiveNode* node = active.front(); node != active.end(); node = node->GetNext())
    {
        SkinnedMeshRenderer* renderer = node->GetData();
        if ((renderer->m_Cloth == nullptr) != (type == kUpdateNoCloth))
            continue;
        SkinMeshInfo* item = renderer->PrepareSkin(flags, &dispatcher);
        if (item == nullptr)
            continue;
        if (item->gpuSkinning)
            lastGPU = item;
        renderers.push_back(renderer);
        items.push_back(item);
    }
    dispatcher.KickJobs();

    if (!items.empty() && type == kUpdateCloth)
    {
        // Whatever the hand-off reads of an item is taken before its job may free it.
        struct HandOff
        {
            uint8_t* vertices;
            int32_t stride, normalOffset, tangentOffset;
            bool normals, tangents;
        };
        dynamic_array<JobFence> fences(items.size(), JobFence(), kMemTempAlloc);
        dynamic_array<HandOff> handOffs(kMemTempAlloc);
        handOffs.reserve(items.size());
        for (size_t i = 0; i < items.size(); ++i)
        {
            const SkinMeshInfo& item = *items[i];
            handOffs.push_back({item.outVertices, item.outStride, item.normalOffset, item.tangentOffset, item.skinNormals, item.skinTangents});
            dispatcher.ScheduleJobDependsInternal(fences[i], AsJobFunc(&DeformSkinnedMeshJob), &items[i]->geometryJob, JobFence());
        }
        dispatcher.KickJobs();
        ISkinnedClothPhysics* physics = GetSkinnedClothPhysics();
        for (size_t i = 0; i < items.size(); ++i)
        {
            CompleteFenceInternal(fences[i]);
            const HandOff& h = handOffs[i];
            if (physics != nullptr && renderers[i]->m_Cloth != nullptr && h.vertices != nullptr)
                physics->SetUpSkinnedBuffers(*renderers[i]->m_Cloth, h.vertices, h.normals ? h.vertices + h.normalOffset : nullptr,
                                             h.tangents ? h.vertices + h.tangentOffset : nullptr, h.stride, false);
        }
    }
    else if (!items.empty())
    {
        GfxDevice* device = GetGfxDevice();
        StackOrTempBuffer storage(items.size() * sizeof(GeometryJobInstruction));
        GeometryJobInstruction* instructions = reinterpret_cast<GeometryJobInstruction*>(storage.Data());
        uint32_t count = 0;
        if (device == nullptr || instructions == nullptr)
        {
            for (SkinMeshInfo* item : items)
                SkinMeshInfo::Deallocate(item);
            return;
        }
        // With no worker to hand them to, one geometry job per renderer would
        // only run on this thread later, at its draw or the frame's end, after
        // paying for a job group, a fence slot and a wait each. The kernels
        // then run in this loop instead. Behind the threaded client the real device
        // maps the buffers on its own thread, so the jobs stay there.
        const bool onThisThread = GetJobQueueThreadCount() == 0 && GetUncheckedRealGfxDevice() == device;
        for (size_t i = 0; i < items.size(); ++i)
        {
            if (onThisThread && !items[i]->gpuSkinning)
                renderers[i]->SkinMeshOnThisThread(items[i], *device);
            else
                renderers[i]->SkinMesh(items[i], items[i] == lastGPU, *device, instructions, count);
        }
        if (count != 0)
            device->ScheduleGeometryJobsInternal(&DeformSkinnedMeshJob, instructions, count);
    }
    if (output != nullptr)
        output->assign(renderers.begin(), renderers.end());
}
