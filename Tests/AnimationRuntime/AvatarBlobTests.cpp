/*
 * Reads stored avatar constants and controller memories from fixture bytes, checks their fields,
 * and takes them through the writer, the blob copy, validation and the version upgrade. Most tests
 * start from Fixture and ReadBlob, which fill a StoredBlob. Its root then points into the blob's
 * own allocator, so the data lives no longer than the blob. ExpectFixtureAvatar holds the known
 * values and is reused for streamed, copied and moved avatars. WriteStream and BlobImage turn a
 * value back into bytes, so that a round trip or a pass can be judged byte by byte.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/AnimationRuntime/Avatar/AvatarConstant.h"
#include "Runtime/AnimationRuntime/Controller/ControllerMemory.h"
#include "Runtime/AnimationRuntime/Memory/CopyBlob.h"
#include "Runtime/AnimationRuntime/Memory/InPlaceAllocator.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Tests/AnimationRuntime/AvatarBlob.h"
#include "Tests/AnimationRuntime/Support/TestAllocator.h"
#include "Tests/Serialization/StreamedTransferSupport.h"

namespace
{
using kinetra::animation::AvatarConstant;
using kinetra::animation::AvatarMemory;
using kinetra::animation::ControllerMemory;
using kinetra::human::Human;
using kinetra::skeleton::Skeleton;

// A file that cannot be opened gives an empty vector and no error, so a missing fixture shows up
// in the caller's size or read checks.
std::vector<uint8_t> Fixture(const char* name)
{
    std::ifstream file(std::string(VEZOD_ANIMATION_RUNTIME_FIXTURE_DIR) + "/" + name, std::ios::binary);
    // Stream buffer iterators hand over raw bytes. Formatted extraction would skip those that look
    // like white space.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// kSwap picks the reader for data in the other byte order. The result tells where reading ended
// and whether it ran out of bounds, and callers look at the latter before they use blob.root.
template<bool kSwap, class Blob>
ReadResult ReadBlob(const std::vector<uint8_t>& bytes, Blob& blob)
{
    return ReadExactBytes<kSwap>(bytes, kNoTransferInstructionFlags, kMemTempAlloc,
                                 [&](StreamedBinaryRead<kSwap>& transfer) { blob.Transfer(transfer); });
}

// Works for anything with a Transfer method. A StoredBlob puts its 4-byte size field in front,
// while a bare ValueArray starts directly with its first count. The output is in native byte
// order, whichever order the value was read from.
template<class T>
std::vector<uint8_t> WriteStream(T& value)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    MemoryCacheWriter cacher(array);
    StreamedBinaryWrite<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    value.Transfer(transfer);
    // Writing goes through a cache, so it has to be completed before the array is copied out.
    transfer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(array.begin(), array.end());
}

// Gives the blob layout of a value rather than its stream, so two snapshots of the same avatar can
// be compared as plain bytes.
template<class T>
std::vector<uint8_t> BlobImage(T& value)
{
    BlobWrite::container_type buffer(kMemTempAlloc);
    BlobWrite writer(buffer, kNoTransferInstructionFlags, -2);
    writer.Transfer(value, "Base");
    return std::vector<uint8_t>(buffer.begin(), buffer.end());
}

// Hashes the characters without the terminating zero. Full paths such as "Hips/Spine" give the
// skeleton's ids, and last names such as "Spine" give the avatar's name ids.
uint32_t Crc(const char* text)
{
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text), uInt(std::strlen(text))));
}

TEST(AvatarBlob, BlockSizesInEveryLayout)
{
    // Default values are enough here, since the sizes wanted are those of the root blocks and not
    // of the arrays they point to.
    AvatarConstant avatar;
    Human human;
    AvatarMemory memory;
    ControllerMemory controller;
    kinetra::statemachine::StateMachineMemory machine;
    kinetra::ValueArray values;
    math::Axes axes;
    math::Collider collider;
    struct Layout
    {
        bool is64Bit, hasDebugPtr;
        size_t avatar, human, memory, controller, machine, values;
    };
    // Host and 64-bit layouts share the offsets; 4-byte pointers pack.
    const Layout layouts[] = {{false, true, 160, 432, 176, 40, 92, 72}, {true, false, 160, 432, 176, 40, 92, 72},
                              {false, false, 112, 416, 176, 28, 88, 48}};
    for (const Layout& l : layouts)
    {
        // The 32-bit layout is the row with both flags false. The host row is told from it by
        // hasDebugPtr alone.
        SCOPED_TRACE(l.is64Bit ? "64-bit" : l.hasDebugPtr ? "host" : "32-bit");
        BlobSize size(l.is64Bit, l.hasDebugPtr);
        EXPECT_EQ(size.SizeOf(avatar), l.avatar);
        EXPECT_EQ(size.SizeOf(human), l.human);
        EXPECT_EQ(size.SizeOf(memory), l.memory);
        EXPECT_EQ(size.SizeOf(controller), l.controller);
        EXPECT_EQ(size.SizeOf(machine), l.machine);
        // A value array is six pairs of a count and an array pointer: 6 * (4 + 8) = 72 bytes with
        // wide pointers and 6 * (4 + 4) = 48 with 4-byte ones.
        EXPECT_EQ(size.SizeOf(values), l.values);
        // Axes and colliders have one size in all three layouts, so they are compared with
        // constants and have no column in the table.
        EXPECT_EQ(size.SizeOf(axes), 96u);
        EXPECT_EQ(size.SizeOf(collider), 80u);
    }
}

// Works on a streamed avatar and on a blob copy alike, because it goes through Get() for each
// part. A failed ASSERT leaves this helper but not the test that called it, so the caller's later
// checks still run.
void ExpectFixtureAvatar(const AvatarConstant& c)
{
    const Skeleton& s = *c.m_AvatarSkeleton.Get();
    // The counts are asserted before the arrays are indexed, so a short array ends the helper
    // instead of being read past its end.
    ASSERT_EQ(s.m_Count, 3u);
    EXPECT_EQ(s.m_Node.Get()[2].m_ParentId, 1);
    EXPECT_EQ(s.m_Node.Get()[1].m_AxesId, 0);
    EXPECT_EQ(s.m_ID.Get()[2], Crc("Hips/Spine"));
    ASSERT_EQ(s.m_AxesCount, 1u);
    EXPECT_EQ(s.m_AxesArray.Get()[0].m_Length, 0.75f);
    EXPECT_EQ(s.m_AxesArray.Get()[0].m_Type, 2u);
    EXPECT_EQ(c.m_AvatarSkeletonPose.Get()->m_X.Get()[2].t.x, 2.0f);
    EXPECT_EQ(c.m_DefaultPose.Get()->m_X.Get()[1].t.x, 1.5f);
    ASSERT_EQ(c.m_SkeletonNameIDCount, 3u);
    EXPECT_EQ(c.m_SkeletonNameIDArray.Get()[2], Crc("Spine"));
    ASSERT_TRUE(c.IsHuman());
    const Human& h = *c.m_Human.Get();
    EXPECT_EQ(h.m_RootX.t.y, 1.0f);
    EXPECT_EQ(h.m_Skeleton.Get()->m_Count, 2u);
    EXPECT_EQ(h.m_SkeletonPose.Get()->m_X.Get()[1].t.x, 4.0f);
    EXPECT_EQ(h.m_LeftHand.Get()->m_HandBoneIndex[0], 0);
    EXPECT_EQ(h.m_RightHand.Get()->m_HandBoneIndex[0], 1);
    // -1 marks a bone that is not mapped, here the last of the hand's fifteen. The human bone list
    // uses the same mark.
    EXPECT_EQ(h.m_RightHand.Get()->m_HandBoneIndex[14], -1);
    ASSERT_EQ(h.m_HandlesCount, 1u);
    EXPECT_EQ(h.m_Handles.Get()[0].m_ID, 0xABCDu);
    ASSERT_EQ(h.m_ColliderCount, 1u);
    EXPECT_EQ(h.m_ColliderArray.Get()[0].m_Type, 2u);
    EXPECT_EQ(h.m_ColliderArray.Get()[0].m_MaxLimitZ, 30.0f);
    EXPECT_EQ(h.m_HumanBoneIndex[7], 1);
    EXPECT_EQ(h.m_HumanBoneIndex[8], -1);
    EXPECT_EQ(h.m_ColliderIndex[0], 0);
    EXPECT_EQ(h.m_Scale, 1.25f);
    EXPECT_EQ(h.m_FeetSpacing, 0.08f);
    EXPECT_TRUE(h.m_HasLeftHand && h.m_HasRightHand);
    EXPECT_FALSE(h.m_HasTDoF);
    // The two index arrays map opposite ways. Human node 1 is avatar node 2, and avatar node 0 has
    // no human node, so its reverse entry is -1.
    EXPECT_EQ(c.m_HumanSkeletonIndexArray.Get()[1], 2);
    EXPECT_EQ(c.m_HumanSkeletonReverseIndexArray.Get()[0], -1);
    EXPECT_EQ(c.m_RootMotionBoneIndex, 0);
    EXPECT_EQ(c.m_RootMotionSkeleton.Get()->m_Count, 1u);
    EXPECT_EQ(c.m_RootMotionSkeletonIndexCount, 1u);
}

// The fixtures come from an independent writer (Fixtures/write_avatar_blobs.py)
// in both byte orders; both readers see the same avatar, it validates, and
// the writer gives the little-endian bytes back.
TEST(AvatarBlob, TheFixtureReadsInBothByteOrdersAndWritesBackItsBytes)
{
    const std::vector<uint8_t> little = Fixture("avatar-le.bin");
    // Stops at once if the fixture is missing or was regenerated with another size. The same
    // length is then expected of the swapped file.
    ASSERT_EQ(little.size(), 1408u);
    for (int swapped = 0; swapped < 2; ++swapped)
    {
        SCOPED_TRACE(swapped ? "swapped" : "native");
        AvatarBlob blob;
        const ReadResult result = swapped ? ReadBlob<true>(Fixture("avatar-be.bin"), blob) : ReadBlob<false>(little, blob);
        ASSERT_FALSE(result.outOfBounds);
        EXPECT_EQ(result.endPosition, little.size());
        ASSERT_NE(blob.root, nullptr);
        ExpectFixtureAvatar(*blob.root);
        std::string problem;
        EXPECT_TRUE(ValidateAvatarConstant(*blob.root, problem)) << problem;
        // The writer does not swap, so the avatar read from the big-endian file must also come out
        // as the little-endian bytes. Any field swapped with the wrong width would show here.
        EXPECT_EQ(WriteStream(blob), little);
    }
}

// A blob copy is one block in the host layout: it reads the same, its cached
// words are zero, every offset stays inside it, it moves with a byte copy,
// and two copies are byte-identical.
TEST(AvatarBlob, CopyBlobMakesOneRelocatableByteIdenticalImage)
{
    AvatarBlob blob;
    ASSERT_FALSE(ReadBlob<false>(Fixture("avatar-le.bin"), blob).outOfBounds);
    kinetratest::TestAllocator alloc;
    uint32_t size = 0, size2 = 0;
    AvatarConstant* copy = kinetra::CopyBlob(*blob.root, alloc, size);
    AvatarConstant* copy2 = kinetra::CopyBlob(*blob.root, alloc, size2);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(size, size2);
    // Comparing whole blocks covers the padding too, so a gap left unset would make the copies
    // differ.
    EXPECT_EQ(std::memcmp(copy, copy2, size), 0);
    ExpectFixtureAvatar(*copy);
    EXPECT_TRUE(CheckAvatarConstant(*copy, "copy"));
    // The root block, then the avatar skeleton's 32-byte block right behind it.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(copy);
    // The avatar skeleton pointer is the first field of the root, stored as a 4-byte offset
    // followed by a 4-byte cached word.
    int32_t offset = 0, cached = 0;
    std::memcpy(&offset, bytes, 4);
    std::memcpy(&cached, bytes + 4, 4);
    // An offset counts from the pointer field itself. This field sits at byte 0, so its offset
    // equals the root's size, 160.
    EXPECT_EQ(offset, 160);
    // This comes after the copy was read and validated, so those passes must have left the cached
    // word at zero as well.
    EXPECT_EQ(cached, 0);
    EXPECT_EQ(uintptr_t(copy) % 16, 0u);

    std::vector<uint8_t> moved(size + 16);
    // Steps up to the next multiple of 16. An address ending in 8 moves by 8, and one already
    // aligned moves by 16 % 16 = 0. The 16 spare bytes in the vector make room for that step.
    uint8_t* aligned = moved.data() + (16 - uintptr_t(moved.data()) % 16) % 16;
    std::memcpy(aligned, copy, size);
    // The old block is overwritten before the moved one is read. Anything in the moved image that
    // still pointed into the old block would now find 0xCD bytes instead of the avatar.
    std::memset(static_cast<void*>(copy), 0xCD, size);
    ExpectFixtureAvatar(*reinterpret_cast<AvatarConstant*>(aligned));
    // One call frees the whole copy, since the skeletons, poses and arrays lie in the same block
    // as the root.
    alloc.Deallocate(copy);
    alloc.Deallocate(copy2);
}

TEST(AvatarBlob, CopiesLeaveAbsentPartsAtOffsetZero)
{
    // No human and an empty id list whose pointer was set anyway.
    kinetratest::TestAllocator alloc;
    Skeleton* skeleton = kinetra::skeleton::CreateSkeleton(2, 0, alloc);
    skeleton->m_Node.Get()[1].m_ParentId = 0;
    uint32_t ids[1] = {5};
    AvatarConstant avatar;
    avatar.m_AvatarSkeleton.Set(skeleton);
    // The count stays 0, so the copy has to go by the count and not by the pointer being set.
    avatar.m_SkeletonNameIDArray.Set(ids);
    uint32_t size = 0;
    AvatarConstant* copy = kinetra::CopyBlob(avatar, alloc, size);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->m_Human.IsNull());
    EXPECT_TRUE(copy->m_SkeletonNameIDArray.IsNull());
    EXPECT_FALSE(copy->IsHuman());
    // Root 160, skeleton 32, two nodes 16, two ids 8.
    EXPECT_EQ(size, 160u + 32u + 16u + 8u);
    EXPECT_EQ(copy->m_AvatarSkeleton.Get()->m_Node.Get()[1].m_ParentId, 0);
    alloc.Deallocate(copy);
    kinetra::skeleton::DestroySkeleton(skeleton, alloc);

    // Written without a human, the stream holds a default one that is not
    // humanoid.
    AvatarConstant empty;
    AvatarBlob written;
    AvatarBlob read;
    written.root = &empty;
    const std::vector<uint8_t> bytes = WriteStream(written);
    // The root was lent to the blob just for the write. It points at a local avatar, not into the
    // blob's allocator.
    written.root = nullptr;
    ASSERT_FALSE(ReadBlob<false>(bytes, read).outOfBounds);
    ASSERT_NE(read.root, nullptr);
    ASSERT_NE(read.root->m_Human.Get(), nullptr);
    EXPECT_FALSE(read.root->IsHuman());
    // These are the values of a default human, not zeros: bone entries are -1, which is why the
    // result does not count as humanoid.
    EXPECT_EQ(read.root->m_Human.Get()->m_ArmTwist, 0.5f);
    EXPECT_EQ(read.root->m_Human.Get()->m_HumanBoneIndex[3], -1);
    std::string problem;
    EXPECT_TRUE(ValidateAvatarConstant(*read.root, problem)) << problem;
}

// The tolerant reader over the fixture's stream with its type tree claiming
// an older version of the avatar.
void ReadTolerant(const std::vector<uint8_t>& bytes, int storedVersion, AvatarBlob& blob)
{
    AvatarBlob layout;
    // The tree is recorded by passing an avatar through ProxyTransfer. That avatar is first read
    // from the same bytes, so the tree describes parts that are really present.
    TypeTree tree(kMemTempAlloc);
    {
        AvatarBlob shape;
        ASSERT_FALSE(ReadBlob<false>(bytes, shape).outOfBounds);
        ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &shape, sizeof(shape));
        proxy.BeginTransfer("Base", "StoredBlob", nullptr, kNoTransferFlags);
        shape.Transfer(proxy);
        proxy.EndTransfer();
    }
    // Only the version number in the tree changes and the bytes stay as they are. That makes the
    // reader treat current data as older data and run the upgrade for it.
    bool patched = false;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        if (std::strcmp(child.Name(), "m_Root") == 0)
        {
            // Pins the current version, so raising it fails here and points to the cases that need
            // extending.
            EXPECT_EQ(tree.GetNode(child).m_Version, 3);
            tree.GetNode(child).m_Version = int16_t(storedVersion);
            patched = true;
        }
    // This returns from the helper alone and leaves blob.root null, which the caller's loop
    // asserts on.
    ASSERT_TRUE(patched);
    dynamic_array<uint8_t> array(kMemTempAlloc);
    array.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cacher(array);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, array.size(), kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, array.size());
    // The outer node has the same name and type as the one recorded in the tree, and the begin and
    // end calls have to enclose the blob's own transfer.
    reader.BeginTransfer("Base", "StoredBlob", nullptr, false);
    blob.Transfer(reader);
    reader.EndTransfer();
    reader.GetCachedReader().End();
}

TEST(AvatarBlob, OlderVersionsAreUpgradedByTheTolerantReader)
{
    std::vector<uint8_t> bytes = Fixture("avatar-le.bin");
    ASSERT_FALSE(bytes.empty());
    // The stored reverse index (3; -1, 0, 1) is zeroed: only an upgrade puts
    // -1, 0, 1 back. The one-node root-motion skeleton: only the upgrade of
    // version 1 replaces it.
    const int32_t reverse[4] = {3, -1, 0, 1};
    // The search pattern is the stored array as a whole: its count, 3, followed by the three
    // entries, 16 bytes in all.
    const uint8_t* pattern = reinterpret_cast<const uint8_t*>(reverse);
    auto at = std::search(bytes.begin(), bytes.end(), pattern, pattern + sizeof(reverse));
    ASSERT_NE(at, bytes.end());
    // Clears the 12 bytes of the entries and keeps the count in front of them, so the array still
    // reads with its proper length.
    std::fill(at + 4, at + 16, uint8_t(0));
    struct Case
    {
        int version;
        bool rootMotionCopied;
        bool reverseRebuilt;
    };
    // The upgrades add up. Version 1 gets the root-motion skeleton and the reverse index, version
    // 2 gets the reverse index alone, and version 3 keeps what was stored, zeros included.
    const Case cases[] = {{1, true, true}, {2, false, true}, {3, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        AvatarBlob blob;
        ReadTolerant(bytes, c.version, blob);
        ASSERT_NE(blob.root, nullptr);
        const AvatarConstant& a = *blob.root;
        ASSERT_NE(a.m_RootMotionSkeleton.Get(), nullptr);
        EXPECT_EQ(a.m_RootMotionSkeleton.Get()->m_Count, c.rootMotionCopied ? 3u : 1u);
        ASSERT_EQ(a.m_RootMotionSkeletonIndexCount, c.rootMotionCopied ? 3u : 1u);
        if (c.rootMotionCopied)
        {
            EXPECT_EQ(a.m_RootMotionSkeleton.Get()->m_ID.Get()[2], Crc("Hips/Spine"));
            EXPECT_EQ(a.m_RootMotionSkeleton.Get()->m_Node.Get()[2].m_ParentId, 1);
            EXPECT_EQ(a.m_RootMotionSkeletonPose.Get()->m_X.Get()[2].t.x, 2.0f);
            // The copied root-motion skeleton has all three avatar nodes, so its index maps node 2
            // to itself.
            EXPECT_EQ(a.m_RootMotionSkeletonIndexArray.Get()[2], 2);
        }
        ASSERT_EQ(a.m_HumanSkeletonReverseIndexCount, 3u);
        EXPECT_EQ(a.m_HumanSkeletonReverseIndexArray.Get()[0], c.reverseRebuilt ? -1 : 0);
        EXPECT_EQ(a.m_HumanSkeletonReverseIndexArray.Get()[2], c.reverseRebuilt ? 1 : 0);
        std::string problem;
        // The zeros kept for version 3 pass as well: entries of the reverse index are held to a
        // range here, not matched against the forward index.
        EXPECT_TRUE(ValidateAvatarConstant(a, problem)) << problem;
    }
    // Version 1 without a root-motion bone gets no root-motion skeleton.
    AvatarBlob blob;
    ReadTolerant(bytes, 1, blob);
    // The read above has already upgraded this avatar, so its root-motion parts are taken away
    // before the upgrade is called directly. With bone -1 there is nothing to build a skeleton
    // for.
    blob.root->m_RootMotionBoneIndex = -1;
    blob.root->m_RootMotionSkeletonIndexCount = 0;
    blob.root->m_RootMotionSkeleton.Set(nullptr);
    kinetra::animation::UpgradeAvatarConstant(*blob.root, 1, blob.allocator);
    EXPECT_TRUE(blob.root->m_RootMotionSkeleton.IsNull());
    EXPECT_EQ(blob.root->m_RootMotionSkeletonIndexCount, 0u);
}

TEST(AvatarBlob, ReferencePassesChangeNoByte)
{
    AvatarBlob blob;
    ASSERT_FALSE(ReadBlob<false>(Fixture("avatar-le.bin"), blob).outOfBounds);
    // The image is taken before the pass, because the remap goes through the same Transfer method
    // and works on the avatar in place.
    const std::vector<uint8_t> before = BlobImage(*blob.root);
    RemapPPtrTransfer remap(kNoTransferInstructionFlags, true);
    blob.Transfer(remap);
    EXPECT_EQ(BlobImage(*blob.root), before);
}

// Stored data that breaks the avatar's invariants is refused with one error
// naming it, and the avatar that stays has no skeleton and is not humanoid.
TEST(AvatarBlob, BrokenAvatarsAreRefused)
{
    struct Case
    {
        const char* what;
        void (*breakIt)(AvatarConstant&);
        const char* problem;
    };
    // The fixture has three avatar nodes, two human nodes, one axes record and one collider, so
    // most bad indices are the first value past the end: axes 1, human bone 2, human index 3. Node
    // 1 may name neither itself nor the later node 2 as its parent, which is how a cycle is caught
    // without following the links.
    const Case cases[] = {
        {"self-parented", [](AvatarConstant& a) { a.m_AvatarSkeleton.Get()->m_Node.Get()[1].m_ParentId = 1; }, "parent of node 1"},
        {"cycle", [](AvatarConstant& a) { a.m_AvatarSkeleton.Get()->m_Node.Get()[1].m_ParentId = 2; }, "parent of node 1"},
        {"negative parent", [](AvatarConstant& a) { a.m_AvatarSkeleton.Get()->m_Node.Get()[2].m_ParentId = -7; }, "parent of node 2"},
        {"axes", [](AvatarConstant& a) { a.m_AvatarSkeleton.Get()->m_Node.Get()[2].m_AxesId = 1; }, "axes of node 2"},
        {"human bone", [](AvatarConstant& a) { a.m_Human.Get()->m_HumanBoneIndex[7] = 2; }, "human bone 7"},
        {"collider", [](AvatarConstant& a) { a.m_Human.Get()->m_ColliderIndex[3] = 1; }, "collider of human bone 3"},
        {"hand", [](AvatarConstant& a) { a.m_Human.Get()->m_LeftHand.Get()->m_HandBoneIndex[4] = 9; }, "left hand bone 4"},
        {"human index", [](AvatarConstant& a) { a.m_HumanSkeletonIndexArray.Get()[1] = 3; }, "human index entry 1"},
        {"human root", [](AvatarConstant& a) { a.m_HumanSkeletonIndexArray.Get()[0] = -1; }, "human root"},
        {"reverse", [](AvatarConstant& a) { a.m_HumanSkeletonReverseIndexArray.Get()[2] = 2; }, "reverse human index entry 2"},
        {"root-motion bone", [](AvatarConstant& a) { a.m_RootMotionBoneIndex = 3; }, "root-motion bone 3"},
        {"root-motion index", [](AvatarConstant& a) { a.m_RootMotionSkeletonIndexArray.Get()[0] = 5; }, "root-motion index entry 0"},
        {"short pose", [](AvatarConstant& a) { a.m_DefaultPose.Get()->m_Count = 2; }, "default pose"},
        {"human index count", [](AvatarConstant& a) { a.m_HumanSkeletonIndexCount = 1; }, "human index has 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case reads a new avatar, since both breakIt and CheckAvatarConstant change it.
        AvatarBlob blob;
        ASSERT_FALSE(ReadBlob<false>(Fixture("avatar-le.bin"), blob).outOfBounds);
        c.breakIt(*blob.root);
        std::string problem;
        // Validation reports the problem and leaves the avatar alone. CheckAvatarConstant below
        // finds the same fault and then strips the avatar.
        EXPECT_FALSE(ValidateAvatarConstant(*blob.root, problem));
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        EXPECT_FALSE(CheckAvatarConstant(*blob.root, "Broken"));
        EXPECT_TRUE(blob.root->m_AvatarSkeleton.IsNull());
        EXPECT_FALSE(blob.root->IsHuman());
        EXPECT_FALSE(blob.root->HasRootMotion());
        // What remains after the refusal is itself valid: an avatar may lack a skeleton, a human
        // and root motion.
        EXPECT_TRUE(ValidateAvatarConstant(*blob.root, problem)) << problem;
    }
}

// Stored arrays of other lengths: a fixed array of 300 keeps its first 24 and
// stays in step; nodes and ids of different lengths keep the shorter.
TEST(AvatarBlob, StoredLengthsOtherThanTheRecordsStayInStep)
{
    {
        AvatarBlob blob;
        const std::vector<uint8_t> bytes = Fixture("avatar-300-bones-le.bin");
        const ReadResult result = ReadBlob<false>(bytes, blob);
        ASSERT_FALSE(result.outOfBounds);
        // Ending exactly at the last byte shows that the 276 surplus entries were consumed.
        // Stopping after 24 would have shifted the fields that follow.
        EXPECT_EQ(result.endPosition, bytes.size());
        ExpectFixtureAvatar(*blob.root);
        std::string problem;
        EXPECT_TRUE(ValidateAvatarConstant(*blob.root, problem)) << problem;
    }
    {
        AvatarBlob blob;
        const std::vector<uint8_t> bytes = Fixture("avatar-short-ids-le.bin");
        ASSERT_FALSE(ReadBlob<false>(bytes, blob).outOfBounds);
        EXPECT_EQ(blob.root->m_AvatarSkeleton.Get()->m_Count, 2u);
        std::string problem;
        // With the skeleton cut to two nodes, human index entry 1 still names node 2, which is now
        // out of range.
        EXPECT_FALSE(ValidateAvatarConstant(*blob.root, problem));
        EXPECT_NE(problem.find("human index entry 1"), std::string::npos) << problem;
    }
}

// A skeleton of three bones laid out by hand (a size, the nodes, the ids and
// three axes records whose 22 fields all differ), read in both byte orders:
// every axes field lands in its own place although the records straddle the
// reader's 256-byte blocks; cut short, the reader ends out of bounds.
TEST(AvatarBlob, AxesRecordsReadEveryFieldInItsPlace)
{
    using SkeletonBlob = StoredBlob<Skeleton>;
    constexpr uint32_t kBones = 3;
    // Gives a different number for each field, such as 205.25 for field 5 of record 2. Quarters
    // are exact in a float, so the checks can compare for equality.
    const auto fieldValue = [](uint32_t record, uint32_t field) { return float(100 * record + field) + 0.25f; };
    const auto layOut = [&](bool bigEndian) {
        std::vector<uint8_t> bytes;
        const auto word = [&](uint32_t value) {
            // Sends the highest byte first for big-endian (shifts 24, 16, 8, 0) and the lowest
            // first otherwise, whatever the host's own order.
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8_t(value >> (bigEndian ? 24 - 8 * i : 8 * i)));
        };
        const auto real = [&](float value) {
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            word(bits);
        };
        word(1024);  // the stored blob size
        word(kBones);
        for (uint32_t i = 0; i < kBones; ++i)
        {
            // Makes a chain with parents -1, 0 and 1. The -1 wraps to the word 0xFFFFFFFF.
            word(uint32_t(int32_t(i) - 1));
            word(i);
        }
        word(kBones);
        for (uint32_t i = 0; i < kBones; ++i)
            word(0x7000u + i);
        word(kBones);
        for (uint32_t r = 0; r < kBones; ++r)
        {
            // Five vectors of four floats and the length make 21 floats. With the type word a
            // stored record takes 88 bytes, against 96 in memory.
            for (uint32_t f = 0; f < 21; ++f)  // pre, post, sign, min, max, length
                real(fieldValue(r, f));
            word(10 + r);  // type
        }
        return bytes;
    };
    for (int swapped = 0; swapped < 2; ++swapped)
    {
        SCOPED_TRACE(swapped ? "swapped" : "native");
        const std::vector<uint8_t> bytes = layOut(swapped != 0);
        // Comes to 316 bytes, of which the first 52 precede the axes. The last record therefore
        // runs from byte 228 to 316 and crosses byte 256.
        ASSERT_EQ(bytes.size(), 4u + 4 + 8 * kBones + 4 + 4 * kBones + 4 + 88 * kBones);
        SkeletonBlob blob;
        const ReadResult result = swapped ? ReadBlob<true>(bytes, blob) : ReadBlob<false>(bytes, blob);
        ASSERT_FALSE(result.outOfBounds);
        EXPECT_EQ(result.endPosition, bytes.size());
        ASSERT_NE(blob.root, nullptr);
        const Skeleton& s = *blob.root;
        ASSERT_EQ(s.m_Count, kBones);
        EXPECT_EQ(s.m_Node.Get()[2].m_ParentId, 1);
        EXPECT_EQ(s.m_ID.Get()[2], 0x7002u);
        ASSERT_EQ(s.m_AxesCount, kBones);
        for (uint32_t r = 0; r < kBones; ++r)
        {
            SCOPED_TRACE(r);
            const math::Axes& a = s.m_AxesArray.Get()[r];
            // Listed in stream order, so component k of vector v is field 4 * v + k. The lower
            // limit, for example, starts at field 12.
            const math::float4* vectors[] = {&a.m_PreQ, &a.m_PostQ, &a.m_Sgn, &a.m_Limit.m_Min, &a.m_Limit.m_Max};
            for (uint32_t v = 0; v < 5; ++v)
            {
                EXPECT_EQ(vectors[v]->x, fieldValue(r, 4 * v + 0));
                EXPECT_EQ(vectors[v]->y, fieldValue(r, 4 * v + 1));
                EXPECT_EQ(vectors[v]->z, fieldValue(r, 4 * v + 2));
                EXPECT_EQ(vectors[v]->w, fieldValue(r, 4 * v + 3));
            }
            EXPECT_EQ(a.m_Length, fieldValue(r, 20));
            EXPECT_EQ(a.m_Type, 10 + r);
        }
    }
    // Cut inside the last record: out of bounds, and nothing read past the data.
    std::vector<uint8_t> cut = layOut(false);
    // Leaves 276 bytes, so the last record keeps 48 of its 88.
    cut.resize(cut.size() - 40);
    SkeletonBlob blob;
    EXPECT_TRUE(ReadBlob<false>(cut, blob).outOfBounds);
}

TEST(ControllerMemoryBlob, TheFixtureReadsAndWritesBackItsBytes)
{
    const std::vector<uint8_t> bytes = Fixture("controller-memory-le.bin");
    ASSERT_EQ(bytes.size(), 185u);
    ControllerMemoryBlob blob;
    const ReadResult result = ReadBlob<false>(bytes, blob);
    ASSERT_FALSE(result.outOfBounds);
    EXPECT_EQ(result.endPosition, bytes.size());
    const ControllerMemory& m = *blob.root;
    ASSERT_EQ(m.m_StateMachineCount, 1u);
    // The array holds pointers to the machine memories, hence the two Get() calls.
    const kinetra::statemachine::StateMachineMemory& s = *m.m_StateMachineMemory.Get()[0].Get();
    ASSERT_EQ(s.m_MotionSetCount, 2u);
    EXPECT_EQ(s.m_MotionSetAutoWeightArray[1], 0.75f);
    EXPECT_EQ(s.m_ExitStateIndex, 5u);
    EXPECT_EQ(s.m_TransitionIndex, 7);
    EXPECT_EQ(s.m_TransitionType, 2u);
    EXPECT_EQ(s.m_TransitionOffset, 11.0f / 8);
    EXPECT_TRUE(s.m_InTransition && s.m_ActiveGotoState && s.m_FixedTransition);
    EXPECT_FALSE(s.m_InInterruptedTransition || s.m_InDynamicTransition);
    ASSERT_EQ(m.m_LayerCount, 2u);
    EXPECT_EQ(m.m_LayerWeights[1], 0.5f);
    const kinetra::ValueArray& v = *m.m_Values.Get();
    ASSERT_EQ(v.m_BoolCount, 3u);
    EXPECT_TRUE(v.m_BoolValues[2]);
    EXPECT_EQ(v.m_IntValues[0], 42);
    EXPECT_EQ(v.m_FloatValues[0], 2.5f);
    EXPECT_EQ(v.m_PositionValues[0].z, 3.0f);
    EXPECT_EQ(v.m_QuaternionCount, 0u);
    EXPECT_EQ(v.m_ScaleValues[0].w, 1.0f);
    EXPECT_EQ(m.m_FirstEval, 9);
    EXPECT_TRUE(m.m_InPlayback);
    EXPECT_EQ(WriteStream(blob), bytes);

    // Two blob copies are byte-identical: gaps and cached words are zero.
    kinetratest::TestAllocator alloc;
    uint32_t size = 0, size2 = 0;
    ControllerMemory* a = kinetra::CopyBlob(*blob.root, alloc, size);
    ControllerMemory* b = kinetra::CopyBlob(*blob.root, alloc, size2);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    ASSERT_EQ(size, size2);
    EXPECT_EQ(std::memcmp(a, b, size), 0);
    EXPECT_EQ(a->m_StateMachineMemory.Get()[0].Get()->m_MotionSetAutoWeightArray[0], 0.25f);
    EXPECT_EQ(a->m_Values.Get()->m_ScaleValues[0].x, 2.0f);
    // Root 0-40, one pointer 40-48, the memory 48-140 and its two weights to
    // 148, two layer weights to 156, the values 156-228, three bools to 231,
    // the int at 232, the float at 236, then the position at 240 and the
    // scale at 256.
    EXPECT_EQ(size, 272u);
    const uint8_t* image = reinterpret_cast<const uint8_t*>(a);
    // Reads the scale at its expected byte offset instead of through the pointers, so a shift in
    // the layout cannot go unnoticed.
    float scaleX = 0.0f;
    std::memcpy(&scaleX, image + 256, 4);
    EXPECT_EQ(scaleX, 2.0f);
    alloc.Deallocate(a);
    alloc.Deallocate(b);
}

TEST(ControllerMemoryBlob, TheEmptyMemoryTakes37BytesStoredAnd112Copied)
{
    ControllerMemory empty;
    ControllerMemoryBlob blob;
    blob.root = &empty;
    std::vector<uint8_t> bytes = WriteStream(blob);
    blob.root = nullptr;
    // The writer made the absent value array first.
    ASSERT_EQ(bytes.size(), 4u + 37u);
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.end()), expected);

    kinetra::ValueArray values;
    ControllerMemory withValues;
    withValues.m_Values.Set(&values);
    kinetratest::TestAllocator alloc;
    uint32_t size = 0;
    ControllerMemory* copy = kinetra::CopyBlob(withValues, alloc, size);
    ASSERT_NE(copy, nullptr);
    // The root takes 40 bytes and the value array 72. Its arrays are empty and add nothing.
    EXPECT_EQ(size, 112u);
    int32_t offset = 0;
    // The value array's pointer is at byte 24 of the root and its block starts at 40, so the
    // offset stored is 16.
    std::memcpy(&offset, reinterpret_cast<uint8_t*>(copy) + 24, 4);
    EXPECT_EQ(offset, 40 - 24);
    alloc.Deallocate(copy);

    // Three bools are followed by one zero byte in the stream.
    bool flags[3] = {true, false, true};
    values.m_BoolCount = 3;
    values.m_BoolValues.Set(flags);
    // The value array is written without a StoredBlob around it, so the bool count comes first,
    // then the bools, the zero byte and the five other counts.
    bytes = WriteStream(values);
    ASSERT_EQ(bytes.size(), 4u + 3u + 1u + 5u * 4u);
    EXPECT_EQ(bytes[7], 0);
}

// The playback's copy into the block of its current memory: too small a block
// yields no copy but the size needed, and the retry in a block of that size
// fits exactly.
TEST(ControllerMemoryBlob, InPlaceCopiesReportTheSizeTheyNeed)
{
    ControllerMemoryBlob blob;
    ASSERT_FALSE(ReadBlob<false>(Fixture("controller-memory-le.bin"), blob).outOfBounds);
    // Large enough for the 40-byte root but not for the whole image, so a block that fits only in
    // part must give no copy either.
    alignas(16) uint8_t small[64];
    kinetra::memory::InPlaceAllocator tooSmall(small, sizeof(small));
    uint32_t size = 0;
    EXPECT_EQ(kinetra::CopyBlob(*blob.root, tooSmall, size), nullptr);
    ASSERT_GT(size, sizeof(small));
    std::vector<uint8_t> big(size + 16);
    uint8_t* aligned = big.data() + (16 - uintptr_t(big.data()) % 16) % 16;
    // The allocator gets exactly the size reported, not the spare alignment bytes behind it. A
    // size reported too low would make this copy fail.
    kinetra::memory::InPlaceAllocator fits(aligned, size);
    uint32_t size2 = 0;
    ControllerMemory* copy = kinetra::CopyBlob(*blob.root, fits, size2);
    ASSERT_EQ(static_cast<void*>(copy), static_cast<void*>(aligned));
    EXPECT_EQ(size2, size);
    EXPECT_EQ(fits.GetUsedSize(), size);
    EXPECT_EQ(copy->m_Values.Get()->m_IntValues[0], 42);
    // The block is full to the last byte, so even a request for one byte is turned down.
    EXPECT_EQ(fits.Allocate(1, 4), nullptr);
}
}  // namespace
