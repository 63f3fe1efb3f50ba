// The lock-free hand-over between the transport's two threads: a queue with
// one producer and one consumer, the pooled and reference-counted datagram
// buffers and message events, and the buses that pair an item pool with a
// forward queue (to the other side) and a return queue (items coming back).
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Runtime/Core/Utilities/MemoryPool.h"
#include "Runtime/Transport/TransportTime.h"

namespace VNET
{
// Unbounded; nodes are reused once the consumer has passed them and are
// freed only with the queue. The two ends keep their fields on separate cache
// lines so the threads do not contend.
class MessageQueue
{
public:
    explicit MessageQueue(size_t preallocatedNodes);
    ~MessageQueue();
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // Producer thread. False only when no node could be had.
    bool ProducerPushBack(void* item);
    // Consumer thread. Null when empty.
    void* ConsumerPop();
    uint32_t Count() const { return m_Count.load(std::memory_order_acquire); }
    uint32_t AllocatedNodes() const { return m_Allocated; }

private:
    struct Node
    {
        std::atomic<Node*> next{nullptr};
        void* item = nullptr;
    };
    Node* TakeNode();

    // Producer's side.
    Node* m_Last;
    Node* m_FirstSpare;    // oldest node the producer may reuse, up to the cached consumer position
    Node* m_CachedConsumer;
    Node* m_Preallocated = nullptr;  // chain through item, never yet used
    std::atomic<uint32_t> m_Count{0};
    uint32_t m_Allocated = 0;
    // Consumer's side.
    alignas(64) std::atomic<Node*> m_Dummy;
};

// A received or assembled datagram. The datagram area follows the fields and
// holds MaxPacketSize bytes.
struct VnetMemoryBuffer
{
    TimerLink links;
    sockaddr_storage address;
    uint32_t addressLength;
    std::atomic<uint32_t> refCount;
    uint32_t capacity;  // bytes of the datagram area
    uint16_t length;
    // The count of the connection the buffer is charged to (BufferBus::Charge),
    // or null; given back with the last reference.
    std::atomic<uint32_t>* charge;
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};

struct UserMessageEvent
{
    TimerLink links;
    VnetMemoryBuffer* buffer;  // null for a control event
    const uint8_t* data;
    uint32_t sessionTag;
    uint16_t length;
    uint8_t fragmentedId;
    uint8_t fragmentCount;
    uint8_t fragmentIndex;
    uint8_t combined;
    uint32_t hostId;
    uint16_t connectionId;
    uint8_t channel;  // 255 for a connection or broadcast event
    // The reactor's numbers for a message it sent, kept for retransmission:
    // a multicast buffer is shared by the events of many connections, so the
    // header written into it belongs to whichever connection packed it last.
    uint8_t sequence;
    uint16_t reliableId;
};

// Items of itemSize bytes created by one side (the pool is that side's alone)
// and handed to the other; capacity bounds how many may be away at once.
class InterThreadCommunicationBus
{
public:
    InterThreadCommunicationBus(size_t itemSize, uint32_t capacity, const char* name, int sizeHint = 0);
    ~InterThreadCommunicationBus();
    InterThreadCommunicationBus(const InterThreadCommunicationBus&) = delete;
    InterThreadCommunicationBus& operator=(const InterThreadCommunicationBus&) = delete;

    // Creating side: an item from the return queue or the pool, or null when
    // more than the capacity are in use. The bytes are not cleared. Connection
    // notices ignore the capacity: at most one waits per connection or state
    // channel, and losing one would leave its slot stuck.
    void* TakeItem(bool ignoreCapacity = false);
    // Creating side: gives an item back to the pool.
    void FreeItem(void* item);
    // Creating side: hands an item to the other side.
    bool HandOver(void* item);
    // Other side: the next handed-over item, or null; it counts as no longer in use.
    void* Receive();
    // Other side: sends a finished item back.
    bool ReturnItem(void* item) { return m_Return.ProducerPushBack(item); }

