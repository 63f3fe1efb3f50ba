/*
 * Keeps vertex and index data in GL buffers or system memory and sets the vertex arrays for the
 * legacy device's draws. GLBuffer creates, maps and deletes the storage, while the bind functions
 * compare a request with the DeviceStateGL shadow and skip GL calls that would change nothing.
 * BindDefaultVertexArray turns channel assignments, a declaration and streams into array pointers,
 * then disables arrays the draw does not use. AreDrawRangesInsideBuffers walks the same inputs to
 * test whether a draw's ranges fit. The shadow has to follow GL, so deleting a buffer or changing
 * state elsewhere must reset the matching entries.
 */
#include "Runtime/OpenGL/Legacy/GLBuffersGL.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/OpenGL/Legacy/GLIncludes.h"
#include "Runtime/OpenGL/Legacy/GfxDeviceGL.h"

// ---- GLBuffer ----

template<class BufferBase, uint32_t Target>
GLBuffer<BufferBase, Target>::GLBuffer()
    : m_Mode(kGfxBufferModeImmutable), m_GLBuffer(0), m_SysMemData(kMemGfxDevice), m_MappedOffset(0), m_MappedSize(0), m_WriteDiscard(false)
{
}

// Unmapping comes first because Unmap needs the storage that the next two steps drop. Both kinds
// of storage are cleared, whichever mode the buffer was in.
template<class BufferBase, uint32_t Target>
void GLBuffer<BufferBase, Target>::Release(GfxDeviceGL& device)
{
    if (IsMapped())
        Unmap(device);
    DeleteGLBuffer(device);
    m_SysMemData.clear_dealloc();
}

template<class BufferBase, uint32_t Target>
void GLBuffer<BufferBase, Target>::Bind(GfxDeviceGL& device)
{
    device.ExecWorkaroundBufferBindingTracking();
    if (Target == kGLArrayBufferTarget)
        BindArrayBuffer(&device.GetDeviceStateGL(), m_GLBuffer);
    else
        BindElementArrayBuffer(&device.GetDeviceStateGL(), m_GLBuffer);
}

template<class BufferBase, uint32_t Target>
void GLBuffer<BufferBase, Target>::DeleteGLBuffer(GfxDeviceGL& device)
{
    if (m_GLBuffer == 0)
        return;
    glDeleteBuffersARB(1, &m_GLBuffer);
    // GL can hand a deleted name out again. A shadow entry still holding it would match the new
    // buffer and the needed bind or pointer call would be skipped, so the device is told while
    // m_GLBuffer still has the name.
    device.OnGLBufferDeleted(m_GLBuffer);
    m_GLBuffer = 0;
}

// Rebuilds the storage when the mode or size changes; otherwise overwrites the existing GL buffer
// through Map. Null data with an unchanged mode and size leaves a GL buffer's contents alone.
template<class BufferBase, uint32_t Target>
void GLBuffer<BufferBase, Target>::UpdateBuffer(GfxDeviceGL& device, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data)
{
    if (IsMapped())
        Unmap(device);
    this->SetLabel(label);
    // A system-memory buffer has no GL name, so it takes this branch on every update.
    if (m_GLBuffer == 0 || mode != m_Mode || size != this->GetBufferSize())
    {
        m_Mode = mode;
        this->SetBufferSize(size);
        if (mode == kGfxBufferModeSystemMemory)
            UpdateSysMemBuffer(device, size, data);
        else
            UpdateGLBuffer(device, size, data);
        return;
    }
    if (!data)
        return;
    void* target = Map(device, 0, size);
    if (target)
        memcpy(target, data, size);
    Unmap(device);
}

template<class BufferBase, uint32_t Target>
void GLBuffer<BufferBase, Target>::UpdateSysMemBuffer(GfxDeviceGL& device, size_t size, const void* data)
{
    DeleteGLBuffer(device);
    if (!m_SysMemData.resize_initialized(size, 0))
    {
        ErrorString("Could not allocate system memory for a vertex or index buffer.");
        m_SysMemData.clear_dealloc();
        // UpdateBuffer stored the new size before calling here; it goes back to 0 so that the
        // recorded size does not promise memory that was never obtained.
        this->SetBufferSize(0);
        return;
    }
    if (data && size)
        memcpy(m_SysMemData.data(), data, size);
}

