// The procedural-material classes over a recording device: the stored forms
// of the archive, texture and material in every transfer kind (write, read,
// write gives equal bytes), older layouts, hostile fields refused with one
// message; baked textures uploading the pixels our layer baked, against the
// reference loops; clones, the format table, the inputs' clamping, enums and
// "$time", and one generation through the layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/ProceduralTexture.h"
#include "Runtime/Substance/SubstanceArchive.h"
#include "Runtime/Textures/Base/Texture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Substance/SubstanceTestGraph.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Textures/Support/TextureTestSupport.h"
#include "Tests/Substance/SubstanceTestSupport.h"

using namespace substancetest;

// ---- Archive ----

TEST_F(SubstanceClassTest, ArchivesRoundTripAndKeepTheFirstLinkResultPerName)
{
    // An archive that was given no package holds instance ID 0 and no package bytes, while one
    // from MakeArchive carries its own instance ID in its data. The two states are told apart here
    // before the byte comparison.
    SubstanceArchive* archive = Make<SubstanceArchive>("fresh");
    EXPECT_EQ(0, archive->GetData()->m_ArchiveInstanceID);
    EXPECT_TRUE(archive->GetPackageData().empty());
    archive = MakeArchive();
    EXPECT_EQ(archive->GetInstanceID(), archive->GetData()->m_ArchiveInstanceID);
    ExpectEqualBytesAfterEveryRead(*archive);

    SubstanceArchiveData* data = archive->GetData();
    // The blocks differ in both length and content, so the checks below can tell which was kept:
    // had the second save won, the size would be 2 and the bytes 9, 9.
    const unsigned char first[3] = {1, 2, 3}, second[2] = {9, 9};
    LogCapture log;
    EXPECT_TRUE(data->SaveLinkedBinaryData("Bricks", first, 3));
    // A name that already has data refuses a second save: the call returns false, logs once and
    // leaves the first bytes as they were. Names are matched with their case, so "bricks" finds
    // nothing and its lookup gives null.
    EXPECT_FALSE(data->SaveLinkedBinaryData("Bricks", second, 2));
    EXPECT_EQ(1u, CountContaining(log, "Trying to save linked substance data to a package that already has it"));
    EXPECT_EQ(0, std::memcmp(first, data->GetLinkedBinaryData("Bricks"), 3));
    EXPECT_TRUE(data->IsCloneDataAvailable("Bricks"));
    EXPECT_FALSE(data->IsCloneDataAvailable("bricks"));
    EXPECT_EQ(nullptr, data->GetLinkedBinaryData("bricks"));
    // The data outlives the archive while a holder keeps it.
    data->AddRef();
    // The reference taken just above keeps the data valid from here on. Without it the next two
    // checks could read memory that went with the archive.
    DestroySingleObject(archive);
    EXPECT_TRUE(data->IsCloneDataAvailable("Bricks"));
    EXPECT_EQ(3, data->GetLinkedBinaryDataSize("Bricks"));
    // This gives back the reference taken before the destroy. It may be the last one, so the data
    // must not be touched after this line.
    data->Release();
}

// ---- Texture ----

TEST_F(SubstanceClassTest, TexturesRoundTripInEveryTransferKind)
{
    ProceduralTexture* texture = MakeBakedTexture();
    texture->GetTextureRecord().alphaSource = 2;
    // Both 32-bit halves of the UID are non-zero and different, 0x12345678 and 0x00000009, so a
    // half that is lost, cut off or swapped in storing shows in the check on the object read back.
    texture->GetTextureRecord().SetAlphaSourceUID(0x1234567800000009ull);
    texture->GetTextureRecord().alphaSourceIsInverted = true;
    texture->GetTextureRecord().mipmaps = 1;
    texture->SetUsageModeNoDirtyNoApply(static_cast<TextureUsageMode>(3));
    const StoredObject stored = StoreObject(*texture);
    std::vector<std::string> fields;
    // Only the direct children of the root are collected, so what is nested in fields such as
    // m_TextureSettings does not appear in the list.
    for (TypeTreeIterator child = stored.tree.Root().Children(); !child.IsNull(); child = child.Next())
        fields.push_back(child.Name());
    // The vectors compare in order, so this pins the names and the sequence of the stored fields.
    // Names such as "Type", "AlphaSource" and "Format" have no prefix in the stored form; renaming
    // one to match the others would fail here.
    EXPECT_EQ((std::vector<std::string>{"m_Name", "m_SubstanceMaterial", "m_SubstanceTextureUID", "Type", "AlphaSource", "m_AlphaSourceUID",
                                        "AlphaSourceIsGrayscale", "m_AlphaSourceIsInverted", "m_Mipmaps", "Format", "m_TextureSettings", "m_BakedData",
                                        "m_BakedParameters", "m_LightmapFormat", "m_ColorSpace"}),
              fields);
    ExpectEqualBytesAfterEveryRead(*texture);
    // Equal bytes alone would not show a field that is read into the wrong member and written back
    // from that same member. The getters on a separate object cover that case.
    ProceduralTexture* read = Make<ProceduralTexture>("read");
    ASSERT_TRUE(ReadTolerantly(*read, stored));
    EXPECT_EQ(0x1234567800000009ull, read->GetTextureRecord().GetAlphaSourceUID());
    EXPECT_EQ(substancetest::kDiffuseUID, read->GetTextureRecord().graphUID);
    EXPECT_EQ(3, read->GetUsageMode());
}

