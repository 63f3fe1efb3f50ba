// Bone weights and what is derived from them: reduced influences, the verified
// bone index, per-bone boxes in bind pose and the skinned stream layout.
#include <vector>

#include <gtest/gtest.h>

#include "Tests/Meshes/Support/MeshTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
    // Each test builds a small skinned mesh, sets its weights and bind poses, and reads back what
    // the mesh derives from them. SetBoneWeights is the way in: it wants one influence per vertex
    // and makes cached results such as the highest bone index be worked out again. The bone boxes
    // also follow new positions, bind poses and blend shapes. SkinnedLine gives the plain starting
    // mesh; tests that need particular weights or poses build their own with Influence.
    class MeshSkinTest : public MeshTest
    {
    protected:
        // Three vertices along x, each fully on bone 0, 1 or 2, with one
        // identity bind pose per bone (or the given count).
        Mesh& SkinnedLine(int boneCount = 3)
        {
            Mesh& mesh = MakeMesh();
            const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
            mesh.SetVertices(positions, 3);
            // The pose count is independent of the weights below, which name bones 0 to 2 whatever
            // boneCount is. A count under 3 gives a mesh whose weights name bones without a pose.
            std::vector<Matrix4x4f> poses(boneCount, Matrix4x4f::CreateIdentity());
            mesh.SetBindposes(poses.data(), static_cast<uint32_t>(poses.size()));
            // Zeroed first, so that slots 1 to 3 of each vertex are bone 0 with weight 0.
            BoneInfluence influences[3] = {};
            for (int v = 0; v < 3; ++v)
            {
                influences[v].weight[0] = 1.0f;
                influences[v].boneIndex[0] = v;
            }
            // EXPECT and not ASSERT: a gtest ASSERT returns without a value, which a function
            // returning Mesh& cannot do.
            EXPECT_TRUE(mesh.SetBoneWeights(influences, 3));
            return mesh;
        }
    };

    BoneInfluence Influence(float w0, float w1, float w2, float w3, int b0, int b1, int b2, int b3)
    {
        BoneInfluence influence;
        influence.weight[0] = w0, influence.weight[1] = w1, influence.weight[2] = w2, influence.weight[3] = w3;
        influence.boneIndex[0] = b0, influence.boneIndex[1] = b1, influence.boneIndex[2] = b2, influence.boneIndex[3] = b3;
        return influence;
    }
}

TEST_F(MeshSkinTest, ReducedInfluencesKeepTheFirstBones)
{
    Mesh& mesh = MakeMesh();
    const Vector3f positions[3] = {};
    mesh.SetVertices(positions, 3);
    const BoneInfluence influences[3] = {Influence(0.5f, 0.25f, 0.25f, 0, 3, 1, 2, 0), Influence(0, 0, 0.5f, 0.5f, 4, 5, 6, 7),
                                         Influence(1, 0, 0, 0, 2, 0, 0, 0)};
    ASSERT_TRUE(mesh.SetBoneWeights(influences, 3));
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh.GetSkinInfluence(2));
    ASSERT_NE(nullptr, two);
    // The third weight is dropped and the two left are scaled to sum to 1: 0.5 / 0.75 = 0.6667 and
    // 0.25 / 0.75 = 0.3333.
    EXPECT_NEAR(0.6667f, two[0].weight[0], 1e-4f);
    EXPECT_NEAR(0.3333f, two[0].weight[1], 1e-4f);
    EXPECT_EQ(3, two[0].boneIndex[0]);
    EXPECT_EQ(1, two[0].boneIndex[1]);
    // First two weights summing to 0: the vertex follows its first bone.
    EXPECT_EQ(1.0f, two[1].weight[0]);
    EXPECT_EQ(0.0f, two[1].weight[1]);
    const int32_t* one = static_cast<const int32_t*>(mesh.GetSkinInfluence(1));
    ASSERT_NE(nullptr, one);
    // With one bone per vertex the layout is a bare int32 index without a weight. Vertex 1 gives
    // bone 4, its first slot, although that slot's weight is 0.
    EXPECT_EQ((std::vector<int32_t>{3, 4, 2}), std::vector<int32_t>(one, one + 3));
    // Four bones is the full layout, as set: the last slot of vertex 1 still names bone 7.
    EXPECT_EQ(influences[1].boneIndex[3], static_cast<const BoneInfluence*>(mesh.GetSkinInfluence(4))[1].boneIndex[3]);
    // Counts of 3 and 0 have no layout and give null, so a caller has to check the pointer.
    EXPECT_EQ(nullptr, mesh.GetSkinInfluence(3));
    EXPECT_EQ(nullptr, mesh.GetSkinInfluence(0));
    // Without weights there are no influences at all.
    Mesh& plain = MakeMesh();
    plain.SetVertices(positions, 3);
    EXPECT_EQ(nullptr, plain.GetSkinInfluence(4));
}

