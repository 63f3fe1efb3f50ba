// Two-way links from a used object to its users.
//
// A UserList names the objects that use its owner, so the owner can tell them
// when it changes or goes away, and either side can drop the link in constant
// time: every entry knows where its back-reference on the other side lives, and
// removal swaps the last entry into the freed place. A list links to
// UserListNodes (one-way users that hold a single node) and to other lists
// (mutual links). Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class Object;
class MessageIdentifier;
struct MessageData;
class UserList;
class UserListNode;

class UserListBase
{
public:
    struct Entry
    {
        // A UserList when index >= 0, a UserListNode when index is -1.
        UserListBase* other;
        // The position of the back entry in the other list; -1 for a node.
        int32_t index;
        // The send walk that last delivered to this entry; it travels with the
        // entry when a removal moves it.
        uint32_t sendStamp = 0;
    };

    explicit UserListBase(Object* target) : m_Target(target) {}

    Object* GetTarget() const { return m_Target; }

protected:
    Object* m_Target;
};

class UserListNode : public UserListBase
{
public:
    explicit UserListNode(Object* target) : UserListBase(target), m_List(nullptr), m_Index(-1) {}
    ~UserListNode() { Clear(); }
    UserListNode(const UserListNode&) = delete;
    UserListNode& operator=(const UserListNode&) = delete;

    // Leaves the list the node is in, if any.
    void Clear();
    bool IsInList() const { return m_List != nullptr; }
    UserList* GetList() const { return m_List; }
    int32_t GetIndex() const { return m_Index; }

private:
    friend class UserList;
    UserList* m_List;
    int32_t m_Index;
};

class UserList : public UserListBase
{
public:
    explicit UserList(Object* target, MemLabelId label = kMemDefault) : UserListBase(target), m_Entries(label) {}
    ~UserList() { Clear(); }
    UserList(const UserList&) = delete;
    UserList& operator=(const UserList&) = delete;

    // Moves the node here from the list it is in.
    void AddUser(UserListNode& node);
    void AddUser(UserList& other);
    // Removes entry i by moving the last entry into its place; the far side of the
    // removed entry is the caller's business.
    void RemoveIndex(int index);
    // Detaches every node and removes the back entries of every linked list.
    void Clear();
    void Reserve(size_t count) { m_Entries.reserve(count); }

    size_t GetSize() const { return m_Entries.size(); }
    const Entry& GetEntry(int index) const { return m_Entries[index]; }
    // The back-reference of entry i on its other side: the node's (list, index)
    // pair or the other list's entry.
    Entry GetEntryInOther(int index) const;

    // Sends to the target of every user, last entry first. A receiver may drop
    // links (its own or others') while the walk runs: removed entries are not
    // visited and none is visited twice, also when a removal moves an entry
    // already visited below the walk's position.
    void SendMessage(const MessageIdentifier& message);
    void SendMessage(const MessageIdentifier& message, MessageData& data);

private:
    void SetBackIndex(const Entry& entry, int index);

    dynamic_array<Entry> m_Entries;
    uint32_t m_SendStamp = 0;
};
