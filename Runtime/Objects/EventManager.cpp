/*
 * Keeps singly linked lists of callbacks whose heads belong to the callers, while the entries of
 * all lists share one pool. Adding and removing take the head by reference because either may
 * change which entry comes first.
 */
#include "Runtime/Objects/EventManager.h"

#include "Runtime/Core/Startup/RuntimeStatic.h"

static const int kEventPoolBubbleSize = 4096;
static const int kEventPoolAlignment = 16;

static RuntimeStatic<EventManager> s_EventManager(kMemBaseObject, "EventManager");

EventManager& GetEventManager()
{
    return *s_EventManager.GetOrCreate();
}

EventManager::EventManager()
    : m_Pool(false, "EventManager", static_cast<int>(sizeof(EventEntry)), kEventPoolBubbleSize, kMemPoolAlloc, kEventPoolAlignment)
{
}

EventManager::~EventManager()
{
}

void EventManager::AddEvent(EventEntry*& head, ObjectEventCallback callback, void* userData)
{
    EventEntry* entry = static_cast<EventEntry*>(m_Pool.Allocate());
    // When the pool yields no entry the list stays as it was, and the caller is not told.
    if (entry == nullptr)
        return;
    entry->userData = userData;
    entry->callback = callback;
    entry->next = head;
    head = entry;
}

void EventManager::RemoveEvent(EventEntry*& head, ObjectEventCallback callback, void* userData)
{
    // The link is the pointer that leads to the current entry, either the head or a next field, so
    // unlinking the first entry needs no special case.
    for (EventEntry** link = &head; *link != nullptr; link = &(*link)->next)
    {
        EventEntry* entry = *link;
        if (entry->callback == callback && entry->userData == userData)
        {
            *link = entry->next;
            m_Pool.Deallocate(entry);
            return;
        }
    }
}

void EventManager::RemoveEvent(EventEntry*& head, void* userData)
{
    for (EventEntry** link = &head; *link != nullptr; link = &(*link)->next)
    {
        EventEntry* entry = *link;
        if (entry->userData == userData)
        {
            *link = entry->next;
            m_Pool.Deallocate(entry);
            return;
        }
    }
}

void EventManager::RemoveEvent(EventEntry*& head)
{
    EventEntry* entry = head;
    while (entry != nullptr)
    {
        // Read before the entry goes back to the pool, after which its fields must not be used.
        EventEntry* next = entry->next;
        m_Pool.Deallocate(entry);
        entry = next;
    }
    head = nullptr;
}

bool EventManager::HasEvent(const EventEntry* head, ObjectEventCallback callback, void* userData) const
{
    for (const EventEntry* entry = head; entry != nullptr; entry = entry->next)
    {
        if (entry->callback == callback && entry->userData == userData)
            return true;
    }
    return false;
}

void EventManager::InvokeEvent(EventEntry* head, Object* sender, int eventType)
{
    EventEntry* entry = head;
    while (entry != nullptr)
    {
        // An entry added by a callback lands at the head, behind the walk, and is first called on
        // the next invocation.
        EventEntry* next = entry->next;
        entry->callback(entry->userData, sender, eventType);
        entry = next;
    }
}
