/*
 * Passes pointers from one thread to one other without locks and recycles the nodes that carry
 * them. A bus pairs a pool owned by its creating side with two such queues: items go out through
 * HandOver and Receive and come back through ReturnItem, to be reused by the next take. BufferBus
 * adds reference counts and per-holder charges, which are settled when the last reference goes.
 */
#include "Runtime/Transport/MessageQueue.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace VNET
{
MessageQueue::MessageQueue(size_t preallocatedNodes)
{
    Node* dummy = new Node();
    m_Allocated = 1;
    m_Last = m_FirstSpare = m_CachedConsumer = dummy;
    m_Dummy.store(dummy, std::memory_order_relaxed);
    // The dummy counts as the first node, so an argument of 0 or 1 adds nothing here.
    for (size_t i = 1; i < preallocatedNodes; ++i)
    {
        Node* node = new Node();
        node->item = m_Preallocated;
        m_Preallocated = node;
        ++m_Allocated;
    }
}

MessageQueue::~MessageQueue()
{
    // Every used node stays on the chain from the first spare to the last.
    for (Node* node = m_FirstSpare; node != nullptr;)
    {
        Node* next = node->next.load(std::memory_order_relaxed);
        delete node;
        node = next;
    }
    while (m_Preallocated != nullptr)
    {
        Node* next = static_cast<Node*>(m_Preallocated->item);
        delete m_Preallocated;
        m_Preallocated = next;
    }
}

// Tries never-used nodes first, then nodes the consumer has passed, then the heap. The shared
// consumer position is reloaded only when the cached one leaves no spares, which keeps most pushes
// off the consumer's cache line.
MessageQueue::Node* MessageQueue::TakeNode()
{
    if (m_Preallocated != nullptr)
    {
        Node* node = m_Preallocated;
        m_Preallocated = static_cast<Node*>(node->item);
        return node;
    }
    if (m_FirstSpare == m_CachedConsumer)
        m_CachedConsumer = m_Dummy.load(std::memory_order_acquire);
    if (m_FirstSpare != m_CachedConsumer)
    {
        Node* node = m_FirstSpare;
        // Relaxed is enough because the producer itself wrote this link.
        m_FirstSpare = node->next.load(std::memory_order_relaxed);
        return node;
    }
    Node* node = new (std::nothrow) Node();
    if (node != nullptr)
        ++m_Allocated;
    return node;
}

bool MessageQueue::ProducerPushBack(void* item)
{
    Node* node = TakeNode();
    if (node == nullptr)
        return false;
    node->next.store(nullptr, std::memory_order_relaxed);
    node->item = item;
    // Counted before the node becomes visible; otherwise a quick pop could subtract first and wrap
    // the unsigned count below zero.
    m_Count.fetch_add(1, std::memory_order_acq_rel);
    // The release pairs with the acquire load in ConsumerPop, so a consumer that sees the node
    // also sees its item.
    m_Last->next.store(node, std::memory_order_release);
    m_Last = node;
    return true;
}

void* MessageQueue::ConsumerPop()
{
    Node* dummy = m_Dummy.load(std::memory_order_relaxed);
    Node* next = dummy->next.load(std::memory_order_acquire);
    if (next == nullptr)
        return nullptr;
    void* item = next->item;
    // The popped node becomes the new dummy and the old one is now open to reuse, so the old
    // dummy's link must be read before this store.
    m_Dummy.store(next, std::memory_order_release);
    m_Count.fetch_sub(1, std::memory_order_acq_rel);
    return item;
}

InterThreadCommunicationBus::InterThreadCommunicationBus(size_t itemSize, uint32_t capacity, const char* name, int sizeHint)
    : m_ItemSize(itemSize), m_Forward(1), m_Return(1), m_Capacity(capacity)
{
    // Blocks of about 1024 items.
    const size_t bubble = itemSize * size_t(std::max(sizeHint, 1024)) / 4096 * 4096 + 4096;
    // With 100-byte items, 102400 bytes are 25 whole units of 4096, and the extra one gives
    // 106496.
    m_Pool.reset(new MemoryPool(false, name, int(itemSize), int(bubble), kMemVnet, 16));
}

InterThreadCommunicationBus::~InterThreadCommunicationBus() = default;

void* InterThreadCommunicationBus::TakeItem(bool ignoreCapacity)
{
    if (!ignoreCapacity && m_InUse.load(std::memory_order_acquire) > m_Capacity)
        return nullptr;
    // A returned item never left m_Live, so only a fresh allocation raises that count.
    if (void* item = m_Return.ConsumerPop())
        return item;
    void* item = m_Pool->Allocate();
    if (item != nullptr)
        ++m_Live;
    return item;
}

void InterThreadCommunicationBus::FreeItem(void* item)
{
    m_Pool->Deallocate(item);
    --m_Live;
}

uint32_t InterThreadCommunicationBus::Outstanding() const
{
    const uint32_t returning = m_Return.Count();
    return m_Live > returning ? m_Live - returning : 0;
}

bool InterThreadCommunicationBus::HandOver(void* item)
{
    // Raised before the push because the other side may receive the item, and lower the count, at
    // once. On failure it is undone and the item stays with the caller.
    m_InUse.fetch_add(1, std::memory_order_acq_rel);
    if (m_Forward.ProducerPushBack(item))
        return true;
    m_InUse.fetch_sub(1, std::memory_order_acq_rel);
    return false;
}

void* InterThreadCommunicationBus::Receive()
{
    void* item = m_Forward.ConsumerPop();
    if (item != nullptr)
        m_InUse.fetch_sub(1, std::memory_order_acq_rel);
    return item;
}

// The item size is rounded up to a multiple of 16: a sum of 1700 bytes becomes 1712.
BufferBus::BufferBus(uint16_t maxPacketSize, uint32_t capacity, const char* name)
    : InterThreadCommunicationBus((sizeof(VnetMemoryBuffer) + maxPacketSize + 15) / 16 * 16, capacity, name),
      m_MaxPacketSize(maxPacketSize)
{
}

VnetMemoryBuffer* BufferBus::TakeBuffer()
{
    // Returned buffers still count in m_Outstanding, so reusing one is possible even at full
    // capacity.
    void* item = m_Return.ConsumerPop();
    if (item == nullptr)
    {
        if (m_Outstanding.load(std::memory_order_relaxed) >= m_Capacity)
            return nullptr;
        item = m_Pool->Allocate();
        if (item == nullptr)
            return nullptr;
        ++m_Live;
        m_Outstanding.fetch_add(1, std::memory_order_acq_rel);
    }
    VnetMemoryBuffer* buffer = static_cast<VnetMemoryBuffer*>(item);
    buffer->links = TimerLink();
    std::memset(&buffer->address, 0, sizeof(buffer->address));
    buffer->addressLength = 0;
    buffer->refCount.store(1, std::memory_order_release);
    buffer->capacity = m_MaxPacketSize;
    buffer->length = 0;
    // Fresh pool memory is not cleared, and Uncharge would follow whatever pointer stood here.
    buffer->charge = nullptr;
    return buffer;
}

void BufferBus::Uncharge(VnetMemoryBuffer& buffer)
{
    if (buffer.charge == nullptr)
        return;
    buffer.charge->fetch_sub(1, std::memory_order_acq_rel);
    buffer.charge = nullptr;
    m_Charged.fetch_sub(1, std::memory_order_acq_rel);
}

void BufferBus::ConsumerRelease(VnetMemoryBuffer* buffer)
{
    if (buffer->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        // Must come before the return, after which the creating side may already be refilling the
        // buffer.
        Uncharge(*buffer);
        ReturnItem(buffer);
    }
}

void BufferBus::ProducerRelease(VnetMemoryBuffer* buffer)
{
    if (buffer->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        Uncharge(*buffer);
        FreeItem(buffer);
        m_Outstanding.fetch_sub(1, std::memory_order_acq_rel);
    }
}

uint32_t BufferBus::ShareCap() const
{
    return std::max(kShareMinimumCap, m_Capacity / 4);
}

// With a capacity of 4096, a holder of 15 passes at once, one of 16 to 1023 passes while fewer
// than 3072 buffers are charged in total, and one of 1024 is refused.
bool BufferBus::MayCharge(uint32_t held) const
{
    if (held < kShareFloor)
        return true;
    if (held >= ShareCap())
        return false;
    const uint32_t shared = m_Capacity > Reserve() ? m_Capacity - Reserve() : 0;
    return m_Charged.load(std::memory_order_acquire) < shared;
}

// The buffer keeps a pointer to the holder's count, so that count must outlive the charge.
// Charging a buffer twice would leave the first count raised for good.
void BufferBus::Charge(VnetMemoryBuffer& buffer, std::atomic<uint32_t>& holder)
{
    holder.fetch_add(1, std::memory_order_acq_rel);
    m_Charged.fetch_add(1, std::memory_order_acq_rel);
    buffer.charge = &holder;
}
}  // namespace VNET
