// View IDs against an independent bit string (numbers as the bit stream writes a
// value's bytes, least significant first, the last byte's low bits alone), the
// reads of cut and announced forms, the text forms, and the view-ID batches of a
// server and of its clients.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "External/RakNet/BitStream.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Networking/NetworkViewIDAllocator.h"
#include "Tests/Support/LogCapture.h"

namespace
{
std::string ViewIDBits(const RakNet::BitStream& stream)
{
    std::string bits;
    for (size_t i = 0; i < stream.GetNumberOfBitsUsed(); ++i)
        bits += ((stream.GetData()[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
    return bits;
}

// A byte's bits, most significant first.
std::string ViewIDByteBits(uint32_t byte, unsigned width)
{
    std::string bits;
    for (unsigned i = width; i-- > 0;)
        bits += ((byte >> i) & 1) ? '1' : '0';
    return bits;
}

// The low n bits of a value as the stream writes them: whole bytes from the least
// significant one, then the low bits of the next.
std::string ViewIDLowBits(uint32_t value, unsigned n)
{
    std::string bits;
    unsigned byte = 0;
    for (; n >= 8; n -= 8, ++byte)
        bits += ViewIDByteBits((value >> (8 * byte)) & 0xFF, 8);
    if (n > 0)
        bits += ViewIDByteBits((value >> (8 * byte)) & ((1u << n) - 1), n);
    return bits;
}

RakNet::BitStream ViewIDStreamOfBits(const std::string& bits)
{
    RakNet::BitStream stream;
    for (char bit : bits)
        stream.WriteBit(bit == '1');
    return stream;
}

NetworkViewID ViewIDScene(uint32_t id, uint32_t prefix)
{
    NetworkViewID view;
    view.SetSceneID(id);
    view.ReplaceLevelPrefix(prefix);
    return view;
}

NetworkViewID ViewIDAllocated(uint32_t id)
{
    NetworkViewID view;
    view.SetAllocatedID(id);
    return view;
}
}  // namespace

TEST(NetworkViewIDTests, EachIDTakesItsFormAndReadsBack)
{
    struct Case
    {
        const char* what;
        NetworkViewID id;
        std::string bits;
    };
    const Case cases[] = {
        {"allocated 1", ViewIDAllocated(1), "01" + ViewIDLowBits(1, 14)},
        {"allocated 16,383", ViewIDAllocated(16383), "01" + ViewIDLowBits(16383, 14)},
        {"allocated 16,384", ViewIDAllocated(16384), "101" + ViewIDLowBits(16384, 29)},
        {"allocated 0x1FFFFFFF", ViewIDAllocated(0x1FFFFFFF), "101" + ViewIDLowBits(0x1FFFFFFF, 29)},
        {"scene 1,023 prefix 15", ViewIDScene(1023, 15), "00" + ViewIDLowBits(15, 4) + ViewIDLowBits(1023, 10)},
        {"scene 1,023 prefix 16", ViewIDScene(1023, 16), "100" + ViewIDLowBits(16, 15) + ViewIDLowBits(1023, 14)},
        {"scene 1,024 prefix 0", ViewIDScene(1024, 0), "100" + ViewIDLowBits(0, 15) + ViewIDLowBits(1024, 14)},
        {"scene 16,383 prefix 32,767", ViewIDScene(16383, 32767), "100" + ViewIDLowBits(32767, 15) + ViewIDLowBits(16383, 14)},
    };
    for (const Case& c : cases)
    {
        RakNet::BitStream stream;
        ASSERT_TRUE(c.id.Write(stream)) << c.what;
        EXPECT_EQ(ViewIDBits(stream), c.bits) << c.what;
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.id.GetWireBits()) << c.what;
        NetworkViewID read(9, 9, 9);
        ASSERT_TRUE(read.Read(stream)) << c.what;
        EXPECT_EQ(read, c.id) << c.what;
        EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u) << c.what;
    }
    // The short allocated form at a known value: 300 is 0x012C, so its low byte
    // 0x2C goes first and then the six low bits of 0x01.
    RakNet::BitStream stream;
    ViewIDAllocated(300).Write(stream);
    EXPECT_EQ(ViewIDBits(stream), "01" "00101100" "000001");
}

TEST(NetworkViewIDTests, IDsTheFormCannotHoldAreRefusedAndNothingIsWritten)
{
    LogCapture log;
    for (const NetworkViewID& id : {ViewIDAllocated(0x20000000), ViewIDScene(16384, 0), ViewIDScene(5, 32768)})
    {
        RakNet::BitStream stream;
        EXPECT_FALSE(id.Write(stream)) << id.ToString();
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 0u) << id.ToString();
    }
    EXPECT_EQ(log.Errors().size(), 3u);
}

TEST(NetworkViewIDTests, CutAndAnnouncedFormsReadAsTheyShould)
{
    struct Case
    {
        const char* what;
        std::string bits;
        bool read;
        NetworkViewID value;
        size_t consumed;
    };
    const Case cases[] = {
        // Fewer than 16 bits: nothing is read.
        {"15 bits", std::string(15, '0'), false, NetworkViewID(), 0},
        // The long form needs 30 more bits after its first two.
        {"16 bits beginning 1, 0", "10" + std::string(14, '1'), false, NetworkViewID(), 2},
        {"31 bits of the long form", "101" + std::string(28, '1'), false, NetworkViewID(), 2},
        // The 64-bit announcement: its kind alone, no numbers.
        {"64-bit allocated", "111" + std::string(61, '1'), true, NetworkViewID(0, 0, NetworkViewID::kAllocatedID), 3},
        {"64-bit scene", "110" + std::string(61, '1'), true, NetworkViewID(0, 0, NetworkViewID::kSceneID), 3},
        {"64-bit cut", "11" + std::string(60, '1'), false, NetworkViewID(), 2},
    };
    for (const Case& c : cases)
    {
        RakNet::BitStream stream = ViewIDStreamOfBits(c.bits);
        NetworkViewID value(7, 7, 7);
        EXPECT_EQ(value.Read(stream), c.read) << c.what;
        EXPECT_EQ(value, c.value) << c.what;
        EXPECT_EQ(stream.GetReadOffset(), c.consumed) << c.what;
    }
}

