// Draws of the GL core device without vertex buffers, on Mesa: procedural
// quads from gl_VertexID drawn directly and with counts read from an
// arguments buffer (one a compute shader wrote), and the random-write targets
// of draws: a fragment program writing a storage buffer with a counter and an
// image, the image then sampled by the next draw with the barrier it owes.
#include <cmath>
#include <cstring>
#include <memory>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramCreation.h"
#include "Runtime/OpenGL/Core/ComputeGLES.h"
#include "Runtime/OpenGL/Core/GLESEnums.h"
#include "Runtime/OpenGL/Core/GlslGpuProgramGLES.h"
#include "Tests/OpenGL/Core/GLCoreDeviceFixture.h"
#include "Tests/OpenGL/Support/SystemGLHeaders.h"
#include "Tests/Support/LogCapture.h"

using GLCoreNullGeometry = GLCoreDeviceTest;

namespace rwdrawtest
{
    // Vertices 0-5 cover the left half of the target, 6-11 the right half
    // (clockwise, the engine's front faces); the second instance is told apart.
    const char* kVertex =
        "#version 430\n"
        "#ifdef VERTEX\n"
        "flat out int quad;\n"
        "void main() {\n"
        "  const vec2 corners[6] = vec2[6](vec2(0.0, 0.0), vec2(0.0, 1.0), vec2(1.0, 0.0), vec2(1.0, 0.0), vec2(0.0, 1.0), vec2(1.0, 1.0));\n"
        "  quad = gl_VertexID / 6 + 2 * gl_InstanceID;\n"
        "  vec2 c = corners[gl_VertexID % 6];\n"
        "  gl_Position = vec4(float(gl_VertexID / 6) + c.x - 1.0, c.y * 2.0 - 1.0, 0.0, 1.0);\n"
        "}\n"
        "#endif\n";

    // Left quads red, right quads green, the second instance adds blue.
    const char* kColorFragment =
        "#ifdef FRAGMENT\n"
        "flat in int quad; out vec4 color;\n"
        "void main() { color = vec4(quad % 2 == 0 ? 1.0 : 0.0, quad % 2 == 1 ? 1.0 : 0.0, quad >= 2 ? 1.0 : 0.0, 1.0); }\n"
        "#endif\n";

    // Writes the random-write targets: a buffer (with its counter) in slot 0, an image in slot 1.
    const char* kWriterFragment =
        "#ifdef FRAGMENT\n"
        "flat in int quad; out vec4 color;\n"
        "layout(std430, binding = 0) buffer Hits { uint hits[]; };\n"
        "layout(binding = 0, offset = 0) uniform atomic_uint Hits_counter;\n"
        "layout(rgba8, binding = 1) writeonly uniform image2D Marks;\n"
        "void main() {\n"
        "  ivec2 p = ivec2(gl_FragCoord.xy);\n"
        "  hits[p.y * 8 + p.x] = uint(p.x * 10 + p.y + 1);\n"
        "  atomicCounterIncrement(Hits_counter);\n"
        "  imageStore(Marks, p, vec4(float(p.x) / 7.0, float(p.y) / 7.0, 0.25, 1.0));\n"
        "  color = vec4(1.0);\n"
        "}\n"
        "#endif\n";

    // texelFetch takes whole texel coordinates and no filtering, so pixel (x, y) of the target
    // must hold exactly texel (x, y) of the image. This relies on both being 8 x 8.
    const char* kSamplerFragment =
        "#ifdef FRAGMENT\n"
        "flat in int quad; out vec4 color; uniform sampler2D _Marks;\n"
        "void main() { color = texelFetch(_Marks, ivec2(gl_FragCoord.xy), 0); }\n"
        "#endif\n";

