// The transport's clock, wrap-around comparisons, random source, timing wheel
// and token bucket.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "Runtime/Transport/TransportTime.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Plain double without locking, so it is to be changed only while no other thread reads the clock.
double g_FakeMs = 0;
double FakeClock() { return g_FakeMs; }

// Puts FakeClock in as the transport's time source for one scope. The reading is the global
// g_FakeMs, which every instance shares, so a second override alive at the same time would change
// the first one's time.
struct ClockOverride
{
    explicit ClockOverride(double ms) { g_FakeMs = ms; VNET::SetTimeStampSource(FakeClock); }
    ~ClockOverride() { VNET::SetTimeStampSource(nullptr); }
};

TEST(TransportClockTest, TruncatesTo32BitsAndAcceptsAnInjectedClock)
{
    // As a 32-bit stamp, 2^32 + 7.9 ms loses its fraction and its upper bits and leaves 7, while
    // the double reading keeps both.
    ClockOverride clock(4294967296.0 + 7.9);
    EXPECT_EQ(VNET::GetCurrentTimeStamp(), 7u);
    EXPECT_DOUBLE_EQ(VNET::GetCurrentTimeStampDouble(), 4294967296.0 + 7.9);
}

TEST(TransportClockTest, SerialComparisons)
{
    struct Case { uint32_t a, b; bool later; };
    // A value is later when it lies less than half the range ahead, modulo the width: 1 - 65535
    // wraps to 2, so 1 is later. At exactly half the range the difference is 0x8000 both ways, and
    // the tie goes to the smaller number: 0 is later than 0x8000, not the reverse.
    const Case cases16[] = {{1, 65535, true}, {65535, 1, false}, {5, 5, false}, {0x8000, 0, false}, {0x7FFF, 0, true}, {0, 0x8000, true}};
    for (const Case& c : cases16)
        EXPECT_EQ(VnetGtrThen16(uint16_t(c.a), uint16_t(c.b)), c.later) << c.a << " vs " << c.b;
    // With 8 bits, 0 - 200 wraps to 56, below the half range of 128, so 0 is later.
    const Case cases8[] = {{0, 200, true}, {200, 0, false}, {7, 7, false}, {127, 0, true}, {128, 0, false}};
    for (const Case& c : cases8)
        EXPECT_EQ(VnetGtrThen8(uint8_t(c.a), uint8_t(c.b)), c.later) << c.a << " vs " << c.b;
    const Case cases32[] = {{1, 0xFFFFFFFFu, true}, {0xFFFFFFFFu, 1, false}, {9, 9, false}, {0x7FFFFFFFu, 0, true}};
    for (const Case& c : cases32)
        EXPECT_EQ(VnetGtrThen32(c.a, c.b), c.later) << c.a << " vs " << c.b;
}

TEST(TransportRandomTest, SeededSequenceIsXorshift128AndPerThread)
{
    VNET::SeedRand(1);
    // The generator written out independently from its definition.
    uint32_t x = 1, y = x * 1812433253u + 1, z = y * 1812433253u + 1, w = z * 1812433253u + 1;
    std::vector<uint32_t> expected;
    for (int i = 0; i < 4; ++i)
    {
        // t must be taken before the next line overwrites x, and z must receive w before w is
        // replaced.
        const uint32_t t = x ^ (x << 11);
        x = y, y = z, z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        expected.push_back(w);
    }
    std::vector<uint32_t> produced;
    // Another thread drawing meanwhile does not disturb this thread's sequence.
    std::thread other([] { for (int i = 0; i < 1000; ++i) VNET::GetRand(); });
    for (int i = 0; i < 4; ++i)
        produced.push_back(VNET::GetRand());
    other.join();
    EXPECT_EQ(produced, expected);
    // The set low bit is what rules out zero. Plain random values would pass all 64 draws with a
    // chance of only 1 in 2^64.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(VNET::GetRandNotZero() & 1u, 1u);
}

