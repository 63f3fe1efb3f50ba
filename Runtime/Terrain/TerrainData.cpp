#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"

void TerrainData::AddUser(Vezod::GameObject* user)
{
    const int id = user != nullptr ? user->GetInstanceID() : 0;
    std::vector<int>::iterator at = std::lower_bound(m_Users.begin(), m_Users.end(), id);
    if (at == m_Users.end() || *at != id)
        m_Users.insert(at, id);
}

void TerrainData::RemoveUser(Vezod::GameObject* user)
{
    const int id = user != nullptr ? user->GetInstanceID() : 0;
    std::vector<int>::iterator at = std::lower_bound(m_Users.begin(), m_Users.end(), id);
    if (at != m_Users.end() && *at == id)
        m_Users.erase(at);
}

bool TerrainData::HasUser(Vezod::GameObject* user) const
{
    const int id = user != nullptr ? user->GetInstanceID() : 0;
    return std::binary_search(m_Users.begin(), m_Users.end(), id);
}

namespace
{
void SendTerrainChanged(Vezod::GameObject& user, int flags)
{
    MessageData data;
    data.SetInt(flags);
    user.SendMessageAny(kTerrainChanged, data);
}
}

void TerrainData::NotifyUsers(ChangedFlags flags)
{
    // A copy: a receiver may add or remove users while being told.
    const std::vector<int> users = m_Users;
    for (int id : users)
    {
        if (id == 0)
            continue;
        Vezod::GameObject* user = PPtr<Vezod::GameObject>(id);
        if (user != nullptr)
            SendTerrainChanged(*user, flags);
    }
}

void TerrainData::NotifyUsersOnTreeUpdated(int)
{
    const std::vector<int> users = m_Users;
    for (int id : users)
    {
        if (id == 0)
            continue;
        Vezod::GameObject* user = PPtr<Vezod::GameObject>(id);
        if (user != nullptr)
            SendTerrainChanged(*user, kChangedTrees);
    }
}
