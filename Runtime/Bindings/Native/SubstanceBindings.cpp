// The natives of VezodEngine.ProceduralMaterial and VezodEngine.ProceduralTexture:
// a procedural material's inputs by name, their descriptions, its cache,
// rebuilds and presets, its generated textures; a generated texture's output
// type, owner, format and pixels. A null or destroyed receiver raises the
// null-object exception; input names are read after that check.
#include <algorithm>
#include <cstring>

#include "Runtime/Bindings/Generated/ExportSubstanceUtilityBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/ProceduralTexture.h"
#include "Runtime/Substance/SubstanceSystem.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

namespace
{
// Gives the managed object that stands for a native one. The null test comes first, so a getter
// whose lookup finds nothing hands null to the script and asks for no wrapper. Every single-object
// getter in these natives returns through here.
MonoObject* Wrap(Object* object)
{
    return object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
}

// Writes a value-type field of a managed object by name. Mono copies the field's bytes from the
// address it is given, hence &value, and takes their number from the managed field, so T must be
// as wide as that field. A name the class does not have is skipped without an error.
template<class T>
void SetField(MonoObject* instance, const char* name, T value)
{
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(instance), name))
        mono_field_set_value(instance, field, &value);
}

// The counterpart for strings, arrays and other references. For a reference field Mono expects the
// object pointer itself, not its address, so value is passed as it is; sending a reference through
// SetField would store the address of a local variable in the managed object.
void SetReferenceField(MonoObject* instance, const char* name, void* value)
{
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(instance), name))
        mono_field_set_value(instance, field, value);
}

// Fills one managed description from one native input, field by field. The quoted names must match
// the fields of the managed ProceduralPropertyDescription class: after a rename on either side the
// setters find no field, and the member just keeps its initial value.
void ProceduralPropertyDescriptionToMono(const SubstanceInput& input, MonoObject* description)
{
    SetReferenceField(description, "name", scripting_string_new(input.name));
    SetReferenceField(description, "label", scripting_string_new(input.label));
    SetReferenceField(description, "group", scripting_string_new(input.group));
    // The template argument is spelled out here and below so that the number of bytes behind the
    // address does not depend on how the native struct declares its member. An enum or a wider
    // integer is converted to int32_t before its address is taken.
    SetField<int32_t>(description, "type", input.type);
    // Having a range is one bit of the input's flags. It is reduced to a plain true or false
    // before it is stored, so the managed bool does not receive the raw value of the mask.
    // Minimum, maximum and step are copied whether or not the bit is set, so a script has to look
    // at hasRange first.
    SetField<ScriptingBool>(description, "hasRange", Bindings::ToScripting((input.flags & kSubstanceInputHasRange) != 0));
    SetField<float>(description, "minimum", input.minimum);
    SetField<float>(description, "maximum", input.maximum);
    SetField<float>(description, "step", input.step);
    // Both lists are built as new managed string arrays and stored as references, which is why
    // they use the reference setter although their native side is a list.
    SetReferenceField(description, "enumOptions", Bindings::StringVectorToScripting(input.GetEnumOptions()));
    SetReferenceField(description, "componentLabels", Bindings::StringVectorToScripting(input.GetComponentLabels()));
}
}  // namespace

// ---- Inputs by name ----

MonoArray* ProceduralMaterial_CUSTOM_GetProceduralPropertyDescriptions(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self)
{
    ProceduralMaterial* material = Bindings::Resolve(self);
    if (material == nullptr)
        return nullptr;
    // The managed class is looked up by name for each call. Without it there is nothing to make
    // elements of, so the script receives null and not an empty array.
    MonoClass* klass = GetBuiltinScriptingClass("ProceduralPropertyDescription", "VezodEngine", false);
    if (klass == nullptr)
        return nullptr;
    // The converter above is passed as a function pointer and does the work for a single element;
    // this call supplies the inputs and the class of the elements.
    return Bindings::VectorToScriptingClassArray(material->GetInputs(), klass, &ProceduralPropertyDescriptionToMono);
}

// The queries that return a bool share this form. && binds tighter than ?:, so the condition is
// "there is a material and it says yes". A null material stops the evaluation before the call and
// yields 0, which the script does not get to use as an answer because the exception is pending.
ScriptingBool ProceduralMaterial_CUSTOM_HasProceduralProperty(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self, ICallString inputName)
{
    ProceduralMaterial* material = Bindings::Resolve(self);
    return material != nullptr && material->HasSubstanceProperty(inputName.AsUTF8()) ? 1 : 0;
}