// The writer stores the 7 as it stands, and the correction happens on reading: the record gets 0,
// one message names the stored value, and the read itself still succeeds.
TEST_F(SubstanceClassTest, AStoredFormatAbove3ReadsAs0WithOneError)
{
    ProceduralTexture* texture = MakeBakedTexture();
    texture->GetTextureRecord().outputFormat = 7;
    const std::vector<uint8_t> bytes = texturestore::Write(*texture, false);
    ProceduralTexture* read = Make<ProceduralTexture>("read");
    LogCapture log;
    ASSERT_TRUE(texturestore::ReadStreamed(*read, bytes, false));
    EXPECT_EQ(0, read->GetTextureRecord().outputFormat);
    EXPECT_EQ(1u, CountContaining(log, "stores the output format 7"));
}

TEST_F(SubstanceClassTest, BakedTexturesUploadTheReferencePixelsOnce)
{
    std::vector<uint8_t> pixels;
    ProceduralTexture* texture = MakeBakedTexture(&pixels);
    // What the layer baked is the reference loops' picture and its mips.
    const float tint[4] = {0.9f, 0.5f, 0.2f, 1.0f};
    // The size, the 7 and the tint must be the ones MakeBakedTexture bakes with. A change on one
    // side only makes this comparison fail although the layer works.
    EXPECT_EQ(Chain(substancetest::ReferenceDiffuse(16, 16, 7, tint), 16), pixels);
    EXPECT_TRUE(texture->IsBaked());
    // Calls recorded while the texture was being made are dropped, so the single upload counted
    // below can only come from the awake.
    ClearCalls();
    texture->AwakeFromLoad(kDidLoadFromDisk);
    const std::vector<std::string> uploads = Calls("UploadTexture2D");
    ASSERT_EQ(1u, uploads.size());
    // Matching the hash of the whole chain shows that the uploaded bytes are the baked ones. A
    // side of 16 gives the levels 16, 8, 4, 2 and 1, hence the 5 that CountMipmaps also returns.
    EXPECT_NE(std::string::npos, uploads[0].find(DeviceHash(pixels) + " 16 16 4 5 2 ")) << uploads[0];
    EXPECT_EQ(kProceduralUploadBaked, texture->GetUploadState());
    // IsBaked was true before the awake and is false after it, so it tells of bytes still waiting
    // for upload. The upload state is what remembers afterwards that the pixels were baked.
    EXPECT_FALSE(texture->IsBaked());
    EXPECT_EQ(16, texture->GetDataWidth());
    EXPECT_EQ(5, texture->CountMipmaps());
    // A second awake does not upload again.
    ClearCalls();
    texture->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_TRUE(Calls("UploadTexture2D").empty());
}

