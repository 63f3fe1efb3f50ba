// Skinning on the GPU through transform feedback on Mesa: a 4-bone mesh
// against CPU skinning with GLM through each pose upload (uniforms, a uniform
// buffer, a float texture), the choice between them at the budgets' edges, the
// texture rotation, the program cache keys and capacities, the programs made
// again after a resource reload, the captured layout without normals, and
// every generated program text checked by glslangValidator.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/BuffersGLES.h"
#include "Runtime/OpenGL/Core/TransformFeedbackSkinningGLES.h"
#include "Tests/OpenGL/Core/GLCoreDeviceFixture.h"
#include "Tests/OpenGL/Support/SystemGLHeaders.h"
#include "Tests/Support/LogCapture.h"

using GLCoreTFSkinning = GLCoreDeviceTest;

namespace tfskintest
{
    // One vertex of skin data, 32 bytes with no padding: four weights, then the four bone indices
    // they belong to. The arrays are uploaded byte for byte, so the order and types of these
    // fields are part of the format the skinning reads.
    struct SkinVertex
    {
        float weights[4];
        uint32_t indices[4];
    };

    // Copies the start of a vertex buffer's GL storage back to the CPU, using entry points looked
    // up from the driver by name. The buffer must hold at least floats * 4 bytes, as GL refuses a
    // range past the end of the storage.
    std::vector<float> ReadBuffer(VertexBuffer* buffer, size_t floats)
    {
        // The -99 fill makes a refused read visible: the vector then keeps values that no skinned
        // mesh here produces, and the comparisons fail.
        std::vector<float> out(floats, -99.0f);
        auto bind = reinterpret_cast<void (*)(GLenum, GLuint)>(glcoretest::DriverFunction("glBindBuffer"));
        auto get = reinterpret_cast<void (*)(GLenum, GLintptr, GLsizeiptr, void*)>(glcoretest::DriverFunction("glGetBufferSubData"));
        // The copy-read target leaves the array, element and transform feedback bindings as they
        // were, so reading back between passes does not change what the next pass draws with.
        bind(GL_COPY_READ_BUFFER, static_cast<VertexBufferGLES*>(buffer)->GetDataBuffer()->GetBuffer());
        get(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(floats * sizeof(float)), out.data());
        bind(GL_COPY_READ_BUFFER, 0);
        return out;
    }

    // GLM stores a matrix column after column, and the 16 floats are copied without a transpose.
    // Matrix4x4f therefore has to use the same order, or each pose would arrive transposed.
    Matrix4x4f FromGLM(const glm::mat4& m)
    {
        Matrix4x4f result;
        memcpy(result.GetPtr(), glm::value_ptr(m), sizeof(float) * 16);
        return result;
    }

    // Gives bone b a rotation about z by 0.3 * (b + 1) radians and its own translation; bone 1
    // turns by 0.6 and moves by (0.5, -0.25, 2). No two bones agree, so reading a wrong bone index
    // changes the result.
    glm::mat4 Bone(int b)
    {
        glm::mat4 m(1.0f);
        const float angle = 0.3f * static_cast<float>(b + 1);
        // GLM indexes the column first, so m[0] is the image of the x axis. The matrix is a pure
        // rotation plus a translation, which is why normals can go through it without an inverse
        // transpose.
        m[0][0] = std::cos(angle);
        m[0][1] = std::sin(angle);
        m[1][0] = -std::sin(angle);
        m[1][1] = std::cos(angle);
        m[3] = glm::vec4(0.5f * b, -0.25f * b, 1.0f + b, 1.0f);
        return m;
    }

    // A 4-bone mesh with positions, normals and tangents (40-byte vertices) and
    // its skin data; Expect compares a captured buffer of the same channels
    // with the same skinning done on the CPU with GLM.
    struct TangentMesh
    {
        static constexpr int kVertices = 48;
        // Position 3, normal 3, tangent 4: 10 floats, for the source and for the captured output
        // alike.
        static constexpr int kFloats = 10;
        // 0x1 selects positions, 0x2 normals and 0x80 tangents, 0x83 together. kFloats has to
        // change whenever this mask does.
        static constexpr uint32_t kChannels = 0x1 | 0x2 | 0x80;
        std::vector<float> source;
        std::vector<SkinVertex> skin;
        // Both buffers belong to the mesh but are freed only by Release, since deleting them needs
        // the device. A test that drops the mesh without calling it leaves them behind.
        VertexBuffer* sourceBuffer = nullptr;
        VertexBuffer* skinBuffer = nullptr;

