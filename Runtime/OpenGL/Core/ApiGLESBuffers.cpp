// ApiGLES wrappers: buffers and their bindings, vertex arrays and attributes,
// patch size, debug annotations.

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/ApiGLES.h"
#include "Runtime/OpenGL/Core/DeviceStateGLES.h"
#include "Runtime/OpenGL/Core/GLESConstants.h"
#include "Runtime/OpenGL/Core/TranslateGLES.h"

// ---- Buffers ----

gl::BufferTarget ApiGLES::RedirectBufferTarget(gl::BufferTarget target) const
{
    // Only the paths that create, fill, map, copy or unbind buffers come through here;
    // BindElementArrayBuffer and the other draw-time binds name their target directly. With real
    // targets off and hasCopyBuffer set, filling an index buffer binds it to kCopyWriteBuffer, so
    // the current kElementArrayBuffer binding survives and no transforms are marked dirty.
    const GraphicsCapsGLES& gles = gGraphicsCaps.gles;
    if (gles.useRealBufferTargets)
        return target;
    // Drivers that tie a buffer to the first target it was bound to get every
    // buffer through one staging target.
    return gles.hasCopyBuffer ? gl::kCopyWriteBuffer : gl::kArrayBuffer;
}

// Binds through the shadow in m_Buffers: a repeat of the recorded name costs no GL call once the
// cache is trusted. The target value doubles as the slot number, which holds only below
// kBufferTargetSingleCount.
void ApiGLES::BindBufferCached(gl::BufferTarget target, GLuint buffer)
{
    if (target < 0 || target >= gl::kBufferTargetCount)
        return;
    // glBindBufferBase also changes the generic binding point of its target, so a value remembered
    // here would go stale with the next indexed bind.
    if (target >= gl::kBufferTargetSingleCount)
    {
        // The generic binding point of an indexed target is not cached.
        glBindBuffer(translate.GetBufferTarget(target), buffer);
        return;
    }
    if (m_CacheValid && m_Buffers[target] == buffer)
        return;
    m_Buffers[target] = buffer;
    glBindBuffer(translate.GetBufferTarget(target), buffer);
    // The built-in matrices go with the vertex input: a new index buffer means a new draw set-up.
    if (target == gl::kElementArrayBuffer)
        MarkAllTransformsDirtyGLES();
}

// Called after an update made through a binding, for drivers whose caps ask that the buffer not
// stay bound. The target is redirected again so that the unbind hits the same binding point
// BindMemoryBuffer used.
void ApiGLES::UnbindAfterUpdate(gl::BufferTarget target)
{
    if (!gGraphicsCaps.gles.unbindBufferAfterUpdate)
        return;
    const gl::BufferTarget redirected = RedirectBufferTarget(target);
    glBindBuffer(translate.GetBufferTarget(redirected), 0);
    // Indexed targets have no slot of their own number. The slot count of 110 less 64 + 4 + 24 + 8
    // indexed ones leaves 10 single targets, so writing m_Buffers[10] for an indexed target would
    // wipe the record of uniform binding 0.
    if (redirected < gl::kBufferTargetSingleCount)
        m_Buffers[redirected] = 0;
}

// Each indexed target owns a run of slots in m_Buffers, starting at slot and count long. With 10
// single targets, uniform bindings take slots 10 to 73, transform feedback 74 to 77, shader
// storage 78 to 101 and atomic counters 102 to 109; shader storage index 3 is thus slot 81.
void ApiGLES::BindIndexedBufferCached(GLenum glTarget, int slot, int index, int count, GLuint buffer)
{
    if (index < 0)
        return;
    // An index past the run would land in the next target's slots, or past the array for atomic
    // counters, so it goes to GL without being recorded.
    if (index >= count)
    {
        glBindBufferBase(glTarget, static_cast<GLuint>(index), buffer);
        return;
    }
    if (m_CacheValid && m_Buffers[slot + index] == buffer)
        return;
    m_Buffers[slot + index] = buffer;
    glBindBufferBase(glTarget, static_cast<GLuint>(index), buffer);
}

// Callers must pass the returned enum to the GL call that follows, not a translation of the target
// they asked for: after redirection the buffer may be bound somewhere else.
GLenum ApiGLES::BindMemoryBuffer(GLuint buffer, gl::BufferTarget target)
{
    const gl::BufferTarget redirected = RedirectBufferTarget(target);
    BindBufferCached(redirected, buffer);
    return translate.GetBufferTarget(redirected);
}