template<class BufferBase, uint32_t Target>
void GLBuffer<BufferBase, Target>::UpdateGLBuffer(GfxDeviceGL& device, size_t size, const void* data)
{
    m_SysMemData.clear_dealloc();
    DeleteGLBuffer(device);
    glGenBuffersARB(1, &m_GLBuffer);
    // glBufferDataARB acts on whatever is bound to Target, so the new name has to be bound before
    // it.
    Bind(device);
    glBufferDataARB(Target, static_cast<GLsizeiptr>(size), data, m_Mode == kGfxBufferModeImmutable ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
    // Set for a changeable buffer created without data. Map then invalidates old contents through
    // separate calls where GL has them, and Unmap flushes the written range explicitly.
    m_WriteDiscard = data == nullptr && m_Mode != kGfxBufferModeImmutable;
}

// Returns a write pointer to the range, or null when there is no storage, the range does not fit
// or GL refuses. An earlier mapping is ended first. Old contents of the range may be discarded, so
// the caller must write every byte it needs there.
template<class BufferBase, uint32_t Target>
void* GLBuffer<BufferBase, Target>::Map(GfxDeviceGL& device, size_t offset, size_t size)
{
    if (!HasStorage())
    {
        printf_console("GL: attempt to use null buffer\n");
        return nullptr;
    }
    if (IsMapped())
        Unmap(device);
    const size_t bufferSize = GetStorageSize();
    // Size 0 means up to the end: offset 60 in a 100-byte buffer becomes 40 bytes. Offset 100
    // leaves 0 and is refused below. Comparing size with bufferSize - offset, once the offset is
    // known to fit, avoids the overflow that offset + size could have.
    if (size == 0 && offset <= bufferSize)
        size = bufferSize - offset;
    // Writers size their ranges from data: a range past the end would let them
    // write outside the buffer's memory.
    if (offset > bufferSize || size > bufferSize - offset || size == 0)
    {
        ErrorString("Buffer range to write lies outside the vertex or index buffer.");
        return nullptr;
    }
    // Recorded before the storage kinds part ways, so a system-memory mapping is tracked as well.
    m_MappedOffset = offset;
    m_MappedSize = size;
    if (IsSystemMemory())
        return m_SysMemData.data() + offset;
    Bind(device);
    const bool whole = offset == 0 && size == bufferSize;
    // This has to precede the map call, because GL rejects invalidating a range that is already
    // mapped.
    if (m_WriteDiscard && gGraphicsCaps.glHasInvalidateSubData)
    {
        if (whole)
            glInvalidateBufferData(m_GLBuffer);
        else
            glInvalidateBufferSubData(m_GLBuffer, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size));
    }
    void* pointer;
    if (gGraphicsCaps.glHasMapBufferRange)
    {
        GLbitfield access = GL_MAP_WRITE_BIT;
        // With explicit flushing, GL takes over just the ranges that are flushed, which Unmap
        // does. Otherwise an invalidate bit lets GL supply fresh memory instead of waiting for
        // draws that still read the old contents.
        if (m_WriteDiscard)
            access |= GL_MAP_FLUSH_EXPLICIT_BIT;
        else
            access |= whole ? GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_INVALIDATE_RANGE_BIT;
        pointer = glMapBufferRange(Target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), access);
    }
    else
    {
        // This call maps the whole buffer, so the offset is added by hand. The null test keeps a
        // failed map from turning into a small non-null address.
        uint8_t* base = static_cast<uint8_t*>(glMapBufferARB(Target, GL_WRITE_ONLY));
        pointer = base ? base + offset : nullptr;
    }
    if (!pointer)
    {
        // Takes back the range recorded above, so a failed map does not leave one behind.
        m_MappedOffset = 0;
        m_MappedSize = 0;
    }
    return pointer;
}

template<class BufferBase, uint32_t Target>
void GLBuffer<BufferBase, Target>::Unmap(GfxDeviceGL& device)
{
    if (!HasStorage())
    {
        printf_console("OPENGL: attempt to use null buffer\n");
        return;
    }
    if (!IsMapped())
        return;
    if (!IsSystemMemory())
    {
        // Another buffer may have been bound since Map, and the flush and unmap calls act on the
        // one bound to Target.
        Bind(device);
        // The flush offset counts from the start of the mapped range, not of the buffer: after
        // mapping 40 bytes at offset 60, the range to flush is 0 to 40.
        if (m_WriteDiscard && gGraphicsCaps.glHasMapBufferRange)
            glFlushMappedBufferRange(Target, 0, static_cast<GLsizeiptr>(m_MappedSize));
        glUnmapBufferARB(Target);
    }
    m_MappedOffset = 0;
    m_MappedSize = 0;
}