        explicit TangentMesh(GfxDevice& device) : skin(kVertices)
        {
            for (int v = 0; v < kVertices; ++v)
            {
                // A grid six vertices wide: vertex 7 lies at x = 0.3, y = 0.2.
                const float x = static_cast<float>(v % 6) * 0.3f, y = static_cast<float>(v / 6) * 0.2f;
                // The normal (0, 0.8, 0.6) and the tangent (1, 0, 0) are unit length and
                // perpendicular. The tangent's fourth float alternates between -1 and 1, so an
                // output that replaces it with a constant is caught.
                source.insert(source.end(), {x, y, -0.5f, 0.0f, 0.8f, 0.6f, 1.0f, 0.0f, 0.0f, (v % 2) ? 1.0f : -1.0f});
                float w[4] = {0.4f - 0.02f * (v % 7), 0.3f, 0.2f, 0.0f};
                // The last weight takes what is left, so the four add up to 1 and the blended
                // position needs no division by w. Vertex 3 gets 0.34, 0.3, 0.2 and 0.16; the
                // remainder stays between 0.1 and 0.22.
                w[3] = 1.0f - w[0] - w[1] - w[2];
                for (int i = 0; i < 4; ++i)
                {
                    skin[v].weights[i] = w[i];
                    // Steps of 3 modulo 4 visit each bone once: vertex 0 names bones 0, 3, 2, 1.
                    // No vertex uses the same bone twice.
                    skin[v].indices[i] = static_cast<uint32_t>((v + 3 * i) % 4);
                }
            }
            sourceBuffer = device.CreateVertexBuffer();
            skinBuffer = device.CreateVertexBuffer();
            device.UpdateVertexBuffer(sourceBuffer, kGfxBufferModeImmutable, static_cast<GfxBufferLabel>(0), source.size() * 4, source.data(), 0);
            device.UpdateVertexBuffer(skinBuffer, kGfxBufferModeImmutable, static_cast<GfxBufferLabel>(0), skin.size() * sizeof(skin[0]), skin.data(), 0);
        }

        void Release(GfxDevice& device)
        {
            device.DeleteVertexBuffer(sourceBuffer);
            device.DeleteVertexBuffer(skinBuffer);
        }

        // Runs one skinning of the whole mesh with four bones a vertex. With flush false the pass
        // may stay open for a following call to join, so the destination should be read only after
        // a call that passes true.
        void Skin(GfxDevice& device, GPUSkinPoseBuffer* pose, VertexBuffer* destination, bool flush)
        {
            device.SkinOnGPU(VertexStreamSource(sourceBuffer, kFloats * 4), skinBuffer, pose, destination, kVertices, 4, kChannels, flush);
        }

        // The bones the skin data names are 0 to 3; any further ones are identity.
        static std::vector<Matrix4x4f> Pose(int boneCount, float turn)
        {
            // The identity padding lets a pose be as large as a test needs, to reach another
            // capacity or upload method, while the mesh's result still depends on the first four
            // bones alone.
            std::vector<Matrix4x4f> pose(static_cast<size_t>(boneCount), Matrix4x4f::identity);
            for (int b = 0; b < 4 && b < boneCount; ++b)
                pose[b] = FromGLM(glm::rotate(glm::mat4(1.0f), turn, glm::vec3(0, 0, 1)) * Bone(b));
            return pose;
        }