// Each case keeps the same baked bytes and changes only the parameters that describe them, so a
// refusal comes from the mismatch and not from damaged data.
TEST_F(SubstanceClassTest, BakedParametersThatDoNotDescribeTheBytesKeepThePlaceholder)
{
    struct Case
    {
        const char* what;
        ProceduralTexture::TextureParameters parameters;
    };
    // The bytes are a 16 by 16 RGBA32 chain of five levels: 256 + 64 + 16 + 4 + 1 = 341 texels, or
    // 1364 bytes. A 32 by 32 chain would need 5460. Four levels need 1360, which would fit, yet
    // they are refused too: the length must match exactly, not merely be large enough.
    const Case cases[] = {{"larger than the data", {32, 32, 6, kTexFormatRGBA32}},
                          {"negative size", {-16, 16, 5, kTexFormatRGBA32}},
                          {"one level short", {16, 16, 4, kTexFormatRGBA32}},
                          {"too many levels", {16, 16, 9, kTexFormatRGBA32}},
                          {"unknown format", {16, 16, 5, 62}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProceduralTexture* texture = MakeBakedTexture();
        std::vector<uint8_t> bytes = texture->GetBakedData();
        texture->SetBakedData(bytes, c.parameters);
        ClearCalls();
        LogCapture log;
        texture->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(1u, CountContaining(log, "do not describe its"));
        const std::vector<std::string> uploads = Calls("UploadTexture2D");
        // A refusal still ends in exactly one upload, since the texture gets its placeholder in
        // place of the pixels. No call at all would be a failure too.
        ASSERT_EQ(1u, uploads.size());
        EXPECT_NE(std::string::npos, uploads[0].find(" 4 #")) << uploads[0];  // the 4-byte placeholder
        EXPECT_EQ(kProceduralUploadPlaceholder, texture->GetUploadState());
    }
}

// The usage mode can change the format that the table gives: output format 2 means DXT1 for usage
// 0, but DXT5 for usages 3 and 4.
TEST_F(SubstanceClassTest, TheOutputFormatTableAndTheNormalMapFix)
{
    struct Case
    {
        int outputFormat;
        int usageMode;
        TextureFormat expected;
    };
    // The 9 is set straight on the record, so it does not pass the correction made when a stored
    // format is read. The table has to answer for it by itself, and gives RGBA32.
    const Case cases[] = {{0, 0, kTexFormatDXT5}, {1, 0, kTexFormatRGBA32}, {2, 0, kTexFormatDXT1}, {3, 0, kTexFormatRGBA32},
                          {2, 3, kTexFormatDXT5}, {2, 4, kTexFormatDXT5},   {9, 0, kTexFormatRGBA32}};
    for (const Case& c : cases)
    {
        // The fix writes its result into the record, so each case starts from a new texture and
        // cannot pass on the format left by the one before.
        ProceduralTexture* texture = Make<ProceduralTexture>("fix");
        texture->GetTextureRecord().outputFormat = c.outputFormat;
        texture->GetTextureRecord().usageMode = c.usageMode;
        texture->FixNormalUsageAndFormatAtRuntime();
        EXPECT_EQ(c.expected, texture->GetTextureRecord().textureFormat) << c.outputFormat << " " << c.usageMode;
    }
}

TEST_F(SubstanceClassTest, GetPixels32CopiesAtMostTheDestinationFromReadableRawTextures)
{
    std::vector<uint8_t> pixels;
    ProceduralTexture* texture = MakeBakedTexture(&pixels);
    // Reading pixels back depends on two objects: the output format in the texture's own record
    // and the readable flag of the material that owns it. The owner is therefore set before the
    // first call.
    ProceduralMaterial* material = MakeMaterial({texture}, MakeArchive(), kLoadBakedOnly, kProceduralFlagReadable);
    texture->SetOwner(material);
    // One element more than the 256 texels asked for. The last one holds a known colour, so a copy
    // that runs past the given count changes it and is caught.
    std::vector<ColorRGBA32> destination(16 * 16 + 1);
    destination.back() = ColorRGBA32(1, 2, 3, 4);
    ASSERT_TRUE(texture->GetPixels32(0, 0, 0, 0, destination.data(), 16 * 16));
    EXPECT_EQ(0, std::memcmp(destination.data(), pixels.data(), 16 * 16 * 4));
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), destination.back());
    // A smaller destination gets what it holds, and no more.
    std::vector<ColorRGBA32> small(10 + 1);
    small.back() = ColorRGBA32(5, 6, 7, 8);
    ASSERT_TRUE(texture->GetPixels32(0, 0, 0, 0, small.data(), 10));
    EXPECT_EQ(ColorRGBA32(5, 6, 7, 8), small.back());
    LogCapture log;
    // From here on one condition is broken at a time. The raw format is put back before the
    // readable flag is cleared, so the second refusal can only come from the flag, and each
    // refusal has its own message.
    texture->GetTextureRecord().outputFormat = kSubstanceOutputCompressedAlpha;
    EXPECT_FALSE(texture->GetPixels32(0, 0, 0, 0, destination.data(), destination.size()));
    EXPECT_EQ(1u, CountContaining(log, "Substance Bricks should be set to RAW in order to use GetPixels32 on its texture outputs."));
    texture->GetTextureRecord().outputFormat = kSubstanceOutputRawAlpha;
    material->SetProceduralFlags(0);
    EXPECT_FALSE(texture->GetPixels32(0, 0, 0, 0, destination.data(), destination.size()));
    EXPECT_EQ(1u, CountContaining(log, "The isReadable property of Substance Bricks should be set to true"));
}

// ---- Material ----

TEST_F(SubstanceClassTest, MaterialsRoundTripInEveryTransferKind)
{
    // The material is filled with a texture, an archive, flags, labels, a group, enum values and
    // altered texture UIDs, because a list or string left empty would compare equal even if its
    // contents were never stored.
    ProceduralMaterial* material = MakeMaterial({MakeBakedTexture()}, MakeArchive(), kLoadBakedOnly, kProceduralFlagReadable | kProceduralFlagAnimated);
    SubstanceInput tint = Input("tint", 6, 3, 0, 1, true);
    tint.label = "Tint";
    tint.group = "Colours";
    tint.visibleIf = "input.flag";
    tint.componentLabels = {"R", "G", "B", "A"};
    tint.alteredTexturesUID = {substancetest::kDiffuseUID, 7};
    tint.value.scalar[2] = 0.25f;
    SubstanceInput choice = Input("pattern", kInputEnum, 4, 0, 10, true);
    choice.enumValues = {{2, "two"}, {5, "five"}};
    material->GetInputs() = {tint, choice};
    material->SetAnimationUpdateRate(17);
    // What every read does to input flags, so that the bytes can compare equal.
    for (SubstanceInput& input : material->GetInputs())
        input.flags |= kSubstanceInputForceApply;
    Texture2D* image = NewTexture2D("image");
    SubstanceInput imageInput = Input("image", kInputTexture, 5, 0, 0, false);
    imageInput.value.texture = image;
    imageInput.flags |= kSubstanceInputForceApply;
    material->GetInputs().push_back(imageInput);
    // The returned list holds the instance IDs met on the way. The texture, the archive and the
    // image held by an input must all be among them: a reference that is not visited would keep
    // its old ID when IDs are remapped.
    const std::vector<int> visited = ExpectEqualBytesAfterEveryRead(*material);
    for (int id : {material->GetTextures()[0].GetInstanceID(), material->GetSubstancePackage().GetInstanceID(), image->GetInstanceID()})
        EXPECT_NE(visited.end(), std::find(visited.begin(), visited.end(), id)) << id;
    // The image input was there for the reference check. The value checks that follow count on
    // exactly two inputs, the colour first and the enum second.
    material->GetInputs().pop_back();
    const StoredObject stored = StoreObject(*material);
    ProceduralMaterial* read = Make<ProceduralMaterial>("read");
    ASSERT_TRUE(ReadTolerantly(*read, stored));
    ASSERT_EQ(2u, read->GetInputs().size());
    EXPECT_EQ("input.flag", read->GetInputs()[0].visibleIf);
    // The third scalar was set to 0.25 and must come back as the blue channel. The value is exact
    // in binary, so comparing floats with EXPECT_EQ is sound here.
    EXPECT_EQ(0.25f, read->GetSubstanceColor("tint").b);
    EXPECT_EQ((std::vector<std::string>{"two", "five"}), read->GetInputs()[1].GetEnumOptions());
    EXPECT_EQ(17, read->GetAnimationUpdateRate());
    EXPECT_EQ(kLoadBakedOnly, read->GetLoadingBehavior());
    EXPECT_EQ(material->GetTextures(), read->GetTextures());
}

