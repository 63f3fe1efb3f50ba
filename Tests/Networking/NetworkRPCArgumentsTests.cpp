// Remote procedure call arguments: the bits an encoder writes, read back by a
// decoder of this test written from the argument table (a bit per bool,
// big-endian 32-bit numbers and floats, the view ID's form, an array's count
// and then its elements as little-endian memory), and the reader's refusals of
// what no sound peer sends, before it allocates anything.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "External/RakNet/BitStream.h"
#include "Runtime/Networking/BitstreamPacker.h"
#include "Runtime/Networking/ForwardLinearAllocator.h"
#include "Runtime/Networking/NetworkMessageInfo.h"
#include "Runtime/Networking/NetworkRPCArguments.h"

namespace
{
// Reads the stream's bits as the table lays them out.
class ArgumentsTableDecoder
{
public:
    // Keeps a pointer into the stream's own buffer, so the stream must outlive the decoder and
    // must not be written to meanwhile. The stream's read position is not moved.
    explicit ArgumentsTableDecoder(const RakNet::BitStream& stream) : m_Data(stream.GetData()), m_Bits(stream.GetNumberOfBitsUsed()) {}
    // Takes bits from the most significant end of each byte, which makes a 32-bit number
    // big-endian even when it starts in mid-byte. The width may be at most 32, and the caller must
    // stay within the stream: m_Bits serves only Left().
    uint32_t Take(unsigned width)
    {
        uint32_t value = 0;
        for (unsigned i = 0; i < width; ++i, ++m_At)
            value = (value << 1) | ((m_Data[m_At / 8] >> (7 - m_At % 8)) & 1);
        return value;
    }
    float Float()
    {
        const uint32_t bits = Take(32);
        float value;
        // Copies the bit pattern; a cast would convert the number instead.
        std::memcpy(&value, &bits, 4);
        return value;
    }
    // The low n bits of a number, its bytes least significant first.
    uint32_t Low(unsigned n)
    {
        // For 20000 (0x4E20) in 29 bits the widths are 8, 8, 8 and 5: 0x20 goes to the bottom,
        // 0x4E is shifted up by 8, and the rest is zero. The short last group holds the low bits
        // of the top byte.
        uint32_t value = 0;
        for (unsigned shift = 0; n > 0; shift += 8)
        {
            const unsigned width = n >= 8 ? 8 : n;
            value |= Take(width) << shift;
            n -= width;
        }
        return value;
    }
    size_t Left() const { return m_Bits - m_At; }

private:
    const uint8_t* m_Data;
    size_t m_Bits;
    size_t m_At = 0;
};

// Plain memory in place of managed strings and arrays.
struct ArgumentsPlainFactory : RPCArgumentFactory
{
    std::vector<std::string> strings;
    std::vector<std::vector<uint8_t>> arrays;
    std::vector<uint32_t> counts;
    // Null strings and array requests are counted so that a test can tell what the reader asked
    // for, even when the read as a whole fails.
    int nullStrings = 0;
    int arraysAsked = 0;
    void* NewString(const std::string* text) override
    {
        // A null text stands for a string that could not be decoded, and the argument then becomes
        // null too.
        if (text == nullptr)
        {
            ++nullStrings;
            return nullptr;
        }
        // The pointer handed out points into the vector, so it holds only while the vector does
        // not grow past its reserved room.
        strings.push_back(*text);
        return &strings.back();
    }
    void* NewArray(RPCArgumentKind element, uint32_t count, uint8_t*& elements) override
    {
        ++arraysAsked;
        // The extra byte gives an array of zero elements a real address as well. Widening the
        // count first keeps the product from wrapping at 32 bits where size_t is wider.
        arrays.emplace_back(size_t(count) * RPCArgumentSize(element) + 1);
        counts.push_back(count);
        // Two different pointers leave this method: elements is where the reader puts the data,
        // and the returned one, the address of the count, stands for the array object itself.
        elements = arrays.back().data();
        return &counts.back();
    }
    ArgumentsPlainFactory()
    {
        // Room for 16 entries, so that earlier results stay where they are; a 17th string or array
        // would move them and leave the argument pointers dangling.
        strings.reserve(16);
        arrays.reserve(16);
        counts.reserve(16);
    }
};

// The element kind matters for kArray only, so other kinds leave it at kUnsupported.
RPCArgumentType ArgumentsKind(RPCArgumentKind kind, RPCArgumentKind element = RPCArgumentKind::kUnsupported)
{
    RPCArgumentType type;
    type.kind = kind;
    type.element = element;
    return type;
}
}  // namespace

