// VezodEngine.MaterialPropertyBlock (the native block a script fills and hands
// to renderers), RenderBufferHelper (the load and store actions of a render
// surface), the global half of VezodEngine.Shader (keywords, global
// properties, property names) and the spherical-harmonics helpers.
//
// Property names arrive as the interned name's identifier; the managed side
// gets it from Shader.PropertyToID.
#include <cstdint>

#include "Runtime/Bindings/Generated/BindingPrototypes.h"
#include "Runtime/Bindings/Native/BindingHelpers.h"
#include "Runtime/Bindings/Native/RenderBufferCheck.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/ObjectDescription.h"
#include "Runtime/Shading/FastPropertyName.h"
#include "Runtime/Shading/MaterialPropertyBlock.h"
#include "Runtime/Shading/PropertySheet.h"
#include "Runtime/Shading/ShaderKeywords.h"
#include "Runtime/Shading/ShaderPassContext.h"
#include "Runtime/Textures/Base/Texture.h"

namespace
{
Rizuzev::FastPropertyName PropertyName(int nameID)
{
    Rizuzev::FastPropertyName name;
    name.index = nameID;
    return name;
}

int InternPropertyName(const char* text)
{
    Rizuzev::FastPropertyName name;
    name.Init(text);
    return name.index;
}

// -1 for a null string.
int PropertyIDOf(const ICallString& text)
{
    static const bool s_Installed = (SetPropertyNameFromStringFunction(&InternPropertyName), true);
    (void)s_Installed;
    MonoString* string = text.GetScriptingString();
    if (string == nullptr)
        return -1;
    return ScriptingStringToProperty(reinterpret_cast<const uint16_t*>(mono_string_chars(string)), mono_string_length(string));
}

// A live texture argument, or null after logging the call's error.
Texture* TextureArgument(const ReadOnlyScriptingObjectOfType<Texture>& texture, const char* error)
{
    Texture* object = texture.GetPtr();
    if (object == nullptr)
        ErrorString(error);
    return object;
}

Rizuzev::PropertySheet& GlobalProperties()
{
    Rizuzev::ShaderPassContextStaticInitialize();
    return Rizuzev::g_SharedPassContext->GetProperties();
}

ShaderKeywordSet& GlobalKeywords()
{
    Rizuzev::ShaderPassContextStaticInitialize();
    return Rizuzev::g_SharedPassContext->GetKeywords();
}

// The keyword's index; a name that finds the registry full acts on the last keyword.
int KeywordIndex(const ICallString& name)
{
    const int index = keywords::Create(name.AsUTF8().c_str());
    return index == keywords::kInvalidKeyword ? keywords::kMaxShaderKeywords - 1 : index;
}
}  // namespace

// --- MaterialPropertyBlock

void MaterialPropertyBlock_CUSTOM_InitBlock(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self)
{
    if (self.GetScriptingObject() == nullptr)
    {
        Scripting::SetPendingNullException("GetRef");
        return;
    }
    self.SetPtr(SharedMaterialPropertyBlock::Create());
}

void MaterialPropertyBlock_CUSTOM_DestroyBlock(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self)
{
    if (self.GetScriptingObject() == nullptr)
        return;
    SharedMaterialPropertyBlock* block = self.GetPtr();
    if (block == nullptr)
        return;
    // The field is cleared first: a second destroy (Dispose, then the
    // finaliser) or a later call finds no block instead of freed memory.
    self.SetPtr(nullptr);
    block->Release();
}

ScriptingBool MaterialPropertyBlock_Get_Custom_PropIsEmpty(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self)
{
    SharedMaterialPropertyBlock* block = Bindings::Resolve(self);
    return block != nullptr ? Bindings::ToScripting(block->GetPropertyCount() == 0) : 0;
}

void MaterialPropertyBlock_CUSTOM_SetFloat(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self, int nameID, float value)
{
    if (SharedMaterialPropertyBlock* block = Bindings::Resolve(self))
        block->ReplacePropertyFloat(PropertyName(nameID), value);
}

