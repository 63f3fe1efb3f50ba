// The data-folder builder's meshes (Tools/DataFolderBuilder/MeshWriter): the
// descriptions it accepts and refuses, and each shape written into a
// serialized file by the builder's writer and read back by the player's
// reader, in both byte orders, with and without type trees: counts, channels,
// bounds, and triangles that wind the way their normals face.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Serialization/SerializedFile.h"
#include "Tests/Meshes/Support/MeshTestSupport.h"
#include "Tests/Serialization/SerializedFileTestSupport.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

// A description is a name, a shape and an optional size, separated by colons. The name must not be
// empty, the shape must be known, and a size that is given must be a whole positive number or
// fraction with nothing after it.
TEST(MeshWriter, DescriptionsNameAMeshAShapeAndASize)
{
    struct Case
    {
        const char* text;
        bool accepted;
        const char* shape;
        // Zero stands for a size that was left out; written out in the text, zero is refused, so
        // the two cannot be confused.
        float size;
    };
    const Case cases[] = {
        {"Floor:plane", true, "plane", 0.0f},
        {"Floor:plane:20", true, "plane", 20.0f},
        {"Box:cube:0.5", true, "cube", 0.5f},
        {"Box", false, "", 0.0f},
        {":cube", false, "", 0.0f},
        {"Ball:sphere", false, "", 0.0f},
        {"Box:cube:0", false, "", 0.0f},
        {"Box:cube:-1", false, "", 0.0f},
        {"Box:cube:2x", false, "", 0.0f},
        {"Box:cube:1:2", false, "", 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        MeshSpec spec;
        std::string error;
        EXPECT_EQ(c.accepted, ParseMeshSpec(c.text, spec, error));
        // The error text is empty exactly when the description is accepted, so a refusal without a
        // reason fails here too.
        EXPECT_EQ(c.accepted, error.empty()) << error;
        if (!c.accepted)
            continue;
        EXPECT_EQ(c.shape, spec.shape);
        EXPECT_EQ(c.size, spec.size);
    }
}

TEST_F(MeshTest, BuiltShapesReadBackWithFacesWindingAlongTheirNormals)
{
    struct Case
    {
        const char* text;
        uint32_t vertices;
        uint32_t triangles;
        Vector3f extent;
    };
    // Extents are half sizes: a plane of size 20 reaches 10 from its centre, and without a size it
    // reaches 5. The plane's counts fit a grid of 10 x 10 cells: 11 x 11 = 121 vertices and 10 x
    // 10 x 2 = 200 triangles. The cube has four vertices and two triangles for each of six faces,
    // 24 and 12, and its size changes only the extent.
    const Case cases[] = {
        {"Floor:plane", 121, 200, Vector3f(5, 0, 5)},
        {"Floor:plane:20", 121, 200, Vector3f(10, 0, 10)},
        {"Box:cube", 24, 12, Vector3f(0.5f, 0.5f, 0.5f)},
        {"Box:cube:2", 24, 12, Vector3f(1, 1, 1)},
    };
    for (const Case& c : cases)
        for (bool bigEndian : {false, true})
            for (bool typeTrees : {true, false})
            {
                SCOPED_TRACE(std::string(c.text) + (bigEndian ? " big-endian" : "") + (typeTrees ? "" : " without type trees"));
                MeshSpec spec;
                std::string error;
                ASSERT_TRUE(ParseMeshSpec(c.text, spec, error)) << error;
                Object* made = MakeShapeMesh(spec, error);
                ASSERT_NE(nullptr, made) << error;
                SerializedFileWriterOptions options;
                options.bigEndian = bigEndian;
                options.typeTrees = typeTrees;
                SerializedFileWriter writer(options);
                // The object is stored under ID 7, the ID that ReadObject asks for below.
                writer.AddObject(*made, 7);
                // The source goes before the file is built and opened, so what is read back can
                // come only from what the writer holds.
                DestroySingleObject(made);
                OpenedSerializedFile opened;
                opened.OpenBuilt(writer);
                ASSERT_EQ(SerializedFile::kOpened, opened.result);
                // Made by the fixture, so a failed assertion that leaves the test early still gets
                // the mesh destroyed in TearDown.
                Mesh& read = MakeMesh("read");
                const TypeTree* stored = nullptr;
                bool tolerant = true;
                opened.file->ReadObject(7, kCreateObjectDefault, true, &stored, &tolerant, read);
                read.AwakeFromLoad(kDefaultAwakeFromLoad);

                EXPECT_STREQ(spec.name.c_str(), read.GetName());
                EXPECT_TRUE(read.CanAccessFromScript());
                ASSERT_EQ(c.vertices, read.GetVertexCount());
                EXPECT_EQ(uint32_t(kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskTexCoord0 | kShaderChannelMaskTangent),
                          read.GetAvailableChannels());
                EXPECT_NEAR(0.0f, Magnitude(read.GetBounds().GetCenter()), 1e-6f);
                EXPECT_NEAR(0.0f, Magnitude(read.GetBounds().GetExtent() - c.extent), 1e-6f);
                ASSERT_EQ(1, read.GetSubMeshCount());
                MeshIndexList triangles;
                read.GetTriangles(triangles, 0);
                // Must hold before the normals are computed, since CalculateNormals is told to
                // read c.triangles triangles from this list.
                ASSERT_EQ(c.triangles * 3, triangles.size());

                std::vector<Vector3f> positions(c.vertices), normals(c.vertices), computed(c.vertices);
                std::vector<Vector4f> tangents(c.vertices);
                std::vector<float> uvs(2 * c.vertices);
                read.ExtractVertexArray(positions.data());
                read.ExtractNormalArray(normals.data());
                read.ExtractTangentArray(tangents.data());
                read.ExtractUvArray(0, uvs.data(), 2);
                // Normals made from the triangles' winding agree with the stored ones.
                CalculateNormals(positions.data(), triangles.data(), c.vertices, c.triangles, computed.data());
                for (uint32_t v = 0; v < c.vertices; ++v)
                {
                    // The comparison works at the cube's corners because each face has vertices of
                    // its own: a computed normal is not averaged over faces that meet there. A
                    // triangle wound the other way would give the opposite normal, a difference of
                    // length 2.
                    ASSERT_NEAR(0.0f, Magnitude(computed[v] - normals[v]), 1e-5f) << v;
                    EXPECT_NEAR(0.0f, Dot(tangents[v].xyz(), normals[v]), 1e-6f) << v;
                    // The w component holds only a sign, +1 or -1, so its magnitude is exactly 1
                    // and needs no tolerance.
                    EXPECT_EQ(1.0f, std::fabs(tangents[v].w)) << v;
                    EXPECT_TRUE(uvs[2 * v] >= 0.0f && uvs[2 * v] <= 1.0f && uvs[2 * v + 1] >= 0.0f && uvs[2 * v + 1] <= 1.0f) << v;
                }
                // Destroyed in each round, so the meshes of all the combinations do not pile up
                // until TearDown.
                Destroy(read);
            }
}
