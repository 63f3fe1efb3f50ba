// The transport's small services: the 32-bit millisecond clock and the
// wrap-around comparisons its values need, the random source of packet,
// session and fragment IDs, the timing wheel of connecting, ping and
// retransmission timers, the token-bucket bandwidth regulator, and the
// hand-over, address and discovery-credential helpers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <netinet/in.h>

namespace VNET
{
// Milliseconds since the player started, truncated to 32 bits; any thread.
uint32_t GetCurrentTimeStamp();
double GetCurrentTimeStampDouble();
// Replaces the clock (milliseconds) for tests; null restores the player's.
typedef double (*TimeStampSource)();
void SetTimeStampSource(TimeStampSource source);

// xorshift128; each thread keeps its own state, seeded from the kernel's
// random source on first use, so packet and session IDs are not guessable
// from the time and two threads never race on the state.
uint32_t GetRand();
uint32_t GetRandNotZero();  // bit 0 set
// Seeds this thread's generator: x = seed, each next word = previous * 1812433253 + 1.
void SeedRand(uint32_t seed);
}  // namespace VNET

// Serial-number order: true when a is later than b; equal values never are.
inline bool VnetGtrThen32(uint32_t a, uint32_t b) { return a != b && int32_t(a - b) >= 0; }
inline bool VnetGtrThen16(uint16_t a, uint16_t b) { return (a > b && uint16_t(a - b) < 0x8000) || (a < b && uint16_t(b - a) > 0x7FFF); }
inline bool VnetGtrThen8(uint8_t a, uint8_t b) { return (a > b && uint8_t(a - b) < 0x80) || (a < b && uint8_t(b - a) > 0x7F); }

// Stores value and returns the previous one, with a full barrier.
template <typename T>
T* VnetAtomicExchangePointer(std::atomic<T*>& slot, T* value)
{
    T* previous = slot.load(std::memory_order_relaxed);
    while (!slot.compare_exchange_weak(previous, value, std::memory_order_seq_cst))
    {
    }
    return previous;
}

// Clears the record, sets the IPv4 family and stores port and address as given
// (network byte order expected).
void InitInetAddress(sockaddr_in& address, uint32_t networkAddress, uint16_t networkPort);

namespace VNET
{
// Two links a connection or event carries first; null links: in no list.
struct TimerLink
{
    TimerLink* next = nullptr;
    TimerLink* prev = nullptr;
    bool Linked() const { return next != nullptr; }
};

enum TimerKind
{
    kRetransmissionTimer = 0,
    kPingTimer = 1,
    kConnectingTimer = 2,
    kTimerKindCount = 3,
};

struct Slot
{
    Slot();
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    Slot(Slot&& other) = delete;
    bool Empty(TimerKind kind) const { return lists[kind].next == &lists[kind]; }
    void Append(TimerKind kind, TimerLink& member);
    // Takes the oldest member off the list (unlinked), or null.
    TimerLink* PopFront(TimerKind kind);
    void Cleanup();
    TimerLink lists[kTimerKindCount];  // sentinels of circular lists
};

void Unlink(TimerLink& member);

// The timing wheel of one host: slot count = largest timeout / tick + 1, so
// every timeout a configuration asks for fits ahead of the current slot.
class Timer
{
public:
    Timer(uint32_t tick, uint32_t largestTimeout, uint32_t now);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // True when placed as asked; a member already in a list stays (logged);
    // a timeout too far ahead goes to the farthest slot and answers false.
    bool AddPingTimer(TimerLink& connection, int connectionId, uint32_t timeout);
    bool AddConnectingTimer(TimerLink& connection, int connectionId, uint32_t timeout);
    bool AddRTOTimer(TimerLink& event, uint32_t timeout);

    // While now is later than the next tick: the slot whose timers expire;
    // the caller empties its lists. Null when no tick is due.
    Slot* Expire(uint32_t now);

    uint32_t SlotCount() const { return m_SlotCount; }
    uint32_t Tick() const { return m_Tick; }
    uint32_t CurrentIndex() const { return m_Current; }
    // The slot a member is in, or -1 (for tests and diagnostics).
    int SlotOf(const TimerLink& member, TimerKind kind) const;

private:
    bool Place(TimerKind kind, TimerLink& member, uint32_t timeout, const char* tooBigFormat);
    std::vector<Slot> m_Slots;
    uint32_t m_SlotCount;
    uint32_t m_Tick;
    uint32_t m_Current = 0;
    uint32_t m_NextTick;
};

// Per-connection token bucket. Arithmetic runs in 64 bits and saturates, so a
// long quiet time or a large rate never wraps the token count.
struct BandwidthRegulator
{
    void Set(uint32_t now, uint32_t rate, float bucketFactor);
    bool CanSend(uint32_t now, uint32_t size);
    void AddPacketOverhead(uint32_t size);
    void Reset() { rate = bucketSize = tokens = timeBase = 0; }

    uint32_t rate = 0;
    uint32_t bucketSize = 0;  // 0 = unlimited
    uint32_t tokens = 0;
    uint32_t timeBase = 0;
};

// The 44-byte credential block broadcast discovery compares.
struct LocalDiscoveryCredential
{
    uint32_t key = 0;
    uint8_t reserved[32] = {};
    uint32_t version = 0;
    uint32_t subversion = 0;
    static constexpr size_t kSize = 44;
    void WriteTo(uint8_t* out) const;
};
}  // namespace VNET