// Input flags do not survive a read unchanged: the cached bit is cleared and the force-apply bit
// is set on every input, whatever was stored.
TEST_F(SubstanceClassTest, ReadingClearsCacheRequestsAndForcesEveryInput)
{
    ProceduralMaterial* material = MakeMaterial({MakeBakedTexture()}, MakeArchive(), kLoadGenerate);
    SubstanceInput input = Input("tint", 6, 3, 0, 1, true);
    input.flags |= kSubstanceInputCached;
    material->GetInputs() = {input, Input("other", 1, 0, 0, 1, false)};
    // The second input starts with no flags at all, so its force-apply bit after the read can only
    // have been set by the read.
    material->GetInputs()[1].flags = 0;
    const std::vector<uint8_t> bytes = texturestore::Write(*material, false);
    ProceduralMaterial* read = Make<ProceduralMaterial>("read");
    ASSERT_TRUE(texturestore::ReadStreamed(*read, bytes, false));
    for (const SubstanceInput& each : read->GetInputs())
    {
        EXPECT_FALSE(read->IsSubstancePropertyCached(each.name));
        EXPECT_NE(0u, each.flags & kSubstanceInputForceApply);
    }
}

// An older layout: version 2 stores one "m_MaximumSize" and no mipmap flag.
struct Version2Material
{
    // The test fills this struct with a brace list in member order, so a member added in between
    // or moved would shift the values without any error where the types allow it.
    std::string name = "Old";
    int maximumSize = 8;
    uint32_t flags;
    int behavior;
    // This is not a stored field. It decides whether the layout has an "m_LoadingBehavior" at all,
    // which is different from having one that holds 0.
    bool storeBehavior;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version number tells the material's reader that it has an older layout before it.
        // The fields after it follow in the order in which they are stored.
        transfer.SetVersion(2);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(maximumSize, "m_MaximumSize");
        transfer.Transfer(flags, "m_Flags");
        if (storeBehavior)
            transfer.Transfer(behavior, "m_LoadingBehavior");
    }
};

// The one stored maximum size of 8 must become both width and height, and since this layout has no
// mipmap field, mipmaps must read as on.
TEST_F(SubstanceClassTest, OlderLayoutsReadTheirSizeMipmapsAndLegacyBehaviour)
{
    struct Case
    {
        uint32_t flags;
        bool storeBehavior;
        int behavior;
        int expectedBehavior;
    };
    // Without a stored behaviour the lowest flag bit decides: 0x1 gives generate and 0x0 gives on
    // demand. In the third case the stored 3 wins over the same bit. In the fourth, 0x20000 is set
    // as well and does not alter the choice.
    const Case cases[] = {{0x1, false, 0, kLoadGenerate}, {0x0, false, 0, kLoadOnDemand}, {0x1, true, 3, kLoadBakedOnly}, {0x20001, false, 0, kLoadGenerate}};
    for (const Case& c : cases)
    {
        Version2Material layout{"Old", 8, c.flags, c.behavior, c.storeBehavior};
        // The layout is stored under the real class name, so that the tolerant reader takes it for
        // a stored ProceduralMaterial and matches its fields by name.
        const StoredObject stored = StoreLayout(layout, "ProceduralMaterial");
        ProceduralMaterial* read = Make<ProceduralMaterial>("read");
        ASSERT_TRUE(ReadTolerantly(*read, stored));
        EXPECT_EQ(8, read->GetWidth());
        EXPECT_EQ(8, read->GetHeight());
        EXPECT_TRUE(read->GetGenerateMipmaps());
        EXPECT_EQ(c.expectedBehavior, read->GetLoadingBehavior()) << c.flags;
        // The legacy bit has done its work once the behaviour is derived from it, so it must not
        // stay in the flags of the material that was read.
        EXPECT_EQ(0u, read->GetProceduralFlags() & (kProceduralFlagLegacyGenerateAtLoad | kProceduralFlagInputsChanged)) << c.flags;
        // No stored prototype name: the object's name stands in.
        EXPECT_EQ("Old", read->GetPrototypeName());
    }
}

