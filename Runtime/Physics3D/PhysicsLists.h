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
    int Count() const
    {
        int count = 0;
        for (const PhysicsListNode<T>* node = m_Head.next; node != &m_Head; node = node->next)
            ++count;
        return count;
    }

    // Walks the owners; the visitor may unlink the node it is given.
    template<class Visitor>
    void ForEach(Visitor visitor)
    {
        for (PhysicsListNode<T>* node = m_Head.next; node != &m_Head;)
        {
            PhysicsListNode<T>* next = node->next;
            visitor(*node->owner);
            node = next;
        }
    }

private:
    PhysicsListNode<T> m_Head;
};
