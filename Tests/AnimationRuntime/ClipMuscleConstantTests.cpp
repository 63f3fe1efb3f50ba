/*
 * Checks how a muscle clip is read from a blob, written back and validated. Bytes from a fixture
 * file pass through a streamed reader into a Blob, whose allocator holds the root and its arrays,
 * and ValidateClipMuscleConstant then judges the curve data. Writing the blob again must reproduce
 * the little-endian fixture, which shows that no field was lost or moved. Other tests patch words
 * at known offsets, damage the loaded constant in place, or read an older layout through a type
 * tree. Several expectations rest on the fixture's exact layout, so a change to it means updating
 * the offsets and counts here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/AnimationRuntime/Blob/TransferBlobSerialize.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscleConstant.h"
#include "Runtime/AnimationRuntime/Clips/KeyStream.h"
#include "Runtime/AnimationRuntime/Memory/ChainedAllocator.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Tests/AnimationRuntime/MuscleClipBlob.h"
#include "Tests/Serialization/StreamedTransferSupport.h"

namespace
{
using kinetra::animation::ClipMuscleConstant;
using kinetra::memory::ChainedAllocator;

// A file that cannot be opened gives an empty vector and no error here, so the tests have to
// notice it through their own size or read checks.
std::vector<uint8_t> Fixture(const char* name)
{
    std::ifstream file(std::string(VEZOD_ANIMATION_RUNTIME_FIXTURE_DIR) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

using Blob = MuscleClipBlob;

// kSwap selects the reader that reverses byte order. The result carries both the end position and
// the out-of-bounds flag, so a caller can tell a short read from a complete one.
template<bool kSwap>
ReadResult ReadBlob(const std::vector<uint8_t>& bytes, Blob& blob)
{
    return ReadExactBytes<kSwap>(bytes, kNoTransferInstructionFlags, kMemTempAlloc,
                                 [&](StreamedBinaryRead<kSwap>& transfer) { blob.Transfer(transfer); });
}

// Takes the blob by non-const reference because writing may change it: a blob without a root gets
// a default one linked in. The bytes are copied out only after CompleteWriting, when the cached
// writer has finished with the array.
std::vector<uint8_t> WriteBlob(Blob& blob)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    MemoryCacheWriter cacher(array);
    StreamedBinaryWrite<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    blob.Transfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(array.begin(), array.end());
}

// Adds up block capacities, not the bytes in use, so it measures how much memory a read made the
// allocator take.
size_t ChainBytes(const ChainedAllocator& allocator)
{
    size_t bytes = 0;
    for (const ChainedAllocator::Block* block = allocator.GetFirstBlock(); block != nullptr; block = block->next)
        bytes += block->capacity;
    return bytes;
}

// The fixtures come from an independent writer (Fixtures/write_muscle_clip.py)
// in both byte orders; both readers must see the same blob, and the native
// writer must give the little-endian bytes back.
TEST(ClipMuscleConstant, TheFixtureReadsInBothByteOrdersAndWritesBackItsBytes)
{
    const std::vector<uint8_t> little = Fixture("muscle-clip-le.bin");
    ASSERT_EQ(little.size(), 2096u);
    for (int swapped = 0; swapped < 2; ++swapped)
    {
        SCOPED_TRACE(swapped ? "swapped" : "native");
        Blob blob;
        const ReadResult result = swapped ? ReadBlob<true>(Fixture("muscle-clip-be.bin"), blob) : ReadBlob<false>(little, blob);
        ASSERT_FALSE(result.outOfBounds);
        EXPECT_EQ(result.endPosition, little.size());
        // The size word does not count its own four bytes: 2096 - 4 = 2092.
        EXPECT_EQ(blob.size, little.size() - 4);
        ASSERT_NE(blob.root, nullptr);
        const ClipMuscleConstant& c = *blob.root;
        EXPECT_EQ(c.m_DeltaPose.m_RootX.t.x, 1.0f);
        EXPECT_EQ(c.m_DeltaPose.m_RootX.q.w, 1.0f);
        EXPECT_EQ(c.m_DeltaPose.m_GoalArray[2].m_WeightT, 0.5f);
        EXPECT_EQ(c.m_DeltaPose.m_RightHandPose.m_DoFArray[19], 0.25f);
        EXPECT_EQ(c.m_DeltaPose.m_DoFArray[51], 0.51f);
        EXPECT_EQ(c.m_DeltaPose.m_TDoFArray[6].x, 6.0f);
        EXPECT_EQ(c.m_StartX.t.z, 5.0f);
        EXPECT_EQ(c.m_AverageSpeed.z, 2.0f);
        EXPECT_EQ(c.m_StopTime, 2.0f);
        EXPECT_EQ(c.m_AverageAngularSpeed, 0.25f);
        EXPECT_EQ(c.m_IndexArray[0], 0);
        EXPECT_EQ(c.m_IndexArray[1], -1);
        EXPECT_EQ(c.m_IndexArray[50], 5);
        EXPECT_EQ(c.m_IndexArray[154], -1);
        ASSERT_EQ(c.m_ValueArrayCount, 7u);
        EXPECT_EQ(c.m_ValueArrayDelta.Get()[6].m_Stop, 6.5f);
        EXPECT_TRUE(c.m_Mirror && c.m_LoopTime && c.m_HeightFromFeet);
        EXPECT_FALSE(c.m_LoopBlend || c.m_KeepOriginalPositionY);

        const kinetra::animation::Clip& clip = *c.m_Clip.Get();
        // Curves are numbered across the three parts: 1 streamed, 2 dense and 4 constant make 7,
        // which is also the number of start and stop value pairs the root must hold.
        EXPECT_EQ(GetClipCurveCount(clip), 7u);
        // Dense part of 2 curves, 3 frames: frame 2 of curve 1 is sample 5.
        ASSERT_EQ(clip.m_DenseClip.m_SampleArraySize, 6u);
        EXPECT_EQ(clip.m_DenseClip.m_SampleArray.Get()[2 * 2 + 1], 12.0f);
        EXPECT_EQ(clip.m_ConstantClip.data.Get()[3], 10.0f);
        const kinetra::ValueArrayConstant& values = *clip.m_Binding.Get();
        ASSERT_EQ(values.m_Count, 2u);
        EXPECT_EQ(values.m_ValueArray.Get()[1].m_Type, 7u);
        EXPECT_EQ(values.m_ValueArray.Get()[1].m_Index, 2u);

        // The key stream, group by group: the lowest float (c3 the first
        // value), 0 (the segment up to time 1), 1 (the last value), +infinity.
        ASSERT_EQ(clip.m_StreamedClip.dataSize, 23u);
        kinetra::animation::KeyStreamReader reader(clip.m_StreamedClip.data.Get(), clip.m_StreamedClip.dataSize);
        kinetra::animation::KeyStreamGroup group;
        // A group is a time word, a key count and five words per key (the curve and four
        // coefficients). Three groups with one key take 3 * 7 words and the empty end group takes
        // 2, which gives the 23 checked above.
        const float times[] = {std::numeric_limits<float>::lowest(), 0.0f, 1.0f, std::numeric_limits<float>::infinity()};
        // Coefficient 3 is the value at the group's time and coefficient 2 the slope. From 1.5
        // with slope 2 the curve reaches 1.5 + 2 * 1 = 3.5 at time 1, the value the third group
        // holds.
        const float c3[] = {1.5f, 1.5f, 3.5f};
        for (int g = 0; g < 4; ++g)
        {
            ASSERT_TRUE(reader.Next(group)) << g;
            EXPECT_EQ(group.time, times[g]);
            ASSERT_EQ(group.keyCount, g < 3 ? 1u : 0u);
            if (g < 3)
            {
                EXPECT_EQ(group.GetKey(0).curve, 0u);
                EXPECT_EQ(group.GetKey(0).coefficients[3], c3[g]);
                EXPECT_EQ(group.GetKey(0).coefficients[2], g == 1 ? 2.0f : 0.0f);
            }
        }
        // Next returns false both at the normal end and on bad data, so IsDamaged is needed to
        // tell the two apart.
        EXPECT_FALSE(reader.Next(group));
        EXPECT_FALSE(reader.IsDamaged());

        std::string problem;
        EXPECT_TRUE(ValidateClipMuscleConstant(c, problem)) << problem;
        // Also compared with the little-endian bytes after the swapped read: byte order must not
        // survive in the loaded values.
        EXPECT_EQ(WriteBlob(blob), little);
    }
}

TEST(ClipMuscleConstant, AFreshRootHasItsDefaultsAndWritesAnEmptyClip)
{
    Blob blob;
    // Writing links a default root, an empty clip and an empty value list.
    const std::vector<uint8_t> bytes = WriteBlob(blob);
    ASSERT_NE(blob.root, nullptr);
    const ClipMuscleConstant& c = *blob.root;
    EXPECT_EQ(c.m_StopTime, 1.0f);
    EXPECT_TRUE(c.m_KeepOriginalPositionY);
    EXPECT_FALSE(c.m_Mirror || c.m_LoopTime || c.m_HeightFromFeet);
    for (int i = 0; i < kinetra::animation::kClipMuscleCount; ++i)
        ASSERT_EQ(c.m_IndexArray[i], -1) << i;
    EXPECT_EQ(c.m_StartX.q.w, 1.0f);
    EXPECT_EQ(c.m_StartX.s.y, 1.0f);
    EXPECT_EQ(c.m_ValueArrayCount, 0u);
    EXPECT_TRUE(c.m_ValueArrayDelta.IsNull());
    ASSERT_FALSE(c.m_Clip.IsNull());
    EXPECT_FALSE(c.m_Clip.Get()->m_Binding.IsNull());
    // Size word, the pose and transforms (1172 bytes), then the empty clip:
    // word count, curve count, dense header and sample count, constant count,
    // value count, all 0.
    ASSERT_GE(bytes.size(), 4u + 1172u + 36u);
    // The empty clip is nine words, 36 bytes. The total checked below is 1172 + 36 + 24 for the
    // floats + 4 + 155 * 4 for the indices + 4 for the delta count + 12 for ten flags padded to a
    // multiple of 4, which is 1872, plus the size word.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 1176, bytes.begin() + 1176 + 36), std::vector<uint8_t>(36, 0));
    // Then six floats, the 155 muscle indices with their count, no value
    // deltas and the ten flags, aligned to 4.
    EXPECT_EQ(bytes.size(), 4u + 1872u);
    std::string problem;
    EXPECT_TRUE(ValidateClipMuscleConstant(c, problem)) << problem;
}

// An older layout under the root: the version and the few fields it stored.
struct OldMuscleClip
{
    int version = 1;
    bool loopTime = false;
    // Decides whether m_LoopTime is part of the layout at all. It must keep its value between the
    // write and the type tree pass, or the tree would describe other bytes than those written.
    bool storesLoopTime = false;
    bool loopBlend = true;
    std::vector<int32_t> indices{3, 4, 5};
    std::vector<float> dofs{0.5f};

    // Gives the same type name as the current structure, so the tree presents these fields as an
    // older version of it.
    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(indices, "m_IndexArray");
        if (storesLoopTime)
            transfer.Transfer(loopTime, "m_LoopTime");
        transfer.Transfer(loopBlend, "m_LoopBlend");
        // The flags take one byte each, so the stream is padded before anything can follow.
        transfer.Align();
    }
};
// Wraps the old clip with the size word and field names that the blob looks up. The size of 64
// does not describe the real byte count; the test only expects to read it back.
struct OldClipLayout
{
    uint32_t size = 64;
    OldMuscleClip clip;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(size, "m_MuscleClipSize");
        transfer.Transfer(clip, "m_MuscleClip");
    }
};

// The same Transfer method runs twice over one layout object, first to write the bytes and then
// through ProxyTransfer to build the tree describing them. SafeBinaryRead uses that tree to find
// stored fields, so it can convert or skip what differs. In the version 1 case m_LoopBlend is
// stored as true and no loop flag exists, and the upgrade must turn m_LoopTime on. In version 2 a
// missing flag stays at its default, false.
TEST(ClipMuscleConstant, TheTolerantReaderUpgradesVersionOneAndKeepsDefaultsOfWhatIsMissing)
{
    struct Case
    {
        int version;
        bool storesLoopTime;
        bool loopTime;
        bool expected;
    };
    // Version 1 had only the blend flag; version 2 keeps its own loop flag.
    const Case cases[] = {{1, false, false, true}, {2, true, false, false}, {2, false, false, false}, {2, true, true, true}};
    for (const Case& c : cases)
    {
        OldClipLayout layout;
        layout.clip.version = c.version;
        layout.clip.storesLoopTime = c.storesLoopTime;
        layout.clip.loopTime = c.loopTime;
        dynamic_array<uint8_t> array(kMemTempAlloc);
        {
            MemoryCacheWriter cacher(array);
            StreamedBinaryWrite<false> writer;
            writer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
            layout.Transfer(writer);
            writer.GetCachedWriter().CompleteWriting();
        }
        // Built from the layout object after writing; changing the object between the two passes
        // would make the tree disagree with the array.
        TypeTree tree(kMemTempAlloc);
        ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &layout, sizeof(layout));
        proxy.BeginTransfer("Base", "AnimationClip", nullptr, kNoTransferFlags);
        layout.Transfer(proxy);
        proxy.EndTransfer();

        Blob blob;
        MemoryCacheReader cacher(array);
        SafeBinaryRead reader;
        reader.Init(tree.Root(), 0, array.size(), kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, array.size());
        reader.BeginTransfer("Base", "AnimationClip", nullptr, false);
        blob.Transfer(reader);
        reader.EndTransfer();
        reader.GetCachedReader().End();

        ASSERT_NE(blob.root, nullptr);
        EXPECT_EQ(blob.size, 64u);
        EXPECT_EQ(blob.root->m_LoopTime, c.expected) << c.version << " " << c.storesLoopTime;
        // Three stored muscle indices; the rest keep -1. Fields not stored
        // keep their defaults.
        EXPECT_EQ(blob.root->m_IndexArray[2], 5);
        EXPECT_EQ(blob.root->m_IndexArray[3], -1);
        EXPECT_EQ(blob.root->m_StopTime, 1.0f);
        EXPECT_TRUE(blob.root->m_KeepOriginalPositionY);
        EXPECT_EQ(blob.root->m_DeltaPose.m_GoalArray[3].m_X.q.w, 1.0f);
    }
}

// Patches one 32-bit word of a little-endian fixture at a byte offset.
void PatchWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    // A failed ASSERT returns only from this helper, so an offset past the end leaves the bytes
    // untouched and the calling test goes on, marked as failed.
    ASSERT_LE(offset + 4, bytes.size());
    std::memcpy(&bytes[offset], &value, 4);
}

// Offsets in the fixture: the size word, the root's pose and transforms, then
// the key stream's word count.
constexpr size_t kWordCountOffset = 4 + 1172;
// Works out to 1400. The terms after the word count are the 23 stream words, the curve count, the
// dense header with its sample count, 6 samples, the constant count and 4 constants, the value
// count and 2 values of 16 bytes, then six floats.
constexpr size_t kIndexCountOffset = kWordCountOffset + 4 + 23 * 4 + 4 + 20 + 6 * 4 + 4 + 4 * 4 + 4 + 2 * 16 + 6 * 4;

TEST(ClipMuscleConstant, HostileSizesAndCountsStayInsideTheBytesAndTakeNoHugeBlocks)
{
    const std::vector<uint8_t> fixture = Fixture("muscle-clip-le.bin");
    ASSERT_FALSE(fixture.empty());
    {
        // A 4 GiB blob size reserves no more than the bytes there are.
        std::vector<uint8_t> bytes = fixture;
        PatchWord(bytes, 0, 0xFFFFFFFFu);
        Blob blob;
        EXPECT_FALSE(ReadBlob<false>(bytes, blob).outOfBounds);
        EXPECT_LT(ChainBytes(blob.allocator), 16384u);
        std::string problem;
        EXPECT_TRUE(ValidateClipMuscleConstant(*blob.root, problem)) << problem;
    }
    // As a byte size 0x40000000 words are 2^32, which is 0 in 32 bits, and 0xFFFFFFFF words wrap
    // as well. A reader that multiplied without care could accept such a count, so the limit on
    // chain bytes is checked together with the bounds flag.
    const uint32_t counts[] = {0x10000001u, 0xFFFFFFFFu, 0x40000000u};
    for (uint32_t count : counts)
    {
        // Word counts past the data: the read stops at the end of the bytes.
        std::vector<uint8_t> bytes = fixture;
        PatchWord(bytes, kWordCountOffset, count);
        Blob blob;
        EXPECT_TRUE(ReadBlob<false>(bytes, blob).outOfBounds) << count;
        EXPECT_LT(ChainBytes(blob.allocator), 16384u) << count;
    }
    {
        // A fixed array of 200 stored entries: 155 kept, the rest read past,
        // the fields after it in step.
        ASSERT_EQ(fixture[kIndexCountOffset], 155);
        std::vector<uint8_t> bytes = fixture;
        PatchWord(bytes, kIndexCountOffset, 200);
        const size_t afterIndices = kIndexCountOffset + 4 + 155 * 4;
        // 200 - 155 = 45 surplus entries, inserted behind the real ones at 1400 + 4 + 620 = 2024.
        // The 0x7F filler would be visible in the fields checked below if the reader kept too much
        // or lost its place.
        std::vector<uint8_t> extra(45 * 4, 0x7F);
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(afterIndices), extra.begin(), extra.end());
        Blob blob;
        ASSERT_FALSE(ReadBlob<false>(bytes, blob).outOfBounds);
        EXPECT_EQ(blob.root->m_IndexArray[50], 5);
        EXPECT_EQ(blob.root->m_IndexArray[154], -1);
        EXPECT_EQ(blob.root->m_ValueArrayCount, 7u);
        EXPECT_TRUE(blob.root->m_HeightFromFeet);
    }
}

TEST(ClipMuscleConstant, ValidationRefusesDamagedCurveData)
{
    struct Case
    {
        const char* name;
        void (*damage)(ClipMuscleConstant&);
        const char* problem;
    };
    using kinetra::animation::Clip;
    // Positions in the key stream follow from seven words per one-key group: word 1 is the first
    // group's key count, word 2 its key's curve, word 14 the third group's time, and a size of 21
    // cuts off the end group. For the others, 4 frames * 2 curves is not 6 samples, index 7 is one
    // past the last of 7 curves, and 6 value deltas cannot cover 7 curves.
    const Case cases[] = {
        {"key of a curve past the count", [](ClipMuscleConstant& c) { c.m_Clip.Get()->m_StreamedClip.data.Get()[2] = 1; }, "a key of curve 1"},
        {"groups out of order",
         [](ClipMuscleConstant& c) {
             // Makes the third group's time equal to the second's, so equal times must be refused
             // too, not just falling ones.
             const float zero = 0.0f;
             std::memcpy(&c.m_Clip.Get()->m_StreamedClip.data.Get()[14], &zero, 4);
         },
         "ascending time"},
        {"no end group", [](ClipMuscleConstant& c) { c.m_Clip.Get()->m_StreamedClip.dataSize = 21; }, "last group"},
        {"a group past the words", [](ClipMuscleConstant& c) { c.m_Clip.Get()->m_StreamedClip.data.Get()[1] = 0x10000001u; }, "past"},
        {"dense sizes disagree", [](ClipMuscleConstant& c) { c.m_Clip.Get()->m_DenseClip.m_FrameCount = 4; }, "dense samples"},
        {"dense rate not a number",
         [](ClipMuscleConstant& c) { c.m_Clip.Get()->m_DenseClip.m_SampleRate = std::numeric_limits<float>::quiet_NaN(); }, "rate"},
        {"muscle index past the curves", [](ClipMuscleConstant& c) { c.m_IndexArray[9] = 7; }, "muscle value 9"},
        {"too few value deltas", [](ClipMuscleConstant& c) { c.m_ValueArrayCount = 6; }, "start and stop values"},
    };
    for (const Case& c : cases)
    {
        // Read afresh for each case, because the damage is done in place and would otherwise carry
        // over into the next one.
        Blob blob;
        ASSERT_FALSE(ReadBlob<false>(Fixture("muscle-clip-le.bin"), blob).outOfBounds);
        c.damage(*blob.root);
        std::string problem;
        EXPECT_FALSE(ValidateClipMuscleConstant(*blob.root, problem)) << c.name;
        // Looks for a part of the message, so a clip refused for some other reason does not pass
        // the case.
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
    }
}

TEST(ClipMuscleConstant, ASecondReadKeepsTheRootAndGrowsTheChain)
{
    const std::vector<uint8_t> fixture = Fixture("muscle-clip-le.bin");
    Blob blob;
    ASSERT_FALSE(ReadBlob<false>(fixture, blob).outOfBounds);
    ClipMuscleConstant* root = blob.root;
    // The second read goes into the same root, and its arrays come from the same allocator. The
    // chain must therefore not shrink, while the pointer to the root stays valid for its holders.
    // The final write shows that the values were replaced and not appended.
    const size_t before = ChainBytes(blob.allocator);
    ASSERT_FALSE(ReadBlob<false>(fixture, blob).outOfBounds);
    EXPECT_EQ(blob.root, root);
    EXPECT_GE(ChainBytes(blob.allocator), before);
    std::string problem;
    EXPECT_TRUE(ValidateClipMuscleConstant(*blob.root, problem)) << problem;
    EXPECT_EQ(WriteBlob(blob), fixture);
}
}  // namespace
