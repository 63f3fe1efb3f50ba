// The natives of the terrain component's internal calls that are built: its
// settings, lightmap indices, the legacy specular colour, the material
// template, the height, position and flush calls, the closest reflection
// probes and the creation of a terrain game object. Each resolves its terrain
// (a null or destroyed one raises the empty null-reference exception and
// returns a neutral value) and forwards to the component.
#include <algorithm>
#include <cmath>

#include "Runtime/Terrain/Generated/ExportTerrainsBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Environment/ReflectionProbeBlendLists.h"
#include "Runtime/Environment/ReflectionProbes.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"

using Bindings::Resolve;

namespace
{
// Turns one colour channel from a script's float into a byte. The comparison is written so that
// NaN fails it and takes the 0 branch; without that, NaN would reach the integer cast, whose
// result is then undefined in C++.
uint8_t SpecularChannel(float value)
{
    // NaN reads as 0, like any value below the range.
    const float clamped = value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
    // Adding 0.5 before the truncating cast rounds to the nearest step: 0.5 gives 127.5 + 0.5 =
    // 128, and 2.0 is first clamped to 1 and gives 255.5, cut to 255. The clamp keeps the result
    // within 0 to 255, so the narrowing never wraps.
    return uint8_t(int(clamped * 255.0f + 0.5f));
}
}  // namespace

// The cast turns what the getter returns into a plain pointer before its managed wrapper is asked
// for. The lookup is skipped when the terrain did not resolve.
MonoObject* Terrain_Get_Custom_PropTerrainData(ReadOnlyScriptingObjectOfType<Terrain> self)
{
    Terrain* terrain = Resolve(self);
    return terrain != nullptr ? Scripting::ScriptingWrapperFor(static_cast<TerrainData*>(terrain->GetTerrainData())) : nullptr;
}

void Terrain_Set_Custom_PropTerrainData(ReadOnlyScriptingObjectOfType<Terrain> self, ReadOnlyScriptingObjectOfType<TerrainData> value)
{
    // Only the terrain goes through Resolve. The asset is tested for null by hand, so assigning
    // null raises nothing here and is stored as instance ID 0, the empty reference. The terrain is
    // given an ID-based reference, not the raw pointer.
    if (Terrain* terrain = Resolve(self))
        terrain->SetTerrainData(PPtr<TerrainData>(value.GetPtr() != nullptr ? value.GetPtr()->GetInstanceID() : 0));
}

// Generates the getter and setter native of one property. Getter and Setter are pasted in as
// member calls on the terrain, so a Setter expression must name its argument value, the parameter
// of the generated function, and a Getter must be callable on a const Terrain. When the terrain
// does not resolve, the getter returns Type(), which is 0 for the types used below.
#define TERRAIN_PROPERTY(Name, Type, Getter, Setter)                                           \
    Type Terrain_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<Terrain> self)            \
    {                                                                                          \
        const Terrain* terrain = Resolve(self);                                                \
        return terrain != nullptr ? static_cast<Type>(terrain->Getter) : Type();               \
    }                                                                                          \
    void Terrain_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<Terrain> self, Type value) \
    {                                                                                          \
        if (Terrain* terrain = Resolve(self))                                                  \
            terrain->Setter;                                                                   \
    }

