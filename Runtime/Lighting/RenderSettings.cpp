#include "Runtime/Lighting/RenderSettings.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Textures/Base/Texture.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(RenderSettings, kObjectClassFlagsNone)

void RegisterClass_RenderSettings()
{
    RegisterInitializeClassCallback(kRenderSettingsClassID, &RenderSettings::RegisterClass, &RenderSettings::InitializeClass,
                                    &RenderSettings::PostInitializeClass, &RenderSettings::CleanupClass);
}

static CoreClassRegistration s_RenderSettingsRegistration(kRenderSettingsClassID, RegisterClass_RenderSettings);

VEZOD_INTERFACE_SLOT(IAmbientProbeBaker, s_AmbientProbeBaker, GetAmbientProbeBaker, SetAmbientProbeBaker);
VEZOD_INTERFACE_SLOT(IDefaultReflectionReceiver, s_DefaultReflectionReceiver, GetDefaultReflectionReceiver, SetDefaultReflectionReceiver);

namespace
{
// Settings that older files stored under other names, or that readers rely on
// finding flagged as they were written: the fog fields and the scene-asset
// references carry meta flag 0x800.
const TransferMetaFlags kRenderSettingsFieldFlags = static_cast<TransferMetaFlags>(0x800);

const char* const kTexture2DReference = "PPtr<Texture2D>";
const char* const kMaterialReference = "PPtr<Material>";
const char* const kCubemapReference = "PPtr<Cubemap>";
const char* const kLightReference = "PPtr<Light>";
const char* const kDefaultSpotCookieName = "Soft.psd";

// Fog off still writes start and end far beyond any scene, so a shader that
// computes fog regardless gets none.
const float kNoFogStart = 10000.0f;
const float kNoFogEnd = 20000.0f;
// 1 / ln 2 and its square root: the shaders evaluate exp2 rather than exp.
const float kInvLn2 = 1.442695f;
const float kSqrtInvLn2 = 1.2011224f;
const float kProbeTolerance = 1e-5f;

// The global textures the render settings bind: the light falloff that spot and
// point light shaders sample by distance, and the halo falloff.
const Rizuzev::FastPropertyName s_LightTextureB0(Rizuzev::GetFastPropertyIndexByName("_LightTextureB0"));
const Rizuzev::FastPropertyName s_HaloFalloff(Rizuzev::GetFastPropertyIndexByName("_HaloFalloff"));

void SetGlobalTexture(Rizuzev::FastPropertyName name, Texture* texture)
{
    if (Rizuzev::g_SharedPassContext != nullptr)
        Rizuzev::g_SharedPassContext->GetProperties().SetTexture(name, texture);
}

// A 32-bit enumeration is stored as an "int".
template<class Enum, class TransferFunction>
void TransferEnum(TransferFunction& transfer, Enum& value, const char* name, TransferMetaFlags flags = kNoTransferFlags)
{
    int32_t stored = static_cast<int32_t>(value);
    transfer.Transfer(stored, name, flags);
    value = static_cast<Enum>(stored);
}

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

// Red, green and blue through the sRGB curve in linear space; alpha never.
ColorRGBAf Linearised(const ColorRGBAf& color)
{
    if (!IsLinearColorSpace())
        return color;
    return ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
}

Vector4f ToVector(const ColorRGBAf& color)
{
    return Vector4f(color.r, color.g, color.b, color.a);
}

Vector4f Splat(float value)
{
    return Vector4f(value, value, value, value);
}

// The object behind a reference when it is of the class (or derived); may
// load it from its file.
Object* ResolveAs(const PPtr<Object>& reference, int classID)
{
    Object* object = reference;
    return object != nullptr && object->IsDerivedFrom(classID) ? object : nullptr;
}

// Built-in vector indices of the names, interned once.
struct FogAndAmbientParams
{
    BuiltinShaderVectorParam fogStart, fogEnd, fogDensity, fogParams, fogColor;
    BuiltinShaderVectorParam ambient, ambientSky, ambientEquator, ambientGround;

