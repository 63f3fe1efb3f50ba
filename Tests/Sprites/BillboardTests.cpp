// Billboards on the recording device: the asset's setters and messages and
// its stored padding; the batch manager's assignment of assets to batches,
// its slot reuse, its image limit and material hash (which must leave the
// asset's material as it was), the vertices TransformBillboards writes and
// the slots it refuses; the renderer's yaw, bounds and the cuts of a run;
// on a threaded device, the copies a batch is drawn from outliving its draw.
#include <cmath>
#include <vector>

#include "Runtime/GraphicsDevice/Batching/RenderMultipleMeshes.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/VezodPropertySheet.h"
#include "Runtime/Sprites/BillboardAsset.h"
#include "Runtime/Sprites/BillboardBatchManager.h"
#include "Runtime/Sprites/BillboardRenderer.h"
#include "Runtime/Sprites/BillboardStoredForm.h"
#include "Tests/GraphicsDevice/Support/RecordingDeviceCreators.h"
#include "Tests/Serialization/StreamedTransferSupport.h"
#include "Tests/Sprites/SpriteTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Fixture for the tests that need a device or scene objects; the draws they look at are recorded
// in m_Device. The batch manager is reached through a global getter, so it is cleaned up on both
// sides of a test. Otherwise asset indices, batches and slots left by one test would shift the
// numbers the next one expects, such as batch 0 and slot 0.
class BillboardTest : public SpriteTest
{
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        CleanupBillboardBatchManager();
        // The channel map handed to the draw calls: position, packed colour, and the two texture
        // coordinate sets. It matches the four members of BillboardVertex that the transform test
        // reads: position, packed, cutout and instance.
        m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        m_Channels.Bind(kShaderChannelColor, kVertexCompColor);
        m_Channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
        m_Channels.Bind(kShaderChannelTexCoord1, kVertexCompTexCoord1);
    }
    void TearDown() override
    {
        // The manager is cleaned up last, so it still exists while the base's teardown and the
        // renderer's cleanup run.
        SpriteTest::TearDown();
        BillboardRenderer::BillboardRendererCleanup();
        CleanupBillboardBatchManager();
    }

    // The colour is written straight into the saved property sheet, so a test can give two
    // materials that differ in nothing but _TreeInfo0.
    Vezod::Material& MakeMaterial(float treeInfo0 = 0)
    {
        Vezod::Material* material = static_cast<Vezod::Material*>(Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault));
        material->Reset();
        material->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        material->GetSavedProperties().m_Colors[Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName("_TreeInfo0"))] =
            ColorRGBAf(treeInfo0, 0, 0, 0);
        Track(*material);
        return *material;
    }

    // A quad cut-out of the image count, 8 vertices and the index count when given.
    BillboardAsset& MakeAsset(int images, Vezod::Material* material, int vertices = 4, int indices = 6)
    {
        // The asset goes through Reset and AwakeFromLoad before any setter is called, since Reset
        // empties the image array and would undo the values given below.
        BillboardAsset* asset = static_cast<BillboardAsset*>(Object::Produce(kBillboardAssetClassID, 0, kMemBaseObject, kCreateObjectDefault));
        asset->Reset();
        asset->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        Track(*asset);
        dynamic_array<Vector4f> uv(kMemTempAlloc);
        dynamic_array<uint8_t> rotated(kMemTempAlloc);
        for (int i = 0; i < images; ++i)
        {
            // x carries the image's number, so a test can tell from a texture coordinate which
            // image of an asset was written where. The other three values differ from each other,
            // so that exchanged components show.
            uv.push_back(Vector4f(float(i), 0.5f, 0.25f, 0.125f));
            // Image 1 alone is flagged as rotated, which gives a test a plain and a turned image
            // in the same asset.
            rotated.push_back(i == 1 ? 1 : 0);
        }
        asset->SetImages(uv, rotated);
        dynamic_array<Vector2f> cut(kMemTempAlloc);
        // Vertex i sits at (i, i / 2), so an expected cut-out position can be worked out from the
        // index alone: index 3 must read (3, 1.5).
        for (int i = 0; i < vertices; ++i)
            cut.push_back(Vector2f(float(i), float(i) * 0.5f));
        asset->SetVertices(cut);
        dynamic_array<uint16_t> list(kMemTempAlloc);
        // The indices run through the vertices and start over, so each is below the vertex count.
        // Six indices over four vertices give 0, 1, 2, 3, 0, 1.
        for (int i = 0; i < indices; ++i)
            list.push_back(uint16_t(i % vertices));
        asset->SetIndices(list);
        // With a height of 4 and a bottom of -1 the billboard spans y from -1 to 3, which puts its
        // centre at 1. The bounds test relies on these numbers.
        asset->SetWidth(2);
        asset->SetHeight(4);
        asset->SetBottom(-1);
        if (material != nullptr)
            asset->SetMaterial(MaterialReference(material->GetInstanceID()));
        return *asset;
    }

    BillboardBatchManager& Manager() { return GetBillboardBatchManager(); }
    // The batch an asset was placed in, or -1 when the manager refused it. The argument is the
    // index Register returned, not an instance ID.
    int BatchOf(int assetIndex) { return Manager().GetAssetData(assetIndex).batchIndex; }

    ChannelAssigns m_Channels;
};

