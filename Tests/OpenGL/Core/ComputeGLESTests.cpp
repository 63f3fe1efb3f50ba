// GL core compute on Mesa: a compute shader fills a compute buffer, checked
// against the same arithmetic on the CPU; buffer creation, the counter, the
// barrier owed by a shader write and the refused inputs; kernel resources
// reflected from the program; loose uniforms and a constant buffer changing
// what a shader writes; a shader writing an image.
#include <cmath>
#include <cstring>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/ComputeGLES.h"
#include "Runtime/OpenGL/Core/GLESEnums.h"
#include "Runtime/Shading/ComputeShaderRecords.h"
#include "Runtime/Textures/Image/TextureFormat.h"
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

TEST_F(GLCoreCompute, AStorageBlockBoundAsAnInputCountsAsWritten)
{
    // Reflection puts the program's storage blocks among a kernel's inputs, so a
    // block the shader writes comes this way: reading it back must wait for it.
    const int count = 64;
    const ComputeBufferID id = device().CreateComputeBufferID();
    device().CreateComputeBuffer(id, count, sizeof(float), 0);
    ComputeProgramHandle program = computetest::Create(device(), computetest::kFill);
    ASSERT_TRUE(program.IsValid());
    const int binding = 0, noCounter = -1;
    device().UpdateComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, 1, &id, &binding, &noCounter, 0, nullptr, nullptr, nullptr, nullptr,
                                    nullptr);
    device().DispatchComputeProgram(program, 1, 1, 1);
    glcorecount::Scope calls;
    std::vector<float> read(count, -1.0f);
    device().GetComputeBufferData(id, read.data(), count * sizeof(float));
    EXPECT_EQ(calls.Calls("glMemoryBarrier"), 1);
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(read[i], static_cast<float>(i) * 0.5f + std::sin(static_cast<float>(i)), 1e-4f) << i;
    device().DestroyComputeProgram(program);
    device().DestroyComputeBuffer(id);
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

namespace computetest
{
    // Writes out[i] from a uniform block, two loose uniforms and, in a mode no
    // test uses, a texture and an image (so that both stay in the program).
    const char* kParams =
        "#version 430\n"
        "layout(local_size_x = 16) in;\n"
        "layout(std430, binding = 0) buffer Out { float outv[]; };\n"
        "layout(std140) uniform Params { vec4 _Scale; float _Bias; };\n"
        "uniform vec4 _Offset;\n"
        "uniform int _Mode;\n"
        "uniform sampler2D _Tex;\n"
        "layout(rgba8, binding = 2) writeonly uniform image2D _Img;\n"
        "void main() {\n"
        "  uint i = gl_GlobalInvocationID.x;\n"
        "  outv[i] = float(i) * _Scale[i % 4u] + _Bias + _Offset[i % 4u] * float(_Mode);\n"
        "  if (_Mode == 12345) { outv[i] = texelFetch(_Tex, ivec2(0), 0).x; imageStore(_Img, ivec2(0), vec4(0.0)); }\n"
        "}\n";

    Rizuzev::FastPropertyName Name(const char* text) { return Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName(text)); }

    const ComputeShaderParam* FindParam(const std::vector<ComputeShaderParam>& list, const char* name)
    {
        for (const ComputeShaderParam& p : list)
            if (p.name == Name(name))
                return &p;
        return nullptr;
    }

    ComputeShaderResource Resource(const char* name, const char* generated, int binding)
    {
        ComputeShaderResource r;
        r.name = Name(name);
        if (generated)
            r.generatedName = Name(generated);
        r.bindPoint = binding;
        return r;
    }
}