ScriptingBool ProceduralMaterial_CUSTOM_GetProceduralBoolean(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self, ICallString inputName)
{
    ProceduralMaterial* material = Bindings::Resolve(self);
    return material != nullptr && material->GetSubstanceBoolean(inputName.AsUTF8()) ? 1 : 0;
}

ScriptingBool ProceduralMaterial_CUSTOM_IsProceduralPropertyVisible(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self, ICallString inputName)
{
    ProceduralMaterial* material = Bindings::Resolve(self);
    return material != nullptr && material->IsProceduralInputVisible(inputName.AsUTF8()) ? 1 : 0;
}

// The managed bool arrives as a ScriptingBool. Comparing with zero turns any non-zero value into
// true before it reaches native code.
void ProceduralMaterial_CUSTOM_SetProceduralBoolean(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self, ICallString inputName, ScriptingBool value)
{
    if (ProceduralMaterial* material = Bindings::Resolve(self))
        material->SetSubstanceBoolean(inputName.AsUTF8(), value != 0);
}

// The 0.0f belongs to the case of a missing receiver. What an unknown input name gives is decided
// by GetSubstanceFloat, so a script that must tell "zero" from "no such input" should ask
// HasProceduralProperty first.
float ProceduralMaterial_CUSTOM_GetProceduralFloat(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self, ICallString inputName)
{
    ProceduralMaterial* material = Bindings::Resolve(self);
    return material != nullptr ? material->GetSubstanceFloat(inputName.AsUTF8()) : 0.0f;
}

void ProceduralMaterial_CUSTOM_SetProceduralFloat(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self, ICallString inputName, float value)
{
    if (ProceduralMaterial* material = Bindings::Resolve(self))
        material->SetSubstanceFloat(inputName.AsUTF8(), value);
}

// The result is a struct, so it comes back through a reference to the caller's storage and not as
// a return value. It is assigned on both paths: a missing material writes four zeros, so the
// caller's variable does not stay unset while the exception is pending.
void ProceduralMaterial_CUSTOM_GetProceduralVector(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self, ICallString inputName, Vector4f& value)
{
    ProceduralMaterial* material = Bindings::Resolve(self);
    value = material != nullptr ? material->GetSubstanceVector(inputName.AsUTF8()) : Vector4f(0, 0, 0, 0);
}

// The vector comes in by reference because structs cross this boundary by address. The binding
// only reads it and hands it on.
void ProceduralMaterial_CUSTOM_INTERNAL_CALL_SetProceduralVector(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self, ICallString inputName, Vector4f& value)
{
    if (ProceduralMaterial* material = Bindings::Resolve(self))
        material->SetSubstanceVector(inputName.AsUTF8(), value);
}

// Works like the vector getter, with transparent black, all four channels 0, as the value for a
// missing receiver.
void ProceduralMaterial_CUSTOM_GetProceduralColor(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self, ICallString inputName, ColorRGBAf& value)
{
    ProceduralMaterial* material = Bindings::Resolve(self);
    value = material != nullptr ? material->GetSubstanceColor(inputName.AsUTF8()) : ColorRGBAf(0, 0, 0, 0);
}

void ProceduralMaterial_CUSTOM_INTERNAL_CALL_SetProceduralColor(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self, ICallString inputName, ColorRGBAf& value)
{
    if (ProceduralMaterial* material = Bindings::Resolve(self))
        material->SetSubstanceColor(inputName.AsUTF8(), value);
}

// Enum inputs travel as plain ints in both directions. The 0 for a missing material is a filler
// and says nothing about the input's first option.
int ProceduralMaterial_CUSTOM_GetProceduralEnum(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self, ICallString inputName)
{
    ProceduralMaterial* material = Bindings::Resolve(self);
    return material != nullptr ? material->GetSubstanceEnum(inputName.AsUTF8()) : 0;
}

void ProceduralMaterial_CUSTOM_SetProceduralEnum(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self, ICallString inputName, int value)
{
    if (ProceduralMaterial* material = Bindings::Resolve(self))
        material->SetSubstanceEnum(inputName.AsUTF8(), value);
}