    // Pixels are compared as 0xRRGGBBAA. The clear colour is opaque black, so kClear still has
    // 0xFF in its alpha byte.
    const uint32_t kClear = 0x000000FFu;
    const uint32_t kRed = 0xFF0000FFu;
    const uint32_t kGreen = 0x00FF00FFu;
    // Alpha is left at 0 because this value is only ORed into another colour: kRed | kBlue gives
    // 0xFF00FFFF, the opaque magenta of a second instance.
    const uint32_t kBlue = 0x0000FF00u;
    // Creation flag of the buffers whose words DrawNullGeometryIndirect reads as draw arguments.
    const uint32_t kIndirectArgs = 0x100;
    // Creation flag of the buffers that carry a counter beside their data, which ReadCounter
    // copies out.
    const uint32_t kCounterFlag = 4;

    // The program is constructed on a reference to output. Keeping both in one heap object leaves
    // that address unchanged when the owning pointer moves, and reverse member destruction
    // releases the program before its output.
    struct Program
    {
        CreateGpuProgramOutput output;
        std::unique_ptr<GlslGpuProgramGLES> program;
    };

    // Joins the shared vertex stage and one fragment stage into a single source. The #version line
    // must come first in GLSL, so only kVertex has one and the fragment strings start at their
    // #ifdef.
    std::unique_ptr<Program> Make(const char* fragment)
    {
        std::unique_ptr<Program> made(new Program());
        made->output.shaderName = "Test/NullGeometry";
        made->program.reset(new GlslGpuProgramGLES(std::string(kVertex) + fragment, made->output));
        return made;
    }

    // Makes the program current through the device with a value buffer whose
    // texture entries (if any) name the texture.
    void Use(GfxDeviceGLES& device, Program& program, TextureID texture = TextureID())
    {
        // The parameters are filled in while the program is created, so Use needs a Program that
        // came from Make.
        const GpuProgramParameters& params = *program.output.params;
        // Zero-filled, so a value parameter that no test sets reads as 0. The extra 64 bytes leave
        // room beyond the size the parameters report.
        std::vector<uint8_t> values(static_cast<size_t>(params.GetValuesSize()) + 64, 0);
        // The buffer holds the value entries first and the texture entries after them. Adding up
        // the value entries gives the offset of the first texture entry; a wrong sum would make
        // the device read texture ids from the wrong bytes.
        size_t offset = 0;
        for (const GpuProgramParameters::ValueParameter& p : params.GetValueParamsReady())
            offset += GpuProgramParameters::GetValueEntryBytes(p);
        for (const GpuProgramParameters::TextureParameter& t : params.GetTextureParams())
        {
            const GfxTextureParam entry = {t.m_Index, -1, texture};
            // Copied bytewise because the running offset need not be aligned for the struct.
            memcpy(values.data() + offset, &entry, sizeof(entry));
            offset += sizeof(entry);
        }
        // One GLSL program holds both stages, so only the vertex slot is filled and the other
        // shader types stay null.
        GpuProgram* programs[kShaderTypeCount] = {};
        const GpuProgramParameters* paramList[kShaderTypeCount] = {};
        const uint8_t* buffers[kShaderTypeCount] = {};
        programs[kShaderVertex] = program.program.get();
        paramList[kShaderVertex] = &params;
        buffers[kShaderVertex] = values.data();
        device.SetShadersThreadable(programs, paramList, buffers);
    }

    // Sums the three ways a procedural draw can reach GL, so a test can ask how many draws were
    // issued without fixing which entry point the device picks.
    long DrawCalls(const glcorecount::Scope& calls)
    {
        return calls.Calls("glDrawArrays") + calls.Calls("glDrawArraysInstanced") + calls.Calls("glDrawArraysIndirect");
    }

    // A counter is not part of its buffer's data, so it is first copied into a temporary buffer of
    // one 4-byte element, and that one is read back.
    uint32_t ReadCounter(GfxDeviceGLES& device, ComputeBufferID buffer)
    {
        const ComputeBufferID into = device.CreateComputeBufferID();
        device.CreateComputeBuffer(into, 1, 4, 0);
        device.CopyComputeBufferCount(buffer, into, 0);
        // A recognisable start value: if the readback wrote nothing, the result would match none
        // of the expected counts, 0 included.
        uint32_t value = 0xDEADBEEF;
        device.GetComputeBufferData(into, &value, sizeof(value));
        device.DestroyComputeBuffer(into);
        return value;
    }

