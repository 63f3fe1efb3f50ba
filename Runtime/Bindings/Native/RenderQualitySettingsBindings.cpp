// VezodEngine.OcclusionArea and OcclusionPortal (the area's box, the portal's
// open flag), VezodEngine.RenderSettings (the scene's fog, ambient light,
// reflections, halos, flares and skybox) and VezodEngine.QualitySettings (the
// current quality level's values, the level itself, the device's queue of
// frames and the colour spaces).
//
// Settings values are passed on as they come: ranges are the managers'
// business, except the frame queue, which keeps to -1..10. Before a scene has
// brought its render settings, their getters answer 0 and setters do nothing.
#include <algorithm>

#include "Runtime/Bindings/Generated/ExportGraphicsBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Camera/OcclusionData.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Textures/Cubemap/Cubemap.h"

namespace
{
// The wrapper is typed only as Object, so the class is tested at run time before the cast. The
// caller must pass the class ID that belongs to T, since nothing here ties the two together.
template<class T>
T* SettingsComponent(const ReadOnlyScriptingObjectOfType<Object>& self, int classID)
{
    Object* object = self.GetPtr();
    if (object == nullptr || !object->IsDerivedFrom(classID))
    {
        // A null object and one of another class are reported alike. The exception is only
        // pending, so callers still have to test for null and leave.
        Bindings::SetPendingNullExceptionObject();
        return nullptr;
    }
    return static_cast<T*>(object);
}

// The current level's record, read only.
const QualitySettings::QualitySetting& CurrentQualityLevel()
{
    // The record is looked up on each call, so a getter follows a change of level at once. Being
    // const, it cannot be changed here; writes go through the manager's setters.
    return GetQualitySettings().GetCurrent();
}
}  // namespace

// ---------------------------------------------------------------------------
// OcclusionArea and OcclusionPortal

void OcclusionArea_CUSTOM_INTERNAL_get_center(ReadOnlyScriptingObjectOfType<Object> self, Vector3f& value)
{
    // If the check fails, the script's vector is left as it was and the exception is pending.
    if (OcclusionArea* area = SettingsComponent<OcclusionArea>(self, kOcclusionAreaClassID))
        value = area->GetCenter();
}

void OcclusionArea_CUSTOM_INTERNAL_set_center(ReadOnlyScriptingObjectOfType<Object> self, Vector3f& value)
{
    // The helper's null result skips the store, so a wrong receiver changes nothing.
    if (OcclusionArea* area = SettingsComponent<OcclusionArea>(self, kOcclusionAreaClassID))
        area->SetCenter(value);
}

void OcclusionArea_CUSTOM_INTERNAL_get_size(ReadOnlyScriptingObjectOfType<Object> self, Vector3f& value)
{
    if (OcclusionArea* area = SettingsComponent<OcclusionArea>(self, kOcclusionAreaClassID))
        value = area->GetSize();
}

void OcclusionArea_CUSTOM_INTERNAL_set_size(ReadOnlyScriptingObjectOfType<Object> self, Vector3f& value)
{
    if (OcclusionArea* area = SettingsComponent<OcclusionArea>(self, kOcclusionAreaClassID))
        area->SetSize(value);
}

ScriptingBool OcclusionPortal_Get_Custom_PropOpen(ReadOnlyScriptingObjectOfType<Object> self)
{
    OcclusionPortal* portal = SettingsComponent<OcclusionPortal>(self, kOcclusionPortalClassID);
    // A failed receiver reads as closed, with the exception pending.
    return Bindings::ToScripting(portal != nullptr && portal->GetIsOpen());
}

void OcclusionPortal_Set_Custom_PropOpen(ReadOnlyScriptingObjectOfType<Object> self, ScriptingBool value)
{
    // Any non-zero value opens the portal.
    if (OcclusionPortal* portal = SettingsComponent<OcclusionPortal>(self, kOcclusionPortalClassID))
        portal->SetIsOpen(value != 0);
}