    FogAndAmbientParams()
        : fogStart(Index("vezod_FogStart")), fogEnd(Index("vezod_FogEnd")), fogDensity(Index("vezod_FogDensity")),
          fogParams(Index("vezod_FogParams")), fogColor(Index("vezod_FogColor")), ambient(Index("glstate_lightmodel_ambient")),
          ambientSky(Index("vezod_AmbientSky")), ambientEquator(Index("vezod_AmbientEquator")), ambientGround(Index("vezod_AmbientGround"))
    {
    }

    static BuiltinShaderVectorParam Index(const char* name)
    {
        int index = 0;
        IsVectorBuiltinParam(name, &index);
        return static_cast<BuiltinShaderVectorParam>(index);
    }
};

const FogAndAmbientParams& GetFogAndAmbientParams()
{
    static const FogAndAmbientParams s_Params;
    return s_Params;
}
}  // namespace

void ReloadRenderSettings()
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->AwakeFromLoad(kDefaultAwakeFromLoad);
}

RenderSettings::RenderSettings(MemLabelId label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_AmbientSkyColor(0.212f, 0.227f, 0.259f, 1.0f), m_AmbientEquatorColor(0.114f, 0.125f, 0.133f, 1.0f),
      m_AmbientGroundColor(0.047f, 0.043f, 0.035f, 1.0f), m_AmbientIntensity(1.0f), m_AmbientMode(kAmbientSkybox), m_HaloStrength(0.5f),
      m_FlareStrength(1.0f), m_FlareFadeSpeed(3.0f), m_Fog(false), m_FogMode(kFogExp2), m_FogColor(0.5f, 0.5f, 0.5f, 1.0f),
      m_LinearFogStart(0.0f), m_LinearFogEnd(300.0f), m_FogDensity(0.01f), m_ReflectionIntensity(1.0f),
      m_DefaultReflectionMode(kDefaultReflectionSkybox), m_DefaultReflectionResolution(128), m_ReflectionBounces(1)
{
    m_AmbientProbe.SetZero();
    m_AmbientProbeInGamma.SetZero();
    m_FinalAmbientProbe.SetZero();
}

RenderSettings::~RenderSettings()
{
}

void RenderSettings::InitializeClass()
{
    RegisterAllowNameConversion("RenderSettings", "m_Ambient", "m_AmbientLight");
    RegisterAllowNameConversion("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity");
    // The reflection-probe manager, made here too, is not part of this player yet.
    LightManager::InitializeClass();
}

void RenderSettings::PostInitializeClass()
{
    builtintex::GenerateBuiltinTextures();
}

void RenderSettings::CleanupClass()
{
    LightManager::CleanupClass();
}

void RenderSettings::Reset()
{
    Super::Reset();
    m_AmbientSkyColor = ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f);
    m_AmbientEquatorColor = ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f);
    m_AmbientGroundColor = ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f);
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = kAmbientSkybox;
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_Fog = false;
    m_FogMode = kFogExp2;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
    BuiltinResourceManager* builtins = GetBuiltinResourceManager();
    m_SpotCookie.SetInstanceID(builtins != nullptr ? builtins->GetResourceInstanceID(kTexture2DClassID, kDefaultSpotCookieName) : 0);
    m_HaloTexture.SetInstanceID(0);
    m_ReflectionIntensity = 1.0f;
    m_DefaultReflectionMode = kDefaultReflectionSkybox;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_CustomReflection.SetInstanceID(0);
    UpdateFinalAmbientProbe();
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_FogDensity = std::min(std::max(m_FogDensity, 0.0f), 1.0f);
    m_HaloStrength = std::min(std::max(m_HaloStrength, 0.0f), 1.0f);
    m_DefaultReflectionResolution = std::max(m_DefaultReflectionResolution, 2);
    if (m_LinearFogEnd < m_LinearFogStart + 0.01f)
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
    m_ReflectionBounces = std::min(std::max(m_ReflectionBounces, 1), 5);
}

void RenderSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    SetGlobalTexture(s_LightTextureB0, builtintex::GetAttenuationTexture());
    if (GetDefaultSpotCookie() == nullptr)
    {
        BuiltinResourceManager* builtins = GetBuiltinResourceManager();
        Object* cookie = builtins != nullptr ? builtins->GetResource(kTexture2DClassID, kDefaultSpotCookieName) : nullptr;
        m_SpotCookie = cookie;
    }
    UpdateFinalAmbientProbe();
    ApplyFogParams();
    ApplyHaloTexture();
    if ((mode & kDidLoadFromDisk) == 0)
        ApplyLightChanges(kLightsUpdateAll);
    UpdateDefaultReflection();
}

// ---------------------------------------------------------------------------
// Ambient

bool RenderSettings::IsSkyboxMaterialLive() const
{
    return GetSkyboxMaterial() != nullptr;
}

void RenderSettings::UpdateFinalAmbientProbe()
{
    const bool linear = IsLinearColorSpace();
    m_FinalAmbientProbe.SetZero();
    if (m_AmbientMode == kAmbientCustom || (m_AmbientMode == kAmbientSkybox && IsSkyboxMaterialLive()))
    {
        const float weight = linear ? GammaToLinearSpace(m_AmbientIntensity) : m_AmbientIntensity;
        m_FinalAmbientProbe.AddWeighted(linear ? m_AmbientProbe : m_AmbientProbeInGamma, weight);
        return;
    }
    const ColorRGBAf sky = Linearised(m_AmbientSkyColor * m_AmbientIntensity);
    ColorRGBAf equator = Linearised(m_AmbientEquatorColor * m_AmbientIntensity);
    ColorRGBAf ground = Linearised(m_AmbientGroundColor * m_AmbientIntensity);
    // A skybox mode without a skybox, and flat mode, light evenly from the sky colour.
    if (m_AmbientMode == kAmbientSkybox || m_AmbientMode == kAmbientFlat)
    {
        equator = sky;
        ground = sky;
    }
    m_FinalAmbientProbe.AddAmbientLight(equator);
    m_FinalAmbientProbe.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f), sky - equator);
    m_FinalAmbientProbe.AddDirectionalLight(Vector3f(0.0f, -1.0f, 0.0f), ground - equator);
}

const SphericalHarmonicsL2& RenderSettings::GetAmbientProbe() const
{
    return IsLinearColorSpace() ? m_AmbientProbe : m_AmbientProbeInGamma;
}

bool RenderSettings::ProbesDiffer(const SphericalHarmonicsL2& a, const SphericalHarmonicsL2& b)
{
    for (int i = 0; i < 27; ++i)
    {
        if (std::fabs(a.sh[i] - b.sh[i]) > kProbeTolerance)
            return true;
    }
    return false;
}

void RenderSettings::SetAmbientProbe(const SphericalHarmonicsL2& linear, const SphericalHarmonicsL2& gamma)
{
    if (!ProbesDiffer(linear, m_AmbientProbe) && !ProbesDiffer(gamma, m_AmbientProbeInGamma))
        return;
    m_AmbientProbe = linear;
    m_AmbientProbeInGamma = gamma;
    UpdateFinalAmbientProbe();
}

void RenderSettings::CalculateAmbientProbeFromSkybox()
{
    Object* skybox = m_AmbientMode == kAmbientSkybox ? GetSkyboxMaterial() : nullptr;
    if (skybox != nullptr && s_AmbientProbeBaker != nullptr)
    {
        SphericalHarmonicsL2 linear, gamma;
        linear.SetZero();
        gamma.SetZero();
        s_AmbientProbeBaker->BakeAmbientProbe(*skybox, kLinearColorSpace, linear);
        s_AmbientProbeBaker->BakeAmbientProbe(*skybox, kGammaColorSpace, gamma);
        if (ProbesDiffer(linear, m_AmbientProbe) || ProbesDiffer(gamma, m_AmbientProbeInGamma))
        {
            m_AmbientProbe = linear;
            m_AmbientProbeInGamma = gamma;
        }
    }
    UpdateFinalAmbientProbe();
}

