// The mixer constant's stored form through every reader (hand-made bytes in
// both byte orders, the tolerant reader with fields missing), the blob array
// adapter's own rules, and the validation that refuses a constant the runtime
// could not index safely.
#include <gtest/gtest.h>

#include <functional>

#include "Runtime/Audio/mixer/AudioMixerConstant.h"
#include "Tests/Audio/Mixer/MixerTestSupport.h"
#include "Tools/DataFolderBuilder/MixerConstantBuilder.h"

using namespace audio::mixer;

namespace
{
// One master group "Master", one embedded fader with no parameters, one
// snapshot "Snap" with two slots and a transition, one exposed parameter.
StoredBytes MinimalConstantBytes(bool big, uint32_t exposedIndexCount = 1)
{
    // The same calls give both byte orders; only this flag differs, so the two forms cannot drift
    // apart in content.
    StoredBytes b(big);
    // One 16-byte record: no parent, volume in slot 0, pitch in slot 1, then three flag bytes and
    // one of padding. The second flag, the one set here, is solo.
    b.U32(1).I32(-1).U32(0).U32(1).Byte(0).Byte(1).Byte(0).Align();     // groups
    b.U32(1).GUID(1, 2, 3, 4);                                            // groupGUIDs
    b.U32(1).I32(-2).U32(0).U32(kNoIndex).U32(kNoIndex).U32(kNoIndex).Byte(0).Align().U32(0);  // effects
    b.U32(1).GUID(5, 6, 7, 8);                                            // effectGUIDs
    b.U32(0);                                                             // numSideChainBuffers
    // The name's hash, two values, then two parallel arrays with a count each: the transition's
    // curve (3) and the slot it applies to (0).
    b.U32(1).U32(MixerNameHash("Snap")).U32(2).F32(-6.0f).F32(1.5f).U32(1).U32(3).U32(1).U32(0);  // snapshots
    b.U32(1).GUID(9, 10, 11, 12);                                         // snapshotGUIDs
    // The count of 7 includes the terminator. Seven characters need one byte of padding, and the
    // five of the next buffer need three.
    b.U32(7).Text("Master", 7).Align();                                   // groupNameBuffer
    b.U32(5).Text("Snap", 5).Align();                                     // snapshotNameBuffer
    b.U32(0);                                                             // pluginEffectNameBuffer
    b.U32(1).U32(MixerNameHash("Volume"));                                // exposedParameterNames
    // Any count but 1 disagrees with the single exposed name above; the test of mismatched counts
    // passes 2 to get such a constant.
    b.U32(exposedIndexCount);
    for (uint32_t i = 0; i < exposedIndexCount; ++i)
        b.U32(0);
    return b;
}

// The expected values are spelled out here, so every reader and byte order is held to the same
// ones. The counts are asserted before their arrays are indexed. A failed ASSERT leaves only this
// function, so the caller still goes on to destroy the constant.
void ExpectMinimalConstant(const AudioMixerConstant& c)
{
    ASSERT_EQ(c.groupCount, 1u);
    EXPECT_EQ(c.groups[0].parentConstantIndex, -1);
    EXPECT_EQ(c.groups[0].pitchIndex, 1u);
    EXPECT_TRUE(c.groups[0].solo);
    EXPECT_FALSE(c.groups[0].mute);
    EXPECT_EQ(c.groupGUIDs[0], VezodGUID(1, 2, 3, 4));
    ASSERT_EQ(c.effectCount, 1u);
    EXPECT_EQ(c.effects[0].type, -2);
    EXPECT_EQ(c.effects[0].sendTargetEffectIndex, kNoIndex);
    EXPECT_EQ(c.effects[0].parameterCount, 0u);
    // An array stored with a count of 0 must also leave its pointer null, not pointing at an empty
    // block.
    EXPECT_TRUE(c.effects[0].parameterIndices.IsNull());
    EXPECT_EQ(c.effectGUIDs[0], VezodGUID(5, 6, 7, 8));
    ASSERT_EQ(c.snapshotCount, 1u);
    EXPECT_EQ(c.snapshots[0].nameHash, MixerNameHash("Snap"));
    ASSERT_EQ(c.snapshots[0].valueCount, 2u);
    EXPECT_EQ(c.snapshots[0].values[0], -6.0f);
    EXPECT_EQ(c.snapshots[0].values[1], 1.5f);
    ASSERT_EQ(c.snapshots[0].transitionCount, 1u);
    EXPECT_EQ(c.snapshots[0].transitionTypes[0], 3u);
    EXPECT_EQ(c.snapshots[0].transitionIndices[0], 0u);
    EXPECT_EQ(c.snapshotGUIDs[0], VezodGUID(9, 10, 11, 12));
    ASSERT_EQ(c.groupNameBufferSize, 7u);
    EXPECT_STREQ(c.groupNameBuffer.Get(), "Master");
    EXPECT_STREQ(c.snapshotNameBuffer.Get(), "Snap");
    EXPECT_EQ(c.pluginEffectNameBufferSize, 0u);
    EXPECT_TRUE(c.pluginEffectNameBuffer.IsNull());
    ASSERT_EQ(c.exposedParameterCount, 1u);
    EXPECT_EQ(c.exposedParameterNames[0], MixerNameHash("Volume"));
    std::string reason;
    EXPECT_TRUE(ValidateAudioMixerConstant(c, reason)) << reason;
}

TEST(MixerConstantStoredForm, HandMadeBytesReadInBothByteOrdersAndWriteBackUnchanged)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "byte-swapped" : "native");
        CountingAllocator allocator;
        AudioMixerConstant* c = NewConstant(allocator);
        const std::vector<uint8_t> bytes = MinimalConstantBytes(big).Bytes();
        // The byte order is a template argument of the reader, so the run-time flag has to choose
        // between two instantiations.
        bool read = big ? ReadBlobStreamed<true>(*c, allocator, bytes) : ReadBlobStreamed<false>(*c, allocator, bytes);
        ASSERT_TRUE(read);
        ExpectMinimalConstant(*c);
        // WriteBlob is given no byte order, so its output is compared with the native bytes alone.
        if (!big)
        {
            EXPECT_EQ(WriteBlob(*c, allocator), bytes);
        }
        DestroyAudioMixerConstant(c, allocator);
        EXPECT_EQ(allocator.outstanding, 0);
    }
}

