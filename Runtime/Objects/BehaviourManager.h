// The behaviour update managers: four process-wide lists of behaviours that the
// frame walks to call Update, FixedUpdate or LateUpdate.
//
// Behaviours are grouped by a key (a script's execution order) and run in
// ascending key order; within a key in the order they joined. A behaviour added
// during a pass waits in its key's pending list until the next pass, so a pass
// never calls a behaviour that was created or enabled during that same pass. A
// behaviour removed during a pass before its turn is not called.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

class Behaviour;

// An intrusive doubly linked node; a behaviour owns one per manager it uses.
// Unlinked means both links are null.
template<class T>
class ListNode
{
public:
    explicit ListNode(T* data = nullptr) : m_Prev(nullptr), m_Next(nullptr), m_Data(data) {}
    ~ListNode() { RemoveFromList(); }
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    bool IsInList() const { return m_Prev != nullptr; }
    void RemoveFromList()
    {
        if (!IsInList())
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = nullptr;
        m_Next = nullptr;
    }
    // Links this node just before the other.
    void InsertBefore(ListNode& position)
    {
        m_Prev = position.m_Prev;
        m_Next = &position;
        m_Prev->m_Next = this;
        position.m_Prev = this;
    }

    T* GetData() const { return m_Data; }
    void SetData(T* data) { m_Data = data; }
    ListNode* GetPrev() const { return m_Prev; }
    ListNode* GetNext() const { return m_Next; }

private:
    template<class N>
    friend class List;
    ListNode* m_Prev;
    ListNode* m_Next;
    T* m_Data;
};

// A circular list head: an empty head links to itself.
template<class Node>
class List
{
public:
    List() { m_Root.m_Prev = m_Root.m_Next = &m_Root; }
    ~List() { clear(); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    bool empty() const { return m_Root.m_Next == &m_Root; }
    Node* front() const { return m_Root.m_Next; }
    void push_back(Node& node) { node.InsertBefore(m_Root); }
    // Moves every node of the other list to the end of this one, keeping its order.
    void append(List& other)
    {
        if (other.empty())
            return;
        Node* first = other.m_Root.m_Next;
        Node* last = other.m_Root.m_Prev;
        first->m_Prev = m_Root.m_Prev;
        m_Root.m_Prev->m_Next = first;
        last->m_Next = &m_Root;
        m_Root.m_Prev = last;
        other.m_Root.m_Prev = other.m_Root.m_Next = &other.m_Root;
    }
    // Moves the first node to the end of another list; the list must not be empty.
    // Equivalent to unlinking it and appending it, without the stores in between
    // (this is the per-behaviour step of every update pass).
    Node* move_front_to_back(List& other)
    {
        Node* node = m_Root.m_Next;
        m_Root.m_Next = node->m_Next;
        node->m_Next->m_Prev = &m_Root;
        node->m_Prev = other.m_Root.m_Prev;
        node->m_Next = &other.m_Root;
        other.m_Root.m_Prev->m_Next = node;
        other.m_Root.m_Prev = node;
        return node;
    }
    // Unlinks every node.
    void clear()
    {
        while (!empty())
            front()->RemoveFromList();
    }
    const Node* end() const { return &m_Root; }
    size_t size_slow() const
    {
        size_t count = 0;
        for (const Node* node = m_Root.m_Next; node != &m_Root; node = node->m_Next)
            ++count;
        return count;
    }

private:
    Node m_Root;
};

typedef ListNode<Behaviour> BehaviourListNode;
typedef List<BehaviourListNode> BehaviourList;

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    virtual void Update() = 0;

    // Appends the node to the pending list of its key (unlinking it first).
    void AddBehaviour(BehaviourListNode& node, int key);
    void RemoveBehaviour(BehaviourListNode& node) { node.RemoveFromList(); }
    // Moves every pending node to the end of its key's active list.
    void IntegrateLists();

protected:
    typedef void (Behaviour::*UpdateFunction)();
    void CommonUpdate(UpdateFunction function);

    struct Lists
    {
        BehaviourList* active;
        BehaviourList* pending;
    };
    // Keys and their heads live until the manager is destroyed.
    std::map<int, Lists> m_Lists;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

extern BehaviourManager* s_instanceBehaviourManager;
extern FixedBehaviourManager* s_instanceFixedBehaviourManager;
extern LateBehaviourManager* s_instanceLateBehaviourManager;
extern UpdateManager* s_instanceUpdateManager;

inline BehaviourManager& GetBehaviourManager() { return *s_instanceBehaviourManager; }
inline FixedBehaviourManager& GetFixedBehaviourManager() { return *s_instanceFixedBehaviourManager; }
inline LateBehaviourManager& GetLateBehaviourManager() { return *s_instanceLateBehaviourManager; }
inline UpdateManager& GetUpdateManager() { return *s_instanceUpdateManager; }

void CreateInstanceBehaviourManager();
void CreateInstanceFixedBehaviourManager();
void CreateInstanceLateBehaviourManager();
void CreateInstanceUpdateManager();
void ReleaseInstanceBehaviourManager();
void ReleaseInstanceFixedBehaviourManager();
void ReleaseInstanceLateBehaviourManager();
void ReleaseInstanceUpdateManager();