        // Skins the source again on the CPU and compares it with the captured floats. The turn
        // must be the one given to Pose for the last upload, because the matrices are rebuilt here
        // instead of being read from the pose.
        void Expect(VertexBuffer* destination, float turn) const
        {
            const std::vector<float> out = ReadBuffer(destination, kVertices * kFloats);
            const glm::mat4 spin = glm::rotate(glm::mat4(1.0f), turn, glm::vec3(0, 0, 1));
            int wrong = 0;
            for (int v = 0; v < kVertices; ++v)
            {
                // The ten source floats of this vertex: 0 to 2 position, 3 to 5 normal, 6 to 9
                // tangent.
                const float* in = &source[v * kFloats];
                glm::mat4 blended(0.0f);
                // The first influence counts whatever its weight, and later ones only when their
                // weight is above zero.
                for (int i = 0; i < 4; ++i)
                    if (i == 0 || skin[v].weights[i] > 0.0f)
                        blended += spin * Bone(static_cast<int>(skin[v].indices[i])) * skin[v].weights[i];
                const glm::vec3 position = glm::vec3(blended * glm::vec4(in[0], in[1], in[2], 1.0f));
                // A w of 0 keeps the bones' translation out of directions. Normalizing is needed
                // because a weighted sum of different rotations shortens a vector.
                const glm::vec3 normal = glm::normalize(glm::vec3(blended * glm::vec4(in[3], in[4], in[5], 0.0f)));
                const glm::vec3 tangent = glm::normalize(glm::vec3(blended * glm::vec4(in[6], in[7], in[8], 0.0f)));
                const float expected[kFloats] = {position.x, position.y, position.z, normal.x, normal.y, normal.z, tangent.x, tangent.y, tangent.z, in[9]};
                // The negated comparison also fails for NaN, which a plain greater-than test would
                // let through. The counter rises only on a mismatch, so at most four are printed
                // while all are counted.
                for (int c = 0; c < kFloats; ++c)
                    if (!(std::fabs(out[v * kFloats + c] - expected[c]) <= 1e-5f) && wrong++ < 4)
                        ADD_FAILURE() << "vertex " << v << " float " << c << ": " << out[v * kFloats + c] << " against " << expected[c];
            }
            EXPECT_EQ(wrong, 0);
        }
    };

    // Tells which upload the pose has settled on: 0 uniforms, 1 uniform buffer, 2 texture, and -1
    // when it holds no method. The cast requires a pose made by the device under test.
    int MethodKind(GPUSkinPoseBuffer* pose)
    {
        const TFSkinMethodGLES* method = static_cast<TransformFeedbackSkinPoseBuffer*>(pose)->GetMethod();
        return method ? method->GetKind() : -1;
    }
}