TEST_F(MeshSkinTest, WeightsOfTheWrongCountAreRefused)
{
    Mesh& mesh = SkinnedLine();
    const BoneInfluence two[2] = {};
    LogCapture log;
    EXPECT_FALSE(mesh.SetBoneWeights(two, 2));
    EXPECT_EQ((std::vector<std::string>{
                  "Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."}),
              log.Errors());
    // A refused call leaves the earlier three influences in place.
    EXPECT_EQ(3u, mesh.GetBoneWeights().size());
}

TEST_F(MeshSkinTest, BoneIndexVerification)
{
    Mesh& mesh = SkinnedLine(3);
    // The argument is a number of bones, not an index: the highest index used is 2, so 2 bones are
    // too few and 3 are enough.
    EXPECT_FALSE(mesh.VerifyBoneIndices(2));
    EXPECT_TRUE(mesh.VerifyBoneIndices(3));
    EXPECT_EQ(2, mesh.GetMaxBoneIndex());
    // A negative index fails every count until the cache is cleared.
    BoneInfluence influences[3] = {Influence(1, 0, 0, 0, 0, 0, 0, 0), Influence(1, 0, 0, 0, -1, 0, 0, 0), Influence(1, 0, 0, 0, 1, 0, 0, 0)};
    ASSERT_TRUE(mesh.SetBoneWeights(influences, 3));
    EXPECT_FALSE(mesh.VerifyBoneIndices(100));
    // A marker, not an index: this is what the mesh reports once verification has met a negative
    // bone.
    EXPECT_EQ(-2, mesh.GetMaxBoneIndex());
    EXPECT_FALSE(mesh.VerifyBoneIndices(1000));
    influences[1].boneIndex[0] = 5;
    ASSERT_TRUE(mesh.SetBoneWeights(influences, 3));
    // The new weights replaced the -2 from before. The highest index is now 5, so 6 bones are
    // needed.
    EXPECT_FALSE(mesh.VerifyBoneIndices(5));
    EXPECT_TRUE(mesh.VerifyBoneIndices(6));
}

TEST_F(MeshSkinTest, ABrokenMeshReportsItsBoneBoundsOnce)
{
    Mesh& mesh = MakeMesh();
    const Vector3f positions[2] = {};
    mesh.SetVertices(positions, 2);
    std::vector<Matrix4x4f> poses(5, Matrix4x4f::CreateIdentity());
    mesh.SetBindposes(poses.data(), 5);
    // Five poses cover bones 0 to 4, so bone 5 is the first index out of range.
    const BoneInfluence influences[2] = {Influence(1, 0, 0, 0, 5, 0, 0, 0), Influence(1, 0, 0, 0, 0, 0, 0, 0)};
    ASSERT_TRUE(mesh.SetBoneWeights(influences, 2));
    LogCapture log;
    // Each request fails, but just the first one logs.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_TRUE(mesh.GetCachedBonesBounds().empty());
    EXPECT_EQ((std::vector<std::string>{"Bone influences index is not within the number of bones."}), log.Errors());
    // New bind poses are new data: reported again.
    poses.resize(4);
    // Four poses still do not cover bone 5, so the boxes stay empty. The log keeps the first
    // message, which makes two in total.
    mesh.SetBindposes(poses.data(), 4);
    EXPECT_TRUE(mesh.GetCachedBonesBounds().empty());
    EXPECT_EQ(2u, log.Errors().size());
}

