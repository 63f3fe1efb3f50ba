// The per-scene environment (class 104, manager slot 22): fog, ambient lighting
// (three colours, an intensity, a mode and two stored probes, one per colour
// space), the skybox material, the default reflection, halo and flare
// strengths, the default spot cookie and the designated sun.
//
// The manager turns these into global GPU state: the fog and ambient built-in
// vectors of the graphics device, the fog keywords and fog mode of the shared
// pass context, and the final ambient probe the render loops give every object
// that uses no light probes. Main thread only.
//
// The references are kept and stored by instance ID and resolve by class. The
// reflection-probe manager and the ambient-probe baker are reached through the
// hooks below, which do nothing until their owners install them. The class
// initialisation also makes the light registry.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

class Light;

class RenderSettings : public LevelGameManager
{
    VEZOD_DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    enum AmbientMode : int32_t
    {
        kAmbientSkybox = 0,
        kAmbientTrilight = 1,
        kAmbientFlat = 3,
        kAmbientCustom = 4
    };

    enum FogMode : int32_t
    {
        kFogDisabled = 0,
        kFogLinear = 1,
        kFogExp = 2,
        kFogExp2 = 3
    };

    // 0 the reflection generated from the skybox, any other value the custom one.
    enum DefaultReflectionMode : int32_t
    {
        kDefaultReflectionSkybox = 0,
        kDefaultReflectionCustom = 1
    };

    // 0 all set-ups, 1 halo only, 2 flare only; other values do nothing.
    enum LightsUpdateType : int32_t
    {
        kLightsUpdateAll = 0,
        kLightsUpdateHalo = 1,
        kLightsUpdateFlare = 2
    };

    RenderSettings(MemLabelId label, ObjectCreationMode mode);
    ~RenderSettings() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void ThreadedCleanup() {}

    // Also makes the light registry; cleanup deletes it.
    static void InitializeClass();
    // Once graphics start: makes the engine's built-in textures.
    static void PostInitializeClass();
    static void CleanupClass();

    // --- Ambient
    void UpdateFinalAmbientProbe();
    const SphericalHarmonicsL2& GetFinalAmbientProbe() const { return m_FinalAmbientProbe; }
    // The stored probe of the active colour space.
    const SphericalHarmonicsL2& GetAmbientProbe() const;
    const SphericalHarmonicsL2& GetAmbientProbeLinear() const { return m_AmbientProbe; }
    const SphericalHarmonicsL2& GetAmbientProbeGamma() const { return m_AmbientProbeInGamma; }
    // Stores both and rebuilds the final probe only when a coefficient of either
    // moves by more than 1e-5.
    void SetAmbientProbe(const SphericalHarmonicsL2& linear, const SphericalHarmonicsL2& gamma);
    // Rebakes the stored probes from a skybox that resolves (through the
    // installed baker), then rebuilds the final probe in every case.
    void CalculateAmbientProbeFromSkybox();
    // Writes the ambient built-in vectors of the graphics device.
    void SetupAmbient() const;
    // Linearised sky colour × intensity, then halved (alpha too).
    ColorRGBAf GetFFAmbientDeviceColor() const;
    // Sky colour × intensity, no colour-space conversion.
    ColorRGBAf GetFlatAmbientColor() const { return m_AmbientSkyColor * m_AmbientIntensity; }

    // --- Fog
    // The fog built-in vectors, the global fog mode and the fog keywords.
    void ApplyFogParams() const;
    // 1 - exp(-(density × distance)²) whatever the fog mode; 0 with fog off.
    float CalcFogFactor(float distance) const;

    // --- References
    // m_Sun when it resolves to a light, else the brightest directional light
    // (null without one).
    Light* GetSun() const;
    Object* GetDefaultSpotCookie() const;
    Object* GetSkyboxMaterial() const;
    Object* GetGeneratedSkyboxReflection() const;
    Object* GetCustomReflection() const;
    int GetSpotCookieInstanceID() const { return m_SpotCookie.GetInstanceID(); }
    void SetHaloTextureInstanceID(int instanceID) { m_HaloTexture.SetInstanceID(instanceID); }
    int GetSkyboxMaterialInstanceID() const { return m_SkyboxMaterial.GetInstanceID(); }
    int GetGeneratedSkyboxReflectionInstanceID() const { return m_GeneratedSkyboxReflection.GetInstanceID(); }
    void SetSunInstanceID(int instanceID) { m_Sun.SetInstanceID(instanceID); }
    void SetSkyboxMaterialInstanceID(int instanceID) { m_SkyboxMaterial.SetInstanceID(instanceID); }
    void SetSpotCookieInstanceID(int instanceID) { m_SpotCookie.SetInstanceID(instanceID); }
    void CleanupGeneratedSkyboxReflection(const char* reason);
    // Hands the default reflection (custom or generated) and its intensity to
    // the reflection-probe manager.
    void UpdateDefaultReflection();
    // Binds the halo falloff texture ("_HaloFalloff"): the scene's, else the
    // built-in one.
    void ApplyHaloTexture();
    // Re-runs the set-ups of every light.
    void ApplyLightChanges(LightsUpdateType type);

