/*
 * Records rendering commands as a packed byte stream for later replay, and keeps the lists of
 * buffers attached to each render event. Every Add method that records gets a zeroed record from
 * AppendCommand and fills it field by field in a fixed order, which a reader of the stream has to
 * follow exactly. Engine objects go in as instance IDs, so a recording keeps none of them alive.
 * Buffers are reference counted: the creator starts with one reference, and RenderEventsContext
 * takes another for each attachment.
 */
#include "Runtime/Renderers/CommandBuffers/RenderingCommandBuffer.h"

#include <cstring>
#include <new>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Plugins/NativePlugins.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shading/Material.h"

// Bytes of each command's fixed part, indexed by command kind and without the leading 4-byte kind
// word. Each entry must cover what its Add method writes: DrawMesh has 64 for the matrix, 4 + 4
// for two IDs, 2 + 2 for submesh and pass and 8 for the property counts, which makes 84. A field
// added to a method without changing its entry would run past the space AppendCommand reserved.
const size_t RenderingCommandBuffer::kRecordSizes[kRenderCommandCount] = {12, 84, 92, 92, 12, 112, 32, 28, 32, 4, 8, 20, 68, 16, 4 + sizeof(void*)};

namespace
{
const size_t kInitialCapacity = 256;
const size_t kGrowStep = 8192;
const size_t kPropertyBytes = sizeof(MaterialPropertyBlock::Property);

// Unaligned-safe field writes over a record.
struct RecordWriter
{
    // Next byte to write. Put moves it on by the size of T and checks no bounds, so the type given
    // to Put decides the layout; hence the explicit int32_t and int16_t at the calls.
    char* at;
    template<class T>
    void Put(const T& value)
    {
        std::memcpy(at, &value, sizeof(T));
        at += sizeof(T);
    }
};

size_t AlignUp4(size_t value)
{
    // Rounds up to a multiple of 4: 30 gives 33 & ~3 = 32, and 32 stays 32.
    return (value + 3) & ~size_t(3);
}

int InstanceIDOf(const ::Object* object)
{
    // A null object is recorded as ID 0.
    return object != nullptr ? object->GetInstanceID() : 0;
}

void PutTarget(RecordWriter& writer, const RenderTextureParam& param)
{
    // Three 4-byte words, the 12 bytes that the record sizes count for each target.
    writer.Put<int32_t>(param.instanceID);
    writer.Put<int32_t>(param.type);
    writer.Put<int32_t>(param.nameID);
}
}  // namespace

// --- Lifetime

RenderingCommandBuffer::RenderingCommandBuffer()
    : m_Commands(kInitialCapacity, kGrowStep), m_TempRTs(kMemDynamicArray), m_Name("Unnamed command buffer"), m_RefCount(1)
{
}

RenderingCommandBuffer::~RenderingCommandBuffer() = default;

bool RenderingCommandBuffer::Release()
{
    // fetch_sub returns the count before the subtraction, hence the extra - 1. Exactly one caller
    // sees zero and deletes; after a true result the pointer must not be used again.
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) - 1 != 0)
        return false;
    delete this;
    return true;
}

// --- Recording

char* RenderingCommandBuffer::AppendCommand(RenderCommandType kind, size_t extraBytes)
{
    const size_t start = AlignUp4(m_Commands.m_Used);
    // Kind word, fixed part and variable tail. A DrawMesh without properties in an empty buffer
    // needs 0 + 4 + 84 + 0 = 88 bytes, and its fields start at byte 4.
    const size_t needed = start + 4 + kRecordSizes[kind] + extraBytes;
    if (needed > m_Commands.m_Capacity)
        m_Commands.EnlargeBuffer(m_Commands.m_Used, needed);
    // Still too small means the buffer could not grow. m_Used has not moved yet, so the command is
    // dropped whole and the earlier recording stays readable.
    if (needed > m_Commands.m_Capacity)
        return nullptr;
    // Padding and record start zeroed, so equal recordings are equal bytes.
    std::memset(m_Commands.m_Data + m_Commands.m_Used, 0, needed - m_Commands.m_Used);
    const int32_t kindWord = kind;
    std::memcpy(m_Commands.m_Data + start, &kindWord, 4);
    // The record counts as recorded from here on, before its fields are written, so the caller has
    // to fill it at once.
    m_Commands.m_Used = needed;
    // Points into the buffer's own storage; a later append may enlarge and move that storage, so
    // the pointer must not be kept.
    return m_Commands.m_Data + start + 4;
}

