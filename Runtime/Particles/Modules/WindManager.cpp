/*
 * Keeps one shared list of wind zones as plain pointers, refusing duplicates on entry, and finds a
 * zone's transform through its game object.
 */
#include "Runtime/Particles/Modules/WindManager.h"

#include <algorithm>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

const Transform* WindZone::GetTransform() const
{
    return gameObject != nullptr ? QueryTransform(*gameObject) : nullptr;
}

WindManager& WindManager::GetInstance()
{
    static WindManager instance;
    return instance;
}

void WindManager::AddZoneForTests(WindZone& zone)
{
    if (std::find(m_Zones.begin(), m_Zones.end(), &zone) == m_Zones.end())
        m_Zones.push_back(&zone);
}

void WindManager::RemoveZoneForTests(WindZone& zone)
{
    // Removing a zone that is not listed changes nothing, and the remaining zones keep their
    // order.
    m_Zones.erase(std::remove(m_Zones.begin(), m_Zones.end(), &zone), m_Zones.end());
}
