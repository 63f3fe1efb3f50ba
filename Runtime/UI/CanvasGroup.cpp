/*
 * Holds a group's alpha and input flags and tells the transforms below it whenever something that
 * affects them changes. Setters, enabling, disabling, reparenting and certain loads all end in
 * SendCanvasGroupChanged, which broadcasts from the owner's transform. The group computes no
 * combined alpha itself; it only announces that the old result is out of date. Alpha is clamped
 * both in the setter and after loading, so readers get a value in [0, 1].
 */
#include "Runtime/UI/CanvasGroup.h"

#include <cmath>

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transform.h"

namespace UI
{
VEZOD_IMPLEMENT_OBJECT_CLASS(CanvasGroup, kObjectClassSealed)

namespace
{
const TransferMetaFlags kGroupMetaFlags = static_cast<TransferMetaFlags>(0x800);

// A NaN would pass a plain clamp (every comparison is false) and reach the
// batch tint as an undefined conversion.
float ClampAlpha(float alpha)
{
    // The NaN test has to stand apart, since NaN < 0 is false. Results: -0.5 gives 0, NaN gives 0,
    // 1.5 gives 1.
    if (std::isnan(alpha) || alpha < 0.0f)
        return 0.0f;
    return alpha > 1.0f ? 1.0f : alpha;
}

void OnTransformParentChangedMessage(void* receiver, int, MessageData&)
{
    static_cast<CanvasGroup*>(static_cast<Object*>(receiver))->SendCanvasGroupChanged();
}
}  // namespace

void RegisterClass_CanvasGroup()
{
    RegisterInitializeClassCallback(kCanvasGroupClassID, &CanvasGroup::RegisterClass, &CanvasGroup::InitializeClass, nullptr,
                                    &CanvasGroup::CleanupClass);
}

void CanvasGroup::InitializeClass()
{
    // A new parent can bring other groups above this one, which changes the combined alpha below
    // even though no field here changed.
    Vezod::GameObject::RegisterMessageHandler(kCanvasGroupClassID, kTransformParentChanged, OnTransformParentChangedMessage,
                                              kTransformParentChanged.parameterClassId);
}

CanvasGroup::CanvasGroup(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Alpha(1), m_Interactable(true), m_BlocksRaycasts(true), m_IgnoreParentGroups(false)
{
}

CanvasGroup::~CanvasGroup() = default;

// The order of the fields is the order in the serialized stream, so moving one changes the data
// layout. The closing Align pads after the three bools, so that what follows starts on an aligned
// position.
template<class TransferFunction>
void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Alpha, "m_Alpha", kGroupMetaFlags);
    transfer.Transfer(m_Interactable, "m_Interactable", kGroupMetaFlags);
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts", kGroupMetaFlags);
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups", kGroupMetaFlags);
    transfer.Align();
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(CanvasGroup)

void CanvasGroup::SetAlpha(float alpha)
{
    // The raw argument is compared, before clamping: with alpha at 1, SetAlpha(2) passes this
    // test, stores 1 again and still sends the message.
    if (alpha == m_Alpha)
        return;
    m_Alpha = ClampAlpha(alpha);
    SendCanvasGroupChanged();
}

void CanvasGroup::SetInteractable(bool interactable)
{
    if (interactable == m_Interactable)
        return;
    m_Interactable = interactable;
    SendCanvasGroupChanged();
}

void CanvasGroup::SetBlocksRaycasts(bool blocksRaycasts)
{
    if (blocksRaycasts == m_BlocksRaycasts)
        return;
    m_BlocksRaycasts = blocksRaycasts;
    SendCanvasGroupChanged();
}

void CanvasGroup::SetIgnoreParentGroups(bool ignoreParentGroups)
{
    if (ignoreParentGroups == m_IgnoreParentGroups)
        return;
    m_IgnoreParentGroups = ignoreParentGroups;
    SendCanvasGroupChanged();
}

void CanvasGroup::SendCanvasGroupChanged()
{
    Vezod::GameObject* owner = GetGameObjectPtr();
    // Without an active game object nothing is sent.
    if (owner == nullptr || !owner->IsActive())
        return;
    if (Transform* transform = QueryTransform(*owner))
    {
        MessageData data;
        transform->BroadcastMessageAny(kCanvasGroupChanged, data);
    }
}

// Enabling and disabling both notify, because a group counts in the alpha product only while it is
// enabled.
void CanvasGroup::AddToManager()
{
    SendCanvasGroupChanged();
}

void CanvasGroup::RemoveFromManager()
{
    SendCanvasGroupChanged();
}

void CanvasGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    const int both = kDidLoadFromDisk | kInstantiateOrCreateFromCodeAwakeFromLoad;
    // The message is held back only when both bits are set; a mode with just one of them, or
    // neither, still sends it.
    if ((mode & both) != both)
        SendCanvasGroupChanged();
}

void CanvasGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // Loaded values bypass SetAlpha, so the range is enforced here as well.
    m_Alpha = ClampAlpha(m_Alpha);
}
}  // namespace UI
