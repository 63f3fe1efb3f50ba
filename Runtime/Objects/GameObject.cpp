#include "Runtime/Objects/GameObject.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ComponentRequirement.h"
#include "Runtime/Objects/GameObjectManager.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

namespace Vezod
{
VEZOD_IMPLEMENT_OBJECT_CLASS(GameObject, kObjectClassFlagsNone)

GameObject::GameObjectCallback GameObject::s_GameObjectDestroyedCallback = nullptr;
GameObject::GameObjectCallback GameObject::s_SetGONameCallback = nullptr;
MessageHandler* GameObject::s_MessageHandler = nullptr;

// Filled while classes register their handlers, emptied once the handler is built.
static MessageForwarders* s_RegisteredMessageForwarders = nullptr;
static int s_HighestGOComponentClassID = -1;

GameObject::GameObject(MemLabelId label, ObjectCreationMode mode)
    : GameObjectBaseClass(label, mode), m_Component(label), m_Layer(0), m_Tag(0), m_IsActive(false), m_IsActiveCached(-1),
      m_IsDestroying(false), m_IsActivating(false), m_SupportedMessages(0), m_ActiveSends(nullptr)
{
    m_ActiveGONode.owner = this;
}

GameObject::~GameObject()
{
    ThreadedCleanup();
}

void GameObject::Reset()
{
    GameObjectBaseClass::Reset();
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::AwakeFromLoad(AwakeFromLoadMode mode)
{
    GameObjectBaseClass::AwakeFromLoad(mode);
    SetSupportedMessagesDirty();
    UpdateActiveGONode();
    if (s_SetGONameCallback != nullptr)
        s_SetGONameCallback(*this);
}

void GameObject::SetName(const char* name)
{
    m_Name.assign(name != nullptr ? name : "", GetMemoryLabel());
    if (s_SetGONameCallback != nullptr)
        s_SetGONameCallback(*this);
}

void GameObject::SetHideFlags(int flags)
{
    GameObjectBaseClass::SetHideFlags(flags);
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component != nullptr)
            m_Component[i].component->SetHideFlags(flags);
    }
}

// ---------------------------------------------------------------------------
// Serialization

// A remap that stores its answers back points each entry at the object of the
// returned ID, loading it when it is not in memory yet. An ID that names no
// component leaves an empty entry, which the list's users skip and the
// consistency check removes.
void GameObject::ApplyRemappedComponents(const std::vector<std::pair<int, ImmediatePtr<Component> > >& stored)
{
    for (size_t i = 0; i < stored.size() && i < m_Component.size(); ++i)
    {
        int instanceID = stored[i].second.GetInstanceID();
        Component* current = m_Component[i].component;
        if (current != nullptr && current->GetInstanceID() == instanceID)
            continue;
        m_Component[i].component = static_cast<Component*>(ResolveReadReference(instanceID, kComponentClassID, false));
    }
}

template<class TransferFunction>
void GameObject::TransferComponents(TransferFunction& transfer)
{
    typedef std::vector<std::pair<int, ImmediatePtr<Component> > > StoredComponents;
    StoredComponents stored;
    if (!transfer.IsReading())
    {
        stored.reserve(m_Component.size());
        for (size_t i = 0; i < m_Component.size(); ++i)
            stored.push_back(std::make_pair(static_cast<int>(m_Component[i].typeIndex), ImmediatePtr<Component>(m_Component[i].component)));
    }
    transfer.Transfer(stored, "m_Component", kComponentReferenceMetaFlags);
    if (!transfer.IsReading())
    {
        // A remap that stores its answers back changed the copies above; the list
        // itself must follow, or the object keeps pointing at the old components.
        if (transfer.IsReadingPPtr() && transfer.IsWritingPPtr())
            ApplyRemappedComponents(stored);
        return;
    }
    // A layout without the list (read tolerantly) leaves the list as it was.
    if (!transfer.DidReadLastProperty())
        return;

    // Every stored entry is kept with its stored class ID. A reference that
    // resolves to no component (missing from its file, or an object of another
    // class) leaves the entry empty: the consistency check after loading reports
    // and removes it, and until then every user of the list skips empty entries.
    bool threaded = HasFlag(transfer.GetFlags(), kTransferOnLoadingThread);
    m_Component.clear();
    if (!m_Component.reserve(stored.size()))
        return;
    for (size_t i = 0; i < stored.size(); ++i)
    {
        Object* component = ResolveReadReference(stored[i].second.GetInstanceID(), kComponentClassID, threaded);
        ComponentPair pair = {static_cast<ClassIDType>(stored[i].first), static_cast<Component*>(component)};
        m_Component.push_back(pair);
    }
}

