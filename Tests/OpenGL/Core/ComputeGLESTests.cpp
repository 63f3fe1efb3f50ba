// GL core compute on Mesa: a compute shader fills a compute buffer, checked
// against the same arithmetic on the CPU; buffer creation, the counter, the
// barrier owed by a shader write and the refused inputs.
#include <cmath>
#include <cstring>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/ComputeGLES.h"
#include "Tests/OpenGL/Core/GLCoreDeviceFixture.h"
#include "Tests/OpenGL/Support/SystemGLHeaders.h"
#include "Tests/Support/LogCapture.h"

using GLCoreCompute = GLCoreDeviceTest;

namespace computetest
{
    const char* kFill =
        "#version 430\n"
        "layout(local_size_x = 64) in;\n"
        "layout(std430, binding = 0) buffer Values { float values[]; };\n"
        "void main() { uint i = gl_GlobalInvocationID.x; values[i] = float(i) * 0.5 + sin(float(i)) + values[i]; }\n";

    ComputeProgramHandle Create(GfxDeviceGLES& device, const char* text)
    {
        return device.CreateComputeProgram(reinterpret_cast<const uint8_t*>(text), strlen(text));
    }
}

TEST_F(GLCoreCompute, ShaderFillsABufferLikeTheCPU)
{
    ASSERT_TRUE(gGraphicsCaps.supportsComputeShaders);
    const int count = 256;
    const ComputeBufferID id = device().CreateComputeBufferID();
    device().CreateComputeBuffer(id, count, sizeof(float), 0);
    ComputeBufferGLES* record = device().FindComputeBuffer(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->counter, nullptr);

    // Zero-filled at creation.
    std::vector<float> read(count, -1.0f);
    device().GetComputeBufferData(id, read.data(), count * sizeof(float));
    EXPECT_EQ(read, std::vector<float>(count, 0.0f));

    std::vector<float> initial(count);
    for (int i = 0; i < count; ++i)
        initial[i] = static_cast<float>(i % 7);
    device().SetComputeBufferData(id, initial.data(), count * sizeof(float));

    ComputeProgramHandle program = computetest::Create(device(), computetest::kFill);
    ASSERT_TRUE(program.IsValid());
    const int binding = 0, noCounter = -1;
    const uint32_t writeBinding = 0;
    device().UpdateComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 1, &id, nullptr, nullptr, &writeBinding,
                                    &noCounter);
    glcorecount::Scope calls;
    device().DispatchComputeProgram(program, count / 64, 1, 1);
    // The upload before the dispatch owes one storage barrier, issued with it.
    EXPECT_EQ(calls.Calls("glMemoryBarrier"), 1);
    EXPECT_EQ(calls.Calls("glDispatchCompute"), 1);

    device().GetComputeBufferData(id, read.data(), count * sizeof(float));
    // The shader wrote the buffer: reading it back waited for that with a buffer-update barrier.
    EXPECT_EQ(calls.Calls("glMemoryBarrier"), 2);
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(read[i], static_cast<float>(i) * 0.5f + std::sin(static_cast<float>(i)) + initial[i], 1e-4f) << i;
    // Nothing written since: a second read owes nothing.
    device().GetComputeBufferData(id, read.data(), count * sizeof(float));
    EXPECT_EQ(calls.Calls("glMemoryBarrier"), 2);
    (void)binding;

    device().DestroyComputeProgram(program);
    EXPECT_FALSE(program.IsValid());
    device().DestroyComputeBuffer(id);
    EXPECT_EQ(device().FindComputeBuffer(id), nullptr);
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLCoreCompute, CountersAndRefusedInputs)
{
    // The append flag brings a counter of 0; copying it lands 4 bytes at the offset.
    const ComputeBufferID append = device().CreateComputeBufferID();
    const ComputeBufferID target = device().CreateComputeBufferID();
    device().CreateComputeBuffer(append, 4, 16, 2);
    device().CreateComputeBuffer(target, 4, 4, 0);
    ASSERT_NE(device().FindComputeBuffer(append)->counter, nullptr);
    const uint32_t ones[4] = {1, 1, 1, 1};
    device().SetComputeBufferData(target, ones, sizeof(ones));
    device().CopyComputeBufferCount(append, target, 8);
    uint32_t read[4] = {};
    device().GetComputeBufferData(target, read, sizeof(read));
    EXPECT_EQ(read[0], 1u);
    EXPECT_EQ(read[2], 0u);
    // A source without counter, or unknown IDs: nothing.
    device().CopyComputeBufferCount(target, append, 0);
    device().CopyComputeBufferCount(ComputeBufferID(99999), target, 0);
    device().GetComputeBufferData(ComputeBufferID(99999), read, sizeof(read));

    {
        LogCapture log;
        // Sizes of 0 or past 32 bits are refused, and a read past the buffer maps nothing.
        const ComputeBufferID bad = device().CreateComputeBufferID();
        device().CreateComputeBuffer(bad, 0, 4, 0);
        device().CreateComputeBuffer(bad, size_t(1) << 31, 4, 0);
        EXPECT_EQ(device().FindComputeBuffer(bad), nullptr);
        EXPECT_TRUE(log.Contains("Compute buffer refused"));
        uint32_t big[8] = {};
        device().GetComputeBufferData(target, big, sizeof(big));
        EXPECT_EQ(big[5], 0u);
    }
    {
        LogCapture log;
        ComputeProgramHandle broken = computetest::Create(device(), "#version 430\nlayout(local_size_x = 1) in;\nvoid main() { nonsense; }\n");
        EXPECT_FALSE(broken.IsValid());
        ComputeProgramHandle unlinkable = computetest::Create(device(), "#version 430\nvoid helper() {}\n");
        EXPECT_FALSE(unlinkable.IsValid());
    }
    device().DestroyComputeBuffer(append);
    device().DestroyComputeBuffer(target);
    TakeGLError();
}
