// Combining meshes: channels united with their defaults, directions through
// scaling matrices, mirrored triangles reversed, lightmap scale-offsets making
// UV sets, skins with their bind poses, and the inputs that are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh/MeshCombiner.h"
#include "Tests/Meshes/Support/MeshTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The rotation is the identity quaternion, so a point p lands at position + scale * p. With
// position (10, 0, 0) and scale (2, 1, 1) the corner (1, 1, 0) goes to (12, 1, 0). The tests pass
// a negative scale component to mirror and a zero one to get a matrix without an inverse.
Matrix4x4f Placement(const Vector3f& position, const Vector3f& scale)
{
    Matrix4x4f matrix;
    matrix.SetTRS(position, Quaternionf(0, 0, 0, 1), scale);
    return matrix;
}

// The instance holds a pointer to the mesh, not a copy, so the mesh must outlive it. Fields not
// set here keep the defaults of CombineInstance; tests that need a submesh index, vertex offset,
// extra streams or lightmap rectangle overwrite them afterwards.
CombineInstance Instance(Mesh& mesh, const Matrix4x4f& transform = Matrix4x4f::identity)
{
    CombineInstance instance;
    instance.mesh = &mesh;
    instance.transform = transform;
    return instance;
}

// Extract is a pointer to a const member function that fills a caller's buffer. The buffer has
// exactly one T per vertex, so T must match what the extractor writes. Callers name T themselves,
// as it cannot be deduced from the arguments.
template<class T, class Extract>
std::vector<T> Channel(const Mesh& mesh, Extract extract)
{
    std::vector<T> values(mesh.GetVertexCount());
    (mesh.*extract)(values.data());
    return values;
}

// The result is flat: component k of vertex v sits at v * dimension + k, so with two components
// the u of vertex 5 is element 10.
std::vector<float> Uvs(const Mesh& mesh, int set, int dimension)
{
    std::vector<float> values(size_t(mesh.GetVertexCount()) * dimension);
    mesh.ExtractUvArray(set, values.data(), dimension);
    return values;
}

std::vector<uint32_t> SubmeshIndices(const Mesh& mesh, int submesh)
{
    MeshIndexList indices;
    mesh.GetIndices(indices, submesh);
    return std::vector<uint32_t>(indices.begin(), indices.end());
}

// The tolerance is absolute and applies to each component, which suits the small values used here;
// normalising and matrix products leave rounding errors that an exact comparison would trip over.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-5f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-5f) << what;
}

// Only positions and one triangle are set. The tests rely on the absence of normals, tangents,
// colours and UVs to see which defaults the combiner fills in, and on the counts of 3 vertices and
// 3 indices to recognise a target that was left alone.
void FillTriangle(Mesh& mesh)
{
    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.SetVertices(positions, 3);
    const uint16_t triangle[3] = {0, 1, 2};
    mesh.SetIndices(triangle, 3, 0, kPrimitiveTriangles);
}
}  // namespace

