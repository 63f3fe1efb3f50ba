/*
 * Supplies the transport's clock, random numbers, timers and send-rate limit. Time is a 32-bit
 * millisecond count that wraps, so Timer::Expire and BandwidthRegulator::CanSend compare stamps
 * with VnetGtrThen32 and not with <. A Timer is a ring of slots: the Add methods put a member some
 * ticks ahead through Place, and Expire hands the slots back in turn for the caller to empty. The
 * ring links its members without owning them, so a member has to be unlinked before it is
 * destroyed.
 */
#include "Runtime/Transport/TransportTime.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <sys/random.h>

#include "Platform/Linux/SystemInfo/TimeSinceStartup.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Transport/PacketFormats.h"

namespace VNET
{
namespace
{
std::atomic<TimeStampSource> g_TimeSource{nullptr};

struct RandState
{
    uint32_t x = 0, y = 0, z = 0, w = 0;
    bool seeded = false;
};
thread_local RandState t_Rand;

// The + 1 keeps the state from being all zero, where xorshift would stay for ever: seed 0 gives x
// = 0 but y = 1.
void SeedFrom(RandState& state, uint32_t seed)
{
    state.x = seed;
    state.y = state.x * 1812433253u + 1;
    state.z = state.y * 1812433253u + 1;
    state.w = state.z * 1812433253u + 1;
    state.seeded = true;
}
}  // namespace

double GetCurrentTimeStampDouble()
{
    const TimeStampSource source = g_TimeSource.load(std::memory_order_acquire);
    return source ? source() : GetTimeSinceStartup() * 1000.0;
}

uint32_t GetCurrentTimeStamp()
{
    const double ms = GetCurrentTimeStampDouble();
    // Goes through 64 bits because a double beyond the 32-bit range has no defined conversion to
    // uint32_t; 4294967297 ms becomes 1.
    return uint32_t(uint64_t(ms < 0 ? 0 : ms));
}

void SetTimeStampSource(TimeStampSource source)
{
    g_TimeSource.store(source, std::memory_order_release);
}

void SeedRand(uint32_t seed)
{
    SeedFrom(t_Rand, seed);
}

uint32_t GetRand()
{
    RandState& s = t_Rand;
    if (!s.seeded)
    {
        uint32_t words[4] = {};
        // A failed or short read falls back to the clock, and so do four zero words, since an
        // all-zero state would yield 0 for ever.
        if (getrandom(words, sizeof(words), 0) == ssize_t(sizeof(words)) && (words[0] | words[1] | words[2] | words[3]) != 0)
        {
            s.x = words[0], s.y = words[1], s.z = words[2], s.w = words[3];
            s.seeded = true;
        }
        else
            SeedFrom(s, uint32_t(GetCurrentTimeStamp()) ^ 0x9E3779B9u);
    }
    const uint32_t t = s.x ^ (s.x << 11);
    s.x = s.y;
    s.y = s.z;
    s.z = s.w;
    s.w = s.w ^ (s.w >> 19) ^ t ^ (t >> 8);
    return s.w;
}

uint32_t GetRandNotZero()
{
    return GetRand() | 1u;
}

Slot::Slot()
{
    // An empty list is a sentinel linked to itself, so Append needs no null checks.
    for (TimerLink& sentinel : lists)
        sentinel.next = sentinel.prev = &sentinel;
}

void Unlink(TimerLink& member)
{
    if (!member.Linked())
        return;
    member.prev->next = member.next;
    member.next->prev = member.prev;
    // Null links let the Add methods accept the member again.
    member.next = member.prev = nullptr;
}

void Slot::Append(TimerKind kind, TimerLink& member)
{
    // Joins at the tail, so PopFront yields the oldest. The member must not be linked yet, which
    // the Add methods check first.
    TimerLink& sentinel = lists[kind];
    member.prev = sentinel.prev;
    member.next = &sentinel;
    sentinel.prev->next = &member;
    sentinel.prev = &member;
}

TimerLink* Slot::PopFront(TimerKind kind)
{
    if (Empty(kind))
        return nullptr;
    TimerLink* member = lists[kind].next;
    Unlink(*member);
    return member;
}

void Slot::Cleanup()
{
    // Leaves the members unlinked, so none keeps pointers to sentinels about to be freed.
    for (int kind = 0; kind < kTimerKindCount; ++kind)
        while (PopFront(TimerKind(kind)) != nullptr)
        {
        }
}

Timer::Timer(uint32_t tick, uint32_t largestTimeout, uint32_t now)
    : m_Tick(std::max<uint32_t>(tick, 1)), m_NextTick(now)
{
    // A tick of 10 and a largest timeout of 2000 give 201 slots, so 2000 / 10 = 200 still passes
    // the test in Place.
    m_SlotCount = largestTimeout / m_Tick + 1;
    // Taking over a vector built at full size moves no Slot, which can be neither copied nor
    // moved.
    m_Slots = std::vector<Slot>(m_SlotCount);
}

Timer::~Timer()
{
    for (Slot& slot : m_Slots)
        slot.Cleanup();
}

bool Timer::Place(TimerKind kind, TimerLink& member, uint32_t timeout, const char* tooBigFormat)
{
    // Rounds down, but to one slot ahead at least: with a tick of 10, 35 gives 3 and 5 gives 1.
    uint32_t ahead = std::max<uint32_t>(timeout / m_Tick, 1);
    bool placed = true;
    uint32_t index;
    if (ahead < m_SlotCount)
        index = (m_Current + ahead) % m_SlotCount;
    else
    {
        ErrorString(Format(tooBigFormat, int(timeout)).c_str());
        // The farthest slot lies just behind the current one: with 201 slots and current 5, (5 +
        // 200) % 201 = 4.
        index = (m_Current + m_SlotCount - 1) % m_SlotCount;
        placed = false;
    }
    m_Slots[index].Append(kind, member);
    return placed;
}

bool Timer::AddPingTimer(TimerLink& connection, int connectionId, uint32_t timeout)
{
    if (connection.Linked())
    {
        ErrorString(Format("AddPing: Connection {%d} has already in the list", connectionId).c_str());
        return false;
    }
    return Place(kPingTimer, connection, timeout, "Requested timeout for ping is to big: {%d}");
}

bool Timer::AddConnectingTimer(TimerLink& connection, int connectionId, uint32_t timeout)
{
    if (connection.Linked())
    {
        ErrorString(Format("AddConnection: Connection {%d} has already in the list", connectionId).c_str());
        return false;
    }
    return Place(kConnectingTimer, connection, timeout, "Requested timeout for connecting request is to big: {%d}");
}

bool Timer::AddRTOTimer(TimerLink& event, uint32_t timeout)
{
    if (event.Linked())
    {
        ErrorString("Event has already in the list");
        return false;
    }
    return Place(kRetransmissionTimer, event, timeout, "Requested timeout for RTO timer is too big: {%d}");
}

Slot* Timer::Expire(uint32_t now)
{
    // One slot a call, so a late caller repeats until null: with the next tick at 100, a tick of
    // 10 and now 125, three calls return a slot.
    if (!VnetGtrThen32(now, m_NextTick))
        return nullptr;
    Slot* slot = &m_Slots[m_Current];
    m_Current = (m_Current + 1) % m_SlotCount;
    m_NextTick += m_Tick;
    return slot;
}

int Timer::SlotOf(const TimerLink& member, TimerKind kind) const
{
    for (uint32_t i = 0; i < m_SlotCount; ++i)
        for (const TimerLink* at = m_Slots[i].lists[kind].next; at != &m_Slots[i].lists[kind]; at = at->next)
            if (at == &member)
                return int(i);
    return -1;
}

void BandwidthRegulator::Set(uint32_t now, uint32_t newRate, float bucketFactor)
{
    rate = newRate;
    // A factor below 1 counts as 1. A rate of 0 gives bucket size 0, which CanSend takes as
    // unlimited.
    const double size = std::floor(double(std::max(bucketFactor, 1.0f)) * double(newRate));
    bucketSize = size >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(size);
    tokens = bucketSize;
    timeBase = now;
}

bool BandwidthRegulator::CanSend(uint32_t now, uint32_t size)
{
    if (bucketSize == 0)
        return true;
    // A clock read before the time base (another thread's older stamp) adds nothing.
    const uint64_t elapsed = VnetGtrThen32(now, timeBase) ? uint64_t(now - timeBase) : 0;
    // 50 ms at a rate of 2000 add 100 tokens; the bucket size caps the sum.
    const uint64_t added = elapsed * rate / 1000;
    tokens = uint32_t(std::min<uint64_t>(uint64_t(tokens) + added, bucketSize));
    // An older stamp must not move the base back, or the same span would be credited twice.
    if (elapsed > 0)
        timeBase = now;
    if (tokens < size)
        return false;
    tokens -= size;
    return true;
}

void BandwidthRegulator::AddPacketOverhead(uint32_t size)
{
    // Stops at 0, since a wrapped difference would look like a huge credit.
    tokens = tokens > size ? tokens - size : 0;
}

void LocalDiscoveryCredential::WriteTo(uint8_t* out) const
{
    // Lays out 4 + 32 + 4 + 4 = 44 bytes, so out must have room for kSize.
    WriteU32(out, key);
    std::memcpy(out + 4, reserved, sizeof(reserved));
    WriteU32(out + 36, version);
    WriteU32(out + 40, subversion);
}
}  // namespace VNET

void InitInetAddress(sockaddr_in& address, uint32_t networkAddress, uint16_t networkPort)
{
    std::memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_port = networkPort;
    address.sin_addr.s_addr = networkAddress;
}
