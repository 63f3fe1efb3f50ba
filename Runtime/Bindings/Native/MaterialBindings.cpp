// VezodEngine.MaterialPropertyBlock (the native block a script fills and hands
// to renderers), RenderBufferHelper (the load and store actions of a render
// surface), VezodEngine.Shader (finding shaders, levels of detail, queues, the
// global keywords and properties, property names), VezodEngine.Material
// (properties, tags, passes, keywords, creation), ShaderVariantCollection and
// the spherical-harmonics helpers.
//
// Property names arrive as the interned name's identifier (Shader.PropertyToID)
// or as strings. Material.SetPass makes the pass current for immediate
// drawing: the shader and the channel assignments it returned are kept for the
// drawing calls.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Bindings/Generated/ExportGraphicsBindings.h"
#include "Runtime/Bindings/Generated/ExportShaderBindings.h"
#include "Runtime/Bindings/Generated/ExportSortingLayerBindings.h"
#include "Runtime/Bindings/Generated/ExportSphericalHarmonicsL2Bindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Bindings/Native/RenderBufferCheck.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/ObjectDescription.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderVariantCollection.h"
#include "Runtime/Textures/Base/Texture.h"

namespace
{
// Wraps an identifier a script already holds. Nothing is looked up or checked, so -1 from a null
// name passes through as index -1.
Rizuzev::FastPropertyName PropertyName(int nameID)
{
    Rizuzev::FastPropertyName name;
    name.index = nameID;
    return name;
}

// -1 for a null string.
int PropertyIDOf(const ICallString& text)
{
    // Null is tested on the managed string itself, before mono_string_chars and mono_string_length
    // read from it.
    MonoString* string = text.GetScriptingString();
    if (string == nullptr)
        return -1;
    // The string's UTF-16 characters are hashed into the property table as they are, with an
    // explicit length. The other text arguments here are converted with AsUTF8 instead.
    return ScriptingStringToProperty(reinterpret_cast<const uint16_t*>(mono_string_chars(string)), mono_string_length(string));
}

// A live texture argument, or null after logging the call's error.
Texture* TextureArgument(const ReadOnlyScriptingObjectOfType<Texture>& texture, const char* error)
{
    // GetPtr rather than Resolve: a missing texture is reported in the log with the caller's text
    // and raises no exception, so the script carries on after the call.
    Texture* object = texture.GetPtr();
    if (object == nullptr)
        ErrorString(error);
    return object;
}

// The sheet belongs to the shared pass context, the same one Material.SetPass applies a pass with.
// Values set here are therefore the ones that context holds when a script makes a pass current.
Rizuzev::PropertySheet& GlobalProperties()
{
    // Runs at each access, so g_SharedPassContext is set up whichever call comes first.
    // Dereferencing it without this step would depend on call order.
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
    // The name goes through Create even for a query or a disable, so asking about an unknown
    // keyword also goes through registration.
    const int index = keywords::Create(name.AsUTF8().c_str());
    return index == keywords::kInvalidKeyword ? keywords::kMaxShaderKeywords - 1 : index;
}
}  // namespace

// --- MaterialPropertyBlock

void MaterialPropertyBlock_CUSTOM_InitBlock(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self)
{
    // Only the managed object is checked. Its pointer field has no block yet at this stage, so
    // Bindings::Resolve, which looks for that block, cannot be used here.
    if (self.GetScriptingObject() == nullptr)
    {
        Scripting::SetPendingNullException("GetRef");
        return;
    }
    // The managed object now holds the reference that Create returned, and DestroyBlock is the
    // call that gives it up. Running InitBlock on an object that already has a block would
    // overwrite that pointer, so it belongs to construction.
    self.SetPtr(SharedMaterialPropertyBlock::Create());
}

void MaterialPropertyBlock_CUSTOM_DestroyBlock(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self)
{
    if (self.GetScriptingObject() == nullptr)
        return;
    // Uses GetPtr so that an object without a block ends quietly here instead of raising an
    // exception, as may happen in a finaliser.
    SharedMaterialPropertyBlock* block = self.GetPtr();
    if (block == nullptr)
        return;
    // The field is cleared first: a second destroy (Dispose, then the
    // finaliser) or a later call finds no block instead of freed memory.
    self.SetPtr(nullptr);
    // Gives up the managed object's own reference. The block is shared and counted, so it is not
    // deleted directly here.
    block->Release();
}