    // Rounds to the nearest 8-bit step, as a write to an rgba8 image is expected to: 0.25 * 255 =
    // 63.75 becomes 64, where truncation would give 63.
    uint8_t Unorm(float value) { return static_cast<uint8_t>(std::lround(value * 255.0f)); }
}

// The fragment colour depends on gl_VertexID and gl_InstanceID alone, so the two sampled pixels
// show which vertices and instances GL really generated, with no vertex buffer involved.
TEST_F(GLCoreNullGeometry, DrawsProceduralQuadsFromTheVertexID)
{
    std::unique_ptr<rwdrawtest::Program> program = rwdrawtest::Make(rwdrawtest::kColorFragment);
    ASSERT_TRUE(program->program->IsSupported());
    RenderSurfaceHandle target = MakeColor(8, 8);
    SetTargets({target}, RenderSurfaceHandle());
    device().SetViewport(RectInt(0, 0, 8, 8));
    rwdrawtest::Use(device(), *program);

    // With 12 vertices and 2 instances, quads 2 and 3 land on top of quads 0 and 1. The left half
    // ends as quad 2: even, so red, and at least 2, so blue is added. Zero vertices must not reach
    // GL as a draw at all.
    const struct
    {
        int vertices, instances;
        uint32_t left, right;
    } cases[] = {
        {6, 1, rwdrawtest::kRed, rwdrawtest::kClear},
        {12, 1, rwdrawtest::kRed, rwdrawtest::kGreen},
        {12, 2, rwdrawtest::kRed | rwdrawtest::kBlue, rwdrawtest::kGreen | rwdrawtest::kBlue},
        {0, 1, rwdrawtest::kClear, rwdrawtest::kClear},
    };
    for (const auto& c : cases)
    {
        // Cleared for each case, otherwise the colours of the previous draw could satisfy this
        // one.
        device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        glcorecount::Scope calls;
        device().DrawNullGeometry(kPrimitiveTriangles, c.vertices, c.instances);
        EXPECT_EQ(rwdrawtest::DrawCalls(calls), c.vertices > 0 ? 1 : 0) << c.vertices;
        // The halves meet at x = 4, so x = 1 and x = 6 are well inside the left and the right quad
        // and do not depend on edge rules.
        EXPECT_EQ(PixelRaw(1, 4), c.left) << c.vertices << " x " << c.instances;
        EXPECT_EQ(PixelRaw(6, 4), c.right) << c.vertices << " x " << c.instances;
    }
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
    Destroy(target);
}