TEST(NetworkRPCArgumentsTests, EachKindHasTheTablesBits)
{
    RakNet::BitStream stream;
    BitstreamPacker packer(stream, false);
    uint8_t flag = 1;
    int32_t number = -5;
    float real = 2.5f;
    int32_t player = 3;
    NetworkViewID id(0, 20000, 0);
    Vector3f vector(1, 2, 3);
    Quaternionf rotation(0, 0, 0.5f, 1);
    // The middle element has four different bytes, so a wrong byte order cannot pass unnoticed.
    int32_t elements[] = {1, 0x0A0B0C0D, -1};
    WriteRPCValue(packer, RPCArgumentKind::kBool, &flag);
    WriteRPCValue(packer, RPCArgumentKind::kInt, &number);
    WriteRPCValue(packer, RPCArgumentKind::kFloat, &real);
    WriteRPCValue(packer, RPCArgumentKind::kNetworkPlayer, &player);
    WriteRPCValue(packer, RPCArgumentKind::kNetworkViewID, &id);
    WriteRPCValue(packer, RPCArgumentKind::kVector3, &vector);
    WriteRPCValue(packer, RPCArgumentKind::kQuaternion, &rotation);
    WriteRPCArray(packer, RPCArgumentKind::kInt, elements, 3);

    ArgumentsTableDecoder decoder(stream);
    // The bool is a single bit, so each later value starts one bit off a byte boundary.
    EXPECT_EQ(decoder.Take(1), 1u);
    EXPECT_EQ(int32_t(decoder.Take(32)), -5);
    EXPECT_EQ(decoder.Float(), 2.5f);
    EXPECT_EQ(decoder.Take(32), 3u);
    // 20,000 needs the long allocated form.
    EXPECT_EQ(decoder.Take(3), 0b101u);
    EXPECT_EQ(decoder.Low(29), 20000u);
    for (float expected : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.5f, 1.0f})
        EXPECT_EQ(decoder.Float(), expected);
    // The count is big-endian, unlike the elements that follow it.
    EXPECT_EQ(decoder.Take(32), 3u);
    // The elements in little-endian order.
    const uint8_t expectedBytes[] = {1, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF};
    for (uint8_t byte : expectedBytes)
        EXPECT_EQ(decoder.Take(8), byte);
    // All 481 bits are accounted for: nothing is padded between the values or at the end.
    EXPECT_EQ(decoder.Left(), 0u);
}

TEST(NetworkRPCArgumentsTests, TheReaderGivesEveryParameterItsValueAndFillsTheMessageInformation)
{
    RakNet::BitStream stream;
    BitstreamPacker packer(stream, false);
    uint8_t flag = 1;
    int32_t number = 42;
    Vector3f vector(4, 5, 6);
    float elements[] = {0.5f, -0.25f};
    WriteRPCValue(packer, RPCArgumentKind::kBool, &flag);
    WriteRPCValue(packer, RPCArgumentKind::kInt, &number);
    WriteRPCString(stream, "hello");
    WriteRPCValue(packer, RPCArgumentKind::kVector3, &vector);
    WriteRPCArray(packer, RPCArgumentKind::kFloat, elements, 2);

    // The order must match the writes above, since the stream carries no kinds. kMessageInfo comes
    // last and has nothing written for it: its value is taken from info.
    const RPCArgumentType types[] = {ArgumentsKind(RPCArgumentKind::kBool), ArgumentsKind(RPCArgumentKind::kInt), ArgumentsKind(RPCArgumentKind::kString), ArgumentsKind(RPCArgumentKind::kVector3),
                                     ArgumentsKind(RPCArgumentKind::kArray, RPCArgumentKind::kFloat), ArgumentsKind(RPCArgumentKind::kMessageInfo)};
    NetworkMessageInfo info;
    info.timestamp = 1.5;
    info.sender = 2;
    info.viewID = NetworkViewID(0, 9, 0);
    ForwardLinearAllocator values(1024, kMemNetwork);
    ArgumentsPlainFactory factory;
    void* arguments[6];
    ASSERT_TRUE(ReadRPCArguments(stream, types, 6, info, values, factory, arguments));
    EXPECT_EQ(*static_cast<uint8_t*>(arguments[0]), 1);
    EXPECT_EQ(*static_cast<int32_t*>(arguments[1]), 42);
    EXPECT_EQ(*static_cast<std::string*>(arguments[2]), "hello");
    EXPECT_EQ(*static_cast<Vector3f*>(arguments[3]), vector);
    ASSERT_EQ(factory.counts.size(), 1u);
    EXPECT_EQ(factory.counts[0], 2u);
    float decoded[2];
    // The factory holds raw bytes, so the two floats are copied out, not read through a cast
    // pointer.
    std::memcpy(decoded, factory.arrays[0].data(), 8);
    EXPECT_EQ(decoded[0], 0.5f);
    EXPECT_EQ(decoded[1], -0.25f);
    const NetworkMessageInfo& filled = *static_cast<NetworkMessageInfo*>(arguments[5]);
    EXPECT_EQ(filled.timestamp, 1.5);
    EXPECT_EQ(filled.sender, 2);
    EXPECT_EQ(filled.viewID, info.viewID);
    // Small values share the allocator's one block.
    EXPECT_EQ(values.GetBlockCount(), 1u);
}