void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_SetVector(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self, int nameID, Vector4f& value)
{
    if (SharedMaterialPropertyBlock* block = Bindings::Resolve(self))
        block->ReplacePropertyVector(PropertyName(nameID), value);
}

void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_SetColor(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self, int nameID, ColorRGBAf& value)
{
    if (SharedMaterialPropertyBlock* block = Bindings::Resolve(self))
        block->ReplacePropertyColor(PropertyName(nameID), value);
}

void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_SetMatrix(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self, int nameID, Matrix4x4f& value)
{
    if (SharedMaterialPropertyBlock* block = Bindings::Resolve(self))
        block->ReplacePropertyMatrix(PropertyName(nameID), value);
}

void MaterialPropertyBlock_CUSTOM_SetTexture(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self, int nameID, ReadOnlyScriptingObjectOfType<Texture> value)
{
    Texture* texture = TextureArgument(value, "Invalid argument for SetTexture()");
    if (texture == nullptr)
        return;
    if (SharedMaterialPropertyBlock* block = Bindings::Resolve(self))
        block->ReplacePropertyTexture(PropertyName(nameID), texture->GetDimension(), texture->GetTextureID());
}

void MaterialPropertyBlock_CUSTOM_AddFloat(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self, int nameID, float value)
{
    if (SharedMaterialPropertyBlock* block = Bindings::Resolve(self))
        block->AddPropertyFloat(PropertyName(nameID), value);
}

void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_AddVector(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self, int nameID, Vector4f& value)
{
    if (SharedMaterialPropertyBlock* block = Bindings::Resolve(self))
        block->AddPropertyVector(PropertyName(nameID), value);
}

void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_AddColor(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self, int nameID, ColorRGBAf& value)
{
    if (SharedMaterialPropertyBlock* block = Bindings::Resolve(self))
        block->AddPropertyColor(PropertyName(nameID), value);
}

void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_AddMatrix(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self, int nameID, Matrix4x4f& value)
{
    if (SharedMaterialPropertyBlock* block = Bindings::Resolve(self))
        block->AddPropertyMatrix(PropertyName(nameID), value);
}

void MaterialPropertyBlock_CUSTOM_AddTexture(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self, int nameID, ReadOnlyScriptingObjectOfType<Texture> value)
{
    Texture* texture = TextureArgument(value, "Invalid argument for AddTexture()");
    if (texture == nullptr)
        return;
    if (SharedMaterialPropertyBlock* block = Bindings::Resolve(self))
        block->AddPropertyTexture(PropertyName(nameID), texture->GetDimension(), texture->GetTextureID());
}

float MaterialPropertyBlock_CUSTOM_GetFloat(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self, int nameID)
{
    SharedMaterialPropertyBlock* block = Bindings::Resolve(self);
    const float* value = block != nullptr ? block->FindFloat(PropertyName(nameID)) : nullptr;
    return value != nullptr ? *value : 0.0f;
}

void MaterialPropertyBlock_CUSTOM_GetVector(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self, int nameID, Vector4f& value)
{
    value = Vector4f(0, 0, 0, 0);
    SharedMaterialPropertyBlock* block = Bindings::Resolve(self);
    if (const float* found = block != nullptr ? block->FindVector(PropertyName(nameID)) : nullptr)
        value = Vector4f(found);
}

void MaterialPropertyBlock_CUSTOM_GetMatrix(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self, int nameID, Matrix4x4f& value)
{
    value.SetIdentity();
    SharedMaterialPropertyBlock* block = Bindings::Resolve(self);
    if (const float* found = block != nullptr ? block->FindMatrix(PropertyName(nameID)) : nullptr)
    {
        for (int i = 0; i < 16; ++i)
            value.GetPtr()[i] = found[i];
    }
}

MonoObject* MaterialPropertyBlock_CUSTOM_GetTexture(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self, int nameID)
{
    SharedMaterialPropertyBlock* block = Bindings::Resolve(self);
    if (block == nullptr)
        return nullptr;
    const TextureID id = block->FindTexture(PropertyName(nameID));
    if (id == TextureID())
        return nullptr;
    return Scripting::ScriptingWrapperFor(Texture::FindTextureByID(id));
}