// The member templates are defined in this source file, so these two instantiations provide the
// code that other files link to. Another base or target needs its own line here.
template class GLBuffer<IndexBuffer, kGLElementBufferTarget>;
template class GLBuffer<VertexBuffer, kGLArrayBufferTarget>;

// ---- Vertex declarations ----

VertexDeclaration* VertexDeclarationCacheGL::CreateVertexDeclaration(const VertexChannelsInfo& channels)
{
    return VEZOD_NEW(VertexDeclarationGL, kMemGfxDevice)(channels);
}

void VertexDeclarationCacheGL::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    VertexDeclarationGL* typed = static_cast<VertexDeclarationGL*>(declaration);
    VEZOD_DELETE(typed, kMemGfxDevice);
}

uint32_t TranslateVertexFormatGL(uint8_t format)
{
    // Indexed by channel format, so the order must follow that enumeration. A format of
    // kChannelFormatCount or above is read as GL_FLOAT.
    static const GLenum kTranslationTable[kChannelFormatCount] = {GL_FLOAT, GL_HALF_FLOAT, GL_UNSIGNED_BYTE, GL_BYTE, GL_UNSIGNED_INT};
    return format < kChannelFormatCount ? kTranslationTable[format] : GL_FLOAT;
}

// ---- Bindings ----

void BindArrayBuffer(DeviceStateGL* state, uint32_t buffer)
{
    // After an invalidation the shadow holds kUnknownGL, which equals neither 0 nor an ordinary
    // buffer name, so the next request reaches GL.
    if (state->m_BoundArrayBuffer == buffer)
        return;
    glBindBufferARB(GL_ARRAY_BUFFER, buffer);
    state->m_BoundArrayBuffer = buffer;
}

void BindElementArrayBuffer(DeviceStateGL* state, uint32_t buffer)
{
    if (state->m_BoundElementBuffer == buffer)
        return;
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, buffer);
    state->m_BoundElementBuffer = buffer;
}

// Calls GL without consulting the shadow, then marks both bindings unknown instead of 0, so the
// next bind reaches GL even if it asks for 0.
void UnbindVertexBuffersGL(DeviceStateGL* state)
{
    glBindBufferARB(GL_ARRAY_BUFFER, 0);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, 0);
    state->m_BoundArrayBuffer = kUnknownGL;
    state->m_BoundElementBuffer = kUnknownGL;
}

void ActivateTextureUnitGL(DeviceStateGL* state, int unit)
{
    if (state->m_ActiveTextureUnit == unit)
        return;
    glActiveTextureARB(GL_TEXTURE0 + unit);
    state->m_ActiveTextureUnit = unit;
}

namespace
{
    enum : int
    {
        kComponentPosition = 0,
        kComponentColor = 1,
        kComponentNormal = 2,
        kComponentUnused = 3,
        kComponentFirstTexCoord = 4,
        kComponentFirstAttribute = 12
    };

    // Tests a component against the limits in the capabilities. With 16 vertex attributes,
    // components 12 to 27 pass; with 8 texture coordinates, 4 to 11 pass. Component 3 fails, as it
    // has no GL array.
    bool IsComponentAvailable(int component)
    {
        if (component >= kComponentFirstAttribute)
            return component - kComponentFirstAttribute < gGraphicsCaps.glMaxVertexAttribs;
        if (component >= kComponentFirstTexCoord)
            return component - kComponentFirstTexCoord < gGraphicsCaps.maxTexCoords;
        return component != kComponentUnused;
    }

