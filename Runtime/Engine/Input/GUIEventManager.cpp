/*
 * Queues, pops and removes GUI events on a single deque kept in a runtime static, which every
 * caller of the accessor shares.
 */
#include "Runtime/Engine/Input/GUIEventManager.h"

#include "Runtime/Core/Startup/RuntimeStatic.h"

namespace
{
RuntimeStatic<GUIEventManager> s_GUIEventManager(kMemInput, "GUIEventManager");
}

void GUIEventManager::QueueEvent(const InputEvent& event)
{
    if (event.type == InputEvent::kIgnore || event.type == InputEvent::kDragExited)
        return;
    m_Events.push_back(event);
}

bool GUIEventManager::PopEvent(InputEvent& event)
{
    if (m_Events.empty())
        return false;
    event = m_Events.front();
    m_Events.pop_front();
    return true;
}

void GUIEventManager::RemoveEventAtIndex(size_t index)
{
    // Later events move down by one: removing index 1 of three leaves the third at 1.
    if (index < m_Events.size())
        m_Events.erase(m_Events.begin() + static_cast<std::ptrdiff_t>(index));
}

GUIEventManager& GetGUIEventManager()
{
    return *s_GUIEventManager.GetOrCreate();
}
