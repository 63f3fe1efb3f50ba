// VezodEngine.ComputeShader (parameters by name, kernels and dispatches),
// VezodEngine.ComputeBuffer (the GPU buffer a script owns, filled and read
// back through managed arrays) and the two shader and material calls that take
// a compute buffer.
//
// Data transfers move at most the managed array's own bytes, whatever element
// size the script passes, and only into arrays of plain values: raw GPU bytes
// written over managed references would corrupt the collector's heap.
//
// A buffer the collector finalises is released on the finaliser thread, where
// no device call may run: it is queued and destroyed by the next buffer call
// on the main thread.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/Bindings/Generated/ExportShaderBindings.h"
#include "Runtime/Bindings/Generated/ExportVezodEngineComputeShaderBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/ObjectDescription.h"
#include "Runtime/Shading/ComputeBuffer.h"
#include "Runtime/Shading/ComputeShader.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Textures/Base/Texture.h"

namespace computeBindings
{
// The field attribute of a static field (ECMA-335 II.23.1.5).
constexpr uint32_t kStaticFieldAttribute = 0x0010;

Rizuzev::FastPropertyName PropertyOf(const ICallString& text)
{
    Rizuzev::FastPropertyName name;
    MonoString* string = text.GetScriptingString();
    name.index = string == nullptr
        ? -1
        : ScriptingStringToProperty(reinterpret_cast<const uint16_t*>(mono_string_chars(string)), mono_string_length(string));
    return name;
}

ComputeBufferID BufferIDOf(const ScriptingObjectWithIntPtrField<ComputeBuffer>& buffer)
{
    ComputeBuffer* native = buffer.GetPtr();
    return native != nullptr ? native->GetBufferID() : ComputeBufferID();
}

// --- Buffers released off the main thread

Mutex s_OrphanLock;
std::vector<ComputeBuffer*> s_Orphans;

void DestroyOrphans()
{
    std::vector<ComputeBuffer*> orphans;
    {
        AutoLock lock(s_OrphanLock);
        orphans.swap(s_Orphans);
    }
    for (ComputeBuffer* buffer : orphans)
        delete buffer;
}

void DestroyOnMainThread(ComputeBuffer* buffer)
{
    if (CurrentThread::IsMainThread())
    {
        delete buffer;
        DestroyOrphans();
        return;
    }
    AutoLock lock(s_OrphanLock);
    s_Orphans.push_back(buffer);
}

// --- Managed arrays as raw bytes

// True for a type whose every byte is plain data: primitives, pointers-sized
// integers and structures made only of such fields.
bool IsPlainValueType(MonoType* type, int depth)
{
    switch (mono_type_get_type(type))
    {
        case MONO_TYPE_BOOLEAN: case MONO_TYPE_CHAR: case MONO_TYPE_I1: case MONO_TYPE_U1: case MONO_TYPE_I2:
        case MONO_TYPE_U2: case MONO_TYPE_I4: case MONO_TYPE_U4: case MONO_TYPE_I8: case MONO_TYPE_U8:
        case MONO_TYPE_R4: case MONO_TYPE_R8: case MONO_TYPE_I: case MONO_TYPE_U:
            return true;
        case MONO_TYPE_VALUETYPE:
            break;
        default:
            return false;
    }
    if (depth > 8)
        return false;
    MonoClass* klass = mono_class_from_mono_type(type);
    if (klass == nullptr)
        return false;
    if (mono_class_is_enum(klass))
        return true;
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        if ((mono_field_get_flags(field) & kStaticFieldAttribute) != 0)
            continue;
        if (!IsPlainValueType(mono_field_get_type(field), depth + 1))
            return false;
    }
    return true;
}

// The bytes a transfer may move for a managed array: the script's element size
// times the length, cut to the array's own bytes; 0 after logging for an array
// that is not one of plain values.
size_t TransferBytes(MonoArray* array, int elementSize, const char* call)
{
    if (array == nullptr || elementSize <= 0)
        return 0;
    MonoClass* arrayClass = mono_object_get_class(reinterpret_cast<MonoObject*>(array));
    MonoClass* elementClass = mono_class_get_element_class(arrayClass);
    if (elementClass == nullptr || !IsPlainValueType(mono_class_get_type(elementClass), 0))
    {
        ErrorString(Format("%s: the array must hold plain values (numbers or structures of numbers)", call).c_str());
        return 0;
    }
    const uint64_t length = Bindings::ScriptingArrayLength(array);
    const uint64_t own = length * static_cast<uint64_t>(scripting_array_element_size(arrayClass));
    const uint64_t asked = length * static_cast<uint64_t>(elementSize);
    return static_cast<size_t>(std::min(own, asked));
}

