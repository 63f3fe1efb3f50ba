/*
 * Checks how vertex channel tables are packed, compared and turned into vertex declarations. The
 * plain tests work on packing functions and table ordering without a device. The fixture tests
 * build a MeshVertexFormat from a channel table, ask it for a declaration by channel mask, and
 * read the result back through the recording device's declaration type. Required channels come
 * from the global graphics caps, so the tests that depend on them set the caps before requesting a
 * declaration.
 */
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Tests/GraphicsDevice/Support/GfxDeviceTestFixture.h"

namespace
{
    ChannelInfo Entry(uint8_t stream, uint8_t offset, uint8_t format, uint8_t dimension)
    {
        ChannelInfo info;
        info.stream = stream;
        info.offset = offset;
        info.format = format;
        info.dimension = dimension;
        return info;
    }

    // Compares raw bytes, so stream, offset, format and dimension must all match. Entry assigns
    // those four fields for that reason.
    bool SameEntry(const ChannelInfo& a, const ChannelInfo& b)
    {
        return memcmp(&a, &b, sizeof(a)) == 0;
    }
}

TEST(VertexLayout, SingleStreamPackingOfTheDefaultFormats)
{
    const uint32_t mask = kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0;
    // Zeroed first, because packing fills in the channels of the mask and the test expects the
    // tangent, which is not in it, to stay invalid.
    ChannelInfo channels[kShaderChannelCount] = {};
    // Channels are laid out in order: position 12 bytes at 0, normal 12 at 12, colour 4 at 24, two
    // floats of texture coordinates at 28, which ends at 36.
    EXPECT_EQ(36u, BuildSingleStreamChannelInfo(mask, VertexLayouts::kVertexChannelsDefault, channels));
    EXPECT_TRUE(SameEntry(Entry(0, 0, kChannelFormatFloat, 3), channels[kShaderChannelVertex]));
    EXPECT_TRUE(SameEntry(Entry(0, 12, kChannelFormatFloat, 3), channels[kShaderChannelNormal]));
    EXPECT_TRUE(SameEntry(Entry(0, 24, kChannelFormatColor, 4), channels[kShaderChannelColor]));
    EXPECT_TRUE(SameEntry(Entry(0, 28, kChannelFormatFloat, 2), channels[kShaderChannelTexCoord0]));
    EXPECT_FALSE(channels[kShaderChannelTangent].IsValid());
    uint8_t offsets[kShaderChannelCount] = {};
    // The size calculation must agree with the packing above, in both the stride and the offsets,
    // or vertex data would be written where the declaration does not look.
    EXPECT_EQ(36u, CalculateVertexSize(mask, VertexLayouts::kVertexChannelsDefault, offsets));
    EXPECT_EQ(28, offsets[kShaderChannelTexCoord0]);
    EXPECT_EQ(mask, VertexChannelsInfo(channels).GetChannelMask());
    // The format count is one past the last real format and has size 0 rather than reading beyond
    // a size table.
    EXPECT_EQ(0u, GetChannelFormatSize(kChannelFormatCount));
}

TEST(VertexLayout, ChannelTablesOrderAsTheirBytes)
{
    VertexChannelsInfo a, b;
    a.channels[kShaderChannelVertex] = Entry(0, 0, kChannelFormatFloat, 3);
    b.channels[kShaderChannelVertex] = Entry(0, 0, kChannelFormatFloat, 4);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    // With the dimensions equal the tables are identical. Neither is then less than the other,
    // which a strict ordering needs if it is to serve as a lookup key.
    b.channels[kShaderChannelVertex].dimension = 3;
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(a == b);
    // An earlier byte decides before a later one.
    a.channels[kShaderChannelTangent] = Entry(0, 0, kChannelFormatFloat, 4);
    // The tangent entry alone would make a the larger table, but the vertex channel's stream byte
    // comes earlier and is 0 in a against 1 in b.
    b.channels[kShaderChannelVertex].stream = 1;
    EXPECT_TRUE(a < b);
}

class MeshVertexFormatTest : public GfxDeviceTest
{
};