TEST(TransportRandomTest, UnseededThreadsDrawDifferentSequences)
{
    // Each thread writes its own element and both are joined before the comparison, so no lock is
    // needed.
    uint32_t first[2] = {};
    std::thread a([&] { first[0] = VNET::GetRand(); });
    std::thread b([&] { first[1] = VNET::GetRand(); });
    a.join();
    b.join();
    EXPECT_NE(first[0], first[1]);
}

TEST(TransportTimerTest, PlacementOnA502SlotWheel)
{
    LogCapture log;
    // Ticks of 10 ms up to 5010 ms need 501 slots, plus the one the wheel stands on.
    VNET::Timer wheel(10, 5010, 0);
    EXPECT_EQ(wheel.SlotCount(), 502u);

    struct Case { uint32_t timeout; int slot; bool placed; };
    // The slot is the timeout divided by the tick, but at least 1: 500 gives 50, while 9 and 0
    // both give 1. A timeout of 6000 returns false and logs, yet the member is still linked, in
    // the last slot, 501.
    const Case cases[] = {{500, 50, true}, {9, 1, true}, {0, 1, true}, {5010, 501, true}, {6000, 501, false}};
    for (const Case& c : cases)
    {
        VNET::TimerLink member;
        EXPECT_EQ(wheel.AddPingTimer(member, 3, c.timeout), c.placed) << c.timeout;
        EXPECT_EQ(wheel.SlotOf(member, VNET::kPingTimer), c.slot) << c.timeout;
        // The wheel links the member itself, so it has to be taken out before this local goes out
        // of scope.
        VNET::Unlink(member);
    }
    EXPECT_TRUE(log.Contains("Requested timeout for ping is to big: {6000}"));

    VNET::TimerLink twice;
    EXPECT_TRUE(wheel.AddConnectingTimer(twice, 4, 100));
    // A refused second add leaves the first placement alone: the slot stays 100 / 10 = 10, not 20.
    EXPECT_FALSE(wheel.AddConnectingTimer(twice, 4, 200));
    EXPECT_TRUE(log.Contains("AddConnection: Connection {4} has already in the list"));
    EXPECT_EQ(wheel.SlotOf(twice, VNET::kConnectingTimer), 10);
    VNET::Unlink(twice);
}

// A timer n ticks ahead fires between n and n + 1 ticks later; members of a
// slot come out in insertion order.
TEST(TransportTimerTest, ExpiryOrderAndTiming)
{
    VNET::Timer wheel(10, 5010, 1000);
    // The link has to stay the first member, because the cast from TimerLink* back to Event* below
    // relies on both having the same address.
    struct Event { VNET::TimerLink link; int id; };
    Event events[3] = {{{}, 0}, {{}, 1}, {{}, 2}};
    for (Event& event : events)
        ASSERT_TRUE(wheel.AddRTOTimer(event.link, 30));

    std::vector<int> fired;
    uint32_t firedAt = 0;
    // Time moves 1 ms per step so that firedAt is exact to the millisecond. Expire is repeated
    // until it returns null, and the outer loop ends after the first reading at which something
    // fired.
    for (uint32_t now = 1000; now <= 1100 && fired.empty(); ++now)
        while (VNET::Slot* slot = wheel.Expire(now))
            while (VNET::TimerLink* link = slot->PopFront(VNET::kRetransmissionTimer))
            {
                fired.push_back(reinterpret_cast<Event*>(link)->id);
                firedAt = now;
                EXPECT_FALSE(link->Linked());
            }
    EXPECT_EQ(fired, (std::vector<int>{0, 1, 2}));
    EXPECT_GE(firedAt, 1030u);
    EXPECT_LE(firedAt, 1041u);
}