void* ArrayStart(MonoArray* array)
{
    return scripting_array_element_ptr(array, 0, 1);
}

// Values of an int or float array as one parameter.
void SetArrayParam(ComputeShader& shader, Rizuzev::FastPropertyName name, MonoArray* values)
{
    const size_t count = Bindings::ScriptingArrayLength(values);
    // A null or empty array sets 0 bytes, read from a real (empty) place.
    static const uint32_t s_Nothing = 0;
    shader.SetValueParam(name, static_cast<int>(count * 4), count != 0 ? ArrayStart(values) : &s_Nothing);
}
}  // namespace computeBindings

using namespace computeBindings;

#define SHADER_OR_RETURN(...)                                \
    ComputeShader* shader = Bindings::Resolve(self);         \
    if (shader == nullptr)                                   \
        return __VA_ARGS__;

// --- ComputeShader (every name is converted before the shader is checked)

int ComputeShader_CUSTOM_FindKernel(ReadOnlyScriptingObjectOfType<ComputeShader> self, ICallString name)
{
    const Rizuzev::FastPropertyName property = PropertyOf(name);
    SHADER_OR_RETURN(-1)
    return shader->FindKernel(property);
}

void ComputeShader_CUSTOM_SetFloat(ReadOnlyScriptingObjectOfType<ComputeShader> self, ICallString name, float val)
{
    const Rizuzev::FastPropertyName property = PropertyOf(name);
    SHADER_OR_RETURN()
    shader->SetValueParam(property, 4, &val);
}

void ComputeShader_CUSTOM_SetInt(ReadOnlyScriptingObjectOfType<ComputeShader> self, ICallString name, int val)
{
    const Rizuzev::FastPropertyName property = PropertyOf(name);
    SHADER_OR_RETURN()
    shader->SetValueParam(property, 4, &val);
}

void ComputeShader_CUSTOM_INTERNAL_CALL_SetVector(ReadOnlyScriptingObjectOfType<ComputeShader> self, ICallString name, Vector4f& val)
{
    const Rizuzev::FastPropertyName property = PropertyOf(name);
    SHADER_OR_RETURN()
    shader->SetValueParam(property, 16, &val);
}

void ComputeShader_CUSTOM_Internal_SetFloats(ReadOnlyScriptingObjectOfType<ComputeShader> self, ICallString name, MonoArray* values)
{
    const Rizuzev::FastPropertyName property = PropertyOf(name);
    SHADER_OR_RETURN()
    SetArrayParam(*shader, property, values);
}

void ComputeShader_CUSTOM_Internal_SetInts(ReadOnlyScriptingObjectOfType<ComputeShader> self, ICallString name, MonoArray* values)
{
    const Rizuzev::FastPropertyName property = PropertyOf(name);
    SHADER_OR_RETURN()
    SetArrayParam(*shader, property, values);
}

void ComputeShader_CUSTOM_SetTexture(ReadOnlyScriptingObjectOfType<ComputeShader> self, int kernelIndex, ICallString name,
                                     ReadOnlyScriptingObjectOfType<Texture> texture)
{
    const Rizuzev::FastPropertyName property = PropertyOf(name);
    Texture* native = texture.GetPtr();
    if (native == nullptr)
    {
        Bindings::SetPendingNullExceptionObject();
        return;
    }
    SHADER_OR_RETURN()
    shader->SetTextureParam(static_cast<unsigned>(kernelIndex), property, native->GetTextureID(), native->GetDimension());
}

void ComputeShader_CUSTOM_SetBuffer(ReadOnlyScriptingObjectOfType<ComputeShader> self, int kernelIndex, ICallString name,
                                    ScriptingObjectWithIntPtrField<ComputeBuffer> buffer)
{
    const Rizuzev::FastPropertyName property = PropertyOf(name);
    SHADER_OR_RETURN()
    ComputeBuffer* native = Bindings::Resolve(buffer);
    if (native == nullptr)
        return;
    shader->SetBufferParam(static_cast<unsigned>(kernelIndex), property, native->GetBufferID());
}