// Unlike a cached bind of 0, this issues the GL call even when the record already says 0.
void ApiGLES::UnbindMemoryBuffer(gl::BufferTarget target)
{
    const gl::BufferTarget redirected = RedirectBufferTarget(target);
    if (redirected >= 0 && redirected < gl::kBufferTargetSingleCount)
        m_Buffers[redirected] = 0;
    glBindBuffer(translate.GetBufferTarget(redirected), 0);
}

void ApiGLES::BindElementArrayBuffer(GLuint buffer) { BindBufferCached(gl::kElementArrayBuffer, buffer); }

void ApiGLES::BindArrayBuffer(GLuint buffer) { BindBufferCached(gl::kArrayBuffer, buffer); }

void ApiGLES::BindReadBuffer(GLuint buffer) { BindBufferCached(gl::kCopyReadBuffer, buffer); }

void ApiGLES::BindDrawIndirectBuffer(GLuint buffer) { BindBufferCached(gl::kDrawIndirectBuffer, buffer); }

void ApiGLES::BindUniformBuffer(int index, GLuint buffer)
{
    BindIndexedBufferCached(glconst::UNIFORM_BUFFER, kUniformBufferSlot, index, kMaxUniformBufferBindings, buffer);
}

void ApiGLES::BindTransformFeedbackBuffer(int index, GLuint buffer)
{
    BindIndexedBufferCached(glconst::TRANSFORM_FEEDBACK_BUFFER, kTransformFeedbackSlot, index, kMaxTransformFeedbackBindings, buffer);
}

void ApiGLES::BindShaderStorageBuffer(int index, GLuint buffer)
{
    BindIndexedBufferCached(glconst::SHADER_STORAGE_BUFFER, kShaderStorageSlot, index, kMaxShaderStorageBindings, buffer);
}

void ApiGLES::BindAtomicCounterBuffer(int index, GLuint buffer)
{
    BindIndexedBufferCached(glconst::ATOMIC_COUNTER_BUFFER, kAtomicCounterSlot, index, kMaxAtomicCounterBindings, buffer);
}

// Reads the shadow only. A slot outside the array gives kInvalidValue, which cannot be mistaken
// for 0, the record of an empty binding.
GLuint ApiGLES::GetBufferBinding(int slot) const { return slot >= 0 && slot < kBufferBindingCount ? m_Buffers[slot] : kInvalidValue; }

GLuint ApiGLES::CreateBuffer(gl::BufferTarget target, GLsizeiptr size, const void* data, GLenum usage)
{
    const int dsa = gGraphicsCaps.gles.directStateAccess;
    GLuint buffer = 0;
    // Level 2 creates a complete object without binding it, so neither GL's bindings nor m_Buffers
    // change. The lower levels need a bind first, because glGenBuffers only reserves a name.
    if (dsa == 2)
    {
        glCreateBuffers(1, &buffer);
        glNamedBufferData(buffer, size, data, usage);
        return buffer;
    }
    glGenBuffers(1, &buffer);
    const GLenum glTarget = BindMemoryBuffer(buffer, target);
    // The extension form of direct state access needs the object to exist:
    // the bind above made it.
    if (dsa == 1)
        glNamedBufferData(buffer, size, data, usage);
    else
        glBufferData(glTarget, size, data, usage);
    return buffer;
}

// Gives an existing name new storage, so bindings and handles that refer to it stay usable while
// the old contents are dropped. With null data the new contents are undefined until written.
void ApiGLES::RecreateBuffer(GLuint buffer, gl::BufferTarget target, GLsizeiptr size, const void* data, GLenum usage)
{
    if (gGraphicsCaps.gles.directStateAccess > 0)
    {
        glNamedBufferData(buffer, size, data, usage);
        return;
    }
    glBufferData(BindMemoryBuffer(buffer, target), size, data, usage);
    UnbindAfterUpdate(target);
}

// The range must lie inside the storage the buffer already has; this call never grows it. Use
// RecreateBuffer for a different size.
void ApiGLES::UploadBufferSubData(GLuint buffer, gl::BufferTarget target, GLintptr offset, GLsizeiptr size, const void* data)
{
    if (gGraphicsCaps.gles.directStateAccess > 0)
    {
        glNamedBufferSubData(buffer, offset, size, data);
        return;
    }
    glBufferSubData(BindMemoryBuffer(buffer, target), offset, size, data);
    UnbindAfterUpdate(target);
}