// Vertices come out in instance order: A has 0 to 3, B 4 to 6 and C 7 to 9. The vertex numbers in
// the checks below therefore also say which instance is being tested.
TEST_F(MeshTest, CombinedChannelsAreTheUnionWithDefaultsAndFollowTheMatrices)
{
    // A: a quad with normals, tangents, colours and UVs, placed by a
    // non-uniform scale; its colours come from additional streams. B: a bare
    // triangle under a uniform scale; C: normals under a uniform scale.
    Mesh& a = MakeMesh("a");
    FillQuad(a);
    // The square root of one half makes (s, s, 0) a unit vector at 45 degrees, a direction that a
    // scale along x alone visibly turns. An axis-aligned normal would come out the same with or
    // without the inverse transpose.
    const float s = std::sqrt(0.5f);
    const Vector3f slanted[4] = {{s, s, 0}, {s, s, 0}, {s, s, 0}, {s, s, 0}};
    a.SetNormals(slanted, 4);
    const Vector4f tangents[4] = {{s, s, 0, -1}, {s, s, 0, -1}, {s, s, 0, -1}, {s, s, 0, -1}};
    a.SetTangents(tangents, 4);
    Mesh& streams = MakeMesh("streams");
    // This mesh carries colours only, and has the quad's four vertices: streams with another
    // vertex count get their instance refused, as the last test in this file checks.
    streams.ResizeVertices(4, kShaderChannelMaskColor);
    // The value 7 is far from the default of 255, so a colour read back from the target shows
    // whether it came from these streams or was filled in.
    const ColorRGBA32 grey[4] = {{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}};
    streams.SetColors(grey, 4);
    Mesh& b = MakeMesh("b");
    FillTriangle(b);
    Mesh& c = MakeMesh("c");
    FillTriangle(c);
    const Vector3f up[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    c.SetNormals(up, 3);

    CombineInstance instances[3] = {Instance(a, Placement(Vector3f(10, 0, 0), Vector3f(2, 1, 1))), Instance(b, Placement(Vector3f(0, 0, 0), Vector3f(3, 3, 3))),
                                    Instance(c, Placement(Vector3f(0, 0, 5), Vector3f(4, 4, 4)))};
    instances[0].additionalVertexStreams = &streams;
    Mesh& target = MakeMesh("combined");
    // Capturing starts before the combination, so that a warning about a channel missing from some
    // of the inputs would be caught as well.
    LogCapture log;
    CombineMeshes(instances, 3, target, true, true);
    EXPECT_TRUE(log.Entries().empty());

    ASSERT_EQ(10u, target.GetVertexCount());
    EXPECT_STREQ("combined", target.GetName());
    const std::vector<Vector3f> positions = Channel<Vector3f>(target, &Mesh::ExtractVertexArray);
    // The corner (1, 1, 0) becomes (10 + 2 * 1, 1, 0). Vertex 5 is B's second corner, (1, 0, 0)
    // times 3, and vertex 9 is C's third corner, (0, 1, 0) times 4 and moved by 5 along z.
    ExpectNear(Vector3f(12, 1, 0), positions[2], "scaled, moved quad corner");
    ExpectNear(Vector3f(3, 0, 0), positions[5], "uniformly scaled triangle");
    ExpectNear(Vector3f(0, 4, 5), positions[9], "third instance");

    // Normals by the inverse transpose, renormalised: (s/2, s, 0) / |.|; the
    // uniform scale divides out; B had none: (0, 1, 0).
    const std::vector<Vector3f> normals = Channel<Vector3f>(target, &Mesh::ExtractNormalArray);
    // The inverse transpose of the scale (2, 1, 1) is (1/2, 1, 1), which turns (s, s, 0) towards
    // y. Using the matrix itself would give (2, 1, 0) / sqrt(5), the value expected for the
    // tangent below, so the two checks together catch a mix-up of the rules.
    ExpectNear(Vector3f(1, 2, 0) / std::sqrt(5.0f), normals[0], "non-uniform normal");
    ExpectNear(Vector3f(0, 1, 0), normals[4], "default normal");
    ExpectNear(Vector3f(0, 0, 1), normals[8], "uniformly scaled normal");
    // Tangents by the matrix itself, sign kept; (1, 0, 0, 1) where missing.
    const std::vector<Vector4f> tangentsOut = Channel<Vector4f>(target, &Mesh::ExtractTangentArray);
    ExpectNear(Vector3f(2, 1, 0) / std::sqrt(5.0f), tangentsOut[1].xyz(), "non-uniform tangent");
    EXPECT_EQ(-1.0f, tangentsOut[1].w);
    ExpectNear(Vector3f(1, 0, 0), tangentsOut[6].xyz(), "default tangent");
    EXPECT_EQ(1.0f, tangentsOut[6].w);

    // ExtractColorArray is overloaded, so the cast has to pick the version that writes
    // ColorRGBA32; without it the template argument Extract could not be deduced.
    const std::vector<ColorRGBA32> colors = Channel<ColorRGBA32>(target, static_cast<void (Mesh::*)(ColorRGBA32*) const>(&Mesh::ExtractColorArray));
    EXPECT_EQ(7, colors[3].r);   // from the additional streams
    EXPECT_EQ(255, colors[4].r);
    EXPECT_EQ(255, colors[9].a);
    const std::vector<float> uvs = Uvs(target, 0, 2);
    // Vertex 2 is the quad's corner with UV (1, 1). Vertex 5 belongs to B, which has no UVs, so it
    // reads 0.
    EXPECT_EQ(1.0f, uvs[2 * 2]);
    EXPECT_EQ(1.0f, uvs[2 * 2 + 1]);
    EXPECT_EQ(0.0f, uvs[2 * 5]);
    // Each instance's indices are moved by the number of vertices before it: B's 0, 1, 2 become 4,
    // 5, 6 and C's become 7, 8, 9. No scale here is negative, so the winding stays.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 7, 8, 9}), SubmeshIndices(target, 0));
    EXPECT_EQ(1, target.GetSubMeshCount());
    // The extent is half the size, hence the factor 2. The low end comes from B and C at x = 0,
    // the high end from A, which spans 10 to 12.
    EXPECT_NEAR(12.0f, target.GetBounds().GetExtent().x * 2.0f, 1e-5f);   // x from 0 to 12 after the bounds pass
}

// A matrix that flattens the mesh has no inverse: its normals come out as
// (0, 0, 0) rather than as numbers that are not numbers.
TEST_F(MeshTest, SingularMatricesGiveZeroNormals)
{
    Mesh& quad = MakeMesh("quad");
    FillQuad(quad);
    // The zero scale along z makes the determinant 0. The matrix is still applied to the
    // positions, and all four vertices are kept.
    CombineInstance instance = Instance(quad, Placement(Vector3f(0, 0, 0), Vector3f(1, 1, 0)));
    Mesh& target = MakeMesh("flat");
    CombineMeshes(&instance, 1, target, true, true);
    ASSERT_EQ(4u, target.GetVertexCount());
    // A NaN fails this check too, since no comparison of NaN with the tolerance is true.
    for (const Vector3f& normal : Channel<Vector3f>(target, &Mesh::ExtractNormalArray))
        ExpectNear(Vector3f(0, 0, 0), normal, "normal");
    // A determinant of 0 is not negative, so the triangles keep their order.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3}), SubmeshIndices(target, 0));
}

TEST_F(MeshTest, MirroringMatricesReverseTheirTrianglesWhetherOrNotApplied)
{
    Mesh& quad = MakeMesh("quad");
    FillQuad(quad, false);
    Mesh& triangle = MakeMesh("triangle");
    FillTriangle(triangle);
    // One negated axis gives a determinant of -1, which turns front faces into back faces unless
    // the index order is reversed too.
    const Matrix4x4f mirror = Placement(Vector3f(0, 0, 0), Vector3f(-1, 1, 1));
    // The outer vector has one index list per expected submesh, so its size is also the submesh
    // count to expect.
    struct Case
    {
        const char* name;
        bool merge;
        bool useMatrices;
        std::vector<std::vector<uint32_t>> submeshes;
    };
    // The triangle follows the quad's 4 vertices, so 0, 1, 2 becomes 4, 5, 6 and, reversed, 6, 5,
    // 4. The second row shows that the reversal depends on the matrix alone, even when the
    // vertices are not transformed by it.
    const Case cases[] = {
        {"merged, applied", true, true, {{0, 1, 2, 0, 2, 3, 6, 5, 4}}},
        {"merged, not applied", true, false, {{0, 1, 2, 0, 2, 3, 6, 5, 4}}},
        {"one submesh each", false, true, {{0, 1, 2, 0, 2, 3}, {6, 5, 4}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CombineInstance instances[2] = {Instance(quad), Instance(triangle, mirror)};
        Mesh& target = MakeMesh("target");
        CombineMeshes(instances, 2, target, c.merge, c.useMatrices);
        // This has to be an ASSERT: the loop below indexes the expected lists by the target's
        // submesh count and would run past them if the target had more.
        ASSERT_EQ(static_cast<int>(c.submeshes.size()), target.GetSubMeshCount());
        for (int s = 0; s < target.GetSubMeshCount(); ++s)
            EXPECT_EQ(c.submeshes[s], SubmeshIndices(target, s)) << s;
        const std::vector<Vector3f> positions = Channel<Vector3f>(target, &Mesh::ExtractVertexArray);
        // Vertex 5 is the triangle's second corner, (1, 0, 0), whose x turns to -1 only when the
        // matrix is applied.
        EXPECT_EQ(c.useMatrices ? -1.0f : 1.0f, positions[5].x);
        Destroy(target);
    }

    // Static batching fills indices with the instances' own first vertices.
    CombineInstance instances[2] = {Instance(quad), Instance(triangle, mirror)};
    // These offsets deliberately differ from the order of the instances, where the quad would
    // start at 0 and the triangle at 4. The results 3, 4, 5, 3, 5, 6 and 2, 1, 0 thus prove that
    // vertexOffset is what gets added. All of them stay below the batch's 7 vertices.
    instances[0].vertexOffset = 3;
    instances[1].vertexOffset = 0;
    Mesh& batch = MakeMesh("batch");
    // The vertices are combined first and the indices filled in by a second call on the same batch
    // mesh.
    CombineMeshVerticesForStaticBatching(instances, 2, "batch", batch, true);
    CombineMeshIndicesForStaticBatching(instances, 2, batch, false, true);
    EXPECT_STREQ("batch", batch.GetName());
    EXPECT_EQ((std::vector<uint32_t>{3, 4, 5, 3, 5, 6}), SubmeshIndices(batch, 0));
    EXPECT_EQ((std::vector<uint32_t>{2, 1, 0}), SubmeshIndices(batch, 1));
    instances[1].vertexOffset = 200;
    MeshIndexList scratch;
    dynamic_array<uint16_t> extracted(kMemTempAlloc);
    uint32_t running = 7;
    // The indices are 200 plus the reversed 2, 1, 0. The running value of 7 is not added to them
    // here, yet it still moves on by 3, to 10.
    EXPECT_EQ(3u, ExtractMeshIndices(scratch, instances[1], true, running, extracted));
    EXPECT_EQ((std::vector<uint16_t>{202, 201, 200}), std::vector<uint16_t>(extracted.begin(), extracted.end()));
    EXPECT_EQ(10u, running);
    CombineInstance badSubmesh = instances[1];
    badSubmesh.subMeshIndex = 4;
    // An invalid submesh index yields no indices and leaves the running value at 10, so a skipped
    // instance does not shift those after it.
    EXPECT_EQ(0u, ExtractMeshIndices(scratch, badSubmesh, false, running, extracted));
    EXPECT_EQ(10u, running);
}

TEST_F(MeshTest, LightmapScaleOffsetsMakeUVSetsAndNarrowUVsWiden)
{
    Mesh& quad = MakeMesh("quad");
    FillQuad(quad, false);
    // With a single component per vertex the combiner has to supply the second one; the target
    // gets two-component UVs with v = 0.
    const float u[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    quad.SetUv(0, u, 1, 4);   // one-component UVs
    CombineInstance instance = Instance(quad);
    Mesh& plain = MakeMesh("plain");
    CombineMeshes(&instance, 1, plain, true, true);
    EXPECT_EQ(2, plain.GetVertexData().GetChannel(kShaderChannelTexCoord0).dimension);
    EXPECT_EQ((std::vector<float>{0, 0, 1, 0, 1, 0, 0, 0}), Uvs(plain, 0, 2));
    EXPECT_FALSE(plain.GetAvailableChannels() & kShaderChannelMaskTexCoord1);

    // The first two numbers scale and the last two offset: u = 1 gives 1 * 0.5 + 0.125 = 0.625,
    // and v = 0 gives 0 * 0.25 + 0.75 = 0.75. The quad has no second UV set, so set 0 is the
    // source, and it stays unchanged in the target. All values are exact in binary, which permits
    // the exact comparison.
    instance.lightmapScaleOffset = Vector4f(0.5f, 0.25f, 0.125f, 0.75f);
    Mesh& lightmapped = MakeMesh("lightmapped");
    CombineMeshes(&instance, 1, lightmapped, true, true);
    ASSERT_TRUE(lightmapped.GetAvailableChannels() & kShaderChannelMaskTexCoord1);
    EXPECT_FALSE(lightmapped.GetAvailableChannels() & kShaderChannelMaskTexCoord2);
    EXPECT_EQ((std::vector<float>{0.125f, 0.75f, 0.625f, 0.75f, 0.625f, 0.75f, 0.125f, 0.75f}), Uvs(lightmapped, 1, 2));
    EXPECT_EQ((std::vector<float>{0, 0, 1, 0, 1, 0, 0, 0}), Uvs(lightmapped, 0, 2));
}

// Bone indices are shifted by the number of bind poses before their mesh. The first mesh brings 2
// and the bare one none, so the second mesh's bones 0 and 2 become 2 and 4, and the target has 2 +
// 3 = 5 poses.
TEST_F(MeshTest, CombinedSkinsShiftBoneIndicesPastEarlierBindPoses)
{
    Mesh& first = MakeMesh("first");
    FillTriangle(first);
    const BoneInfluence one = {{1, 0, 0, 0}, {1, 0, 0, 0}};
    const BoneInfluence firstSkin[3] = {one, one, one};
    first.SetBoneWeights(firstSkin, 3);
    const Matrix4x4f poses[3] = {Placement(Vector3f(1, 0, 0), Vector3f(1, 1, 1)), Placement(Vector3f(2, 0, 0), Vector3f(1, 1, 1)),
                                 Placement(Vector3f(3, 0, 0), Vector3f(1, 1, 1))};
    // Only the first two of the three poses are used here, while the second mesh takes all three.
    // Pose 4 of the target is therefore the second mesh's last one, with x = 3.
    first.SetBindposes(poses, 2);
    const uint32_t hashes[2] = {11, 12};
    first.SetBoneNameHashes(hashes, 2);
    first.SetRootBoneNameHash(99);
    Mesh& second = MakeMesh("second");
    FillTriangle(second);
    const BoneInfluence mixed = {{0.5f, 0.5f, 0, 0}, {0, 2, 0, 0}};
    const BoneInfluence secondSkin[3] = {mixed, mixed, mixed};
    second.SetBoneWeights(secondSkin, 3);
    second.SetBindposes(poses, 3);   // no name hashes: theirs become 0
    Mesh& bare = MakeMesh("bare");
    FillTriangle(bare);

    // The mesh without a skin stands in the middle, so that its vertices 3 to 5 need weights of
    // their own: leaving them out would give the second mesh's influences to the wrong vertices.
    CombineInstance instances[3] = {Instance(first), Instance(bare), Instance(second)};
    Mesh& target = MakeMesh("target");
    CombineMeshes(instances, 3, target, true, true);
    ASSERT_EQ(9u, target.GetVertexCount());
    ASSERT_EQ(5u, target.GetBindposes().size());
    EXPECT_EQ(3.0f, target.GetBindposes()[4].GetPosition().x);
    EXPECT_EQ((std::vector<uint32_t>{11, 12, 0, 0, 0}), std::vector<uint32_t>(target.GetBoneNameHashes().begin(), target.GetBoneNameHashes().end()));
    EXPECT_EQ(99u, target.GetRootBoneNameHash());
    const dynamic_array<BoneInfluence>& skin = target.GetBoneWeights();
    ASSERT_EQ(9u, skin.size());
    EXPECT_EQ(1, skin[0].boneIndex[0]);
    EXPECT_EQ(0.0f, skin[4].weight[0]);   // the bare mesh: no influence
    EXPECT_EQ(2, skin[6].boneIndex[0]);
    EXPECT_EQ(4, skin[6].boneIndex[1]);
    EXPECT_EQ(0.5f, skin[6].weight[1]);
}

TEST_F(MeshTest, InputsThatCannotBeCombinedAreLeftOutOrStopTheCombination)
{
    Mesh& quad = MakeMesh("quad");
    FillQuad(quad, false);
    Mesh& locked = MakeMesh("locked");
    FillTriangle(locked);
    locked.SetIsReadable(false);
    Mesh& empty = MakeMesh("empty");
    Mesh& shortStreams = MakeMesh("short streams");
    FillTriangle(shortStreams);
    Mesh& grid = MakeMesh("grid");
    // A grid of 180 by 180 cells has 181 * 181 = 32,761 vertices and 180 * 180 * 6 = 194,400
    // indices. Two of them take 65,522 vertices, leaving room for exactly 13 more.
    FillGrid(grid, 180);   // 32,761 vertices
    ASSERT_EQ(32761u, grid.GetVertexCount());
    // Two grids and these reach 65,535 and 65,536 vertices.
    Mesh& thirteen = MakeMesh("thirteen");
    Mesh& fourteen = MakeMesh("fourteen");
    for (Mesh* mesh : {&thirteen, &fourteen})
    {
        // Only the first three vertices are used by the triangle; the rest sit at the origin and
        // merely bring the count to 13 or 14.
        std::vector<Vector3f> positions(mesh == &thirteen ? 13 : 14, Vector3f(0, 0, 0));
        positions[1].x = positions[2].y = 1.0f;
        mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
        const uint16_t triangle[3] = {0, 1, 2};
        mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles);
    }
    Mesh& target = MakeMesh("target");

    CombineInstance nullEntry;
    CombineInstance badSubmesh = Instance(quad);
    badSubmesh.subMeshIndex = 1;
    CombineInstance mismatched = Instance(quad);
    mismatched.additionalVertexStreams = &shortStreams;
    // The vertex count tells the outcomes apart: 4 means that the quad alone was combined, 3 that
    // the target still holds its own triangle.
    struct Case
    {
        const char* name;
        std::vector<CombineInstance> instances;
        bool targetReadable;
        const char* message;   // "" when nothing is logged
        bool error;
        uint32_t vertices;     // the target's afterwards: 3 when left as it was
    };
    // There are two kinds of refusal. An unusable input is left out with a message that is not an
    // error, or silently when it has no vertices, and the others are still combined. An unusable
    // target or too many vertices in all is an error and stops the whole combination.
    const Case cases[] = {
        {"null entry", {Instance(quad), nullEntry}, true, "Combine mesh instance 1 is null.", false, 4},
        {"bad submesh", {badSubmesh, Instance(quad)}, true, "Submesh index 1 is invalid for mesh quad.", false, 4},
        {"unreadable mesh", {Instance(locked), Instance(quad)}, true, "Cannot combine mesh that does not allow access: locked", false, 4},
        {"no vertices", {Instance(empty), Instance(quad)}, true, "", false, 4},
        {"streams of another count", {mismatched, Instance(quad)}, true, "Cannot combine mesh: quad", false, 4},
        {"target among inputs", {Instance(quad), Instance(target)}, true, "Cannot combine into a mesh that is also in the CombineInstances input: target", true, 3},
        {"unreadable target", {Instance(quad)}, false, "Cannot combine into mesh that does not allow access: target", true, 3},
        {"as many vertices as a mesh holds", {Instance(grid), Instance(grid), Instance(thirteen)}, true, "", false, 65535},
        {"one vertex more", {Instance(grid), Instance(grid), Instance(fourteen)}, true, "Cannot combine meshes into target: 65536 vertices in all", true, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The target is shared by all cases, and the unreadable one leaves it locked. It is made
        // readable before it is cleared and refilled, and only then gets the access that the case
        // asks for.
        target.SetIsReadable(true);
        target.Clear(false);
        FillTriangle(target);
        target.SetIsReadable(c.targetReadable);
        LogCapture log;
        CombineMeshes(c.instances.data(), c.instances.size(), target, true, true);
        if (*c.message == 0)
            EXPECT_TRUE(log.Entries().empty()) << (log.Entries().empty() ? "" : log.Entries()[0].message);
        else
        {
            EXPECT_TRUE(log.Contains(c.message));
            EXPECT_EQ(c.error, !log.Errors().empty());
        }
        ASSERT_EQ(c.vertices, target.GetVertexCount());
        // The largest case has 2 * 194,400 + 3 = 388,803 indices, so both grids and the small
        // triangle are there in full.
        EXPECT_EQ(c.vertices == 3 ? 3u : c.vertices == 4 ? 6u : 2u * 194400u + 3u, target.GetTotalIndexCount());
        if (c.vertices == 65535)
        {
            // The last instance's indices reach the last vertices.
            const std::vector<uint32_t> indices = SubmeshIndices(target, 0);
            // The third instance starts at vertex 65,522. Its triangle uses the first three of its
            // 13 vertices, and its indices must not wrap around in 16 bits.
            EXPECT_EQ((std::vector<uint32_t>{65522, 65523, 65524}), std::vector<uint32_t>(indices.end() - 3, indices.end()));
        }
    }
}
