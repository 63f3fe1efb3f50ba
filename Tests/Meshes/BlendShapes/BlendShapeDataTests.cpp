// Blend shapes: sparse frames, channel lookup and hashes, application by
// weight with frame interpolation, and data whose ranges do not fit.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "Runtime/Meshes/BlendShapes/BlendShapeData.h"
#include "Runtime/Meshes/Skinning/SkinMeshInfo.h"
#include "Tests/Meshes/Support/MeshTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
    // Position, normal, tangent: the 40-byte skinned vertex.
    struct SkinnedVertex
    {
        // The fields sit at bytes 0, 12 and 24. Apply passes the normal and tangent offsets and
        // the struct size on to the item, so the layout is described in this one place.
        Vector3f position;
        Vector3f normal;
        float tangent[4];
    };

    // One channel whose frames each move vertex 1 by (frame + 1) x (1, 0, 0)
    // and its normal by (0, frame + 1, 0).
    BlendShapeData ChannelOfFrames(const std::vector<float>& fullWeights, const char* name = "smile")
    {
        BlendShapeData data;
        for (size_t f = 0; f < fullWeights.size(); ++f)
        {
            BlendShape frame;
            const float step = float(f + 1);
            // Only vertex 1 has a non-zero delta, so each frame appends a single entry to the
            // shared data.vertices, and frame f's range starts at entry f. The empty last list
            // means the frame has no tangent deltas.
            SetBlendShapeVertices({{0, 0, 0}, {step, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, step, 0}, {0, 0, 0}}, {}, data.vertices, frame);
            data.shapes.push_back(frame);
            data.fullWeights.push_back(fullWeights[f]);
        }
        data.channels.resize(1);
        InitializeChannel(name, 0, static_cast<int>(fullWeights.size()), data.channels[0]);
        return data;
    }

    // Applies one weight to three zero vertices and returns vertex 1.
    SkinnedVertex Apply(const BlendShapeData& data, float weight, bool skinNormals = true, int32_t vertexCount = 3)
    {
        std::vector<SkinnedVertex> source(3), destination(3);
        memset(source.data(), 0, sizeof(SkinnedVertex) * 3);
        // No bones and one weight. The weight array lies inside the item's own block, so
        // blendShapeWeights[0] can be written below without a separate allocation.
        SkinMeshInfo* item = SkinMeshInfo::Allocate(0, 1);
        item->inVertices = reinterpret_cast<const uint8_t*>(source.data());
        item->inStride = sizeof(SkinnedVertex);
        item->normalOffset = offsetof(SkinnedVertex, normal);
        item->tangentOffset = offsetof(SkinnedVertex, tangent);
        item->skinNormals = skinNormals;
        item->skinTangents = true;
        item->vertexCount = vertexCount;
        item->blendShapeWeights[0] = weight;
        item->blendShapeCount = 1;
        // The item holds a plain pointer, so data must outlive ApplyBlendShapes. A temporary
        // passed to Apply does, because it lives until the end of the caller's full expression.
        item->blendShapeData = &data;
        ApplyBlendShapes(*item, reinterpret_cast<uint8_t*>(destination.data()));
        SkinMeshInfo::Deallocate(item);
        return destination[1];
    }
}

TEST(BlendShapes, FramesStoreOnlyDeltasAboveTheThreshold)
{
    BlendShapeData data;
    BlendShape zero, small;
    SetBlendShapeVertices({{0, 0, 0}, {0, 0, 0}}, {}, {}, data.vertices, zero);
    EXPECT_EQ(0u, zero.vertexCount);
    EXPECT_FALSE(zero.hasNormals);
    EXPECT_FALSE(zero.hasTangents);
    // Vertex 0 is stored for its normal delta of 0.00002 alone, although its position delta is
    // zero. Vertex 2's position delta of 0.000001 is under the threshold and is dropped. The
    // tangents are given but all zero, so they do not raise hasTangents.
    SetBlendShapeVertices({{0, 0, 0}, {0, 0, 0}, {0.000001f, 0, 0}}, {{0, 0, 0.00002f}, {0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                          data.vertices, small);
    ASSERT_EQ(1u, small.vertexCount);
    // The all-zero frame before this one added nothing to the shared array, so this range still
    // starts at 0.
    EXPECT_EQ(0u, small.firstVertex);
    EXPECT_EQ(0u, data.vertices[0].index);
    EXPECT_TRUE(small.hasNormals);
    EXPECT_FALSE(small.hasTangents);
    // Flags follow the stored deltas when recomputed.
    data.vertices[0].normal = Vector3f(0, 0, 0);
    data.vertices[0].tangent = Vector3f(1, 0, 0);
    // Writing to data.vertices directly does not touch the frame's flags; they are right again
    // only after UpdateFlags rereads the frame's range.
    small.UpdateFlags(data.vertices);
    EXPECT_FALSE(small.hasNormals);
    EXPECT_TRUE(small.hasTangents);
}

TEST(BlendShapes, ChannelsAreFoundByNameAndByHash)
{
    BlendShapeData data = ChannelOfFrames({100});
    // Growing to three keeps channel 0. Channel 2 then repeats its name and hash, and the lookup
    // by name has to return the first match, index 0.
    data.channels.resize(3);
    InitializeChannel("", 0, 1, data.channels[1]);
    InitializeChannel("smile", 0, 1, data.channels[2]);
    // The hash is zlib's CRC-32 over the five characters, without the terminating null.
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>("smile"), 5), data.channels[0].nameHash);
    EXPECT_EQ(0u, data.channels[1].nameHash);
    EXPECT_EQ(0, GetChannelIndex(data, "smile"));
    EXPECT_EQ(-1, GetChannelIndex(data, "Smile"));
    EXPECT_EQ(1, GetChannelIndex(data, BlendShapeNameHash("")));
    EXPECT_EQ(-1, GetChannelIndex(data, 12345u));
    EXPECT_STREQ("smile", GetChannelName(data, 2));
    // With three channels the valid indices are 0 to 2, so -1 and 3 test the nearest index past
    // each end.
    EXPECT_STREQ("", GetChannelName(data, -1));
    EXPECT_STREQ("", GetChannelName(data, 3));
    ClearBlendShapes(data);
    EXPECT_TRUE(data.channels.empty());
    EXPECT_TRUE(data.vertices.empty());
}