// Name must match the script-side property, while the component's accessor may differ, as
// BasemapDistance does by using the splat map distance. Booleans cross as ScriptingBool, so
// getters give exactly 1 or 0 and setters take any non-zero value as true. The two lightmap
// indices share one accessor pair and differ only in the kind passed: static or dynamic.
TERRAIN_PROPERTY(TreeDistance, float, GetTreeDistance(), SetTreeDistance(value))
TERRAIN_PROPERTY(TreeBillboardDistance, float, GetTreeBillboardDistance(), SetTreeBillboardDistance(value))
TERRAIN_PROPERTY(TreeCrossFadeLength, float, GetTreeCrossFadeLength(), SetTreeCrossFadeLength(value))
TERRAIN_PROPERTY(TreeMaximumFullLODCount, int, GetTreeMaximumFullLODCount(), SetTreeMaximumFullLODCount(value))
TERRAIN_PROPERTY(DetailObjectDistance, float, GetDetailObjectDistance(), SetDetailObjectDistance(value))
TERRAIN_PROPERTY(DetailObjectDensity, float, GetDetailObjectDensity(), SetDetailObjectDensity(value))
TERRAIN_PROPERTY(CollectDetailPatches, ScriptingBool, GetCollectDetailPatches() ? 1 : 0, SetCollectDetailPatches(value != 0))
TERRAIN_PROPERTY(HeightmapPixelError, float, GetHeightmapPixelError(), SetHeightmapPixelError(value))
TERRAIN_PROPERTY(HeightmapMaximumLOD, int, GetHeightmapMaximumLOD(), SetHeightmapMaximumLOD(value))
TERRAIN_PROPERTY(BasemapDistance, float, GetSplatMapDistance(), SetSplatMapDistance(value))
TERRAIN_PROPERTY(CastShadows, ScriptingBool, GetCastShadows() ? 1 : 0, SetCastShadows(value != 0))
TERRAIN_PROPERTY(ReflectionProbeUsage, int, GetReflectionProbeUsage(), SetReflectionProbeUsage(value))
TERRAIN_PROPERTY(MaterialType, int, GetMaterialType(), SetMaterialType(value))
TERRAIN_PROPERTY(LegacyShininess, float, GetLegacyShininess(), SetLegacyShininess(value))
TERRAIN_PROPERTY(DrawHeightmap, ScriptingBool, GetDrawHeightmap() ? 1 : 0, SetDrawHeightmap(value != 0))
TERRAIN_PROPERTY(DrawTreesAndFoliage, ScriptingBool, GetDrawTreesAndFoliage() ? 1 : 0, SetDrawTreesAndFoliage(value != 0))
TERRAIN_PROPERTY(LightmapIndex, int, GetLightmapIndex(kStaticLightmap), SetLightmapIndex(value, kStaticLightmap))
TERRAIN_PROPERTY(RealtimeLightmapIndex, int, GetLightmapIndex(kDynamicLightmap), SetLightmapIndex(value, kDynamicLightmap))

#undef TERRAIN_PROPERTY

void Terrain_CUSTOM_INTERNAL_get_legacySpecular(ReadOnlyScriptingObjectOfType<Terrain> self, ColorRGBAf& value)
{
    // Written before the terrain is resolved, so the caller's colour is defined even when the
    // lookup fails.
    value = ColorRGBAf(0, 0, 0, 0);
    if (const Terrain* terrain = Resolve(self))
    {
        const ColorRGBA32& c = terrain->GetLegacySpecular();
        // Dividing by 255 is undone by SpecularChannel: byte 128 becomes about 0.502, and setting
        // that again gives 128.5, cut to 128. Reading the colour and writing it back therefore
        // does not drift.
        value = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    }
}

void Terrain_CUSTOM_INTERNAL_set_legacySpecular(ReadOnlyScriptingObjectOfType<Terrain> self, ColorRGBAf& value)
{
    // The component stores bytes, so values above 1 are lost and the getter later returns the
    // nearest of 256 steps, not the exact float that was set.
    if (Terrain* terrain = Resolve(self))
        terrain->SetLegacySpecular(ColorRGBA32(SpecularChannel(value.r), SpecularChannel(value.g), SpecularChannel(value.b), SpecularChannel(value.a)));
}

// A failed lookup returns 0, which is also a possible height; the pending exception is what tells
// the two apart.
float Terrain_CUSTOM_INTERNAL_CALL_SampleHeight(ReadOnlyScriptingObjectOfType<Terrain> self, Vector3f& worldPosition)
{
    const Terrain* terrain = Resolve(self);
    return terrain != nullptr ? terrain->SampleHeight(worldPosition) : 0.0f;
}

void Terrain_CUSTOM_ApplyDelayedHeightmapModification(ReadOnlyScriptingObjectOfType<Terrain> self)
{
    if (Terrain* terrain = Resolve(self))
        terrain->ApplyDelayedHeightmapModification();
}

