#include "Runtime/Objects/UserList.h"

#include <algorithm>

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/MessageData.h"

void UserListNode::Clear()
{
    if (m_List == nullptr)
        return;
    m_List->RemoveIndex(m_Index);
    m_List = nullptr;
    m_Index = -1;
}

void UserList::AddUser(UserListNode& node)
{
    node.Clear();
    node.m_List = this;
    node.m_Index = static_cast<int32_t>(m_Entries.size());
    m_Entries.push_back(Entry{&node, -1, 0});
}

void UserList::AddUser(UserList& other)
{
    int32_t thisIndex = static_cast<int32_t>(m_Entries.size());
    m_Entries.push_back(Entry{&other, static_cast<int32_t>(other.m_Entries.size()), 0});
    other.m_Entries.push_back(Entry{this, thisIndex, 0});
}

void UserList::SetBackIndex(const Entry& entry, int index)
{
    if (entry.index < 0)
        static_cast<UserListNode*>(entry.other)->m_Index = index;
    else
        static_cast<UserList*>(entry.other)->m_Entries[entry.index].index = index;
}

void UserList::RemoveIndex(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Entries.size())
        return;
    size_t last = m_Entries.size() - 1;
    if (static_cast<size_t>(index) != last)
    {
        m_Entries[index] = m_Entries[last];
        SetBackIndex(m_Entries[index], index);
    }
    m_Entries.pop_back();
}

void UserList::Clear()
{
    // The back entries are removed one by one, each from its own list, so this
    // list's entries stay put while the loop runs.
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const Entry& entry = m_Entries[i];
        if (entry.index < 0)
        {
            UserListNode* node = static_cast<UserListNode*>(entry.other);
            node->m_List = nullptr;
            node->m_Index = -1;
        }
        else
        {
            static_cast<UserList*>(entry.other)->RemoveIndex(entry.index);
        }
    }
    m_Entries.clear_dealloc();
}

UserListBase::Entry UserList::GetEntryInOther(int index) const
{
    const Entry& entry = m_Entries[index];
    if (entry.index < 0)
    {
        const UserListNode* node = static_cast<const UserListNode*>(entry.other);
        return Entry{node->m_List, node->m_Index, 0};
    }
    return static_cast<const UserList*>(entry.other)->m_Entries[entry.index];
}

void UserList::SendMessage(const MessageIdentifier& message)
{
    MessageData data;
    SendMessage(message, data);
}

void UserList::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    // Stamp 0 is what new entries carry, so a walk never uses it.
    if (++m_SendStamp == 0)
        m_SendStamp = 1;
    uint32_t stamp = m_SendStamp;
    size_t n = m_Entries.size();
    while (n > 0)
    {
        Entry& entry = m_Entries[n - 1];
        // A removal swaps the last entry down; when that one was already visited
        // the plain backwards walk would deliver to it a second time.
        if (entry.sendStamp != stamp)
        {
            entry.sendStamp = stamp;
            Object* target = entry.other->GetTarget();
            if (target != nullptr)
                Vezod::SendMessageDirect(*target, message, data);
        }
        n = std::min(n - 1, m_Entries.size());
    }
}