ColorRGBAf RenderSettings::GetFFAmbientDeviceColor() const
{
    return Linearised(m_AmbientSkyColor * m_AmbientIntensity) * 0.5f;
}

void RenderSettings::SetupAmbient() const
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const FogAndAmbientParams& params = GetFogAndAmbientParams();
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    values.SetVectorParam(params.ambient, ToVector(GetFFAmbientDeviceColor()));
    values.SetVectorParam(params.ambientSky, ToVector(Linearised(m_AmbientSkyColor * m_AmbientIntensity)));
    values.SetVectorParam(params.ambientEquator, ToVector(Linearised(m_AmbientEquatorColor * m_AmbientIntensity)));
    values.SetVectorParam(params.ambientGround, ToVector(Linearised(m_AmbientGroundColor * m_AmbientIntensity)));
}

// ---------------------------------------------------------------------------
// Fog

void RenderSettings::ApplyFogParams() const
{
    const int mode = m_Fog ? static_cast<int>(m_FogMode) : kFogDisabled;
    Rizuzev::g_GlobalFogMode = mode;

    float start = kNoFogStart, end = kNoFogEnd, density = 0.0f;
    Vector4f fogParams(0.0f, 0.0f, 0.0f, 0.0f);
    if (mode != kFogDisabled)
    {
        start = m_LinearFogStart;
        end = m_LinearFogEnd;
        density = m_FogDensity;
        fogParams = Vector4f(density * kSqrtInvLn2, density * kInvLn2, 0.0f, 0.0f);
        if (mode == kFogLinear)
        {
            // A zero-length range would divide by zero: such fog is all or nothing
            // in the shader, and gets no slope here.
            const float range = end - start;
            const float k = std::fabs(range) > 0.0001f ? 1.0f / range : 0.0f;
            fogParams.z = -k;
            fogParams.w = end * k;
        }
    }

    if (GfxDevice* device = GetGfxDevice())
    {
        const FogAndAmbientParams& params = GetFogAndAmbientParams();
        BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
        values.SetVectorParam(params.fogStart, Splat(start));
        values.SetVectorParam(params.fogEnd, Splat(end));
        values.SetVectorParam(params.fogDensity, Splat(density));
        values.SetVectorParam(params.fogParams, fogParams);
        values.SetVectorParam(params.fogColor, ToVector(Linearised(m_FogColor)));
    }

    if (Rizuzev::g_SharedPassContext != nullptr)
    {
        ShaderKeywordSet& keywordSet = Rizuzev::g_SharedPassContext->GetKeywords();
        keywordSet.Disable(keywords::kFogLinear);
        keywordSet.Disable(keywords::kFogExp);
        keywordSet.Disable(keywords::kFogExp2);
        if (mode == kFogLinear)
            keywordSet.Enable(keywords::kFogLinear);
        else if (mode == kFogExp)
            keywordSet.Enable(keywords::kFogExp);
        else if (mode == kFogExp2)
            keywordSet.Enable(keywords::kFogExp2);
    }
}

float RenderSettings::CalcFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    const float x = m_FogDensity * distance;
    return 1.0f - std::exp(-(x * x));
}

// ---------------------------------------------------------------------------
// References

Light* RenderSettings::GetSun() const
{
    if (Object* sun = ResolveAs(m_Sun, kLightClassID))
        return static_cast<Light*>(sun);
    return FindBrightestDirectionalLight(false);
}

Object* RenderSettings::GetDefaultSpotCookie() const
{
    return ResolveAs(m_SpotCookie, kTexture2DClassID);
}

Object* RenderSettings::GetSkyboxMaterial() const
{
    return ResolveAs(m_SkyboxMaterial, kMaterialClassID);
}

Object* RenderSettings::GetGeneratedSkyboxReflection() const
{
    return ResolveAs(m_GeneratedSkyboxReflection, kCubemapClassID);
}

Object* RenderSettings::GetCustomReflection() const
{
    return ResolveAs(m_CustomReflection, kCubemapClassID);
}