void Terrain_CUSTOM_GetPosition(ReadOnlyScriptingObjectOfType<Terrain> self, Vector3f& value)
{
    const Terrain* terrain = Resolve(self);
    // The result travels through the reference, so it has to be assigned on both paths; a plain
    // early return would leave the caller's vector as it was.
    value = terrain != nullptr ? terrain->GetPosition() : Vector3f(0, 0, 0);
}

void Terrain_CUSTOM_Flush(ReadOnlyScriptingObjectOfType<Terrain> self)
{
    if (Terrain* terrain = Resolve(self))
        terrain->Flush();
}

int Terrain_Get_Custom_PropEditorRenderFlags(ReadOnlyScriptingObjectOfType<Terrain> self)
{
    const Terrain* terrain = Resolve(self);
    return terrain != nullptr ? terrain->GetEditorRenderFlags() : 0;
}

void Terrain_Set_Custom_PropEditorRenderFlags(ReadOnlyScriptingObjectOfType<Terrain> self, int value)
{
    if (Terrain* terrain = Resolve(self))
        terrain->SetEditorRenderFlags(value);
}

// Handles the static lightmap's vector. Unlike the index properties it cannot use the macro,
// because the value is passed by reference rather than returned.
void Terrain_CUSTOM_INTERNAL_get_lightmapScaleOffset(ReadOnlyScriptingObjectOfType<Terrain> self, Vector4f& value)
{
    const Terrain* terrain = Resolve(self);
    value = terrain != nullptr ? terrain->GetLightmapST(kStaticLightmap) : Vector4f(0, 0, 0, 0);
}

void Terrain_CUSTOM_INTERNAL_set_lightmapScaleOffset(ReadOnlyScriptingObjectOfType<Terrain> self, Vector4f& value)
{
    if (Terrain* terrain = Resolve(self))
        terrain->SetLightmapST(value, kStaticLightmap);
}

// Uses the same component accessor as the native above but with kDynamicLightmap; mixing up the
// two constants would read the other lightmap's vector without any error.
void Terrain_CUSTOM_INTERNAL_get_realtimeLightmapScaleOffset(ReadOnlyScriptingObjectOfType<Terrain> self, Vector4f& value)
{
    const Terrain* terrain = Resolve(self);
    value = terrain != nullptr ? terrain->GetLightmapST(kDynamicLightmap) : Vector4f(0, 0, 0, 0);
}

void Terrain_CUSTOM_INTERNAL_set_realtimeLightmapScaleOffset(ReadOnlyScriptingObjectOfType<Terrain> self, Vector4f& value)
{
    if (Terrain* terrain = Resolve(self))
        terrain->SetLightmapST(value, kDynamicLightmap);
}

void Terrain_CUSTOM_INTERNAL_CALL_AddTreeInstance(ReadOnlyScriptingObjectOfType<Terrain> self, TreeInstance& instance)
{
    if (Terrain* terrain = Resolve(self))
        terrain->AddTreeInstance(instance);
}

void Terrain_CUSTOM_INTERNAL_CALL_RemoveTrees(ReadOnlyScriptingObjectOfType<Terrain> self, Vector2fIcall& position, float radius, int prototypeIndex)
{
    // The call receives its own two-float type, which is rebuilt as the engine's Vector2f field by
    // field. Radius and prototype index are handed on as given.
    if (Terrain* terrain = Resolve(self))
        terrain->RemoveTrees(Vector2f(position.x, position.y), radius, prototypeIndex);
}

void Terrain_CUSTOM_SetNeighbors(ReadOnlyScriptingObjectOfType<Terrain> self, ReadOnlyScriptingObjectOfType<Terrain> left,
                                 ReadOnlyScriptingObjectOfType<Terrain> top, ReadOnlyScriptingObjectOfType<Terrain> right,
                                 ReadOnlyScriptingObjectOfType<Terrain> bottom)
{
    // Only the terrain being changed is resolved. The neighbours are taken with GetPtr, so a side
    // without a neighbour is passed on as null and raises no exception here. The argument order is
    // left, top, right, bottom.
    if (Terrain* terrain = Resolve(self))
        terrain->SetNeighbors(left.GetPtr(), top.GetPtr(), right.GetPtr(), bottom.GetPtr());
}