// Two steps can end in null: the material may be missing, or it may have no texture for that
// input. The second case goes through Wrap and raises nothing here.
MonoObject* ProceduralMaterial_CUSTOM_GetProceduralTexture(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self, ICallString inputName)
{
    ProceduralMaterial* material = Bindings::Resolve(self);
    return material != nullptr ? Wrap(material->GetSubstanceTexture(inputName.AsUTF8())) : nullptr;
}

void ProceduralMaterial_CUSTOM_SetProceduralTexture(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self, ICallString inputName,
                                                    ReadOnlyScriptingObjectOfType<Texture2D> value)
{
    // Just the receiver goes through Resolve. The texture argument is read with GetPtr, so this
    // binding raises no null-object exception on its behalf, and whatever pointer comes out is
    // passed to the material.
    if (ProceduralMaterial* material = Bindings::Resolve(self))
        material->SetSubstanceTexture(inputName.AsUTF8(), value.GetPtr());
}

ScriptingBool ProceduralMaterial_CUSTOM_IsProceduralPropertyCached(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self, ICallString inputName)
{
    ProceduralMaterial* material = Bindings::Resolve(self);
    return material != nullptr && material->IsSubstancePropertyCached(inputName.AsUTF8()) ? 1 : 0;
}

// Sets the per-input switch that IsProceduralPropertyCached reads back. It is separate from the
// size of the cache, which belongs to the substance data and is handled below.
void ProceduralMaterial_CUSTOM_CacheProceduralProperty(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self, ICallString inputName, ScriptingBool value)
{
    if (ProceduralMaterial* material = Bindings::Resolve(self))
        material->CacheSubstanceProperty(inputName.AsUTF8(), value != 0);
}

// ---- The material ----

void ProceduralMaterial_CUSTOM_ClearCache(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self)
{
    if (ProceduralMaterial* material = Bindings::Resolve(self))
        material->ClearCache();
}

int ProceduralMaterial_Get_Custom_PropCacheSize(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self)
{
    ProceduralMaterial* material = Bindings::Resolve(self);
    // The cache size is not kept in the material but in its substance data, which can be absent
    // even for a living material. Both steps are therefore tested, and data is null if either is
    // missing.
    const SubstanceData* data = material != nullptr ? material->GetMaterialData().GetSubstanceData() : nullptr;
    // 4 is the answer when there is no substance data, so a script reading the property gets a
    // usable number without an exception as long as the material itself exists.
    return data != nullptr ? data->m_CacheSize : 4;
}

void ProceduralMaterial_Set_Custom_PropCacheSize(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self, int value)
{
    ProceduralMaterial* material = Bindings::Resolve(self);
    // The same two-step lookup as in the getter. Without substance data the new value is dropped,
    // and the next read gives 4 again. The value goes through SetProceduralMemoryBudget and is not
    // written to m_CacheSize directly.
    if (SubstanceData* data = material != nullptr ? material->GetMaterialData().GetSubstanceData() : nullptr)
        data->SetProceduralMemoryBudget(value);
}

int ProceduralMaterial_Get_Custom_PropAnimationUpdateRate(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self)
{
    ProceduralMaterial* material = Bindings::Resolve(self);
    return material != nullptr ? material->GetAnimationUpdateRate() : 0;
}

void ProceduralMaterial_Set_Custom_PropAnimationUpdateRate(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self, int value)
{
    if (ProceduralMaterial* material = Bindings::Resolve(self))
        material->SetAnimationUpdateRate(value);
}

void ProceduralMaterial_CUSTOM_RebuildTextures(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self)
{
    if (ProceduralMaterial* material = Bindings::Resolve(self))
        material->RebuildTextures();
}

// The counterpart of RebuildTextures that calls the immediate version. Both return nothing, so a
// script learns about progress from the IsProcessing and HasBeenGenerated queries.
void ProceduralMaterial_CUSTOM_RebuildTexturesImmediately(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self)
{
    if (ProceduralMaterial* material = Bindings::Resolve(self))
        material->RebuildTexturesImmediately();
}

ScriptingBool ProceduralMaterial_Get_Custom_PropIsProcessing(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self)
{
    ProceduralMaterial* material = Bindings::Resolve(self);
    return material != nullptr && material->IsProcessing() ? 1 : 0;
}

// Takes no receiver: the call is static and concerns procedural processing as a whole, not one
// material. No null check is needed, and no exception is raised here.
void ProceduralMaterial_CUSTOM_StopRebuilds()
{
    ProceduralMaterial::StopProcessing(false);
}