    // --- Getters
    bool GetUseFog() const { return m_Fog; }
    FogMode GetFogMode() const { return m_FogMode; }
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    float GetFogDensity() const { return m_FogDensity; }
    float GetLinearFogStart() const { return m_LinearFogStart; }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    const ColorRGBAf& GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    const ColorRGBAf& GetAmbientEquatorColor() const { return m_AmbientEquatorColor; }
    const ColorRGBAf& GetAmbientGroundColor() const { return m_AmbientGroundColor; }
    float GetAmbientIntensity() const { return m_AmbientIntensity; }
    AmbientMode GetAmbientMode() const { return m_AmbientMode; }
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }
    float GetReflectionIntensity() const { return m_ReflectionIntensity; }
    DefaultReflectionMode GetDefaultReflectionMode() const { return m_DefaultReflectionMode; }
    int GetDefaultReflectionResolution() const { return m_DefaultReflectionResolution; }
    int GetReflectionBounces() const { return m_ReflectionBounces; }

    // --- Setters (each applies what the value feeds)
    void SetUseFog(bool fog);
    // The same as SetUseFog; the deferred path switches fog around its forward objects with it.
    void SetUseFogNoDirty(bool fog);
    void SetFogMode(FogMode mode);
    void SetFogColor(const ColorRGBAf& color);
    void SetFogDensity(float density);
    void SetLinearFogStart(float start);
    void SetLinearFogEnd(float end);
    void SetAmbientSkyColor(const ColorRGBAf& color);
    void SetAmbientEquatorColor(const ColorRGBAf& color);
    void SetAmbientGroundColor(const ColorRGBAf& color);
    void SetAmbientLightOld(const ColorRGBAf& color);
    void SetAmbientMode(AmbientMode mode);
    void SetAmbientIntensity(float intensity);
    void SetDefaultReflectionMode(DefaultReflectionMode mode);
    void SetGeneratedSkyboxReflection(Object* cubemap);
    void SetCustomReflection(Object* cubemap);
    void SetReflectionIntensity(float intensity);
    void SetReflectionBounces(int bounces);
    void SetDefaultReflectionResolution(int resolution);
    void SetHaloStrength(float strength);
    void SetFlareStrength(float strength);
    void SetFlareFadeSpeed(float speed);
    // A material that resolves only replaces the reference; without one the
    // scene has no skybox and loses its generated reflection.
    void SetSkyboxMaterial(Object* material);

private:
    static bool ProbesDiffer(const SphericalHarmonicsL2& a, const SphericalHarmonicsL2& b);
    bool IsSkyboxMaterialLive() const;

    ColorRGBAf m_AmbientSkyColor;
    ColorRGBAf m_AmbientEquatorColor;
    ColorRGBAf m_AmbientGroundColor;
    SphericalHarmonicsL2 m_AmbientProbe;
    SphericalHarmonicsL2 m_AmbientProbeInGamma;
    float m_AmbientIntensity;
    AmbientMode m_AmbientMode;
    SphericalHarmonicsL2 m_FinalAmbientProbe;
    float m_HaloStrength;
    float m_FlareStrength;
    float m_FlareFadeSpeed;
    bool m_Fog;
    FogMode m_FogMode;
    ColorRGBAf m_FogColor;
    float m_LinearFogStart;
    float m_LinearFogEnd;
    float m_FogDensity;
    PPtr<Object> m_SpotCookie;                 // a Texture2D
    PPtr<Object> m_HaloTexture;                // a Texture2D
    PPtr<Object> m_SkyboxMaterial;             // a Material
    float m_ReflectionIntensity;
    DefaultReflectionMode m_DefaultReflectionMode;
    int32_t m_DefaultReflectionResolution;
    int32_t m_ReflectionBounces;
    PPtr<Object> m_CustomReflection;           // a Cubemap
    PPtr<Object> m_GeneratedSkyboxReflection;  // a Cubemap
    PPtr<Object> m_Sun;                        // a Light
};

// The manager of the current scene set; GetRenderSettingsPtr is null while slot
// 22 is empty (before a scene brought one).
RenderSettings& GetRenderSettings();
RenderSettings* GetRenderSettingsPtr();
// After the graphics device was made again, its built-in values are new: the
// render settings of the current scene set (if any) write theirs again.
void ReloadRenderSettings();

// What the render settings ask of the environment above them, each set by its
// owner when it starts and cleared at shutdown; a null slot does nothing.

// Bakes a probe of the skybox material for a colour space (1 linear, 0 gamma)
// into out, which arrives zeroed.
class IAmbientProbeBaker
{
public:
    virtual ~IAmbientProbeBaker() {}
    virtual void BakeAmbientProbe(Object& skyboxMaterial, int colorSpace, SphericalHarmonicsL2& out) = 0;
};
IAmbientProbeBaker* GetAmbientProbeBaker();
void SetAmbientProbeBaker(IAmbientProbeBaker* baker);

// Takes the reflection-probe manager's default texture: the cube map (or null)
// and the reflection intensity.
class IDefaultReflectionReceiver
{
public:
    virtual ~IDefaultReflectionReceiver() {}
    virtual void SetDefaultReflection(Object* cubemap, float intensity) = 0;
};
IDefaultReflectionReceiver* GetDefaultReflectionReceiver();
void SetDefaultReflectionReceiver(IDefaultReflectionReceiver* receiver);

void RegisterClass_RenderSettings();