TEST_F(BillboardTest, SettersTellTheUsersOnlyOfChanges)
{
    BillboardAsset& asset = MakeAsset(1, nullptr);
    Vezod::GameObject& gameObject = MakeGameObject("Transform", "BillboardRenderer", nullptr);
    BillboardRenderer& renderer = *static_cast<BillboardRenderer*>(gameObject.QueryComponentExactTypeImplementation(kBillboardRendererClassID));
    // From here on the renderer is a user of the asset and is told of its changes; its dirty
    // transform flag is what the test reads as the message.
    renderer.SetBillboard(&asset);
    struct Case
    {
        float width;
        bool message;
    };
    // 2 is the width already set; a NaN is never equal to anything.
    const Case cases[] = {{2, false}, {3, true}, {NAN, true}, {NAN, true}};
    // The cases run in order on one asset, so each width is compared with the one set by the case
    // before it.
    for (const Case& c : cases)
    {
        // Fetching the transform info clears the dirty flag. Without it a flag left by the
        // previous case would pass for a new message.
        renderer.GetTransformInfo();
        ASSERT_FALSE(renderer.IsTransformDirty());
        asset.SetWidth(c.width);
        EXPECT_EQ(c.message, renderer.IsTransformDirty()) << c.width;
    }
    // Reset keeps the material; the renderer forgets a cleaned-up asset.
    Vezod::Material& material = MakeMaterial();
    asset.SetMaterial(MaterialReference(material.GetInstanceID()));
    // The asset held one image until here, so the empty array checked below is the work of Reset.
    asset.Reset();
    EXPECT_EQ(material.GetInstanceID(), asset.GetMaterial().GetInstanceID());
    EXPECT_EQ(0u, asset.GetImageTexCoords().size());
}

