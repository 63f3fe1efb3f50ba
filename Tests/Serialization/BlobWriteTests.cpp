/*
 * Checks byte for byte what BlobWrite produces for small structures with pointers, arrays, wide
 * integers and vectors, and how OffsetPtr stores its distance in memory. Source structures that
 * hold pointers are built in an Arena, and the written blob is compared with bytes assembled by
 * Cat, Le32, Be32, Le64 and Zeros. A stored offset counts from the pointer field itself, not from
 * the start of the blob. A target is placed behind the structure that points to it, unless copy
 * reduction folds it into equal bytes written earlier.
 */
#include "Runtime/Serialization/BlobWrite.h"

#include <cstring>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "Tests/Support/LogCapture.h"

namespace
{
typedef std::vector<uint8_t> Bytes;

// Platform numbers handed to BlobWrite. In the expected bytes below, 5 gives 4-byte pointers,
// while -2 and 19 both give 8 bytes. Those two differ in form: in memory the offset is a 32-bit
// word followed by a zero word, for 19 it is one 64-bit number, which shows once bytes are swapped
// or the offset is negative.
constexpr int kInMemory = -2;
constexpr int k64BitTarget = 19;
constexpr int k32BitTarget = 5;

// Value at 0 and pointer at 4, so 12 bytes in memory. Transfer visits the fields in declaration
// order, which the comparison with the structure's own bytes relies on.
struct IntAndPtr
{
    uint32_t value;
    OffsetPtr<uint32_t> ptr;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(ptr, "ptr");
    }
};

struct IntAndWide
{
    uint32_t a;
    uint64_t b;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
    }
};

struct IntAndVector
{
    uint32_t a;
    BlobFloat4 v;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(v, "v");
    }
};

struct IntArray
{
    uint32_t count;
    OffsetPtr<int32_t> values;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(count, "count");
        // The element count is passed separately from the pointer, so count must be set before the
        // write: it decides how many values are copied, and 0 writes a null pointer.
        transfer.TransferBlobArray(values, count, "values");
    }
};

// Two pointers to equal arrays, the second one level deeper, so that folding it
// into the first points backwards.
struct TwoArrays
{
    // Embedded, so its count is at 0 and its pointer at 4; the inner pointer follows at 12 and the
    // whole root takes 20 bytes.
    IntArray first;
    OffsetPtr<IntArray> inner;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(inner, "inner");
    }
};

// Source structures live in one arena, so their offsets are small, as in a blob.
struct alignas(16) Arena
{
    uint8_t bytes[512] = {};

    // Builds a value-initialised T in place; pointers left unset must start out null for the null
    // cases. The caller picks offsets that suit T's alignment, do not overlap and stay within the
    // 512 bytes. No destructor is run.
    template<class T>
    T* At(size_t offset)
    {
        return new (bytes + offset) T();
    }
};

// Writes root into a temporary blob and returns a copy of its bytes, which outlives the blob.
// Folding has to be chosen before the transfer, and the context depth must be back at 0 once the
// root is done.
template<class T>
Bytes Write(T& root, int platform, TransferInstructionFlags flags = kNoTransferInstructionFlags, bool reduceCopy = false)
{
    BlobWrite::container_type blob(kMemTempAlloc);
    BlobWrite transfer(blob, flags, platform);
    transfer.SetReduceCopy(reduceCopy);
    transfer.Transfer(root, "Base");
    EXPECT_EQ(transfer.GetContextDepth(), 0u);
    return Bytes(blob.begin(), blob.end());
}

