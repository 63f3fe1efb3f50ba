// Baked occlusion data in a scene: SceneSettings (class 29, the per-scene
// manager that stores the tome's bytes with the renderers and portals it was
// baked from, and owns the loaded tome), OcclusionPortal (class 41, opens or
// closes one gate of the tome at run time) and OcclusionArea (class 192, a
// volume with no effect in the player). The renderer scene borrows the tome
// when it lays out its static part; the occlusion module reaches the engine
// through IUmbra only.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Renderers/RendererScene.h"

class Renderer;
class OcclusionPortal;
namespace Umbra { class Tome; }

class SceneSettings : public LevelGameManager, public ISceneOcclusionData
{
    VEZOD_DECLARE_OBJECT_CLASS(SceneSettings, LevelGameManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    SceneSettings(MemLabelId label, ObjectCreationMode mode);
    ~SceneSettings() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void ThreadedCleanup() {}
    bool ShouldWriteForBuild() const { return m_UmbraTome != nullptr; }

    // Drops the scene's occlusion layout, frees the tome, copies the arrays
    // and loads a new tome from the bytes (none for count 0).
    void SetUmbraTome(const dynamic_array<PPtr<Renderer>>& renderers, const dynamic_array<PPtr<OcclusionPortal>>& portals,
                      const uint8_t* bytes, size_t count);
    void InvalidatePVSOnScene();
    void Cleanup();

    Umbra::Tome* GetUmbraTome() const { return m_UmbraTome; }
    const dynamic_array<PPtr<Renderer>>& GetPVSObjectsArray() const { return m_PVSObjectsArray; }
    const dynamic_array<PPtr<OcclusionPortal>>& GetPVSPortalsArray() const { return m_PVSPortalsArray; }

    // ISceneOcclusionData
    int GetObjectCount() const override;
    uint32_t GetObjectUserID(int object) const override;
    int GetRendererCount() const override { return static_cast<int>(m_PVSObjectsArray.size()); }
    Object* GetRenderer(uint32_t entry) const override;
    Umbra::Tome* GetTome() const override { return m_UmbraTome; }

private:
    void FreeTome();
    void LoadTome(const uint8_t* bytes, size_t count);

    Umbra::Tome* m_UmbraTome;
    dynamic_array<PPtr<Renderer>> m_PVSObjectsArray;
    dynamic_array<PPtr<OcclusionPortal>> m_PVSPortalsArray;
};

SceneSettings* GetSceneSettingsPtr();

class OcclusionPortal : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(OcclusionPortal, Vezod::Component)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    OcclusionPortal(MemLabelId label, ObjectCreationMode mode);
    ~OcclusionPortal() override;
    void ThreadedCleanup() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Vezod::DeactivateOperation operation) override;

    // Open when the portal has no game object, its game object is inactive,
    // or it is set open: a portal never blocks while it is not in play.
    bool CalculatePortalEnabled() const;
    void SetIsOpen(bool open);
    bool GetIsOpen() const { return m_Open; }
    int GetPortalIndex() const { return m_PortalIndex; }
    void SetPortalIndex(int index) { m_PortalIndex = index; }

private:
    Vector3f m_Center;
    Vector3f m_Size;
    int m_PortalIndex;
    bool m_Open;
};

class OcclusionArea : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(OcclusionArea, Vezod::Component)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    OcclusionArea(MemLabelId label, ObjectCreationMode mode);
    ~OcclusionArea() override;
    static void InitializeClass() {}
    static void CleanupClass() {}
    void ThreadedCleanup() {}
    void Reset() override;

    Vector3f GetGlobalExtents() const;
    Vector3f GetGlobalCenter() const;
    // The box in the area's own space, as stored.
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size) { m_Size = size; }

private:
    Vector3f m_Size;
    Vector3f m_Center;
    bool m_IsViewVolume;
};

void RegisterClass_SceneSettings();
void RegisterClass_OcclusionPortal();
void RegisterClass_OcclusionArea();