// The asset's stored fields over the caller's values.
struct Stored
{
    float *w, *b, *h;
    dynamic_array<Vector4f>* uv;
    dynamic_array<uint8_t>* rotated;
    dynamic_array<Vector2f>* vertices;
    dynamic_array<uint16_t>* indices;
    // A plain 32-bit identifier takes the place of the material reference, so that it adds exactly
    // four bytes to the stored size.
    int32_t materialID = 0;
};
// Gives WriteToBytes the type name and Transfer method it needs while the field order and padding
// come from BillboardStoredForm, the code under test.
struct StoredAsset
{
    Stored s;
    static const char* GetTypeString() { return "BillboardAsset"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class T>
    void Transfer(T& transfer)
    {
        BillboardStoredForm::TransferFields(transfer, *s.w, *s.b, *s.h, *s.uv, *s.rotated, *s.vertices, *s.indices, s.materialID);
    }
};
TEST_F(BillboardTest, StoredArraysArePaddedToFourBytes)
{
    float width = 1, bottom = 2, height = 3;
    dynamic_array<Vector4f> uv(kMemTempAlloc);
    dynamic_array<uint8_t> rotated(kMemTempAlloc);
    dynamic_array<Vector2f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    // Five one-byte flags and, below, three two-byte indices are chosen because neither array ends
    // on a four-byte boundary: 5 bytes need 3 of padding and 6 bytes need 2.
    for (int i = 0; i < 5; ++i)
        rotated.push_back(1);
    for (int i = 0; i < 3; ++i)
        indices.push_back(uint16_t(i));
    StoredAsset stored{Stored{&width, &bottom, &height, &uv, &rotated, &vertices, &indices}};
    // Each array is preceded by a four-byte count, also when it is empty. The flags therefore take
    // 4 + 8 bytes and the indices 4 + 8, and the whole comes to 48.
    const std::vector<uint8_t> bytes = WriteToBytes<false>(stored);
    // Three floats, no images; five flags padded to eight; no vertices; three
    // indices padded to eight; the material identifier.
    EXPECT_EQ(12u + 4 + 4 + 8 + 4 + 4 + 8 + 4, bytes.size());
}

// An asset joins an existing batch when the material hashes agree, the images of the batch stay
// within 32 and one of its four slots is free; otherwise it opens a new batch.
TEST_F(BillboardTest, AssetsShareBatchesByMaterialHashAndImageBudget)
{
    Vezod::Material& a = MakeMaterial(1);
    Vezod::Material& b = MakeMaterial(7);   // differs only in _TreeInfo0
    // _TreeInfo0 is among the values the manager fills in on its own batch material, so a
    // difference there must not keep two assets apart.
    EXPECT_EQ(ComputeBillboardMaterialHash(&a), ComputeBillboardMaterialHash(&b));
    // MakeMaterial gave the sheet this colour, and its red must still be 7 after the hash has been
    // taken.
    EXPECT_EQ(7.0f, b.GetSavedProperties().m_Colors.begin()->second.r) << "hashing leaves the material as it was";

    struct Case
    {
        const char* name;
        std::vector<int> images;
        std::vector<int> batches;   // batch index of each asset
    };
    const Case cases[] = {
        {"two alike", {3, 5}, {0, 0}},
        {"33 images are more than a batch holds", {20, 13}, {0, 1}},
        {"exactly 32", {16, 16}, {0, 0}},
        {"a fifth asset starts a batch", {1, 1, 1, 1, 1}, {0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        // Each case starts without batches. Assets of the earlier cases would otherwise hold slots
        // and images, and the numbering would not start at 0.
        CleanupBillboardBatchManager();
        std::vector<int> batches;
        for (size_t i = 0; i < c.images.size(); ++i)
        {
            // The two materials alternate, so assets that share a batch here do so by equal hash
            // and not by having the same material.
            BillboardAsset& asset = MakeAsset(c.images[i], i % 2 ? &b : &a);
            batches.push_back(BatchOf(Manager().Register(asset.GetInstanceID())));
        }
        EXPECT_EQ(c.batches, batches) << c.name;
    }
}

TEST_F(BillboardTest, SlotsAreReusedAndImagesNumberedInSlotOrder)
{
    Vezod::Material& material = MakeMaterial();
    BillboardAsset& first = MakeAsset(2, &material);
    BillboardAsset& second = MakeAsset(3, &material);
    // The first asset takes slot 0 and the second slot 1 of batch 0; the later checks on the slots
    // depend on this order of registration.
    const int i1 = Manager().Register(first.GetInstanceID());
    const int i2 = Manager().Register(second.GetInstanceID());
    // A second user and the last one leaving: nothing goes before a purge.
    EXPECT_EQ(i1, Manager().Register(first.GetInstanceID()));
    // Two registrations need two calls to Unregister. The count then stands at zero, but the entry
    // stays until a purge, so registering again finds the same index.
    Manager().Unregister(i1);
    Manager().Unregister(i1);
    EXPECT_EQ(i1, Manager().Register(first.GetInstanceID())) << "no purge ran";
    Manager().Unregister(i1);
    // The purge frees the first asset's entry and sets its slot to -1. The second asset keeps slot
    // 1 and is not moved down into the gap.
    Manager().PurgeUnreferencedBillboardAssets();
    EXPECT_EQ(-1, Manager().GetBatch(0).slots[0]);
    EXPECT_EQ(i2, Manager().GetBatch(0).slots[1]);
    BillboardAsset& third = MakeAsset(4, &material);
    const int i3 = Manager().Register(third.GetInstanceID());
    EXPECT_EQ(i1, i3) << "the index freed last is taken";
    EXPECT_EQ(i3, Manager().GetBatch(0).slots[0]) << "the newcomer takes slot 0";
    // The manager draws a batch with a material of its own, recognised here by its name. The
    // values of all the slots are written into that one property sheet.
    Vezod::Material* batchMaterial = Manager().GetMaterial(i3);
    ASSERT_NE(nullptr, batchMaterial);
    EXPECT_STREQ("BillboardBatchManager Material", batchMaterial->GetName());
    const VezodPropertySheet::ColorMap& colors = batchMaterial->GetSavedProperties().m_Colors;
    // The lookup uses at, which throws for a name the manager did not write, so a missing property
    // fails the test and does not read as zero.
    auto color = [&](const char* name) { return colors.at(Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName(name))); };
    // Slot 0 (four images) first, then slot 1 (three) from image 4.
    EXPECT_EQ(4.0f, color("_TreeInfo0").r);
    EXPECT_EQ(0.0f, color("_TreeInfo0").b);
    // Green holds the images per radian: three images over a full turn of 2 pi give about 0.477.
    // Blue, checked next, is the slot's first image in the batch, 4 because slot 0 holds images 0
    // to 3.
    EXPECT_FLOAT_EQ(1.0f / (6.2831855f / 3.0f), color("_TreeInfo1").g);
    EXPECT_EQ(4.0f, color("_TreeInfo1").b);
    EXPECT_EQ(0.0f, color("_ImageTexCoords4").r) << "slot 1's first image";
    // Batch image 5 is slot 1's image 1, the one MakeAsset flags as rotated; its z of 0.25 is
    // stored as -0.25.
    EXPECT_EQ(-0.25f, color("_ImageTexCoords5").b) << "a rotated image's z and w are negated";
    // The size of slot 1: the width in red and the bottom in blue, as MakeAsset set them.
    EXPECT_EQ(2.0f, color("_TreeSize1").r);
    EXPECT_EQ(-1.0f, color("_TreeSize1").b);
}

TEST_F(BillboardTest, BadAssetsAreRefusedWithOneError)
{
    Vezod::Material& material = MakeMaterial();
    LogCapture log;
    BillboardAsset& many = MakeAsset(33, &material);
    // A refused asset still gets an index, so its user has something to unregister; the refusal
    // shows in the batch index of -1.
    const int index = Manager().Register(many.GetInstanceID());
    EXPECT_EQ(-1, BatchOf(index));
    EXPECT_TRUE(log.Contains("Tree has too many billboard images (max 32)."));
    // Neither pass may try the refused asset again and log a second error, as its content has not
    // changed since it was registered.
    Manager().RearrangeBatchesIfAssetChanged();
    Manager().RearrangeBatchesIfAssetChanged();
    EXPECT_EQ(1u, log.Errors().size()) << "once a registration";
    EXPECT_EQ(nullptr, Manager().GetMaterial(index));

    // Clearing the log makes the count of one below belong to the second asset alone.
    log.Clear();
    // Three vertices allow indices 0 to 2. The list set below ends in 3, the first value past the
    // end.
    BillboardAsset& past = MakeAsset(1, &material, 3, 3);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    for (uint16_t i : {0, 1, 3})
        indices.push_back(i);
    past.SetIndices(indices);
    const int pastIndex = Manager().Register(past.GetInstanceID());
    EXPECT_EQ(-1, BatchOf(pastIndex));
    EXPECT_EQ(1u, log.Errors().size());
    // Drawing by the index of a refused asset must do nothing, since a vertex would be read from
    // outside the asset's array.
    Manager().DrawSingleBillboard(m_Channels, pastIndex, 1, 1, 0, 0, 0);
    EXPECT_TRUE(m_Device->draws.empty());
}

TEST_F(BillboardTest, TransformBillboardsWritesEachInstanceAndSkipsBadSlots)
{
    const Vector2f cut[3] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)};
    const uint16_t tri[3] = {0, 1, 2};
    BillboardDescriptor d{};
    d.vertices = cut;
    d.vertexCount = 3;
    d.indices = tri;
    d.indexCount = 3;
    // Two descriptors make slots 0 and 1 valid; both share one cut-out, so the outputs differ by
    // instance data alone.
    const BillboardDescriptor descriptors[2] = {d, d};
    // An instance is eight values: three for the position, one whose bits hold the colour and the
    // slot, and four passed through. These 24 values are three instances.
    float instances[24] = {1, 2, 3, 0, 0.5f, 2, 0.25f, 9, 4, 5, 6, 0, 1, 1, 0, 0, 7, 7, 7, 0, 1, 1, 0, 0};
    const uint32_t slot1 = (1u << 24) | 0x0A0B0Cu, slot7 = 7u << 24;
    // The top byte is the slot and the lower three are colour. The bits are copied with memcpy
    // into values 11 and 19, the fourth of the second and third instances, since an assignment
    // would convert the integer to a float.
    memcpy(&instances[11], &slot1, 4);
    memcpy(&instances[19], &slot7, 4);
    std::vector<BillboardVertex> vertices(9);
    // There is room for three instances. The 0xFFFF filling shows that the refused third one
    // writes no indices.
    std::vector<uint16_t> indices(9, 0xFFFF);
    // The base vertex is 10, so the first instance gets indices 10 to 12 and the second 13 to 15.
    // The count of 29 is three whole instances and five values over; those five lie past the
    // array's end and must not be read.
    const int written = TransformBillboards(reinterpret_cast<uint8_t*>(vertices.data()), indices.data(), 10, descriptors, 2, instances, 24 + 5);
    EXPECT_EQ(2, written) << "the slot byte 7 is refused; a remainder of values is ignored";
    EXPECT_EQ((std::vector<uint16_t>{10, 11, 12, 13, 14, 15, 0xFFFF, 0xFFFF, 0xFFFF}), indices);
    EXPECT_EQ(Vector3f(1, 2, 3), vertices[0].position);
    EXPECT_EQ(Vector2f(1, 0), vertices[1].cutout);
    EXPECT_EQ(Vector4f(0.5f, 2, 0.25f, 9), vertices[2].instance);
    EXPECT_EQ(Vector3f(4, 5, 6), vertices[3].position);
    EXPECT_EQ((1u << 24) | 0x0C0B0Au, vertices[3].packed) << "bytes 0 and 2 exchanged";
}

