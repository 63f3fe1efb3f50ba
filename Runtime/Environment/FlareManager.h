// The flare manager: the process-wide registry of lens flares (from LensFlare
// components and from lights that carry a flare), a brightness per flare for
// every camera with a flare layer, the per-camera visibility test and fading,
// and the drawing of the visible flares with "Hidden/Internal-Flare". Also
// the LensFlare component (123) and the FlareLayer component (124), which
// registers its camera. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BitField.h"
#include "Runtime/Objects/PPtr.h"

class Camera;
class Flare;
namespace Vezod
{
    class Material;
}

class FlareManager
{
public:
    struct FlareEntry
    {
        ColorRGBAf color = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
        Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
        int flare = 0;  // instance ID of the asset, 0 for none
        uint32_t layers = ~0u;
        uint32_t ignoreLayers = ~0u;
        float brightness = 0.0f;
        float fadeSpeed = 3.0f;
        bool directional = false;
        bool used = true;
    };

    FlareManager();
    FlareManager(const FlareManager&) = delete;
    FlareManager& operator=(const FlareManager&) = delete;

    // A handle: the first unused entry again (its brightness 0 for every
    // camera), else a new one.
    int AddFlare();
    void UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional, float brightness, const ColorRGBAf& color,
                     float fadeSpeed, uint32_t layers, uint32_t ignoreLayers);
    void DeleteFlare(int handle);
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);

    // Visibility and fading for the render manager's current camera.
    void Update();
    // Fades and draws the flares for the render manager's current camera.
    void RenderFlares();

    const std::vector<FlareEntry>& GetEntries() const { return m_Flares; }
    // The camera's brightness per entry; null for a camera without a vector.
    const std::vector<float>* GetBrightness(const Camera& camera) const;
    Vezod::Material* GetMaterial() const;

private:
    bool IsValidHandle(int handle) const { return handle >= 0 && static_cast<size_t>(handle) < m_Flares.size(); }

    std::map<const Camera*, std::vector<float> > m_Brightness;
    std::vector<FlareEntry> m_Flares;
    PPtr<Vezod::Material> m_Material;
};

FlareManager& GetFlareManager();

class LensFlare : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(LensFlare, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    LensFlare(MemLabelId label, ObjectCreationMode mode);
    ~LensFlare() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void ThreadedCleanup() {}
    void TransformChanged();
    void UpdateFlare();

    static void InitializeClass();
    static void CleanupClass() {}

    void SetBrightness(float brightness);
    void SetFadeSpeed(float fadeSpeed);
    void SetColor(const ColorRGBAf& color);
    void SetFlare(Flare* flare);
    void SetDirectional(bool directional) { m_Directional = directional; }
    void SetIgnoreLayers(uint32_t layers) { m_IgnoreLayers.m_Bits = layers; }

    float GetBrightness() const { return m_Brightness; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    const ColorRGBAf& GetColor() const { return m_Color; }
    Flare* GetFlare() const;
    int GetFlareInstanceID() const { return m_Flare.GetInstanceID(); }
    bool GetDirectional() const { return m_Directional; }
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    int GetHandle() const { return m_Handle; }

private:
    PPtr<Object> m_Flare;
    ColorRGBAf m_Color;
    float m_Brightness;
    float m_FadeSpeed;
    BitField m_IgnoreLayers;
    int m_Handle;
    bool m_Directional;
};

class FlareLayer : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(FlareLayer, Behaviour)

public:
    FlareLayer(MemLabelId label, ObjectCreationMode mode);
    ~FlareLayer() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void ThreadedCleanup() {}
};

void RegisterClass_LensFlare();
void RegisterClass_FlareLayer();