// Low byte first, whatever the host's order: 0x11223344 becomes 44 33 22 11.
Bytes Le32(uint32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
Bytes Be32(uint32_t v)
{
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
Bytes Le64(uint64_t v)
{
    Bytes low = Le32(uint32_t(v)), high = Le32(uint32_t(v >> 32));
    low.insert(low.end(), high.begin(), high.end());
    return low;
}
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
Bytes Zeros(size_t n)
{
    // The parentheses select the constructor taking a count and a value; braces would ask for a
    // list of two elements.
    return Bytes(n, 0);
}

struct PointerCase
{
    const char* what;
    int platform;
    bool withTarget;
    bool swap;
    Bytes expected;
};

// The pointer sits at 4 in each case. With 8-byte pointers the target lands at 12, a distance of
// 8; with 4-byte pointers it lands at 8, a distance of 4. Swapping reverses each word in memory
// but the whole 8-byte number for the 64-bit target, so the zero half changes sides.
TEST(BlobWrite, PointerLayoutPerTarget)
{
    const uint32_t kValue = 0x11223344, kTarget = 0xA0B0C0D0;
    const PointerCase cases[] = {
        {"in-memory, null", kInMemory, false, false, Cat({Le32(kValue), Zeros(8)})},
        {"in-memory, target", kInMemory, true, false, Cat({Le32(kValue), Le32(8), Zeros(4), Le32(kTarget)})},
        {"in-memory, swapped", kInMemory, true, true, Cat({Be32(kValue), Be32(8), Zeros(4), Be32(kTarget)})},
        {"64-bit, null", k64BitTarget, false, false, Cat({Le32(kValue), Zeros(8)})},
        {"64-bit, target", k64BitTarget, true, false, Cat({Le32(kValue), Le64(8), Le32(kTarget)})},
        {"64-bit, swapped", k64BitTarget, true, true, Cat({Be32(kValue), Zeros(4), Be32(8), Be32(kTarget)})},
        {"32-bit, null", k32BitTarget, false, false, Cat({Le32(kValue), Zeros(4)})},
        {"32-bit, target", k32BitTarget, true, false, Cat({Le32(kValue), Le32(4), Le32(kTarget)})},
        {"32-bit, other target number", 24 - 1, true, false, Cat({Le32(kValue), Le32(4), Le32(kTarget)})},
    };
    for (const PointerCase& c : cases)
    {
        Arena arena;
        IntAndPtr* root = arena.At<IntAndPtr>(0);
        root->value = kValue;
        if (c.withTarget)
        {
            // The source distance is 60 (64 - 4), unlike any expected offset, so a writer that
            // merely copied the source pointer would fail.
            uint32_t* target = arena.At<uint32_t>(64);
            *target = kTarget;
            ASSERT_TRUE(root->ptr.Set(target));
        }
        Bytes written = Write(*root, c.platform, c.swap ? kTransferSwapBytes : kNoTransferInstructionFlags);
        EXPECT_EQ(written, c.expected) << c.what;
    }
}

TEST(BlobWrite, InMemoryLayoutIsTheStructuresOwnBytes)
{
    Arena arena;
    IntAndPtr* root = arena.At<IntAndPtr>(0);
    root->value = 7;
    // Directly behind the 12-byte root, where the writer also puts a target. Source and blob then
    // share the distance 8 and can be compared as raw memory.
    uint32_t* target = arena.At<uint32_t>(12);
    *target = 9;
    root->ptr.Set(target);

    BlobWrite::container_type blob(kMemTempAlloc);
    BlobWrite transfer(blob, kNoTransferInstructionFlags, kInMemory);
    EXPECT_TRUE(transfer.AllowDataLayoutValidation());
    transfer.Transfer(*root, "Base");
    ASSERT_EQ(blob.size(), 16u);
    EXPECT_EQ(memcmp(blob.data(), arena.bytes, 16), 0);
    // The copy resolves on its own: its pointer reaches its own target.
    IntAndPtr* copy = reinterpret_cast<IntAndPtr*>(blob.data());
    EXPECT_EQ(*copy->ptr, 9u);
}

struct SizeCase
{
    const char* what;
    int platform;
    size_t wideSize;
    size_t vectorSize;
};

TEST(BlobWrite, AlignmentOfWideValuesAndVectors)
{
    // 8-byte values align to 4 in 32-bit layouts (the i386 rule) and to 8
    // otherwise; vectors of four floats always to 16.
    const SizeCase cases[] = {
        {"32-bit", k32BitTarget, 12, 32},
        {"64-bit", k64BitTarget, 16, 32},
        {"in-memory", kInMemory, 16, 32},
    };
    for (const SizeCase& c : cases)
    {
        IntAndWide wide = {1, 0x0102030405060708ull};
        Bytes written = Write(wide, c.platform);
        ASSERT_EQ(written.size(), c.wideSize) << c.what;
        // The wide value is last, so it ends the blob whether it starts at 4 (12 bytes in all) or
        // at 8 after padding (16 bytes).
        EXPECT_EQ(Bytes(written.end() - 8, written.end()), Le64(0x0102030405060708ull)) << c.what;

        IntAndVector vector = {2, {1.0f, 2.0f, 3.0f, 4.0f}};
        written = Write(vector, c.platform);
        ASSERT_EQ(written.size(), c.vectorSize) << c.what;
        float z;
        // The vector starts at 16, so its third float is at 16 + 2 * 4 = 24. Bytes 4 to 15 are
        // padding and must be zero, not leftovers from the source.
        memcpy(&z, written.data() + 24, 4);
        EXPECT_EQ(z, 3.0f) << c.what;
        EXPECT_EQ(Bytes(written.begin() + 4, written.begin() + 16), Zeros(12)) << c.what;
    }
    IntAndWide wide = {};
    EXPECT_EQ(BlobSize(false, false).SizeOf(wide), 12u);
    EXPECT_EQ(BlobSize(false, true).SizeOf(wide), sizeof(IntAndWide));
}

TEST(BlobWrite, ArrayIsOneBlockBehindItsOwner)
{
    Arena arena;
    IntArray* root = arena.At<IntArray>(0);
    int32_t* values = arena.At<int32_t>(64);
    values[0] = -1;
    values[1] = 2;
    values[2] = 3;
    root->count = 3;
    root->values.Set(values);
    // The pointer at 4 reaches the first value at 12, hence 8. The three values lie together
    // without a count of their own, 24 bytes in total.
    Bytes expected = Cat({Le32(3), Le32(8), Zeros(4), Le32(0xFFFFFFFF), Le32(2), Le32(3)});
    EXPECT_EQ(Write(*root, kInMemory), expected);

    // An empty array is a null pointer, whatever it points at.
    root->count = 0;
    EXPECT_EQ(Write(*root, kInMemory), Cat({Le32(0), Zeros(8)}));
}

// Both arrays hold 10, 11, 12 but live at separate source addresses, so only a comparison of
// contents can find them equal.
Bytes WriteTwoArrays(int platform, bool reduceCopy)
{
    Arena arena;
    TwoArrays* root = arena.At<TwoArrays>(0);
    int32_t* firstValues = arena.At<int32_t>(100);
    IntArray* inner = arena.At<IntArray>(200);
    int32_t* innerValues = arena.At<int32_t>(300);
    for (int i = 0; i < 3; ++i)
        firstValues[i] = innerValues[i] = 10 + i;
    root->first.count = 3;
    root->first.values.Set(firstValues);
    inner->count = 3;
    inner->values.Set(innerValues);
    root->inner.Set(inner);
    return Write(*root, platform, kNoTransferInstructionFlags, reduceCopy);
}

TEST(BlobWrite, ReduceCopyFoldsEqualArrays)
{
    Bytes values = Cat({Le32(10), Le32(11), Le32(12)});
    // Without folding: root (20), first array (12), inner (12), its array (12).
    Bytes unfolded = WriteTwoArrays(kInMemory, false);
    EXPECT_EQ(unfolded.size(), 56u);
    EXPECT_EQ(Bytes(unfolded.begin() + 44, unfolded.end()), values);

    // Folded: the inner pointer (at 36) aims back at the first array (at 20).
    Bytes folded = WriteTwoArrays(kInMemory, true);
    // Pointers at 4, 12 and 36 lead to 20, 32 and 20, giving 16, 20 and -16. The last array is
    // dropped, which shrinks the blob from 56 to 44 bytes. In memory the negative offset leaves
    // the second word zero rather than extending the sign.
    Bytes expected = Cat({Le32(3), Le32(16), Zeros(4), Le32(20), Zeros(4), values, Le32(3), Le32(uint32_t(-16)), Zeros(4)});
    EXPECT_EQ(folded, expected);

    // The 8-byte form stores the negative distance as a full 64-bit value.
    Bytes folded64 = WriteTwoArrays(k64BitTarget, true);
    ASSERT_EQ(folded64.size(), 44u);
    EXPECT_EQ(Bytes(folded64.begin() + 36, folded64.end()), Le64(uint64_t(-16)));
}

TEST(BlobWrite, ReduceCopyNeverAimsIntoTheCutTail)
{
    // Two zero ints behind {count, pointer}: the first equal bytes start at 8
    // (the pointer's zero half) and run into the target itself, which folding
    // would cut off. They must not be chosen: the array stays where it is.
    Arena arena;
    IntArray* root = arena.At<IntArray>(0);
    int32_t* values = arena.At<int32_t>(64);
    values[0] = values[1] = 0;
    root->count = 2;
    root->values.Set(values);
    Bytes written = Write(*root, kInMemory, kNoTransferInstructionFlags, true);
    // 12 bytes of root plus 8 of array. Folding onto offset 8 would have stored the distance 4 and
    // cut the blob at 12, leaving half of the array outside it.
    ASSERT_EQ(written.size(), 20u);
    EXPECT_EQ(Bytes(written.begin() + 4, written.begin() + 8), Le32(8));
}
}

namespace
{
// The in-memory pointer: a target within 32 bits keeps the second word zero
// (the layout blobs are written in); a farther one, as separate allocations
// can be on a 64-bit host, still resolves.
TEST(OffsetPtrLayout, NearTargetsKeepTheSecondWordZeroAndFarTargetsResolve)
{
    struct Ahead
    {
        OffsetPtr<int32_t> ptr;
        int32_t value;
    };
    struct Behind
    {
        int32_t value;
        OffsetPtr<int32_t> ptr;
    };
    Ahead ahead;
    ASSERT_TRUE(ahead.ptr.Set(&ahead.value));
    Behind behind;
    ASSERT_TRUE(behind.ptr.Set(&behind.value));
    // Reads the two stored words directly: Ahead has its value 8 bytes after the pointer, Behind
    // has it 4 bytes before. The second word is zero even for -4, so a near offset gets its sign
    // from the first word alone.
    int32_t words[2];
    std::memcpy(words, &ahead.ptr, 8);
    EXPECT_EQ(words[0], 8);
    EXPECT_EQ(words[1], 0);
    std::memcpy(words, &behind.ptr, 8);
    EXPECT_EQ(words[0], -4);
    EXPECT_EQ(words[1], 0);
    EXPECT_EQ(ahead.ptr.Get(), &ahead.value);
    EXPECT_EQ(behind.ptr.Get(), &behind.value);

    // Addresses only compared, never read.
    OffsetPtr<int32_t> far;
    const uintptr_t self = reinterpret_cast<uintptr_t>(&far);
    // Covers both directions and the first distances past each end of the 32-bit range. For 5 <<
    // 32 the low word is zero, so a null test looking at that word alone would take this target
    // for null.
    for (int64_t distance : {int64_t(5) << 32, (int64_t(5) << 32) + 12, -(int64_t(3) << 32) - 4, int64_t(INT32_MAX) + 1, int64_t(INT32_MIN) - 1})
    {
        const int32_t* target = reinterpret_cast<const int32_t*>(self + uintptr_t(distance));
        ASSERT_TRUE(far.Set(target)) << distance;
        EXPECT_FALSE(far.IsNull());
        EXPECT_EQ(far.GetOffset(), distance);
        EXPECT_EQ(far.Get(), target);
    }
    // Distance 0 stands for null, so a pointer cannot refer to its own address: Set refuses and
    // leaves it null. Setting nullptr reaches the same state but counts as success.
    EXPECT_FALSE(far.Set(reinterpret_cast<const int32_t*>(self)));
    EXPECT_TRUE(far.IsNull());
    EXPECT_TRUE(far.Set(nullptr));
    EXPECT_EQ(far.Get(), nullptr);
}
}