// Needs neither the fixture nor a device: FillCameraProperties works from a matrix and leaves its
// results in a property block.
TEST(BillboardCameraProperties, TangentNormalAndAngleFollowTheCamera)
{
    struct Case
    {
        const char* name;
        Vector3f x, y, z;   // the camera's axes in the world
        Vector3f tangent, normal;
        float angle;
    };
    const Case cases[] = {
        // Looking along +z: t = z x Y = (-1, 0, 0), n = Y x t = (0, 0, 1),
        // atan2(1, 0) = pi / 2.
        {"level", Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(-1, 0, 0), Vector3f(0, 0, 1), 1.5707964f},
        // Straight down: no tangent from z, so the x axis; atan2(-1, 0) + 2 pi.
        {"down", Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, -1), 4.712389f},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f cameraToWorld;
        cameraToWorld.SetIdentity();
        // The three vectors become the axes of the camera-to-world matrix. The second case points
        // z straight along the vertical, where the cross product with Y vanishes and gives no
        // direction.
        cameraToWorld.SetBasis(c.x, c.y, c.z);
        MaterialPropertyBlock block;
        FillCameraProperties(block, cameraToWorld);
        const float* t = block.FindVector(Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName("_BillboardTangent")));
        const float* n = block.FindVector(Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName("_BillboardNormal")));
        const float* a = block.FindFloat(Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName("_CameraXZAngle")));
        // A property that was not set is found as null, so this check has to come before the
        // pointers are read.
        ASSERT_TRUE(t != nullptr && n != nullptr && a != nullptr) << c.name;
        EXPECT_NEAR(c.tangent.x, t[0], 1e-5f) << c.name;
        EXPECT_NEAR(c.tangent.z, t[2], 1e-5f) << c.name;
        EXPECT_NEAR(c.normal.y, n[1], 1e-5f) << c.name;
        EXPECT_NEAR(c.normal.z, n[2], 1e-5f) << c.name;
        EXPECT_NEAR(c.angle, *a, 1e-5f) << c.name;
    }
}

