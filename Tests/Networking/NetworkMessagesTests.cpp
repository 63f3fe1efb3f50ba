// The engine's messages against a decoder written from their tables (big-endian
// numbers, addresses with inverted bits, single-bit flags), and the refusals of
// what no sound peer writes.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "External/RakNet/MessageIdentifiers.h"
#include "Runtime/Networking/NetworkMessages.h"

namespace
{
// The copy outlives the stream. A last byte that is only partly filled counts as a whole one, so a
// message that ends off a byte boundary comes back with padding bits.
std::vector<uint8_t> BytesOf(const RakNet::BitStream& stream) { return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed()); }

uint32_t BigEndian32(const std::vector<uint8_t>& bytes, size_t at)
{
    return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) | bytes[at + 3];
}

// The Read functions start behind the message ID, so its 8 bits are skipped here before a reader
// gets the stream.
RakNet::BitStream AfterID(const std::vector<uint8_t>& bytes)
{
    RakNet::BitStream stream(bytes.data(), bytes.size());
    stream.IgnoreBits(8);
    return stream;
}
}  // namespace

TEST(NetworkMessagesTests, WelcomeCarriesTheBatchesTheMinimumNeeds)
{
    struct Case
    {
        int minimum;
        uint32_t batches;
    };
    // The count is the minimum divided by the batch size, rounded up: 100 fills exactly 2 batches
    // of 50, while 101 needs a third. It never drops below 1, so 0 and -7 still give one batch.
    for (const Case& c : {Case {100, 2}, Case {101, 3}, Case {1, 1}, Case {50, 1}, Case {51, 2}, Case {0, 1}, Case {-7, 1}})
        EXPECT_EQ(WelcomeBatchCount(c.minimum, kViewIDBatchSize), c.batches) << c.minimum;

    PlayerWelcome welcome;
    welcome.serverPlayerID = 0;
    welcome.newPlayerID = 3;
    welcome.batches = {1, 2};
    RakNet::BitStream stream;
    WritePlayerWelcome(stream, welcome);
    const std::vector<uint8_t> bytes = BytesOf(stream);
    // ID; version 1; server 0; new ID 3; batch size 50; count 2; batches 1 and 2.
    ASSERT_EQ(bytes.size(), 1u + 7 * 4);
    EXPECT_EQ(bytes[0], 129);
    // The version, the batch size and the batch count are not set on the welcome above; the writer
    // supplies them.
    const uint32_t expected[] = {1, 0, 3, 50, 2, 1, 2};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(BigEndian32(bytes, 1 + 4 * i), expected[i]) << i;

    RakNet::BitStream reader = AfterID(bytes);
    PlayerWelcome read;
    ASSERT_TRUE(ReadPlayerWelcome(reader, read));
    EXPECT_EQ(read.newPlayerID, 3);
    EXPECT_EQ(read.batches, welcome.batches);
}