    uint32_t InUse() const { return m_InUse.load(std::memory_order_acquire); }
    // Creating side: items drawn from the pool and not yet back in it or on
    // their way back, wherever they are (queued elsewhere, held by the other
    // side, or in the creator's hands).
    uint32_t Outstanding() const;
    uint32_t Capacity() const { return m_Capacity; }
    size_t ItemSize() const { return m_ItemSize; }

protected:
    std::unique_ptr<MemoryPool> m_Pool;
    size_t m_ItemSize;
    MessageQueue m_Forward;
    MessageQueue m_Return;
    uint32_t m_Capacity;
    std::atomic<uint32_t> m_InUse{0};
    uint32_t m_Live = 0;  // drawn from the pool and not freed; the creating side's alone
};

// A bus of datagram buffers of maxPacketSize data bytes each. Buffers travel
// inside events rather than through the forward queue, so the capacity here
// bounds the buffers away from the pool: returned buffers are reused first,
// and a new one is drawn only while fewer than the capacity are out. A flood
// of datagrams or messages thus cannot grow the pools without limit.
//
// The received datagrams' bus is shared by every connection of every host of
// the library, and a buffer stays out as long as any message in it waits:
// in the user's queue, in a reorder ring, in an unfinished fragmented
// message. So that one connection cannot hold the pool that every other one
// (and every ping) needs, a buffer is charged to the connection it was
// delivered to until its last reference goes, and the host asks MayCharge
// before it keeps anything of a datagram:
// - a connection holding fewer than kShareFloor buffers is always served;
// - beyond that it is served only while the buffers charged to all
//   connections leave a reserve of a quarter of the pool free, which keeps the
//   floors of everyone else and the reading of datagrams going;
// - and never beyond its cap, a quarter of the pool but at least what an
//   honest peer can need at once: a whole message of 128 fragments and a
//   reliable window's worth behind a lost one.
// A connection refused has its messages counted as dropped, which slows its
// peer, and reliable ones among them are sent again.
class BufferBus : public InterThreadCommunicationBus
{
public:
    static constexpr uint32_t kShareFloor = 16;
    static constexpr uint32_t kShareMinimumCap = 256;

    BufferBus(uint16_t maxPacketSize, uint32_t capacity, const char* name);
    // A buffer with one reference and length 0, or null.
    VnetMemoryBuffer* TakeBuffer();
    uint32_t Outstanding() const { return m_Outstanding.load(std::memory_order_acquire); }
    static void AddReference(VnetMemoryBuffer& buffer) { buffer.refCount.fetch_add(1, std::memory_order_acq_rel); }
    // Consuming side: the last reference sends the buffer back.
    void ConsumerRelease(VnetMemoryBuffer* buffer);
    // Creating side: the last reference returns the buffer to the pool.
    void ProducerRelease(VnetMemoryBuffer* buffer);
    uint16_t MaxPacketSize() const { return m_MaxPacketSize; }

    // Creating side: whether a holder that has `held` buffers charged may be
    // charged one more (see above).
    bool MayCharge(uint32_t held) const;
    // Creating side: counts the buffer (not yet charged) against the holder.
    void Charge(VnetMemoryBuffer& buffer, std::atomic<uint32_t>& holder);
    uint32_t Charged() const { return m_Charged.load(std::memory_order_acquire); }
    uint32_t ShareCap() const;
    uint32_t Reserve() const { return m_Capacity / 4; }

private:
    void Uncharge(VnetMemoryBuffer& buffer);

    uint16_t m_MaxPacketSize;
    std::atomic<uint32_t> m_Outstanding{0};  // changed on the creating side only
    std::atomic<uint32_t> m_Charged{0};      // buffers charged to some holder, both sides
};

// The three buffer buses every host of one library shares, each of items
// MaxPacketSize bytes long: datagrams read by the reactor, message buffers
// filled by the user side, and packets the reactor assembles.
struct CommunicationBuses
{
    CommunicationBuses(uint16_t maxPacketSize, uint16_t maxReceived, uint16_t maxSent)
        : received(maxPacketSize, maxReceived, "ReceivedMessagesBus"), sentMessages(maxPacketSize, maxSent, "SentMessagesBus"),
          sentPackets(maxPacketSize, maxSent, "SentPacketBus") {}
    BufferBus received;
    BufferBus sentMessages;
    BufferBus sentPackets;
};
}  // namespace VNET
