// GL buffer objects of the GL core device, from one process-wide pool: a
// buffer the engine is done with goes back to the pool, waits there until the
// GPU can no longer be reading it (four frames after its last use in
// rendering), and is handed out again to the next request of the same usage
// and a similar size; buffers unused too long are deleted, big ones sooner.
// The four-frame hold-back replaces GL synchronisation: a buffer drawn from
// in the last three frames is never written from the CPU.
//
// On top of the pool: the device's vertex and index buffers (mapped where
// buffer ranges can be mapped, staged in CPU memory otherwise), its vertex
// declarations and GPU skin pose buffers. Render thread only; no locks.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/GraphicsDevice/Caches/VertexDeclarationCache.h"
#include "Runtime/GraphicsDevice/Device/GPUSkinPoseBuffer.h"
#include "Runtime/GraphicsDevice/Device/GfxBuffer.h"
#include "Runtime/GraphicsDevice/Device/VertexDeclaration.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"
#include "Runtime/OpenGL/Core/GLESEnums.h"
#include "Runtime/OpenGL/Core/GLESTypes.h"

class BufferManagerGLES;

class DataBufferGLES
{
public:
    enum BufferUsage : int32_t
    {
        kStaticVertex = 0,
        kDynamicVertex = 1,
        kStreamVertex = 2,
        kStaticIndex = 3,
        kDynamicIndex = 4,
        kUnused = 5,
        kUniform = 6,
        kComputeBuffer = 7,
        kComputeCounter = 8,
        kBufferUsageCount = 9
    };
    // The value an invalid usage binds to.
    static constexpr uint32_t kInvalidTarget = 0xDEADDEAD;

    DataBufferGLES(BufferManagerGLES& manager, int size, BufferUsage usage);
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    static GLenum mapBufferUsageToGLUsage(BufferUsage usage);
    // The binding target of the usage (an invalid usage answers kInvalidTarget, with a console line).
    static gl::BufferTarget translateToBufferTarget(BufferUsage usage);

    // Back to the pool.
    void Release();
    // Forgets the GL name without deleting it (the context lost its objects).
    void Disown() { m_Buffer = 0; }

    void EnsureStorage(int size);
    void RecreateStorage(int size);
    void RecreateWithData(int size, const void* data);
    // Writes bytes; false (with an error, nothing written) for a range outside the buffer.
    bool Upload(int offset, int size, const void* data);
    // Null (with an error) for a range outside the buffer.
    void* Map(int offset, int size, GLbitfield access);
    void FlushMappedRange(int offset, int size);
    void Unmap();
    void CopySubData(const DataBufferGLES& source, int sourceOffset, int destinationOffset, int size);

    void RecordRender();
    void RecordUpdate();
    uint32_t GetRenderAge() const;
    int32_t GetRecreateAge() const;
    int32_t GetUpdateAge() const;

    GLuint GetBuffer() const { return m_Buffer; }
    int GetSize() const { return m_Size; }
    BufferUsage GetUsage() const { return m_Usage; }
    bool HasStorage() const { return m_StorageMade; }
    bool IsReadOnlyMapped() const { return m_ReadOnlyMap; }
    BufferManagerGLES& GetManager() const { return m_Manager; }

private:
    friend class BufferManagerGLES;
    void RecordRecreate(int size);
    gl::BufferTarget Target() const;

    BufferManagerGLES& m_Manager;
    GLuint m_Buffer = 0;
    int32_t m_Size;
    BufferUsage m_Usage;
    GLenum m_GLUsage;
    bool m_StorageMade = false;
    bool m_ReadOnlyMap = false;
    uint32_t m_RecreateFrame = 0;
    uint32_t m_UpdateFrame = 0;
    uint32_t m_RenderFrame = 0;
};

class BufferManagerGLES
{
public:
    // Frames a buffer is held back after its last rendering use.
    static constexpr uint32_t kHoldBackFrames = 4;
    static constexpr uint32_t kPruneInterval = 10;
    static constexpr float kPruneScore = 59.0f;

    BufferManagerGLES() = default;
    ~BufferManagerGLES();
    BufferManagerGLES(const BufferManagerGLES&) = delete;
    BufferManagerGLES& operator=(const BufferManagerGLES&) = delete;