TEST_F(BillboardTest, ASingleBillboardDrawsEveryIndexOfAnOddList)
{
    Vezod::Material& material = MakeMaterial();
    // Five indices are neither whole triangles nor an even number, so a draw that rounded the
    // count would lose some.
    BillboardAsset& asset = MakeAsset(1, &material, 4, 5);
    const int index = Manager().Register(asset.GetInstanceID());
    Manager().DrawSingleBillboard(m_Channels, index, 0, 1, 0, 0, 0);
    EXPECT_TRUE(m_Device->draws.empty()) << "a width scale of 0 draws nothing";
    Manager().DrawSingleBillboard(m_Channels, index, 1, 1, 0.5f, 0, 0);
    ASSERT_EQ(1u, m_Device->draws.size());
    EXPECT_EQ(5u, m_Device->draws[0].indices.size());
    // A vertex of 40 bytes: 12 for the position, 4 packed, 8 for the cut-out and 16 for the
    // instance values.
    EXPECT_EQ(40u, m_Device->draws[0].streams[0].stride);
}

TEST_F(BillboardTest, TheRendererKeepsItsYawAndDropsTiltFromItsMatrix)
{
    Vezod::Material& material = MakeMaterial();
    BillboardAsset& asset = MakeAsset(1, &material);
    Vezod::GameObject& gameObject = MakeGameObject("Transform", "BillboardRenderer", nullptr);
    BillboardRenderer& renderer = *static_cast<BillboardRenderer*>(gameObject.QueryComponentExactTypeImplementation(kBillboardRendererClassID));
    renderer.SetBillboard(&asset);
    Transform& transform = *QueryTransform(gameObject);
    transform.SetPosition(Vector3f(1, 2, 3));
    // Three different scales show which axis is used where. The z scale of 5 must not appear in
    // the bounds, as the billboard's depth follows the x scale.
    transform.SetLocalScale(Vector3f(2, 3, 5));
    transform.SetRotation(EulerToQuaternion(Vector3f(0, -1.5707964f, 0)));
    renderer.UpdateTransformInfo();
    // The yaw of -pi / 2 comes back as 3 pi / 2, which is the same direction expressed as a
    // positive angle.
    EXPECT_NEAR(3 * 1.5707964f, renderer.GetRotation(), 1e-4f);
    // A quarter turn about x. If this tilt reached the matrix, the height would lie along z and
    // the y and z extents checked below would change places.
    transform.SetRotation(EulerToQuaternion(Vector3f(1.5707964f, 0, 0)));
    renderer.UpdateTransformInfo();
    // Local box centre (0, -1 + 2, 0), extents (1, 2, 1); scaled (2, 3, 2), no rotation.
    const AABB& world = renderer.GetCachedTransformInfo().worldAABB;
    EXPECT_NEAR(1, world.GetCenter().x, 1e-4f);
    // The local centre at y = 1 is scaled by 3 and moved up by the position's 2, giving 5; the
    // half height of 2 scales to 6.
    EXPECT_NEAR(2 + 3, world.GetCenter().y, 1e-4f);
    EXPECT_NEAR(2, world.GetExtent().x, 1e-4f);
    EXPECT_NEAR(6, world.GetExtent().y, 1e-4f);
    EXPECT_NEAR(2, world.GetExtent().z, 1e-4f);
}

