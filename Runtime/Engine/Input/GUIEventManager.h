// The process-wide first-in first-out queue of GUI events.
//
// The platform layer queues events as the window system delivers them; during
// the frame the immediate-mode GUI reads them by index and removes the ones it
// used, scripts may pop them, and at the end of every frame the player loop
// clears what is left. Main thread only; the queue is not locked.
#pragma once

#include <cstddef>
#include <deque>

#include "Runtime/Engine/Input/InputEvent.h"
#include "Runtime/Objects/LabelAllocator.h"

class GUIEventManager
{
public:
    // Appends a copy; events of type kIgnore and kDragExited are dropped.
    void QueueEvent(const InputEvent& event);
    // False, leaving the argument unchanged, when the queue is empty.
    bool PopEvent(InputEvent& event);
    size_t GetEventCount() const { return m_Events.size(); }
    // The index must be below the count; 0 is the oldest.
    const InputEvent& GetEventAtIndex(size_t index) const { return m_Events[index]; }
    InputEvent& GetEventAtIndex(size_t index) { return m_Events[index]; }
    void RemoveEventAtIndex(size_t index);
    void ClearEvents() { m_Events.clear(); }

private:
    std::deque<InputEvent, LabelAllocator<InputEvent, kMemInputId> > m_Events;
};

// Made by runtime start-up and destroyed, with anything still queued, at
// runtime shutdown.
GUIEventManager& GetGUIEventManager();