    void DisableComponent(int component)
    {
        switch (component)
        {
        case kComponentPosition: glDisableClientState(GL_VERTEX_ARRAY); break;
        case kComponentColor: glDisableClientState(GL_COLOR_ARRAY); break;
        case kComponentNormal: glDisableClientState(GL_NORMAL_ARRAY); break;
        default:
            if (component >= kComponentFirstAttribute)
                glDisableVertexAttribArrayARB(static_cast<GLuint>(component - kComponentFirstAttribute));
            else
            {
                // The client-state call affects the selected client texture unit. That selection
                // is not in the shadow, so it is set every time.
                glClientActiveTextureARB(GL_TEXTURE0 + (component - kComponentFirstTexCoord));
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            }
            break;
        }
    }

    void EnableComponent(int component)
    {
        switch (component)
        {
        case kComponentPosition: glEnableClientState(GL_VERTEX_ARRAY); break;
        case kComponentColor: glEnableClientState(GL_COLOR_ARRAY); break;
        case kComponentNormal: glEnableClientState(GL_NORMAL_ARRAY); break;
        default:
            // Texture coordinates: the client texture unit was selected when the pointer was set.
            if (component >= kComponentFirstAttribute)
                glEnableVertexAttribArrayARB(static_cast<GLuint>(component - kComponentFirstAttribute));
            else
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            break;
        }
    }

    void SetComponentPointer(int component, const VertexArrayBindingGL& binding, uint8_t format)
    {
        switch (component)
        {
        case kComponentPosition: glVertexPointer(binding.dimension, binding.type, binding.stride, binding.pointer); break;
        case kComponentColor: glColorPointer(binding.dimension, binding.type, binding.stride, binding.pointer); break;
        // glNormalPointer takes no component count: GL reads three per normal, whatever
        // binding.dimension holds.
        case kComponentNormal: glNormalPointer(binding.type, binding.stride, binding.pointer); break;
        default:
            if (component >= kComponentFirstAttribute)
            {
                // Integer channels keep their values; byte channels are colours and
                // normals in 0..1 and -1..1 (float formats ignore the flag).
                const GLboolean normalized = format == kChannelFormatUInt32 ? GL_FALSE : GL_TRUE;
                glVertexAttribPointerARB(static_cast<GLuint>(component - kComponentFirstAttribute), binding.dimension, binding.type, normalized,
                                         binding.stride, binding.pointer);
            }
            else
            {
                glClientActiveTextureARB(GL_TEXTURE0 + (component - kComponentFirstTexCoord));
                glTexCoordPointer(binding.dimension, binding.type, binding.stride, binding.pointer);
            }
            break;
        }
    }
}

// Disables each available array whose bit is not in keepMask, including those in the unknown state
// 0xFF. The binding is reset along with the flag because BindDefaultVertexArray skips a component
// on an equal binding without looking at the flag; a stale binding would leave the array disabled
// in a later draw.
void DisableVertexAttribs(DeviceStateGL* state, uint32_t keepMask)
{
    for (int component = 0; component < kVertexComponentCountGL; ++component)
    {
        if ((keepMask & (1u << component)) || state->m_VertexArrayEnabled[component] == 0 || !IsComponentAvailable(component))
            continue;
        DisableComponent(component);
        state->m_VertexArrayEnabled[component] = 0;
        state->m_VertexArrayBinding[component] = VertexArrayBindingGL();
    }
}

// Marking every flag unknown first makes DisableVertexAttribs issue the disable call even for
// arrays the shadow had as off. The final loop also clears bindings of components that function
// passes over, such as component 3.
void InvalidateVertexAttribGL(DeviceStateGL* state)
{
    for (uint8_t& enabled : state->m_VertexArrayEnabled)
        enabled = 0xFF;
    DisableVertexAttribs(state, 0);
    for (VertexArrayBindingGL& binding : state->m_VertexArrayBinding)
        binding = VertexArrayBindingGL();
}

// The enabled flags stay as they are, since GL's enable state is unaffected by the shadow's reset.
// The next draw finds no equal binding and sets the pointer again. Passing 0 also clears
// system-memory bindings, which are stored with buffer 0.
void ForgetVertexArraysOfBufferGL(DeviceStateGL* state, uint32_t buffer)
{
    for (VertexArrayBindingGL& binding : state->m_VertexArrayBinding)
        if (binding.buffer == buffer)
            binding = VertexArrayBindingGL();
}