template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    GameObjectBaseClass::Transfer(transfer);
    transfer.SetVersion(4);
    // In-memory copies (cloning) leave the list out: the copy builds its own.
    if (!HasFlag(transfer.GetFlags(), kTransferInMemoryCopy))
        TransferComponents(transfer);
    transfer.Transfer(m_Layer, "m_Layer");

    std::string name;
    if (!transfer.IsReading())
        name = m_Name.c_str();
    transfer.Transfer(name, "m_Name");
    transfer.Align();
    if (transfer.IsReading())
        m_Name.assign(name.c_str(), kMemString);

    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
    // Files older than the active flag stored inactive objects as false; their
    // objects were active.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(3) && IsPersistent())
        m_IsActive = true;
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(GameObject)

// ---------------------------------------------------------------------------
// Component list

void GameObject::AddComponentInternal(Component* component)
{
    ComponentPair pair = {component->GetClassID(), component};
    m_Component.push_back(pair);
    component->SetHideFlags(GetHideFlags());
    component->m_GameObject = this;
    component->AwakeFromLoad(IsActive() ? kActivateAwakeFromLoad : kDefaultAwakeFromLoad);

    MessageData data;
    data.SetPointer(component, kComponentClassID);
    SendMessageAny(kDidAddComponent, data);
    SetSupportedMessagesDirty();
}

void GameObject::AddComponentInternal(GameObject& gameObject, Component& component)
{
    ComponentPair pair = {component.GetClassID(), &component};
    gameObject.m_Component.push_back(pair);
    component.m_GameObject = &gameObject;
}

void GameObject::EraseComponentEntry(int index)
{
    m_Component.erase(m_Component.begin() + index);
    // A send in progress keeps its place: an entry removed at or before its index
    // moves it back by one, so the component that slid into place is not skipped.
    for (SendCursor* cursor = m_ActiveSends; cursor != nullptr; cursor = cursor->previous)
    {
        if (index <= cursor->index)
            --cursor->index;
    }
}

void GameObject::RemoveComponentAtIndex(int index)
{
    Component* component = m_Component[index].component;
    EraseComponentEntry(index);
    component->m_GameObject = nullptr;

    MessageData data;
    data.SetPointer(component, kComponentClassID);
    SendMessageAny(kDidRemoveComponent, data);
    SetSupportedMessagesDirty();
}

void GameObject::RemoveComponentFromGameObjectInternal(Component& component)
{
    GameObject* owner = component.m_GameObject;
    if (owner == nullptr)
        return;
    int index = owner->GetComponentIndex(&component);
    if (index != -1)
        owner->EraseComponentEntry(index);
    component.m_GameObject = nullptr;
}

void GameObject::SetComponentAtIndexInternal(PPtr<Component> component, int index)
{
    Component* loaded = component;
    m_Component[index].typeIndex = loaded != nullptr ? loaded->GetClassID() : kUndefinedClassID;
    m_Component[index].component =
        static_cast<Component*>(PreallocateObjectFromPersistentManager(component.GetInstanceID(), false));
}

void GameObject::SwapComponents(int a, int b)
{
    // A send in progress keeps its position: reordering is not done from inside
    // message handlers (adding and removing are, and keep every send exact).
    std::swap(m_Component[a], m_Component[b]);
    // An enabled behaviour re-enters its update lists, so its update order follows
    // its new place.
    const int indices[2] = {a, b};
    for (int index : indices)
    {
        Component* component = m_Component[index].component;
        if (component == nullptr || !component->IsDerivedFrom(kBehaviourClassID))
            continue;
        Behaviour& behaviour = static_cast<Behaviour&>(*component);
        if (behaviour.GetEnabled())
        {
            behaviour.SetEnabled(false);
            behaviour.SetEnabled(true);
        }
    }
}

namespace
{
// Whether an entry lists a component of the class. Data read from a file may
// hold empty entries, or entries whose stored class is not the component's own,
// until the consistency check repairs them; the queries match on the entry's
// class but only answer a component that really is of the class asked for, so
// no caller's cast by class meets an object of another class.
template<class Entry>
bool EntryIsComponentOf(const Entry& entry, int classID, bool exact)
{
    if (entry.component == nullptr)
        return false;
    bool listed = exact ? entry.typeIndex == classID : Object::IsDerivedFromClassID(entry.typeIndex, classID);
    return listed && entry.component->IsDerivedFrom(classID);
}
}  // namespace

int GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component == component)
            return static_cast<int>(i);
    }
    return -1;
}

Component* GameObject::QueryComponentExactTypeImplementation(int classID) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (EntryIsComponentOf(m_Component[i], classID, true))
            return m_Component[i].component;
    }
    return nullptr;
}

