// The base of every component that can be enabled and disabled.
//
// A behaviour is in its update managers exactly while it is enabled and its game
// object is active; each subclass says what "in its managers" means through
// AddToManager and RemoveFromManager.
#pragma once

#include <cstdint>

#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/Component.h"

class Behaviour : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(Behaviour, Vezod::Component)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

    Behaviour(MemLabelId label, ObjectCreationMode mode);
    ~Behaviour() override;

    // Enabled: a behaviour made from code starts as a loaded one whose flag is set.
    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Vezod::DeactivateOperation operation) override;

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void SetEnabled(bool enabled);
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManager() const { return m_IsAddedToManager; }
    // Joins or leaves the managers so that membership equals (active and enabled).
    void UpdateEnabledState(bool active);

    static void InitializeClass();
    static void CleanupClass();

protected:
    void ThreadedCleanup() {}

private:
    bool IsGameObjectActive() const;

    uint8_t m_Enabled;
    bool m_IsAddedToManager;
};
