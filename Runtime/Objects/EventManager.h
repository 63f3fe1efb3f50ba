// The event lists of objects: callbacks of (user data, object, event type).
//
// Entries come from one pool rather than the general heap, because renderers add
// and remove visibility callbacks often. Main thread only.
#pragma once

#include "Runtime/Core/Utilities/MemoryPool.h"
#include "Runtime/Objects/Object.h"

class EventManager
{
public:
    EventManager();
    ~EventManager();
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    // Puts a new entry at the head of the list.
    void AddEvent(EventEntry*& head, ObjectEventCallback callback, void* userData);
    // Removes and frees the first entry whose callback and user data both match.
    void RemoveEvent(EventEntry*& head, ObjectEventCallback callback, void* userData);
    // Removes and frees the first entry whose user data matches, whatever its callback.
    void RemoveEvent(EventEntry*& head, void* userData);
    // Frees the whole list.
    void RemoveEvent(EventEntry*& head);
    bool HasEvent(const EventEntry* head, ObjectEventCallback callback, void* userData) const;
    // Calls every entry from the head; the next entry is read before each call, so a
    // callback may remove its own entry.
    void InvokeEvent(EventEntry* head, Object* sender, int eventType);

    MemoryPool& GetPool() { return m_Pool; }

private:
    MemoryPool m_Pool;
};

// Null before the static initialisers ran.
EventManager& GetEventManager();
