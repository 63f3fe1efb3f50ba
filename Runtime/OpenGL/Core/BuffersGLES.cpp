/*
 * Recycles GL buffer objects through a frame-counted pool and builds the vertex and index buffers
 * on top of it. A released DataBufferGLES waits in the pending list or goes straight to the free
 * map of its usage, from which AcquireBuffer serves later requests. The manager's frame counter is
 * the shared clock: buffers stamp it when they are rendered, updated or recreated, and the
 * resulting ages decide reuse and deletion. AdvanceFrame therefore has to run once per frame, and
 * drawing code has to call RecordRender, or the ages mean nothing. GL storage is made lazily, at
 * the first upload, mapping or explicit request.
 */
#include "Runtime/OpenGL/Core/BuffersGLES.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/ApiGLES.h"
#include "Runtime/OpenGL/Core/GLESConstants.h"

namespace
{
    // Created by the first GetBufferManagerGLES call.
    BufferManagerGLES* gBufferManager = nullptr;

    // 1/6000 in single precision: a buffer's size adds up to 50 frames of age to its pruning score.
    constexpr float kSizeScore = 0.00016666666f;
    // Caps the size term at about 300,000 bytes, so that size alone never reaches kPruneScore.
    constexpr float kMaxSizeScore = 50.0f;

    // The parameters are 64-bit so that adding two int values cannot overflow before the
    // comparison.
    bool BufferRangeInside(int64_t offset, int64_t size, int64_t total) { return offset >= 0 && size >= 0 && offset + size <= total; }
}

// ---- DataBufferGLES ----

DataBufferGLES::DataBufferGLES(BufferManagerGLES& manager, int size, BufferUsage usage)
    : m_Manager(manager), m_Size(size), m_Usage(usage), m_GLUsage(mapBufferUsageToGLUsage(usage))
{
}

// A disowned buffer, or one that never got storage, has name 0 and leaves GL alone.
DataBufferGLES::~DataBufferGLES()
{
    if (m_Buffer != 0 && gGL)
        gGL->DeleteBuffer(m_Buffer);
}

GLenum DataBufferGLES::mapBufferUsageToGLUsage(BufferUsage usage)
{
    switch (usage)
    {
    case kStaticVertex: case kStaticIndex: case kUnused: return glconst::STATIC_DRAW;
    case kStreamVertex: return glconst::STREAM_DRAW;
    default: return glconst::DYNAMIC_DRAW;
    }
}

// Chooses the binding point for uploads and mappings, not for drawing. The copy-write target is
// preferred because no draw reads it, whereas the element array binding belongs to the bound
// vertex array object. Without copy buffers, index data falls back to the element array target and
// the other usages to the array target. InitCaps turns on useRealBufferTargets for Mali renderers.
gl::BufferTarget DataBufferGLES::translateToBufferTarget(BufferUsage usage)
{
    const GraphicsCapsGLES& caps = gGraphicsCaps.gles;
    const gl::BufferTarget copyRule = caps.hasCopyBuffer ? gl::kCopyWriteBuffer : gl::kArrayBuffer;
    switch (usage)
    {
    case kStaticVertex: case kDynamicVertex: return caps.useRealBufferTargets ? gl::kArrayBuffer : copyRule;
    case kStaticIndex: case kDynamicIndex:
        return caps.useRealBufferTargets ? gl::kElementArrayBuffer : (caps.hasCopyBuffer ? gl::kCopyWriteBuffer : gl::kElementArrayBuffer);
    case kStreamVertex: case kUnused: case kUniform: case kComputeBuffer: case kComputeCounter: return copyRule;
    default:
        printf_console("ERROR: Invalid DataBufferGLES usage: %d\n", static_cast<int>(usage));
        return static_cast<gl::BufferTarget>(kInvalidTarget);
    }
}

gl::BufferTarget DataBufferGLES::Target() const { return translateToBufferTarget(m_Usage); }

