// The projector (class 119): projects its material onto every visible
// renderer inside its view volume, like a slide projector (blob shadows,
// decals, light splashes). The volume is a perspective or orthographic
// frustum along the game object's forward axis. While active and enabled it
// is a camera renderable ordered by its material's render queue; each camera
// that calls it draws the receivers again with the projector's material after
// publishing "_Projector", "_ProjectorDistance" and "_ProjectorClip".
#pragma once

#include <cstdint>

// The render manager keeps its cameras by reference and needs the class.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BitField.h"
#include "Runtime/Objects/PPtr.h"

namespace Vezod
{
    class Material;
}

struct ProjectorRenderSettings
{
    Matrix4x4f projectorMatrix;  // world to the projector's texture space
    Matrix4x4f distanceMatrix;   // world to distance / far, in x
    Matrix4x4f clipMatrix;       // world to 0 at near, 1 at far, in x
    Matrix4x4f frustumMatrix;    // world to the projector's clip space
    Vezod::Material* material = nullptr;
    int subShaderIndex = 0;
    int passCount = 0;
};

class Projector : public Behaviour, public Renderable
{
    VEZOD_DECLARE_OBJECT_CLASS(Projector, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    Projector(MemLabelId label, ObjectCreationMode mode);
    ~Projector() override;

    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void ThreadedCleanup() {}

    static void InitializeClass();
    static void CleanupClass() {}

    Matrix4x4f CalculateProjectionMatrix() const;
    Matrix4x4f GetProjectorToPerspectiveMatrix() const;
    void SetupProjectorSettings(Vezod::Material* material, ProjectorRenderSettings& settings) const;
    void RenderRenderable(const CullResults& results, Rizuzev::ShaderPassContext& context) override;

    float GetNearClipPlane() const { return m_NearClipPlane; }
    void SetNearClipPlane(float value) { m_NearClipPlane = value; }
    float GetFarClipPlane() const { return m_FarClipPlane; }
    void SetFarClipPlane(float value) { m_FarClipPlane = value; }
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float value) { m_FieldOfView = value; }
    float GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(float value) { m_AspectRatio = value; }
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value) { m_Orthographic = value; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value) { m_OrthographicSize = value; }
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    void SetIgnoreLayers(uint32_t layers) { m_IgnoreLayers.m_Bits = layers; }
    Vezod::Material* GetMaterial() const;
    int GetMaterialInstanceID() const { return m_Material.GetInstanceID(); }
    void SetMaterial(Vezod::Material* material);
    void SetMaterialInstanceID(int instanceID) { m_Material = PPtr<Object>(instanceID); }

private:
    Matrix4x4f WorldToLocalNoScale() const;

    float m_NearClipPlane;
    float m_FarClipPlane;
    float m_FieldOfView;
    float m_AspectRatio;
    bool m_Orthographic;
    float m_OrthographicSize;
    BitField m_IgnoreLayers;
    PPtr<Object> m_Material;
};

void RegisterClass_Projector();