TEST_F(MeshVertexFormatTest, MissingTexCoordsTakeTheNearestLowerSetAndRequiredChannelsGetDefaultStreams)
{
    // Colour and normal must be declared even though the mesh lacks them. The tangent is not
    // listed here, so it may stay absent.
    gGraphicsCaps.requiredShaderChannels = kShaderChannelMaskColor | kShaderChannelMaskNormal;
    RecordingGfxDevice& device = MakeDevice();
    VertexChannelsInfo channels;
    channels.channels[kShaderChannelVertex] = Entry(0, 0, kChannelFormatFloat, 3);
    channels.channels[kShaderChannelTexCoord0] = Entry(1, 0, kChannelFormatFloat, 2);
    MeshVertexFormat format(0, channels, false);
    EXPECT_EQ(2, format.GetUsedStreamCount());

    const uint32_t wanted = kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskColor | kShaderChannelMaskTexCoord1 |
                            kShaderChannelMaskTangent;
    VertexDeclaration* declaration = format.GetVertexDeclaration(wanted);
    ASSERT_NE(nullptr, declaration);
    const VertexChannelsInfo& declared = static_cast<RecordingVertexDeclaration*>(declaration)->channels;
    EXPECT_TRUE(SameEntry(channels.channels[kShaderChannelVertex], declared.channels[kShaderChannelVertex]));
    // Set 1 is wanted but the mesh has only set 0, so set 1 is declared with the data of set 0:
    // stream 1, offset 0.
    EXPECT_TRUE(SameEntry(channels.channels[kShaderChannelTexCoord0], declared.channels[kShaderChannelTexCoord1]));
    // Normal and colour come from two default streams after the format's own.
    EXPECT_TRUE(SameEntry(Entry(2, 0, kChannelFormatColor, 4), declared.channels[kShaderChannelNormal]));
    EXPECT_TRUE(SameEntry(Entry(3, 0, kChannelFormatColor, 4), declared.channels[kShaderChannelColor]));
    // Neither present nor required: stays absent. Not wanted: absent too.
    EXPECT_FALSE(declared.channels[kShaderChannelTangent].IsValid());
    EXPECT_FALSE(declared.channels[kShaderChannelTexCoord0].IsValid());

    // The same key is answered from the format's cache.
    const int created = device.CreatedDeclarationCount();
    EXPECT_EQ(declaration, format.GetVertexDeclaration(wanted));
    EXPECT_EQ(created, device.CreatedDeclarationCount());
}

TEST_F(MeshVertexFormatTest, ASecondFormatsStreamsFollowTheFirstAndItsChannelsWin)
{
    gGraphicsCaps.requiredShaderChannels = 0;
    MakeDevice();
    VertexChannelsInfo mesh;
    mesh.channels[kShaderChannelVertex] = Entry(0, 0, kChannelFormatFloat, 3);
    mesh.channels[kShaderChannelColor] = Entry(0, 12, kChannelFormatColor, 4);
    VertexChannelsInfo extra;
    extra.channels[kShaderChannelColor] = Entry(0, 0, kChannelFormatFloat, 4);
    extra.channels[kShaderChannelTexCoord2] = Entry(1, 0, kChannelFormatFloat, 2);
    MeshVertexFormat first(1, mesh, false);
    MeshVertexFormat second(2, extra, false);
    // The first format uses one stream, so the second format's streams move up by 1: its colour
    // goes from stream 0 to 1 and its texture set 2 from stream 1 to 2. The colour at offset 12 of
    // the first format is overridden.
    const VertexChannelsInfo declared = first.BuildDeclarationChannels(
        kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord2 | kShaderChannelMaskTexCoord3, &second);
    EXPECT_TRUE(SameEntry(Entry(0, 0, kChannelFormatFloat, 3), declared.channels[kShaderChannelVertex]));
    EXPECT_TRUE(SameEntry(Entry(1, 0, kChannelFormatFloat, 4), declared.channels[kShaderChannelColor]));
    EXPECT_TRUE(SameEntry(Entry(2, 0, kChannelFormatFloat, 2), declared.channels[kShaderChannelTexCoord2]));
    // Set 3 exists in neither format and falls back to set 2, with the stream number already
    // shifted.
    EXPECT_TRUE(SameEntry(Entry(2, 0, kChannelFormatFloat, 2), declared.channels[kShaderChannelTexCoord3]));
    // Different second formats are different cache keys.
    VertexDeclaration* alone = first.GetVertexDeclaration(kShaderChannelMaskAll);
    EXPECT_NE(alone, first.GetVertexDeclaration(kShaderChannelMaskAll, &second));
}