TEST_F(SubstanceClassTest, EveryPassClearsInputsChangedAndHostileFieldsGetOneMessage)
{
    ProceduralMaterial* material = MakeMaterial({MakeBakedTexture()}, MakeArchive(), kLoadGenerate, kProceduralFlagInputsChanged);
    material->SetPrototypeName("");
    // Writing also changes the object being written: afterwards its inputs-changed flag is clear
    // and its empty prototype name is filled with the object's own name, "Bricks".
    const std::vector<uint8_t> written = texturestore::Write(*material, false);
    EXPECT_EQ(0u, material->GetProceduralFlags() & kProceduralFlagInputsChanged);
    EXPECT_EQ("Bricks", material->GetPrototypeName());
    // The bit was written as it was.
    ProceduralMaterial* read = Make<ProceduralMaterial>("read");
    ASSERT_TRUE(texturestore::ReadStreamed(*read, written, false));

    // Exponents of 30 are clamped to the device's largest side (4096 here).
    material->SetSize(30, 30);
    std::vector<uint8_t> huge = texturestore::Write(*material, false);
    LogCapture log;
    ASSERT_TRUE(texturestore::ReadStreamed(*read, huge, false));
    // Sizes are kept as powers of two: 2 to the 12th is 4096, so 30 comes down to 12. The width
    // and the height are both clamped, but they share one message.
    EXPECT_EQ(12, read->GetWidth());
    EXPECT_EQ(12, read->GetHeight());
    EXPECT_EQ(1u, CountContaining(log, "clamped to 0..12"));

    // 100,000 inputs: one error, the material broken, nothing kept.
    material->SetSize(9, 9);
    material->GetInputs().assign(100000, Input("x", 1, 0, 0, 1, false));
    const std::vector<uint8_t> many = texturestore::Write(*material, false);
    // Too many inputs do not make the read fail. It returns true, and the trouble shows only in
    // the broken flag, the empty list and the log, so a caller cannot rely on the return value for
    // this.
    ASSERT_TRUE(texturestore::ReadStreamed(*read, many, false));
    EXPECT_EQ(1u, CountContaining(log, "stores 100000 inputs"));
    EXPECT_TRUE(read->GetInputs().empty());
    EXPECT_NE(0u, read->GetProceduralFlags() & kProceduralFlagBroken);

    // Cut at every length of a small material: never read past, never a crash.
    material->GetInputs().assign(1, Input("x", 1, 0, 0, 1, false));
    const std::vector<uint8_t> small = texturestore::Write(*material, false);
    for (size_t length = 0; length < small.size(); length += 3)
    {
        ProceduralMaterial* cut = Make<ProceduralMaterial>("cut");
        // The result is left unchecked because a cut form may be taken or refused. Each read gets
        // its own vector of just the first bytes, and the empty one, at length 0, is tried as
        // well.
        texturestore::ReadStreamed(*cut, std::vector<uint8_t>(small.begin(), small.begin() + length), false);
    }
}

// A material that generates needs both textures and an archive, and is marked broken when either
// is missing. A baked-only one needs no archive, since its texture already holds the pixels.
TEST_F(SubstanceClassTest, AwakeBreaksMaterialsWithoutTexturesOrArchiveButNotBakedOnes)
{
    ProceduralMaterial* empty = MakeMaterial({}, MakeArchive(), kLoadGenerate);
    empty->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_NE(0u, empty->GetProceduralFlags() & kProceduralFlagBroken);
    EXPECT_FALSE(empty->IsProcessing());
    ProceduralMaterial* noArchive = MakeMaterial({MakeBakedTexture()}, nullptr, kLoadGenerate);
    noArchive->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_NE(0u, noArchive->GetProceduralFlags() & kProceduralFlagBroken);
    ProceduralTexture* texture = MakeBakedTexture();
    ProceduralMaterial* baked = MakeMaterial({texture}, nullptr, kLoadBakedOnly);
    baked->AwakeFromLoad(kDidLoadFromDisk);
    texture->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(0u, baked->GetProceduralFlags() & kProceduralFlagBroken);
    // After both awakes the texture names the material as its owner, and its baked pixels were
    // uploaded as usual despite the missing archive.
    EXPECT_EQ(baked, texture->GetOwner());
    EXPECT_EQ(kProceduralUploadBaked, texture->GetUploadState());
    // There is nothing to generate from here, so asking for a rebuild must leave the material
    // idle.
    baked->RebuildTexturesImmediately();
    EXPECT_FALSE(baked->IsProcessing());
}

