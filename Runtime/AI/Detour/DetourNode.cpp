#include "Runtime/AI/Detour/DetourNode.h"

#include <cstring>

#include "Runtime/AI/Detour/DetourAlloc.h"

namespace Nav
{
uint32_t dtHashRef(dtPolyRef ref)
{
    uint64_t a = ~ref + (ref << 18);
    a = a ^ (a >> 31);
    a = a * 21;
    a = a ^ (a >> 11);
    a = a + (a << 6);
    a = a ^ (a >> 22);
    return static_cast<uint32_t>(a);
}

dtNodePool::dtNodePool(int maxNodes, int hashSize)
    : m_nodes(nullptr), m_first(nullptr), m_next(nullptr), m_maxNodes(0), m_hashSize(0), m_nodeCount(0)
{
    if (maxNodes <= 0 || maxNodes > DT_MAX_NODES || hashSize <= 0 || (hashSize & (hashSize - 1)) != 0)
        return;
    dtNode* nodes = static_cast<dtNode*>(dtAlloc(static_cast<int>(sizeof(dtNode) * maxNodes)));
    uint16_t* first = static_cast<uint16_t*>(dtAlloc(static_cast<int>(sizeof(uint16_t) * hashSize)));
    uint16_t* next = static_cast<uint16_t*>(dtAlloc(static_cast<int>(sizeof(uint16_t) * maxNodes)));
    if (nodes == nullptr || first == nullptr || next == nullptr)
    {
        dtFree(nodes);
        dtFree(first);
        dtFree(next);
        return;
    }
    m_nodes = nodes;
    m_first = first;
    m_next = next;
    m_maxNodes = maxNodes;
    m_hashSize = hashSize;
    memset(m_first, 0xff, sizeof(uint16_t) * hashSize);
    memset(m_next, 0xff, sizeof(uint16_t) * maxNodes);
}

dtNodePool::~dtNodePool()
{
    dtFree(m_nodes);
    dtFree(m_next);
    dtFree(m_first);
}

void dtNodePool::clear()
{
    if (m_first != nullptr)
        memset(m_first, 0xff, sizeof(uint16_t) * m_hashSize);
    m_nodeCount = 0;
}

dtNode* dtNodePool::findNode(dtPolyRef id)
{
    if (m_nodes == nullptr)
        return nullptr;
    const uint32_t bucket = dtHashRef(id) & static_cast<uint32_t>(m_hashSize - 1);
    for (uint16_t i = m_first[bucket]; i != DT_NULL_IDX; i = m_next[i])
    {
        if (m_nodes[i].id == id)
            return &m_nodes[i];
    }
    return nullptr;
}

dtNode* dtNodePool::getNode(dtPolyRef id)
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

dtNodeQueue::dtNodeQueue(int capacity) : m_heap(nullptr), m_capacity(0), m_size(0)
{
    if (capacity <= 0 || capacity > DT_MAX_NODES)
        return;
    m_heap = static_cast<Entry*>(dtAlloc(static_cast<int>(sizeof(Entry) * (capacity + 1))));
    if (m_heap != nullptr)
        m_capacity = capacity;
}

dtNodeQueue::~dtNodeQueue()
{
    dtFree(m_heap);
}

void dtNodeQueue::bubbleUp(int i, Entry entry)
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

void dtNodeQueue::trickleDown(int i, Entry entry)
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

dtNode* dtNodeQueue::pop()
{
    dtNode* result = m_heap[0].node;
    --m_size;
    trickleDown(0, m_heap[m_size]);
    return result;
}

void dtNodeQueue::push(dtNode* node)
{
    // The queue holds at most one entry per pool node, so it never overflows
    // when its capacity matches the pool.
    if (m_size >= m_capacity)
        return;
    bubbleUp(m_size, Entry{node->total, node});
    ++m_size;
}

void dtNodeQueue::modify(dtNode* node)
{
    for (int i = 0; i < m_size; ++i)
    {
        if (m_heap[i].node == node)
        {
            bubbleUp(i, Entry{node->total, node});
            return;
        }
    }
}
}  // namespace Nav