// A static property: there is no terrain to resolve. The manager comes from a module interface
// that may be absent, and then the answer is null.
MonoObject* Terrain_Get_Custom_PropActiveTerrain()
{
    ITerrainManager* terrains = GetITerrainManager();
    return terrains != nullptr ? Scripting::ScriptingWrapperFor(terrains->GetActiveTerrain()) : nullptr;
}

// Builds a managed array with one wrapper per active terrain, in the manager's order. Null comes
// back only when the Terrain class or the array itself cannot be had.
MonoArray* Terrain_Get_Custom_PropActiveTerrains()
{
    MonoClass* klass = RequireVezodEngineType("Terrain");
    if (klass == nullptr)
        return nullptr;
    ITerrainManager* terrains = GetITerrainManager();
    // Without a manager the script gets an empty array, so code that loops over the result needs
    // no null test in that case.
    if (terrains == nullptr)
        return scripting_array_new(klass, sizeof(MonoObject*), 0);
    const TerrainList& list = terrains->GetActiveTerrains();
    // The length is fixed here from the list, which is held by reference. The loop below stores
    // one element per entry, so the list must keep its length until the loop ends.
    MonoArray* array = scripting_array_new(klass, sizeof(MonoObject*), list.size());
    if (array == nullptr)
        return nullptr;
    uintptr_t index = 0;
    // mono_array_setref stores through the garbage collector's write barrier, which a plain
    // assignment into the array's memory would bypass.
    for (Terrain* terrain : list)
        mono_array_setref(array, index++, Scripting::ScriptingWrapperFor(terrain));
    return array;
}

MonoObject* Terrain_Get_Custom_PropMaterialTemplate(ReadOnlyScriptingObjectOfType<Terrain> self)
{
    const Terrain* terrain = Resolve(self);
    if (terrain == nullptr)
        return nullptr;
    // The stored reference loads its material when needed.
    Vezod::Material* material = terrain->GetMaterialTemplate();
    return Scripting::ScriptingWrapperFor(material);
}

void Terrain_Set_Custom_PropMaterialTemplate(ReadOnlyScriptingObjectOfType<Terrain> self, ReadOnlyScriptingObjectOfType<Vezod::Material> value)
{
    // As with the terrain data, a null material is accepted and becomes instance ID 0, which
    // clears the template reference.
    if (Terrain* terrain = Resolve(self))
        terrain->SetMaterialTemplate(PPtr<Vezod::Material>(value.GetPtr() != nullptr ? value.GetPtr()->GetInstanceID() : 0));
}

// Fills the script's own list instead of returning one. The terrain is checked before the list, so
// if both are null only the terrain's exception is raised.
void Terrain_CUSTOM_GetClosestReflectionProbesInternal(ReadOnlyScriptingObjectOfType<Terrain> self, MonoObject* result)
{
    Terrain* terrain = Resolve(self);
    if (terrain == nullptr)
        return;
    if (result == nullptr)
    {
        Scripting::SetPendingException(mono_get_exception_argument_null("result"));
        return;
    }
    // The probes are gathered in a native temporary array first and handed to the managed list in
    // one call, so the probe code never deals with managed objects.
    dynamic_array<ReflectionProbeBlendInfo> blends(kMemTempAlloc);
    // The query uses the terrain's world bounds and its own usage setting. That setting is kept as
    // an int on the component, hence the cast to the enum.
    GetReflectionProbes().GetClosestProbes(terrain->GetWorldAABB(), nullptr, static_cast<ReflectionProbeUsage>(terrain->GetReflectionProbeUsage()),
                                           blends);
    Bindings::FillReflectionProbeBlendList(result, blends.data(), blends.size());
}

// A static call, so nothing is resolved: the asset pointer goes to the manager as it is. Without a
// manager no game object is made and the script gets null.
MonoObject* Terrain_CUSTOM_CreateTerrainGameObject(ReadOnlyScriptingObjectOfType<TerrainData> assignTerrain)
{
    ITerrainManager* terrains = GetITerrainManager();
    if (terrains == nullptr)
        return nullptr;
    return Scripting::ScriptingWrapperFor(terrains->CreateTerrainGameObject(assignTerrain.GetPtr()));
}
