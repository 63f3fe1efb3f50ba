// A compute shader asset (class 72): precompiled compute programs for several
// graphics back ends, one variant per renderer and GL level, each listing its
// kernels with the resources they read and write and the constant buffers whose
// parameters scripts set by name.
//
// Loading builds the runtime data from the variant chosen for the current
// device: one device program per kernel, the device constant buffers, and per
// kernel fixed tables of bindings that a dispatch hands to the device as they
// are. Scripts set values (copied into one contiguous constant-buffer byte array,
// uploaded at dispatch when dirty), textures and buffers by property name, then
// dispatch a kernel. Main thread only; device work goes through GetGfxDevice, so
// with threaded rendering it is recorded for the render thread.
//
// The tables have 16 slots: the runtime data of a variant with more than 16
// constant buffers, a kernel with more than 16 entries of one resource kind, or
// negative sizes and offsets is refused with an error (its kernels do not run).
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Shading/ComputeShaderRecords.h"

struct ComputeShaderVariant
{
    int32_t targetRenderer = 0;   // GfxDeviceRenderer
    // The GL level the code was built for; compared for renderers 8, 11 and 17 only.
    int32_t targetLevel = 0;
    std::vector<ComputeShaderKernel> kernels;
    std::vector<ComputeShaderCB> constantBuffers;
    // True when the kernels' resource lists are complete as stored (a device may
    // still refresh their bind points); false when the device builds them.
    bool resourcesResolved = false;

    static const char* GetTypeString() { return "ComputeShaderVariant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The bindings of one kernel; slot j of each array belongs to element j of the
// matching kernel list.
struct ComputeShaderKernelState
{
    static constexpr int kSlots = 16;
    // Top bit of an output bind point: the slot holds a texture, not a buffer.
    static constexpr uint32_t kOutputIsTexture = 0x80000000u;

    ComputeProgramHandle program;
    int cbBindPoints[kSlots];              // by the variant's constant-buffer index; -1 when unused
    int textureBindPoints[kSlots];
    TextureID textureIDs[kSlots];
    TextureDimension textureDims[kSlots];
    uint32_t samplers[kSlots];             // sampler << 16 | bind point
    int inBufferBindPoints[kSlots];
    int inBufferSecondaryBindPoints[kSlots];
    ComputeBufferID inBufferIDs[kSlots];
    uint32_t outBindPoints[kSlots];
    int outSecondaryBindPoints[kSlots];
    ComputeBufferID outBufferIDs[kSlots];
    TextureID outTextureIDs[kSlots];
    TextureDimension outTextureDims[kSlots];
    // Loose parameters (outside any constant buffer) the device reports.
    std::vector<ComputeShaderParam> uniforms;

    ComputeShaderKernelState();
};

class ComputeShader : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(ComputeShader, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int kMaxConstantBuffers = ComputeShaderKernelState::kSlots;
    static constexpr int kMaxKernelResources = ComputeShaderKernelState::kSlots;
    // Renderer 21 (one past the last real one) with level 0 stands for the current device.
    static constexpr GfxDeviceRenderer kCurrentDeviceRenderer = kGfxRendererCount;

    ComputeShader(MemLabelId label, ObjectCreationMode mode);
    ~ComputeShader() override;

    // Releases the device objects (the main-thread half of destruction).
    void MainThreadCleanup() override;
    // Rebuilds the runtime data from the variant chosen now.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Device reset: drops the device objects and the runtime data.
    void UnloadFromGfxDevice() override;

    // The position of the variant used for that renderer and level; never fails:
    // when none matches, an empty variant is appended (so a shader without code
    // for the device has no kernels). A position, not a reference, because the
    // append may move the list.
    size_t GetCompatibleVariant(GfxDeviceRenderer renderer, int level);
    const std::vector<ComputeShaderKernel>& GetKernels(GfxDeviceRenderer renderer = kCurrentDeviceRenderer, int level = 0);
    const std::vector<ComputeShaderCB>& GetConstantBuffers(GfxDeviceRenderer renderer = kCurrentDeviceRenderer, int level = 0);
    bool HasStaticallyResolvedResources(GfxDeviceRenderer renderer = kCurrentDeviceRenderer, int level = 0);
    // The stored variants, for building an asset in code.
    std::vector<ComputeShaderVariant>& GetVariants() { return m_Variants; }

    // The first kernel of the current variant with the name, or -1.
    int FindKernel(Rizuzev::FastPropertyName name);
    // Copies the bytes into the named constant-buffer parameter (dropped whole
    // when they do not fit its buffer), or, when no constant buffer has the name,
    // sends them to every kernel's loose parameter of that name at once.
    void SetValueParam(Rizuzev::FastPropertyName name, int byteCount, const void* data);
    // Bind a resource of one kernel by name; an index out of range or a name no
    // entry carries is ignored.
    void SetTextureParam(unsigned kernelIndex, Rizuzev::FastPropertyName name, TextureID texture, TextureDimension dimension);
    void SetBufferParam(unsigned kernelIndex, Rizuzev::FastPropertyName name, ComputeBufferID buffer);
    // Runs one kernel; logs "Platform does not support compute shaders" on a
    // device without compute, ignores an index out of range.
    void DispatchComputeShader(unsigned kernelIndex, int threadGroupsX, int threadGroupsY, int threadGroupsZ);

    void CreateRuntimeData();
    // Both halves, main-thread first.
    void DestroyRuntimeData();
    // Device objects: programs, loose-parameter lists, constant buffers.
    void DestroyRuntimeDataMainThread();
    // Memory only; touches no device object.
    void DestroyRuntimeDataWorkerThread();

    // The runtime data (for the device reset and for tests).
    int GetKernelCount() const { return static_cast<int>(m_KernelStates.size()); }
    const ComputeShaderKernelState& GetKernelState(int kernel) const { return m_KernelStates[kernel]; }
    const dynamic_array<uint8_t>& GetConstantBufferData() const { return m_CBData; }
    uint32_t GetConstantBufferDirtyMask() const { return m_CBDirtyMask; }
    int GetConstantBufferCount() const { return m_CBCount; }
    uint32_t GetConstantBufferOffset(int index) const { return m_CBOffsets[index]; }

    // Every loaded compute shader, before a device goes and once a new one is made.
    static void UnloadAllFromGfxDevice();
    static void CreateAllRuntimeData();

protected:
    void ThreadedCleanup() { DestroyRuntimeDataWorkerThread(); }

private:
    // The variant the runtime data was built from, or null.
    ComputeShaderVariant* RuntimeVariant();

    std::vector<ComputeShaderVariant> m_Variants;

    // Runtime data, rebuilt by CreateRuntimeData.
    std::vector<ComputeShaderKernelState> m_KernelStates;
    int m_RuntimeVariant = -1;
    int m_CBCount = 0;   // constant buffers laid out in m_CBData
    dynamic_array<uint8_t> m_CBData;
    uint32_t m_CBDirtyMask = 0;
    uint32_t m_CBOffsets[kMaxConstantBuffers] = {};
    uint32_t m_CBSizes[kMaxConstantBuffers] = {};
    ConstantBufferHandle m_CBHandles[kMaxConstantBuffers];
};