// The instances of one batch go out in runs. A run ends when its vertices reach what 16-bit
// indices can address or when it has gathered enough indices; the rest starts a new run. The
// expected values are the index counts of the successive draws.
TEST_F(BillboardTest, RunsAreCutBeforeSixteenBitIndicesWrap)
{
    Vezod::Material& material = MakeMaterial();
    struct Case
    {
        int vertices;
        int indices;
        uint32_t instances;
        std::vector<size_t> drawnIndices;
    };
    const Case cases[] = {
        {8, 3, 8200, {8192 * 3, 8 * 3}},   // 65,536 vertices: cut after the 8192nd instance
        {8, 6, 5340, {5334 * 6, 6 * 6}},   // 32,004 indices: after the 5334th
        // The 7282nd would take the run to 65,538 vertices, past what 16-bit
        // indices reach: the cut comes before it.
        {9, 3, 7290, {7281 * 3, 9 * 3}},
    };
    // Paired with the BillboardRendererCleanup in the fixture's TearDown.
    BillboardRenderer::BillboardRendererInit();
    for (const Case& c : cases)
    {
        BillboardAsset& asset = MakeAsset(1, &material, c.vertices, c.indices);
        Vezod::GameObject& gameObject = MakeGameObject("Transform", "BillboardRenderer", nullptr);
        BillboardRenderer& renderer = *static_cast<BillboardRenderer*>(gameObject.QueryComponentExactTypeImplementation(kBillboardRendererClassID));
        renderer.SetBillboard(&asset);
        // The update registers the asset with the batch manager; the asset index and the batch
        // material that RenderMultiple works with are checked right after it.
        renderer.UpdateRenderer();
        ASSERT_NE(-1, renderer.GetAssetIndex());
        ASSERT_NE(nullptr, renderer.GetBatchMaterial()) << c.indices;
        std::vector<BatchInstanceData> instances(c.instances);
        for (uint32_t i = 0; i < c.instances; ++i)
        {
            instances[i].world.SetTranslate(Vector3f(float(i), 0, 0));
            // One renderer serves all the instances, so they share an asset and nothing but the
            // limits can cut the run.
            instances[i].renderer = &renderer;
            instances[i].subMeshIndex = 0;
            instances[i].transformType = kNoScaleTransform;
        }
        RenderMultipleMeshData data;
        data.instances = instances.data();
        data.count = c.instances;
        data.allowDynamicBatching = true;
        m_Device->draws.clear();
        renderer.RenderMultiple(data, m_Channels);
        std::vector<size_t> drawn;
        for (const RecordedDraw& draw : m_Device->draws)
        {
            // Each recorded draw is one run, so 8200 instances of 3 indices must show as 24,576
            // and then 24.
            drawn.push_back(draw.indices.size());
            // A wrapped or misplaced index would not always change the counts, so reads outside
            // the vertices are checked as well.
            EXPECT_EQ(0, draw.outOfBoundsReads);
        }
        EXPECT_EQ(c.drawnIndices, drawn) << c.indices;
        m_Device->SwapDynamicVBOBuffers();
        // Without dynamic batching every instance draws alone.
        data.count = 3;
        data.allowDynamicBatching = false;
        m_Device->draws.clear();
        renderer.RenderMultiple(data, m_Channels);
        EXPECT_EQ(3u, m_Device->draws.size());
        m_Device->SwapDynamicVBOBuffers();
    }
}
// On a threaded device the worker writes a batch's vertices from the
// manager's copies of the asset's arrays some time after the main thread has
// handed the batch over. Copying them again after a content change, and
// purging the asset once its last user is gone, must wait for the batch's
// fence before the copies are freed. A slow draw ahead of each batch keeps the
// worker behind the main thread, so freeing without the wait is caught.
TEST_F(BillboardTest, ThreadedBatchesKeepTheirCopiesUntilTheWorkerHasPassedThem)
{
    RecordingGfxDevice::Options slow;
    // 30 milliseconds a draw is long beside the few calls the main thread makes before it looks at
    // the fence.
    slow.drawCostMicroseconds = 30000;
    // Must exist before the client device is created, so that the device behind the client is a
    // recording one with the slow options.
    RecordingDeviceCreators creators(slow);
    GfxDevice* device = CreateClientGfxDevice(kGfxRendererOpenGL, kGfxCreateThreaded);
    ASSERT_NE(nullptr, device);
    SetGfxDevice(device);
    GfxDeviceClient& client = *static_cast<GfxDeviceClient*>(device);
    // Without a worker there would be nothing to wait for, and the fence checks would prove
    // nothing.
    ASSERT_NE(nullptr, client.GetDeviceWorker());

    Vezod::Material& material = MakeMaterial();
    BillboardAsset& asset = MakeAsset(2, &material);
    const int index = Manager().Register(asset.GetInstanceID());
    ASSERT_GE(index, 0);
    // The single billboard is the slow draw that holds up the worker, and the batch of two
    // instances queues behind it. The returned fence is the one recorded with the asset, which the
    // worker has to pass before the copies may go.
    const auto submit = [&]() {
        Manager().DrawSingleBillboard(m_Channels, index, 1, 1, 0, 0, 0);
        EXPECT_TRUE(Manager().BeginBatch(Manager().GetMaterial(index), m_Channels));
        EXPECT_TRUE(Manager().AddBatchInstance(index, Vector3f(1, 2, 3), 1, 1, 0, 0));
        EXPECT_TRUE(Manager().AddBatchInstance(index, Vector3f(4, 5, 6), 1, 1, 0, 0));
        Manager().EndBatchAndSubmit();
        return Manager().GetAssetData(index).renderFence;
    };
    // The fence counters may wrap: passed means not behind.
    const auto passed = [&](uint32_t fence) { return static_cast<int32_t>(client.GetDeviceWorker()->GetPassedCPUFence() - fence) >= 0; };

    const uint32_t first = submit();
    // Zero stands for no outstanding draw, as the check after the rearranging shows, so a
    // submitted batch must leave another value.
    EXPECT_NE(0u, first);
    // A changed width makes the manager copy the asset again in the next pass, while the first
    // batch may still be waiting to be drawn.
    asset.SetWidth(3);
    Manager().RearrangeBatchesIfAssetChanged();
    EXPECT_TRUE(passed(first)) << "the copies were made again before the worker drew from them";
    EXPECT_EQ(0u, Manager().GetAssetData(index).renderFence);
    const uint32_t second = submit();
    EXPECT_NE(first, second);
    // Leaving drops the last use but frees nothing; the purge is the step that has to wait.
    Manager().Unregister(index);
    Manager().PurgeUnreferencedBillboardAssets();
    EXPECT_TRUE(passed(second)) << "the copies were freed before the worker drew from them";

    // Each batch drew both instances with the asset's cut-out, read from live
    // copies: its indices 0, 1, 2, 3, 0, 1 per instance, the draw's vertices
    // in index order.
    client.FinishRendering();
    // The recording device behind the client holds the draws. The worker fills its list, so it is
    // read after FinishRendering has returned.
    const RecordingGfxDevice& real = *creators.Last();
    std::vector<const RecordedDraw*> batches;
    // A batch of two instances has 12 indices and the single billboards have 6, so the count picks
    // out the batches.
    for (const RecordedDraw& draw : real.draws)
        if (draw.indices.size() == 12)
            batches.push_back(&draw);
    ASSERT_EQ(2u, batches.size());
    // The change of width between the two batches touches neither the cut-out nor the positions,
    // so both are held against the same values.
    for (const RecordedDraw* batch : batches)
    {
        ASSERT_EQ(12u, batch->VertexCount());
        for (size_t e = 0; e < 12; ++e)
        {
            // Entry e is number e % 6 in its instance's index list, and % 4 turns that into the
            // index itself: entry 11 is number 5, which is vertex 1.
            const float i = float(e % 6 % 4);
            // The cut-out lies at byte 16, behind the 12-byte position and the 4 packed bytes; the
            // position checked next is at byte 0.
            EXPECT_EQ(Vector2f(i, i * 0.5f), batch->VertexAttribute<Vector2f>(e, 16)) << e;
            EXPECT_EQ(e < 6 ? Vector3f(1, 2, 3) : Vector3f(4, 5, 6), batch->VertexAttribute<Vector3f>(e, 0)) << e;
        }
    }
    // The fixture's device is made current again before the client is deleted, so the global never
    // points at a deleted device and the teardown runs on the fixture's own.
    SetGfxDevice(m_Device);
    VezodDelete(device, kMemGfxDevice);
}
}  // namespace