void MaterialPropertyBlock_CUSTOM_Clear(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self)
{
    if (SharedMaterialPropertyBlock* block = Bindings::Resolve(self))
        block->Clear();
}

// --- RenderBufferHelper: only a surface of a live render target is read or
// written; any other pointer a script put in the structure is refused.

namespace
{
RenderSurfaceBase* CheckedSurface(const ScriptingRenderBuffer& buffer)
{
    RenderSurfaceBase* surface = Bindings::FindLiveRenderSurface(buffer.m_RenderTextureInstanceID, buffer.m_BufferPtr);
    if (surface == nullptr)
        Scripting::SetPendingArgumentException("The RenderBuffer does not refer to a surface of a live render target.");
    return surface;
}
}  // namespace

int RenderBufferHelper_CUSTOM_GetLoadAction(ScriptingRenderBuffer& b)
{
    RenderSurfaceBase* surface = CheckedSurface(b);
    return surface != nullptr ? surface->loadAction : 0;
}

void RenderBufferHelper_CUSTOM_SetLoadAction(ScriptingRenderBuffer& b, int a)
{
    if (RenderSurfaceBase* surface = CheckedSurface(b))
        surface->loadAction = static_cast<uint8_t>(a);
}

int RenderBufferHelper_CUSTOM_GetStoreAction(ScriptingRenderBuffer& b)
{
    RenderSurfaceBase* surface = CheckedSurface(b);
    return surface != nullptr ? surface->storeAction : 0;
}

void RenderBufferHelper_CUSTOM_SetStoreAction(ScriptingRenderBuffer& b, int a)
{
    if (RenderSurfaceBase* surface = CheckedSurface(b))
        surface->storeAction = static_cast<uint8_t>(a);
}

// --- Shader: the global state

int Shader_CUSTOM_PropertyToID(ICallString name)
{
    return PropertyIDOf(name);
}

void Shader_CUSTOM_EnableKeyword(ICallString keyword)
{
    GlobalKeywords().Enable(KeywordIndex(keyword));
}

void Shader_CUSTOM_DisableKeyword(ICallString keyword)
{
    GlobalKeywords().Disable(KeywordIndex(keyword));
}

ScriptingBool Shader_CUSTOM_IsKeywordEnabled(ICallString keyword)
{
    return Bindings::ToScripting(GlobalKeywords().IsEnabled(KeywordIndex(keyword)));
}

void Shader_CUSTOM_INTERNAL_CALL_SetGlobalColor(int nameID, ColorRGBAf& color)
{
    GlobalProperties().SetVector(PropertyName(nameID), Vector4f(color.r, color.g, color.b, color.a));
}

void Shader_CUSTOM_SetGlobalFloat(int nameID, float value)
{
    GlobalProperties().SetFloat(PropertyName(nameID), value);
}

void Shader_CUSTOM_SetGlobalTexture(int nameID, ReadOnlyScriptingObjectOfType<Texture> tex)
{
    GlobalProperties().SetTexture(PropertyName(nameID), tex.GetPtr());
}

void Shader_CUSTOM_INTERNAL_CALL_SetGlobalMatrix(int nameID, Matrix4x4f& mat)
{
    GlobalProperties().SetMatrix(PropertyName(nameID), mat);
}

// Texture generation and texture matrices by name are gone from the shader
// system; scripts that still call these get nothing done.
void Shader_CUSTOM_SetGlobalTexGenMode(ICallString, int)
{
}

void Shader_CUSTOM_SetGlobalTextureMatrixName(ICallString, ICallString)
{
}

// --- SphericalHarmonicsL2: the value is changed in place.

void SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_ClearInternal(SphericalHarmonicsL2& sh)
{
    sh.SetZero();
}

void SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_AddAmbientLightInternal(SphericalHarmonicsL2& sh, ColorRGBAf& color)
{
    sh.AddAmbientLight(color);
}

void SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_AddDirectionalLightInternal(SphericalHarmonicsL2& sh, Vector3f& direction, ColorRGBAf& color)
{
    sh.AddDirectionalLight(direction, color);
}