    // A free buffer of the usage at least as large and less than twice as
    // large, else a new one (no GL storage yet).
    DataBufferGLES* AcquireBuffer(int size, DataBufferGLES::BufferUsage usage);
    void ReleaseBuffer(DataBufferGLES* buffer);
    // Next frame: pending buffers old enough become free; every tenth frame the free ones are pruned.
    void AdvanceFrame();
    // Deletes the GL buffers of every pending and free buffer and frees them.
    void Clear();
    // Frees every pending and free buffer without deleting its GL buffer.
    void InvalidateAll();
    int64_t GetTotalFreeSize() const;

    uint32_t GetFrame() const { return m_Frame; }
    size_t GetPendingCount() const { return m_Pending.size(); }
    size_t GetFreeCount() const;

private:
    void InsertIntoLive(DataBufferGLES* buffer);
    void UpdateLiveSetFromPending();
    void PruneFreeBuffers();

    uint32_t m_Frame = 0;
    std::vector<DataBufferGLES*> m_Pending;
    std::multimap<int32_t, DataBufferGLES*> m_Free[DataBufferGLES::kBufferUsageCount];
};

BufferManagerGLES* GetBufferManagerGLES();
void ReleaseBufferManagerGLES();
// Updating the buffer now could make the CPU wait for the GPU.
bool BufferUpdateCausesStallGLES(const DataBufferGLES* buffer);

struct VertexBufferUsageMapperGLES
{
    static DataBufferGLES::BufferUsage Map(GfxBufferMode mode)
    {
        return mode == kGfxBufferModeImmutable ? DataBufferGLES::kStaticVertex
                                               : (mode == kGfxBufferModeStream ? DataBufferGLES::kStreamVertex : DataBufferGLES::kDynamicVertex);
    }
};

struct IndexBufferUsageMapperGLES
{
    static DataBufferGLES::BufferUsage Map(GfxBufferMode mode)
    {
        return mode == kGfxBufferModeImmutable ? DataBufferGLES::kStaticIndex : DataBufferGLES::kDynamicIndex;
    }
};

// The device's vertex and index buffers.
template<class Base, class Mapper>
class DrawBufferGLES : public Base
{
public:
    DrawBufferGLES();
    ~DrawBufferGLES();

    void Update(GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data);
    // Null (with an error) when offset plus size runs past the buffer.
    void* BeginWrite(size_t offset, size_t size);
    void EndWrite(size_t bytesWritten);
    void EnsureBuffer(size_t size);

    DataBufferGLES* GetDataBuffer() const { return m_DataBuffer; }
    GfxBufferMode GetMode() const { return m_Mode; }
    DataBufferGLES::BufferUsage GetUsage() const { return m_Usage; }
    size_t GetStagingSize() const { return m_Staging.size(); }
    bool IsMapped() const { return m_Mapped; }

private:
    GfxBufferMode m_Mode = kGfxBufferModeImmutable;
    DataBufferGLES* m_DataBuffer = nullptr;
    DataBufferGLES::BufferUsage m_Usage;
    std::vector<uint8_t> m_Staging;
    bool m_Mapped = false;
    size_t m_WriteOffset = 0;
    size_t m_WriteSize = 0;
};

typedef DrawBufferGLES<VertexBuffer, VertexBufferUsageMapperGLES> VertexBufferGLES;
typedef DrawBufferGLES<IndexBuffer, IndexBufferUsageMapperGLES> IndexBufferGLES;

class VertexDeclarationGLES : public VertexDeclaration
{
public:
    explicit VertexDeclarationGLES(const VertexChannelsInfo& channels) : m_Channels(channels) {}
    const VertexChannelsInfo& GetChannels() const { return m_Channels; }

private:
    VertexChannelsInfo m_Channels;
};

class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

class TransformFeedbackSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    int GetBoneCount() const override { return m_BoneCount; }
    ~TransformFeedbackSkinPoseBuffer() override = default;
    void Update(const void*, int boneCount) { m_BoneCount = boneCount; }

private:
    int m_BoneCount = 0;
};