namespace
{
size_t BlockBytes(const MaterialPropertyBlock* properties)
{
    // Null, no properties or no values all mean that no tail is stored.
    if (properties == nullptr || properties->GetPropertyCount() == 0 || properties->GetBufferSize() == 0)
        return 0;
    // This sum reserves the space that AppendPropertyBlock fills, so the two must change together.
    // Two properties with 8 floats take 2 * kPropertyBytes + 32 bytes.
    return properties->GetPropertyCount() * kPropertyBytes + properties->GetBufferSize() * sizeof(float);
}
}  // namespace

void RenderingCommandBuffer::AppendPropertyBlock(char* countsAt, const MaterialPropertyBlock* properties)
{
    const int32_t propertyCount = properties != nullptr ? static_cast<int32_t>(properties->GetPropertyCount()) : 0;
    const int32_t valueCount = properties != nullptr ? static_cast<int32_t>(properties->GetBufferSize()) : 0;
    // countsAt is the last 8 bytes of the fixed part, so after the two counts the writer stands
    // exactly where the tail begins.
    RecordWriter writer{countsAt};
    writer.Put(propertyCount);
    writer.Put(valueCount);
    if (BlockBytes(properties) == 0)
        return;
    // Property descriptions first, then all their floats. Both are copied, so the caller may
    // change or free the block after recording.
    std::memcpy(writer.at, properties->GetPropertiesBegin(), size_t(propertyCount) * kPropertyBytes);
    std::memcpy(writer.at + size_t(propertyCount) * kPropertyBytes, properties->GetBufferBegin(), size_t(valueCount) * sizeof(float));
}

void RenderingCommandBuffer::AddDrawRenderer(Renderer* renderer, Vezod::Material* material, int submesh, int pass)
{
    char* record = AppendCommand(kRenderCommand_DrawRenderer);
    if (record == nullptr)
        return;
    RecordWriter writer{record};
    writer.Put<int32_t>(InstanceIDOf(renderer));
    writer.Put<int32_t>(InstanceIDOf(material));
    // Submesh and pass are narrowed to 16 bits and must lie in -32768..32767; -1 keeps its value.
    writer.Put<int16_t>(static_cast<int16_t>(submesh));
    writer.Put<int16_t>(static_cast<int16_t>(pass));
}

void RenderingCommandBuffer::AddDrawMesh(const Matrix4x4f& matrix, Mesh* mesh, Vezod::Material* material, int submesh, int pass,
                                         const MaterialPropertyBlock* properties)
{
    char* record = AppendCommand(kRenderCommand_DrawMesh, BlockBytes(properties));
    if (record == nullptr)
        return;
    RecordWriter writer{record};
    // Sixteen floats copied in the matrix's own memory order.
    std::memcpy(writer.at, matrix.GetPtr(), 64);
    writer.at += 64;
    writer.Put<int32_t>(InstanceIDOf(mesh));
    writer.Put<int32_t>(InstanceIDOf(material));
    writer.Put<int16_t>(static_cast<int16_t>(submesh));
    writer.Put<int16_t>(static_cast<int16_t>(pass));
    AppendPropertyBlock(writer.at, properties);
}

void RenderingCommandBuffer::AddDrawProcedural(const Matrix4x4f& matrix, Vezod::Material* material, int pass, GfxPrimitiveType topology,
                                               int vertexCount, int instanceCount, const MaterialPropertyBlock* properties)
{
    char* record = AppendCommand(kRenderCommand_DrawProcedural, BlockBytes(properties));
    if (record == nullptr)
        return;
    RecordWriter writer{record};
    std::memcpy(writer.at, matrix.GetPtr(), 64);
    writer.at += 64;
    writer.Put<int32_t>(InstanceIDOf(material));
    // Pass takes a full 32-bit word here, unlike the 16 bits in DrawMesh. Five words, the matrix
    // and the two counts give 64 + 20 + 8 = 92.
    writer.Put<int32_t>(pass);
    writer.Put<int32_t>(topology);
    writer.Put<int32_t>(vertexCount);
    writer.Put<int32_t>(instanceCount);
    AppendPropertyBlock(writer.at, properties);
}

