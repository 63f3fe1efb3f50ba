/*
 * Checks the exact bytes that the streamed binary writer produces, by comparing WriteToBytes
 * output with vectors written out by hand. The sample class is compared in both byte orders;
 * smaller values then isolate single layout rules, such as alignment, string padding, container
 * order and the form of references. The unswapped expectations have the low byte first, so they
 * hold on a little-endian host.
 */
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Objects/PPtr.h"
#include "Tests/Serialization/StreamedTransferSupport.h"

namespace
{
typedef std::vector<uint8_t> Bytes;

// The test class's stored form, worked out by hand, native order.
const Bytes kSampleLittleEndian = {
    0x01, 0x00, 0x00, 0x00,                                      // enabled, aligned
    0x04, 0x03, 0x02, 0x01,                                      // count
    0x05, 0x00, 0x00, 0x00, 'F', 'l', 'o', 'o', 'r', 0, 0, 0,    // name, padded
    0x03, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0x02, 0x01, 0x07, 0x00,  // deltas
    0x00, 0x00,                                                  // aligned after them
    0x02, 0x00, 0x00, 0x00,                                      // inners
    0x00, 0x00, 0x80, 0x3F, 0x80, 0x00, 0x00, 0x00,              //   1.0, 0x80, aligned
    0x00, 0x00, 0x20, 0xC0, 0x01, 0x00, 0x00, 0x00,              //   -2.5, 0x01, aligned
    0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,              // id
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F,              // scale 0.5
    0x02, 0x00, 0x00, 0x00,                                      // table
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,              //   1 -> ""
    0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'a', 'b', 0, 0,  //   2 -> "ab"
    0x03, 0x00, 0x00, 0x00, 0x09, 0x08, 0x07, 0x00,              // typeless, padded
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40,  // points
};

// The same with every scalar of 2 or more bytes reversed.
const Bytes kSampleBigEndian = {
    0x01, 0x00, 0x00, 0x00,
    0x01, 0x02, 0x03, 0x04,
    0x00, 0x00, 0x00, 0x05, 'F', 'l', 'o', 'o', 'r', 0, 0, 0,
    0x00, 0x00, 0x00, 0x03, 0xFF, 0xFE, 0x01, 0x02, 0x00, 0x07,
    0x00, 0x00,
    0x00, 0x00, 0x00, 0x02,
    0x3F, 0x80, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00,
    0xC0, 0x20, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
    0x3F, 0xE0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x02,
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 'a', 'b', 0, 0,
    0x00, 0x00, 0x00, 0x03, 0x09, 0x08, 0x07, 0x00,
    0x00, 0x00, 0x00, 0x01, 0x3F, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00,
};

// Align after the flag fills bytes 1 to 3 with zeros, so value starts at byte 4. A bool is one
// byte and is not padded on its own.
struct BoolThenInt
{
    bool flag = true;
    int32_t value = 0x0A0B0C0D;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Align();
        transfer.Transfer(value, "value");
    }
};

struct Typeless
{
    std::vector<uint8_t> bytes;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The size goes first and the data after it, and both calls have to be given the same
        // number. With no bytes the stream is just the zero size.
        uint32_t size = static_cast<uint32_t>(bytes.size());
        transfer.TransferTypeless(size, "bytes");
        transfer.TransferTypelessData(size, bytes.data());
    }
};
}

TEST(StreamedBinaryWrite, WritesTheTestClassInNativeOrder)
{
    TestSample sample = MakeTestSample();
    // Comparing whole vectors also catches missing or surplus bytes at the end, which a
    // field-by-field check could overlook.
    EXPECT_EQ(kSampleLittleEndian, WriteToBytes<false>(sample));
}

TEST(StreamedBinaryWrite, WritesTheTestClassSwapped)
{
    TestSample sample = MakeTestSample();
    // Single bytes, characters and padding stay where they are under swapping; only the scalars of
    // two or more bytes differ from the native form.
    EXPECT_EQ(kSampleBigEndian, WriteToBytes<true>(sample));
}

TEST(StreamedBinaryWrite, SmallLayouts)
{
    BoolThenInt boolThenInt;
    EXPECT_EQ(Bytes({0x01, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A}), WriteToBytes<false>(boolThenInt));

    struct StringCase
    {
        const char* text;
        Bytes stored;
    };
    // The three lengths cover the padding cases: none for the empty string, none for 4 characters,
    // and three zeros for 5. The stored length is the unpadded one.
    const StringCase strings[] = {
        {"", {0, 0, 0, 0}},
        {"Cube", {4, 0, 0, 0, 'C', 'u', 'b', 'e'}},
        {"Floor", {5, 0, 0, 0, 'F', 'l', 'o', 'o', 'r', 0, 0, 0}},
    };
    for (const StringCase& c : strings)
    {
        std::string text = c.text;
        EXPECT_EQ(c.stored, WriteToBytes<false>(text)) << c.text;
    }

    Typeless none;
    EXPECT_EQ(Bytes({0, 0, 0, 0}), WriteToBytes<false>(none));
    Typeless five;
    // Typeless data is padded like a string: 5 bytes are followed by three zeros, while the size
    // stays 5.
    five.bytes = {1, 2, 3, 4, 5};
    EXPECT_EQ(Bytes({5, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0}), WriteToBytes<false>(five));
}

TEST(StreamedBinaryWrite, SetsAndMapsWriteTheirCountAndEntriesInOrder)
{
    // Given unsorted and written as 1, 2, 3, since the set iterates in key order. The 6 bytes of
    // elements after the count get no padding here.
    std::set<uint16_t> set = {3, 1, 2};
    EXPECT_EQ(Bytes({3, 0, 0, 0, 1, 0, 2, 0, 3, 0}), WriteToBytes<false>(set));
    // Key 0 comes first although it was inserted last, and the two entries with key 1 keep their
    // insertion order, 7 before 8.
    std::multimap<uint8_t, uint8_t> multimap = {{1, 7}, {1, 8}, {0, 9}};
    EXPECT_EQ(Bytes({3, 0, 0, 0, 0, 9, 1, 7, 1, 8}), WriteToBytes<false>(multimap));
}

TEST(StreamedBinaryWrite, ReferencesWithoutFileReferencesStoreTheInstanceID)
{
    PPtr<Object> none;
    EXPECT_EQ(Bytes(12, 0), WriteToBytes<false>(none));
    // -0x1234 is 0xFFFFEDCC. The 8 bytes after it stay zero, so the sign is not carried on into
    // them.
    PPtr<Object> some(-0x1234);
    EXPECT_EQ(Bytes({0xCC, 0xED, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}), WriteToBytes<false>(some));
    EXPECT_EQ(Bytes({0xFF, 0xFF, 0xED, 0xCC, 0, 0, 0, 0, 0, 0, 0, 0}), WriteToBytes<true>(some));
}