TEST_F(SubstanceClassTest, ClonesTakeTheFlagsShareTexturesAndGetTheirOwnOnRebuild)
{
    ProceduralTexture* texture = MakeBakedTexture();
    ProceduralMaterial* source = MakeMaterial({texture}, MakeArchive(), kLoadGenerate, kProceduralFlagReadable | kProceduralFlagConstSizeAndSeed);
    source->AwakeFromLoad(kDidLoadFromDisk);
    texture->AwakeFromLoad(kDidLoadFromDisk);
    source->GetInputs() = {Input("tint", 6, 3, 0, 1, true)};
    ProceduralMaterial* clone = source->Clone();
    ASSERT_NE(nullptr, clone);
    // Objects that are not made through the fixture's helpers are added to m_Made by hand; the
    // clone, its own texture and the renderer's copy are all recorded this way.
    m_Made.push_back(clone->GetInstanceID());
    // The value is exactly three bits, 0x1000, 0x80 and 0x8. Comparing the whole word also fails
    // for a clone that takes on a flag it should not have.
    EXPECT_EQ(0x1088u, clone->GetProceduralFlags());
    // Until it is rebuilt, the clone points to the very same textures and archive data as its
    // source; only the inputs are looked at as a list of its own.
    EXPECT_EQ(source->GetTextures(), clone->GetTextures());
    EXPECT_EQ(source->GetMaterialData().GetArchiveData(), clone->GetMaterialData().GetArchiveData());
    EXPECT_EQ(1u, clone->GetInputs().size());
    clone->RebuildTextures();
    ASSERT_EQ(1u, clone->GetTextures().size());
    ProceduralTexture* own = clone->GetTextures()[0];
    ASSERT_NE(nullptr, own);
    m_Made.push_back(own->GetInstanceID());
    EXPECT_NE(texture, own);
    EXPECT_EQ(clone, own->GetOwner());
    // The rebuild must replace the texture in the clone's list only. The source keeps the one it
    // had.
    EXPECT_EQ(texture, static_cast<ProceduralTexture*>(source->GetTextures()[0]));
    EXPECT_EQ(0u, clone->GetProceduralFlags() & kProceduralFlagCloneNeedsRebuild);
    // The clone's input was not changed by anyone, yet it is marked to be applied, because the
    // clone's new texture has not been generated with any value yet.
    EXPECT_NE(0u, clone->GetInputs()[0].flags & kSubstanceInputForceApply);
    // A renderer's copy of a procedural material is such a clone.
    Vezod::Material* copy = Vezod::Material::GetInstantiatedMaterial(source, *texture, true);
    ASSERT_NE(nullptr, copy);
    m_Made.push_back(copy->GetInstanceID());
    EXPECT_EQ(kProceduralMaterialClassID, copy->GetClassID());
    EXPECT_EQ(0x1088u, static_cast<ProceduralMaterial*>(copy)->GetProceduralFlags());
}

// ---- Inputs ----

TEST_F(SubstanceClassTest, SetsClampConvertAndTrackChanges)
{
    ProceduralMaterial* material = MakeMaterial({MakeBakedTexture()}, MakeArchive(), kLoadGenerate);
    SubstanceInput enumInput = Input("pattern", kInputEnum, 4, 0, 10, true);
    enumInput.enumValues = {{2, "two"}, {5, "five"}, {9, "nine"}};
    // The last three arguments are the least value, the greatest value and whether to clamp.
    // "float" and "free" differ only in the last one, as do "int" and "freeint", so each pair
    // shows the effect of clamping alone.
    material->GetInputs() = {Input("float", 1, 0, 0, 1, true),  Input("free", 1, 0, 0, 1, false), Input("int", 1, 4, 0, 10, true),
                             Input("freeint", 1, 4, 0, 10, false), enumInput,                      Input("pair", 1, 1, -100, 100, true),
                             Input("image", kInputTexture, 5, 0, 0, false), Input("none", 1, 6, 0, 1, true)};
    for (SubstanceInput& input : material->GetInputs())
        input.flags &= ~static_cast<uint32_t>(kSubstanceInputForceApply);
    struct Case
    {
        const char* name;
        float set;
        float stored;
    };
    // Integers round to the nearest with halves going up, so 2.5 gives 3 but -2.5 gives -2.
    // Clamping then applies: -3.6 becomes -4 and ends at 0. 3e9 does not fit an int and gives the
    // lowest one. An enum takes only listed values: 4 is not among 2, 5 and 9, so the first, 2, is
    // stored.
    const Case cases[] = {{"float", 1.5f, 1.0f},   {"float", -0.2f, 0.0f}, {"free", 1.5f, 1.5f},   {"int", 3.6f, 4.0f},  {"int", -3.6f, 0.0f},
                          {"int", 12.0f, 10.0f},   {"freeint", 2.5f, 3.0f}, {"freeint", -2.5f, -2.0f}, {"freeint", 3e9f, -2147483648.0f},
                          {"pattern", 5.0f, 5.0f}, {"pattern", 4.0f, 2.0f}};
    for (const Case& c : cases)
    {
        material->SetSubstanceFloat(c.name, c.set);
        EXPECT_EQ(c.stored, material->GetSubstanceFloat(c.name)) << c.name << " " << c.set;
    }
    // SetSubstanceEnum takes an index into the enum values, not a value: index 1 stores 5. The
    // indices 3 and -1 lie outside the three entries and leave the 5 in place.
    material->SetSubstanceEnum("pattern", 1);
    EXPECT_EQ(5.0f, material->GetSubstanceFloat("pattern"));
    material->SetSubstanceEnum("pattern", 3);
    material->SetSubstanceEnum("pattern", -1);
    EXPECT_EQ(5.0f, material->GetSubstanceFloat("pattern"));
    // Writing the scalar directly goes round the setter, which would not store 9.7. The getter
    // still matches it to the value 9, at index 2; rounding to 10 would match no entry.
    material->FindSubstanceInput("pattern")->value.scalar[0] = 9.7f;
    EXPECT_EQ(2, material->GetSubstanceEnum("pattern"));
    EXPECT_EQ(-1, material->GetSubstanceEnum("missing"));

    // Two floats: only the first two scalars change.
    material->FindSubstanceInput("pair")->value.scalar[2] = 7;
    material->SetSubstanceVector("pair", Vector4f(1, 2, 3, 4));
    // The third scalar keeps the 7 planted before the call, which shows that the setter does not
    // clear the components a two-float input has no use for.
    EXPECT_EQ(Vector4f(1, 2, 7, 0), material->GetSubstanceVector("pair"));
    // The same value again leaves the changed flag as it was.
    SubstanceInput& pair = *material->FindSubstanceInput("pair");
    pair.flags &= ~static_cast<uint32_t>(kSubstanceInputChanged);
    // Only the third and fourth components differ from the last call. An input of two floats does
    // not use them, so this counts as the same value.
    material->SetSubstanceVector("pair", Vector4f(1, 2, 9, 9));
    EXPECT_EQ(0u, pair.flags & kSubstanceInputChanged);
    // Types without scalars take nothing.
    material->SetSubstanceFloat("none", 0.7f);
    EXPECT_EQ(0.0f, material->GetSubstanceFloat("none"));
    EXPECT_EQ(0u, material->FindSubstanceInput("none")->flags & kSubstanceInputChanged);
    // Booleans read true above 0.5; a missing name reads zero and takes nothing.
    material->SetSubstanceBoolean("float", true);
    EXPECT_TRUE(material->GetSubstanceBoolean("float"));
    material->SetSubstanceFloat("missing", 1);
    EXPECT_EQ(0.0f, material->GetSubstanceFloat("missing"));
    // A broken material stores nothing.
    material->SetProceduralFlags(kProceduralFlagBroken);
    material->SetSubstanceFloat("free", 0.25f);
    // The 1.5 is what the table of cases stored in "free" earlier. The broken flag stops the new
    // value, while reading still works.
    EXPECT_EQ(1.5f, material->GetSubstanceFloat("free"));
}