// Takes an 8 by 8 grid with positions and normals through the whole path, then checks when a
// further skinning reuses a cached program and when it needs a new one.
TEST_F(GLCoreTFSkinning, FourBoneMeshMatchesCPUSkinning)
{
    ASSERT_TRUE(gGraphicsCaps.hasTransformFeedback);
    const int vertexCount = 64, bones = 4;
    std::vector<float> source;   // position, normal
    std::vector<tfskintest::SkinVertex> skin(vertexCount);
    for (int v = 0; v < vertexCount; ++v)
    {
        const float x = static_cast<float>(v % 8) * 0.25f, y = static_cast<float>(v / 8) * 0.25f;
        source.insert(source.end(), {x, y, 0.5f, 0.0f, 0.6f, 0.8f});
        float w[4] = {0.1f + 0.01f * (v % 5), 0.2f, 0.3f, 0.0f};
        // Vertex 3 gets 0.13, 0.2, 0.3 and 0.37. As the sum is 1, the translations of the bones
        // are blended at full strength.
        w[3] = 1.0f - w[0] - w[1] - w[2];
        for (int i = 0; i < 4; ++i)
        {
            skin[v].weights[i] = w[i];
            // Four consecutive bones starting at v, wrapped: vertex 6 uses 2, 3, 0, 1.
            skin[v].indices[i] = static_cast<uint32_t>((v + i) % bones);
        }
    }
    std::vector<Matrix4x4f> pose;
    for (int b = 0; b < bones; ++b)
        pose.push_back(tfskintest::FromGLM(tfskintest::Bone(b)));

    VertexBuffer* sourceBuffer = device().CreateVertexBuffer();
    VertexBuffer* skinBuffer = device().CreateVertexBuffer();
    VertexBuffer* destination = device().CreateVertexBuffer();
    device().UpdateVertexBuffer(sourceBuffer, kGfxBufferModeImmutable, static_cast<GfxBufferLabel>(0), source.size() * 4, source.data(), 0);
    device().UpdateVertexBuffer(skinBuffer, kGfxBufferModeImmutable, static_cast<GfxBufferLabel>(0), skin.size() * sizeof(skin[0]), skin.data(), 0);
    GPUSkinPoseBuffer* poseBuffer = device().CreateGPUSkinPoseBuffer();
    ASSERT_NE(poseBuffer, nullptr);
    device().UpdateSkinPoseBuffer(poseBuffer, pose.data(), bones);
    // Four bones were uploaded but the capacity is reported, which is rounded up to a multiple of
    // 8.
    EXPECT_EQ(poseBuffer->GetBoneCount(), 8);

    // The stride is 24 bytes for six floats. The destination has been given no storage by the
    // test, so the skinning call itself has to size it for 64 vertices.
    device().SkinOnGPU(VertexStreamSource(sourceBuffer, 24), skinBuffer, poseBuffer, destination, vertexCount, 4, 0x1 | 0x2, true);
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<float> out = tfskintest::ReadBuffer(destination, vertexCount * 6);
    for (int v = 0; v < vertexCount; ++v)
    {
        glm::mat4 blended(0.0f);
        for (int i = 0; i < 4; ++i)
            if (i == 0 || skin[v].weights[i] > 0.0f)
                blended += tfskintest::Bone(static_cast<int>(skin[v].indices[i])) * skin[v].weights[i];
        const glm::vec3 position = glm::vec3(blended * glm::vec4(source[v * 6], source[v * 6 + 1], source[v * 6 + 2], 1.0f));
        const glm::vec3 normal = glm::normalize(glm::vec3(blended * glm::vec4(source[v * 6 + 3], source[v * 6 + 4], source[v * 6 + 5], 0.0f)));
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(out[v * 6 + c], position[c], 1e-5f) << "vertex " << v;
            EXPECT_NEAR(out[v * 6 + 3 + c], normal[c], 1e-5f) << "vertex " << v;
        }
    }

    // Positions only: 12 bytes a vertex; the same key shares the program, another capacity does not.
    const size_t programs = TransformFeedbackSkinning::CachedProgramCount();
    VertexBuffer* positions = device().CreateVertexBuffer();
    device().SkinOnGPU(VertexStreamSource(sourceBuffer, 24), skinBuffer, poseBuffer, positions, vertexCount, 4, 0x1, true);
    // The mask 0x1 differs from the 0x3 used above, so this pass adds one program to the cache.
    EXPECT_EQ(TransformFeedbackSkinning::CachedProgramCount(), programs + 1);
    const std::vector<float> packed = tfskintest::ReadBuffer(positions, vertexCount * 3);
    // Compares the y of vertex 5, float 16 in the packed output and float 31 in the one with
    // normals. A wrong output stride would fetch another vertex's value.
    EXPECT_NEAR(packed[3 * 5 + 1], out[6 * 5 + 1], 1e-6f);
    device().SkinOnGPU(VertexStreamSource(sourceBuffer, 24), skinBuffer, poseBuffer, positions, vertexCount, 4, 0x1, true);
    EXPECT_EQ(TransformFeedbackSkinning::CachedProgramCount(), programs + 1);
    std::vector<Matrix4x4f> many(136, pose[0]);
    // The capacity goes from 8 to 136. It is part of the program key, so the next pass compiles
    // another program although mask and bones per vertex are unchanged.
    device().UpdateSkinPoseBuffer(poseBuffer, many.data(), 136);
    EXPECT_EQ(poseBuffer->GetBoneCount(), 136);
    device().SkinOnGPU(VertexStreamSource(sourceBuffer, 24), skinBuffer, poseBuffer, positions, vertexCount, 4, 0x1, true);
    EXPECT_EQ(TransformFeedbackSkinning::CachedProgramCount(), programs + 2);
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));

    device().DeleteGPUSkinPoseBuffer(poseBuffer);
    device().DeleteVertexBuffer(sourceBuffer);
    device().DeleteVertexBuffer(skinBuffer);
    device().DeleteVertexBuffer(destination);
    device().DeleteVertexBuffer(positions);
}

