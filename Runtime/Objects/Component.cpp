#include "Runtime/Objects/Component.h"

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

namespace Vezod
{
VEZOD_IMPLEMENT_OBJECT_CLASS(Component, kObjectClassFlagsNone)

Component::Component(MemLabelId label, ObjectCreationMode mode) : GameObjectBaseClass(label, mode), m_GameObject(nullptr) {}

Component::~Component()
{
    ThreadedCleanup();
}

void Component::AwakeFromLoad(AwakeFromLoadMode mode)
{
    (void)mode;
}

const char* Component::GetName() const
{
    return m_GameObject != nullptr ? m_GameObject->GetName() : GetClassName();
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

int Component::GetGameObjectInstanceID() const
{
    return m_GameObject != nullptr ? m_GameObject->GetInstanceID() : 0;
}

// The owner is left out of in-memory copies: the copy gets its owner when it is
// added to the copied game object.
template<class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    GameObjectBaseClass::Transfer(transfer);
    if (HasFlag(transfer.GetFlags(), kTransferInMemoryCopy))
        return;
    ImmediatePtr<GameObject> owner(m_GameObject);
    transfer.Transfer(owner, "m_GameObject", kComponentReferenceMetaFlags);
    if (transfer.IsReading())
    {
        // A layout without the owner (read tolerantly) keeps the owner it had.
        if (transfer.DidReadLastProperty())
            m_GameObject = static_cast<GameObject*>(
                ResolveReadReference(owner.GetInstanceID(), kGameObjectClassID, HasFlag(transfer.GetFlags(), kTransferOnLoadingThread)));
    }
    else if (transfer.IsReadingPPtr() && transfer.IsWritingPPtr())
    {
        // A remap that stores its answers back moves the owner to the object of the
        // returned ID, loading it when it is not in memory yet.
        if (owner.GetInstanceID() != GetGameObjectInstanceID())
            m_GameObject = static_cast<GameObject*>(ResolveReadReference(owner.GetInstanceID(), kGameObjectClassID, false));
    }
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Component)

Object* ResolveReadReference(int instanceID, int requiredClassID, bool threaded)
{
    if (instanceID == 0)
        return nullptr;
    Object* object;
    if (threaded)
    {
        // The main thread enters integrated objects into the map meanwhile: off the
        // main thread the map is read under the object-creation lock.
        AutoLockObjectCreation lock;
        object = Object::IDToPointer(instanceID);
    }
    else
        object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        object = PreallocateObjectFromPersistentManager(instanceID, threaded);
    // A reference of the wrong class in a file must not turn into a bad cast.
    if (object != nullptr && !object->IsDerivedFrom(requiredClassID))
        return nullptr;
    return object;
}

void Component::SendMessageAny(const MessageIdentifier& identifier, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessageAny(identifier, data);
}

void SendMessageDirect(Object& target, const MessageIdentifier& identifier, MessageData& data)
{
    if (!GameObject::HasMessageHandler() || identifier.messageID < 0)
        return;
    MessageHandler& handler = GameObject::GetMessageHandler();
    int classID = target.GetClassID();
    if (classID < handler.GetClassCount() && handler.HasMessageCallback(identifier.messageID, classID))
        handler.HandleMessage(&target, classID, identifier.messageID, data);
}

bool CheckMessageDataType(int messageID, const MessageData& data)
{
    return GameObject::GetMessageHandler().MessageIDToParameter(messageID) == data.type;
}
}  // namespace Vezod

void RegisterClass_Component()
{
    RegisterInitializeClassCallback(kComponentClassID, &Vezod::Component::RegisterClass, nullptr, nullptr, nullptr);
}
static CoreClassRegistration s_ComponentRegistration(kComponentClassID, RegisterClass_Component);