TEST_F(MeshSkinTest, BoneBoxesCoverTheWeightedVerticesInBindPose)
{
    Mesh& mesh = MakeMesh();
    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    mesh.SetVertices(positions, 3);
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    // The boxes are in each bone's own space, after its bind pose. This pose lifts y by 10, so
    // vertex 1 at (1, 0, 0) appears at (1, 10, 0) in the box of bone 1.
    poses[1].SetTranslate(Vector3f(0, 10, 0));
    mesh.SetBindposes(poses, 2);
    // Vertex 2 names bone 1 with weight 0: it does not enlarge that bone's box.
    const BoneInfluence influences[3] = {Influence(1, 0, 0, 0, 0, 0, 0, 0), Influence(0.5f, 0.5f, 0, 0, 0, 1, 0, 0), Influence(1, 0, 0, 0, 0, 1, 0, 0)};
    ASSERT_TRUE(mesh.SetBoneWeights(influences, 3));
    const dynamic_array<MinMaxAABB>& boxes = mesh.GetCachedBonesBounds();
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ(Vector3f(0, 0, 0), boxes[0].GetMin());
    EXPECT_EQ(Vector3f(2, 0, 0), boxes[0].GetMax());
    // Vertex 1 alone has weight on bone 1, so the box is a single point. Its weight of 0.5 does
    // not scale the position.
    EXPECT_EQ(Vector3f(1, 10, 0), boxes[1].GetMin());
    EXPECT_EQ(Vector3f(1, 10, 0), boxes[1].GetMax());
    // New positions: the boxes are computed again on the next request.
    const Vector3f moved[3] = {{0, 0, 0}, {3, 0, 0}, {2, 0, 0}};
    mesh.SetVertices(moved, 3);
    EXPECT_EQ(Vector3f(3, 10, 0), mesh.GetCachedBonesBounds()[1].GetMax());
    // A blend shape's offset widens the boxes of the bones of its vertex.
    BlendShapeData shapes;
    BlendShape frame;
    // One offset per vertex: only vertex 1 moves, by 4 along z.
    SetBlendShapeVertices({{0, 0, 0}, {0, 0, 4}, {0, 0, 0}}, {}, {}, shapes.vertices, frame);
    shapes.shapes.push_back(frame);
    shapes.fullWeights.push_back(100);
    shapes.channels.resize(1);
    InitializeChannel("up", 0, 1, shapes.channels[0]);
    ASSERT_TRUE(mesh.SwapBlendShapeData(shapes));
    const dynamic_array<MinMaxAABB>& widened = mesh.GetCachedBonesBounds();
    EXPECT_EQ(Vector3f(3, 10, 4), widened[1].GetMax());
    // The minimum stays at z = 0, since the box holds the vertex both at rest and with the shape
    // applied.
    EXPECT_EQ(Vector3f(3, 10, 0), widened[1].GetMin());
}

