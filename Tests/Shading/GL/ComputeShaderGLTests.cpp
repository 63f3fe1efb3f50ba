// A compute shader asset on Mesa through the GL core device that the device
// choice makes: the fixture kernel (one renderer-17 variant) is dispatched over
// a compute buffer and read back with ComputeBuffer::GetData against the same
// arithmetic on the CPU; a value set by name reaches the kernel through its
// constant buffer; then the device is made again as the player makes it (its
// owners of device resources release and reload them) and the shader and the
// buffer work again, with their values gone. An upload
// right after a dispatch changes only the elements it covers.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shading/ComputeBuffer.h"
#include "Runtime/Shading/ComputeShader.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/ComputeRun/ComputeFixture.h"

namespace
{
    Rizuzev::FastPropertyName PropertyName(const char* text)
    {
        Rizuzev::FastPropertyName name;
        name.Init(text);
        return name;
    }

    class ComputeShaderGL : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            computefixture::RegisterClasses();
            ASSERT_TRUE(computefixture::StartGLCoreDevice()) << "no GL core device with compute on this machine";
        }
        void TearDown() override
        {
            computefixture::StopGfxDevice();
            gGraphicsCaps = GraphicsCaps();
        }

        std::vector<uint32_t> Run(ComputeShader& shader, ComputeBuffer& buffer, int count)
        {
            const int kernel = shader.FindKernel(PropertyName("CSMain"));
            EXPECT_EQ(kernel, 0);
            shader.SetBufferParam(static_cast<unsigned>(kernel), PropertyName("_Result"), buffer.GetBufferID());
            shader.DispatchComputeShader(static_cast<unsigned>(kernel), count / computefixture::kThreadsPerGroup, 1, 1);
            return Read(buffer, count);
        }
        static std::vector<uint32_t> Read(ComputeBuffer& buffer, int count)
        {
            std::vector<uint32_t> read(static_cast<size_t>(count), 0xDEADBEEFu);
            buffer.GetData(read.data(), read.size() * sizeof(uint32_t));
            return read;
        }
    };
}

TEST_F(ComputeShaderGL, TheFixtureKernelMatchesTheCPUAndSurvivesADeviceReset)
{
    ComputeShader* shader = computefixture::LoadFixture();
    ASSERT_NE(shader, nullptr);
    // The device reflected the kernel's resources and its constant buffer.
    ASSERT_EQ(shader->GetKernelCount(), 1);
    ASSERT_EQ(shader->GetConstantBufferCount(), 1);
    const std::vector<ComputeShaderKernel>& kernels = shader->GetKernels();
    ASSERT_EQ(kernels[0].inBuffers.size(), 1u);
    EXPECT_EQ(kernels[0].inBuffers[0].name, PropertyName("_Result"));
    EXPECT_EQ(shader->GetVariants()[0].targetLevel, 11);

    const int count = 1024;
    ComputeBuffer buffer(count, sizeof(uint32_t), 0);
    EXPECT_EQ(Read(buffer, count), std::vector<uint32_t>(count, 0u));   // zero-filled
    EXPECT_EQ(Run(*shader, buffer, count), computefixture::Expected(count, 0));

    const uint32_t add = 1000;
    shader->SetValueParam(PropertyName("_Add"), sizeof(add), &add);
    EXPECT_EQ(Run(*shader, buffer, count), computefixture::Expected(count, add));
    // Half the groups: the upper half keeps what the last run wrote.
    const uint32_t other = 7;
    shader->SetValueParam(PropertyName("_Add"), sizeof(other), &other);
    shader->DispatchComputeShader(0, count / computefixture::kThreadsPerGroup / 2, 1, 1);
    std::vector<uint32_t> expected = computefixture::Expected(count, other);
    const std::vector<uint32_t> before = computefixture::Expected(count, add);
    std::copy(before.begin() + count / 2, before.end(), expected.begin() + count / 2);
    EXPECT_EQ(Read(buffer, count), expected);

    // The device reset: everything is dropped, the device made again, and the
    // shader and the buffer rebuilt on it.
    const ComputeBufferID oldID = buffer.GetBufferID();
    {
        LogCapture log;
        RecreateGfxDevice();
        EXPECT_TRUE(log.Errors().empty()) << log.Errors()[0];
    }
    ASSERT_NE(GetGfxDevice(), nullptr);
    EXPECT_EQ(GetGfxDevice()->GetRenderer(), kGfxRendererOpenGLCore);
    ASSERT_TRUE(buffer.GetBufferID().IsValid());
    EXPECT_NE(buffer.GetBufferID(), oldID);
    EXPECT_EQ(shader->GetKernelCount(), 1);
    EXPECT_EQ(shader->GetConstantBufferCount(), 1);
    EXPECT_EQ(Read(buffer, count), std::vector<uint32_t>(count, 0u));
    // The value set before the reset is gone (the binding too: Run sets it again).
    EXPECT_EQ(Run(*shader, buffer, count), computefixture::Expected(count, 0));

    // Partial elements and oversized reads are cut: 10 bytes read 2 elements.
    uint32_t few[4] = {1, 1, 1, 1};
    buffer.GetData(few, 10);
    EXPECT_EQ(few[0], 0u);
    EXPECT_EQ(few[1], 2u);
    EXPECT_EQ(few[2], 1u);
    DestroySingleObject(shader);
}

