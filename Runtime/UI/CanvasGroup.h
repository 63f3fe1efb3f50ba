// A canvas group (class 225): fades, disables or makes transparent to input
// everything below its game object. Its alpha multiplies the alpha of the
// canvas renderers and canvases below it while it is enabled; the
// interactable and blocks-raycasts flags are kept for scripts. Every change
// is told to the subtree with "OnCanvasGroupChanged".
//
// Main thread only.
#pragma once

#include "Runtime/Objects/Behaviour.h"

namespace UI
{
class CanvasGroup : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(CanvasGroup, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    CanvasGroup(MemLabelId label, ObjectCreationMode mode);
    ~CanvasGroup() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    float GetAlpha() const { return m_Alpha; }
    // Kept in [0, 1]; NaN becomes 0.
    void SetAlpha(float alpha);
    bool GetInteractable() const { return m_Interactable; }
    void SetInteractable(bool interactable);
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    void SetBlocksRaycasts(bool blocksRaycasts);
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }
    void SetIgnoreParentGroups(bool ignoreParentGroups);
    void SendCanvasGroupChanged();

private:
    float m_Alpha;
    bool m_Interactable;
    bool m_BlocksRaycasts;
    bool m_IgnoreParentGroups;
};

void RegisterClass_CanvasGroup();
}  // namespace UI