TEST_F(MeshVertexFormatTest, ChannelsOnlyTheSecondFormatHasAreDeclared)
{
    gGraphicsCaps.requiredShaderChannels = 0;
    MakeDevice();
    VertexChannelsInfo mesh;
    mesh.channels[kShaderChannelVertex] = Entry(0, 0, kChannelFormatFloat, 3);
    VertexChannelsInfo extra;
    extra.channels[kShaderChannelNormal] = Entry(0, 0, kChannelFormatFloat, 3);
    MeshVertexFormat first(1, mesh, false);
    MeshVertexFormat second(2, extra, false);
    VertexDeclaration* declaration = first.GetVertexDeclaration(kShaderChannelMaskVertex | kShaderChannelMaskNormal, &second);
    ASSERT_NE(nullptr, declaration);
    const VertexChannelsInfo& declared = static_cast<RecordingVertexDeclaration*>(declaration)->channels;
    EXPECT_TRUE(SameEntry(Entry(1, 0, kChannelFormatFloat, 3), declared.channels[kShaderChannelNormal]));
    // Without the second format the normal stays undeclared.
    const VertexChannelsInfo& alone =
        static_cast<RecordingVertexDeclaration*>(first.GetVertexDeclaration(kShaderChannelMaskVertex | kShaderChannelMaskNormal))->channels;
    EXPECT_FALSE(alone.channels[kShaderChannelNormal].IsValid());
}

TEST(VertexLayout, TwoLayoutsPackIntoOneStream)
{
    // A copy, so changing the normal's format leaves the shared default layout as it was for the
    // other tests.
    VertexChannelsLayout half = VertexLayouts::kVertexChannelsDefault;
    half.channels[kShaderChannelNormal] = {kChannelFormatFloat16, 4};
    ChannelInfo channels[kShaderChannelCount] = {};
    // The normal of mask A takes layout A's format; the colour of mask B layout B's.
    const uint32_t stride = BuildSingleStreamChannelInfo(kShaderChannelMaskVertex | kShaderChannelMaskNormal, half, kShaderChannelMaskColor,
                                                         VertexLayouts::kVertexChannelsDefault, channels);
    // Position takes 12 bytes, the four half floats of the normal 8, and the colour 4. The second
    // layout continues where the first ended, which puts the colour at 20.
    EXPECT_EQ(12u + 8u + 4u, stride);
    EXPECT_TRUE(SameEntry(Entry(0, 12, kChannelFormatFloat16, 4), channels[kShaderChannelNormal]));
    EXPECT_TRUE(SameEntry(Entry(0, 20, kChannelFormatColor, 4), channels[kShaderChannelColor]));
    // The two stream masks share no bit and together give 0xFF, so a channel of those eight bits
    // lands in exactly one stream.
    EXPECT_EQ(0x83u, VertexLayouts::kVertexStreamsSkinnedHotColdSplit.channelMasks[0]);
    EXPECT_EQ(0x7Cu, VertexLayouts::kVertexStreamsSkinnedHotColdSplit.channelMasks[1]);
}

// MakeDevice is not called here, so the request has to return null instead of reaching for a
// device.
TEST_F(MeshVertexFormatTest, WithoutADeviceThereIsNoDeclaration)
{
    VertexChannelsInfo channels;
    channels.channels[kShaderChannelVertex] = Entry(0, 0, kChannelFormatFloat, 3);
    MeshVertexFormat format(0, channels, true);
    EXPECT_EQ(nullptr, format.GetVertexDeclaration(kShaderChannelMaskVertex));
}

TEST_F(MeshVertexFormatTest, TheManagerMakesOneFormatPerDistinctTable)
{
    MakeDevice();
    MeshVertexFormatManager& manager = GetMeshVertexFormatManager();
    // Equal masks give equal channel tables, so the manager must return the same pointer twice.
    // The smaller mask below gives a different table and a format with its own ID.
    MeshVertexFormat* a = manager.GetDefault(kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0);
    MeshVertexFormat* b = manager.GetDefault(kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0);
    MeshVertexFormat* c = manager.GetDefault(kShaderChannelMaskVertex);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(0u, a->GetID());
    EXPECT_NE(a->GetID(), c->GetID());
    EXPECT_TRUE(SameEntry(Entry(0, 12, kChannelFormatFloat, 2), a->GetChannels().channels[kShaderChannelTexCoord0]));
    VertexDeclaration* declaration = a->GetVertexDeclaration(kShaderChannelMaskVertex);
    EXPECT_NE(nullptr, declaration);
    // After ReleaseAll the format asks the device again.
    const int created = Device().CreatedDeclarationCount();
    manager.ReleaseAll();
    // The device keeps a declaration cache of its own. It is emptied too, so that the next request
    // has to create a declaration and the count rises by exactly one.
    Device().GetDeclarationCache().Clear();
    a->GetVertexDeclaration(kShaderChannelMaskVertex);
    EXPECT_EQ(created + 1, Device().CreatedDeclarationCount());
    manager.ReleaseAll();
}
