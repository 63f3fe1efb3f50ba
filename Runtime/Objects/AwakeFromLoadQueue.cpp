#include "Runtime/Objects/AwakeFromLoadQueue.h"

#include <algorithm>

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ComponentScriptingInterface.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"

AwakeFromLoadQueue::AwakeFromLoadQueue(MemLabelId label)
{
    for (int i = 0; i < kMaxQueues; ++i)
        m_ItemArrays[i].set_memory_label(label);
}

void AwakeFromLoadQueue::Reserve(size_t count)
{
    // Managers are few; every other group may take a whole file's objects.
    for (int i = 1; i < kMaxQueues; ++i)
        m_ItemArrays[i].reserve(count);
}

int AwakeFromLoadQueue::DetermineQueueIndex(ClassIDType classID, Object& object)
{
    // The first rule that matches wins; the order of the rules is not the awake order.
    if (classID == kAnimatorClassID)
        return kAnimatorQueue;
    if (classID == kMonoBehaviourClassID)
        return kMonoBehaviourQueue;
    if (classID == kTerrainDataClassID)
        return kTerrainDataQueue;
    if (classID == kRigidbody2DClassID || classID == kRigidbodyClassID)
        return kRigidbodyQueue;
    if (Object::IsDerivedFromClassID(classID, kCollider2DClassID))
        return kCollider2DQueue;
    if (classID == kCanvasClassID)
        return kCanvasQueue;
    if (Object::IsDerivedFromClassID(classID, kTransformClassID) && static_cast<Transform&>(object).GetParent() == nullptr)
        return kRootTransformQueue;
    if (classID == kGameObjectClassID || Object::IsDerivedFromClassID(classID, kComponentClassID))
        return kGameObjectAndComponentQueue;
    if (Object::IsDerivedFromClassID(classID, kGameManagerClassID))
        return kManagersQueue;
    return kAssetQueue;
}

void AwakeFromLoadQueue::Add(Object& object, TypeTree*, bool, AwakeFromLoadMode)
{
    Item item;
    item.registerObjectPtr = &object;
    item.instanceID = object.GetInstanceID();
    item.classID = object.GetClassID();
    m_ItemArrays[DetermineQueueIndex(item.classID, object)].push_back(item);
}

bool AwakeFromLoadQueue::IsInQueue(Object& object) const
{
    const dynamic_array<Item>& items = m_ItemArrays[DetermineQueueIndex(object.GetClassID(), object)];
    int instanceID = object.GetInstanceID();
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (items[i].instanceID == instanceID)
            return true;
    }
    return false;
}

void AwakeFromLoadQueue::RegisterObjectInstanceIDsInternal(Item* items, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        Object::RegisterInstanceIDNoLock(items[i].registerObjectPtr);
}

void AwakeFromLoadQueue::RegisterObjectInstanceIDs()
{
    AutoLockObjectCreation lock;
    for (int i = 0; i < kMaxQueues; ++i)
        RegisterObjectInstanceIDsInternal(m_ItemArrays[i].data(), m_ItemArrays[i].size());
}

// Items are found again by instance ID, not by the stored pointer: an object may
// have been destroyed since it was queued (an earlier awake can destroy others),
// and then it is read again from its file.
static Object* FindItemObject(const AwakeFromLoadQueue::Item& item)
{
    if (item.instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(item.instanceID);
    if (object == nullptr)
        object = ReadObjectFromPersistentManager(item.instanceID);
    return object;
}

void AwakeFromLoadQueue::PersistentManagerAwakeFromLoad()
{
    for (int i = 0; i < kMaxQueues; ++i)
        PersistentManagerAwakeFromLoad(i, kPersistentManagerAwakeFromLoadMode);
}

void AwakeFromLoadQueue::PersistentManagerAwakeFromLoad(int queueIndex, AwakeFromLoadMode mode)
{
    dynamic_array<Item>& items = m_ItemArrays[queueIndex];
    std::sort(items.begin(), items.end(), SortItemByInstanceID);
    // By index: an awake may load objects, but never adds to this queue.
    for (size_t i = 0; i < items.size(); ++i)
    {
        Object* object = FindItemObject(items[i]);
        if (object != nullptr)
            object->AwakeFromLoad(mode);
    }
}

void AwakeFromLoadQueue::PersistentManagerAwakeSingleObject(Object& object, AwakeFromLoadMode mode)
{
    object.AwakeFromLoad(mode);
}

static bool SortItemsByExecutionOrder(const AwakeFromLoadQueue::Item& a, const AwakeFromLoadQueue::Item& b)
{
    return SortBehaviourByExecutionOrderAndReverseInstanceID(a.instanceID, b.instanceID);
}

void AwakeFromLoadQueue::AwakeFromLoad(AwakeFromLoadMode mode, bool checkConsistency)
{
    for (int g = 0; g < kMaxQueues; ++g)
    {
        dynamic_array<Item>& items = m_ItemArrays[g];
        if (g == kMonoBehaviourQueue)
            std::stable_sort(items.begin(), items.end(), SortItemsByExecutionOrder);
        // Every object of a group is checked before the first of them awakes.
        if (checkConsistency)
        {
            for (size_t i = 0; i < items.size(); ++i)
            {
                if (Object* object = FindItemObject(items[i]))
                    object->CheckConsistency();
            }
        }
        for (size_t i = 0; i < items.size(); ++i)
        {
            if (Object* object = FindItemObject(items[i]))
                object->AwakeFromLoad(mode);
        }
    }
}

void AwakeFromLoadQueue::ClearQueue(int queueIndex)
{
    m_ItemArrays[queueIndex].clear_dealloc();
}

void AwakeFromLoadQueue::Clear()
{
    for (int i = 0; i < kMaxQueues; ++i)
        ClearQueue(i);
}

void AwakeFromLoadQueue::ExtractAllObjects(dynamic_array<PPtr<Object> >& objects) const
{
    size_t total = objects.size();
    for (int i = 0; i < kMaxQueues; ++i)
        total += m_ItemArrays[i].size();
    objects.reserve(total);
    for (int i = 0; i < kMaxQueues; ++i)
    {
        for (size_t j = 0; j < m_ItemArrays[i].size(); ++j)
            objects.push_back(PPtr<Object>(m_ItemArrays[i][j].instanceID));
    }
}

int AwakeFromLoadQueue::GetBehaviourExecutionOrder(int instanceID)
{
    if (instanceID == 0)
        return 0;
    Object* object = InstanceIDToObject(instanceID);
    IScriptBehaviourHost* scripts = GetScriptBehaviourHost();
    if (object == nullptr || !object->IsDerivedFrom(kMonoBehaviourClassID) || scripts == nullptr)
        return 0;
    return scripts->GetExecutionOrder(*static_cast<Vezod::Component*>(object));
}

bool AwakeFromLoadQueue::SortBehaviourByExecutionOrder(int instanceIDA, int instanceIDB)
{
    return GetBehaviourExecutionOrder(instanceIDA) < GetBehaviourExecutionOrder(instanceIDB);
}

bool SortBehaviourByExecutionOrderAndReverseInstanceID(int instanceIDA, int instanceIDB)
{
    int orderA = AwakeFromLoadQueue::GetBehaviourExecutionOrder(instanceIDA);
    int orderB = AwakeFromLoadQueue::GetBehaviourExecutionOrder(instanceIDB);
    if (orderA != orderB)
        return orderA < orderB;
    return instanceIDA > instanceIDB;
}