TEST(TransportTimerTest, ExpiryAcrossClockWrap)
{
    // The wheel starts 16 ms before the 32-bit clock wraps, so a 50 ms timer falls due at reading
    // 34.
    VNET::Timer wheel(10, 100, 0xFFFFFFF0u);
    VNET::TimerLink member;
    ASSERT_TRUE(wheel.AddPingTimer(member, 1, 50));
    bool fired = false;
    uint32_t now = 0xFFFFFFF0u;
    for (int step = 0; step < 200 && !fired; ++step, ++now)
        while (VNET::Slot* slot = wheel.Expire(now))
            fired = fired || slot->PopFront(VNET::kPingTimer) != nullptr;
    EXPECT_TRUE(fired);
    // now was stepped once more after the timer fired, and the sum wraps to 34 as well, so only a
    // wrap-aware comparison is meaningful here.
    EXPECT_TRUE(VnetGtrThen32(now, 0xFFFFFFF0u + 50));
}

TEST(TransportBandwidthTest, TokenBucket)
{
    VNET::BandwidthRegulator bucket;
    EXPECT_TRUE(bucket.CanSend(0, 100000));  // unlimited until set

    bucket.Set(1000, 1000, 0.5f);
    EXPECT_EQ(bucket.bucketSize, 1000u);
    EXPECT_TRUE(bucket.CanSend(1000, 1000));
    EXPECT_FALSE(bucket.CanSend(1000, 1));
    // The 500 ms since the last call earn 500 tokens at 1000 per second, and this send spends them
    // all.
    EXPECT_TRUE(bucket.CanSend(1500, 500));
    EXPECT_FALSE(bucket.CanSend(1500, 1));
    // The long pause would earn 98500 tokens, but the bucket holds no more than 1000.
    EXPECT_FALSE(bucket.CanSend(100000, 1001));  // larger than the bucket: never

    // A charge above the balance stops at zero instead of wrapping round to a huge count.
    bucket.AddPacketOverhead(5000);
    EXPECT_EQ(bucket.tokens, 0u);

    // Rates and quiet times whose product overflows 32 bits stay capped.
    VNET::BandwidthRegulator fast;
    fast.Set(0, 0xFFFFFFF0u, 1.0f);
    // Emptied by hand so that only the refill can pay for the next send.
    fast.tokens = 0;
    EXPECT_TRUE(fast.CanSend(0x7FFFFFFFu, 0xFFFFFF00u));
    EXPECT_LE(fast.tokens, fast.bucketSize);

    bucket.Reset();
    EXPECT_TRUE(bucket.CanSend(5, 1u << 30));
}

TEST(TransportHelpersTest, AtomicExchangeAndCredential)
{
    int a = 1, b = 2;
    std::atomic<int*> slot{&a};
    EXPECT_EQ(VnetAtomicExchangePointer(slot, &b), &a);
    EXPECT_EQ(slot.load(), &b);

    VNET::LocalDiscoveryCredential credential;
    credential.key = 0x01020304;
    credential.version = 5;
    credential.subversion = 6;
    // Left uninitialised on purpose: the zeros expected in bytes 4 to 35 must come from WriteTo.
    // The numbers are stored high byte first, so the version's low byte is at 39.
    uint8_t block[VNET::LocalDiscoveryCredential::kSize];
    credential.WriteTo(block);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[3], 4);
    EXPECT_EQ(block[39], 5);
    EXPECT_EQ(block[43], 6);
    for (int i = 4; i < 36; ++i)
        EXPECT_EQ(block[i], 0);

    sockaddr_in address;
    // The 0xAB fill shows that InitInetAddress clears the padding too. Address and port are passed
    // already in network order.
    memset(&address, 0xAB, sizeof(address));
    InitInetAddress(address, htonl(INADDR_LOOPBACK), htons(9));
    EXPECT_EQ(address.sin_family, AF_INET);
    EXPECT_EQ(address.sin_port, htons(9));
    EXPECT_EQ(address.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(address.sin_zero[0], 0);
}
}  // namespace