void* ApiGLES::MapBuffer(GLuint buffer, gl::BufferTarget target, GLintptr offset, GLsizeiptr size, GLbitfield access)
{
    if (gGraphicsCaps.gles.directStateAccess > 0)
        return glMapNamedBufferRange(buffer, offset, size, access);
    // The mapping belongs to the buffer object, not to the binding point, so the pointer stays
    // usable after the unbind below. It is null when GL refuses the mapping.
    void* pointer = glMapBufferRange(BindMemoryBuffer(buffer, target), offset, size, access);
    UnbindAfterUpdate(target);
    return pointer;
}

void ApiGLES::UnmapBuffer(GLuint buffer, gl::BufferTarget target)
{
    if (gGraphicsCaps.gles.directStateAccess > 0)
    {
        glUnmapNamedBuffer(buffer);
        return;
    }
    // The buffer is bound again because it may have been unbound, or replaced on the staging
    // target, since MapBuffer returned.
    glUnmapBuffer(BindMemoryBuffer(buffer, target));
    UnbindAfterUpdate(target);
}

// GL counts offset from the start of the mapped range, not of the buffer: with a mapping that
// begins at byte 256, flushing from byte 320 takes offset 64. The mapping must have been made with
// the explicit-flush access bit.
void ApiGLES::FlushBuffer(GLuint buffer, gl::BufferTarget target, GLintptr offset, GLsizeiptr size)
{
    if (gGraphicsCaps.gles.directStateAccess > 0)
    {
        glFlushMappedNamedBufferRange(buffer, offset, size);
        return;
    }
    glFlushMappedBufferRange(BindMemoryBuffer(buffer, target), offset, size);
    UnbindAfterUpdate(target);
}

void ApiGLES::CopyBufferSubData(GLuint source, GLuint destination, GLintptr sourceOffset, GLintptr destinationOffset, GLsizeiptr size)
{
    // The redirected target is kCopyWriteBuffer or kArrayBuffer, never kCopyReadBuffer, so binding
    // the source next cannot displace the destination.
    const gl::BufferTarget destinationTarget = RedirectBufferTarget(gl::kCopyWriteBuffer);
    BindBufferCached(destinationTarget, destination);
    BindBufferCached(gl::kCopyReadBuffer, source);
    glCopyBufferSubData(glconst::COPY_READ_BUFFER, translate.GetBufferTarget(destinationTarget), sourceOffset, destinationOffset, size);
}

// The records must be cleared along with the bindings: GL may hand a deleted name out again, and a
// slot still holding it would make the cached binds skip the call that binds the new buffer. An
// unset name, 0 or kInvalidValue, is left as it is.
void ApiGLES::DeleteBuffer(GLuint& buffer)
{
    if (!IsDeletableName(buffer))
        return;
    const GraphicsCaps& caps = gGraphicsCaps;
    const GraphicsCapsGLES& gles = caps.gles;
    // The search compares the shadow, so GL is called only for targets that hold this buffer. The
    // supported flag keeps target enums the driver does not know out of glBindBuffer.
    auto unbind = [&](gl::BufferTarget target, bool supported) {
        if (supported && m_Buffers[target] == buffer)
        {
            m_Buffers[target] = 0;
            glBindBuffer(translate.GetBufferTarget(target), 0);
            if (target == gl::kElementArrayBuffer)
                MarkAllTransformsDirtyGLES();
        }
    };
    unbind(gl::kArrayBuffer, true);
    unbind(gl::kElementArrayBuffer, true);
    unbind(gl::kQueryBuffer, gles.hasQueryBufferObject);
    unbind(gl::kParameterBuffer, gles.hasIndirectParameters);
    unbind(gl::kCopyReadBuffer, gles.hasCopyBuffer);
    unbind(gl::kCopyWriteBuffer, gles.hasCopyBuffer);
    unbind(gl::kDispatchIndirectBuffer, caps.supportsComputeShaders);
    unbind(gl::kDrawIndirectBuffer, gles.hasDrawIndirect);
    // These rows must agree with the slot and count that the matching indexed Bind methods pass to
    // BindIndexedBufferCached. No support flag is needed, since a slot holds the name only after
    // such a bind.
    const struct
    {
        GLenum target;
        int slot;
        int count;
    } kIndexed[] = {{glconst::UNIFORM_BUFFER, kUniformBufferSlot, kMaxUniformBufferBindings},
                    {glconst::TRANSFORM_FEEDBACK_BUFFER, kTransformFeedbackSlot, kMaxTransformFeedbackBindings},
                    {glconst::SHADER_STORAGE_BUFFER, kShaderStorageSlot, kMaxShaderStorageBindings},
                    {glconst::ATOMIC_COUNTER_BUFFER, kAtomicCounterSlot, kMaxAtomicCounterBindings}};
    for (const auto& indexed : kIndexed)
    {
        // The walk does not stop at the first match, because one buffer may sit at several indices
        // of a target and on several targets.
        for (int i = 0; i < indexed.count; ++i)
        {
            if (m_Buffers[indexed.slot + i] != buffer)
                continue;
            glBindBufferBase(indexed.target, static_cast<GLuint>(i), 0);
            m_Buffers[indexed.slot + i] = 0;
        }
    }
    glDeleteBuffers(1, &buffer);
    // Overwriting the caller's variable makes a second DeleteBuffer on it a no-op.
    buffer = kInvalidValue;
}