// Sets the arrays for one draw, with baseVertex folded into the pointers. Unchanged components
// cost no GL call. A component whose channel, stream or storage is absent stays out of the used
// mask and is disabled at the end; with a null declaration that applies to all of them.
void BindDefaultVertexArray(DeviceStateGL* state, const ChannelAssigns& channels, const VertexDeclarationGL* declaration, const VertexStreamSource* streams,
                            uint32_t baseVertex, int streamCount)
{
    uint32_t remaining = declaration ? channels.GetTargetMap() : 0;
    uint32_t used = 0;
    for (int component = 0; remaining != 0 && component < kVertexComponentCountGL; ++component)
    {
        const uint32_t bit = 1u << component;
        if (!(remaining & bit))
            continue;
        remaining &= ~bit;
        const ShaderChannel source = channels.GetSourceForTarget(static_cast<VertexComponent>(component));
        if (source < 0 || source >= kShaderChannelCount)
            continue;
        const ChannelInfo& channel = declaration->GetChannels().channels[source];
        if (channel.dimension == 0)
        {
            // A mesh without colours drawn with a program that reads colour: constant white.
            if (component == kComponentColor)
                glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            // The colour bit stays out of used, so the array is disabled below and the constant
            // takes effect.
            continue;
        }
        if (channel.stream >= streamCount || (!IsComponentAvailable(component) && component != kComponentUnused))
            continue;
        const VertexStreamSource& stream = streams[channel.stream];
        const GLVertexBuffer* buffer = static_cast<const GLVertexBuffer*>(stream.buffer);
        if (!buffer || !buffer->HasStorage())
            continue;
        used |= bit;
        VertexArrayBindingGL binding;
        binding.buffer = buffer->GetGLBuffer();
        binding.dimension = channel.dimension;
        binding.type = TranslateVertexFormatGL(channel.format);
        binding.stride = static_cast<int32_t>(stream.stride);
        const uint8_t* base = buffer->IsSystemMemory() ? buffer->GetSysMemData() : nullptr;
        // For system memory this is a real address. For a GL buffer the base is null and the
        // result is a byte offset: channel offset 12, stride 32 and baseVertex 100 give 3212.
        binding.pointer = base + channel.offset + static_cast<size_t>(baseVertex) * stream.stride;
        // An equal binding implies the array is already enabled: a reset binding has dimension 0,
        // which cannot match here because such channels were skipped above.
        if (binding == state->m_VertexArrayBinding[component])
            continue;
        state->m_VertexArrayBinding[component] = binding;
        // The pointer calls capture the current GL_ARRAY_BUFFER binding, so it must be set first.
        // Binding 0 makes GL treat the pointer as a client address.
        BindArrayBuffer(state, binding.buffer);
        // The binding is already stored, so the warning comes back when the binding changes, not
        // on each draw.
        if (component == kComponentUnused)
        {
            printf_console("Warning: unspecified texcoord bound\n");
            continue;
        }
        SetComponentPointer(component, binding, channel.format);
        if (state->m_VertexArrayEnabled[component] != 1)
        {
            EnableComponent(component);
            state->m_VertexArrayEnabled[component] = 1;
        }
    }
    DisableVertexAttribs(state, used);
}

// ---- Range checks ----

namespace
{
    // The largest vertex index a range reads (before the base vertex), or false
    // when its indices lie outside the index buffer.
    bool HighestIndex(DeviceStateGL* state, const GLIndexBuffer& indices, const DrawBuffersRange& range, bool readGLIndices, uint64_t& highest)
    {
        const uint64_t begin = range.firstIndexByte;
        const uint64_t bytes = static_cast<uint64_t>(range.indexCount) * 2u;
        // Indices are 2 bytes each: firstIndexByte 12 with 6 indices needs 24 bytes of storage.
        // The sum is done in 64 bits so it cannot wrap. An empty range is still tested for its
        // start.
        if (begin + bytes > indices.GetStorageSize())
            return false;
        highest = 0;
        if (range.indexCount == 0)
            return true;
        const uint16_t* values = nullptr;
        std::vector<uint16_t> readBack;
        // Indices in system memory are read in place. Those in a GL buffer are copied back when
        // the caller asks, which can make GL wait for pending work. Otherwise highest stays 0 and
        // the caller tests the base vertex alone.
        if (indices.IsSystemMemory())
            values = reinterpret_cast<const uint16_t*>(indices.GetSysMemData() + begin);
        else if (readGLIndices)
        {
            readBack.resize(range.indexCount);
            BindElementArrayBuffer(state, indices.GetGLBuffer());
            glGetBufferSubDataARB(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(begin), static_cast<GLsizeiptr>(bytes), readBack.data());
            values = readBack.data();
        }
        else
            return true;
        for (uint32_t i = 0; i < range.indexCount; ++i)
        {
            uint16_t value;
            // The byte offset of the range need not be even, so the value is copied out rather
            // than read through a possibly misaligned pointer.
            memcpy(&value, values + i, sizeof(value));
            highest = std::max<uint64_t>(highest, value);
        }
        return true;
    }
}