// Covers both sides of the argument check: sets at valid offsets draw what their words say, and
// the refused ones must leave the target, the GL error state and the draw count untouched.
TEST_F(GLCoreNullGeometry, IndirectDrawsReadTheirCountsFromTheBuffer)
{
    ASSERT_TRUE(gGraphicsCaps.gles.hasDrawIndirect);
    std::unique_ptr<rwdrawtest::Program> program = rwdrawtest::Make(rwdrawtest::kColorFragment);
    RenderSurfaceHandle target = MakeColor(8, 8);
    SetTargets({target}, RenderSurfaceHandle());
    device().SetViewport(RectInt(0, 0, 8, 8));
    rwdrawtest::Use(device(), *program);

    // Three argument sets of {vertex count, instance count, first vertex, base instance}.
    const ComputeBufferID args = device().CreateComputeBufferID();
    // 12 elements of 4 bytes make 48 bytes, three sets of 16, which start at offsets 0, 16 and 32.
    device().CreateComputeBuffer(args, 12, 4, rwdrawtest::kIndirectArgs);
    // The second set starts at vertex 6. gl_VertexID counts from the first vertex in a non-indexed
    // draw, so its six vertices form quad 1 and only the right half turns green.
    const uint32_t words[12] = {6, 1, 0, 0, 6, 1, 6, 0, 12, 2, 0, 0};
    device().SetComputeBufferData(args, words, sizeof(words));
    const ComputeBufferID shortArgs = device().CreateComputeBufferID();
    // Two words are 8 bytes, half of one argument set, so even offset 0 does not fit.
    device().CreateComputeBuffer(shortArgs, 2, 4, rwdrawtest::kIndirectArgs);

    // The last set that fits starts at 32: from 36 it would end at 52, past the 48 bytes.
    // 0xFFFFFFF0 + 16 wraps to 0 in 32 bits, so a bounds check that adds in 32 bits would let it
    // through.
    const struct
    {
        ComputeBufferID buffer;
        uint32_t offset;
        bool refused;   // with a logged error
        uint32_t left, right;
    } cases[] = {
        {args, 0, false, rwdrawtest::kRed, rwdrawtest::kClear},
        {args, 16, false, rwdrawtest::kClear, rwdrawtest::kGreen},
        {args, 32, false, rwdrawtest::kRed | rwdrawtest::kBlue, rwdrawtest::kGreen | rwdrawtest::kBlue},
        // The four words would run past the end, or sit off the word grid.
        {args, 36, true, rwdrawtest::kClear, rwdrawtest::kClear},
        {args, 2, true, rwdrawtest::kClear, rwdrawtest::kClear},
        {args, 0xFFFFFFF0u, true, rwdrawtest::kClear, rwdrawtest::kClear},
        {shortArgs, 0, true, rwdrawtest::kClear, rwdrawtest::kClear},
        // A buffer the device does not know draws nothing, silently.
        {ComputeBufferID(99999), 0, false, rwdrawtest::kClear, rwdrawtest::kClear},
    };
    for (const auto& c : cases)
    {
        device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        // Opened per case, so a message logged for an earlier offset cannot count for this one.
        LogCapture log;
        glcorecount::Scope calls;
        device().DrawNullGeometryIndirect(kPrimitiveTriangles, c.buffer, c.offset);
        // The unknown buffer is neither refused nor drawn: it expects no message and no GL call.
        const bool drawn = !c.refused && c.buffer != ComputeBufferID(99999);
        EXPECT_EQ(calls.Calls("glDrawArraysIndirect"), drawn ? 1 : 0) << c.offset;
        EXPECT_EQ(log.Contains("DrawNullGeometryIndirect: the arguments at offset"), c.refused) << c.offset;
        EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR)) << c.offset;
        EXPECT_EQ(PixelRaw(1, 4), c.left) << c.offset;
        EXPECT_EQ(PixelRaw(6, 4), c.right) << c.offset;
    }
    // The draw mask is back after the indirect draw's own.
    EXPECT_EQ(state().m_BarrierMask, DeviceStateGLES::kDrawBarrierMask);
    device().DestroyComputeBuffer(args);
    device().DestroyComputeBuffer(shortArgs);
    Destroy(target);
}

// The shader writes the arguments of one 12-vertex instance. Without a command barrier between
// dispatch and draw, GL may still read the zeros the buffer was created with, and both halves
// would stay clear.
TEST_F(GLCoreNullGeometry, IndirectDrawWaitsForArgumentsAComputeShaderWrote)
{
    const char* fill =
        "#version 430\n"
        "layout(local_size_x = 1) in;\n"
        "layout(std430, binding = 0) buffer Args { uint args[]; };\n"
        "void main() { args[0] = 12u; args[1] = 1u; args[2] = 0u; args[3] = 0u; }\n";
    // The source is handed over as bytes with an explicit length, which leaves out the terminating
    // zero.
    ComputeProgramHandle writer = device().CreateComputeProgram(reinterpret_cast<const uint8_t*>(fill), strlen(fill));
    ASSERT_TRUE(writer.IsValid());
    // Zero-filled: drawn before the shader ran, the arguments draw nothing.
    const ComputeBufferID args = device().CreateComputeBufferID();
    device().CreateComputeBuffer(args, 4, 4, rwdrawtest::kIndirectArgs);
    const uint32_t binding = 0;
    const int noCounter = -1;
    // Only the buffer group is used: one buffer at binding 0, matching the shader's Args block,
    // with -1 for no counter. The other groups are empty, with a count of 0 and null arrays.
    device().UpdateComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 1, &args, nullptr, nullptr, &binding,
                                    &noCounter);
    device().DispatchComputeProgram(writer, 1, 1, 1);
    // The dispatch itself issues no command barrier; the recorded time stays 0 until a command
    // that reads its arguments from a buffer needs one.
    EXPECT_EQ(state().m_BarrierTimes[gl::kBarrierCommand], 0u);

    std::unique_ptr<rwdrawtest::Program> program = rwdrawtest::Make(rwdrawtest::kColorFragment);
    RenderSurfaceHandle target = MakeColor(8, 8);
    SetTargets({target}, RenderSurfaceHandle());
    device().SetViewport(RectInt(0, 0, 8, 8));
    device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    rwdrawtest::Use(device(), *program);
    // Opened after the clear and the program change, so the one barrier counted below belongs to
    // the indirect draw.
    glcorecount::Scope calls;
    device().DrawNullGeometryIndirect(kPrimitiveTriangles, args, 0);
    // The shader's write is made visible to the draw command before the draw.
    EXPECT_EQ(calls.Calls("glMemoryBarrier"), 1);
    EXPECT_NE(state().m_BarrierTimes[gl::kBarrierCommand], 0u);
    EXPECT_EQ(PixelRaw(1, 4), rwdrawtest::kRed);
    EXPECT_EQ(PixelRaw(6, 4), rwdrawtest::kGreen);
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
    device().DestroyComputeProgram(writer);
    device().DestroyComputeBuffer(args);
    Destroy(target);
}