void RenderingCommandBuffer::AddDrawProceduralIndirect(const Matrix4x4f& matrix, Vezod::Material* material, int pass, GfxPrimitiveType topology,
                                                       ComputeBufferID bufferWithArgs, int argsOffset, const MaterialPropertyBlock* properties)
{
    char* record = AppendCommand(kRenderCommand_DrawProceduralIndirect, BlockBytes(properties));
    if (record == nullptr)
        return;
    RecordWriter writer{record};
    std::memcpy(writer.at, matrix.GetPtr(), 64);
    writer.at += 64;
    writer.Put<int32_t>(InstanceIDOf(material));
    writer.Put<int32_t>(pass);
    writer.Put<int32_t>(topology);
    // Only the buffer's ID is recorded, not its contents at this moment. The record has the same
    // size as the direct procedural draw but differs in its last two words.
    writer.Put<uint32_t>(bufferWithArgs.m_ID);
    writer.Put<int32_t>(argsOffset);
    AppendPropertyBlock(writer.at, properties);
}

void RenderingCommandBuffer::AddSetRenderTarget(const RenderTextureParam& target)
{
    char* record = AppendCommand(kRenderCommand_SetRenderTarget);
    if (record == nullptr)
        return;
    RecordWriter writer{record};
    PutTarget(writer, target);
}

void RenderingCommandBuffer::AddSetRenderTarget(int count, const RenderTextureParam* colors, const RenderTextureParam& depth)
{
    // Tested before AppendCommand, so a refused call leaves nothing in the stream.
    if (count < 1 || count > kMaxColorTargets || colors == nullptr)
    {
        ErrorString("Invalid color buffer count for SetRenderTarget");
        return;
    }
    char* record = AppendCommand(kRenderCommand_SetRenderTargetMulti);
    if (record == nullptr)
        return;
    RecordWriter writer{record};
    writer.Put<int32_t>(count);
    // Stored as three arrays, all IDs, then all types, then all name IDs, each at full length
    // whatever the count, so depth has a fixed offset. The 112 bytes are 4 for the count, 96 for
    // the arrays (eight slots each) and 12 for depth. Unused slots get 0, 0 and -1, so colors is
    // never read past count.
    for (int i = 0; i < kMaxColorTargets; ++i)
        writer.Put<int32_t>(i < count ? colors[i].instanceID : 0);
    for (int i = 0; i < kMaxColorTargets; ++i)
        writer.Put<int32_t>(i < count ? colors[i].type : 0);
    for (int i = 0; i < kMaxColorTargets; ++i)
        writer.Put<int32_t>(i < count ? colors[i].nameID : -1);
    PutTarget(writer, depth);
}

void RenderingCommandBuffer::AddBlitRenderTarget(const RenderTextureParam& source, const RenderTextureParam& destination, Vezod::Material* material,
                                                 int pass)
{
    char* record = AppendCommand(kRenderCommand_Blit);
    if (record == nullptr)
        return;
    RecordWriter writer{record};
    PutTarget(writer, source);
    PutTarget(writer, destination);
    writer.Put<int32_t>(InstanceIDOf(material));
    // The fields end at byte 30 of 32; the last two bytes keep the zeros from AppendCommand.
    writer.Put<int16_t>(static_cast<int16_t>(pass));
}

void RenderingCommandBuffer::AddClearRenderTarget(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil)
{
    char* record = AppendCommand(kRenderCommand_ClearRenderTarget);
    if (record == nullptr)
        return;
    RecordWriter writer{record};
    writer.Put(color.r);
    writer.Put(color.g);
    writer.Put(color.b);
    writer.Put(color.a);
    writer.Put(clearFlags);
    writer.Put(depth);
    writer.Put(stencil);
}

