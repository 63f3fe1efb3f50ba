// Search nodes: a fixed pool found again by polygon reference through a small
// hash, and the open list as a binary min-heap on the nodes' total cost. Both
// are allocated once per query; a search allocates nothing.
#pragma once

#include <cstdint>

#include "Runtime/AI/Detour/DetourNavMesh.h"

namespace Nav
{
const uint32_t DT_NODE_PARENT_MASK = 0x3fffffffu;
const uint32_t DT_NODE_OPEN = 1u << 30;
const uint32_t DT_NODE_CLOSED = 1u << 31;
const uint16_t DT_NULL_IDX = 0xffff;
// Node indices are 16 bits with 0xFFFF as the end mark.
const int DT_MAX_NODES = 65534;

struct dtNode
{
    float pos[3];
    float cost;
    float total;
    uint32_t pidxAndFlags;
    // The search's estimate from the polygon to the goal, worked out when the
    // node is first reached (it depends only on the polygon and the goal).
    float heuristic;
    dtPolyRef id;

    uint32_t parentIndex() const { return pidxAndFlags & DT_NODE_PARENT_MASK; }
    void setParentIndex(uint32_t index) { pidxAndFlags = (pidxAndFlags & ~DT_NODE_PARENT_MASK) | (index & DT_NODE_PARENT_MASK); }
    bool isOpen() const { return (pidxAndFlags & DT_NODE_OPEN) != 0; }
    bool isClosed() const { return (pidxAndFlags & DT_NODE_CLOSED) != 0; }
};

class dtNodePool
{
public:
    // A pool of 65535 nodes or more, or one whose memory cannot be had, is
    // unusable: isValid() answers false and every getNode null.
    dtNodePool(int maxNodes, int hashSize);
    ~dtNodePool();
    dtNodePool(const dtNodePool&) = delete;
    dtNodePool& operator=(const dtNodePool&) = delete;

    bool isValid() const { return m_nodes != nullptr; }
    void clear();
    dtNode* getNode(dtPolyRef id);
    dtNode* findNode(dtPolyRef id);
    uint32_t getNodeIdx(const dtNode* node) const { return node != nullptr ? static_cast<uint32_t>(node - m_nodes) + 1 : 0; }
    dtNode* getNodeAtIdx(uint32_t idx) { return idx != 0 ? &m_nodes[idx - 1] : nullptr; }
    const dtNode* getNodeAtIdx(uint32_t idx) const { return idx != 0 ? &m_nodes[idx - 1] : nullptr; }
    int getMaxNodes() const { return m_maxNodes; }
    int getNodeCount() const { return m_nodeCount; }
    int getHashSize() const { return m_hashSize; }
    // Chain walk for snapshots: the first node index of a bucket and the next
    // index along a chain (0-based, 0xFFFF ends a chain).
    uint16_t getFirst(int bucket) const { return m_first[bucket]; }
    uint16_t getNext(int index) const { return m_next[index]; }

private:
    dtNode* m_nodes;
    uint16_t* m_first;
    uint16_t* m_next;
    int m_maxNodes;
    int m_hashSize;
    int m_nodeCount;
};

class dtNodeQueue
{
public:
    explicit dtNodeQueue(int capacity);
    ~dtNodeQueue();
    dtNodeQueue(const dtNodeQueue&) = delete;
    dtNodeQueue& operator=(const dtNodeQueue&) = delete;

    bool isValid() const { return m_heap != nullptr; }
    void clear() { m_size = 0; }
    bool empty() const { return m_size == 0; }
    int size() const { return m_size; }
    dtNode* top() { return m_heap[0].node; }
    dtNode* pop();
    // The node's total is read when it goes in, and again by modify.
    void push(dtNode* node);
    // After a node's total decreased.
    void modify(dtNode* node);

private:
    // Each entry keeps its node's total beside it, so the sift compares
    // without reaching into the pool.
    struct Entry
    {
        float total;
        dtNode* node;
    };
    void bubbleUp(int i, Entry entry);
    void trickleDown(int i, Entry entry);

    Entry* m_heap;
    int m_capacity;
    int m_size;
};

// Inline: the path search calls these for every polygon it reaches.
inline uint32_t dtHashRef(dtPolyRef ref)
{
    uint64_t a = ~ref + (ref << 18);
    a = a ^ (a >> 31);
    a = a * 21;
    a = a ^ (a >> 11);
    a = a + (a << 6);
    a = a ^ (a >> 22);
    return static_cast<uint32_t>(a);
}

inline dtNode* dtNodePool::getNode(dtPolyRef id)
{
    if (m_nodes == nullptr)
        return nullptr;
    const uint32_t bucket = dtHashRef(id) & static_cast<uint32_t>(m_hashSize - 1);
    for (uint16_t i = m_first[bucket]; i != DT_NULL_IDX; i = m_next[i])
    {
        if (m_nodes[i].id == id)
            return &m_nodes[i];
    }
    if (m_nodeCount >= m_maxNodes)
        return nullptr;
    const uint16_t i = static_cast<uint16_t>(m_nodeCount++);
    dtNode& node = m_nodes[i];
    node.pidxAndFlags = 0;
    node.cost = 0.0f;
    node.total = 0.0f;
    node.heuristic = 0.0f;
    node.id = id;
    m_next[i] = m_first[bucket];
    m_first[bucket] = i;
    return &node;
}

inline void dtNodeQueue::bubbleUp(int i, Entry entry)
{
    while (i > 0)
    {
        const int parent = (i - 1) / 2;
        if (!(entry.total < m_heap[parent].total))
            break;
        m_heap[i] = m_heap[parent];
        i = parent;
    }
    m_heap[i] = entry;
}

inline void dtNodeQueue::trickleDown(int i, Entry entry)
{
    int child = 2 * i + 1;
    while (child < m_size)
    {
        if (child + 1 < m_size && m_heap[child].total > m_heap[child + 1].total)
            ++child;
        m_heap[i] = m_heap[child];
        i = child;
        child = 2 * i + 1;
    }
    bubbleUp(i, entry);
}

inline dtNode* dtNodeQueue::pop()
{
    dtNode* result = m_heap[0].node;
    --m_size;
    trickleDown(0, m_heap[m_size]);
    return result;
}

inline void dtNodeQueue::push(dtNode* node)
{
    // The queue holds at most one entry per pool node, so it never overflows
    // when its capacity matches the pool.
    if (m_size >= m_capacity)
        return;
    bubbleUp(m_size, Entry{node->total, node});
    ++m_size;
}

}  // namespace Nav