TEST_F(MeshSkinTest, BoneWeightsMoveTheVerticesToTheSkinnedLayout)
{
    Mesh& mesh = MakeMesh();
    FillQuad(mesh);   // positions, normals, colours and one UV set
    // All channels share stream 0: 12 bytes of position, 12 of normal, 4 of colour and 8 of UV.
    EXPECT_EQ(36, mesh.GetVertexData().GetStream(0).stride);
    // Copied before the layout changes, to show below that the move between streams keeps the
    // bytes.
    std::vector<uint8_t> color = ChannelBytes(mesh, kShaderChannelColor, 2);
    const BoneInfluence influences[4] = {Influence(1, 0, 0, 0, 0, 0, 0, 0), Influence(1, 0, 0, 0, 0, 0, 0, 0), Influence(1, 0, 0, 0, 0, 0, 0, 0),
                                         Influence(1, 0, 0, 0, 0, 0, 0, 0)};
    ASSERT_TRUE(mesh.SetBoneWeights(influences, 4));
    const VertexData& data = mesh.GetVertexData();
    EXPECT_EQ(kShaderChannelMaskVertex | kShaderChannelMaskNormal, data.GetStream(0).channelMask);
    // Positions and normals stay in stream 0 (12 + 12 bytes), while colours and UVs go to stream 1
    // (4 + 8 bytes).
    EXPECT_EQ(24, data.GetStream(0).stride);
    EXPECT_EQ(kShaderChannelMaskColor | kShaderChannelMaskTexCoord0, data.GetStream(1).channelMask);
    EXPECT_EQ(12, data.GetStream(1).stride);
    EXPECT_EQ(color, ChannelBytes(mesh, kShaderChannelColor, 2));
    // Removing the weights keeps the channels already in stream 1 there.
    ASSERT_TRUE(mesh.SetBoneWeights(nullptr, 0));
    EXPECT_EQ(1, mesh.GetVertexData().GetStreamIndex(kShaderChannelColor));
    const Vector4f tangents[4] = {};
    mesh.SetTangents(tangents, 4);
    // A channel added after the weights are gone goes to stream 0, even though stream 1 is still
    // in use.
    EXPECT_EQ(0, mesh.GetVertexData().GetStreamIndex(kShaderChannelTangent));
    EXPECT_EQ(1, mesh.GetVertexData().GetStreamIndex(kShaderChannelTexCoord0));
}

TEST_F(MeshSkinTest, GpuSkinSourceBuffersHoldTheInfluencesOfEachLayout)
{
    // The buffers queried below have to come from this device, because the test casts them to
    // RecordingVertexBuffer to read their bytes.
    MakeDevice();
    Mesh& mesh = SkinnedLine();
    const uint16_t indices[3] = {0, 1, 2};
    ASSERT_TRUE(mesh.SetIndices(indices, 3, 0, kPrimitiveTriangles));
    // Bytes per vertex: four weights and four indices make 32, two of each make 16, and one index
    // alone makes 4.
    const struct
    {
        int bones;
        size_t bytes;
    } cases[] = {{4, 32 * 3}, {2, 16 * 3}, {1, 4 * 3}};
    for (const auto& c : cases)
    {
        VertexBuffer* buffer = mesh.QueryGpuSkinSourceBuffer(c.bones);
        ASSERT_NE(nullptr, buffer);
        const RecordingVertexBuffer& recorded = *static_cast<RecordingVertexBuffer*>(buffer);
        ASSERT_EQ(c.bytes, recorded.data.size());
        EXPECT_EQ(0, memcmp(recorded.data.data(), mesh.GetSkinInfluence(c.bones), c.bytes));
        // Asking again returns the same buffer instead of building another.
        EXPECT_EQ(buffer, mesh.QueryGpuSkinSourceBuffer(c.bones));
    }
    EXPECT_EQ(nullptr, mesh.QueryGpuSkinSourceBuffer(3));
    // A new upload drops them.
    VertexBuffer* before = mesh.QueryGpuSkinSourceBuffer(4);
    const int created = Device().createdVertexBuffers;
    mesh.SetVertices(std::vector<Vector3f>(3, Vector3f(1, 1, 1)).data(), 3);
    mesh.CreateMesh();
    EXPECT_NE(nullptr, mesh.QueryGpuSkinSourceBuffer(4));
    // The count of creations is compared and not the pointers, since a new buffer could land at
    // the address of a freed one. The upload and the query together create exactly one.
    EXPECT_EQ(created + 1, Device().createdVertexBuffers);
    (void)before;
}
