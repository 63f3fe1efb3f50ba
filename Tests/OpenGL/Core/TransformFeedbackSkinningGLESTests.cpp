// Skinning on the GPU through transform feedback on Mesa: a 4-bone mesh
// against CPU skinning with GLM, the program cache keys and capacities, the
// captured layout without normals, and every generated program text checked
// by glslangValidator.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/TransformFeedbackSkinningGLES.h"
#include "Tests/OpenGL/Core/GLCoreDeviceFixture.h"
#include "Tests/OpenGL/Support/SystemGLHeaders.h"
#include "Tests/Support/LogCapture.h"

using GLCoreTFSkinning = GLCoreDeviceTest;

namespace tfskintest
{
    struct SkinVertex
    {
        float weights[4];
        uint32_t indices[4];
    };

    std::vector<float> ReadBuffer(VertexBuffer* buffer, size_t floats)
    {
        std::vector<float> out(floats, -99.0f);
        auto bind = reinterpret_cast<void (*)(GLenum, GLuint)>(glcoretest::DriverFunction("glBindBuffer"));
        auto get = reinterpret_cast<void (*)(GLenum, GLintptr, GLsizeiptr, void*)>(glcoretest::DriverFunction("glGetBufferSubData"));
        bind(GL_COPY_READ_BUFFER, static_cast<VertexBufferGLES*>(buffer)->GetDataBuffer()->GetBuffer());
        get(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(floats * sizeof(float)), out.data());
        bind(GL_COPY_READ_BUFFER, 0);
        return out;
    }

    Matrix4x4f FromGLM(const glm::mat4& m)
    {
        Matrix4x4f result;
        memcpy(result.GetPtr(), glm::value_ptr(m), sizeof(float) * 16);
        return result;
    }

    glm::mat4 Bone(int b)
    {
        glm::mat4 m(1.0f);
        const float angle = 0.3f * static_cast<float>(b + 1);
        m[0][0] = std::cos(angle);
        m[0][1] = std::sin(angle);
        m[1][0] = -std::sin(angle);
        m[1][1] = std::cos(angle);
        m[3] = glm::vec4(0.5f * b, -0.25f * b, 1.0f + b, 1.0f);
        return m;
    }
}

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
        w[3] = 1.0f - w[0] - w[1] - w[2];
        for (int i = 0; i < 4; ++i)
        {
            skin[v].weights[i] = w[i];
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
    EXPECT_EQ(poseBuffer->GetBoneCount(), 8);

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
    EXPECT_EQ(TransformFeedbackSkinning::CachedProgramCount(), programs + 1);
    const std::vector<float> packed = tfskintest::ReadBuffer(positions, vertexCount * 3);
    EXPECT_NEAR(packed[3 * 5 + 1], out[6 * 5 + 1], 1e-6f);
    device().SkinOnGPU(VertexStreamSource(sourceBuffer, 24), skinBuffer, poseBuffer, positions, vertexCount, 4, 0x1, true);
    EXPECT_EQ(TransformFeedbackSkinning::CachedProgramCount(), programs + 1);
    std::vector<Matrix4x4f> many(136, pose[0]);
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

TEST_F(GLCoreTFSkinning, CapacitiesKeysAndTheUniformBudget)
{
    const struct
    {
        int bones;
        int capacity;
    } capacities[] = {{0, 0}, {1, 8}, {13, 16}, {16, 16}, {136, 136}};
    for (const auto& c : capacities)
    {
        GPUSkinPoseBuffer* pose = device().CreateGPUSkinPoseBuffer();
        std::vector<Matrix4x4f> matrices(static_cast<size_t>(std::max(c.bones, 1)), Matrix4x4f::identity);
        device().UpdateSkinPoseBuffer(pose, matrices.data(), c.bones);
        EXPECT_EQ(pose->GetBoneCount(), c.capacity) << c.bones;
        device().DeleteGPUSkinPoseBuffer(pose);
    }
    EXPECT_NE(TransformFeedbackSkinning::GenerateVertexShader(0x1, 4, 0, 16).find("const int max_bone_count = 16;"), std::string::npos);
    EXPECT_NE(TransformFeedbackSkinning::ProgramKey(0x1, 4, 0, 8), TransformFeedbackSkinning::ProgramKey(0x1, 4, 0, 136));
    EXPECT_EQ(TransformFeedbackSkinning::ProgramKey(0x83, 2, 1, 16), 0x83u + (2u << 16) + (1u << 19) + (16ull << 25));

    // With 1024 vertex uniform components 80 bones fit in uniforms ((256 - 10) / 3 = 82), 88 do not: refused.
    gGraphicsCaps.gles.maxVertexUniformComponents = 1024;
    EXPECT_TRUE(UniformTFMethod::Supports(80));
    EXPECT_FALSE(UniformTFMethod::Supports(88));
    GPUSkinPoseBuffer* pose = device().CreateGPUSkinPoseBuffer();
    std::vector<Matrix4x4f> matrices(88, Matrix4x4f::identity);
    {
        LogCapture log;
        device().UpdateSkinPoseBuffer(pose, matrices.data(), 88);
        EXPECT_TRUE(log.Contains("GPU skinning pose refused"));
    }
    EXPECT_EQ(static_cast<TransformFeedbackSkinPoseBuffer*>(pose)->GetMethod(), nullptr);
    // Without a method nothing is queued or drawn.
    VertexBuffer* buffer = device().CreateVertexBuffer();
    device().SkinOnGPU(VertexStreamSource(buffer, 12), buffer, pose, buffer, 4, 1, 0x1, true);
    device().DeleteVertexBuffer(buffer);
    device().DeleteGPUSkinPoseBuffer(pose);
}

TEST(GLCoreTFSkinningTexts, GeneratedProgramsPassTheReferenceCompiler)
{
    const char* validator = "/usr/bin/glslangValidator";
    ASSERT_EQ(system((std::string(validator) + " --version > /dev/null 2>&1").c_str()), 0) << "glslangValidator is missing";
    const uint32_t masks[] = {0x1, 0x3, 0x81, 0x83};
    const int bonesPerVertex[] = {1, 2, 4};
    std::vector<std::string> paths, texts;
    for (int kind = 0; kind < 3; ++kind)
        for (uint32_t mask : masks)
            for (int bones : bonesPerVertex)
            {
                texts.push_back(TransformFeedbackSkinning::GenerateVertexShader(mask, bones, kind, 16));
                paths.push_back(testing::TempDir() + "tfskin_" + std::to_string(kind) + "_" + std::to_string(mask) + "_" + std::to_string(bones) + ".vert");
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
    for (const std::string& path : paths)
        std::remove(path.c_str());
}