// The caller gives up the pointer here: the pool may hand the buffer to someone else or delete it.
void DataBufferGLES::Release() { m_Manager.ReleaseBuffer(this); }

void DataBufferGLES::RecordRecreate(int size)
{
    m_Size = size;
    m_RecreateFrame = m_Manager.GetFrame();
    m_StorageMade = true;
}

// Grows but never shrinks. When it does allocate, the old contents are lost.
void DataBufferGLES::EnsureStorage(int size)
{
    if (m_StorageMade && m_Size >= size)
        return;
    RecreateStorage(size);
}

// Null data allocates storage whose contents are undefined until written.
void DataBufferGLES::RecreateStorage(int size) { RecreateWithData(size, nullptr); }

void DataBufferGLES::RecreateWithData(int size, const void* data)
{
    if (m_Buffer != 0)
        gGL->RecreateBuffer(m_Buffer, Target(), size, data, m_GLUsage);
    else
        m_Buffer = gGL->CreateBuffer(Target(), size, data, m_GLUsage);
    RecordRecreate(size);
}

bool DataBufferGLES::Upload(int offset, int size, const void* data)
{
    if (!BufferRangeInside(offset, size, m_Size))
    {
        ErrorString(Format("Buffer write of %d bytes at %d refused: the buffer holds %d", size, offset, m_Size).c_str());
        return false;
    }
    if (!m_StorageMade)
    {
        // A first write that covers the whole buffer allocates and fills in one call. For a
        // 256-byte buffer, writing 256 bytes at 0 takes this path, while 64 bytes at 64 first
        // allocates all 256 and then fills part of them.
        if (offset == 0 && size == m_Size)
        {
            RecreateWithData(size, data);
            return true;
        }
        RecreateStorage(m_Size);
    }
    // Null data makes sure that storage exists and stamps the update frame, but writes nothing.
    if (data != nullptr)
        gGL->UploadBufferSubData(m_Buffer, Target(), offset, size, data);
    m_UpdateFrame = m_Manager.GetFrame();
    return true;
}

void* DataBufferGLES::Map(int offset, int size, GLbitfield access)
{
    if (!BufferRangeInside(offset, size, m_Size))
    {
        ErrorString(Format("Buffer mapping of %d bytes at %d refused: the buffer holds %d", size, offset, m_Size).c_str());
        return nullptr;
    }
    if (!m_StorageMade)
        RecreateStorage(m_Size);
    m_ReadOnlyMap = (access & glconst::MAP_READ_BIT) && !(access & glconst::MAP_WRITE_BIT);
    return gGL->MapBuffer(m_Buffer, Target(), offset, size, access);
}

// Flushing a part is possible only for range mappings. GL counts the offset from the start of the
// mapped range, not from the start of the buffer.
void DataBufferGLES::FlushMappedRange(int offset, int size)
{
    if (gGraphicsCaps.gles.hasMapBufferRange)
        gGL->FlushBuffer(m_Buffer, Target(), offset, size);
}

void DataBufferGLES::Unmap() { gGL->UnmapBuffer(m_Buffer, Target()); }

// Storage is ensured for the destination alone, so the source must already have its own. The
// ranges are not checked here.
void DataBufferGLES::CopySubData(const DataBufferGLES& source, int sourceOffset, int destinationOffset, int size)
{
    EnsureStorage(m_Size);
    gGL->CopyBufferSubData(source.m_Buffer, m_Buffer, sourceOffset, destinationOffset, size);
}