TEST(BlendShapes, WeightsPickAndBlendFrames)
{
    const struct
    {
        const char* what;
        // Each frame takes full effect at its own full weight. Below the first, the share is
        // weight / first: 25 / 50 gives half of frame 0. Between two, neighbours are mixed: with
        // {30, 60, 120} at 90, (90 - 60) / (120 - 60) = 0.5, so x is 0.5 * 2 + 0.5 * 3 = 2.5.
        std::vector<float> fullWeights;
        // The cut-off is inclusive: 0.0001 itself applies nothing, while 0.0002 against a full
        // weight of 1 already moves x by 0.0002.
        float weight;
        float x;        // vertex 1's x: frame f moves it by f + 1
    } cases[] = {
        {"one frame, half its weight", {100}, 50, 0.5f},
        {"one frame, past its weight: clamped", {100}, 200, 1.0f},
        {"two frames at 25: half the first", {50, 100}, 25, 0.5f},
        {"two frames at 75: half of each", {50, 100}, 75, 0.5f * 1 + 0.5f * 2},
        {"two frames at 100: the second alone", {50, 100}, 100, 2.0f},
        {"two frames at 50: the first alone", {50, 100}, 50, 1.0f},
        {"past the last full weight: the last frame", {50, 100}, 150, 2.0f},
        {"three frames at 90", {30, 60, 120}, 90, 0.5f * 2 + 0.5f * 3},
        {"at 0.0001 nothing", {100}, 0.0001f, 0.0f},
        {"just above: proportional", {1}, 0.0002f, 0.0002f},
        {"a stored full weight of 0 applies fully", {0}, 5, 1.0f},
        {"two equal full weights do not divide by zero: the later frame", {50, 50}, 50, 2.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const BlendShapeData data = ChannelOfFrames(c.fullWeights);
        const SkinnedVertex v = Apply(data, c.weight);
        EXPECT_NEAR(c.x, v.position.x, 1e-6f);
        // Frames move the normal's y by the same step as the position's x, so one expected number
        // checks both.
        EXPECT_NEAR(c.x, v.normal.y, 1e-6f);
        // Tangent skinning is on, but these frames carry no tangent deltas, so the fourth
        // component must stay at the source's zero.
        EXPECT_EQ(0.0f, v.tangent[3]);
    }
    // Normals only when the item skins them.
    EXPECT_EQ(0.0f, Apply(ChannelOfFrames({100}), 100, false).normal.y);
}

TEST(BlendShapes, ApplicationStaysInsideItsArraysAndVertices)
{
    // A delta for a vertex past the item's count is skipped, never written.
    BlendShapeData data = ChannelOfFrames({100});
    // Three vertices allow indices 0 to 2, so 3 is the first one outside. The frame's only delta
    // now points there, which leaves vertex 1 unmoved.
    data.vertices[0].index = 3;
    EXPECT_EQ(0.0f, Apply(data, 100).position.x);
    // A vertex count of 1 excludes vertex 1 too.
    EXPECT_EQ(0.0f, Apply(ChannelOfFrames({100}), 100, true, 1).position.x);
    // Channels whose frames or deltas lie outside their arrays apply nothing.
    BlendShapeData frames = ChannelOfFrames({100});
    // Frame 0 is still valid, yet a range reaching past the one stored frame must switch off the
    // whole channel.
    frames.channels[0].frameCount = 2;
    EXPECT_EQ(0.0f, Apply(frames, 100).position.x);
    BlendShapeData deltas = ChannelOfFrames({100});
    // Only one delta is stored. The first of the seven claimed would be readable, but x must stay
    // 0, so the range is judged as a whole before anything is applied.
    deltas.shapes[0].vertexCount = 7;
    EXPECT_EQ(0.0f, Apply(deltas, 100).position.x);
}

class BlendShapeMeshTest : public MeshTest
{
};

TEST_F(BlendShapeMeshTest, DataThatDoesNotFitTheMeshIsRefused)
{
    Mesh& mesh = MakeMesh();
    FillQuad(mesh, false);
    const struct
    {
        const char* what;
        // Each entry breaks one thing in data that is otherwise accepted, so the logged message
        // shows which check refused it.
        void (*spoil)(BlendShapeData&);
        // Matched as a substring. The last frame named is index + count - 1: 0 + 5 - 1 = 4, and
        // 2147483647 + 2147483647 - 1 = 4294967293, a sum that would overflow if done in 32-bit
        // int.
        const char* message;
    } cases[] = {
        {"a delta for vertex 4 of 4", [](BlendShapeData& d) { d.vertices[0].index = 4; }, "moves vertex 4 of a mesh with 4 vertices"},
        {"frames past the end", [](BlendShapeData& d) { d.channels[0].frameCount = 5; }, "names frames 0 to 4 of 1"},
        {"a negative frame index", [](BlendShapeData& d) { d.channels[0].frameIndex = -1; }, "names frames -1"},
        {"a frame range past the int range", [](BlendShapeData& d) { d.channels[0].frameIndex = d.channels[0].frameCount = 2147483647; },
         "names frames 2147483647 to 4294967293 of 1"},
        {"deltas past the end", [](BlendShapeData& d) { d.shapes[0].firstVertex = 0xFFFFFFFFu; }, "names deltas 4294967295"},
        {"a full weight missing", [](BlendShapeData& d) { d.fullWeights.clear(); }, "of 0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        BlendShapeData data = ChannelOfFrames({100});
        c.spoil(data);
        LogCapture log;
        EXPECT_FALSE(mesh.SwapBlendShapeData(data));
        // Stops the test here on failure, because the next line reads Errors()[0].
        ASSERT_EQ(1u, log.Errors().size());
        EXPECT_NE(std::string::npos, log.Errors()[0].find(c.message)) << log.Errors()[0];
        // All cases share one mesh, so this also shows that no earlier refused data was kept.
        EXPECT_TRUE(mesh.GetBlendShapeData().channels.empty());
    }
    // Watching starts after the refusals, so the messages taken below belong to the accepted swap
    // alone.
    TestMeshUser& user = Watch(mesh);
    ASSERT_TRUE(mesh.SwapBlendShapeData(ChannelOfFrames({100, 200})));
    EXPECT_EQ(2u, mesh.GetBlendShapeData().shapes.size());
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMesh"}), user.TakeMessages());
    // A mesh with blend shapes keeps what skinning rewrites in its own stream.
    mesh.UploadMeshData(false);
    // Compared for equality, so any further channel sharing stream 0 would fail here.
    EXPECT_EQ(kShaderChannelMaskVertex, mesh.GetVertexData().GetStream(0).channelMask);
    mesh.Clear(false);
    EXPECT_TRUE(mesh.GetBlendShapeData().channels.empty());
}

TEST(SkinMeshInfo, OneBlockHoldsTheItemMatricesAndWeights)
{
    SkinMeshInfo* item = SkinMeshInfo::Allocate(3, 2);
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(item) % 64);
    ASSERT_NE(nullptr, item->poseMatrices);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(item->poseMatrices) % 16);
    EXPECT_GE(reinterpret_cast<uint8_t*>(item->poseMatrices), reinterpret_cast<uint8_t*>(item + 1));
    // The weights start right behind the third matrix. Item, matrices and weights therefore follow
    // one another in a single block, and one Deallocate frees them all.
    EXPECT_EQ(reinterpret_cast<float*>(item->poseMatrices + 3), item->blendShapeWeights);
    EXPECT_EQ(0, item->boneCount);
    EXPECT_EQ(nullptr, item->sharedMeshData);
    SkinMeshInfo::Deallocate(item);
    // Neither bones nor shapes: room for one matrix.
    SkinMeshInfo* bare = SkinMeshInfo::Allocate(0, 0);
    EXPECT_NE(nullptr, bare->poseMatrices);
    EXPECT_EQ(nullptr, bare->blendShapeWeights);
    // The item releases the payload reference it holds.
    SharedMeshData* payload = VEZOD_NEW(SharedMeshData, kMemVertexData)();
    // The payload starts with one reference, which the test owns; this second one is handed to the
    // item. Deallocate gives back the item's, leaving 1, so the count can still be read before the
    // test's own Release.
    payload->AddRef();
    bare->sharedMeshData = payload;
    SkinMeshInfo::Deallocate(bare);
    EXPECT_EQ(1, payload->GetRefCount());
    payload->Release();
    SkinMeshInfo::Deallocate(nullptr);
}