// ---------------------------------------------------------------------------
// RenderSettings: fog

ScriptingBool RenderSettings_Get_Custom_PropFog()
{
    // The pointer is fetched anew in each call and not kept, because it can be null and may differ
    // once a scene has brought its settings. The && stops the read when there are none.
    RenderSettings* settings = GetRenderSettingsPtr();
    return Bindings::ToScripting(settings != nullptr && settings->GetUseFog());
}

void RenderSettings_Set_Custom_PropFog(ScriptingBool value)
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetUseFog(value != 0);
}

int RenderSettings_Get_Custom_PropFogMode()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    // A script cannot tell this fallback 0 from a stored 0.
    return settings != nullptr ? settings->GetFogMode() : 0;
}

void RenderSettings_Set_Custom_PropFogMode(int value)
{
    // The integer is cast to the enum without a range check, so an unknown number reaches
    // SetFogMode too.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetFogMode(static_cast<RenderSettings::FogMode>(value));
}

void RenderSettings_CUSTOM_INTERNAL_get_fogColor(ColorRGBAf& value)
{
    // Without settings nothing is written, so the colour keeps whatever the caller had in it. This
    // holds for all the getters below that answer through a reference.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        value = settings->GetFogColor();
}

void RenderSettings_CUSTOM_INTERNAL_set_fogColor(ColorRGBAf& value)
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetFogColor(value);
}

float RenderSettings_Get_Custom_PropFogDensity()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    // The integer 0 of the fallback is converted to float by the conditional expression.
    return settings != nullptr ? settings->GetFogDensity() : 0;
}

void RenderSettings_Set_Custom_PropFogDensity(float value)
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetFogDensity(value);
}

float RenderSettings_Get_Custom_PropFogStartDistance()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    // The script's start and end distances are the linear fog's values in the settings.
    return settings != nullptr ? settings->GetLinearFogStart() : 0;
}

void RenderSettings_Set_Custom_PropFogStartDistance(float value)
{
    // Start and end are stored independently; neither setter here compares its value with the
    // other.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetLinearFogStart(value);
}

float RenderSettings_Get_Custom_PropFogEndDistance()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetLinearFogEnd() : 0;
}

void RenderSettings_Set_Custom_PropFogEndDistance(float value)
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetLinearFogEnd(value);
}

// ---------------------------------------------------------------------------
// RenderSettings: ambient light (ambientLight is the sky colour's other name)

int RenderSettings_Get_Custom_PropAmbientMode()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    // With no settings the mode reads as 0, as the fog mode does.
    return settings != nullptr ? settings->GetAmbientMode() : 0;
}

void RenderSettings_Set_Custom_PropAmbientMode(int value)
{
    // Only the mode is set here; the colours and the intensity have setters of their own.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetAmbientMode(static_cast<RenderSettings::AmbientMode>(value));
}

void RenderSettings_CUSTOM_INTERNAL_get_ambientSkyColor(ColorRGBAf& value)
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        value = settings->GetAmbientSkyColor();
}

void RenderSettings_CUSTOM_INTERNAL_set_ambientSkyColor(ColorRGBAf& value)
{
    // This writes the same stored colour as the ambientLight setter, so the later of the two calls
    // wins.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetAmbientSkyColor(value);
}

void RenderSettings_CUSTOM_INTERNAL_get_ambientEquatorColor(ColorRGBAf& value)
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        value = settings->GetAmbientEquatorColor();
}

void RenderSettings_CUSTOM_INTERNAL_set_ambientEquatorColor(ColorRGBAf& value)
{
    // Equator and ground colours are separate values and are not touched by ambientLight.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetAmbientEquatorColor(value);
}

void RenderSettings_CUSTOM_INTERNAL_get_ambientGroundColor(ColorRGBAf& value)
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        value = settings->GetAmbientGroundColor();
}