void RenderingCommandBuffer::AddGetTempRT(Rizuzev::FastPropertyName name, int width, int height, RenderTextureFormat format,
                                          DepthBufferFormat depthFormat, int filterMode, RenderTextureReadWrite readWrite, int antiAliasing)
{
    char* record = AppendCommand(kRenderCommand_GetTempRT);
    if (record == nullptr)
        return;
    RecordWriter writer{record};
    // Only the request is stored; no texture is created while recording.
    writer.Put<int32_t>(name.index);
    writer.Put<int32_t>(width);
    writer.Put<int32_t>(height);
    writer.Put<int32_t>(format);
    writer.Put<int32_t>(depthFormat);
    writer.Put<int32_t>(filterMode);
    writer.Put<int32_t>(readWrite);
    writer.Put<int32_t>(antiAliasing);
}

void RenderingCommandBuffer::AddReleaseTempRT(Rizuzev::FastPropertyName name)
{
    if (char* record = AppendCommand(kRenderCommand_ReleaseTempRT))
        RecordWriter{record}.Put<int32_t>(name.index);
}

void RenderingCommandBuffer::AddSetGlobalFloat(Rizuzev::FastPropertyName name, float value)
{
    char* record = AppendCommand(kRenderCommand_SetGlobalFloat);
    if (record == nullptr)
        return;
    RecordWriter writer{record};
    writer.Put<int32_t>(name.index);
    writer.Put(value);
}

void RenderingCommandBuffer::AddSetGlobalVector(Rizuzev::FastPropertyName name, const Vector4f& value)
{
    char* record = AppendCommand(kRenderCommand_SetGlobalVector);
    if (record == nullptr)
        return;
    RecordWriter writer{record};
    writer.Put<int32_t>(name.index);
    writer.Put(value.x);
    writer.Put(value.y);
    writer.Put(value.z);
    writer.Put(value.w);
}

void RenderingCommandBuffer::AddSetGlobalMatrix(Rizuzev::FastPropertyName name, const Matrix4x4f& value)
{
    char* record = AppendCommand(kRenderCommand_SetGlobalMatrix);
    if (record == nullptr)
        return;
    RecordWriter writer{record};
    writer.Put<int32_t>(name.index);
    std::memcpy(writer.at, value.GetPtr(), 64);
}

void RenderingCommandBuffer::AddSetGlobalTexture(Rizuzev::FastPropertyName name, const RenderTextureParam& texture)
{
    char* record = AppendCommand(kRenderCommand_SetGlobalTexture);
    if (record == nullptr)
        return;
    RecordWriter writer{record};
    writer.Put<int32_t>(name.index);
    PutTarget(writer, texture);
}

bool RenderingCommandBuffer::AddIssuePluginEvent(RenderPluginCallback callback, int eventID)
{
    // Replay calls the address on the rendering side: only code of a library
    // the player itself loaded as a native plug-in may be named.
    if (!IsAddressInLoadedPlugin(reinterpret_cast<const void*>(callback)))
    {
        ErrorString(Format("CommandBuffer: plug-in event callback %p is not in a loaded native plug-in; refused (%s)",
                           reinterpret_cast<const void*>(callback), m_Name.c_str())
                        .c_str());
        return false;
    }
    char* record = AppendCommand(kRenderCommand_IssuePluginEvent);
    if (record == nullptr)
        return false;
    RecordWriter writer{record};
    // Records are aligned to 4 bytes only, while a pointer may need 8, so a reader has to copy the
    // address out as well instead of dereferencing in place.
    writer.Put(callback);
    writer.Put<int32_t>(eventID);
    return true;
}

// --- Temporaries and targets

int RenderingCommandBuffer::FindTempRTIndex(Rizuzev::FastPropertyName name) const
{
    // A linear search by name index; the first match wins.
    for (size_t i = 0; i < m_TempRTs.size(); ++i)
        if (m_TempRTs[i].name.index == name.index)
            return static_cast<int>(i);
    return -1;
}

RenderTexture* RenderingCommandBuffer::FindTempRT(Rizuzev::FastPropertyName name) const
{
    const int index = FindTempRTIndex(name);
    // Null stands both for an unknown name and for an entry without a texture.
    return index >= 0 ? m_TempRTs[size_t(index)].texture : nullptr;
}

void RenderingCommandBuffer::ReleaseTempRTs()
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    for (TempRTEntry& entry : m_TempRTs)
        if (entry.texture != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(entry.texture);
    // Emptied so that FindTempRT no longer hands out textures that went back to the pool, and a
    // second call has nothing to release twice.
    m_TempRTs.clear_dealloc();
}

// --- Render events