ScriptingBool MaterialPropertyBlock_Get_Custom_PropIsEmpty(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self)
{
    SharedMaterialPropertyBlock* block = Bindings::Resolve(self);
    return block != nullptr ? Bindings::ToScripting(block->GetPropertyCount() == 0) : 0;
}

// The Set calls go through the block's ReplaceProperty functions, and the Add calls further down
// through AddProperty. Apart from that the two families take the same arguments and treat a null
// block alike.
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

// The texture is checked before the block, so a null texture logs its error and returns even when
// the block is null too, with no exception in that case.
void MaterialPropertyBlock_CUSTOM_SetTexture(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self, int nameID, ReadOnlyScriptingObjectOfType<Texture> value)
{
    Texture* texture = TextureArgument(value, "Invalid argument for SetTexture()");
    if (texture == nullptr)
        return;
    // The block receives the texture's dimension and TextureID, not the object. GetTexture below
    // therefore has to find the object again from the ID.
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

// Follows SetTexture in its checks: the texture first, with a logged error, then the block with an
// exception.
void MaterialPropertyBlock_CUSTOM_AddTexture(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self, int nameID, ReadOnlyScriptingObjectOfType<Texture> value)
{
    Texture* texture = TextureArgument(value, "Invalid argument for AddTexture()");
    if (texture == nullptr)
        return;
    if (SharedMaterialPropertyBlock* block = Bindings::Resolve(self))
        block->AddPropertyTexture(PropertyName(nameID), texture->GetDimension(), texture->GetTextureID());
}

// A property that is not in the block reads as 0, so a script cannot tell it from a stored 0.
float MaterialPropertyBlock_CUSTOM_GetFloat(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self, int nameID)
{
    SharedMaterialPropertyBlock* block = Bindings::Resolve(self);
    const float* value = block != nullptr ? block->FindFloat(PropertyName(nameID)) : nullptr;
    return value != nullptr ? *value : 0.0f;
}

void MaterialPropertyBlock_CUSTOM_GetVector(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self, int nameID, Vector4f& value)
{
    // The default is written before the block is resolved, so the caller's vector is defined on
    // every path: null block, missing property or success.
    value = Vector4f(0, 0, 0, 0);
    SharedMaterialPropertyBlock* block = Bindings::Resolve(self);
    if (const float* found = block != nullptr ? block->FindVector(PropertyName(nameID)) : nullptr)
        value = Vector4f(found);
}

void MaterialPropertyBlock_CUSTOM_GetMatrix(ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> self, int nameID, Matrix4x4f& value)
{
    // A missing matrix reads as identity rather than zero, so using the result as a transform
    // changes nothing.
    value.SetIdentity();
    SharedMaterialPropertyBlock* block = Bindings::Resolve(self);
    if (const float* found = block != nullptr ? block->FindMatrix(PropertyName(nameID)) : nullptr)
    {
        // Copies the sixteen floats one for one in the order the block stores them, with no
        // transpose.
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
    // A default TextureID means that no texture was found under that name, and is turned into null
    // before any lookup.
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
// The pointer comes from a structure that a script can fill, so it is used only if it matches a
// surface of the render texture with that instance ID. Otherwise an argument exception is left
// pending and null returned, so the callers need only test for null.
RenderSurfaceBase* CheckedSurface(const ScriptingRenderBuffer& buffer)
{
    RenderSurfaceBase* surface = Bindings::FindLiveRenderSurface(buffer.m_RenderTextureInstanceID, buffer.m_BufferPtr);
    if (surface == nullptr)
        Scripting::SetPendingArgumentException("The RenderBuffer does not refer to a surface of a live render target.");
    return surface;
}
}  // namespace

// The 0 returned for a refused buffer comes with a pending exception, so it is not to be read as a
// load action.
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
    // The result comes from the global set alone; keywords enabled on a single material are asked
    // for through Material.IsKeywordEnabled.
    return Bindings::ToScripting(GlobalKeywords().IsEnabled(KeywordIndex(keyword)));
}

void Shader_CUSTOM_INTERNAL_CALL_SetGlobalColor(int nameID, ColorRGBAf& color)
{
    // A global colour is stored as a plain vector, with r, g, b, a as x, y, z, w. No colour
    // conversion is done here: (1, 0.5, 0, 1) is stored with those values.
    GlobalProperties().SetVector(PropertyName(nameID), Vector4f(color.r, color.g, color.b, color.a));
}

void Shader_CUSTOM_SetGlobalFloat(int nameID, float value)
{
    GlobalProperties().SetFloat(PropertyName(nameID), value);
}

void Shader_CUSTOM_SetGlobalTexture(int nameID, ReadOnlyScriptingObjectOfType<Texture> tex)
{
    // Unlike the property block's SetTexture, a null texture is accepted without an error and
    // handed to the sheet as a null pointer.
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

// Adds to the coefficients already in sh, so several lights can be summed by calling this
// repeatedly. A fresh sum needs the value cleared first.
void SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_AddAmbientLightInternal(SphericalHarmonicsL2& sh, ColorRGBAf& color)
{
    sh.AddAmbientLight(color);
}

// Accumulates as the ambient call does. The direction is passed on as given; it is not normalised
// at this level.
void SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_AddDirectionalLightInternal(SphericalHarmonicsL2& sh, Vector3f& direction, ColorRGBAf& color)
{
    sh.AddDirectionalLight(direction, color);
}

namespace
{
// Serves the calls that take a property by string: the name becomes an identifier, then a
// FastPropertyName. A null string ends up as index -1.
Rizuzev::FastPropertyName PropertyNameOf(const ICallString& text)
{
    return PropertyName(Shader_CUSTOM_PropertyToID(text));
}

// A null array and an empty one both give an empty list, so the callers see no difference between
// them.
std::vector<std::string> KeywordNames(MonoArray* array)
{
    std::vector<std::string> names;
    if (array != nullptr)
        Bindings::StringScriptingToVector(array, names);
    return names;
}

// The shader and channels of the last Material.SetPass, for immediate drawing.
PPtr<Shader> s_ScriptingCurrentShader;
// A borrowed pointer that nothing here frees. It is null until the first successful SetPass and
// becomes null again when a later pass cannot be set.
const ChannelAssigns* s_ScriptingCurrentChannels = nullptr;
}  // namespace

// Null means there is no usable pass from a script, so drawing code has to check the result first.
const ChannelAssigns* GetScriptingCurrentChannels()
{
    return s_ScriptingCurrentChannels;
}

// Returns the stored ID without resolving it, so it does not tell whether the shader is still
// loaded.
int GetScriptingCurrentShaderInstanceID()
{
    return s_ScriptingCurrentShader.GetInstanceID();
}

// --- Shader

MonoObject* Shader_CUSTOM_Find(ICallString name)
{
    // Without a script mapper the search gives null, which is also how the missing manager is
    // reported: no exception is raised.
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper != nullptr ? Scripting::ScriptingWrapperFor(mapper->FindShader(name.AsUTF8())) : nullptr;
}

MonoObject* Shader_CUSTOM_FindBuiltin(ICallString name)
{
    BuiltinResourceManager* resources = GetBuiltinResourceManager();
    return resources != nullptr ? Scripting::ScriptingWrapperFor(resources->GetResource<Shader>(name.AsUTF8().c_str())) : nullptr;
}

ScriptingBool Shader_Get_Custom_PropIsSupported(ReadOnlyScriptingObjectOfType<Shader> self)
{
    Shader* shader = Bindings::Resolve(self);
    return shader != nullptr ? Bindings::ToScripting(shader->IsSupported()) : 0;
}

int Shader_Get_Custom_PropMaximumLOD(ReadOnlyScriptingObjectOfType<Shader> self)
{
    Shader* shader = Bindings::Resolve(self);
    return shader != nullptr ? shader->GetMaximumShaderLOD() : 0;
}

void Shader_Set_Custom_PropMaximumLOD(ReadOnlyScriptingObjectOfType<Shader> self, int value)
{
    if (Shader* shader = Bindings::Resolve(self))
        shader->SetMaximumShaderLOD(value);
}

int Shader_Get_Custom_PropGlobalMaximumLOD()
{
    return Shader::GetGlobalMaximumShaderLOD();
}

void Shader_Set_Custom_PropGlobalMaximumLOD(int value)
{
    Shader::SetGlobalMaximumShaderLOD(value);
}

int Shader_Get_Custom_PropRenderQueue(ReadOnlyScriptingObjectOfType<Shader> self)
{
    Shader* shader = Bindings::Resolve(self);
    // Two things can be absent: the receiver, which raises an exception, and the Rizuzev shader
    // behind a valid object, which does not. Both read as queue 0. The batching property below
    // follows the same rule.
    return shader != nullptr && shader->GetRizuzevShader() != nullptr ? shader->GetRizuzevShader()->GetRenderQueue() : 0;
}

int Shader_Get_Custom_PropDisableBatching(ReadOnlyScriptingObjectOfType<Shader> self)
{
    Shader* shader = Bindings::Resolve(self);
    return shader != nullptr && shader->GetRizuzevShader() != nullptr ? shader->GetRizuzevShader()->GetDisableBatching() : 0;
}

void Shader_CUSTOM_WarmupAllShaders()
{
    WarmupAllShaders();
}

// --- Material

MonoObject* Material_Get_Custom_PropShader(ReadOnlyScriptingObjectOfType<Vezod::Material> self)
{
    Vezod::Material* material = Bindings::Resolve(self);
    return material != nullptr ? Scripting::ScriptingWrapperFor(material->GetShader()) : nullptr;
}

void Material_Set_Custom_PropShader(ReadOnlyScriptingObjectOfType<Vezod::Material> self, ReadOnlyScriptingObjectOfType<Shader> value)
{
    // The new shader comes through GetPtr, so a null one raises nothing here and reaches SetShader
    // as a null pointer.
    if (Vezod::Material* material = Bindings::Resolve(self))
        material->SetShader(value.GetPtr());
}

void Material_CUSTOM_INTERNAL_CALL_SetColor(ReadOnlyScriptingObjectOfType<Vezod::Material> self, int nameID, ColorRGBAf& color)
{
    if (Vezod::Material* material = Bindings::Resolve(self))
        material->SetColor(PropertyName(nameID), color);
}

void Material_CUSTOM_GetColor(ReadOnlyScriptingObjectOfType<Vezod::Material> self, int nameID, ColorRGBAf& value)
{
    // Transparent black is the answer for a null material. It is set first so that the caller's
    // colour does not keep an old value.
    value = ColorRGBAf(0, 0, 0, 0);
    if (Vezod::Material* material = Bindings::Resolve(self))
        value = material->GetColor(PropertyName(nameID));
}

void Material_CUSTOM_SetTexture(ReadOnlyScriptingObjectOfType<Vezod::Material> self, int nameID, ReadOnlyScriptingObjectOfType<Texture> texture)
{
    // A null texture is a legal argument and is passed on, so that a script can clear the slot.
    // Only a null material raises an exception.
    if (Vezod::Material* material = Bindings::Resolve(self))
        material->SetTexture(PropertyName(nameID), texture.GetPtr());
}

MonoObject* Material_CUSTOM_GetTexture(ReadOnlyScriptingObjectOfType<Vezod::Material> self, int nameID)
{
    Vezod::Material* material = Bindings::Resolve(self);
    return material != nullptr ? Scripting::ScriptingWrapperFor(material->GetTexture(PropertyName(nameID))) : nullptr;
}

void Material_CUSTOM_Internal_GetTextureOffset(ReadOnlyScriptingObjectOfType<Vezod::Material> self, ICallString name, Vector2fIcall& output)
{
    // Offset 0 here and scale 1 in the next call are the neutral values: texture coordinates times
    // 1 plus 0 stay as they are.
    output.x = output.y = 0.0f;
    if (Vezod::Material* material = Bindings::Resolve(self))
    {
        // The material works with Vector2f and the call boundary with Vector2fIcall, so the
        // components are copied one by one.
        const Vector2f offset = material->GetTextureOffset(PropertyNameOf(name));
        output.x = offset.x;
        output.y = offset.y;
    }
}

void Material_CUSTOM_Internal_GetTextureScale(ReadOnlyScriptingObjectOfType<Vezod::Material> self, ICallString name, Vector2fIcall& output)
{
    output.x = output.y = 1.0f;
    if (Vezod::Material* material = Bindings::Resolve(self))
    {
        const Vector2f scale = material->GetTextureScale(PropertyNameOf(name));
        output.x = scale.x;
        output.y = scale.y;
    }
}

void Material_CUSTOM_INTERNAL_CALL_SetTextureOffset(ReadOnlyScriptingObjectOfType<Vezod::Material> self, ICallString propertyName, Vector2fIcall& offset)
{
    if (Vezod::Material* material = Bindings::Resolve(self))
        material->SetTextureOffset(PropertyNameOf(propertyName), Vector2f(offset.x, offset.y));
}

void Material_CUSTOM_INTERNAL_CALL_SetTextureScale(ReadOnlyScriptingObjectOfType<Vezod::Material> self, ICallString propertyName, Vector2fIcall& scale)
{
    if (Vezod::Material* material = Bindings::Resolve(self))
        material->SetTextureScale(PropertyNameOf(propertyName), Vector2f(scale.x, scale.y));
}

void Material_CUSTOM_INTERNAL_CALL_SetMatrix(ReadOnlyScriptingObjectOfType<Vezod::Material> self, int nameID, Matrix4x4f& matrix)
{
    if (Vezod::Material* material = Bindings::Resolve(self))
        material->SetMatrix(PropertyName(nameID), matrix);
}

void Material_CUSTOM_GetMatrix(ReadOnlyScriptingObjectOfType<Vezod::Material> self, int nameID, Matrix4x4f& value)
{
    // A null material leaves identity in the result, the same default that the property block's
    // GetMatrix gives.
    value.SetIdentity();
    if (Vezod::Material* material = Bindings::Resolve(self))
        value = material->GetMatrix(PropertyName(nameID));
}

void Material_CUSTOM_SetFloat(ReadOnlyScriptingObjectOfType<Vezod::Material> self, int nameID, float value)
{
    if (Vezod::Material* material = Bindings::Resolve(self))
        material->SetFloat(PropertyName(nameID), value);
}

float Material_CUSTOM_GetFloat(ReadOnlyScriptingObjectOfType<Vezod::Material> self, int nameID)
{
    Vezod::Material* material = Bindings::Resolve(self);
    return material != nullptr ? material->GetFloat(PropertyName(nameID)) : 0.0f;
}

ScriptingBool Material_CUSTOM_HasProperty(ReadOnlyScriptingObjectOfType<Vezod::Material> self, int nameID)
{
    Vezod::Material* material = Bindings::Resolve(self);
    return material != nullptr ? Bindings::ToScripting(material->HasProperty(PropertyName(nameID))) : 0;
}

MonoString* Material_CUSTOM_GetTag(ReadOnlyScriptingObjectOfType<Vezod::Material> self, ICallString tag, ScriptingBool searchFallbacks,
                                   ICallString defaultValue)
{
    Vezod::Material* material = Bindings::Resolve(self);
    if (material == nullptr)
        return nullptr;
    // GetTag's second parameter has the opposite sense of searchFallbacks, hence the negation. The
    // temporary string lives until the end of this statement, long enough for Mono to copy its
    // characters.
    return mono_string_new_wrapper(material->GetTag(tag.AsUTF8(), !searchFallbacks, defaultValue.AsUTF8()).c_str());
}

void Material_CUSTOM_SetOverrideTag(ReadOnlyScriptingObjectOfType<Vezod::Material> self, ICallString tag, ICallString val)
{
    if (Vezod::Material* material = Bindings::Resolve(self))
        material->SetOverrideTag(tag.AsUTF8(), val.AsUTF8());
}

// Writes a blend of start and end into self. The three materials are resolved one after another
// with a return after each, so the first null one stops the call before any property is changed.
void Material_CUSTOM_Lerp(ReadOnlyScriptingObjectOfType<Vezod::Material> self, ReadOnlyScriptingObjectOfType<Vezod::Material> start,
                          ReadOnlyScriptingObjectOfType<Vezod::Material> end, float t)
{
    Vezod::Material* from = Bindings::Resolve(start);
    if (from == nullptr)
        return;
    Vezod::Material* to = Bindings::Resolve(end);
    if (to == nullptr)
        return;
    Vezod::Material* material = Bindings::Resolve(self);
    if (material == nullptr)
        return;
    Rizuzev::PropertySheet* fromSheet = from->GetBuiltPropertySheet();
    Rizuzev::PropertySheet* toSheet = to->GetBuiltPropertySheet();
    Rizuzev::PropertySheet* sheet = material->GetBuiltPropertySheet();
    // All three sheets are checked before the material is marked, so a missing sheet leaves the
    // target neither marked nor partly blended.
    if (fromSheet == nullptr || toSheet == nullptr || sheet == nullptr)
        return;
    material->MarkPropertiesChanged();
    // The factor is kept within 0..1: 1.5 gives the end material's values and -0.2 the start's,
    // with no extrapolation.
    sheet->LerpProperties(*fromSheet, *toSheet, t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t));
}

int Material_Get_Custom_PropPassCount(ReadOnlyScriptingObjectOfType<Vezod::Material> self)
{
    Vezod::Material* material = Bindings::Resolve(self);
    return material != nullptr ? material->GetPassCount() : 0;
}

// Makes a pass current for immediate drawing and records its shader and channels. The order
// matters: range check, shared context, shader, then the pass itself.
ScriptingBool Material_CUSTOM_SetPass(ReadOnlyScriptingObjectOfType<Vezod::Material> self, int pass)
{
    Vezod::Material* material = Bindings::Resolve(self);
    if (material == nullptr)
        return 0;
    const int count = material->GetPassCount();
    // Passes run from 0 to count - 1, so with two passes index 2 is refused. The return comes
    // before any assignment, which leaves the shader and channels of the previous SetPass current.
    if (pass < 0 || pass >= count)
    {
        ErrorString(Format("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.", pass, material->GetName(), count).c_str());
        return 0;
    }
    // SetPassSlow is given a reference to the shared context, which must exist before the pointer
    // is dereferenced.
    Rizuzev::ShaderPassContextStaticInitialize();
    s_ScriptingCurrentShader = material->GetShaderPPtr();
    // A null result is stored as well, so after a failure the drawing calls find no channels
    // instead of those of an older pass. The shader recorded just above is then already the new
    // one.
    s_ScriptingCurrentChannels = material->SetPassSlow(pass, *Rizuzev::g_SharedPassContext, 0, true);
    return Bindings::ToScripting(s_ScriptingCurrentChannels != nullptr);
}

// Reading goes through GetActualRenderQueue and writing through SetCustomRenderQueue, so the pair
// is not a plain stored field.
int Material_Get_Custom_PropRenderQueue(ReadOnlyScriptingObjectOfType<Vezod::Material> self)
{
    Vezod::Material* material = Bindings::Resolve(self);
    return material != nullptr ? material->GetActualRenderQueue() : 0;
}

void Material_Set_Custom_PropRenderQueue(ReadOnlyScriptingObjectOfType<Vezod::Material> self, int value)
{
    if (Vezod::Material* material = Bindings::Resolve(self))
        material->SetCustomRenderQueue(value);
}

namespace
{
// Last step of the three creation calls: ties the new native material to the managed object whose
// constructor is running. If creation gave null, the managed object stays unconnected and later
// calls on it raise the null-object exception.
void Connect(ScriptingObjectOfType<Vezod::Material>& mono, Vezod::Material* material)
{
    if (material == nullptr)
        return;
    Scripting::ConnectScriptingWrapperToObject(mono.GetScriptingObject(), material);
    // The drawers are applied after the connection, when the managed object already leads to this
    // material.
    material->ApplyMaterialPropertyDrawers();
}
}  // namespace

void Material_CUSTOM_Internal_CreateWithString(ScriptingObjectOfType<Vezod::Material> mono, ICallString contents)
{
    Connect(mono, Vezod::Material::CreateMaterialFromString(contents.AsUTF8().c_str(), 0, true));
}

void Material_CUSTOM_Internal_CreateWithShader(ScriptingObjectOfType<Vezod::Material> mono, ReadOnlyScriptingObjectOfType<Shader> shader)
{
    // A null shader raises its exception here, before anything is created, so no material is left
    // without an owner.
    Shader* source = Bindings::Resolve(shader);
    if (source != nullptr)
        Connect(mono, Vezod::Material::CreateMaterial(*source, 0, true));
}

void Material_CUSTOM_Internal_CreateWithMaterial(ScriptingObjectOfType<Vezod::Material> mono, ReadOnlyScriptingObjectOfType<Vezod::Material> source)
{
    // The source is resolved first, as in the shader case. The new material is made from it and is
    // a separate object with its own wrapper.
    Vezod::Material* material = Bindings::Resolve(source);
    if (material != nullptr)
        Connect(mono, Vezod::Material::CreateMaterial(*material, 0, true));
}

void Material_CUSTOM_CopyPropertiesFromMaterial(ReadOnlyScriptingObjectOfType<Vezod::Material> self, ReadOnlyScriptingObjectOfType<Vezod::Material> mat)
{
    // The source is tested with GetPtr, so a null one is logged rather than raised. Since this
    // comes before the receiver is resolved, a call with both null only logs.
    Vezod::Material* other = mat.GetPtr();
    if (other == nullptr)
    {
        ErrorString("Trying to copy properties from null material.");
        return;
    }
    if (Vezod::Material* material = Bindings::Resolve(self))
        material->CopyPropertiesFromMaterial(*other);
}

void Material_CUSTOM_EnableKeyword(ReadOnlyScriptingObjectOfType<Vezod::Material> self, ICallString keyword)
{
    // Changes the keywords of this material alone. The name goes to the material as text and not
    // through KeywordIndex, which serves the global set.
    if (Vezod::Material* material = Bindings::Resolve(self))
        material->EnableKeyword(keyword.AsUTF8());
}

void Material_CUSTOM_DisableKeyword(ReadOnlyScriptingObjectOfType<Vezod::Material> self, ICallString keyword)
{
    if (Vezod::Material* material = Bindings::Resolve(self))
        material->DisableKeyword(keyword.AsUTF8());
}

ScriptingBool Material_CUSTOM_IsKeywordEnabled(ReadOnlyScriptingObjectOfType<Vezod::Material> self, ICallString keyword)
{
    Vezod::Material* material = Bindings::Resolve(self);
    return material != nullptr ? Bindings::ToScripting(material->IsKeywordEnabled(keyword.AsUTF8().c_str())) : 0;
}

// A null receiver gives a null array, while a material without keywords is converted from an empty
// list.
MonoArray* Material_Get_Custom_PropShaderKeywords(ReadOnlyScriptingObjectOfType<Vezod::Material> self)
{
    Vezod::Material* material = Bindings::Resolve(self);
    if (material == nullptr)
        return nullptr;
    std::vector<std::string> names;
    material->GetShaderKeywordNames(names);
    return Bindings::StringVectorToScripting(names);
}

void Material_Set_Custom_PropShaderKeywords(ReadOnlyScriptingObjectOfType<Vezod::Material> self, MonoArray* value)
{
    // Null clears the keywords just as an empty array does, since KeywordNames gives an empty list
    // for both. The whole list is replaced, not added to.
    const std::vector<std::string> names = KeywordNames(value);
    if (Vezod::Material* material = Bindings::Resolve(self))
        material->SetShaderKeywordNames(names);
}

int Material_Get_Custom_PropGlobalIlluminationFlags(ReadOnlyScriptingObjectOfType<Vezod::Material> self)
{
    Vezod::Material* material = Bindings::Resolve(self);
    return material != nullptr ? static_cast<int>(material->GetGlobalIlluminationFlags()) : 0;
}

void Material_Set_Custom_PropGlobalIlluminationFlags(ReadOnlyScriptingObjectOfType<Vezod::Material> self, int value)
{
    // The integer is cast to the flags type without a range check, so combined bits pass through
    // unchanged.
    if (Vezod::Material* material = Bindings::Resolve(self))
        material->SetGlobalIlluminationFlags(static_cast<MaterialGlobalIlluminationFlags>(value));
}

// --- ShaderVariantCollection

void ShaderVariantCollection_ShaderVariant_CUSTOM_Internal_CheckVariant(ReadOnlyScriptingObjectOfType<Shader>, int, MonoArray*)
{
}

// Builds the native collection for a managed object under construction, in a fixed order: produce,
// reset to defaults, connect, awake.
void ShaderVariantCollection_CUSTOM_Internal_Create(ScriptingObjectOfType<ShaderVariantCollection> mono)
{
    ShaderVariantCollection* collection =
        static_cast<ShaderVariantCollection*>(Object::Produce(kShaderVariantCollectionClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (collection == nullptr)
        return;
    // The defaults must be in place before AwakeFromLoad, which works on the object's state.
    // Connecting in between means the wrapper is already there when the collection awakes.
    collection->Reset();
    Scripting::ConnectScriptingWrapperToObject(mono.GetScriptingObject(), collection);
    collection->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

int ShaderVariantCollection_Get_Custom_PropShaderCount(ReadOnlyScriptingObjectOfType<ShaderVariantCollection> self)
{
    ShaderVariantCollection* collection = Bindings::Resolve(self);
    return collection != nullptr ? collection->GetShaderCount() : 0;
}

int ShaderVariantCollection_Get_Custom_PropVariantCount(ReadOnlyScriptingObjectOfType<ShaderVariantCollection> self)
{
    ShaderVariantCollection* collection = Bindings::Resolve(self);
    return collection != nullptr ? collection->GetVariantCount() : 0;
}

// A variant is named by shader, pass type and keyword list together, and the add, remove and
// contains calls build this key the same way. A script has to pass the same three to reach the
// same variant.
ScriptingBool ShaderVariantCollection_CUSTOM_AddInternal(ReadOnlyScriptingObjectOfType<ShaderVariantCollection> self,
                                                         ReadOnlyScriptingObjectOfType<Shader> shader, int passType, MonoArray* keywords)
{
    ShaderVariantCollection* collection = Bindings::Resolve(self);
    // The shader is taken with GetPtr, so a null one raises nothing here and is left to
    // AddVariant. The keyword array is converted only once the collection has resolved.
    return collection != nullptr ? Bindings::ToScripting(collection->AddVariant(shader.GetPtr(), passType, KeywordNames(keywords))) : 0;
}

ScriptingBool ShaderVariantCollection_CUSTOM_RemoveInternal(ReadOnlyScriptingObjectOfType<ShaderVariantCollection> self,
                                                            ReadOnlyScriptingObjectOfType<Shader> shader, int passType, MonoArray* keywords)
{
    ShaderVariantCollection* collection = Bindings::Resolve(self);
    return collection != nullptr ? Bindings::ToScripting(collection->RemoveVariant(shader.GetPtr(), passType, KeywordNames(keywords))) : 0;
}

ScriptingBool ShaderVariantCollection_CUSTOM_ContainsInternal(ReadOnlyScriptingObjectOfType<ShaderVariantCollection> self,
                                                              ReadOnlyScriptingObjectOfType<Shader> shader, int passType, MonoArray* keywords)
{
    ShaderVariantCollection* collection = Bindings::Resolve(self);
    return collection != nullptr ? Bindings::ToScripting(collection->ContainsVariant(shader.GetPtr(), passType, KeywordNames(keywords))) : 0;
}

void ShaderVariantCollection_CUSTOM_Clear(ReadOnlyScriptingObjectOfType<ShaderVariantCollection> self)
{
    if (ShaderVariantCollection* collection = Bindings::Resolve(self))
        collection->ClearVariants();
}

ScriptingBool ShaderVariantCollection_Get_Custom_PropIsWarmedUp(ReadOnlyScriptingObjectOfType<ShaderVariantCollection> self)
{
    ShaderVariantCollection* collection = Bindings::Resolve(self);
    return collection != nullptr ? Bindings::ToScripting(collection->IsWarmedUp()) : 0;
}

void ShaderVariantCollection_CUSTOM_WarmUp(ReadOnlyScriptingObjectOfType<ShaderVariantCollection> self)
{
    if (ShaderVariantCollection* collection = Bindings::Resolve(self))
        collection->WarmupShaders();
}

// --- SortingLayer: the tag manager's layers; without one only the default
// layer (ID 0) exists.

MonoArray* SortingLayer_CUSTOM_GetSortingLayerIDsInternal()
{
    TagManager* tags = GetTagManager();
    // A count of 0 without a tag manager makes the result an empty array, not null, and keeps the
    // loop below from touching the null pointer.
    const int count = tags != nullptr ? tags->GetSortingLayerCount() : 0;
    MonoArray* array = scripting_array_new(mono_get_int32_class(), sizeof(int), count);
    // The IDs are written straight into the array's memory. That works because int elements hold
    // no managed references, so the garbage collector needs no notice of the writes.
    for (int i = 0; i < count; ++i)
        *reinterpret_cast<int*>(scripting_array_element_ptr(array, i, sizeof(int))) = tags->GetSortingLayerUniqueID(i);
    return array;
}

// An ID names a layer, while the value is what the tag manager returns for its place in the
// sorting. The two are separate numbers and should not be mixed.
int SortingLayer_CUSTOM_GetLayerValueFromID(int id)
{
    TagManager* tags = GetTagManager();
    return tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(id) : 0;
}

int SortingLayer_CUSTOM_GetLayerValueFromName(ICallString name)
{
    TagManager* tags = GetTagManager();
    return tags != nullptr ? tags->GetSortingLayerValueFromName(name.AsUTF8()) : 0;
}

// Without a tag manager every name maps to 0, the default layer's ID, even a name that no layer
// has.
int SortingLayer_CUSTOM_NameToID(ICallString name)
{
    TagManager* tags = GetTagManager();
    return tags != nullptr ? tags->GetSortingLayerUniqueIDFromName(name.AsUTF8()) : 0;
}

MonoString* SortingLayer_CUSTOM_IDToName(int id)
{
    TagManager* tags = GetTagManager();
    // Without a manager, ID 0 gives "Default" and ID 7 gives "<unknown layer>", so the script
    // receives a string in both cases and never null.
    const std::string name = tags != nullptr ? tags->GetSortingLayerNameFromUniqueID(id) : (id == 0 ? "Default" : "<unknown layer>");
    return scripting_string_new(name);
}

ScriptingBool SortingLayer_CUSTOM_IsValid(int id)
{
    TagManager* tags = GetTagManager();
    // The comparison binds tighter than the conditional, so without a manager the argument is id
    // == 0: 0 is valid, 3 is not.
    return Bindings::ToScripting(tags != nullptr ? tags->IsSortingLayerUniqueIDValid(id) : id == 0);
}