// Fixes the rounding of bone counts and the way a program key is packed, without skinning
// anything.
TEST_F(GLCoreTFSkinning, CapacitiesAndKeys)
{
    const struct
    {
        int bones;
        // Expected capacity: 13 bones round up to 16, whole multiples of 8 stay, and an empty pose
        // stays at 0.
        int capacity;
    } capacities[] = {{0, 0}, {1, 8}, {13, 16}, {16, 16}, {136, 136}};
    for (const auto& c : capacities)
    {
        GPUSkinPoseBuffer* pose = device().CreateGPUSkinPoseBuffer();
        // At least one matrix is allocated, so the zero-bone case still passes a pointer to real
        // data.
        std::vector<Matrix4x4f> matrices(static_cast<size_t>(std::max(c.bones, 1)), Matrix4x4f::identity);
        device().UpdateSkinPoseBuffer(pose, matrices.data(), c.bones);
        EXPECT_EQ(pose->GetBoneCount(), c.capacity) << c.bones;
        device().DeleteGPUSkinPoseBuffer(pose);
    }
    EXPECT_NE(TransformFeedbackSkinning::GenerateVertexShader(0x1, 4, 0, 16).find("const int max_bone_count = 16;"), std::string::npos);
    EXPECT_NE(TransformFeedbackSkinning::ProgramKey(0x1, 4, 0, 8), TransformFeedbackSkinning::ProgramKey(0x1, 4, 0, 136));
    // The key holds the channel mask in the low bits, bones per vertex from bit 16, the method
    // kind from bit 19 and the capacity from bit 25. It needs 64 bits: a capacity of 136 shifted
    // by 25 is already above 2^32.
    EXPECT_EQ(TransformFeedbackSkinning::ProgramKey(0x83, 2, 1, 16), 0x83u + (2u << 16) + (1u << 19) + (16ull << 25));
}

// Runs the same mesh and poses through the three upload methods, so a difference points at the
// upload and not at the skinning.
TEST_F(GLCoreTFSkinning, EachPoseUploadMatchesCPUSkinning)
{
    // The budgets steer the choice: Mesa's defaults take uniforms; a tiny uniform
    // budget takes the uniform buffer, or the texture without uniform-buffer skinning.
    const struct
    {
        const char* name;
        // With 64 components, 64 / 4 - 10 leaves 6 vectors, room for 2 bones. The capacity of 8
        // does not fit, and uniforms are ruled out.
        int uniformComponents;   // 0: the device's own
        bool uniformBuffer;
        int kind;
    } methods[] = {{"uniforms", 0, true, 0}, {"uniform buffer", 64, true, 1}, {"texture", 64, false, 2}};
    tfskintest::TangentMesh mesh(device());
    for (const auto& m : methods)
    {
        SCOPED_TRACE(m.name);
        // The limit is not put back between entries, so the entry that relies on the device's own
        // value has to come first.
        if (m.uniformComponents)
            gGraphicsCaps.gles.maxVertexUniformComponents = m.uniformComponents;
        gGraphicsCaps.gles.useUniformBufferSkinning = m.uniformBuffer;
        GPUSkinPoseBuffer* pose = device().CreateGPUSkinPoseBuffer();
        VertexBuffer* first = device().CreateVertexBuffer();
        VertexBuffer* second = device().CreateVertexBuffer();
        // Four uploads, one more than the three textures the texture method rotates through, so
        // that method also returns to a texture it has used before.
        const float turns[] = {0.0f, 0.7f, -1.3f, 2.1f};
        for (float turn : turns)
        {
            const std::vector<Matrix4x4f> matrices = tfskintest::TangentMesh::Pose(4, turn);
            device().UpdateSkinPoseBuffer(pose, matrices.data(), 4);
            ASSERT_EQ(tfskintest::MethodKind(pose), m.kind);
            // Two meshes of one pose in one batch: both read the pose just uploaded.
            mesh.Skin(device(), pose, first, false);
            // The flush belongs on the second call; both destinations are read back just below.
            mesh.Skin(device(), pose, second, true);
            EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
            mesh.Expect(first, turn);
            mesh.Expect(second, turn);
            // Moves the buffer manager on by one frame, so each new pose is uploaded a frame after
            // the last use of the previous one.
            GetBufferManagerGLES()->AdvanceFrame();
        }
        device().DeleteVertexBuffer(first);
        device().DeleteVertexBuffer(second);
        device().DeleteGPUSkinPoseBuffer(pose);
    }
    mesh.Release(device());
}