Component* GameObject::QueryComponentImplementation(int classID) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (EntryIsComponentOf(m_Component[i], classID, false))
            return m_Component[i].component;
    }
    return nullptr;
}

Component* GameObject::QueryComponentTransform() const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (EntryIsComponentOf(m_Component[i], kTransformClassID, true) || EntryIsComponentOf(m_Component[i], kRectTransformClassID, true))
            return m_Component[i].component;
    }
    return nullptr;
}

Component* GameObject::FindConflictingComponentPtr(int classID) const
{
    const ClassIDSet& conflicts = FindConflictingComponents(classID);
    if (conflicts.empty())
        return nullptr;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        for (int conflicting : conflicts)
        {
            if (EntryIsComponentOf(m_Component[i], conflicting, false))
                return m_Component[i].component;
        }
    }
    return nullptr;
}

int GameObject::CountDerivedComponents(int classID) const
{
    int count = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (EntryIsComponentOf(m_Component[i], classID, false))
            ++count;
    }
    return count;
}

// ---------------------------------------------------------------------------
// Supported messages

void GameObject::SetSupportedMessagesDirty()
{
    uint32_t oldMask = m_SupportedMessages;
    m_SupportedMessages = 0;
    if (m_IsDestroying)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component != nullptr)
            m_SupportedMessages |= m_Component[i].component->CalculateSupportedMessages();
    }
    if (m_SupportedMessages == oldMask)
        return;
    // Re-reads the list each step: a component may change it from inside the call.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component != nullptr)
            m_Component[i].component->SupportedMessagesDidChange(static_cast<int>(m_SupportedMessages));
    }
}

void GameObject::GetSupportedMessagesRecalculate()
{
    m_SupportedMessages = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component != nullptr)
            m_SupportedMessages |= m_Component[i].component->CalculateSupportedMessages();
    }
}

// ---------------------------------------------------------------------------
// Properties

void GameObject::SetLayer(int layer)
{
    if (static_cast<uint32_t>(layer) > 31)
    {
        DebugStringToFile("A game object can only be in one layer. The layer needs to be in the range [0...31]", 0, __FILE__,
                          __LINE__, kError);
        return;
    }
    m_Layer = static_cast<uint32_t>(layer);
    MessageData data;
    SendMessageAny(kLayerChanged, data);
}

void GameObject::SetTag(uint32_t tag)
{
    m_Tag = static_cast<uint16_t>(tag);
    UpdateActiveGONode();
    MessageData data;
    SendMessageAny(kLayerChanged, data);
}

void GameObject::CopyProperties(GameObject& target) const
{
    target.m_Layer = m_Layer;
    target.m_Tag = m_Tag;
    target.m_IsActive = m_IsActive;
    target.m_Name.assign(m_Name.c_str(), target.GetMemoryLabel());
    target.m_IsActiveCached = -1;
}

// ---------------------------------------------------------------------------
// Destruction hooks

void GameObject::WillDestroyGameObject()
{
    m_IsDestroying = true;
    for (SendCursor* cursor = m_ActiveSends; cursor != nullptr; cursor = cursor->previous)
        cursor->ended = true;
    m_ActiveSends = nullptr;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component != nullptr)
            m_Component[i].component->WillDestroyComponent();
    }
}

void GameObject::InvokeDestroyedCallback(GameObject& gameObject)
{
    if (s_GameObjectDestroyedCallback != nullptr)
        s_GameObjectDestroyedCallback(gameObject);
}

// ---------------------------------------------------------------------------
// Messages

void GameObject::SendMessageAny(const MessageIdentifier& identifier, MessageData& data)
{
    int messageID = identifier.messageID;
    if (s_MessageHandler == nullptr || messageID < 0)
        return;
    const MessageHandler& handler = *s_MessageHandler;
    SendCursor cursor = {0, m_ActiveSends, false};
    m_ActiveSends = &cursor;
    // The count is re-read after every call: components added by a handler are
    // appended and receive the message too.
    for (; cursor.index < static_cast<ptrdiff_t>(m_Component.size()); ++cursor.index)
    {
        // Dispatched by the component's own class: an entry of file data may name
        // another class (or no component) until the consistency check ran.
        Component* component = m_Component[cursor.index].component;
        if (component == nullptr)
            continue;
        int classID = component->GetClassID();
        if (handler.HasMessageCallback(messageID, classID))
        {
            handler.HandleMessage(static_cast<Object*>(component), classID, messageID, data);
            if (cursor.ended)
                return;
        }
    }
    m_ActiveSends = cursor.previous;
}