// First collects, per stream, how far into a vertex the bound channels read, then tests the
// furthest vertex of each range against that stream's storage. Returns false at the first range
// that does not fit. A null declaration passes, since BindDefaultVertexArray then sets no arrays.
bool AreDrawRangesInsideBuffers(DeviceStateGL* state, const ChannelAssigns& channels, const VertexDeclarationGL* declaration, const VertexStreamSource* streams,
                                int streamCount, const GLIndexBuffer* indexBuffer, const DrawBuffersRange* ranges, int rangeCount)
{
    if (!declaration)
        return true;
    // The end of each stream's vertex that the bound channels read furthest.
    uint64_t channelEnd[4] = {0, 0, 0, 0};
    bool streamUsed[4] = {false, false, false, false};
    bool anySystemMemory = false;
    uint32_t targets = channels.GetTargetMap();
    for (int component = 0; targets != 0 && component < kVertexComponentCountGL; ++component)
    {
        if (!(targets & (1u << component)))
            continue;
        targets &= ~(1u << component);
        const ShaderChannel source = channels.GetSourceForTarget(static_cast<VertexComponent>(component));
        if (source < 0 || source >= kShaderChannelCount)
            continue;
        const ChannelInfo& channel = declaration->GetChannels().channels[source];
        if (channel.dimension == 0 || channel.stream >= streamCount || channel.stream >= 4)
            continue;
        const GLVertexBuffer* buffer = static_cast<const GLVertexBuffer*>(streams[channel.stream].buffer);
        if (!buffer || !buffer->HasStorage())
            continue;
        streamUsed[channel.stream] = true;
        anySystemMemory = anySystemMemory || buffer->IsSystemMemory();
        // A channel at offset 12 with 12-byte elements ends at 24; the largest such end in the
        // stream is kept.
        channelEnd[channel.stream] = std::max<uint64_t>(channelEnd[channel.stream], channel.offset + channel.GetElementSize());
    }
    for (int r = 0; r < rangeCount; ++r)
    {
        const DrawBuffersRange& range = ranges[r];
        uint64_t first = 0, last = 0;
        bool readsVertices = true;
        if (indexBuffer)
        {
            uint64_t highest = 0;
            // Index values are requested from GL when at least one used vertex stream lies in
            // system memory.
            if (!HighestIndex(state, *indexBuffer, range, anySystemMemory, highest))
                return false;
            // Every range reads with the first range's base vertex: the arrays
            // are set once per draw.
            readsVertices = range.indexCount != 0;
            first = ranges[0].baseVertex;
            last = ranges[0].baseVertex + highest;
        }
        else
        {
            readsVertices = range.vertexCount != 0;
            first = range.firstVertex;
            // The last vertex is inclusive: firstVertex 10 with 5 vertices gives 14. An empty
            // range subtracts nothing and is skipped below.
            last = static_cast<uint64_t>(range.firstVertex) + range.vertexCount - (readsVertices ? 1 : 0);
        }
        if (!readsVertices)
            continue;
        for (int s = 0; s < streamCount && s < 4; ++s)
        {
            if (!streamUsed[s])
                continue;
            const GLVertexBuffer* buffer = static_cast<const GLVertexBuffer*>(streams[s].buffer);
            // GL reads a stride of 0 as tightly packed vertices.
            const uint64_t stride = streams[s].stride != 0 ? streams[s].stride : channelEnd[s];
            // The last vertex counts up to its furthest channel, not its full stride, so trailing
            // padding may be absent: vertex 14 with stride 32 and channel end 24 needs 472 bytes.
            const uint64_t end = std::max(first, last) * stride + channelEnd[s];
            if (end > buffer->GetStorageSize())
                return false;
        }
    }
    return true;
}