// Walks bone counts across the limits of each method, then checks the refusal of an oversized pose
// and when an existing pose changes its method.
TEST_F(GLCoreTFSkinning, MethodChoiceAtTheBudgetEdges)
{
    // (components / 4 - 10) / 3 bones fit in uniforms, strictly fewer are taken;
    // a uniform block takes maxUniformBlockSize / 48 bones; the texture the rest.
    const struct
    {
        int uniformComponents;
        bool uniformBuffer;   // false as on Adreno
        int blockSize;
        int bones;
        int kind;
    } cases[] = {
        {1024, true, 16384, 80, 0},    // 80 < 82
        {1000, true, 16384, 80, 1},    // 80 < 80 fails: the uniform buffer
        {1024, true, 16384, 88, 1},
        {1024, true, 16384, 336, 1},   // 16384 / 48 = 341
        {1024, true, 16384, 344, 2},
        {1024, false, 16384, 88, 2},
        {1024, true, 0, 8, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.uniformComponents << " components, block " << c.blockSize << ", " << c.bones << " bones");
        // 1024 components give (256 - 10) / 3 = 82 bones and 1000 give (250 - 10) / 3 = 80. A
        // block size of 0 does no harm to the 8-bone case, which uniforms take first.
        gGraphicsCaps.gles.maxVertexUniformComponents = c.uniformComponents;
        gGraphicsCaps.gles.useUniformBufferSkinning = c.uniformBuffer;
        gGraphicsCaps.gles.maxUniformBlockSize = c.blockSize;
        GPUSkinPoseBuffer* pose = device().CreateGPUSkinPoseBuffer();
        const std::vector<Matrix4x4f> matrices(static_cast<size_t>(c.bones), Matrix4x4f::identity);
        device().UpdateSkinPoseBuffer(pose, matrices.data(), c.bones);
        EXPECT_EQ(tfskintest::MethodKind(pose), c.kind);
        device().DeleteGPUSkinPoseBuffer(pose);
    }

    // A pose no texture can hold is refused: no method, nothing skinned, an error.
    {
        // The texture limit is saved and restored by hand. The checks in between are EXPECTs, so a
        // failing one still reaches the restore.
        const int savedTextureSize = gGraphicsCaps.maxTextureSize;
        gGraphicsCaps.maxTextureSize = 256;
        gGraphicsCaps.gles.useUniformBufferSkinning = false;
        GPUSkinPoseBuffer* pose = device().CreateGPUSkinPoseBuffer();
        // A bone takes one texture row, so 256 bones just fill a limit of 256 and 257 exceed it.
        // The component limit is still 1024 from the last case, far too little for either in
        // uniforms.
        for (int bones : {256, 257})
        {
            // A new capture for each bone count keeps the errors of one upload out of the next
            // one's count.
            LogCapture log;
            const std::vector<Matrix4x4f> matrices(static_cast<size_t>(bones), Matrix4x4f::identity);
            device().UpdateSkinPoseBuffer(pose, matrices.data(), bones);
            const bool fits = bones <= 256;
            EXPECT_EQ(tfskintest::MethodKind(pose), fits ? 2 : -1) << bones << " bones";
            EXPECT_EQ(log.Errors().size(), fits ? 0u : 1u) << bones << " bones";
        }
        device().DeleteGPUSkinPoseBuffer(pose);
        gGraphicsCaps.maxTextureSize = savedTextureSize;
    }

    // A method is kept while it holds the new capacity and changed when it does not.
    gGraphicsCaps.gles.maxVertexUniformComponents = 1024;
    gGraphicsCaps.gles.useUniformBufferSkinning = true;
    gGraphicsCaps.gles.maxUniformBlockSize = 16384;
    GPUSkinPoseBuffer* pose = device().CreateGPUSkinPoseBuffer();
    // Bones and expected kind, applied in order to one pose. 88 bones outgrow the uniforms' 82,
    // and 344 outgrow the 341 of a 16384-byte block. The two returns to 16 keep the larger method
    // although uniforms would do.
    const int steps[][2] = {{16, 0}, {88, 1}, {16, 1}, {344, 2}, {16, 2}};
    for (const auto& step : steps)
    {
        const std::vector<Matrix4x4f> matrices(static_cast<size_t>(step[0]), Matrix4x4f::identity);
        device().UpdateSkinPoseBuffer(pose, matrices.data(), step[0]);
        EXPECT_EQ(tfskintest::MethodKind(pose), step[1]) << step[0] << " bones";
    }
    device().DeleteGPUSkinPoseBuffer(pose);
}