void DataBufferGLES::RecordRender() { m_RenderFrame = m_Manager.GetFrame(); }
void DataBufferGLES::RecordUpdate() { m_UpdateFrame = m_Manager.GetFrame(); }
// Unsigned subtraction stays right when the counter wraps: frame 2 minus frame 0xFFFFFFFE is 4. A
// buffer that was never rendered has stamp 0, so its age equals the frame number and it counts as
// recently used during frames 0 to 3.
uint32_t DataBufferGLES::GetRenderAge() const { return m_Manager.GetFrame() - m_RenderFrame; }
int32_t DataBufferGLES::GetRecreateAge() const { return static_cast<int32_t>(m_Manager.GetFrame() - m_RecreateFrame); }
int32_t DataBufferGLES::GetUpdateAge() const { return static_cast<int32_t>(m_Manager.GetFrame() - m_UpdateFrame); }

// A buffer rendered in frame 10 answers true through frame 13 and false from frame 14 on.
bool BufferUpdateCausesStallGLES(const DataBufferGLES* buffer) { return buffer->GetRenderAge() < BufferManagerGLES::kHoldBackFrames; }

// ---- BufferManagerGLES ----

BufferManagerGLES::~BufferManagerGLES() { Clear(); }

// Takes the smallest free buffer that fits, which the caller then holds until it calls Release. A
// request for 100 bytes accepts sizes 100 to 199. The doubling is done in 64 bits so that it
// cannot overflow, and a request for 0 bytes always gets a new buffer. A recycled buffer keeps its
// own larger size and its old contents.
DataBufferGLES* BufferManagerGLES::AcquireBuffer(int size, DataBufferGLES::BufferUsage usage)
{
    if (usage >= 0 && usage < DataBufferGLES::kBufferUsageCount)
    {
        auto& pool = m_Free[usage];
        auto found = pool.lower_bound(size);
        if (found != pool.end() && static_cast<int64_t>(found->first) < 2 * static_cast<int64_t>(size))
        {
            DataBufferGLES* buffer = found->second;
            pool.erase(found);
            return buffer;
        }
    }
    return VEZOD_NEW(DataBufferGLES, kMemGfxDevice)(*this, size, usage);
}

// Files the buffer under its current size, so that size must not change while it sits in the map.
// A usage without a pool cannot be recycled and the buffer is deleted.
void BufferManagerGLES::InsertIntoLive(DataBufferGLES* buffer)
{
    const int usage = buffer->GetUsage();
    if (usage < 0 || usage >= DataBufferGLES::kBufferUsageCount)
    {
        VEZOD_DELETE(buffer, kMemGfxDevice);
        return;
    }
    m_Free[usage].emplace(buffer->GetSize(), buffer);
}

void BufferManagerGLES::ReleaseBuffer(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    if (buffer->GetRenderAge() >= kHoldBackFrames)
        InsertIntoLive(buffer);
    else
        m_Pending.push_back(buffer);
}

void BufferManagerGLES::UpdateLiveSetFromPending()
{
    for (size_t i = 0; i < m_Pending.size();)
    {
        // The last entry fills the gap, so i stays put and the moved entry is tested next. The
        // order of the list is not kept.
        if (m_Pending[i]->GetRenderAge() >= kHoldBackFrames)
        {
            InsertIntoLive(m_Pending[i]);
            m_Pending[i] = m_Pending.back();
            m_Pending.pop_back();
        }
        else
            ++i;
    }
}

void BufferManagerGLES::PruneFreeBuffers()
{
    for (auto& pool : m_Free)
    {
        for (auto it = pool.begin(); it != pool.end();)
        {
            DataBufferGLES* buffer = it->second;
            // Size and idle time add up. A tiny buffer goes at an age of about 59 frames, one of
            // 30,000 bytes scores 5 and goes at 54, and one far above 300,000 bytes scores 50 and
            // goes at 9. The real deletion waits for the next pruning frame.
            const float score = std::min(static_cast<float>(buffer->GetSize()) * kSizeScore, kMaxSizeScore) + static_cast<float>(buffer->GetRenderAge());
            if (score >= kPruneScore)
            {
                VEZOD_DELETE(buffer, kMemGfxDevice);
                it = pool.erase(it);
            }
            else
                ++it;
        }
    }
}

