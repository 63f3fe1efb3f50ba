// Intrusive doubly linked lists for the physics manager's body lists: the nodes
// live in the bodies, so the write-back allocates nothing per body.
#pragma once

template<class T>
struct PhysicsListNode
{
    PhysicsListNode* previous = nullptr;
    PhysicsListNode* next = nullptr;
    T* owner = nullptr;

    bool IsInList() const { return previous != nullptr; }
    void RemoveFromList()
    {
        if (previous == nullptr)
            return;
        previous->next = next;
        next->previous = previous;
        previous = next = nullptr;
    }
};

// A circular list with a sentinel head; insertion order is kept.
template<class T>
class PhysicsList
{
public:
    PhysicsList() { m_Head.previous = m_Head.next = &m_Head; }
    PhysicsList(const PhysicsList&) = delete;
    PhysicsList& operator=(const PhysicsList&) = delete;
    ~PhysicsList() { Clear(); }

    bool IsEmpty() const { return m_Head.next == &m_Head; }
    void PushBack(PhysicsListNode<T>& node)
    {
        node.RemoveFromList();
        node.previous = m_Head.previous;
        node.next = &m_Head;
        m_Head.previous->next = &node;
        m_Head.previous = &node;
    }
    // Unlinks every node (their links are cleared).
    void Clear()
    {
        while (!IsEmpty())
            m_Head.next->RemoveFromList();
    }
    // The owners' nodes (not a walk's cursor).
    int Count() const
    {
        int count = 0;
        for (const PhysicsListNode<T>* node = m_Head.next; node != &m_Head; node = node->next)
            count += node->owner != nullptr ? 1 : 0;
        return count;
    }

    // Walks the owners. The visitor may unlink any node, its own or others
    // (a message handler deactivating or destroying another body): a cursor
    // node without owner stands after the visited node, and the walk goes on
    // from wherever the cursor then is. Nodes pushed meanwhile are visited
    // too; another walk's cursor is passed over.
    template<class Visitor>
    void ForEach(Visitor visitor)
    {
        PhysicsListNode<T> cursor;
        for (PhysicsListNode<T>* node = m_Head.next; node != &m_Head;)
        {
            if (node->owner == nullptr)
            {
                node = node->next;
                continue;
            }
            cursor.previous = node;
            cursor.next = node->next;
            node->next->previous = &cursor;
            node->next = &cursor;
            visitor(*node->owner);
            // The list was cleared under the walk: nothing is left to visit.
            if (!cursor.IsInList())
                return;
            node = cursor.next;
            cursor.RemoveFromList();
        }
    }

private:
    PhysicsListNode<T> m_Head;
};