// Follows the identity of the uniform buffer behind a pose to see when an update may reuse it and
// when it must take another.
TEST_F(GLCoreTFSkinning, UniformBufferPoseIsNotRewrittenWhileTheGPUMayReadIt)
{
    gGraphicsCaps.gles.maxVertexUniformComponents = 64;
    gGraphicsCaps.gles.useUniformBufferSkinning = true;
    tfskintest::TangentMesh mesh(device());
    GPUSkinPoseBuffer* pose = device().CreateGPUSkinPoseBuffer();
    VertexBuffer* destination = device().CreateVertexBuffer();
    const std::vector<Matrix4x4f> matrices = tfskintest::TangentMesh::Pose(4, 0.5f);
    device().UpdateSkinPoseBuffer(pose, matrices.data(), 4);
    const UniformBufferTFMethod* method = static_cast<const UniformBufferTFMethod*>(static_cast<TransformFeedbackSkinPoseBuffer*>(pose)->GetMethod());
    ASSERT_EQ(method->GetKind(), 1);
    // Four frames after its last use the buffer is mapped again; right after a pass it is traded.
    for (int i = 0; i < 4; ++i)
        GetBufferManagerGLES()->AdvanceFrame();
    // Kept only to compare addresses. The method object itself stays in place, since the pose
    // keeps its capacity through the updates below.
    const DataBufferGLES* held = method->GetBuffer();
    device().UpdateSkinPoseBuffer(pose, matrices.data(), 4);
    EXPECT_EQ(method->GetBuffer(), held);
    mesh.Skin(device(), pose, destination, true);
    mesh.Expect(destination, 0.5f);
    device().UpdateSkinPoseBuffer(pose, matrices.data(), 4);
    // No frame has passed since the skinning that read the held buffer, so writing into it is not
    // allowed and the pose must now use a different one.
    EXPECT_NE(method->GetBuffer(), held);
    mesh.Skin(device(), pose, destination, true);
    mesh.Expect(destination, 0.5f);
    device().DeleteVertexBuffer(destination);
    device().DeleteGPUSkinPoseBuffer(pose);
    mesh.Release(device());
}

// Follows which texture each upload writes to, and what height that texture has, while the pose
// shrinks.
TEST_F(GLCoreTFSkinning, TextureUploadRotatesAndFollowsAShrinkingPose)
{
    gGraphicsCaps.gles.maxVertexUniformComponents = 64;
    gGraphicsCaps.gles.useUniformBufferSkinning = false;
    tfskintest::TangentMesh mesh(device());
    GPUSkinPoseBuffer* pose = device().CreateGPUSkinPoseBuffer();
    VertexBuffer* destination = device().CreateVertexBuffer();
    // Three passes of 136 bones fill the three textures; the fourth pose, of 4 bones
    // (capacity 8), goes back into the first texture, which must be made 8 rows high.
    const int bones[] = {136, 136, 136, 4};
    int used[4] = {};
    for (int pass = 0; pass < 4; ++pass)
    {
        // Each pass has its own turn, so sampling a texture left from an earlier pass gives
        // positions that Expect rejects.
        const float turn = 0.4f * static_cast<float>(pass);
        const std::vector<Matrix4x4f> matrices = tfskintest::TangentMesh::Pose(bones[pass], turn);
        device().UpdateSkinPoseBuffer(pose, matrices.data(), bones[pass]);
        const TextureTFMethod* method = static_cast<const TextureTFMethod*>(static_cast<TransformFeedbackSkinPoseBuffer*>(pose)->GetMethod());
        ASSERT_EQ(method->GetKind(), 2);
        used[pass] = method->GetCurrentIndex();
        // The height follows the rounded capacity: 136 rows for the first three passes, 8 for the
        // 4-bone pose.
        EXPECT_EQ(method->GetHeight(used[pass]), pose->GetBoneCount());
        mesh.Skin(device(), pose, destination, true);
        EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
        SCOPED_TRACE(testing::Message() << "pass " << pass);
        mesh.Expect(destination, turn);
    }
    EXPECT_NE(used[0], used[1]);
    EXPECT_NE(used[1], used[2]);
    EXPECT_NE(used[0], used[2]);
    // Three distinct textures and then the first again: the rotation has a length of three.
    EXPECT_EQ(used[3], used[0]);
    // The pass left unit 0 empty in GL and in the device's records alike.
    EXPECT_EQ(api().GetTextureBinding(0), 0u);
    device().DeleteVertexBuffer(destination);
    device().DeleteGPUSkinPoseBuffer(pose);
    mesh.Release(device());
}

