/*
 * Sets up, empties and searches the two structures a path search runs on: a pool of nodes chained
 * by hash through 16-bit indices, and a heap array ordered by total cost. A constructor that
 * cannot finish leaves its object empty with a null array, so isValid has to be asked before use.
 * Emptying the pool forgets its nodes without freeing them.
 */
#include "Runtime/AI/Detour/DetourNode.h"

#include <cstring>

#include "Runtime/AI/Detour/DetourAlloc.h"

namespace Nav
{

dtNodePool::dtNodePool(int maxNodes, int hashSize)
    : m_nodes(nullptr), m_first(nullptr), m_next(nullptr), m_maxNodes(0), m_hashSize(0), m_nodeCount(0)
{
    // The bucket is the hash masked with hashSize - 1, which reaches every bucket only for a power
    // of two: 8 gives mask 7.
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
    // m_next can stay stale, because getNode writes a node's link as it hands the node out.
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





void dtNodeQueue::modify(dtNode* node)
{
    // The heap is ordered by total, not by node, so finding the entry takes a linear scan; a node
    // not queued changes nothing.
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