TEST(MixerConstantStoredForm, TolerantReadOfTheCurrentLayoutInBothByteOrders)
{
    AudioMixerConstant layout;
    TypeTree tree(kMemTempAlloc);
    // The layout is described once from an empty constant and serves both passes: the byte order
    // is no part of it and is passed as a flag with the bytes.
    DescribeLayout(layout, tree, "AudioMixerConstant");
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "byte-swapped" : "native");
        CountingAllocator allocator;
        AudioMixerConstant* c = NewConstant(allocator);
        ASSERT_TRUE(ReadBlobTolerantly(*c, allocator, tree, MinimalConstantBytes(big).Bytes(), big ? kTransferSwapBytes : kNoTransferInstructionFlags));
        ExpectMinimalConstant(*c);
        DestroyAudioMixerConstant(c, allocator);
        EXPECT_EQ(allocator.outstanding, 0);
    }
}

TEST(MixerConstantStoredForm, RecordsAndBuffersTakeTheirStoredSizes)
{
    // A group record is 16 bytes whatever its flags; a 7-byte name buffer
    // takes 4 + 7 + 1; an empty array is its count alone.
    CountingAllocator allocator;
    MixerConstantBuilder builder;
    int master = builder.AddGroup("Master", -1);
    builder.SetGroupFlags(master, true, true, true);
    builder.AddSnapshot("Snap");
    AudioMixerConstant* c = builder.Build(allocator);
    std::vector<uint8_t> bytes = WriteBlob(*c, allocator);
    // groups: 4 + 16, groupGUIDs: 4 + 16, effects 4, effectGUIDs 4, side chains 4,
    // snapshots: 4 + (4 + 4 + 8 + 4 + 4), snapshotGUIDs 4 + 16,
    // names: 4 + 7 + 1, 4 + 5 + 3, 4; exposed 4 + 4.
    EXPECT_EQ(bytes.size(), 20u + 20u + 4u + 4u + 4u + 28u + 20u + 12u + 12u + 4u + 8u);
    // Offset 4 skips the group count, and 12 more skip the parent and the two slots, so byte 16 is
    // the record's first flag. Byte 19 follows the third flag.
    EXPECT_EQ(bytes[4 + 12], 1);      // mute
    EXPECT_EQ(bytes[4 + 15], 0);      // the padding byte
    DestroyAudioMixerConstant(c, allocator);
    EXPECT_EQ(allocator.outstanding, 0);
}

