// The stored form of a particle system: the read-only settings byte for
// byte, every module block through a write and a read, the checks a read
// runs, and a tolerant read of a file that lacks a module block.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Tests/Particles/ParticleTestSupport.h"

namespace
{
// A system without a game object: its stored game-object reference is null.
struct LooseSystem
{
    // Produces the object through the object system and holds it by reference; the destructor
    // hands that same object to DestroySingleObject. One LooseSystem therefore owns one object,
    // and the tests keep it as a local that is never copied.
    LooseSystem()
        : system(*static_cast<ParticleSystem*>(Object::Produce(kParticleSystemClassID, 0, kMemBaseObject, kCreateObjectDefault)))
    {
    }
    ~LooseSystem() { DestroySingleObject(&system); }
    ParticleSystem& system;
};

// Runs the system's own transfer into a byte buffer with no transfer flags. CompleteWriting has to
// come before the bytes are copied out, since the writer is cached and the buffer is complete only
// after it.
std::vector<uint8_t> Write(ParticleSystem& system)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter cacher(bytes);
    StreamedBinaryWrite<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    system.VirtualRedirectTransfer(transfer);
    EXPECT_TRUE(transfer.GetCachedWriter().CompleteWriting());
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The inverse of Write, with the same flags and no type tree, so the bytes must match the current
// layout exactly. The end position must equal the stored size: a field read too many or too few
// shows up here, even when the values look right.
void Read(const std::vector<uint8_t>& stored, ParticleSystem& system)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(stored.begin(), stored.end());
    MemoryCacheReader cacher(bytes);
    StreamedBinaryRead<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    system.VirtualRedirectTransfer(transfer);
    EXPECT_EQ(stored.size(), transfer.GetCachedReader().End());
    EXPECT_FALSE(transfer.GetCachedReader().IsOutOfBounds());
}

// Drives the same VirtualRedirectTransfer as Write, but collects nodes instead of bytes, so the
// tree describes the layout that Write produces for this system.
TypeTree TreeOf(ParticleSystem& system)
{
    TypeTree tree(kMemTempAlloc);
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, nullptr, 0);
    system.VirtualRedirectTransfer(proxy);
    return tree;
}

// Unlike Read, the layout comes from the given tree. The tree and the bytes must therefore agree
// with each other, but not with the fields the system has now.
void ReadTolerant(const TypeTree& tree, const std::vector<uint8_t>& stored, ParticleSystem& system)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(stored.begin(), stored.end());
    MemoryCacheReader cacher(bytes);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, bytes.size(), kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    system.VirtualRedirectTransfer(reader);
    reader.GetCachedReader().End();
}

// Every module away from its defaults.
void ChangeEverything(ParticleSystem& system)
{
    ParticleSystemReadOnlyState& ro = system.GetReadOnlyState();
    ro.lengthInSec = 7.5f;
    ro.startDelay = 0.25f;
    ro.speed = 2.0f;
    ro.randomSeed = 0xA1B2C3D4u;
    // These four flags alternate on purpose: the round-trip test expects them stored as 0, 1, 0,
    // 1, so two swapped neighbours would be noticed.
    ro.looping = false;
    ro.prewarm = true;
    ro.playOnAwake = false;
    ro.moveWithTransform = true;
    system.GetInitialModule().gravityModifier = 0.5f;
    system.GetShapeModule().angle = 10.0f;
    system.GetEmissionModule().m_EmissionData.m_BurstCount = 2;
    system.GetSizeModule().enabled = true;
    system.GetSizeModule().curve.scalar = 3.0f;
    system.GetRotationModule().curve.scalar = 4.0f;
    system.GetColorModule().gradient.maxColor = ColorRGBA32(1, 2, 3, 4);
    system.GetUVModule().tilesX = 4;
    system.GetUVModule().cycles = 3.0f;
    system.GetVelocityModule().inWorldSpace = true;
    system.GetForceModule().randomizePerFrame = true;
    system.GetExternalForcesModule().enabled = true;
    // Also a search key: FileWithoutExternalForcesReadsThemAtDefaults finds the block in the bytes
    // by this value, so no other stored field may share it and both places must change together.
    system.GetExternalForcesModule().multiplier = 12345.5f;
    system.GetClampVelocityModule().dampen = 0.25f;
    system.GetClampVelocityModule().separateAxis = true;
    system.GetSizeBySpeedModule().range = Vector2f(1.0f, 2.0f);
    system.GetRotationBySpeedModule().range = Vector2f(3.0f, 4.0f);
    system.GetColorBySpeedModule().range = Vector2f(5.0f, 6.0f);
    system.GetCollisionModule().bounce = 0.5f;
    system.GetCollisionModule().quality = 2;
    system.GetCollisionModule().collidesWith.m_Bits = 0x00F0u;
    system.GetSubModule().subEmitterDeath1.SetInstanceID(0);
}
}  // namespace