// Runs in two halves that depend on their order: the writer draws fill the buffer, the counter and
// the image, then the sampler draws read the image once the random-write targets are cleared.
TEST_F(GLCoreNullGeometry, FragmentProgramWritesRandomWriteTargets)
{
    std::unique_ptr<rwdrawtest::Program> writer = rwdrawtest::Make(rwdrawtest::kWriterFragment);
    ASSERT_TRUE(writer->program->IsSupported());
    ASSERT_EQ(writer->output.params->GetBufferParams().size(), 1u);
    // The buffer parameter must carry the binding of its atomic counter, 0 as in the shader
    // source; the counter checks further down rest on this link.
    ASSERT_EQ(writer->output.params->GetBufferParams()[0].m_CounterBinding, 0);
    std::unique_ptr<rwdrawtest::Program> sampler = rwdrawtest::Make(rwdrawtest::kSamplerFragment);
    ASSERT_TRUE(sampler->program->IsSupported());

    RenderSurfaceHandle marksSurface = MakeColor(8, 8);
    const TextureID marks = marksSurface.object->textureID;
    RenderSurfaceHandle target = MakeColor(8, 8);
    SetTargets({target}, RenderSurfaceHandle());
    device().SetViewport(RectInt(0, 0, 8, 8));
    device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);

    const ComputeBufferID hits = device().CreateComputeBufferID();
    const ComputeBufferID spare = device().CreateComputeBufferID();
    // One uint per pixel of the 8 x 8 target: the shader's index p.y * 8 + p.x runs from 0 to 63.
    device().CreateComputeBuffer(hits, 64, 4, rwdrawtest::kCounterFlag);
    device().CreateComputeBuffer(spare, 4, 4, rwdrawtest::kCounterFlag);
    // Non-zero start values tell a counter that was reset from one that was left alone: hits has
    // to lose its 99, spare has to keep its 7.
    const uint32_t ninetyNine = 99, seven = 7;
    device().FindComputeBuffer(hits)->counter->Upload(0, 4, &ninetyNine);
    device().FindComputeBuffer(spare)->counter->Upload(0, 4, &seven);

    // A slot holds a texture or a buffer: the later one wins.
    device().SetRandomWriteTargetTexture(3, marks);
    device().SetRandomWriteTargetBuffer(3, spare);
    // Setting the buffer must drop the texture from the same slot, or a draw could find both in
    // slot 3.
    EXPECT_FALSE(state().m_RandomWriteTextures[3].IsValid());
    device().SetRandomWriteTargetBuffer(0, hits);
    device().SetRandomWriteTargetTexture(1, marks);
    {
        // Index 8 and a negative index are out of the eight slots.
        LogCapture log;
        device().SetRandomWriteTargetTexture(8, marks);
        device().SetRandomWriteTargetBuffer(8, hits);
        device().SetRandomWriteTargetBuffer(-1, hits);
        EXPECT_TRUE(log.Contains("Random write target index out of bounds"));
        // Slot 3 is the highest one set, and the refused indices must not move this mark.
        EXPECT_EQ(state().m_MaxRandomWriteIndex, 3);
    }

    rwdrawtest::Use(device(), *writer);
    // Both quads together cover the whole target, and triangles sharing an edge do not shade a
    // pixel twice, so each draw runs 64 fragments that count.
    device().DrawNullGeometry(kPrimitiveTriangles, 12, 1);
    glcorecount::Scope second;
    device().DrawNullGeometry(kPrimitiveTriangles, 12, 1);
    // The image in slot 1 is bound for the second draw too, although no target changed since the
    // first.
    EXPECT_EQ(second.Calls("glBindImageTexture"), 1);
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));

    // The counter starts from 0 at every draw: 64 fragments, not 99 + 128.
    EXPECT_EQ(rwdrawtest::ReadCounter(device(), hits), 64u);
    // Slot 3 lies past the program's one buffer: it gets no counter, which keeps its value.
    EXPECT_EQ(rwdrawtest::ReadCounter(device(), spare), 7u);
    // Every value the shader writes is at least 1, so a 0 left here means a missed pixel. Pixel
    // (3, 2) puts 3 * 10 + 2 + 1 = 33 at index 19.
    std::vector<uint32_t> written(64, 0);
    device().GetComputeBufferData(hits, written.data(), written.size() * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(written[y * 8 + x], static_cast<uint32_t>(x * 10 + y + 1)) << x << "," << y;

    // The image has to leave its random-write slot before it is sampled, so that the next draws
    // bind it as a texture only.
    device().ClearRandomWriteTargets();
    // -1 stands for no slot in use, as index 0 is a valid slot.
    EXPECT_EQ(state().m_MaxRandomWriteIndex, -1);
    EXPECT_FALSE(state().m_RandomWriteBuffers[0].IsValid());

    // The next draw samples what the image binding wrote: one texture-fetch
    // barrier with it, none for the draw after; no random-write binding is left.
    glcorecount::Scope sampling;
    rwdrawtest::Use(device(), *sampler, marks);
    device().DrawNullGeometry(kPrimitiveTriangles, 12, 1);
    EXPECT_EQ(sampling.Calls("glMemoryBarrier"), 1);
    EXPECT_EQ(sampling.Calls("glBindImageTexture"), 0);
    EXPECT_EQ(sampling.Calls("glBindBufferBase"), 0);
    // Kept to show below that the second sampling draw leaves the time of the fetch barrier
    // unchanged.
    const uint64_t fetchTime = state().m_BarrierTimes[gl::kBarrierTextureFetch];
    EXPECT_NE(fetchTime, 0u);
    glcorecount::Scope again;
    // Nothing wrote to the image since the last barrier, so naming the same texture again owes no
    // new one.
    rwdrawtest::Use(device(), *sampler, marks);
    device().DrawNullGeometry(kPrimitiveTriangles, 12, 1);
    EXPECT_EQ(again.Calls("glMemoryBarrier"), 0);
    EXPECT_EQ(state().m_BarrierTimes[gl::kBarrierTextureFetch], fetchTime);

    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // Repeats the shader's arithmetic on the CPU: pixel (3, 2) expects 3 / 7 as 109, 2 / 7
            // as 73, 0.25 as 64 and alpha 255.
            const uint8_t expected[4] = {rwdrawtest::Unorm(x / 7.0f), rwdrawtest::Unorm(y / 7.0f), rwdrawtest::Unorm(0.25f), 255};
            EXPECT_EQ(PixelRaw(x, y), PackRGBA(expected)) << x << "," << y;
        }
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
    device().DestroyComputeBuffer(hits);
    device().DestroyComputeBuffer(spare);
    Destroy(target);
    Destroy(marksSurface);
}