bool GameObject::WillHandleMessage(const MessageIdentifier& identifier)
{
    int messageID = identifier.messageID;
    if (s_MessageHandler == nullptr || messageID < 0)
        return false;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        Component* component = m_Component[i].component;
        if (component == nullptr)
            continue;
        int classID = component->GetClassID();
        if (s_MessageHandler->HasMessageCallback(messageID, classID) &&
            s_MessageHandler->WillHandleMessage(static_cast<Object*>(component), classID, messageID))
            return true;
    }
    return false;
}

int GetHighestGOComponentClassID()
{
    return s_HighestGOComponentClassID;
}

static void ComputeHighestGOComponentClassID()
{
    dynamic_array<int> derived(kMemTempAlloc);
    Object::FindAllDerivedClasses(kComponentClassID, derived, false);
    int highest = -1;
    for (int classID : derived)
        highest = std::max(highest, classID);
    s_HighestGOComponentClassID = highest;
}

void GameObject::InitializeMessageIdentifiers()
{
    if (s_MessageHandler == nullptr)
        s_MessageHandler = VEZOD_NEW(MessageHandler, kMemNewDelete)();
    if (s_RegisteredMessageForwarders == nullptr)
        s_RegisteredMessageForwarders = VEZOD_NEW(MessageForwarders, kMemNewDelete)();
    s_MessageHandler->InitializeMessageIdentifiers();
}

static MessageForwarder* ForwarderForRegistration(int classID)
{
    if (s_RegisteredMessageForwarders == nullptr || classID < 0)
        return nullptr;
    if (s_HighestGOComponentClassID == -1)
        ComputeHighestGOComponentClassID();
    size_t count = static_cast<size_t>(std::max(s_HighestGOComponentClassID, classID)) + 1;
    if (s_RegisteredMessageForwarders->size() < count)
        s_RegisteredMessageForwarders->resize(count);
    return &(*s_RegisteredMessageForwarders)[classID];
}

void GameObject::RegisterMessageHandler(int classID, const MessageIdentifier& identifier, MessagePtr handler, int parameterType)
{
    MessageForwarder* forwarder = ForwarderForRegistration(classID);
    if (forwarder != nullptr)
        forwarder->RegisterMessageCallback(identifier.messageID, handler, parameterType);
}

void GameObject::RegisterAllMessagesHandler(int classID, MessagePtr handler, CanHandleMessagePtr canHandle)
{
    MessageForwarder* forwarder = ForwarderForRegistration(classID);
    if (forwarder != nullptr)
        forwarder->RegisterAllMessagesCallback(handler, canHandle);
}

void GameObject::InitializeMessageHandlers()
{
    if (s_MessageHandler == nullptr || s_RegisteredMessageForwarders == nullptr)
        return;
    dynamic_array<int> classes(kMemTempAlloc);
    Object::FindAllDerivedClasses(kObjectClassID, classes, false);
    int classCount = 0;
    for (int classID : classes)
        classCount = std::max(classCount, classID + 1);

    MessageForwarders& forwarders = *s_RegisteredMessageForwarders;
    forwarders.resize(static_cast<size_t>(classCount));
    for (int classID = 0; classID < classCount; ++classID)
    {
        Object::RTTI* rtti = Object::ClassIDToRTTI(classID);
        if (rtti == nullptr)
            continue;
        // Nearer bases first, so a nearer base's handler wins over a farther one's.
        for (Object::RTTI* base = rtti->base; base != nullptr && base->classID != kObjectClassID; base = base->base)
            forwarders[classID].AddBaseMessages(forwarders[base->classID]);
    }
    s_MessageHandler->Initialize(forwarders);
    forwarders.clear();
}

void GameObject::InitializeClass()
{
    // The message tables are built later in start-up, through
    // InitializeMessageIdentifiers and InitializeMessageHandlers.
    GameObjectManager::StaticInitialize();
}

void GameObject::CleanupClass()
{
    if (GameObjectManager* manager = GetGameObjectManagerPtr())
    {
        manager->m_TaggedNodes.clear();
        manager->m_ActiveNodes.clear();
    }
    GameObjectManager::StaticDestroy();
    if (s_MessageHandler != nullptr)
        VEZOD_DELETE(s_MessageHandler, kMemNewDelete);
    if (s_RegisteredMessageForwarders != nullptr)
        VEZOD_DELETE(s_RegisteredMessageForwarders, kMemNewDelete);
    s_HighestGOComponentClassID = -1;
}
}  // namespace Vezod

void RegisterClass_GameObject()
{
    RegisterInitializeClassCallback(kGameObjectClassID, &Vezod::GameObject::RegisterClass, &Vezod::GameObject::InitializeClass,
                                    nullptr, &Vezod::GameObject::CleanupClass);
}
static CoreClassRegistration s_GameObjectRegistration(kGameObjectClassID, RegisterClass_GameObject);
