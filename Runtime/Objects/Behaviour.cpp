/*
 * Keeps a component's manager membership in step with its enabled flag and its game object's
 * active state. SetEnabled and the awake after a load both go through UpdateEnabledState, which
 * compares the wanted membership with m_IsAddedToManager and calls the subclass's hooks only on a
 * change; Deactivate leaves directly. The class callbacks create and release the four update
 * managers, which must exist before a behaviour joins one.
 */
#include "Runtime/Objects/Behaviour.h"

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(Behaviour, kObjectClassAbstract)

Behaviour::Behaviour(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode), m_Enabled(0), m_IsAddedToManager(false) {}

// Does not leave the managers: the subclass part that implements RemoveFromManager is already
// destroyed here.
Behaviour::~Behaviour()
{
    ThreadedCleanup();
}

template<class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Vezod::Component::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", static_cast<TransferMetaFlags>(0x101));
    transfer.Align();
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Behaviour)

bool Behaviour::IsGameObjectActive() const
{
    Vezod::GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}

void Behaviour::SetEnabled(bool enabled)
{
    if ((m_Enabled != 0) == enabled)
        return;
    // On an inactive game object only this flag changes; joining waits for a later
    // UpdateEnabledState(true).
    m_Enabled = enabled ? 1 : 0;
    UpdateEnabledState(IsGameObjectActive());
}

void Behaviour::UpdateEnabledState(bool active)
{
    bool wanted = active && m_Enabled != 0;
    if (wanted == m_IsAddedToManager)
        return;
    // Stored before the virtual call, so a nested call wanting the same state returns early
    // instead of joining or leaving twice.
    m_IsAddedToManager = wanted;
    if (wanted)
        AddToManager();
    else
        RemoveFromManager();
}

void Behaviour::Reset()
{
    Vezod::Component::Reset();
    // Only the flag: the awake that follows joins the managers.
    m_Enabled = 1;
}

void Behaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Vezod::Component::AwakeFromLoad(mode);
    UpdateEnabledState(IsGameObjectActive());
}

// Leaves m_Enabled untouched, so an enabled behaviour rejoins at the next
// UpdateEnabledState(true).
void Behaviour::Deactivate(Vezod::DeactivateOperation operation)
{
    (void)operation;
    if (!m_IsAddedToManager)
        return;
    m_IsAddedToManager = false;
    RemoveFromManager();
}

void Behaviour::InitializeClass()
{
    CreateInstanceBehaviourManager();
    CreateInstanceFixedBehaviourManager();
    CreateInstanceLateBehaviourManager();
    CreateInstanceUpdateManager();
}

void Behaviour::CleanupClass()
{
    ReleaseInstanceBehaviourManager();
    ReleaseInstanceFixedBehaviourManager();
    ReleaseInstanceLateBehaviourManager();
    ReleaseInstanceUpdateManager();
}

void RegisterClass_Behaviour()
{
    RegisterInitializeClassCallback(kBehaviourClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, nullptr,
                                    &Behaviour::CleanupClass);
}
static CoreClassRegistration s_BehaviourRegistration(kBehaviourClassID, RegisterClass_Behaviour);
