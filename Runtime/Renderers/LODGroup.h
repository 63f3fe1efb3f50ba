// The LOD group (class 205): groups a game object's renderers into at most
// eight levels of detail. It selects nothing itself: it registers a compact
// copy of its parameters with the global LOD group manager, which picks a
// level per camera during culling, and binds every renderer it names to its
// slot there through the renderer's scene node (lodGroupIndex, lodMask).
//
// m_LODGroupIndex is the registration state: -1 unregistered, 0 registered
// while disabled (slot 0's mask is always 0, so none of its renderers is
// drawn), 1 and up a slot of the manager. Every change of the reference point,
// size or LOD array re-registers the group. Main thread only.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"

class Renderer;

class LODGroup : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(LODGroup, Vezod::Component)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    enum LODFadeMode : int32_t
    {
        kLODFadeModeNone = 0,
        kLODFadeModeCrossFade = 1,
        kLODFadeModePercentage = 2
    };

    struct LODRenderer
    {
        PPtr<Renderer> renderer;
        static const char* GetTypeString() { return "LODRenderer"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(renderer, "renderer");
        }
    };

    struct LOD
    {
        float screenRelativeHeight = 0.0f;
        float fadeTransitionWidth = 0.0f;
        dynamic_array<LODRenderer> renderers;
        static const char* GetTypeString() { return "LOD"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
            transfer.Transfer(fadeTransitionWidth, "fadeTransitionWidth");
            transfer.Transfer(renderers, "renderers");
        }
    };

    // The per-LOD fade form of older files.
    struct LODStruct50
    {
        float screenRelativeHeight = 0.0f;
        int32_t fadeMode = 0;
        float fadeTransitionWidth = 0.0f;
        dynamic_array<LODRenderer> renderers;
        static const char* GetTypeString() { return "LODStruct50"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
            transfer.Transfer(fadeMode, "fadeMode");
            transfer.Transfer(fadeTransitionWidth, "fadeTransitionWidth");
            transfer.Transfer(renderers, "renderers");
        }
    };

    typedef dynamic_array<LOD> LODArray;

    LODGroup(MemLabelId label, ObjectCreationMode mode);
    ~LODGroup() override;

    static void InitializeClass();
    static void CleanupClass() {}
    void ThreadedCleanup() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SmartReset() override;
    void Deactivate(Vezod::DeactivateOperation operation) override;
    void MainThreadCleanup() override;

    const Vector3f& GetLocalReferencePoint() const { return m_LocalReferencePoint; }
    void SetLocalReferencePoint(const Vector3f& point);
    float GetSize() const { return m_Size; }
    void SetSize(float size);
    int GetLODCount() const { return static_cast<int>(m_LODs.size()); }
    const LOD& GetLOD(int index) const { return m_LODs[index]; }
    const LODArray& GetLODs() const { return m_LODs; }
    void SetLODArray(const LODArray& lods);
    int GetFadeMode() const { return m_FadeMode; }
    // Stored as they are: the manager sees them at the next registration.
    void SetFadeMode(int mode) { m_FadeMode = static_cast<LODFadeMode>(mode); }
    bool GetAnimateCrossFading() const { return m_AnimateCrossFading; }
    void SetAnimateCrossFading(bool animate) { m_AnimateCrossFading = animate; }
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    int GetLODGroupIndex() const { return m_LODGroupIndex; }
    const dynamic_array<Renderer*>& GetCachedRenderers() const { return m_CachedRenderers; }

    Vector3f GetWorldReferencePoint() const;
    float GetWorldSpaceScale() const;
    float GetWorldSpaceSize() const;

    void UpdateEnabledState(bool active);
    void SyncLODGroupManager();
    void NotifyLODGroupManagerIndexChange(int slot);
    void RemoveFromCachedRenderers(Renderer* renderer);
    // A renderer's LOD levels in this group and the group's slot (all bits set
    // while unregistered).
    void GetLODGroupIndexAndMask(Renderer* renderer, uint32_t* index, uint32_t* mask) const;
    void OnTransformChanged(int changeMask);
    void UpgradeFrom50Asset(const dynamic_array<LODStruct50>& lods);

private:
    void Create();
    void Unregister();
    void RegisterCachedRenderers();
    void ClearCachedRenderers();
    bool IsActiveInHierarchy() const;

    Vector3f m_LocalReferencePoint;
    float m_Size;
    LODFadeMode m_FadeMode;
    bool m_AnimateCrossFading;
    LODArray m_LODs;
    int m_LODGroupIndex;
    bool m_Enabled;
    dynamic_array<Renderer*> m_CachedRenderers;
};

// The group's renderers' bounds in the group's local space; empty (minimum
// +infinity) when none has bounds.
void GetLODGroupAABB(MinMaxAABB& result, LODGroup& group);
// Fits the reference point and size to the renderers.
void CalculateLODGroupBoundingBox(LODGroup& group);
// A negative level releases a forced level.
void ForceLODLevel(LODGroup& group, int level);

void RegisterClass_LODGroup();
