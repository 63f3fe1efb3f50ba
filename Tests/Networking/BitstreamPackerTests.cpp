// The state packer: values written in full against an independent bit string
// (big-endian numbers, one bit per bool, view IDs in their own form), delta mode
// against a previous state (a bit per unchanged value, floats within their
// maximum delta of the value last sent), strings cut at 4,095 bytes, and reads
// that run out of data.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "External/RakNet/BitStream.h"
#include "Runtime/Networking/BitstreamPacker.h"

namespace
{
// Bits come out most significant first, the order the expected strings are spelled in. Bit 9, for
// example, is byte 1 shifted right by 6. Unused bits of the last byte are left out, so the
// string's length is the exact bit count.
std::string PackerBits(const RakNet::BitStream& stream)
{
    std::string bits;
    for (size_t i = 0; i < stream.GetNumberOfBitsUsed(); ++i)
        bits += ((stream.GetData()[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
    return bits;
}

std::string PackerBinary(uint64_t value, unsigned width)
{
    std::string bits;
    // The test looks at i before lowering it, so the body runs from width - 1 down to 0 and the
    // unsigned counter does not wrap inside it. A width of 16 with 0xFFFE gives fifteen ones and a
    // zero.
    for (unsigned i = width; i-- > 0;)
        bits += ((value >> i) & 1) ? '1' : '0';
    return bits;
}

uint32_t PackerFloatBits(float value)
{
    uint32_t bits;
    // Copying the bytes gives the float's bit pattern without a cast between pointer types, which
    // the aliasing rules forbid.
    std::memcpy(&bits, &value, 4);
    return bits;
}

// One message of a sender in delta mode: the state it sends against its record.
struct PackerDeltaSender
{
    // The state built by the last Send, and the previous state of the next one. It is empty before
    // the first message.
    std::vector<uint8_t> record;
    RakNet::BitStream stream;
    bool changed = false;
    template<class Body>
    void Send(Body body)
    {
        // The new state needs its own buffer, because the packer still compares against the old
        // record while the body runs. The swap comes only after the body is done.
        std::vector<uint8_t> next;
        // Without the reset the messages would pile up in one stream, and the bit counts the tests
        // compare would cover more than the last message.
        stream.Reset();
        BitstreamPacker packer(stream, &next, record.data(), record.size(), false);
        body(packer);
        changed = packer.HasChanged();
        record.swap(next);
    }
};

// The receiving side, preparing its new record as a network view does.
struct PackerDeltaReceiver
{
    std::vector<uint8_t> record;
    bool noErrors = true;
    template<class Body>
    void Receive(RakNet::BitStream& stream, Body body)
    {
        // Starts at the old record's size, filled with zeros; for the first message both are
        // empty. The old record stays intact until the swap, since unchanged values are taken from
        // it.
        std::vector<uint8_t> next(record.size(), 0);
        BitstreamPacker packer(stream, &next, record.data(), record.size(), true);
        body(packer);
        noErrors = packer.HasNoErrors();
        record.swap(next);
    }
};
}  // namespace

TEST(BitstreamPackerTests, ValuesWrittenInFullAreBigEndianAndBoolsOneBit)
{
    RakNet::BitStream stream;
    BitstreamPacker packer(stream, false);
    uint32_t number = 0x01020304;
    int16_t small = -2;
    uint8_t byte = 0xA5;
    bool flag = true;
    float real = 1.5f;
    Vector3f vector(1, -2, 0.25f);
    NetworkViewID id;
    id.SetAllocatedID(3);
    packer.Serialize(number);
    packer.Serialize(small);
    packer.Serialize(byte);
    packer.Serialize(flag);
    // With no previous state there is nothing to be close to, so the maximum delta has no effect
    // and all 32 bits go out.
    packer.Serialize(real, 0.1f);
    packer.Serialize(vector, 0.1f);
    packer.Serialize(id);
    EXPECT_TRUE(packer.HasChanged());
    // The bool at bit 56 pushes what follows off the byte boundaries, so the string also shows
    // that no padding is put in. The view ID takes the last 16 bits: 01, the number 3 in eight
    // bits, then six zeros. The total is 201 bits.
    const std::string expected = PackerBinary(0x01020304, 32) + PackerBinary(0xFFFE, 16) + PackerBinary(0xA5, 8) + "1" + PackerBinary(PackerFloatBits(1.5f), 32) + PackerBinary(PackerFloatBits(1), 32) +
                                 PackerBinary(PackerFloatBits(-2), 32) + PackerBinary(PackerFloatBits(0.25f), 32) + "01" + "00000011" + "000000";
    EXPECT_EQ(PackerBits(stream), expected);

    BitstreamPacker reader(stream, true);
    uint32_t number2 = 0;
    int16_t small2 = 0;
    uint8_t byte2 = 0;
    bool flag2 = false;
    float real2 = 0;
    Vector3f vector2(0, 0, 0);
    NetworkViewID id2;
    reader.Serialize(number2);
    reader.Serialize(small2);
    reader.Serialize(byte2);
    reader.Serialize(flag2);
    reader.Serialize(real2, 0.1f);
    reader.Serialize(vector2, 0.1f);
    reader.Serialize(id2);
    EXPECT_TRUE(reader.HasNoErrors());
    EXPECT_EQ(number2, number);
    EXPECT_EQ(small2, small);
    EXPECT_EQ(byte2, byte);
    EXPECT_EQ(flag2, flag);
    EXPECT_EQ(real2, real);
    EXPECT_EQ(vector2, vector);
    EXPECT_EQ(id2, id);
    // Past the end a read leaves the variable as it was and reports it.
    uint32_t untouched = 77;
    // The reads above used up all 201 bits, so this one finds nothing left.
    reader.Serialize(untouched);
    EXPECT_EQ(untouched, 77u);
    EXPECT_FALSE(reader.HasNoErrors());
}

TEST(BitstreamPackerTests, DeltaAgainstAnEmptyStateSendsZeroesAsUnchangedBits)
{
    PackerDeltaSender sender;
    sender.Send([](BitstreamPacker& packer) {
        uint32_t zero = 0;
        int16_t small = 0;
        float real = 0;
        Quaternionf rotation(0, 0, 0, 0);
        packer.Serialize(zero);
        packer.Serialize(small);
        packer.Serialize(real, 0.0f);
        packer.Serialize(rotation, 0.0f);
    });
    // One bit each: the number, the short, the float, four quaternion floats.
    EXPECT_EQ(PackerBits(sender.stream), "0000000");
    EXPECT_FALSE(sender.changed);
    PackerDeltaReceiver receiver;
    // The variables start at 9, so the zeros expected below can only have been stored by the
    // packer. The receiver's record is empty too, and a value missing there counts as zero on both
    // sides.
    uint32_t zero = 9;
    int16_t small = 9;
    float real = 9;
    Quaternionf rotation(9, 9, 9, 9);
    receiver.Receive(sender.stream, [&](BitstreamPacker& packer) {
        packer.Serialize(zero);
        packer.Serialize(small);
        packer.Serialize(real, 0.0f);
        packer.Serialize(rotation, 0.0f);
    });
    EXPECT_EQ(zero, 0u);
    EXPECT_EQ(small, 0);
    EXPECT_EQ(real, 0.0f);
    // A quaternion past the end of the previous state reads as four zeros.
    EXPECT_EQ(rotation, Quaternionf(0, 0, 0, 0));
    EXPECT_TRUE(receiver.noErrors);
}

TEST(BitstreamPackerTests, ASlowlyMovingFloatIsSentEveryThirdMessageWithItsAccumulatedValue)
{
    PackerDeltaSender sender;
    PackerDeltaReceiver receiver;
    float value = 1.0f;
    std::vector<int> sent;
    float received = 0;
    for (int message = 0; message < 10; ++message)
    {
        // A step of 0.000004 is below the delta of 0.00001, and so are two (0.000008), but three
        // make 0.000012 and force a send. This works only if the record keeps the value last sent:
        // if it took over the current value in silent messages, the difference would stay at one
        // step and nothing would go out after message 0.
        const float now = 1.0f + 0.000004f * float(message);
        value = now;
        sender.Send([&](BitstreamPacker& packer) { packer.Serialize(value, 0.00001f); });
        if (sender.changed)
        {
            sent.push_back(message);
            // One bit for "changed" and the 32 bits of the float.
            EXPECT_EQ(sender.stream.GetNumberOfBitsUsed(), 33u) << message;
        }
        else
            EXPECT_EQ(PackerBits(sender.stream), "0") << message;
        receiver.Receive(sender.stream, [&](BitstreamPacker& packer) { packer.Serialize(received, 0.00001f); });
        // The receiver holds the value last sent, never further than the delta.
        EXPECT_LE(std::fabs(received - now), 0.00001f) << message;
    }
    EXPECT_EQ(sent, (std::vector<int> {0, 3, 6, 9}));
    // Message 9 was sent in full, so the comparison can be exact.
    EXPECT_EQ(received, 1.0f + 0.000004f * 9);
}

TEST(BitstreamPackerTests, NotANumberIsAlwaysSentAndBoolsCostOneBitInEveryMode)
{
    PackerDeltaSender sender;
    for (int message = 0; message < 3; ++message)
    {
        // Comparisons with NaN are false, so a plain "further than the delta" test would take it
        // for unchanged. It has to go out even when the record already holds a NaN and the delta
        // is as wide as 1000.
        float value = std::numeric_limits<float>::quiet_NaN();
        bool flag = message == 1;
        sender.Send([&](BitstreamPacker& packer) {
            packer.Serialize(value, 1000.0f);
            packer.Serialize(flag);
        });
        // A changed bit, 32 float bits and one bit for the bool, which costs the same in message
        // 1, where it flips, as in message 0.
        EXPECT_EQ(sender.stream.GetNumberOfBitsUsed(), 34u) << message;
        EXPECT_TRUE(sender.changed) << message;
    }
    // A bool that stays is one bit and no change.
    bool flag = false;
    sender.Send([&](BitstreamPacker& packer) { packer.Serialize(flag); });
    // The record left by the loop began with a float, so the first send only replaces it with one
    // holding the bool alone. The second compares like with like, and it is the one checked.
    sender.Send([&](BitstreamPacker& packer) { packer.Serialize(flag); });
    EXPECT_EQ(PackerBits(sender.stream), "0");
    EXPECT_FALSE(sender.changed);
    RakNet::BitStream full;
    BitstreamPacker plain(full, false);
    plain.Serialize(flag);
    EXPECT_EQ(PackerBits(full), "0");
}

TEST(BitstreamPackerTests, StringsAreSentWhenTheyChangeAndCutAt4095Bytes)
{
    PackerDeltaSender sender;
    PackerDeltaReceiver receiver;
    std::string received;
    // The text is taken by value because Serialize needs a variable it may write to. Both records
    // live on between rounds, so the order of the calls matters.
    const auto round = [&](std::string text) {
        sender.Send([&](BitstreamPacker& packer) { packer.Serialize(text); });
        receiver.Receive(sender.stream, [&](BitstreamPacker& packer) { packer.Serialize(received); });
    };
    round("abc");
    EXPECT_TRUE(sender.changed);
    EXPECT_EQ(received, "abc");
    round("abc");
    EXPECT_EQ(PackerBits(sender.stream), "0");
    EXPECT_FALSE(sender.changed);
    EXPECT_EQ(received, "abc");
    // The new text is a prefix of the old one, so the difference in length alone must count as a
    // change.
    round("ab");
    EXPECT_TRUE(sender.changed);
    EXPECT_EQ(received, "ab");

    std::string longText(5000, 'x');
    for (size_t i = 0; i < longText.size(); ++i)
        longText[i] = char('a' + i % 26);
    round(longText);
    EXPECT_EQ(received, longText.substr(0, 4095));
    // The sender keeps the whole text in its record: it is not sent again.
    round(longText);
    EXPECT_FALSE(sender.changed);
    EXPECT_EQ(PackerBits(sender.stream), "0");
    // Here the two records differ: 5000 bytes at the sender, 4095 at the receiver. An unchanged
    // string is filled in from the receiver's own record, so it stays cut.
    EXPECT_EQ(received, longText.substr(0, 4095));

    RakNet::BitStream full;
    BitstreamPacker writer(full, false);
    writer.Serialize(longText);
    BitstreamPacker reader(full, true);
    std::string plain;
    reader.Serialize(plain);
    EXPECT_EQ(plain, longText.substr(0, 4095));
}

TEST(BitstreamPackerTests, AMessageCutShortInDeltaModeKeepsThePreviousValuesAfterTheCut)
{
    PackerDeltaSender sender;
    PackerDeltaReceiver receiver;
    uint32_t a = 1, b = 2, c = 3;
    float d = 4;
    NetworkViewID e(0, 5, 0);
    const auto body = [&](BitstreamPacker& packer) {
        packer.Serialize(a);
        packer.Serialize(b);
        packer.Serialize(c);
        packer.Serialize(d, 0.0f);
        packer.Serialize(e);
    };
    sender.Send(body);
    // Reads back into the variables just sent. What counts is the receiver's record, which now
    // holds 1, 2, 3, 4 and the first ID; it must be filled before the values change below.
    receiver.Receive(sender.stream, body);
    ASSERT_TRUE(receiver.noErrors);
    a = 10, b = 20, c = 30, d = 40, e = NetworkViewID(0, 50, 0);
    sender.Send(body);
    // Cut after the first number.
    RakNet::BitStream cut(sender.stream.GetData(), 5);
    // The first number takes 33 bits, a changed bit and 32 more, which need five bytes. Moving the
    // end back to 33 drops the seven spare bits, which belong to the second number.
    cut.SetWriteOffset(33);
    // These start at zero, so the 2, 3 and 4 expected below must come from the receiver's record
    // and not from the variables.
    uint32_t ra = 0, rb = 0, rc = 0;
    float rd = 0;
    NetworkViewID re;
    receiver.Receive(cut, [&](BitstreamPacker& packer) {
        packer.Serialize(ra);
        packer.Serialize(rb);
        packer.Serialize(rc);
        packer.Serialize(rd, 0.0f);
        packer.Serialize(re);
    });
    EXPECT_FALSE(receiver.noErrors);
    EXPECT_EQ(ra, 10u);
    EXPECT_EQ(rb, 2u);
    EXPECT_EQ(rc, 3u);
    EXPECT_EQ(rd, 4.0f);
    EXPECT_EQ(re, NetworkViewID(0, 5, 0));
}

TEST(BitstreamPackerTests, TheStateRecordIsTheValuesInTheirNativeBytes)
{
    RakNet::BitStream stream;
    std::vector<uint8_t> record;
    BitstreamPacker packer(stream, &record, nullptr, 0, false);
    uint32_t number = 0x11223344;
    bool flag = true;
    std::string text = "hi";
    NetworkViewID id(7, 8, 1);
    packer.Serialize(number);
    packer.Serialize(flag);
    packer.Serialize(text);
    packer.Serialize(id);
    // Little-endian and without padding: the number at 0, the bool as a whole byte at 4, the
    // string's length in four bytes at 5 and its characters at 9 with no terminator, then the ID's
    // three numbers from 11. That makes 23 bytes.
    const std::vector<uint8_t> expected = {0x44, 0x33, 0x22, 0x11, 1, 2, 0, 0, 0, 'h', 'i', 7, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(record, expected);
    // A record that starts with bytes in it is written from the front.
    std::vector<uint8_t> reused(30, 0xEE);
    RakNet::BitStream again;
    // The number equals the one in the previous state, so it is unchanged, yet its four bytes must
    // still be written to the new record, or the next comparison would meet stale bytes.
    BitstreamPacker overwrite(again, &reused, record.data(), record.size(), false);
    overwrite.Serialize(number);
    EXPECT_EQ(std::vector<uint8_t>(reused.begin(), reused.begin() + 4), std::vector<uint8_t>(expected.begin(), expected.begin() + 4));
    EXPECT_EQ(reused[4], 0xEE);
    // The vector keeps its 30 bytes, so the write position, not the size, tells how much of it is
    // state.
    EXPECT_EQ(overwrite.GetWritePosition(), 4u);
}