RenderEventsContext::RenderEventsContext(int eventCount) : m_EventCount(eventCount > 0 ? eventCount : 0)
{
    // Raw memory, because each list is then constructed in place with its memory label. With zero
    // events there is still room for one list, so the pointer is never null.
    m_EventBuffers = static_cast<dynamic_array<RenderingCommandBuffer*>*>(
        ::operator new(sizeof(dynamic_array<RenderingCommandBuffer*>) * size_t(m_EventCount > 0 ? m_EventCount : 1)));
    for (int i = 0; i < m_EventCount; ++i)
        new (&m_EventBuffers[i]) dynamic_array<RenderingCommandBuffer*>(kMemDynamicArray);
}

RenderEventsContext::~RenderEventsContext()
{
    // Lists built by placement new need explicit destructor calls before their raw memory is
    // freed.
    for (int i = 0; i < m_EventCount; ++i)
        m_EventBuffers[i].~dynamic_array<RenderingCommandBuffer*>();
    ::operator delete(m_EventBuffers);
}

bool RenderEventsContext::CheckEvent(int event) const
{
    if (event >= 0 && event < m_EventCount)
        return true;
    ErrorString(Format("CommandBuffer: render event %d is out of range (0..%d)", event, m_EventCount - 1).c_str());
    return false;
}

bool RenderEventsContext::AddCommandBuffer(int event, RenderingCommandBuffer* buffer)
{
    if (!CheckEvent(event))
        return false;
    if (buffer == nullptr)
    {
        ErrorString("CommandBuffer: a null or released command buffer cannot be attached");
        return false;
    }
    // One reference per attachment: a buffer added twice to an event is listed twice and holds two
    // references. The caller keeps its own.
    buffer->AddRef();
    m_EventBuffers[event].push_back(buffer);
    return true;
}

bool RenderEventsContext::RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer)
{
    if (!CheckEvent(event))
        return false;
    if (buffer == nullptr)
    {
        ErrorString("CommandBuffer: a null or released command buffer cannot be removed");
        return false;
    }
    dynamic_array<RenderingCommandBuffer*>& list = m_EventBuffers[event];
    // Compacts in place and keeps the order of the rest. Removing A from [A, B, A, C] leaves [B,
    // C] with kept = 2 and dropped = 2, so two references are released. A buffer that is not in
    // the list still gives true.
    size_t kept = 0;
    int dropped = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i] == buffer)
            ++dropped;
        else
            list[kept++] = list[i];
    }
    list.resize_uninitialized(kept);
    // Released after the list is consistent, as the last release frees the buffer.
    for (int i = 0; i < dropped; ++i)
        buffer->Release();
    return true;
}

bool RenderEventsContext::RemoveCommandBuffers(int event)
{
    if (!CheckEvent(event))
        return false;
    dynamic_array<RenderingCommandBuffer*> list(kMemDynamicArray);
    // The event's list is already empty when the first Release runs, so no buffer freed here can
    // still be reached through it.
    list.swap(m_EventBuffers[event]);
    for (RenderingCommandBuffer* buffer : list)
        buffer->Release();
    return true;
}

void RenderEventsContext::RemoveAllCommandBuffers()
{
    for (int event = 0; event < m_EventCount; ++event)
        RemoveCommandBuffers(event);
}

const dynamic_array<RenderingCommandBuffer*>& RenderEventsContext::GetCommandBuffers(int event) const
{
    // An event out of range yields this shared empty list after the error, so callers can loop
    // over the result without a test.
    static const dynamic_array<RenderingCommandBuffer*> s_Empty(kMemDynamicArray);
    if (!CheckEvent(event))
        return s_Empty;
    // The live list, not a copy: attaching or removing buffers at this event while looping over it
    // would invalidate the loop.
    return m_EventBuffers[event];
}

int RenderEventsContext::GetCommandBufferCount() const
{
    int count = 0;
    for (int event = 0; event < m_EventCount; ++event)
        count += static_cast<int>(m_EventBuffers[event].size());
    return count;
}

void RenderEventsContext::ReleaseTempRTs()
{
    for (int event = 0; event < m_EventCount; ++event)
        for (RenderingCommandBuffer* buffer : m_EventBuffers[event])
            buffer->ReleaseTempRTs();
}