void BufferManagerGLES::AdvanceFrame()
{
    // The counter moves first so that the ages below already include the new frame.
    ++m_Frame;
    UpdateLiveSetFromPending();
    if (m_Frame % kPruneInterval == 0)
        PruneFreeBuffers();
}

// Covers the pending and free buffers alone. Buffers still held by their users keep a reference to
// this manager, so they must be released before it is destroyed.
void BufferManagerGLES::Clear()
{
    for (DataBufferGLES*& buffer : m_Pending)
        VEZOD_DELETE(buffer, kMemGfxDevice);
    m_Pending.clear();
    for (auto& pool : m_Free)
    {
        for (auto& entry : pool)
            VEZOD_DELETE(entry.second, kMemGfxDevice);
        pool.clear();
    }
}

void BufferManagerGLES::InvalidateAll()
{
    // Disowning has to come before Clear: the destructors then see name 0 and do not delete names
    // the context no longer owns.
    for (DataBufferGLES* buffer : m_Pending)
        buffer->Disown();
    for (auto& pool : m_Free)
        for (auto& entry : pool)
            entry.second->Disown();
    Clear();
}

// Counts pending buffers as well, unlike GetFreeCount.
int64_t BufferManagerGLES::GetTotalFreeSize() const
{
    int64_t total = 0;
    for (const DataBufferGLES* buffer : m_Pending)
        total += buffer->GetSize();
    for (const auto& pool : m_Free)
        for (const auto& entry : pool)
            total += entry.second->GetSize();
    return total;
}

size_t BufferManagerGLES::GetFreeCount() const
{
    size_t count = 0;
    for (const auto& pool : m_Free)
        count += pool.size();
    return count;
}

BufferManagerGLES* GetBufferManagerGLES()
{
    if (gBufferManager == nullptr)
        gBufferManager = VEZOD_NEW(BufferManagerGLES, kMemGfxDevice)();
    return gBufferManager;
}

void ReleaseBufferManagerGLES()
{
    if (gBufferManager)
        VEZOD_DELETE(gBufferManager, kMemGfxDevice);
}

// ---- DrawBufferGLES ----

template<class Base, class Mapper>
DrawBufferGLES<Base, Mapper>::DrawBufferGLES() : m_Usage(Mapper::Map(kGfxBufferModeImmutable))
{
}

// The data buffer goes back to the pool instead of being deleted, since the GPU may still be
// reading it.
template<class Base, class Mapper>
DrawBufferGLES<Base, Mapper>::~DrawBufferGLES()
{
    if (m_DataBuffer)
        m_DataBuffer->Release();
}

// Leaves m_DataBuffer large enough and not rendered from within the hold-back time. If the present
// buffer fails either test it is exchanged, and its contents are not carried over. Stream buffers
// get GL storage here; the other usages get it at their first Upload or Map.
template<class Base, class Mapper>
void DrawBufferGLES<Base, Mapper>::EnsureBuffer(size_t size)
{
    const int bytes = static_cast<int>(std::min<size_t>(size, 0x7FFFFFFF));
    if (m_DataBuffer)
    {
        if (m_DataBuffer->GetSize() < bytes || BufferUpdateCausesStallGLES(m_DataBuffer))
        {
            m_DataBuffer->Release();
            m_DataBuffer = nullptr;
        }
        else
        {
            if (m_Usage == DataBufferGLES::kStreamVertex)
                m_DataBuffer->EnsureStorage(bytes);
            return;
        }
    }
    m_DataBuffer = GetBufferManagerGLES()->AcquireBuffer(bytes, m_Usage);
    if (m_Usage == DataBufferGLES::kStreamVertex)
        m_DataBuffer->EnsureStorage(bytes);
}