// The layout of an older writer that had no effects and no plug-in names.
struct ConstantWithoutEffects
{
    // Borrowed, not owned: the wrapper only chooses which of the constant's fields are
    // transferred, and the test destroys the constant itself.
    AudioMixerConstant* full;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        kinetra::memory::Allocator* allocator = BlobAllocator(transfer);
        AudioMixerConstant& c = *full;
        // The adapter works on the pointer and count it is given. The groups and their GUIDs share
        // groupCount, so the two arrays must be equally long.
        OffsetPtrArrayTransfer<GroupConstant> groups(c.groups, c.groupCount, allocator);
        transfer.Transfer(groups, "groups");
        OffsetPtrArrayTransfer<VezodGUID> groupGUIDs(c.groupGUIDs, c.groupCount, allocator);
        transfer.Transfer(groupGUIDs, "groupGUIDs");
        transfer.Transfer(c.numSideChainBuffers, "numSideChainBuffers");
        OffsetPtrArrayTransfer<SnapshotConstant> snapshots(c.snapshots, c.snapshotCount, allocator);
        transfer.Transfer(snapshots, "snapshots");
        OffsetPtrArrayTransfer<VezodGUID> snapshotGUIDs(c.snapshotGUIDs, c.snapshotCount, allocator);
        transfer.Transfer(snapshotGUIDs, "snapshotGUIDs");
        OffsetPtrArrayTransfer<char> groupNames(c.groupNameBuffer, c.groupNameBufferSize, allocator);
        transfer.Transfer(groupNames, "groupNameBuffer");
        // The names may end at any byte, so padding follows them to bring the stream back to a
        // 4-byte boundary.
        transfer.Align();
    }
};

TEST(MixerConstantStoredForm, TolerantReadKeepsMissingFieldsEmpty)
{
    CountingAllocator allocator;
    MixerConstantBuilder builder;
    int master = builder.AddGroup("Master", -1);
    builder.AddGroup("Music", master, -6.0f);
    builder.AddEffect(kEffectTypeEmbeddedFader, master);
    builder.AddSnapshot("Snap");
    AudioMixerConstant* source = builder.Build(allocator);
    // The source does have an effect, so the empty effects found after the read come from the
    // layout that leaves them out and not from the source.
    ConstantWithoutEffects layout{source};
    TypeTree tree(kMemTempAlloc);
    DescribeLayout(layout, tree, "AudioMixerConstant");
    std::vector<uint8_t> bytes = WriteBlob(layout, allocator);

    // A field that the bytes lack keeps what the new constant started with, which the checks below
    // expect to be a count of 0 and a null pointer.
    AudioMixerConstant* read = NewConstant(allocator);
    ASSERT_TRUE(ReadBlobTolerantly(*read, allocator, tree, bytes));
    EXPECT_EQ(read->groupCount, 2u);
    EXPECT_EQ(read->groups[1].parentConstantIndex, 0);
    EXPECT_EQ(read->groupGUIDs[1], builder.GroupGUID(1));
    EXPECT_EQ(read->snapshots[0].valueCount, source->snapshots[0].valueCount);
    // Each group takes two slots, volume then pitch: Master has 0 and 1, so slot 2 is Music's
    // volume.
    EXPECT_EQ(read->snapshots[0].values[2], -6.0f);
    EXPECT_EQ(read->effectCount, 0u);
    EXPECT_TRUE(read->effects.IsNull());
    EXPECT_TRUE(read->pluginEffectNameBuffer.IsNull());
    EXPECT_EQ(read->exposedParameterCount, 0u);
    EXPECT_STREQ(GetNameFromBuffer(read->groupNameBuffer.Get(), read->groupNameBufferSize, 1), "Music");
    std::string reason;
    EXPECT_TRUE(ValidateAudioMixerConstant(*read, reason)) << reason;
    DestroyAudioMixerConstant(read, allocator);
    DestroyAudioMixerConstant(source, allocator);
    EXPECT_EQ(allocator.outstanding, 0);
}