TEST_F(GLCoreCompute, ResolvesKernelResourcesFromTheProgram)
{
    ComputeProgramHandle program = computetest::Create(device(), computetest::kParams);
    ASSERT_TRUE(program.IsValid());
    ComputeShaderKernel kernel;
    kernel.textures.push_back(computetest::Resource("_Stale", nullptr, 9));
    std::vector<ComputeShaderCB> cbs;
    std::vector<ComputeShaderParam> uniforms;
    device().ResolveComputeProgramResources(program, kernel, cbs, uniforms, false);

    // Loose parameters by location, one row of N columns; the block's members by byte offset.
    const GLuint name = *static_cast<GLuint*>(program.object);
    const ComputeShaderParam* offset = computetest::FindParam(uniforms, "_Offset");
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(offset->offset, api().glGetUniformLocation(name, "_Offset"));
    EXPECT_EQ(offset->type, kShaderParamFloat);
    EXPECT_EQ(offset->rowCount * 10 + offset->colCount, 14);
    const ComputeShaderParam* mode = computetest::FindParam(uniforms, "_Mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->type, kShaderParamInt);
    ASSERT_EQ(cbs.size(), 1u);
    EXPECT_EQ(cbs[0].name, computetest::Name("Params"));
    EXPECT_EQ(cbs[0].byteSize, 32);
    ASSERT_EQ(cbs[0].params.size(), 2u);
    EXPECT_EQ(computetest::FindParam(cbs[0].params, "_Bias")->offset, 16);
    ASSERT_EQ(kernel.cbs.size(), 1u);
    EXPECT_EQ(kernel.cbs[0].bindPoint, 0);
    EXPECT_FALSE(kernel.cbs[0].generatedName.IsValid());
    ASSERT_EQ(kernel.inBuffers.size(), 1u);
    EXPECT_EQ(kernel.inBuffers[0].name, computetest::Name("Out"));
    EXPECT_EQ(kernel.inBuffers[0].secondaryBindPoint, -1);
    // The kernel's own lists are rebuilt: the stale texture is gone.
    ASSERT_EQ(kernel.textures.size(), 1u);
    EXPECT_EQ(kernel.textures[0].name, computetest::Name("_Tex"));
    ASSERT_EQ(kernel.builtinSamplers.size(), 1u);
    EXPECT_EQ(kernel.builtinSamplers[0].sampler, 4);
    ASSERT_EQ(kernel.outBuffers.size(), 1u);
    EXPECT_EQ(kernel.outBuffers[0].name, computetest::Name("_Img"));
    EXPECT_EQ(kernel.outBuffers[0].bindPoint, 2);

    // A second kernel sharing the block finds it by name: no second record, no doubled members.
    ComputeShaderKernel other;
    device().ResolveComputeProgramResources(program, other, cbs, uniforms, false);
    ASSERT_EQ(cbs.size(), 1u);
    EXPECT_EQ(cbs[0].params.size(), 2u);

    // Bindings only, on a stored kernel: textures are matched by the compiler's
    // name and take the unit in their low 16 bits; one the program lacks goes
    // with its sampler; buffers and images take their bindings by name.
    ComputeShaderKernel stored;
    stored.textures = {computetest::Resource("MyTex", "_Tex", 0x00050007), computetest::Resource("Old", "_Gone", 3)};
    stored.builtinSamplers = {{1, 7}, {2, 3}};
    stored.inBuffers = {computetest::Resource("Out", nullptr, 9)};
    stored.outBuffers = {computetest::Resource("_Img", nullptr, 9)};
    std::vector<ComputeShaderParam> storedUniforms;
    device().ResolveComputeProgramResources(program, stored, cbs, storedUniforms, true);
    ASSERT_EQ(stored.textures.size(), 1u);
    EXPECT_EQ(stored.textures[0].name, computetest::Name("MyTex"));
    EXPECT_EQ(stored.textures[0].bindPoint, 0x00050000);
    ASSERT_EQ(stored.builtinSamplers.size(), 1u);
    EXPECT_EQ(stored.builtinSamplers[0].sampler, 1);
    EXPECT_EQ(stored.builtinSamplers[0].bindPoint, 0);
    EXPECT_EQ(stored.inBuffers[0].bindPoint, 0);
    EXPECT_EQ(stored.outBuffers[0].bindPoint, 2);
    EXPECT_EQ(stored.cbs.size(), 1u);

    // A null program changes nothing.
    device().ResolveComputeProgramResources(ComputeProgramHandle(), stored, cbs, storedUniforms, false);
    EXPECT_EQ(stored.textures.size(), 1u);
    device().DestroyComputeProgram(program);
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLCoreCompute, UniformsAndConstantBufferChangeWhatTheShaderWrites)
{
    ComputeProgramHandle program = computetest::Create(device(), computetest::kParams);
    ASSERT_TRUE(program.IsValid());
    ComputeShaderKernel kernel;
    std::vector<ComputeShaderCB> cbs;
    std::vector<ComputeShaderParam> uniforms;
    device().ResolveComputeProgramResources(program, kernel, cbs, uniforms, false);
    ASSERT_EQ(cbs.size(), 1u);
    ASSERT_EQ(kernel.cbs.size(), 1u);
    const ComputeShaderParam* offsetParam = computetest::FindParam(uniforms, "_Offset");
    const ComputeShaderParam* modeParam = computetest::FindParam(uniforms, "_Mode");
    ASSERT_TRUE(offsetParam && modeParam);
    const int scaleAt = computetest::FindParam(cbs[0].params, "_Scale")->offset;
    const int biasAt = computetest::FindParam(cbs[0].params, "_Bias")->offset;

    const int count = 64;
    const ComputeBufferID out = device().CreateComputeBufferID();
    device().CreateComputeBuffer(out, count, 4, 0);
    const uint32_t size = static_cast<uint32_t>(cbs[0].byteSize), zeroOffset = 0;
    const int binding = kernel.cbs[0].bindPoint;
    ConstantBufferHandle handle;
    device().CreateComputeConstantBuffers(1, &size, &handle);
    ASSERT_TRUE(handle.IsValid());
    std::vector<uint8_t> cbData(size, 0);

    float scale[4] = {1, 2, 3, 4}, bias = 0.5f, offset[4] = {10, 20, 30, 40};
    int modeValue = 1;
    // Runs the kernel and compares with the same arithmetic on the CPU.
    auto runAndCheck = [&](const char* what, float expectBias, const float* expectOffset, int expectMode) {
        const int noCounter = -1;
        const int outBinding = kernel.inBuffers[0].bindPoint;
        device().UpdateComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, 1, &out, &outBinding, &noCounter, 0, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
        device().DispatchComputeProgram(program, count / 16, 1, 1);
        std::vector<float> read(count, -1.0f);
        device().GetComputeBufferData(out, read.data(), count * 4);
        for (int i = 0; i < count; ++i)
            EXPECT_FLOAT_EQ(read[i], static_cast<float>(i) * scale[i % 4] + expectBias + expectOffset[i % 4] * static_cast<float>(expectMode))
                << what << " " << i;
    };

    memcpy(cbData.data() + scaleAt, scale, sizeof(scale));
    memcpy(cbData.data() + biasAt, &bias, sizeof(bias));
    device().UpdateComputeConstantBuffers(1, &handle, 1, cbData.size(), cbData.data(), &size, &zeroOffset, &binding);
    device().SetComputeUniform(program, *offsetParam, sizeof(offset), offset);
    device().SetComputeUniform(program, *modeParam, sizeof(modeValue), &modeValue);
    runAndCheck("first", 0.5f, offset, 1);

    // New block contents and uniforms change the result.
    bias = -2.0f;
    modeValue = 2;
    memcpy(cbData.data() + biasAt, &bias, sizeof(bias));
    device().UpdateComputeConstantBuffers(1, &handle, 1, cbData.size(), cbData.data(), &size, &zeroOffset, &binding);
    device().SetComputeUniform(program, *modeParam, sizeof(modeValue), &modeValue);
    runAndCheck("second", -2.0f, offset, 2);

    // Without its dirty bit the block is bound but not uploaded again.
    const float ignoredBias = 100.0f;
    memcpy(cbData.data() + biasAt, &ignoredBias, sizeof(ignoredBias));
    device().UpdateComputeConstantBuffers(1, &handle, 0, cbData.size(), cbData.data(), &size, &zeroOffset, &binding);
    runAndCheck("clean", -2.0f, offset, 2);
    memcpy(cbData.data() + biasAt, &bias, sizeof(bias));

    {
        // Five floats for a float4: the excess is dropped with a warning, the four are sent.
        LogCapture log;
        const float five[5] = {1, 2, 3, 4, 5};
        device().SetComputeUniform(program, *offsetParam, sizeof(five), five);
        EXPECT_TRUE(log.Contains("ComputeShader: Trying to set uniform with 5 elements whereas only 4 were expected. The excess data is being discarded."));
        runAndCheck("five floats", -2.0f, five, 2);
        // Three floats: an error, nothing sent.
        const float three[3] = {7, 7, 7};
        device().SetComputeUniform(program, *offsetParam, sizeof(three), three);
        EXPECT_TRUE(log.Contains("ComputeShader: Trying to set uniform with 3 elements whereas 4 were expected. Could not set uniform."));
        runAndCheck("three floats", -2.0f, five, 2);
    }
    {
        // A range past the bytes given is refused; the buffer keeps its contents and stays bound.
        LogCapture log;
        const float badBias = 55.0f;
        memcpy(cbData.data() + biasAt, &badBias, sizeof(badBias));
        const uint32_t pastEnd = 16;
        device().UpdateComputeConstantBuffers(1, &handle, 1, cbData.size(), cbData.data(), &size, &pastEnd, &binding);
        EXPECT_TRUE(log.Contains("lie outside the 32 bytes given"));
        const float five[5] = {1, 2, 3, 4, 5};
        runAndCheck("refused block", -2.0f, five, 2);
    }

    device().DestroyComputeConstantBuffers(1, &handle);
    EXPECT_FALSE(handle.IsValid());
    device().DestroyComputeBuffer(out);
    device().DestroyComputeProgram(program);
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLCoreCompute, ShaderWritesAnImageThroughSetImageTexture)
{
    const char* writeImage =
        "#version 430\n"
        "layout(local_size_x = 8, local_size_y = 8) in;\n"
        "layout(rgba8, binding = 3) writeonly uniform image2D _Result;\n"
        "void main() { ivec2 p = ivec2(gl_GlobalInvocationID.xy); imageStore(_Result, p, vec4(float(p.x) / 7.0, float(p.y) / 7.0, 0.75, 1.0)); }\n";
    ComputeProgramHandle program = computetest::Create(device(), writeImage);
    ASSERT_TRUE(program.IsValid());
    RenderSurfaceHandle surface = MakeColor(8, 8);
    const TextureID texture = surface.object->textureID;

    const uint32_t imageBinding = 0x80000000u | 3;
    glcorecount::Scope calls;
    device().UpdateComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 1, nullptr, &texture, nullptr, &imageBinding,
                                    nullptr);
    EXPECT_EQ(calls.Calls("glBindImageTexture"), 1);
    device().DispatchComputeProgram(program, 1, 1, 1);
    // Reading the pixels back owes the image write a framebuffer barrier.
    const GLESTexture* record = TextureIdMapGLES_Query(texture);
    ASSERT_NE(record, nullptr);
    const long before = calls.Calls("glMemoryBarrier");
    gles::MemoryBarrierImmediate(state(), record->lastWrite, gl::kBarrierFramebuffer);
    EXPECT_EQ(calls.Calls("glMemoryBarrier"), before + 1);

    SetTargets({surface}, RenderSurfaceHandle());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const uint8_t expected[4] = {static_cast<uint8_t>(std::lround(x / 7.0f * 255.0f)), static_cast<uint8_t>(std::lround(y / 7.0f * 255.0f)),
                                         static_cast<uint8_t>(std::lround(0.75f * 255.0f)), 255};
            EXPECT_EQ(PixelRaw(x, y), PackRGBA(expected)) << x << "," << y;
        }

    // What cannot be an image is refused with the warning and binds nothing:
    // a colour format without image support, a texture that is no render
    // texture, an ID without a record. ID 0 is silently nothing.
    RenderSurfaceHandle rgb565 = MakeColor(8, 8, 1, static_cast<RenderTextureFormat>(4));
    const TextureID uploaded = device().CreateTextureID();
    const uint8_t texels[4] = {1, 2, 3, 4};
    device().UploadTexture2D(uploaded, kTexDim2D, texels, sizeof(texels), 1, 1, kTexFormatRGBA32, 1, 0, static_cast<TextureUsageMode>(0),
                             kTexColorSpaceLinear);
    const struct
    {
        TextureID texture;
        bool warns;
    } refused[] = {{rgb565.object->textureID, true}, {uploaded, true}, {TextureID(987654), true}, {TextureID(), false}};
    for (const auto& c : refused)
    {
        LogCapture log;
        glcorecount::Scope bind;
        device().SetImageTexture(c.texture, 0);
        EXPECT_EQ(bind.Calls("glBindImageTexture"), 0) << c.texture.m_ID;
        EXPECT_EQ(log.Contains("Bad render texture format for random writes: Not supported as GL image unit format."), c.warns) << c.texture.m_ID;
    }
    SetBackBufferTargets();
    Destroy(surface);
    Destroy(rgb565);
    device().DeleteTexture(uploaded);
    device().DestroyComputeProgram(program);
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
}