// The answer comes from the material data, unlike its neighbours, which ask the material itself.
ScriptingBool ProceduralMaterial_Get_Custom_PropIsCachedDataAvailable(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self)
{
    ProceduralMaterial* material = Bindings::Resolve(self);
    return material != nullptr && material->GetMaterialData().IsCachedDataAvailable() ? 1 : 0;
}

ScriptingBool ProceduralMaterial_Get_Custom_PropIsLoadTimeGenerated(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self)
{
    ProceduralMaterial* material = Bindings::Resolve(self);
    return material != nullptr && material->IsLoadTimeGenerated() ? 1 : 0;
}

void ProceduralMaterial_Set_Custom_PropIsLoadTimeGenerated(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self, ScriptingBool value)
{
    if (ProceduralMaterial* material = Bindings::Resolve(self))
        material->SetLoadTimeGenerated(value != 0);
}

// The loading behaviour also decides which format a generated texture reports; see the format
// getter of ProceduralTexture below.
int ProceduralMaterial_Get_Custom_PropLoadingBehavior(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self)
{
    ProceduralMaterial* material = Bindings::Resolve(self);
    return material != nullptr ? material->GetLoadingBehavior() : 0;
}

ScriptingBool ProceduralMaterial_Get_Custom_PropIsSupported()
{
    return Bindings::ToScripting(ProceduralMaterial::IsSubstanceSupported());
}

int ProceduralMaterial_Get_Custom_PropSubstanceProcessorUsage()
{
    return ProceduralMaterial::GetProceduralProcessorUsage();
}

// Processor usage is one setting shared by all materials, hence no receiver. The script's int is
// cast to the enum without any mapping, so the managed and native enums must keep the same
// numbers.
void ProceduralMaterial_Set_Custom_PropSubstanceProcessorUsage(int value)
{
    ProceduralMaterial::SetProceduralProcessorUsage(static_cast<ProceduralProcessorUsage>(value));
}

// The preset is one string holding the material's settings, copied into a new managed string. A
// missing material gives a null string, not an empty one.
MonoString* ProceduralMaterial_Get_Custom_PropPreset(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self)
{
    ProceduralMaterial* material = Bindings::Resolve(self);
    return material != nullptr ? scripting_string_new(material->GetPreset()) : nullptr;
}

void ProceduralMaterial_Set_Custom_PropPreset(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self, ICallString value)
{
    if (ProceduralMaterial* material = Bindings::Resolve(self))
        material->SetPreset(value.AsUTF8());
}

MonoArray* ProceduralMaterial_CUSTOM_GetGeneratedTextures(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self)
{
    ProceduralMaterial* material = Bindings::Resolve(self);
    if (material == nullptr)
        return nullptr;
    // The pointers are gathered first because the array helper wants a contiguous block of Object
    // pointers, while the records hold each texture among other data. The order of the records
    // becomes the order of the managed array.
    std::vector<Object*> textures;
    for (const ProceduralTextureData& record : material->GetMaterialData().m_Textures)
        textures.push_back(record.GetProceduralTexture());
    // The element class is the general Texture class, so the managed array is typed by the base
    // and not by ProceduralTexture. With no records the size is 0.
    return Bindings::CreateScriptingArrayFromVezodObjects(textures.data(), textures.size(), kTextureClassID);
}

// Finds one generated texture by its name. A name that matches nothing can come back as null
// through Wrap, with no exception from this binding.
MonoObject* ProceduralMaterial_CUSTOM_GetGeneratedTexture(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self, ICallString textureName)
{
    ProceduralMaterial* material = Bindings::Resolve(self);
    return material != nullptr ? Wrap(material->GetGeneratedTexture(textureName.AsUTF8())) : nullptr;
}

ScriptingBool ProceduralMaterial_Get_Custom_PropIsReadable(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self)
{
    ProceduralMaterial* material = Bindings::Resolve(self);
    return material != nullptr && (material->GetProceduralFlags() & kProceduralFlagReadable) != 0 ? 1 : 0;
}

