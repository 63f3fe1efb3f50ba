// The quality settings: the project's ordered list of named quality levels and
// the index of the current one.
//
// The data supplies the list; the player picks the current level from the
// preference "VezodGraphicsQuality", scripts change it, and start-up re-applies
// it. Other subsystems read only the current level (GetCurrent). Applying a
// level pushes the texture and LOD settings to their subsystems; a change of
// anti-aliasing or vSync count also re-requests the screen mode so that the
// back buffer is recreated. Those subsystems may be absent: each sets
// its interface below when it starts and clears it when it stops.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameManager.h"

class QualitySettings : public GlobalGameManager
{
    VEZOD_DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

    static constexpr int kBuiltinLevelCount = 6;
    static constexpr const char* kPreferenceKey = "VezodGraphicsQuality";

    // One level. A new record holds the values of level 0 ("Fastest").
    struct QualitySetting
    {
        std::string name = "Fastest";
        int32_t pixelLightCount = 0;
        int32_t shadows = 0;
        int32_t shadowResolution = 0;
        int32_t shadowProjection = 1;
        int32_t shadowCascades = 1;
        float shadowDistance = 15.0f;
        float shadowNearPlaneOffset = 2.0f;
        float shadowCascade2Split = 1.0f / 3.0f;
        Vector3f shadowCascade4Split = Vector3f(1.0f / 15.0f, 0.2f, 7.0f / 15.0f);
        int32_t blendWeights = 1;
        int32_t textureQuality = 1;
        int32_t anisotropicTextures = 0;
        int32_t antiAliasing = 0;
        bool softParticles = false;
        bool softVegetation = false;
        bool realtimeReflectionProbes = false;
        bool billboardsFaceCameraPosition = false;
        int32_t vSyncCount = 0;
        float lodBias = 0.3f;
        int32_t maximumLODLevel = 0;
        int32_t particleRaycastBudget = 4;

        static const char* GetTypeString() { return "QualitySetting"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    struct StoredFields
    {
        std::vector<QualitySetting> levels;
        int32_t strippedMaximumLODLevel;
        int32_t currentQuality;
    };
    StoredFields GetStoredFields() const { return {m_QualitySettings, m_StrippedMaximumLODLevel, m_CurrentQuality}; }
    void SetStoredFields(StoredFields&& fields);

    QualitySettings(MemLabelId label, ObjectCreationMode mode);
    ~QualitySettings() override;

    // Reads the preference (with the current index as its default), limits it to
    // the list and applies the level; the preference is not written.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // An empty list gets one copy of "Good"; every field and the index are
    // brought into range.
    void CheckConsistency() override;
    // The six built-in levels, current index 5.
    void Reset() override;

    // The current level. Before the list was checked (empty, or the index out
    // of range) it is a default record, so readers never index past the list.
    const QualitySetting& GetCurrent() const;
    int GetCurrentIndex() const { return m_CurrentQuality; }
    int GetQualitySettingsCount() const { return static_cast<int>(m_QualitySettings.size()); }
    std::vector<std::string> GetQualitySettingsNames() const;
    const std::vector<QualitySetting>& GetQualitySettings() const { return m_QualitySettings; }
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }

    // Limits the index to the list, stores it, writes the preference and applies
    // the level (also when the index did not change).
    void SetCurrentIndex(int index, bool applyExpensiveChanges);
    // The first level of exactly that name; false (nothing changed) when none.
    bool SetCurrent(const std::string& name, bool applyExpensiveChanges);
    void ApplySettings(int previousIndex, bool applyExpensiveChanges);
    // Re-requests the screen mode and, for a VR build, the VR device.
    void ApplyExpensiveSettings();

    // Setters of the current level.
    void SetPixelLightCount(int count);
    void SetShadowProjection(int projection);
    void SetShadowCascades(int cascades);
    void SetShadowDistance(float distance);
    void SetShadowDistanceTemporarily(float distance);
    void SetShadowNearPlaneOffset(float offset);
    void SetShadowCascade2Split(float split);
    void SetShadowCascade4Split(const Vector3f& splits);
    void SetSoftVegetation(bool enabled);
    void SetSoftParticles(bool enabled);
    void SetRealtimeReflectionProbes(bool enabled);
    void SetBillboardsFaceCameraPosition(bool enabled);
    void SetVSyncCount(int count);
    void SetAntiAliasing(int samples);
    void SetAnisotropicTextures(int mode);
    void SetLODBias(float bias);
    void SetMaximumLODLevel(int level);
    void SetParticleRaycastBudget(int budget);
    void SetBlendWeights(int weights);
    void SetMasterTextureLimit(int limit);

    static float GetShadowDistanceForRendering();
    static const QualitySetting& GetBuiltinLevel(int index);

    // What the data-folder builder and tests fill before writing.
    std::vector<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel;
    int32_t m_CurrentQuality;

private:
    // The current level, or null while there is none (setters then do nothing).
    QualitySetting* CurrentLevel();
    // After a setter stored a changed value.
    void CheckAndApply();
    void CheckAndApplyExpensive();
};

QualitySettings& GetQualitySettings();
QualitySettings* GetQualitySettingsPtr();

// Where an applied level goes: one interface per subsystem that consumes it,
// each set by that subsystem while it exists and null (skipped) otherwise.

// The texture system: anisotropic filtering mode and the master mip limit
// (reload: a changed limit reloads the textures).
class IQualityTextureSettings
{
public:
    virtual ~IQualityTextureSettings() {}
    virtual void SetAnisoLimit(int mode) = 0;
    virtual void SetMasterTextureLimit(int limit, bool reload) = 0;
};
IQualityTextureSettings* GetIQualityTextureSettings();
void SetIQualityTextureSettings(IQualityTextureSettings* textures);

// The LOD group manager, when it exists.
class IQualityLODSettings
{
public:
    virtual ~IQualityLODSettings() {}
    virtual void SetLODBias(float bias) = 0;
    virtual void SetMaximumLODLevel(int level) = 0;
};
IQualityLODSettings* GetIQualityLODSettings();
void SetIQualityLODSettings(IQualityLODSettings* lods);

// The screen manager, when an applied level needs a new back buffer: request
// its pending (else current) width, height, full-screen state and refresh rate
// again, so the back buffer is recreated.
class IQualityScreenModeRequest
{
public:
    virtual ~IQualityScreenModeRequest() {}
    virtual void RequestCurrentScreenModeAgain() = 0;
};
IQualityScreenModeRequest* GetIQualityScreenModeRequest();
void SetIQualityScreenModeRequest(IQualityScreenModeRequest* screen);

// The registered VR device of a VR build, made again for the same reason.
class IQualityVRDeviceRecreate
{
public:
    virtual ~IQualityVRDeviceRecreate() {}
    virtual void RequestVRDeviceRecreate() = 0;
};
IQualityVRDeviceRecreate* GetIQualityVRDeviceRecreate();
void SetIQualityVRDeviceRecreate(IQualityVRDeviceRecreate* vr);