TEST_F(ParticleTest, StoredSettingsRoundTripByteForByte)
{
    LooseSystem a;
    ChangeEverything(a.system);
    const std::vector<uint8_t> first = Write(a.system);
    // After the null game-object reference (file 4 bytes, path 8 bytes): the
    // four 4-byte settings and the four one-byte flags, no padding.
    ASSERT_GE(first.size(), 32u);
    // Offsets count from the 12 bytes of the reference: length at 12, two more settings at 16 and
    // 20, seed at 24, flags at 28 to 31. memcpy avoids reading a float through a byte pointer.
    float length;
    uint32_t seed;
    std::memcpy(&length, &first[12], 4);
    std::memcpy(&seed, &first[24], 4);
    EXPECT_EQ(7.5f, length);
    EXPECT_EQ(0xA1B2C3D4u, seed);
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 0, 1}), std::vector<uint8_t>(first.begin() + 28, first.begin() + 32));
    EXPECT_EQ(1, first[32]) << "the initial module's enabled flag follows directly";

    LooseSystem b;
    Read(first, b.system);
    const std::vector<uint8_t> second = Write(b.system);
    // Equal bytes cover the fields that have no check of their own, because a changed value lost
    // in the read would be written back differently. The direct checks below add what this can't
    // show: a field that the transfer leaves out both ways.
    EXPECT_EQ(first, second);
    EXPECT_EQ(12345.5f, b.system.GetExternalForcesModule().multiplier);
    EXPECT_EQ(0x00F0u, b.system.GetCollisionModule().collidesWith.m_Bits);
    EXPECT_EQ(Vector2f(5.0f, 6.0f), b.system.GetColorBySpeedModule().range);
}

// The writer checks too, so hostile values are put into the bytes afterwards.
void Patch(std::vector<uint8_t>& bytes, float marker, float value)
{
    // Compares bit patterns at every byte offset, so the marker must be the very float that was
    // stored. With no match or several, the assertion leaves Patch before any byte changes.
    size_t found = 0;
    int hits = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], &marker, 4) == 0)
        {
            found = i;
            ++hits;
        }
    ASSERT_EQ(1, hits) << marker;
    std::memcpy(&bytes[found], &value, 4);
}