TEST(NetworkViewIDTests, TextFormsAndOrder)
{
    EXPECT_EQ(ViewIDScene(12, 3).ToString(), "SceneID: 12 Level Prefix: 3");
    EXPECT_EQ(ViewIDAllocated(77).ToString(), "AllocatedID: 77");
    // Any type other than 1 reads as allocated.
    EXPECT_EQ(NetworkViewID(4, 5, 2).ToString(), "AllocatedID: 5");
    EXPECT_EQ(NetworkViewID().ToString(), "AllocatedID: 0");
    // By number, then prefix, then type, unsigned.
    EXPECT_LT(NetworkViewID(9, 1, 1), NetworkViewID(0, 2, 0));
    EXPECT_LT(NetworkViewID(1, 2, 1), NetworkViewID(2, 2, 0));
    EXPECT_LT(NetworkViewID(2, 2, 0), NetworkViewID(2, 2, 1));
    EXPECT_LT(NetworkViewID(0, 1, 0), NetworkViewID(0, 0x80000000u, 0));
    EXPECT_NE(NetworkViewID(1, 2, 0), NetworkViewID(1, 2, 1));
}

TEST(NetworkViewIDTests, AServerHandsOutItsFirstBatchFromOneAndTakesMoreAsItRunsLow)
{
    NetworkViewIDAllocator allocator;
    allocator.Clear(50, 100, 0, -1);
    allocator.FeedAvailableBatchOnServer(uint32_t(allocator.AllocateBatch(0)));
    // 49 free, minimum 100: two more batches lift it to 149.
    EXPECT_EQ(allocator.GetAvailableCount(), 49);
    EXPECT_EQ(allocator.ShouldRequestMoreBatches(), 2);
    for (int i = 0; i < 2; ++i)
        allocator.FeedAvailableBatchOnServer(uint32_t(allocator.AllocateBatch(0)));
    EXPECT_EQ(allocator.AllocateViewID(), ViewIDAllocated(1));
    for (int i = 2; i < 50; ++i)
        EXPECT_EQ(allocator.AllocateViewID(), ViewIDAllocated(uint32_t(i)));
    // Batch 1 follows batch 0 when no client took it.
    EXPECT_EQ(allocator.AllocateViewID(), ViewIDAllocated(50));
    EXPECT_EQ(allocator.FindOwner(ViewIDAllocated(120)), 0);
    // Beyond every batch handed out.
    EXPECT_EQ(allocator.FindOwner(ViewIDAllocated(150)), -1);
    // ViewIDScene IDs are the server's.
    EXPECT_EQ(allocator.FindOwner(ViewIDScene(3, 0)), 0);
}

TEST(NetworkViewIDTests, AClientCountsItsOutstandingRequestAsAWholeBatch)
{
    NetworkViewIDAllocator allocator;
    // The welcome's two batches, as a server with other players might hand them.
    allocator.Clear(50, 100, 0, 3);
    ASSERT_TRUE(allocator.FeedAvailableBatchOnClient(4));
    ASSERT_TRUE(allocator.FeedAvailableBatchOnClient(7));
    EXPECT_EQ(allocator.ShouldRequestMoreBatches(), 0);
    EXPECT_EQ(allocator.AllocateViewID(), ViewIDAllocated(200));
    // 99 free: one batch is asked for...
    EXPECT_EQ(allocator.ShouldRequestMoreBatches(), 1);
    allocator.AddRequestedBatches(1);
    // ...and while it is outstanding it counts as 50 free IDs.
    for (int i = 0; i < 40; ++i)
    {
        allocator.AllocateViewID();
        EXPECT_EQ(allocator.ShouldRequestMoreBatches(), 0) << i;
    }
    allocator.ReceivedRequestedBatch();
    ASSERT_TRUE(allocator.FeedAvailableBatchOnClient(9));
    EXPECT_EQ(allocator.GetRequestedBatches(), 0);
    EXPECT_EQ(allocator.FindOwner(ViewIDAllocated(455)), 3);
    // Another client's ID, or one of no batch at all, reads as the server's.
    EXPECT_EQ(allocator.FindOwner(ViewIDAllocated(260)), 0);
    EXPECT_EQ(allocator.FindOwner(ViewIDAllocated(100000)), 0);
}

TEST(NetworkViewIDTests, BatchesWhoseIDsPassTheLargestAllocatedIDAreRefused)
{
    NetworkViewIDAllocator allocator;
    allocator.Clear(50, 100, 0, 1);
    // Batch 10,737,417 ends at 536,870,899; the next one would pass 0x1FFFFFFF.
    EXPECT_TRUE(allocator.IsBatchInRange(10737417));
    EXPECT_FALSE(allocator.IsBatchInRange(10737418));
    EXPECT_FALSE(allocator.FeedAvailableBatchOnClient(0xFFFFFFFFu));
    EXPECT_TRUE(allocator.GetReceivedBatches().empty());
    EXPECT_EQ(allocator.GetAvailableCount(), 0);
    // An empty allocator gives the zero ID.
    EXPECT_TRUE(allocator.AllocateViewID().IsZero());
}