// Skins once, reloads the device's resources and skins again, checking that the old program is
// gone and a complete new one takes its place.
TEST_F(GLCoreTFSkinning, ReloadDropsAndRemakesThePrograms)
{
    tfskintest::TangentMesh mesh(device());
    GPUSkinPoseBuffer* pose = device().CreateGPUSkinPoseBuffer();
    VertexBuffer* destination = device().CreateVertexBuffer();
    const std::vector<Matrix4x4f> matrices = tfskintest::TangentMesh::Pose(4, 0.3f);
    device().UpdateSkinPoseBuffer(pose, matrices.data(), 4);
    mesh.Skin(device(), pose, destination, true);
    ASSERT_GE(TransformFeedbackSkinning::CachedProgramCount(), 1u);
    GLint program = 0;
    // The program stays current after the pass, which is how the test learns its GL name.
    api().glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    ASSERT_NE(program, 0);

    device().ReloadResources();
    EXPECT_EQ(TransformFeedbackSkinning::CachedProgramCount(), 0u);
    auto isProgram = reinterpret_cast<GLboolean (*)(GLuint)>(glcoretest::DriverFunction("glIsProgram"));
    // GL keeps a deleted program alive while it is current, so GL_FALSE shows that it was both
    // deleted and no longer in use.
    EXPECT_EQ(isProgram(static_cast<GLuint>(program)), GL_FALSE) << "the old program was not deleted";
    // The next skinning makes its program (and the shared fragment shader) again.
    VertexBuffer* after = device().CreateVertexBuffer();
    {
        LogCapture log;
        // The pose is not uploaded again, so it has to remain usable across the reload.
        mesh.Skin(device(), pose, after, true);
        EXPECT_FALSE(log.Contains("Unable to")) << log.Console();
    }
    EXPECT_EQ(TransformFeedbackSkinning::CachedProgramCount(), 1u);
    // Both stages again: desktop GL links a vertex-only program too, ES does not.
    GLint remade = 0, stages = 0;
    api().glGetIntegerv(GL_CURRENT_PROGRAM, &remade);
    ASSERT_NE(remade, 0);
    // Counts the shaders still attached to the program, so it also relies on them not being
    // detached after linking.
    api().glGetProgramiv(static_cast<GLuint>(remade), GL_ATTACHED_SHADERS, &stages);
    EXPECT_EQ(stages, 2);
    mesh.Expect(after, 0.3f);
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
    device().DeleteVertexBuffer(destination);
    device().DeleteVertexBuffer(after);
    device().DeleteGPUSkinPoseBuffer(pose);
    mesh.Release(device());
}

// Needs no GL device: it writes each generated text to a temporary file and lets the external
// compiler judge it.
TEST(GLCoreTFSkinningTexts, GeneratedProgramsPassTheReferenceCompiler)
{
    const char* validator = "/usr/bin/glslangValidator";
    ASSERT_EQ(system((std::string(validator) + " --version > /dev/null 2>&1").c_str()), 0) << "glslangValidator is missing";
    // Positions alone, with normals, with tangents, and with both. Three kinds, four masks and
    // three bone counts make 36 texts.
    const uint32_t masks[] = {0x1, 0x3, 0x81, 0x83};
    const int bonesPerVertex[] = {1, 2, 4};
    std::vector<std::string> paths, texts;
    for (int kind = 0; kind < 3; ++kind)
        for (uint32_t mask : masks)
            for (int bones : bonesPerVertex)
            {
                texts.push_back(TransformFeedbackSkinning::GenerateVertexShader(mask, bones, kind, 16));
                // The validator takes the shader stage from the .vert ending. The mask is written
                // in decimal, so kind 2 with mask 0x83 and four bones becomes tfskin_2_131_4.vert.
                paths.push_back(testing::TempDir() + "tfskin_" + std::to_string(kind) + "_" + std::to_string(mask) + "_" + std::to_string(bones) + ".vert");
                // The temporary stream is destroyed at the end of this statement, which flushes
                // and closes the file before the validator opens it.
                std::ofstream(paths.back()) << texts.back();
            }
    // One run over every text; on failure each is checked alone to name it.
    std::string command = std::string(validator);
    for (const std::string& path : paths)
        command += " " + path;
    if (system((command + " > /dev/null 2>&1").c_str()) != 0)
    {
        for (size_t i = 0; i < paths.size(); ++i)
            EXPECT_EQ(system((std::string(validator) + " " + paths[i] + " > /dev/null 2>&1").c_str()), 0) << paths[i] << "\n" << texts[i];
        ADD_FAILURE() << "a generated program text was refused";
    }
    // No ASSERT follows the writing of the files, so they are removed after a failure as well.
    for (const std::string& path : paths)
        std::remove(path.c_str());
}