TEST_F(ParticleTest, ReadRunsTheConsistencyChecks)
{
    struct Case
    {
        float length;
        float speed;
        float dampen;
        float cycles;
        float expectedLength;
        float expectedSpeed;
        float expectedDampen;
        float expectedCycles;
    };
    // In the first row a length of 0 rises to 0.1, speed -1 to 0, dampen 1.5 drops to 1 and cycles
    // 2.7 to 2. In the second, 200000 is cut to 100000, speed 3 stays, dampen -1 becomes 0 and
    // cycles -3 becomes 1.
    const Case cases[] = {
        {0.0f, -1.0f, 1.5f, 2.7f, 0.1f, 0.0f, 1.0f, 2.0f},
        {200000.0f, 3.0f, -1.0f, -3.0f, 100000.0f, 3.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        LooseSystem a;
        // The markers are values that the writer's checks leave alone, and they differ from one
        // another so that Patch finds each exactly once.
        a.system.GetReadOnlyState().lengthInSec = 61.0f;
        a.system.GetReadOnlyState().speed = 62.0f;
        a.system.GetClampVelocityModule().dampen = 0.123f;
        a.system.GetUVModule().cycles = 63.0f;
        std::vector<uint8_t> bytes = Write(a.system);
        Patch(bytes, 61.0f, c.length);
        Patch(bytes, 62.0f, c.speed);
        Patch(bytes, 0.123f, c.dampen);
        Patch(bytes, 63.0f, c.cycles);
        LooseSystem b;
        Read(bytes, b.system);
        EXPECT_EQ(c.expectedLength, b.system.GetReadOnlyState().lengthInSec);
        EXPECT_EQ(c.expectedSpeed, b.system.GetReadOnlyState().speed);
        EXPECT_EQ(c.expectedDampen, b.system.GetClampVelocityModule().dampen);
        EXPECT_EQ(c.expectedCycles, b.system.GetUVModule().cycles);
    }
}

// The procedural mode follows moveWithTransform after a read, while the invalidated flag is set in
// both cases.
TEST_F(ParticleTest, ReadDecidesTheProceduralMode)
{
    for (bool local : {true, false})
    {
        LooseSystem a;
        a.system.GetReadOnlyState().moveWithTransform = local;
        LooseSystem b;
        Read(Write(a.system), b.system);
        EXPECT_EQ(local, b.system.GetState().supportsProcedural);
        EXPECT_TRUE(b.system.GetState().proceduralInvalidated);
    }
}

TEST_F(ParticleTest, FileWithoutExternalForcesReadsThemAtDefaults)
{
    LooseSystem a;
    ChangeEverything(a.system);
    std::vector<uint8_t> bytes = Write(a.system);
    TypeTree tree = TreeOf(a.system);

    // Cut the block out of the tree and out of the bytes: enabled, padding
    // and the multiplier, found by its value.
    TypeTree::Nodes& nodes = tree.GetNodes();
    // Zero doubles as "not found": index 0 is the root, which can't be the module's node.
    size_t first = 0;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (std::strcmp(tree.IteratorAt(i).Name(), "ExternalForcesModule") == 0)
            first = i;
    ASSERT_NE(0u, first);
    // Nodes lie depth first, so the module's subtree is the run of deeper levels right after it;
    // the first node at the same or a lower level ends it.
    size_t end = first + 1;
    while (end < nodes.size() && nodes[end].m_Level > nodes[first].m_Level)
        ++end;
    nodes.erase(nodes.begin() + first, nodes.begin() + end);
    const float marker = 12345.5f;
    size_t at = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], &marker, 4) == 0)
            at = i;
    // The block starts 4 bytes before its multiplier: the flag and padding.
    ASSERT_GE(at, 4u);
    // Removes eight bytes, from the flag through the multiplier, to match the nodes erased above.
    // Cutting only one of the two would shift what the reader finds in the later blocks.
    bytes.erase(bytes.begin() + (at - 4), bytes.begin() + (at + 4));

    LooseSystem b;
    ReadTolerant(tree, bytes, b.system);
    // The written system had the module enabled with 12345.5, so false and 1 can only be the
    // reading system's own defaults.
    EXPECT_FALSE(b.system.GetExternalForcesModule().enabled);
    EXPECT_EQ(1.0f, b.system.GetExternalForcesModule().multiplier);
    // The blocks after it still read.
    EXPECT_EQ(0.25f, b.system.GetClampVelocityModule().dampen);
    // This and the dampen check would fail if the cut had left later fields eight bytes off; the
    // length below is stored ahead of the cut.
    EXPECT_EQ(0x00F0u, b.system.GetCollisionModule().collidesWith.m_Bits);
    EXPECT_EQ(7.5f, b.system.GetReadOnlyState().lengthInSec);
}