void RenderSettings::CleanupGeneratedSkyboxReflection(const char*)
{
    // Only the reference goes: the cube map belongs to the scene's assets.
    if (static_cast<Object*>(m_GeneratedSkyboxReflection) != nullptr)
        m_GeneratedSkyboxReflection.SetInstanceID(0);
}

void RenderSettings::UpdateDefaultReflection()
{
    if (s_DefaultReflectionReceiver == nullptr)
        return;
    Object* texture = m_DefaultReflectionMode != kDefaultReflectionSkybox ? GetCustomReflection() : GetGeneratedSkyboxReflection();
    s_DefaultReflectionReceiver->SetDefaultReflection(texture, m_ReflectionIntensity);
}

void RenderSettings::ApplyHaloTexture()
{
    Object* halo = ResolveAs(m_HaloTexture, kTexture2DClassID);
    SetGlobalTexture(s_HaloFalloff, halo != nullptr ? static_cast<Texture*>(halo) : builtintex::GetHaloTexture());
}

void RenderSettings::ApplyLightChanges(LightsUpdateType type)
{
    if (type != kLightsUpdateAll && type != kLightsUpdateHalo && type != kLightsUpdateFlare)
        return;
    dynamic_array<Object*> lights(kMemTempAlloc);
    Object::FindObjectsOfType(kLightClassID, lights);
    for (Object* object : lights)
    {
        Light& light = *static_cast<Light*>(object);
        if (type == kLightsUpdateAll)
            light.SetupAttenuation();
        if (type != kLightsUpdateFlare)
            light.SetupHalo();
        if (type != kLightsUpdateHalo)
            light.SetupFlare();
    }
}

// ---------------------------------------------------------------------------
// Setters

void RenderSettings::SetUseFog(bool fog)
{
    m_Fog = fog;
    ApplyFogParams();
}

void RenderSettings::SetUseFogNoDirty(bool fog)
{
    SetUseFog(fog);
}

void RenderSettings::SetFogMode(FogMode mode)
{
    m_FogMode = mode;
    ApplyFogParams();
}

void RenderSettings::SetFogColor(const ColorRGBAf& color)
{
    m_FogColor = color;
    ApplyFogParams();
}

void RenderSettings::SetFogDensity(float density)
{
    m_FogDensity = density;
    ApplyFogParams();
}

void RenderSettings::SetLinearFogStart(float start)
{
    m_LinearFogStart = start;
    ApplyFogParams();
}

void RenderSettings::SetLinearFogEnd(float end)
{
    m_LinearFogEnd = end;
    ApplyFogParams();
}