// ---- Vertex arrays and attributes ----

GLuint ApiGLES::CreateVertexArray()
{
    // This only reserves a name; the vertex array object comes into being at its first
    // BindVertexArray.
    GLuint vertexArray = 0;
    glGenVertexArrays(1, &vertexArray);
    return vertexArray;
}

void ApiGLES::DeleteVertexArray(GLuint& vertexArray)
{
    if (!IsDeletableName(vertexArray))
        return;
    // Deleting the bound vertex array binds 0.
    if (m_VertexArray == vertexArray)
        m_VertexArray = 0;
    glDeleteVertexArrays(1, &vertexArray);
    // The caller's name becomes 0 here, not the kInvalidValue that DeleteBuffer leaves;
    // IsDeletableName rejects both, so deleting twice is harmless.
    vertexArray = 0;
}

void ApiGLES::BindVertexArray(GLuint vertexArray)
{
    if (m_CacheValid && m_VertexArray == vertexArray)
        return;
    m_VertexArray = vertexArray;
    glBindVertexArray(vertexArray);
}

// The enable bit and the pointer record are cached apart, so an attribute that was disabled and
// returns with the same layout costs one enable call and no new pointer. A caller cannot count on
// buffer being bound to kArrayBuffer afterwards, as a matching record returns before the bind.
void ApiGLES::EnableVertexArrayAttrib(GLuint index, GLuint buffer, gl::VertexArrayAttribKind kind, GLint componentCount, VertexChannelFormat format,
                                      GLsizei stride, const void* pointer)
{
    const GLenum type = translate.VertexType(format);
    // The kind decides how the shader sees the data. For an unsigned byte of 255, float gives
    // 255.0, normalized gives 1.0 and integer keeps 255; long feeds double-precision inputs.
    auto specify = [&]() {
        switch (kind)
        {
        case gl::kVertexArrayAttribFloat:
        case gl::kVertexArrayAttribNormalized:
            glVertexAttribPointer(index, componentCount, type, kind == gl::kVertexArrayAttribNormalized, stride, pointer);
            break;
        case gl::kVertexArrayAttribInteger:
            glVertexAttribIPointer(index, componentCount, type, stride, pointer);
            break;
        case gl::kVertexArrayAttribLong:
            glVertexAttribLPointer(index, componentCount, type, stride, pointer);
            break;
        default:
            break;
        }
    };

    if (index >= static_cast<GLuint>(kMaxVertexAttribs))
    {
        // Past the attribute cache: straight to GL.
        glEnableVertexAttribArray(index);
        BindArrayBuffer(buffer);
        specify();
        return;
    }
    const uint32_t bit = 1u << index;
    if (!m_CacheValid || (m_EnabledAttribs & bit) == 0)
    {
        glEnableVertexAttribArray(index);
        m_EnabledAttribs |= bit;
    }
    // The record gathers everything specify passes to GL except the index, with kind, component
    // count and channel format packed into one byte. A new argument to the pointer calls must also
    // enter this comparison, or changes to it would be skipped.
    VertexArray record;
    record.pointer = pointer;
    record.stride = static_cast<GLuint>(stride);
    record.buffer = buffer;
    record.format = static_cast<uint8_t>(TranslateGLES::VertexArrayKindBitfield(kind) | TranslateGLES::VertexArraySizeBitfield(componentCount) |
                                         TranslateGLES::VertexArrayTypeBitfield(format));
    if (m_CacheValid && record == m_VertexAttribs[index])
        return;
    m_VertexAttribs[index] = record;
    // The pointer calls capture whichever buffer is bound to kArrayBuffer at that moment, so this
    // bind has to come before specify.
    BindArrayBuffer(buffer);
    specify();
}