TEST(MixerConstantStoredForm, HostileCountsAllocateNothingAndMismatchedParallelCountsAreRefused)
{
    {
        // A group count of 0xFFFFFFFF in a file of a hundred bytes.
        CountingAllocator allocator;
        AudioMixerConstant* c = NewConstant(allocator);
        StoredBytes b;
        b.U32(0xFFFFFFFFu);
        for (int i = 0; i < 24; ++i)
            b.U32(0);
        // At 16 bytes a record, this count would ask for nearly 64 GiB, while only 96 bytes follow
        // it. The read has to fail without leaving an array allocated.
        EXPECT_FALSE(ReadBlobStreamed<false>(*c, allocator, b.Bytes()));
        EXPECT_EQ(allocator.outstanding, 1);   // the record alone
        std::string reason;
        EXPECT_FALSE(ValidateAudioMixerConstant(*c, reason));
        // A constant whose read failed must still be destroyed in the usual way, since its record
        // came from the allocator.
        DestroyAudioMixerConstant(c, allocator);
        EXPECT_EQ(allocator.outstanding, 0);
    }
    {
        // Two exposed names but a single index: both arrays go, the constant is refused.
        CountingAllocator allocator;
        AudioMixerConstant* c = NewConstant(allocator);
        // These bytes hold one exposed name and two exposed indices.
        StoredBytes b = MinimalConstantBytes(false, 2);
        ASSERT_TRUE(ReadBlobStreamed<false>(*c, allocator, b.Bytes()));
        // The read itself succeeds and both arrays are dropped, so their count of 0 looks like a
        // constant that exposes nothing. Only this flag tells validation of the difference.
        EXPECT_TRUE(c->parallelCountsDiffer);
        EXPECT_EQ(c->exposedParameterCount, 0u);
        std::string reason;
        EXPECT_FALSE(ValidateAudioMixerConstant(*c, reason));
        EXPECT_NE(reason.find("different counts"), std::string::npos);
        DestroyAudioMixerConstant(c, allocator);
        EXPECT_EQ(allocator.outstanding, 0);
    }
}

struct TextAndValues
{
    // A character array of any length followed by 4-byte values is the smallest layout that shows
    // whether the padding between them is read and written.
    uint32_t textCount = 0;
    OffsetPtr<char> text;
    uint32_t valueCount = 0;
    OffsetPtr<uint32_t> values;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        OffsetPtrArrayTransfer<char> t(text, textCount, BlobAllocator(transfer));
        transfer.Transfer(t, "text");
        transfer.Align();
        OffsetPtrArrayTransfer<uint32_t> v(values, valueCount, BlobAllocator(transfer));
        transfer.Transfer(v, "values");
    }
};

TEST(MixerConstantStoredForm, CharacterArrayAlignsAndEmptyArrayIsItsCount)
{
    CountingAllocator allocator;
    StoredBytes b;
    b.U32(5).Text("abcd", 5).Align().U32(0);
    TextAndValues blob;
    ASSERT_TRUE(ReadBlobStreamed<false>(blob, allocator, b.Bytes()));
    EXPECT_EQ(b.Bytes().size(), 4u + 5u + 3u + 4u);
    EXPECT_STREQ(blob.text.Get(), "abcd");
    EXPECT_EQ(blob.valueCount, 0u);
    EXPECT_TRUE(blob.values.IsNull());
    // The blob is on the stack here, so the one block is the text; the empty array took none.
    EXPECT_EQ(allocator.outstanding, 1);
    EXPECT_EQ(WriteBlob(blob, allocator), b.Bytes());
    // The blob does not free its arrays, so the test releases the text with the allocator it came
    // from.
    OffsetPtrArrayTransfer<char>::Release(blob.text, &allocator);
    EXPECT_EQ(allocator.outstanding, 0);
}