void ComputeShader_CUSTOM_Dispatch(ReadOnlyScriptingObjectOfType<ComputeShader> self, int kernelIndex, int threadGroupsX, int threadGroupsY,
                                   int threadGroupsZ)
{
    SHADER_OR_RETURN()
    shader->DispatchComputeShader(static_cast<unsigned>(kernelIndex), threadGroupsX, threadGroupsY, threadGroupsZ);
}

// --- ComputeBuffer

void ComputeBuffer_CUSTOM_InitBuffer(ScriptingObjectWithIntPtrField<ComputeBuffer> self, int count, int stride, int type)
{
    if (self.GetScriptingObject() == nullptr)
        return;
    DestroyOrphans();
    // A second initialisation replaces the buffer instead of losing it.
    if (ComputeBuffer* previous = self.GetPtr())
        delete previous;
    // Negative sizes become sizes beyond what any device holds, which the
    // buffer refuses with its error (and then has no storage).
    self.SetPtr(new ComputeBuffer(static_cast<uint32_t>(count), static_cast<uint32_t>(stride), static_cast<uint32_t>(type)));
}

void ComputeBuffer_CUSTOM_DestroyBuffer(ScriptingObjectWithIntPtrField<ComputeBuffer> self)
{
    if (self.GetScriptingObject() == nullptr)
        return;
    ComputeBuffer* buffer = self.GetPtr();
    // The field is cleared first: a second release (Release, then the
    // finaliser) or a later call finds no buffer instead of freed memory.
    self.SetPtr(nullptr);
    if (buffer != nullptr)
        DestroyOnMainThread(buffer);
}

int ComputeBuffer_Get_Custom_PropCount(ScriptingObjectWithIntPtrField<ComputeBuffer> self)
{
    ComputeBuffer* buffer = Bindings::Resolve(self);
    return buffer != nullptr ? static_cast<int>(buffer->GetCount()) : 0;
}

int ComputeBuffer_Get_Custom_PropStride(ScriptingObjectWithIntPtrField<ComputeBuffer> self)
{
    ComputeBuffer* buffer = Bindings::Resolve(self);
    return buffer != nullptr ? static_cast<int>(buffer->GetStride()) : 0;
}

void ComputeBuffer_CUSTOM_InternalSetData(ScriptingObjectWithIntPtrField<ComputeBuffer> self, MonoObject* data, int elemSize)
{
    ComputeBuffer* buffer = Bindings::Resolve(self);
    if (buffer == nullptr)
        return;
    MonoArray* array = reinterpret_cast<MonoArray*>(data);
    const size_t bytes = TransferBytes(array, elemSize, "ComputeBuffer.SetData");
    if (bytes != 0)
        buffer->SetData(ArrayStart(array), bytes);
}

void ComputeBuffer_CUSTOM_InternalGetData(ScriptingObjectWithIntPtrField<ComputeBuffer> self, MonoObject* data, int elemSize)
{
    ComputeBuffer* buffer = Bindings::Resolve(self);
    if (buffer == nullptr)
        return;
    MonoArray* array = reinterpret_cast<MonoArray*>(data);
    const size_t bytes = TransferBytes(array, elemSize, "ComputeBuffer.GetData");
    if (bytes != 0)
        buffer->GetData(ArrayStart(array), bytes);
}

void ComputeBuffer_CUSTOM_CopyCount(ScriptingObjectWithIntPtrField<ComputeBuffer> src, ScriptingObjectWithIntPtrField<ComputeBuffer> dst,
                                    int dstOffset)
{
    ComputeBuffer::CopyCount(src.GetPtr(), dst.GetPtr(), static_cast<uint32_t>(dstOffset));
}

// --- Shader and material properties that hold a buffer

void Shader_CUSTOM_SetGlobalBuffer(ICallString propertyName, ScriptingObjectWithIntPtrField<ComputeBuffer> buffer)
{
    const Rizuzev::FastPropertyName property = PropertyOf(propertyName);
    Rizuzev::ShaderPassContextStaticInitialize();
    Rizuzev::g_SharedPassContext->GetProperties().SetComputeBuffer(property, BufferIDOf(buffer));
}

void Material_CUSTOM_SetBuffer(ReadOnlyScriptingObjectOfType<Vezod::Material> self, ICallString propertyName,
                               ScriptingObjectWithIntPtrField<ComputeBuffer> buffer)
{
    const Rizuzev::FastPropertyName property = PropertyOf(propertyName);
    if (Vezod::Material* material = Bindings::Resolve(self))
        material->SetComputeBuffer(property, BufferIDOf(buffer));
}