void RenderSettings_CUSTOM_INTERNAL_set_ambientGroundColor(ColorRGBAf& value)
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetAmbientGroundColor(value);
}

void RenderSettings_CUSTOM_INTERNAL_get_ambientLight(ColorRGBAf& value)
{
    // Reads the sky colour, so a value set through ambientSkyColor appears here as well.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        value = settings->GetAmbientSkyColor();
}

void RenderSettings_CUSTOM_INTERNAL_set_ambientLight(ColorRGBAf& value)
{
    // Only the sky colour changes; the equator and ground colours stay as they are.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetAmbientSkyColor(value);
}

float RenderSettings_Get_Custom_PropAmbientIntensity()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetAmbientIntensity() : 0;
}

void RenderSettings_Set_Custom_PropAmbientIntensity(float value)
{
    // The intensity is a separate value, so the colours stored above are not scaled by this call.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetAmbientIntensity(value);
}

void RenderSettings_CUSTOM_INTERNAL_get_ambientProbe(SphericalHarmonicsL2& value)
{
    // The whole set of coefficients is copied out, so a script that edits its copy has to assign
    // it back for the change to count.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        value = settings->GetAmbientProbe();
}

void RenderSettings_CUSTOM_INTERNAL_set_ambientProbe(SphericalHarmonicsL2& value)
{
    // The script supplies a single probe, so the same one serves for both arguments.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetAmbientProbe(value, value);
}

// ---------------------------------------------------------------------------
// RenderSettings: reflections, halos, flares, skybox

float RenderSettings_Get_Custom_PropReflectionIntensity()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetReflectionIntensity() : 0;
}

void RenderSettings_Set_Custom_PropReflectionIntensity(float value)
{
    // The factor is passed on as it is, so a negative number or one above 1 also reaches the
    // settings.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetReflectionIntensity(value);
}

int RenderSettings_Get_Custom_PropReflectionBounces()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetReflectionBounces() : 0;
}

void RenderSettings_Set_Custom_PropReflectionBounces(int value)
{
    // The count is not limited here either.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetReflectionBounces(value);
}

float RenderSettings_Get_Custom_PropHaloStrength()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetHaloStrength() : 0;
}

void RenderSettings_Set_Custom_PropHaloStrength(float value)
{
    // Halo strength, flare strength and flare fade speed are independent values with one setter
    // each.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetHaloStrength(value);
}

float RenderSettings_Get_Custom_PropFlareStrength()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetFlareStrength() : 0;
}

void RenderSettings_Set_Custom_PropFlareStrength(float value)
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetFlareStrength(value);
}

float RenderSettings_Get_Custom_PropFlareFadeSpeed()
{
    // As with the other numbers, missing settings read as 0 and raise no exception.
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetFlareFadeSpeed() : 0;
}

void RenderSettings_Set_Custom_PropFlareFadeSpeed(float value)
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetFlareFadeSpeed(value);
}

MonoObject* RenderSettings_Get_Custom_PropSkybox()
{
    // The reference is followed (the material loaded when it is not in memory).
    RenderSettings* settings = GetRenderSettingsPtr();
    // The ID is tested first, so a scene without a skybox answers null without GetSkyboxMaterial
    // being called.
    if (settings == nullptr || settings->GetSkyboxMaterialInstanceID() == 0)
        return nullptr;
    return Scripting::ScriptingWrapperFor(settings->GetSkyboxMaterial());
}

void RenderSettings_Set_Custom_PropSkybox(ReadOnlyScriptingObjectOfType<Vezod::Material> value)
{
    // GetPtr is used without Resolve: a null material is no error here and reaches
    // SetSkyboxMaterial as a null pointer.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetSkyboxMaterial(value.GetPtr());
}

int RenderSettings_Get_Custom_PropDefaultReflectionMode()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetDefaultReflectionMode() : 0;
}

