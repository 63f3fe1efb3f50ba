// The base of every component class: Transform, renderers, colliders, behaviours.
//
// A component knows the game object it belongs to; the game object owns the
// ordered list (GameObject.h). The owner reference is kept resolved (an immediate
// reference): the hot paths (message sends, transform notifications) follow it
// without looking the instance ID up.
#pragma once

#include <cstdint>

#include "Runtime/Objects/GameObjectBase.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/Transfer/TransferMetaFlags.h"

namespace Vezod
{
class GameObject;

// Component references in files are followed by dependency collection and their
// targets are owned by the referrer.
constexpr TransferMetaFlags kComponentReferenceMetaFlags = static_cast<TransferMetaFlags>(0x10041);

enum DeactivateOperation : int32_t
{
    kNormalDeactivate = 0,
    // The component itself is being destroyed.
    kWillDestroySingleComponentDeactivate = 1,
    // The game object's whole hierarchy is being destroyed.
    kWillDestroyGameObjectDeactivate = 2
};

class Component : public GameObjectBaseClass
{
    VEZOD_DECLARE_OBJECT_CLASS(Component, GameObjectBaseClass)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

    Component(MemLabelId label, ObjectCreationMode mode);
    ~Component() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Re-lists the component in its owner's list when the owner lost it.
    void CheckConsistency() override;
    // The owner's name; the class name while detached.
    const char* GetName() const override;
    // Renames the owner; ignored while detached.
    void SetName(const char* name) override;

    // The optional notifications (GameObject::m_SupportedMessages bits) this
    // component wants.
    virtual uint32_t CalculateSupportedMessages() { return 0; }
    virtual void SupportedMessagesDidChange(int mask) { (void)mask; }
    virtual void WillDestroyComponent() {}
    virtual void Deactivate(DeactivateOperation operation) { (void)operation; }

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    bool IsAttached() const { return m_GameObject != nullptr; }
    int GetGameObjectInstanceID() const;

    // Sends to every component of the owner; nothing while detached.
    void SendMessageAny(const MessageIdentifier& identifier, MessageData& data);

protected:
    void ThreadedCleanup() {}

private:
    friend class GameObject;
    GameObject* m_GameObject;
};

// The object of a reference just read: the one in memory, else the shell the
// persistent manager preallocates for it; null for 0 or an object of another class.
Object* ResolveReadReference(int instanceID, int requiredClassID, bool threaded);

// Sends to one object, through its cached class ID.
void SendMessageDirect(Object& target, const MessageIdentifier& identifier, MessageData& data);
bool CheckMessageDataType(int messageID, const MessageData& data);
}  // namespace Vezod