template<class Base, class Mapper>
void DrawBufferGLES<Base, Mapper>::Update(GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data)
{
    this->SetLabel(label);
    if (mode != m_Mode)
    {
        // The usage selects both the pool and the GL usage hint, so a buffer of the old mode
        // cannot be kept.
        m_Mode = mode;
        m_Usage = Mapper::Map(mode);
        if (m_DataBuffer)
        {
            m_DataBuffer->Release();
            m_DataBuffer = nullptr;
        }
    }
    this->SetBufferSize(size);
    EnsureBuffer(size);
    if (size > 0)
        m_DataBuffer->Upload(0, static_cast<int>(size), data);
}

template<class Base, class Mapper>
void* DrawBufferGLES<Base, Mapper>::BeginWrite(size_t offset, size_t size)
{
    const size_t total = this->GetBufferSize();
    // Zero asks for the whole buffer, which fits only at offset 0: with a 64-byte buffer, offset
    // 16 and size 0 become 64 bytes against 48 remaining and are refused.
    if (size == 0)
        size = total;
    // Comparing with total - offset avoids the overflow that offset + size could have.
    if (offset > total || size > total - offset)
    {
        ErrorString(Format("Buffer write of %zu bytes at %zu refused: the buffer holds %zu", size, offset, total).c_str());
        return nullptr;
    }
    m_Mapped = gGraphicsCaps.gles.hasMapBufferRange;
    m_WriteOffset = offset;
    m_WriteSize = size;
    if (m_Mapped)
    {
        // The mapped range lies at the offset: the buffer must reach its end, not just hold size bytes.
        EnsureBuffer(offset + size);
        void* pointer = m_DataBuffer->Map(static_cast<int>(offset), static_cast<int>(size),
                                          glconst::MAP_WRITE_BIT | glconst::MAP_INVALIDATE_BUFFER_BIT | glconst::MAP_FLUSH_EXPLICIT_BIT);
        // With the flag cleared, EndWrite will not flush or unmap a range that was never mapped.
        if (pointer == nullptr)
            m_Mapped = false;
        return pointer;
    }
    // Staging mirrors the whole buffer, so the same offset is valid in both.
    if (m_Staging.size() < total)
        m_Staging.resize(total);
    return m_Staging.data() + offset;
}

template<class Base, class Mapper>
void DrawBufferGLES<Base, Mapper>::EndWrite(size_t bytesWritten)
{
    // Never more than was asked for: the rest was not written.
    bytesWritten = std::min(bytesWritten, m_WriteSize);
    if (m_Mapped)
    {
        // Offset 0 is the start of the mapped range, which already lies at m_WriteOffset.
        m_DataBuffer->FlushMappedRange(0, static_cast<int>(bytesWritten));
        m_DataBuffer->Unmap();
        m_Mapped = false;
        return;
    }
    if (m_Staging.size() < m_WriteOffset + bytesWritten)
        return;
    EnsureBuffer(m_WriteOffset + bytesWritten);
    m_DataBuffer->Upload(static_cast<int>(m_WriteOffset), static_cast<int>(bytesWritten), m_Staging.data() + m_WriteOffset);
    // Immutable buffers give their staging memory back after the upload; other modes keep it for
    // the next write.
    if (m_Mode == kGfxBufferModeImmutable)
    {
        m_Staging.clear();
        m_Staging.shrink_to_fit();
    }
}

// The member templates are defined in this source file, so these two instantiations are what other
// files link against.
template class DrawBufferGLES<VertexBuffer, VertexBufferUsageMapperGLES>;
template class DrawBufferGLES<IndexBuffer, IndexBufferUsageMapperGLES>;

VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelsInfo& channels)
{
    return VEZOD_NEW(VertexDeclarationGLES, kMemGfxDevice)(channels);
}

void VertexDeclarationCacheGLES::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    if (declaration == nullptr)
        return;
    // The cast is unchecked: the declaration must come from CreateVertexDeclaration.
    VertexDeclarationGLES* typed = static_cast<VertexDeclarationGLES*>(declaration);
    VEZOD_DELETE(typed, kMemGfxDevice);
}