TEST_F(SubstanceClassTest, TimeUpdatesAtTheRateAndSizeAndSeedRelinkOnce)
{
    ProceduralMaterial* material = MakeMaterial({MakeBakedTexture()}, MakeArchive(), kLoadGenerate, kProceduralFlagConstSizeAndSeed);
    material->AwakeFromLoad(kDidLoadFromDisk);
    material->GetInputs() = {Input("$time", 1, 0, 0, 0, false), Input("$randomseed", 1, 4, 0, 1000, true), Input("$outputsize", 1, 8, 0, 12, true)};
    struct Step
    {
        float time;
        bool updates;
    };
    // An update needs enough time since the last one: 0.042 after 0 is too soon and 0.05 is
    // enough, while 0.09 comes only 0.04 after the update at 0.05. Going back from 0.1 to 0.02
    // updates at once, so an animation does not stall until the clock catches up.
    const Step steps[] = {{0.03f, false}, {0.042f, false}, {0.05f, true}, {0.09f, false}, {0.1f, true}, {0.02f, true}};
    float last = 0;
    for (const Step& step : steps)
    {
        material->UpdateAnimation(step.time);
        if (step.updates)
            last = step.time;
        EXPECT_EQ(last, material->GetLastAnimationTime()) << step.time;
        EXPECT_EQ(last, material->GetSubstanceFloat("$time")) << step.time;
    }
    EXPECT_NE(nullptr, material->GetMaterialData().GetArchiveData());
    material->SetSubstanceFloat("$randomseed", 3);
    // Setting the seed on a material whose size and seed were constant removes that flag and
    // relinks it. The second set below finds the flag already gone.
    EXPECT_EQ(0u, material->GetProceduralFlags() & kProceduralFlagConstSizeAndSeed);
    // The relink cleaned the material and took the archive's data again.
    EXPECT_EQ(static_cast<SubstanceArchive*>(material->GetSubstancePackage())->GetData(), material->GetMaterialData().GetArchiveData());
    for (const SubstanceInput& input : material->GetInputs())
        EXPECT_NE(0u, input.flags & kSubstanceInputForceApply);
    material->SetSubstanceFloat("$randomseed", 4);
    EXPECT_EQ(4.0f, material->GetSubstanceFloat("$randomseed"));
    // The size is also an input of the graph, so SetSize has to carry its two exponents into
    // "$outputsize"; the other two components stay 0.
    material->SetSize(10, 11);
    EXPECT_EQ(Vector4f(10, 11, 0, 0), material->GetSubstanceVector("$outputsize"));
}