void RenderSettings::SetAmbientSkyColor(const ColorRGBAf& color)
{
    m_AmbientSkyColor = color;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetAmbientEquatorColor(const ColorRGBAf& color)
{
    m_AmbientEquatorColor = color;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetAmbientGroundColor(const ColorRGBAf& color)
{
    m_AmbientGroundColor = color;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetAmbientLightOld(const ColorRGBAf& color)
{
    m_AmbientSkyColor = color;
    m_AmbientEquatorColor = color;
    m_AmbientGroundColor = color;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetAmbientMode(AmbientMode mode)
{
    m_AmbientMode = mode;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetAmbientIntensity(float intensity)
{
    m_AmbientIntensity = intensity;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetDefaultReflectionMode(DefaultReflectionMode mode)
{
    m_DefaultReflectionMode = mode;
    UpdateDefaultReflection();
}

void RenderSettings::SetGeneratedSkyboxReflection(Object* cubemap)
{
    m_GeneratedSkyboxReflection = cubemap;
    UpdateDefaultReflection();
}

void RenderSettings::SetCustomReflection(Object* cubemap)
{
    m_CustomReflection = cubemap;
    UpdateDefaultReflection();
}

void RenderSettings::SetReflectionIntensity(float intensity)
{
    // Written this way a NaN always counts as a change.
    if (intensity == m_ReflectionIntensity)
        return;
    m_ReflectionIntensity = intensity;
    UpdateDefaultReflection();
}

void RenderSettings::SetReflectionBounces(int bounces)
{
    m_ReflectionBounces = bounces;
    CheckConsistency();
}

void RenderSettings::SetDefaultReflectionResolution(int resolution)
{
    m_DefaultReflectionResolution = resolution;
    CheckConsistency();
}

void RenderSettings::SetHaloStrength(float strength)
{
    m_HaloStrength = strength;
    ApplyLightChanges(kLightsUpdateHalo);
}

void RenderSettings::SetFlareStrength(float strength)
{
    m_FlareStrength = strength;
    ApplyLightChanges(kLightsUpdateFlare);
}

void RenderSettings::SetFlareFadeSpeed(float speed)
{
    m_FlareFadeSpeed = speed;
    ApplyLightChanges(kLightsUpdateFlare);
}

void RenderSettings::SetSkyboxMaterial(Object* material)
{
    m_SkyboxMaterial = material;
    if (IsSkyboxMaterialLive())
        return;
    CleanupGeneratedSkyboxReflection("the scene has no skybox");
    UpdateDefaultReflection();
}

// ---------------------------------------------------------------------------
// Stored form

template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_Fog, "m_Fog", kRenderSettingsFieldFlags);
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", kRenderSettingsFieldFlags);
    TransferEnum(transfer, m_FogMode, "m_FogMode", kRenderSettingsFieldFlags);
    transfer.Transfer(m_FogDensity, "m_FogDensity", kRenderSettingsFieldFlags);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", kRenderSettingsFieldFlags);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", kRenderSettingsFieldFlags);
    transfer.Transfer(m_AmbientSkyColor, "m_AmbientSkyColor");
    transfer.Transfer(m_AmbientEquatorColor, "m_AmbientEquatorColor");
    transfer.Transfer(m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    TransferEnum(transfer, m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    transfer.TransferWithTypeString(m_SkyboxMaterial, "m_SkyboxMaterial", kMaterialReference, kRenderSettingsFieldFlags);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.TransferWithTypeString(m_HaloTexture, "m_HaloTexture", kTexture2DReference);
    transfer.TransferWithTypeString(m_SpotCookie, "m_SpotCookie", kTexture2DReference);
    TransferEnum(transfer, m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.TransferWithTypeString(m_CustomReflection, "m_CustomReflection", kCubemapReference, kRenderSettingsFieldFlags);
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    transfer.Transfer(m_AmbientProbeInGamma, "m_AmbientProbeInGamma");
    transfer.TransferWithTypeString(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection", kCubemapReference, kRenderSettingsFieldFlags);
    transfer.TransferWithTypeString(m_Sun, "m_Sun", kLightReference);

    // Older layouts reach only the tolerant reader; for the other kinds these
    // tests are false.
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // One ambient colour, lighting evenly.
        ColorRGBAf ambient = m_AmbientSkyColor;
        transfer.Transfer(ambient, "m_AmbientLight");
        m_AmbientSkyColor = ambient;
        m_AmbientEquatorColor = ambient;
        m_AmbientGroundColor = ambient;
        m_AmbientMode = kAmbientFlat;
    }
    if (transfer.IsVersionSmallerOrEqual(2))
        m_AmbientProbeInGamma = m_AmbientProbe;
    // Flat ambient used to take its colour from the equator.
    if (transfer.IsVersionSmallerOrEqual(4) && m_AmbientMode == kAmbientFlat)
        m_AmbientSkyColor = m_AmbientEquatorColor;
    // The intensities used to be stored as linear values.
    if (transfer.IsVersionSmallerOrEqual(5))
    {
        if (m_AmbientMode != kAmbientTrilight && IsLinearColorSpace())
            m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
        m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
    }
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)

// ---------------------------------------------------------------------------
// Access

RenderSettings& GetRenderSettings()
{
    return *static_cast<RenderSettings*>(GetManagerFromContext(ManagerContext::kRenderSettings));
}

RenderSettings* GetRenderSettingsPtr()
{
    return GetManagerOfClassFromContext<RenderSettings>(ManagerContext::kRenderSettings);
}