TEST(NetworkRPCArgumentsTests, WhatNoSoundPeerSendsIsRefusedBeforeAnythingIsMade)
{
    struct Case
    {
        const char* what;
        std::vector<RPCArgumentType> types;
        std::vector<uint8_t> bytes;
        size_t bits;
    };
    // The first four bytes are the count, 0x80000000. Size checks done in 32 bits would miss it:
    // 2^31 ints are 2^33 bytes, and 2^31 bytes are 2^34 bits, both of which wrap to 0.
    const std::vector<uint8_t> claim = {0x80, 0, 0, 0, 1, 2, 3, 4};
    // Some cases fail by kind, not by length: the string array claims zero elements and is still
    // refused, and kByte is accepted as an array element but not as a parameter of its own.
    const Case cases[] = {
        {"an int array claiming 2^31 elements", {ArgumentsKind(RPCArgumentKind::kArray, RPCArgumentKind::kInt)}, claim, 64},
        {"a byte array claiming 2^31 elements", {ArgumentsKind(RPCArgumentKind::kArray, RPCArgumentKind::kByte)}, claim, 64},
        {"an array of a kind that has no element form", {ArgumentsKind(RPCArgumentKind::kArray, RPCArgumentKind::kString)}, {0, 0, 0, 0}, 32},
        {"an int cut short", {ArgumentsKind(RPCArgumentKind::kInt)}, {1, 2}, 16},
        {"a parameter kind that does not travel", {ArgumentsKind(RPCArgumentKind::kUnsupported)}, {0, 0, 0, 0}, 32},
        {"a byte alone", {ArgumentsKind(RPCArgumentKind::kByte)}, {0, 0, 0, 0}, 32},
        {"a view ID cut short", {ArgumentsKind(RPCArgumentKind::kNetworkViewID)}, {0x40}, 8},
    };
    for (const Case& c : cases)
    {
        RakNet::BitStream stream(c.bytes.data(), c.bytes.size());
        stream.SetWriteOffset(c.bits);
        ForwardLinearAllocator values(1024, kMemNetwork);
        ArgumentsPlainFactory factory;
        std::vector<void*> arguments(c.types.size());
        EXPECT_FALSE(ReadRPCArguments(stream, c.types.data(), c.types.size(), NetworkMessageInfo(), values, factory, arguments.data())) << c.what;
        // The refusal alone would not show when it happened; a count of zero proves that no array
        // was requested first.
        EXPECT_EQ(factory.arraysAsked, 0) << c.what;
    }
    // A string that does not decode becomes null; the other arguments still read.
    const uint8_t garbage[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    RakNet::BitStream stream(garbage, sizeof(garbage));
    const RPCArgumentType types[] = {ArgumentsKind(RPCArgumentKind::kString)};
    ForwardLinearAllocator values(1024, kMemNetwork);
    ArgumentsPlainFactory factory;
    // Starts as a non-null pointer, so the null found afterwards must have been stored by the
    // reader.
    void* argument = &factory;
    EXPECT_TRUE(ReadRPCArguments(stream, types, 1, NetworkMessageInfo(), values, factory, &argument));
    EXPECT_EQ(argument, nullptr);
    EXPECT_EQ(factory.nullStrings, 1);
}

TEST(NetworkRPCArgumentsTests, TheArgumentAllocatorStartsABlockWhenTheCurrentOneLacksRoom)
{
    ForwardLinearAllocator allocator(1024, kMemNetwork);
    char* first = static_cast<char*>(allocator.allocate(1, 4));
    char* second = static_cast<char*>(allocator.allocate(4, 4));
    // The first request ends at offset 1, and alignment to 4 moves the second up to offset 4.
    EXPECT_EQ(second - first, 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    // Offsets 8 to 1007 are used now, which leaves 16 of the 1024 bytes. The next request for 100
    // does not fit and opens the second block.
    allocator.allocate(1000, 4);
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    allocator.allocate(100, 4);
    EXPECT_EQ(allocator.GetBlockCount(), 2u);
    // A request larger than a block gets a block of its own size.
    char* large = static_cast<char*>(allocator.allocate(5000, 16));
    ASSERT_NE(large, nullptr);
    // Writes the whole range, so a block smaller than the request would show up under a memory
    // checker.
    std::memset(large, 0, 5000);
    EXPECT_EQ(allocator.GetBlockCount(), 3u);
}
