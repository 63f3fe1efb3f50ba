// The receive-side windows against replayed, duplicated, early and late IDs,
// including wrap-around of the 16- and 8-bit counters.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Transport/ReceiveWindows.h"

namespace
{
TEST(TransportReplayTest, PacketIdsAgainstTheWindow)
{
    struct Step { uint16_t id; bool accepted; uint16_t gap; };
    struct Case { const char* what; uint16_t start; std::vector<Step> steps; };
    const Case cases[] = {
        {"the confirming packet repeats the request's ID once", 100, {{100, true, 0}, {100, false, 0}, {101, true, 0}}},
        {"in order, then a gap of two", 10, {{11, true, 0}, {14, true, 2}, {12, true, 0}, {12, false, 0}, {13, true, 0}}},
        {"replays of the newest and an older one", 10, {{11, true, 0}, {11, false, 0}, {12, true, 0}, {11, false, 0}}},
        {"older than the window", 1000, {{1040, true, 39}, {1008, false, 0}, {1009, true, 0}}},
        {"wrap-around", 65534, {{65535, true, 0}, {0, true, 0}, {1, true, 0}, {65535, false, 0}}},
        // A jump moves the window, so the old newest ID is now far in the past.
        {"a jump past 32", 5, {{5005, true, 4999}, {6, false, 0}, {5004, true, 0}, {5004, false, 0}}},
        {"exactly 32 ahead leaves only the newest", 0, {{32, true, 31}, {31, true, 0}, {1, true, 0}, {0, false, 0}}},
    };
    for (const Case& c : cases)
    {
        VNET::ReplayProtector window;
        window.InitPacketId(c.start);
        for (const Step& step : c.steps)
        {
            const VNET::ReplayProtector::Result result = window.Check(step.id);
            EXPECT_EQ(result.accepted, step.accepted) << c.what << ": " << step.id;
            if (result.accepted)
            {
                EXPECT_EQ(result.gap, step.gap) << c.what << ": " << step.id;
            }
        }
    }

    VNET::ReplayProtector fresh;
    EXPECT_TRUE(fresh.Check(7).accepted);  // uninitialised: everything passes
    EXPECT_TRUE(fresh.Check(7).accepted);
}

using V = VNET::ReliableVerdict;

TEST(TransportReliableWindowTest, ShortWindowFromTheStart)
{
    struct Case { const char* what; uint32_t width; std::vector<uint16_t> ids; std::vector<V> verdicts; };
    const Case cases[] = {
        {"33 first is too new", 32, {33, 32}, {V::kTooNew, V::kAccepted}},
        {"65 first on a long window", 64, {65, 64}, {V::kTooNew, V::kAccepted}},
        {"two copies deliver once", 32, {1, 1, 2}, {V::kAccepted, V::kDuplicate, V::kAccepted}},
        {"late but inside", 32, {1, 3, 2, 2}, {V::kAccepted, V::kAccepted, V::kAccepted, V::kDuplicate}},
        // 34 moves the window a full width; 3 to 33 are still inside it, 2 is not;
        // once 3 is in, 35 may push it out, but 36 would push out the missing 4.
        {"older than the window", 32, {1, 2, 34, 2, 3, 35, 36}, {V::kAccepted, V::kAccepted, V::kAccepted, V::kTooOld, V::kAccepted, V::kAccepted, V::kUnacknowledgedOld}},
        {"zero after the first is too old", 32, {32, 0}, {V::kAccepted, V::kTooOld}},
    };
    for (const Case& c : cases)
    {
        VNET::ReliableReceiveWindow window(c.width);
        ASSERT_EQ(c.ids.size(), c.verdicts.size());
        for (size_t i = 0; i < c.ids.size(); ++i)
        {
            uint8_t owed = 0;
            EXPECT_EQ(window.Receive(c.ids[i], owed), c.verdicts[i]) << c.what << ": " << c.ids[i];
        }
    }

    VNET::ReliableReceiveWindow window(32);
    uint8_t owed = 0;
    ASSERT_EQ(window.Receive(32, owed), V::kAccepted);
    EXPECT_EQ(window.Mask(), 1u);
    EXPECT_EQ(owed, 3);
}

TEST(TransportReliableWindowTest, HoleBlocksTheWindowUntilFilledAndIdsWrap)
{
    VNET::ReliableReceiveWindow window(32);
    uint8_t owed = 0;
    for (uint16_t id = 1; id <= 40; ++id)
        if (id != 5)
            window.Receive(id, owed);
    // 5 is the hole: 37 is the first that would push it out, so 37..40 waited.
    EXPECT_EQ(window.Newest(), 36);
    EXPECT_EQ(window.Receive(37, owed), V::kUnacknowledgedOld);
    EXPECT_EQ(window.Receive(5, owed), V::kAccepted);
    EXPECT_EQ(window.Receive(37, owed), V::kAccepted);

    VNET::ReliableReceiveWindow wrapping(64);
    uint16_t id = 0;
    for (int i = 0; i < 70000; ++i)
        ASSERT_EQ(wrapping.Receive(++id, owed), V::kAccepted) << i;
    EXPECT_EQ(wrapping.Mask(), ~uint64_t(0));
}

TEST(TransportReorderRingTest, EarlyMessagesWaitForTheMissingOne)
{
    int events[300];
    VNET::ReorderRing ring;
    ring.Init();
    auto drain = [&] {
        std::vector<int> out;
        while (void* event = ring.PopReady())
            out.push_back(int(static_cast<int*>(event) - events));
        return out;
    };
    ASSERT_TRUE(ring.Insert(4, &events[4]));
    EXPECT_EQ(drain(), (std::vector<int>{4}));
    ASSERT_TRUE(ring.Insert(6, &events[6]));
    EXPECT_TRUE(drain().empty());
    EXPECT_FALSE(ring.Insert(6, &events[6]));           // slot taken
    EXPECT_FALSE(ring.Insert(5 + 64, &events[69]));     // 64 ahead
    ASSERT_TRUE(ring.Insert(5, &events[5]));
    EXPECT_EQ(drain(), (std::vector<int>{5, 6}));
    EXPECT_FALSE(ring.Insert(6, &events[6]));           // already delivered: 255 ahead

    // Through the wrap of the 8-bit number, and past 0, in order.
    VNET::ReorderRing wrap;
    wrap.Init();
    std::vector<int> delivered;
    for (int n = 1; n < 300; n += 2)
    {
        // Pairs arrive swapped: n + 1 before n.
        ASSERT_TRUE(wrap.Insert(uint8_t(n + 1), &events[(n + 1) % 300])) << n;
        if (n == 1)
            continue;  // the very first arrival fixes the expected number at 2
        ASSERT_TRUE(wrap.Insert(uint8_t(n), &events[n % 300])) << n;
        while (void* event = wrap.PopReady())
            delivered.push_back(int(static_cast<int*>(event) - events));
    }
    ASSERT_FALSE(delivered.empty());
    for (size_t i = 0; i < delivered.size(); ++i)
        EXPECT_EQ(delivered[i], int(2 + i) % 300) << i;
}
}  // namespace