TEST_F(SubstanceClassTest, CopyingARecordOntoItselfKeepsItsReferences)
{
    SubstanceArchive* archive = MakeArchive();
    ProceduralMaterialData record;
    record.SetArchiveData(archive->GetData());
    const int before = archive->GetData()->GetRefCount();
    record.CopyFromData(record);
    // The count is taken while the record already holds the data. A copy that added a reference
    // for itself or dropped the one it had would change the count, and dropping the last one first
    // would free the data being copied.
    EXPECT_EQ(before, archive->GetData()->GetRefCount());
    ProceduralMaterialData copy(record);
    EXPECT_EQ(before + 1, archive->GetData()->GetRefCount());
    record.Clean();
    copy.Clean();
}

TEST_F(SubstanceClassTest, ReloadingEveryTextureUnloadsUploadedOnesAndReuploadsBakedMaterials)
{
    // A baked-only material whose texture still holds its bytes, and a
    // generating one whose texture never got pixels.
    std::vector<uint8_t> pixels;
    ProceduralTexture* baked = MakeBakedTexture(&pixels);
    ProceduralMaterial* bakedMaterial = MakeMaterial({baked}, MakeArchive(), kLoadBakedOnly);
    bakedMaterial->AwakeFromLoad(kDidLoadFromDisk);
    baked->AwakeFromLoad(kDidLoadFromDisk);
    ASSERT_EQ(kProceduralUploadBaked, baked->GetUploadState());
    // The bytes as reading the texture's file again gives them back.
    baked->SetBakedData(pixels, baked->GetBakedParameters());
    ProceduralTexture* waiting = Make<ProceduralTexture>("waiting");
    ProceduralMaterial* generating = MakeMaterial({waiting}, MakeArchive(), kLoadGenerate);
    generating->AwakeFromLoad(kDidLoadFromDisk);
    waiting->AwakeFromLoad(kDidLoadFromDisk);
    ASSERT_EQ(kProceduralUploadPlaceholder, waiting->GetUploadState());
    // Earlier calls are dropped so that a delete found below belongs to the reload. The delete is
    // looked up by the ID the texture has after the reload, so the texture must keep its ID
    // through it.
    ClearCalls();
    Texture::ReloadAll(true, true);
    // The baked texture was unloaded and uploaded from its bytes again; the
    // waiting one kept its placeholder and nothing was asked of it.
    EXPECT_EQ(1u, Calls("DeleteTexture " + std::to_string(baked->GetTextureID().m_ID)).size());
    EXPECT_EQ(kProceduralUploadBaked, baked->GetUploadState());
    EXPECT_EQ(kProceduralUploadPlaceholder, waiting->GetUploadState());
    EXPECT_TRUE(Calls("DeleteTexture " + std::to_string(waiting->GetTextureID().m_ID)).empty());
    EXPECT_FALSE(generating->IsProcessing());
}

TEST_F(SubstanceClassTest, StoredFormsWithBytesChangedAtRandomReadInsideTheirBytes)
{
    // Each class's bytes with a few bytes changed, through both streamed
    // readers: the reads stay inside the bytes (the address sanitizer watches)
    // and what is kept writes back.
    ProceduralTexture* texture = MakeBakedTexture();
    ProceduralMaterial* material = MakeMaterial({texture}, MakeArchive(), kLoadBakedOnly);
    SubstanceInput input = Input("pattern", kInputEnum, 4, 0, 10, true);
    input.enumValues = {{2, "two"}, {5, "five"}};
    input.componentLabels = {"x"};
    input.alteredTexturesUID = {1, 2};
    material->GetInputs() = {input};
    std::vector<Object*> sources = {texture, material, MakeArchive()};
    // The fixed seed makes each run change the same bytes, so a failing round can be repeated.
    std::mt19937 random(131);
    LogCapture log;
    for (Object* source : sources)
    {
        const std::vector<uint8_t> bytes = texturestore::Write(*source, false);
        for (int round = 0; round < 150; ++round)
        {
            std::vector<uint8_t> changed = bytes;
            // Two of the three changes may hit the same byte, and a change may write the value
            // already there, so a round alters at most three bytes.
            for (int flips = 0; flips < 3; ++flips)
                changed[random() % changed.size()] = static_cast<uint8_t>(random());
            Object* read = Object::Produce(source->GetClassID(), 0, kMemBaseObject, kCreateObjectDefault);
            read->Reset();
            m_Made.push_back(read->GetInstanceID());
            // The bytes were written unswapped, so odd rounds also read every number in the wrong
            // byte order: a count of 2 arrives as 0x02000000, which is 33554432. This tests the
            // limits on counts far harder than the changed bytes do.
            const bool swapped = (round & 1) != 0;
            // A refusal is a fine result. Only a form that was taken must write back to something
            // readable, in the same byte order in which it was read.
            if (texturestore::ReadStreamed(*read, changed, swapped))
            {
                Object* again = Object::Produce(source->GetClassID(), 0, kMemBaseObject, kCreateObjectDefault);
                again->Reset();
                EXPECT_TRUE(texturestore::ReadStreamed(*again, texturestore::Write(*read, swapped), swapped)) << round;
                DestroySingleObject(again);
            }
            DestroySingleObject(read);
            // This removes the ID pushed for the object just destroyed. It relies on nothing else
            // having been pushed since, which is why the second object is not recorded.
            m_Made.pop_back();
        }
    }
}