TEST(NetworkMessagesTests, WelcomesNoSoundServerSendsAreRefused)
{
    // Builds the message by hand so that the count in the header and the batches really present
    // can disagree, which the writer would not produce. The header is the ID and five big-endian
    // numbers, 21 bytes.
    const auto welcome = [](uint32_t batchSize, uint32_t count, size_t batchesPresent) {
        std::vector<uint8_t> bytes = {129};
        for (uint32_t value : {1u, 0u, 1u, batchSize, count})
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes.push_back(uint8_t(value >> shift));
        bytes.resize(bytes.size() + 4 * batchesPresent, 0);
        return bytes;
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Loses one byte of the 25, so the count still says 1 but only 3 of that batch's 4 bytes are
    // there.
    std::vector<uint8_t> cut = welcome(50, 1, 1);
    cut.pop_back();
    // The largest count claims about 16 GiB of batches with 8 bytes behind it, so it has to be
    // held against what is left in the stream. The short header ends halfway through the server
    // ID.
    const Case cases[] = {
        {"batch size 0", welcome(0, 1, 1)},
        {"count 2^32 - 1", welcome(50, 0xFFFFFFFFu, 2)},
        {"count beyond the batches present", welcome(50, 3, 2)},
        {"last batch cut short", cut},
        {"header cut short", {129, 0, 0, 0, 1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        RakNet::BitStream reader = AfterID(c.bytes);
        PlayerWelcome read;
        // A marker no case contains. A reader that stored fields as it went would leave the 1 from
        // the header here, so the checks below prove that a refused message changes nothing.
        read.newPlayerID = 77;
        EXPECT_FALSE(ReadPlayerWelcome(reader, read)) << c.what;
        EXPECT_EQ(read.newPlayerID, 77) << c.what;
        EXPECT_TRUE(read.batches.empty()) << c.what;
    }
}

TEST(NetworkMessagesTests, DispatchIDsSkipTheTimestampOnlyWhenAMessageFollows)
{
    // The timestamp ID at 0, eight bytes of time at 1 to 8, and the real message ID at 9.
    std::vector<uint8_t> stamped(10, 0);
    stamped[0] = RakNet::ID_TIMESTAMP;
    stamped[9] = ID_VIEW_STATE;
    EXPECT_EQ(GetDispatchID(stamped.data(), 10), ID_VIEW_STATE);
    // Byte 9 exists in the vector but lies outside the stated length, so the length decides.
    // Without a following ID the timestamp's own ID is the answer, and an empty message gives -1.
    EXPECT_EQ(GetDispatchID(stamped.data(), 9), RakNet::ID_TIMESTAMP);
    EXPECT_EQ(GetDispatchID(stamped.data(), 1), RakNet::ID_TIMESTAMP);
    EXPECT_EQ(GetDispatchID(stamped.data(), 0), -1);

    // ID_RELAYED: the inner ID after the 6-byte address, or after a timestamp there.
    std::vector<uint8_t> relayed = {ID_RELAYED, 1, 2, 3, 4, 5, 6, ID_JOIN_REQUEST};
    int inner = 0;
    ASSERT_TRUE(GetRelayedInnerID(relayed.data(), unsigned(relayed.size()), inner));
    EXPECT_EQ(inner, ID_JOIN_REQUEST);
    EXPECT_FALSE(GetRelayedInnerID(relayed.data(), 7, inner));
    // The inner timestamp sits at 7 and its time at 8 to 15, which puts the inner ID at 16 and
    // makes 17 the shortest valid length. At 16 the call fails, where GetDispatchID would fall
    // back to the timestamp's ID.
    relayed[7] = RakNet::ID_TIMESTAMP;
    relayed.resize(17, 0);
    relayed[16] = ID_VIEW_STATE_FULL;
    ASSERT_TRUE(GetRelayedInnerID(relayed.data(), 17, inner));
    EXPECT_EQ(inner, ID_VIEW_STATE_FULL);
    EXPECT_FALSE(GetRelayedInnerID(relayed.data(), 16, inner));
}

TEST(NetworkMessagesTests, RelayJoinRequestKeepsItsFormAndRefusesHostileLengths)
{
    RelayJoinRequest request;
    request.server.SetFromString("10.1.2.3", 25000);
    request.password = "pw";
    request.useNat = true;
    RakNet::BitStream stream;
    WriteRelayJoinRequest(stream, request);
    const std::vector<uint8_t> bytes = BytesOf(stream);
    ASSERT_GE(bytes.size(), 11u);
    EXPECT_EQ(bytes[0], 132);
    EXPECT_EQ(BigEndian32(bytes, 1), 1u);
    // 10.1.2.3 with every bit inverted, then port 25000.
    EXPECT_EQ(bytes[5], uint8_t(~10));
    // The cast is needed because ~ works on int: ~1 is -2, while the byte on the wire is 254.
    EXPECT_EQ(bytes[6], uint8_t(~1));
    EXPECT_EQ(bytes[7], uint8_t(~2));
    EXPECT_EQ(bytes[8], uint8_t(~3));
    // The port is not inverted: 25000 is 0x61A8, sent as 0x61 and then 0xA8.
    EXPECT_EQ((bytes[9] << 8) | bytes[10], 25000);
    // Then the password bit set, and from there on unaligned.
    EXPECT_EQ(bytes[11] & 0x80, 0x80);

    RakNet::BitStream reader = AfterID(bytes);
    RelayJoinRequest read;
    ASSERT_TRUE(ReadRelayJoinRequest(reader, read));
    EXPECT_EQ(read.server, request.server);
    EXPECT_EQ(read.password, "pw");
    EXPECT_TRUE(read.useNat);
    EXPECT_EQ(read.version, 1);

    // A password length beyond the message.
    RakNet::BitStream hostile;
    hostile.Write(uint8_t(ID_RELAY_JOIN_REQUEST));
    hostile.Write(int32_t(1));
    WriteSystemAddress(hostile, request.server);
    // This one bit announces a password and shifts everything after it, so the length below starts
    // at bit 89.
    hostile.Write(true);
    // Claims nearly 4 GiB of password with only four more bytes behind it.
    hostile.Write(uint32_t(0xFFFFFFF0u));
    hostile.Write(uint32_t(0));
    RakNet::BitStream hostileReader = AfterID(BytesOf(hostile));
    RelayJoinRequest untouched;
    EXPECT_FALSE(ReadRelayJoinRequest(hostileReader, untouched));
    EXPECT_TRUE(untouched.password.empty());
}