TEST_F(ComputeShaderGL, WithoutCodeForTheDeviceTheShaderHasNoKernels)
{
    ComputeShader* shader = computefixture::LoadFixture();
    ASSERT_NE(shader, nullptr);
    // Only ES code: a new empty variant serves the core device.
    shader->GetVariants()[0].targetLevel = 3;
    shader->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(shader->GetKernelCount(), 0);
    EXPECT_EQ(shader->FindKernel(PropertyName("CSMain")), -1);
    ASSERT_EQ(shader->GetVariants().size(), 2u);
    EXPECT_EQ(shader->GetVariants()[1].targetLevel, gGraphicsCaps.gles.featureLevel);
    LogCapture log;
    shader->DispatchComputeShader(0, 1, 1, 1);
    EXPECT_TRUE(log.Entries().empty());
    DestroySingleObject(shader);
}

TEST_F(ComputeShaderGL, AKernelThatDoesNotCompileIsANullProgram)
{
    ComputeShader* shader = computefixture::LoadFixture();
    ASSERT_NE(shader, nullptr);
    const char* broken = "#version 430\nlayout(local_size_x = 64) in;\nvoid main() { nonsense; }\n";
    shader->GetVariants()[0].kernels[0].code.assign(broken, broken + strlen(broken));
    {
        LogCapture log;
        shader->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_NE(log.Console().find("Shader compilation failed"), std::string::npos);
    }
    ASSERT_EQ(shader->GetKernelCount(), 1);
    EXPECT_FALSE(shader->GetKernelState(0).program.IsValid());
    ComputeBuffer buffer(64, 4, 0);
    LogCapture log;
    shader->SetBufferParam(0, PropertyName("_Result"), buffer.GetBufferID());
    shader->DispatchComputeShader(0, 1, 1, 1);
    EXPECT_EQ(Read(buffer, 64), std::vector<uint32_t>(64, 0u));
    DestroySingleObject(shader);
}

TEST_F(ComputeShaderGL, AnUploadAfterADispatchChangesOnlyTheElementsItCovers)
{
    ComputeShader* shader = computefixture::LoadFixture();
    ASSERT_NE(shader, nullptr);
    const int count = 1024;
    ComputeBuffer buffer(count, sizeof(uint32_t), 0);
    std::vector<uint32_t> expected = computefixture::Expected(count, 0);
    ASSERT_EQ(Run(*shader, buffer, count), expected);

    // The kernel still holds the buffer in this frame: a partial upload lands in
    // the same storage, the rest keeps what the kernel wrote.
    const uint32_t head[4] = {0xAAAAAAAAu, 0xBBBBBBBBu, 0xCCCCCCCCu, 0xDDDDDDDDu};
    buffer.SetData(head, sizeof(head));
    std::copy(head, head + 4, expected.begin());
    EXPECT_EQ(Read(buffer, count), expected);

    // A whole upload after another dispatch replaces everything.
    ASSERT_EQ(Run(*shader, buffer, count), computefixture::Expected(count, 0));
    const std::vector<uint32_t> whole(count, 5u);
    buffer.SetData(whole.data(), whole.size() * sizeof(uint32_t));
    EXPECT_EQ(Read(buffer, count), whole);
    // And the kernel writes into the buffer it now has.
    EXPECT_EQ(Run(*shader, buffer, count), computefixture::Expected(count, 0));
    DestroySingleObject(shader);
}