void ApiGLES::DisableVertexArrayAttrib(GLuint index)
{
    // The mask has 32 bits, and shifting by 32 or more would be undefined.
    if (index >= 32)
    {
        glDisableVertexAttribArray(index);
        return;
    }
    const uint32_t bit = 1u << index;
    if (m_CacheValid && (m_EnabledAttribs & bit) == 0)
        return;
    // The entry in m_VertexAttribs is kept, since GL also remembers the pointer of a disabled
    // attribute.
    m_EnabledAttribs &= ~bit;
    glDisableVertexAttribArray(index);
}

void ApiGLES::SetPatchVertices(int count)
{
    const GLuint value = static_cast<GLuint>(count);
    if (m_CacheValid && value == m_PatchVertices)
        return;
    m_PatchVertices = value;
    glPatchParameteri(glconst::PATCH_VERTICES, count);
}

// ---- Debug annotations ----

void ApiGLES::DebugPushMarker(const char* marker)
{
    const GraphicsCapsGLES& gles = gGraphicsCaps.gles;
    // A null marker opens no group, so it must not be matched by a DebugPopMarker, which would
    // then close an enclosing group.
    if (!gles.hasDebugAnnotations || marker == nullptr)
        return;
    // The length of -1 tells the KHR call that the text is zero-terminated; the EXT call takes 0
    // for the same purpose.
    if (gles.hasKHRDebug)
        glPushDebugGroup(glconst::DEBUG_SOURCE_APPLICATION, 0, -1, marker);
    else
        glPushGroupMarkerEXT(0, marker);
}

void ApiGLES::DebugPopMarker()
{
    const GraphicsCapsGLES& gles = gGraphicsCaps.gles;
    if (!gles.hasDebugAnnotations)
        return;
    // This must choose the same extension as DebugPushMarker did, so hasKHRDebug must not change
    // while a group is open.
    if (gles.hasKHRDebug)
        glPopDebugGroup();
    else
        glPopGroupMarkerEXT();
}

void ApiGLES::DebugLabel(gl::ObjectType type, GLuint object, GLsizei length, const char* label)
{
    const GraphicsCapsGLES& gles = gGraphicsCaps.gles;
    const GLenum glType = translate.ObjectType(type);
    // An object type without a GL equivalent translates to kInvalidEnum and is skipped quietly, so
    // callers need not test for label support.
    if (!gles.hasDebugLabel || label == nullptr || glType == TranslateGLES::kInvalidEnum)
        return;
    // Callers pass 0 or a negative length for a zero-terminated text: the KHR
    // call reads that from a negative length, the EXT call from 0 (and refuses
    // a negative one).
    if (gles.hasKHRDebug)
        glObjectLabel(glType, object, length > 0 ? length : -1, label);
    else
        glLabelObjectEXT(glType, object, length > 0 ? length : 0, label);
}

// When labels are unsupported or the type has no GL equivalent, length and label are not written;
// a caller that reads them regardless must set them beforehand.
void ApiGLES::GetDebugLabel(gl::ObjectType type, GLuint object, GLsizei bufferSize, GLsizei* length, char* label)
{
    const GraphicsCapsGLES& gles = gGraphicsCaps.gles;
    const GLenum glType = translate.ObjectType(type);
    if (!gles.hasDebugLabel || glType == TranslateGLES::kInvalidEnum)
        return;
    if (gles.hasKHRDebug)
        glGetObjectLabel(glType, object, bufferSize, length, label);
    else
        glGetObjectLabelEXT(glType, object, bufferSize, length, label);
}