void RenderSettings_Set_Custom_PropDefaultReflectionMode(int value)
{
    // The mode and the custom cube map are set separately; this call does not look at whether a
    // cube map is present.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetDefaultReflectionMode(static_cast<RenderSettings::DefaultReflectionMode>(value));
}

int RenderSettings_Get_Custom_PropDefaultReflectionResolution()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetDefaultReflectionResolution() : 0;
}

void RenderSettings_Set_Custom_PropDefaultReflectionResolution(int value)
{
    // The resolution goes on without a check of its size.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetDefaultReflectionResolution(value);
}

MonoObject* RenderSettings_Get_Custom_PropCustomReflection()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    // In contrast to the skybox getter, no ID is tested first: the result of GetCustomReflection
    // goes straight to the wrapper lookup.
    return settings != nullptr ? Scripting::ScriptingWrapperFor(settings->GetCustomReflection()) : nullptr;
}

void RenderSettings_Set_Custom_PropCustomReflection(ReadOnlyScriptingObjectOfType<Cubemap> value)
{
    // A null cube map is passed on as a null pointer and raises nothing here.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetCustomReflection(value.GetPtr());
}

void RenderSettings_CUSTOM_Reset()
{
    // The defaults take effect as after loading.
    if (RenderSettings* settings = GetRenderSettingsPtr())
    {
        // Reset must come first: it puts the defaults into the fields, and AwakeFromLoad then
        // applies what the fields hold. In the other order the old values would be applied.
        settings->Reset();
        settings->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
}

MonoObject* RenderSettings_CUSTOM_GetRenderSettings()
{
    // The pointer goes on untested, so ScriptingWrapperFor is also called when there are no
    // settings yet.
    return Scripting::ScriptingWrapperFor(GetRenderSettingsPtr());
}

// ---------------------------------------------------------------------------
// QualitySettings: the current level's values

int QualitySettings_Get_Custom_PropPixelLightCount()
{
    // The getters of this section read the current level's record, while the setters go through
    // the manager. Neither needs the null test that the render settings have.
    return CurrentQualityLevel().pixelLightCount;
}

void QualitySettings_Set_Custom_PropPixelLightCount(int value)
{
    // The manager's setter is used because the record is read only here; that also leaves it to
    // the manager to act on the change.
    GetQualitySettings().SetPixelLightCount(value);
}

int QualitySettings_Get_Custom_PropShadowProjection()
{
    return CurrentQualityLevel().shadowProjection;
}

void QualitySettings_Set_Custom_PropShadowProjection(int value)
{
    // The projection passes as a plain integer, without a cast or a range check.
    GetQualitySettings().SetShadowProjection(value);
}

int QualitySettings_Get_Custom_PropShadowCascades()
{
    return CurrentQualityLevel().shadowCascades;
}

void QualitySettings_Set_Custom_PropShadowCascades(int value)
{
    // The number of cascades is passed on as given, so a number the renderer does not offer is not
    // stopped here.
    GetQualitySettings().SetShadowCascades(value);
}

float QualitySettings_Get_Custom_PropShadowDistance()
{
    return CurrentQualityLevel().shadowDistance;
}

void QualitySettings_Set_Custom_PropShadowDistance(float value)
{
    GetQualitySettings().SetShadowDistance(value);
}

float QualitySettings_Get_Custom_PropShadowNearPlaneOffset()
{
    return CurrentQualityLevel().shadowNearPlaneOffset;
}

void QualitySettings_Set_Custom_PropShadowNearPlaneOffset(float value)
{
    GetQualitySettings().SetShadowNearPlaneOffset(value);
}

float QualitySettings_Get_Custom_PropShadowCascade2Split()
{
    // Two cascades have one boundary between them, so a single float is enough.
    return CurrentQualityLevel().shadowCascade2Split;
}

void QualitySettings_Set_Custom_PropShadowCascade2Split(float value)
{
    GetQualitySettings().SetShadowCascade2Split(value);
}

void QualitySettings_CUSTOM_INTERNAL_get_shadowCascade4Split(Vector3f& value)
{
    // Four cascades have three boundaries, which the vector's components hold.
    value = CurrentQualityLevel().shadowCascade4Split;
}

void QualitySettings_CUSTOM_INTERNAL_set_shadowCascade4Split(Vector3f& value)
{
    GetQualitySettings().SetShadowCascade4Split(value);
}

int QualitySettings_Get_Custom_PropMasterTextureLimit()
{
    // The script's masterTextureLimit is the record's textureQuality field; look for that name
    // when following the value.
    return CurrentQualityLevel().textureQuality;
}

void QualitySettings_Set_Custom_PropMasterTextureLimit(int value)
{
    GetQualitySettings().SetMasterTextureLimit(value);
}

int QualitySettings_Get_Custom_PropAnisotropicFiltering()
{
    // Another pair of names for one value: anisotropicFiltering for scripts, anisotropicTextures
    // in the record.
    return CurrentQualityLevel().anisotropicTextures;
}

void QualitySettings_Set_Custom_PropAnisotropicFiltering(int value)
{
    GetQualitySettings().SetAnisotropicTextures(value);
}

float QualitySettings_Get_Custom_PropLodBias()
{
    return CurrentQualityLevel().lodBias;
}

void QualitySettings_Set_Custom_PropLodBias(float value)
{
    // The bias is not checked here, so zero and negative numbers reach the manager too.
    GetQualitySettings().SetLODBias(value);
}

int QualitySettings_Get_Custom_PropMaximumLODLevel()
{
    return CurrentQualityLevel().maximumLODLevel;
}

void QualitySettings_Set_Custom_PropMaximumLODLevel(int value)
{
    GetQualitySettings().SetMaximumLODLevel(value);
}

int QualitySettings_Get_Custom_PropParticleRaycastBudget()
{
    return CurrentQualityLevel().particleRaycastBudget;
}

void QualitySettings_Set_Custom_PropParticleRaycastBudget(int value)
{
    // The budget goes on unchecked, negative numbers included.
    GetQualitySettings().SetParticleRaycastBudget(value);
}

ScriptingBool QualitySettings_Get_Custom_PropSoftVegetation()
{
    // The record's flag is converted to the script's boolean type on the way out; the setter turns
    // it back by testing for non-zero.
    return Bindings::ToScripting(CurrentQualityLevel().softVegetation);
}

void QualitySettings_Set_Custom_PropSoftVegetation(ScriptingBool value)
{
    GetQualitySettings().SetSoftVegetation(value != 0);
}

ScriptingBool QualitySettings_Get_Custom_PropRealtimeReflectionProbes()
{
    return Bindings::ToScripting(CurrentQualityLevel().realtimeReflectionProbes);
}

void QualitySettings_Set_Custom_PropRealtimeReflectionProbes(ScriptingBool value)
{
    // This changes the quality setting only; the probes themselves are not touched by this
    // binding.
    GetQualitySettings().SetRealtimeReflectionProbes(value != 0);
}

ScriptingBool QualitySettings_Get_Custom_PropBillboardsFaceCameraPosition()
{
    return Bindings::ToScripting(CurrentQualityLevel().billboardsFaceCameraPosition);
}

void QualitySettings_Set_Custom_PropBillboardsFaceCameraPosition(ScriptingBool value)
{
    GetQualitySettings().SetBillboardsFaceCameraPosition(value != 0);
}

int QualitySettings_Get_Custom_PropVSyncCount()
{
    return CurrentQualityLevel().vSyncCount;
}

void QualitySettings_Set_Custom_PropVSyncCount(int value)
{
    // The count is handed on as it comes; the frame queue below is the one number in these
    // settings that is limited here.
    GetQualitySettings().SetVSyncCount(value);
}

int QualitySettings_Get_Custom_PropAntiAliasing()
{
    return CurrentQualityLevel().antiAliasing;
}

void QualitySettings_Set_Custom_PropAntiAliasing(int value)
{
    // The sample count is not tested against what the device supports.
    GetQualitySettings().SetAntiAliasing(value);
}

int QualitySettings_Get_Custom_PropBlendWeights()
{
    return CurrentQualityLevel().blendWeights;
}

void QualitySettings_Set_Custom_PropBlendWeights(int value)
{
    // The number of weights goes to the manager as a plain integer.
    GetQualitySettings().SetBlendWeights(value);
}

// ---------------------------------------------------------------------------
// QualitySettings: levels (an index past either end selects that end)

MonoArray* QualitySettings_Get_Custom_PropNames()
{
    // The names are converted anew on each read, so a script that needs them often does better to
    // keep the array.
    return Bindings::StringVectorToScripting(GetQualitySettings().GetQualitySettingsNames());
}

int QualitySettings_CUSTOM_GetQualityLevel()
{
    return GetQualitySettings().GetCurrentIndex();
}

int QualitySettings_Get_Custom_PropCurrentLevel()
{
    // The same index as GetQualityLevel returns, as a property.
    return GetQualitySettings().GetCurrentIndex();
}

void QualitySettings_CUSTOM_SetQualityLevel(int index, ScriptingBool applyExpensiveChanges)
{
    // The index is not checked here, since the manager brings it into range: with six levels, 9
    // selects level 5 and -3 selects level 0.
    GetQualitySettings().SetCurrentIndex(index, applyExpensiveChanges != 0);
}

void QualitySettings_Set_Custom_PropCurrentLevel(int value)
{
    // A property has no room for the second argument, so assigning the level applies the expensive
    // changes too. A script that wants to avoid them has to call SetQualityLevel.
    GetQualitySettings().SetCurrentIndex(value, true);
}

void QualitySettings_CUSTOM_IncreaseLevel(ScriptingBool applyExpensiveChanges)
{
    QualitySettings& settings = GetQualitySettings();
    // No test for the last level is needed: with six levels, 5 + 1 asks for 6, which selects level
    // 5 again.
    settings.SetCurrentIndex(settings.GetCurrentIndex() + 1, applyExpensiveChanges != 0);
}

void QualitySettings_CUSTOM_DecreaseLevel(ScriptingBool applyExpensiveChanges)
{
    QualitySettings& settings = GetQualitySettings();
    // The same at the lower end: from level 0 this asks for -1, which selects level 0.
    settings.SetCurrentIndex(settings.GetCurrentIndex() - 1, applyExpensiveChanges != 0);
}

// ---------------------------------------------------------------------------
// QualitySettings: the device's frame queue and the colour spaces

int QualitySettings_Get_Custom_PropMaxQueuedFrames()
{
    GfxDevice* device = GetGfxDevice();
    // Without a graphics device there is no queue to ask, so the answer is 0.
    return device != nullptr ? device->GetMaxBufferedFrames() : 0;
}

void QualitySettings_Set_Custom_PropMaxQueuedFrames(int value)
{
    // The limit is applied before the device sees the number: 25 becomes 10, -5 becomes -1 and 2
    // passes unchanged. Without a device the value is dropped, not kept for later.
    if (GfxDevice* device = GetGfxDevice())
        device->SetMaxBufferedFrames(std::clamp(value, -1, 10));
}

int QualitySettings_Get_Custom_PropDesiredColorSpace()
{
    // This is the stored setting as it stands, without the validation that the active colour space
    // goes through.
    return GetPlayerSettings().m_ActiveColorSpace;
}

int QualitySettings_Get_Custom_PropActiveColorSpace()
{
    // The validated value can differ from the stored one, so scripts should use this one to learn
    // which space is in effect.
    return GetPlayerSettings().GetValidatedColorSpace();
}
