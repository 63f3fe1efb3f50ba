// Intrusive doubly linked lists whose nodes live inside their owners.
//
// Renderers sit in the frame's update lists and one-frame renderers in the
// user lists of the assets they draw; a node knows its owner, so walking a list
// needs no side table, and linking or unlinking is constant time without
// allocation. A list head is a sentinel node. Main thread only.
#pragma once

template<class T>
class ListNode
{
public:
    explicit ListNode(T* owner = nullptr) : m_Prev(nullptr), m_Next(nullptr), m_Owner(owner) {}
    ~ListNode() { RemoveFromList(); }
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    bool IsInList() const { return m_Next != nullptr; }
    void RemoveFromList()
    {
        if (!IsInList())
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = m_Next = nullptr;
    }
    // Links this node just before next (which is in a list, or is a head).
    void InsertBefore(ListNode& next)
    {
        RemoveFromList();
        m_Next = &next;
        m_Prev = next.m_Prev;
        m_Prev->m_Next = this;
        next.m_Prev = this;
    }
    T* GetOwner() const { return m_Owner; }
    void SetOwner(T* owner) { m_Owner = owner; }
    ListNode* GetNext() const { return m_Next; }
    ListNode* GetPrev() const { return m_Prev; }

private:
    template<class> friend class List;
    ListNode* m_Prev;
    ListNode* m_Next;
    T* m_Owner;
};

template<class T>
class List
{
public:
    List() { m_Head.m_Prev = m_Head.m_Next = &m_Head; }
    ~List() { Clear(); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    bool empty() const { return m_Head.m_Next == &m_Head; }
    ListNode<T>* First() const { return m_Head.m_Next; }
    ListNode<T>* End() { return &m_Head; }
    void push_front(ListNode<T>& node) { node.InsertBefore(*m_Head.m_Next); }
    void push_back(ListNode<T>& node) { node.InsertBefore(m_Head); }
    // Moves every node of other, in order, to the back of this list.
    void append(List& other)
    {
        while (!other.empty())
            push_back(*other.First());
    }
    // Unlinks every node.
    void Clear()
    {
        while (!empty())
            First()->RemoveFromList();
    }
    size_t size_slow() const
    {
        size_t n = 0;
        for (const ListNode<T>* node = m_Head.m_Next; node != &m_Head; node = node->m_Next)
            ++n;
        return n;
    }

private:
    ListNode<T> m_Head;
};