TEST(MixerConstantValidation, RefusesEveryIndexSlotAndBufferOutOfRange)
{
    struct Case
    {
        const char* name;
        // Makes one change to a constant that was valid until then.
        std::function<void(AudioMixerConstant&)> spoil;
    };
    // The indices refer to the constant built in the loop: groups Master 0, Music 1 and Effects 2;
    // effects duck 0, send 1 and plug-in 2. Group 3 is therefore the first one out of range, and a
    // name buffer cut to 7 bytes holds "Master" alone for three groups.
    const Case cases[] = {
        {"group volume slot", [](AudioMixerConstant& c) { c.groups[1].volumeIndex = 1000; }},
        {"master with a parent", [](AudioMixerConstant& c) { c.groups[0].parentConstantIndex = 1; }},
        {"group parent past the groups", [](AudioMixerConstant& c) { c.groups[1].parentConstantIndex = 7; }},
        {"group its own parent", [](AudioMixerConstant& c) { c.groups[2].parentConstantIndex = 2; }},
        {"parents in a cycle", [](AudioMixerConstant& c) { c.groups[1].parentConstantIndex = 2; c.groups[2].parentConstantIndex = 1; }},
        {"effect group", [](AudioMixerConstant& c) { c.effects[0].groupConstantIndex = 3; }},
        {"send target", [](AudioMixerConstant& c) { c.effects[1].sendTargetEffectIndex = 9; }},
        {"previous effect", [](AudioMixerConstant& c) { c.effects[0].prevEffectIndex = 9; }},
        {"wet slot", [](AudioMixerConstant& c) { c.effects[1].wetMixLevelIndex = 500; }},
        {"parameter slot", [](AudioMixerConstant& c) { c.effects[0].parameterIndices[0] = 500; }},
        {"plug-in name", [](AudioMixerConstant& c) { c.effects[2].type = kEffectTypeFirstPlugin + 5; }},
        {"transition slot", [](AudioMixerConstant& c) { c.snapshots[1].transitionIndices[0] = 500; }},
        {"snapshot value counts", [](AudioMixerConstant& c) { c.snapshots[1].valueCount -= 1; }},
        {"exposed slot", [](AudioMixerConstant& c) { c.exposedParameterIndices[0] = 500; }},
        {"unterminated group names", [](AudioMixerConstant& c) { c.groupNameBuffer[c.groupNameBufferSize - 1] = 'x'; }},
        {"too few group names", [](AudioMixerConstant& c) { c.groupNameBufferSize = 7; }},
        {"unterminated plug-in names", [](AudioMixerConstant& c) { c.pluginEffectNameBuffer[c.pluginEffectNameBufferSize - 1] = 'x'; }},
        {"side-chain buffers", [](AudioMixerConstant& c) { c.numSideChainBuffers = 0xFFFFFFFFu; }},
        {"no snapshot", [](AudioMixerConstant& c) { c.snapshotCount = 0; }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Every case builds its own constant, so one case's damage cannot cause the refusal
        // expected in the next.
        CountingAllocator allocator;
        MixerConstantBuilder builder;
        int master = builder.AddGroup("Master", -1);
        int music = builder.AddGroup("Music", master);
        builder.AddGroup("Effects", master);
        float wet = 0.0f;
        builder.AddEffect(kEffectTypeDuckVolume, music, {-20.0f, 2.0f, 0.0f, 0.1f, 0.0f, 10.0f, 1.0f});
        builder.AddEffect(kEffectTypeSend, 2, {}, &wet);
        builder.SetSendTarget(1, 0);
        builder.AddPluginEffect("Test Sidechain Mix", music);
        builder.AddSnapshot("A");
        int b = builder.AddSnapshot("B");
        // Gives snapshot B a transition on slot 0 with curve 1, without which the transition case
        // would have no index to change.
        builder.AddTransition(b, 0, 1);
        builder.Expose("MusicVolume", builder.GroupVolumeSlot(music));
        AudioMixerConstant* c = builder.Build(allocator);
        std::string reason;
        // The constant must pass before it is changed; otherwise the refusal below could have
        // another cause than the change under test.
        ASSERT_TRUE(ValidateAudioMixerConstant(*c, reason)) << reason;
        test.spoil(*c);
        EXPECT_FALSE(ValidateAudioMixerConstant(*c, reason));
        EXPECT_FALSE(reason.empty());
        // Destruction goes by the counts, so with 0 snapshots it would not reach the arrays the
        // two snapshots own. The count is put back for the allocator to end at 0.
        if (std::string(test.name) == "no snapshot")
            c->snapshotCount = 2;
        DestroyAudioMixerConstant(c, allocator);
        EXPECT_EQ(allocator.outstanding, 0);
    }
}

TEST(MixerConstantNames, NameBuffersAndHashes)
{
    const char buffer[] = "Master\0Music\0Effects";
    EXPECT_STREQ(GetNameFromBuffer(buffer, sizeof(buffer), 0), "Master");
    EXPECT_STREQ(GetNameFromBuffer(buffer, sizeof(buffer), 2), "Effects");
    EXPECT_EQ(GetNameFromBuffer(buffer, sizeof(buffer), 3), nullptr);
    // Without the closing zero the whole buffer is refused, even for name 0, which has a
    // terminator of its own.
    EXPECT_EQ(GetNameFromBuffer(buffer, sizeof(buffer) - 1, 0), nullptr);  // unterminated
    // The standard CRC-32 (zlib's): "123456789" gives 0xCBF43926.
    EXPECT_EQ(MixerNameHash("123456789"), 0xCBF43926u);
    // The second text lies at another address, so the hash has to come from the characters and not
    // from the pointer.
    EXPECT_EQ(MixerNameHash("Snap"), MixerNameHash(std::string("Snap").c_str()));
}
}