void ProceduralMaterial_Set_Custom_PropIsReadable(ReadOnlyScriptingObjectOfType<ProceduralMaterial> self, ScriptingBool value)
{
    if (ProceduralMaterial* material = Bindings::Resolve(self))
    {
        // The flags are read, changed and written back as a whole because the readable state
        // shares its word with other flags; writing just the one bit would clear the rest.
        const uint32_t flags = material->GetProceduralFlags();
        // Sets the bit with | or clears it with & and the inverted mask. If the flag's value were
        // 2, flags of 5 would become 7 when set, and 7 would become 5 again when cleared. The cast
        // makes the inversion happen on an unsigned 32-bit value, the type of flags.
        material->SetProceduralFlags(value != 0 ? flags | kProceduralFlagReadable : flags & ~static_cast<uint32_t>(kProceduralFlagReadable));
    }
}

// ---- The texture ----

int ProceduralTexture_CUSTOM_GetProceduralOutputType(ReadOnlyScriptingObjectOfType<ProceduralTexture> self)
{
    ProceduralTexture* texture = Bindings::Resolve(self);
    // The output type is the usage stored in the texture's record, passed on as a number, so the
    // managed enum must use the same values.
    return texture != nullptr ? texture->GetTextureRecord().usage : 0;
}

MonoObject* ProceduralTexture_CUSTOM_GetProceduralMaterial(ReadOnlyScriptingObjectOfType<ProceduralTexture> self)
{
    ProceduralTexture* texture = Bindings::Resolve(self);
    // Goes from a generated texture back to the material that owns it. A texture without an owner
    // gives null through Wrap.
    return texture != nullptr ? Wrap(static_cast<ProceduralMaterial*>(texture->GetSubstanceMaterial())) : nullptr;
}

ScriptingBool ProceduralTexture_Get_Custom_PropHasAlpha(ReadOnlyScriptingObjectOfType<ProceduralTexture> self)
{
    ProceduralTexture* texture = Bindings::Resolve(self);
    return texture != nullptr && texture->HasAlpha() ? 1 : 0;
}

ScriptingBool ProceduralTexture_CUSTOM_HasBeenGenerated(ReadOnlyScriptingObjectOfType<ProceduralTexture> self)
{
    ProceduralTexture* texture = Bindings::Resolve(self);
    // Of the upload states just the one named "generated" counts as yes; any other state reads as
    // false.
    return texture != nullptr && texture->GetUploadState() == kProceduralUploadGenerated ? 1 : 0;
}

int ProceduralTexture_Get_Custom_PropFormat(ReadOnlyScriptingObjectOfType<ProceduralTexture> self)
{
    ProceduralTexture* texture = Bindings::Resolve(self);
    if (texture == nullptr)
        return 0;
    const ProceduralMaterial* material = texture->GetSubstanceMaterial();
    // With either baked loading behaviour the pixels come from baked data, so the format is the
    // one stored with that data. A texture without a material skips this test and is treated like
    // one that is generated at run time.
    if (material != nullptr && (material->GetLoadingBehavior() == kLoadBakedKeepGraph || material->GetLoadingBehavior() == kLoadBakedOnly))
        return texture->GetBakedParameters().textureFormat;
    // Otherwise the format is derived from the output format in the texture's record, through the
    // material's static conversion, which needs no material instance.
    return ProceduralMaterial::GetSubstanceTextureFormat(texture->GetTextureRecord().outputFormat, false);
}

MonoArray* ProceduralTexture_CUSTOM_GetPixels32(ReadOnlyScriptingObjectOfType<ProceduralTexture> self, int x, int y, int blockWidth, int blockHeight)
{
    ProceduralTexture* texture = Bindings::Resolve(self);
    if (texture == nullptr)
        return nullptr;
    // The whole texture, whatever block is asked for.
    const int width = std::max(1, texture->GetDataWidth()), height = std::max(1, texture->GetDataHeight());
    // Each side is at least 1 and is widened before the multiplication, so the product is not
    // formed in 32-bit int. A 256 x 128 texture gives 32768 elements; one whose data is 0 x 0
    // still gives 1, so element 0 below exists.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().color32, sizeof(ColorRGBA32), count);
    if (array == nullptr)
        return nullptr;
    ColorRGBA32* pixels = reinterpret_cast<ColorRGBA32*>(scripting_array_element_ptr(array, 0, static_cast<int>(sizeof(ColorRGBA32))));
    // The requested block goes to the texture unchanged, together with the number of colours the
    // array can hold. Asking for a 4 x 4 block of a 256 x 128 texture still returns an array of
    // 32768 elements, so a script must not take the array's length for the size of its block.
    texture->GetPixels32(x, y, blockWidth, blockHeight, pixels, count);
    return array;
}
