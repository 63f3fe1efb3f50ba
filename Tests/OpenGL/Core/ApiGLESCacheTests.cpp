// The state cache of ApiGLES, counted by the GL shim and checked against GL's own state.
#include <functional>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/DebugGLES.h"
#include "Runtime/OpenGL/Core/DeviceStateGLES.h"
#include "Runtime/OpenGL/Core/PlatformGLES.h"
#include "Runtime/OpenGL/Core/TranslateGLES.h"
#include "Tests/OpenGL/Support/GLCoreApiFixture.h"
#include "Tests/OpenGL/Support/SystemGLHeaders.h"

namespace cachetests
{
    // The smallest pair that links under core 3.30: attribute 0 goes straight to the position and
    // the fragment stage writes a constant, so the program needs no uniforms or textures.
    const char* const kVertexSource = "#version 330 core\nlayout(location = 0) in vec4 p;\nvoid main() { gl_Position = p; }\n";
    const char* const kFragmentSource = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";

    // Compiles both stages, links them and hands back a program the caller has to delete. A
    // program that CheckProgram refuses comes back as 0, which the callers turn into a fatal
    // assertion before they bind anything.
    GLuint MakeProgram(ApiGLES& api)
    {
        GLuint vertex = api.CreateShader(gl::kVertexShaderStage, kVertexSource);
        GLuint fragment = api.CreateShader(gl::kFragmentShaderStage, kFragmentSource);
        GLuint program = api.CreateGraphicsProgram(vertex, 0, 0, 0, fragment);
        api.LinkProgram(program);
        // The shader objects can go once the link is done: GL keeps an attached shader alive until
        // its program lets go of it, and the linked program has its own executable.
        api.DeleteShader(vertex);
        api.DeleteShader(fragment);
        return api.CheckProgram(program) ? program : 0;
    }

    // Asks GL through the raw entry point, past the cache, so the answer is what GL really holds.
    // A query GL rejects writes nothing, and the -1 then fails the comparison instead of passing
    // as a plausible 0.
    GLint Integer(ApiGLES& api, GLenum pname)
    {
        GLint value = -1;
        api.glGetIntegerv(pname, &value);
        return value;
    }

    // The same for one slot of an indexed target, such as uniform buffer slot 5. The plain query
    // would return the general binding of that target and say nothing about the slot.
    GLint IndexedInteger(ApiGLES& api, GLenum pname, GLuint index)
    {
        GLint value = -1;
        api.glGetIntegeri_v(pname, index, &value);
        return value;
    }
}

using namespace cachetests;
using GLCoreCache = GLCoreApiTest;

// Runs each request twice. The first run must issue its GL function exactly once, the second must
// issue nothing at all, and GL's own value must then match. That catches both a cache that forgets
// and one that records a value without sending it.
TEST_F(GLCoreCache, RepeatedRequestsReachGLOnce)
{
    GLuint program = MakeProgram(api());
    ASSERT_NE(program, 0u);
    GLuint texture = api().GenTexture(kTexDim2D);
    GLuint sampler = api().CreateSampler(kTexFilterBilinear, kTexWrapClamp, 0);
    GLuint buffer = api().CreateBuffer(gl::kArrayBuffer, 64, nullptr, GL_STATIC_DRAW);
    GLuint vertexArray = api().CreateVertexArray();
    GLuint framebuffer = api().CreateFramebuffer();
    // One request with its evidence. The lambda captures the test's locals by reference and runs
    // twice, so it must ask for the same thing each time.
    struct Case
    {
        const char* name;
        const char* call;              // the GL function the request issues
        std::function<void()> request;
        GLenum query;                  // GL's binding, read back after the request
        GLint expected;
    };
    // Order matters. Unit 3 is selected before the texture and sampler cases because their queries
    // read the active unit; with the texture case first, BindTexture would already have switched
    // the unit and the "active unit" case would count 0 calls. Requested values differ from the
    // current ones, for example front culling against the reset's back, or else the first run
    // would be dropped too.
    const Case cases[] = {
        {"program", "glUseProgram", [&] { api().BindProgram(program, false); }, GL_CURRENT_PROGRAM, static_cast<GLint>(program)},
        {"active unit", "glActiveTexture", [&] { api().ActiveTextureUnit(3); }, GL_ACTIVE_TEXTURE, GL_TEXTURE3},
        {"texture", "glBindTexture", [&] { api().BindTexture(3, texture, kTexDim2D); }, GL_TEXTURE_BINDING_2D, static_cast<GLint>(texture)},
        {"sampler", "glBindSampler", [&] { api().BindSampler(3, sampler); }, GL_SAMPLER_BINDING, static_cast<GLint>(sampler)},
        {"array buffer", "glBindBuffer", [&] { api().BindArrayBuffer(buffer); }, GL_ARRAY_BUFFER_BINDING, static_cast<GLint>(buffer)},
        {"index buffer", "glBindBuffer", [&] { api().BindElementArrayBuffer(buffer); }, GL_ELEMENT_ARRAY_BUFFER_BINDING, static_cast<GLint>(buffer)},
        {"staging buffer", "glBindBuffer", [&] { api().BindMemoryBuffer(buffer, gl::kPixelUnpackBuffer); }, GL_COPY_WRITE_BUFFER_BINDING,
         static_cast<GLint>(buffer)},
        {"uniform buffer", "glBindBufferBase", [&] { api().BindUniformBuffer(0, buffer); }, GL_UNIFORM_BUFFER_BINDING, static_cast<GLint>(buffer)},
        {"vertex array", "glBindVertexArray", [&] { api().BindVertexArray(vertexArray); }, GL_VERTEX_ARRAY_BINDING, static_cast<GLint>(vertexArray)},
        {"framebuffer", "glBindFramebuffer", [&] { api().BindFramebuffer(gl::kDrawFramebuffer, framebuffer); }, GL_DRAW_FRAMEBUFFER_BINDING,
         static_cast<GLint>(framebuffer)},
        {"capability", "glEnable", [&] { api().Enable(gl::kBlend); }, GL_BLEND, GL_TRUE},
        {"cull mode", "glCullFace", [&] { api().SetCullMode(kCullFront); }, GL_CULL_FACE_MODE, GL_FRONT},
        {"wireframe", "glPolygonMode", [&] { api().SetPolygonMode(true); }, GL_POLYGON_OFFSET_LINE, GL_TRUE},
        {"patch size", "glPatchParameteri", [&] { api().SetPatchVertices(3); }, GL_PATCH_VERTICES, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        glcorecount::Scope first;
        c.request();
        // Counted by name, as a request may bring other calls along: wireframe also turns on
        // polygon-offset lines, which is what its query reads. The repeat below is held to a total
        // of 0 instead.
        EXPECT_EQ(first.Calls(c.call), 1);
        glcorecount::Scope second;
        c.request();
        EXPECT_EQ(second.Calls(), 0);
        // Queried after both counts have been read, so the query itself can't disturb them.
        EXPECT_EQ(Integer(api(), c.query), c.expected);
    }
    EXPECT_EQ(TakeGLError(), 0u);
    api().BindProgram(0, false);
    api().DeleteProgram(program);
    api().DeleteTexture(texture);
    api().DeleteSampler(sampler);
    api().DeleteBuffer(buffer);
    // The context's own vertex array goes back first. Deleting the bound one would drop GL to
    // array 0, on which a core profile can't set up attributes.
    api().BindVertexArray(context().GetDefaultVertexArray());
    api().DeleteVertexArray(vertexArray);
    api().DeleteFramebuffer(framebuffer);
}

// The cache keeps a whole set-up per attribute index and skips a request only when all of it is
// equal. Besides the counts, the test reads attribute 2 back from GL to see that the format was
// translated properly.
TEST_F(GLCoreCache, VertexAttributeRecordsDropEqualSetUps)
{
    GLuint buffer = api().CreateBuffer(gl::kArrayBuffer, 256, nullptr, GL_STATIC_DRAW);
    glcorecount::Scope calls;
    // A colour in the last four bytes of a 16-byte vertex: offset 12 plus 4 bytes ends at the
    // stride of 16. GL should see four normalized unsigned bytes.
    api().EnableVertexArrayAttrib(2, buffer, gl::kVertexArrayAttribNormalized, 4, kChannelFormatColor, 16, reinterpret_cast<void*>(12));
    api().EnableVertexArrayAttrib(2, buffer, gl::kVertexArrayAttribNormalized, 4, kChannelFormatColor, 16, reinterpret_cast<void*>(12));
    EXPECT_EQ(calls.Calls("glEnableVertexAttribArray"), 1);
    EXPECT_EQ(calls.Calls("glVertexAttribPointer"), 1);
    // Another offset is another record.
    api().EnableVertexArrayAttrib(2, buffer, gl::kVertexArrayAttribNormalized, 4, kChannelFormatColor, 16, reinterpret_cast<void*>(16));
    EXPECT_EQ(calls.Calls("glVertexAttribPointer"), 2);
    // The integer kind has an entry point of its own, which leaves the values unconverted for the
    // shader, so it is counted apart from glVertexAttribPointer.
    api().EnableVertexArrayAttrib(3, buffer, gl::kVertexArrayAttribInteger, 1, kChannelFormatUInt32, 16, nullptr);
    EXPECT_EQ(calls.Calls("glVertexAttribIPointer"), 1);

    GLint enabled = 0, normalized = 0, type = 0, size = 0;
    api().glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    api().glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
    api().glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
    api().glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(normalized, 1);
    EXPECT_EQ(type, static_cast<GLint>(GL_UNSIGNED_BYTE));
    EXPECT_EQ(size, 4);

    glcorecount::Scope disable;
    // Only the first call changes the record; the second finds the attribute already off and is
    // dropped.
    api().DisableVertexArrayAttrib(2);
    api().DisableVertexArrayAttrib(2);
    EXPECT_EQ(disable.Calls("glDisableVertexAttribArray"), 1);
    api().glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0);

    // Indices past the attribute cache go straight to GL every time.
    glcorecount::Scope uncached;
    // Index 12 lies beyond the cached records but is still valid in GL, which guarantees at least
    // 16 attributes.
    api().EnableVertexArrayAttrib(12, buffer, gl::kVertexArrayAttribFloat, 2, kChannelFormatFloat, 8, nullptr);
    api().EnableVertexArrayAttrib(12, buffer, gl::kVertexArrayAttribFloat, 2, kChannelFormatFloat, 8, nullptr);
    EXPECT_EQ(uncached.Calls("glVertexAttribPointer"), 2);
    // Attribute 2 is off already, so with 12 and 3 disabled none of the attributes set up here
    // still points into the buffer when it is deleted.
    api().DisableVertexArrayAttrib(12);
    api().DisableVertexArrayAttrib(3);
    EXPECT_EQ(TakeGLError(), 0u);
    api().DeleteBuffer(buffer);
}

// Right after a reset the entries of the program, texture units, array and
// index buffers hold 0, the other single-binding targets kInvalidValue.
TEST_F(GLCoreCache, RequestsRightAfterInvalidate)
{
    // Here the count covers every GL call the request makes, not one named function.
    struct Case
    {
        const char* name;
        std::function<void()> request;
        long calls;
    };
    // A request for 0 is dropped where the entry already holds 0. Where it holds kInvalidValue,
    // which equals no requested name, even 0 has to be sent. The texture case costs one call
    // because the reset leaves unit 0 active: moving to unit 5 reaches GL, while texture 0 there
    // matches its entry.
    const Case cases[] = {
        {"program 0", [&] { api().BindProgram(0, false); }, 0},
        {"texture 0 on unit 5", [&] { api().BindTexture(5, 0, kTexDim2D); }, 1},   // the unit change only
        {"array buffer 0", [&] { api().BindArrayBuffer(0); }, 0},
        {"index buffer 0", [&] { api().BindElementArrayBuffer(0); }, 0},
        {"copy-write buffer 0", [&] { api().BindMemoryBuffer(0, gl::kArrayBuffer); }, 1},
        {"copy-read buffer 0", [&] { api().BindReadBuffer(0); }, 1},
        {"draw-indirect buffer 0", [&] { api().BindDrawIndirectBuffer(0); }, 1},
        {"framebuffer 0", [&] { api().BindFramebuffer(gl::kReadFramebuffer, 0); }, 0},
        {"sampler 0", [&] { api().BindSampler(7, 0); }, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // MakeCurrent resets the cache before each case, so no case sees what the one before it
        // bound. The counter starts afterwards and leaves the reset's own calls out.
        context().MakeCurrent(api(), gles::GetCurrentContextHandle());
        glcorecount::Scope calls;
        c.request();
        EXPECT_EQ(calls.Calls(), c.calls);
    }

    // Where buffer targets are honoured, each of the eight other targets is one call.
    gGraphicsCaps.gles.useRealBufferTargets = true;
    // The loop walks the enum by value and so relies on these targets standing next to each other,
    // from kCopyWriteBuffer up to the single-binding count.
    for (int target = gl::kCopyWriteBuffer; target < gl::kBufferTargetSingleCount; ++target)
    {
        SCOPED_TRACE(target);
        context().MakeCurrent(api(), gles::GetCurrentContextHandle());
        glcorecount::Scope calls;
        api().BindMemoryBuffer(0, static_cast<gl::BufferTarget>(target));
        EXPECT_EQ(calls.Calls("glBindBuffer"), 1);
    }
    EXPECT_EQ(TakeGLError(), 0u);
}

// Disturbs GL through raw entry points, which the cache can't notice, then expects a reset to send
// the full state without comparing first.
TEST_F(GLCoreCache, InvalidateResetsGLWhateverItHeld)
{
    // GL changed behind the layer's back.
    api().glEnable(GL_DEPTH_TEST);
    api().glEnable(GL_SCISSOR_TEST);
    api().glDisable(GL_DITHER);
    api().glDepthFunc(GL_GREATER);
    api().glCullFace(GL_FRONT);
    api().glActiveTexture(GL_TEXTURE4);
    api().glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    api().glStencilMask(3);

    // Expected counts are built from the caps, so they follow the limits of the context. Feature
    // flags add 0 or 1 each: with all of them set, glBindBuffer is expected 2 + 1 + 1 + 1 + 2 + 1
    // = 8 times.
    const GraphicsCaps& caps = gGraphicsCaps;
    const GraphicsCapsGLES& gles = caps.gles;
    // The first round starts from the disturbed state, the second from one that is already reset.
    // Equal counts in both show that the reset doesn't skip values the cache believes are right.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        glcorecount::Scope calls;
        context().MakeCurrent(api(), gles::GetCurrentContextHandle());
        const long units = caps.maxTexImageUnits;
        EXPECT_EQ(units, 32);
        EXPECT_EQ(calls.Calls("glActiveTexture"), units);
        EXPECT_EQ(calls.Calls("glBindTexture"), units);
        EXPECT_EQ(calls.Calls("glBindSampler"), units);
        EXPECT_EQ(calls.Calls("glDisableVertexAttribArray"), gles.maxVertexAttribs);
        // Every slot of the four indexed targets is cleared by its own call, so the total is the
        // sum of their limits.
        EXPECT_EQ(calls.Calls("glBindBufferBase"),
                  gles.maxUniformBufferBindings + gles.maxTransformFeedbackBuffers + gles.maxShaderStorageBufferBindings +
                      gles.maxAtomicCounterBufferBindings);
        // Index and array buffers, then query, draw-indirect, copy-read, copy-write and dispatch-indirect.
        EXPECT_EQ(calls.Calls("glBindBuffer"), 2 + gles.hasQueryBufferObject + gles.hasIndirectParameters + gles.hasDrawIndirect +
                                                   2 * gles.hasCopyBuffer + caps.supportsComputeShaders);
        EXPECT_EQ(calls.Calls("glUseProgram"), 1);
        // One call each for the unpack and pack alignments; the framebuffer pair below is read and
        // draw, and the stencil pairs are front and back.
        EXPECT_EQ(calls.Calls("glPixelStorei"), 2);
        EXPECT_EQ(calls.Calls("glBindFramebuffer"), 2);
        EXPECT_EQ(calls.Calls("glStencilFuncSeparate"), 2);
        EXPECT_EQ(calls.Calls("glStencilOpSeparate"), 2);
        EXPECT_EQ(calls.Calls("glCullFace"), 1);
        EXPECT_EQ(calls.Calls("glFrontFace"), 1);
        EXPECT_EQ(calls.Calls("glPolygonMode"), 1);
        EXPECT_EQ(calls.Calls("glBindVertexArray"), 1);
        // Depth, blend, stencil, polygon-offset fill, scissor, sRGB writes and polygon-offset lines.
        EXPECT_EQ(calls.Calls("glDisable"), 7);
        // Dither, multisampling, seamless cube maps and culling.
        EXPECT_EQ(calls.Calls("glEnable"), 4);
    }

    EXPECT_EQ(api().glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
    EXPECT_EQ(api().glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
    EXPECT_EQ(api().glIsEnabled(GL_DITHER), GL_TRUE);
    EXPECT_EQ(api().glIsEnabled(GL_CULL_FACE), GL_TRUE);
    EXPECT_EQ(api().glIsEnabled(GL_TEXTURE_CUBE_MAP_SEAMLESS), GL_TRUE);
    // Several of these are the reset's own choices and not GL's initial values: GL starts with
    // GL_LESS, counter-clockwise front faces, culling off and alignment 4.
    EXPECT_EQ(Integer(api(), GL_DEPTH_FUNC), static_cast<GLint>(GL_NEVER));
    EXPECT_EQ(Integer(api(), GL_CULL_FACE_MODE), static_cast<GLint>(GL_BACK));
    EXPECT_EQ(Integer(api(), GL_FRONT_FACE), static_cast<GLint>(GL_CW));
    // One activation per unit leaves no spare call for switching back, so the reset has to visit
    // unit 0 last.
    EXPECT_EQ(Integer(api(), GL_ACTIVE_TEXTURE), static_cast<GLint>(GL_TEXTURE0));
    EXPECT_EQ(Integer(api(), GL_UNPACK_ALIGNMENT), 1);
    EXPECT_EQ(Integer(api(), GL_PACK_ALIGNMENT), 1);
    EXPECT_EQ(Integer(api(), GL_STENCIL_WRITEMASK), 255);
    EXPECT_EQ(Integer(api(), GL_BLEND_SRC_RGB), static_cast<GLint>(GL_ONE));
    EXPECT_EQ(Integer(api(), GL_BLEND_DST_ALPHA), static_cast<GLint>(GL_ZERO));
    EXPECT_EQ(Integer(api(), GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(context().GetDefaultVertexArray()));
    EXPECT_NE(context().GetDefaultVertexArray(), 0u);
    EXPECT_TRUE(api().debug.FramebufferBindings());
    EXPECT_TRUE(api().debug.ProgramBinding());
    EXPECT_TRUE(api().debug.SamplerBindings());
    EXPECT_TRUE(api().debug.BufferBindings());
    EXPECT_TRUE(api().debug.CullMode());
    EXPECT_TRUE(api().debug.ActiveTexture());
    EXPECT_EQ(TakeGLError(), 0u);
}

// A reset forgets the stencil state applied last, so the same state object
// with the same reference reaches GL again afterwards.
TEST_F(GLCoreCache, StencilStateAfterInvalidate)
{
    // The fields differ on purpose. Front and back use different functions and operations, and the
    // read mask 0x0F and write mask 0xF0 share no bits, so a swapped side or mask shows in the
    // queries.
    GfxStencilState state;
    state.stencilEnable = 1;
    state.readMask = 0x0F;
    state.writeMask = 0xF0;
    state.stencilFuncFront = 4;    // less or equal
    state.stencilPassOpFront = 2;  // replace
    state.stencilFuncBack = 8;     // always
    state.stencilFailOpBack = 3;   // increment
    {
        glcorecount::Scope calls;
        // Function and operation are sent once per face, while one glStencilMask serves both faces
        // and one glEnable switches the test on.
        api().BindStencilState(&state, 7);
        EXPECT_EQ(calls.Calls("glStencilFuncSeparate"), 2);
        EXPECT_EQ(calls.Calls("glStencilOpSeparate"), 2);
        EXPECT_EQ(calls.Calls("glStencilMask"), 1);
        EXPECT_EQ(calls.Calls("glEnable"), 1);
    }
    // GL's unqualified stencil queries answer for the front face; the GL_STENCIL_BACK ones answer
    // for the back.
    EXPECT_EQ(Integer(api(), GL_STENCIL_FUNC), static_cast<GLint>(GL_LEQUAL));
    EXPECT_EQ(Integer(api(), GL_STENCIL_REF), 7);
    EXPECT_EQ(Integer(api(), GL_STENCIL_VALUE_MASK), 0x0F);
    EXPECT_EQ(Integer(api(), GL_STENCIL_PASS_DEPTH_PASS), static_cast<GLint>(GL_REPLACE));
    EXPECT_EQ(Integer(api(), GL_STENCIL_BACK_FUNC), static_cast<GLint>(GL_ALWAYS));
    EXPECT_EQ(Integer(api(), GL_STENCIL_BACK_FAIL), static_cast<GLint>(GL_INCR));
    EXPECT_EQ(Integer(api(), GL_STENCIL_WRITEMASK), 0xF0);
    EXPECT_TRUE(api().IsEnabled(gl::kStencilTest));

    glcorecount::Scope same;
    api().BindStencilState(&state, 7);
    EXPECT_EQ(same.Calls(), 0);
    // The reference is an argument of the function call, so a change from 7 to 8 alone sends both
    // faces again.
    api().BindStencilState(&state, 8);
    EXPECT_EQ(same.Calls("glStencilFuncSeparate"), 2);

    context().MakeCurrent(api(), gles::GetCurrentContextHandle());
    // The reset has put GL's reference back to 0. If the cache still remembered this state with 8,
    // the next bind would be dropped and GL would go on testing against 0.
    EXPECT_EQ(Integer(api(), GL_STENCIL_REF), 0);
    glcorecount::Scope again;
    api().BindStencilState(&state, 8);
    EXPECT_EQ(again.Calls("glStencilFuncSeparate"), 2);
    EXPECT_EQ(Integer(api(), GL_STENCIL_REF), 8);
    EXPECT_EQ(api().glIsEnabled(GL_STENCIL_TEST), GL_TRUE);

    // Without two-sided stencil the front-face fields go to the one-sided calls.
    gGraphicsCaps.hasTwoSidedStencil = false;
    // The copy has equal fields but is not the object applied last, so the bind isn't dropped even
    // though the reference is still 8.
    GfxStencilState other = state;
    glcorecount::Scope oneSided;
    api().BindStencilState(&other, 8);
    EXPECT_EQ(oneSided.Calls("glStencilFunc"), 1);
    EXPECT_EQ(oneSided.Calls("glStencilOp"), 1);
    EXPECT_EQ(oneSided.Calls("glStencilFuncSeparate"), 0);
    api().BindStencilState(nullptr, 0);
    EXPECT_EQ(TakeGLError(), 0u);
}

// Until the first reset nothing in the cache is trusted.
TEST_F(GLCoreCache, UntrustedCacheBeforeTheFirstInvalidate)
{
    // A second API object on the same GL context. It gets its entry points and translation tables
    // but no MakeCurrent, so its cache stays invalid throughout the test.
    ApiGLES fresh;
    EXPECT_FALSE(fresh.IsCacheValid());
    fresh.Load(kGfxLevelCore45);
    fresh.translate.Init(gGraphicsCaps, kGfxLevelCore45);
    GLuint buffer = 0;
    fresh.glGenBuffers(1, &buffer);
    glcorecount::Scope calls;
    // While the cache is invalid an equal entry is no reason to skip, so both identical requests
    // reach GL.
    fresh.BindArrayBuffer(buffer);
    fresh.BindArrayBuffer(buffer);
    EXPECT_EQ(calls.Calls("glBindBuffer"), 2);
    fresh.Enable(gl::kBlend);
    fresh.Enable(gl::kBlend);
    EXPECT_EQ(calls.Calls("glEnable"), 2);
    // Framebuffer bindings compare with the cache whatever its state: 0 is what it holds.
    fresh.BindFramebuffer(gl::kDrawFramebuffer, 0);
    EXPECT_EQ(calls.Calls("glBindFramebuffer"), 0);
    // The fixture's own cache knows nothing of what this object did to the shared context.
    // Unbinding the buffer and turning blending off again keeps GL in step with it.
    fresh.BindArrayBuffer(0);
    fresh.glDeleteBuffers(1, &buffer);
    fresh.Disable(gl::kBlend);
    // A fresh object is no reason to lose the device's API.
    EXPECT_EQ(gGL, &api());
}

// With a single framebuffer target GL binds reading and drawing together, so a request for either
// must update both cache entries. Once the two targets are separate, each entry moves alone.
TEST_F(GLCoreCache, OneFramebufferTargetBindsBothEntries)
{
    GLuint framebuffer = api().CreateFramebuffer();
    gGraphicsCaps.gles.hasReadDrawFramebuffers = false;
    // The translation has to be initialised again after the cap changes, since the target is
    // settled there; the same pair of steps undoes it further down.
    api().translate.InitFramebufferTarget(gGraphicsCaps, kGfxLevelCore45);
    api().BindFramebuffer(gl::kDrawFramebuffer, framebuffer);
    EXPECT_EQ(api().GetFramebufferBinding(gl::kReadFramebuffer), framebuffer);
    EXPECT_EQ(Integer(api(), GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(framebuffer));
    api().BindFramebuffer(gl::kReadFramebuffer, 0);
    EXPECT_EQ(api().GetFramebufferBinding(gl::kDrawFramebuffer), 0u);
    EXPECT_EQ(Integer(api(), GL_DRAW_FRAMEBUFFER_BINDING), 0);

    gGraphicsCaps.gles.hasReadDrawFramebuffers = true;
    api().translate.InitFramebufferTarget(gGraphicsCaps, kGfxLevelCore45);
    api().BindFramebuffer(gl::kReadFramebuffer, framebuffer);
    EXPECT_EQ(api().GetFramebufferBinding(gl::kDrawFramebuffer), 0u);
    EXPECT_EQ(Integer(api(), GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(framebuffer));
    // 2 is past the read and draw targets and is answered with kInvalidValue.
    EXPECT_EQ(api().GetFramebufferBinding(static_cast<gl::FramebufferTarget>(2)), ApiGLES::kInvalidValue);
    // Deleting takes the variable by reference and overwrites it with kInvalidValue, so the caller
    // keeps no stale name, and the read entry falls back to 0 as GL's binding does.
    api().DeleteFramebuffer(framebuffer);
    EXPECT_EQ(framebuffer, ApiGLES::kInvalidValue);
    EXPECT_EQ(api().GetFramebufferBinding(gl::kReadFramebuffer), 0u);
    EXPECT_EQ(TakeGLError(), 0u);
}

// GL drops a deleted buffer from the current context's bindings by itself, so the cache has to
// clear every entry that held the name. Here that is uniform slot 5, the array target and the
// copy-read target.
TEST_F(GLCoreCache, DeletedBuffersLeaveNoBinding)
{
    GLuint buffer = api().CreateBuffer(gl::kUniformBuffer, 256, nullptr, GL_DYNAMIC_DRAW);
    api().BindUniformBuffer(5, buffer);
    api().BindArrayBuffer(buffer);
    api().BindReadBuffer(buffer);
    const GLuint name = buffer;
    api().DeleteBuffer(buffer);
    EXPECT_EQ(buffer, ApiGLES::kInvalidValue);
    EXPECT_EQ(IndexedInteger(api(), GL_UNIFORM_BUFFER_BINDING, 5), 0);
    EXPECT_EQ(Integer(api(), GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(Integer(api(), GL_COPY_READ_BUFFER_BINDING), 0);
    // Indexed uniform slots live in the same table as the single targets, starting at
    // kUniformBufferSlot.
    EXPECT_EQ(api().GetBufferBinding(ApiGLES::kUniformBufferSlot + 5), 0u);

    // GL hands the name out again: binding the new buffer must reach GL.
    GLuint again = api().CreateBuffer(gl::kUniformBuffer, 256, nullptr, GL_DYNAMIC_DRAW);
    glcorecount::Scope calls;
    // If an entry had kept the old name and GL reused it, these binds would look redundant and be
    // dropped while GL has 0 bound. One call for each proves the entries were cleared.
    api().BindArrayBuffer(again);
    api().BindUniformBuffer(5, again);
    EXPECT_EQ(calls.Calls("glBindBuffer"), 1);
    EXPECT_EQ(calls.Calls("glBindBufferBase"), 1);
    EXPECT_EQ(IndexedInteger(api(), GL_UNIFORM_BUFFER_BINDING, 5), static_cast<GLint>(again));
    (void)name;
    api().DeleteBuffer(again);

    // 0 and kInvalidValue are not deleted.
    GLuint none = 0;
    GLuint invalid = ApiGLES::kInvalidValue;
    glcorecount::Scope ignored;
    api().DeleteBuffer(none);
    api().DeleteBuffer(invalid);
    api().DeleteTexture(none);
    api().DeleteProgram(invalid);
    EXPECT_EQ(ignored.Calls(), 0);
    EXPECT_EQ(TakeGLError(), 0u);
}

// The texture sits on units 0 and 3 while unit 1 is active. Deleting it must clear both entries
// and still leave unit 1 active, in the cache as well as in GL.
TEST_F(GLCoreCache, DeletedTexturesAndSamplersLeaveNoBinding)
{
    GLuint texture = api().GenTexture(kTexDim2D);
    api().BindTexture(0, texture, kTexDim2D);
    api().BindTexture(3, texture, kTexDim2D);
    api().ActiveTextureUnit(1);
    api().DeleteTexture(texture);
    EXPECT_EQ(api().GetActiveTextureUnit(), 1);
    EXPECT_EQ(Integer(api(), GL_ACTIVE_TEXTURE), static_cast<GLint>(GL_TEXTURE1));
    EXPECT_EQ(api().GetTextureBinding(0), 0u);
    EXPECT_EQ(api().GetTextureBinding(3), 0u);
    for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE3})
    {
        // Switches units behind the cache, because the query reads the active unit only.
        api().glActiveTexture(unit);
        EXPECT_EQ(Integer(api(), GL_TEXTURE_BINDING_2D), 0);
    }
    // Puts GL back on unit 1, where the cache believes it is. Otherwise a later bind for unit 1
    // would skip the switch and land on unit 3.
    api().glActiveTexture(GL_TEXTURE1);

    GLuint sampler = api().CreateSampler(kTexFilterNearest, kTexWrapRepeat, 0);
    api().BindSampler(2, sampler);
    api().DeleteSampler(sampler);
    EXPECT_EQ(sampler, ApiGLES::kInvalidValue);
    GLuint next = api().CreateSampler(kTexFilterNearest, kTexWrapRepeat, 0);
    glcorecount::Scope calls;
    // The new sampler may get the name just freed; the bind reaches GL only if the deletion
    // cleared the entry for unit 2.
    api().BindSampler(2, next);
    EXPECT_EQ(calls.Calls("glBindSampler"), 1);
    api().DeleteSampler(next);
    EXPECT_EQ(TakeGLError(), 0u);
}

// GL merely flags a program for deletion while it is in use. DeleteProgram therefore switches to
// program 0, with exactly one glUseProgram, and the cache follows.
TEST_F(GLCoreCache, DeletingTheCurrentProgramUnbindsIt)
{
    GLuint program = MakeProgram(api());
    ASSERT_NE(program, 0u);
    api().BindProgram(program, true);
    glcorecount::Scope calls;
    api().DeleteProgram(program);
    EXPECT_EQ(calls.Calls("glUseProgram"), 1);
    EXPECT_EQ(api().GetCurrentProgram(), 0u);
    EXPECT_EQ(Integer(api(), GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(program, ApiGLES::kInvalidValue);
}

TEST_F(GLCoreCache, IndexBufferChangesMarkTheMatricesDirty)
{
    DeviceStateGLES state;
    // The API reaches the device state through this global, so the test installs a local one to
    // watch its dirty flags.
    g_DeviceStateGLES = &state;
    GLuint buffer = api().CreateBuffer(gl::kElementArrayBuffer, 64, nullptr, GL_STATIC_DRAW);
    // Cleared after the buffer is created, so that the flags seen next come from the bind alone.
    state.m_TransformDirty = 0;
    api().BindElementArrayBuffer(buffer);
    EXPECT_EQ(state.m_TransformDirty, static_cast<uint32_t>(kTransformDirtyAll));
    state.m_TransformDirty = 0;
    // Neither a repeated index buffer nor a change of the array buffer may mark anything.
    api().BindElementArrayBuffer(buffer);
    api().BindArrayBuffer(buffer);
    EXPECT_EQ(state.m_TransformDirty, 0u);
    // Deleting the bound index buffer changes that binding to 0, which counts as a change like any
    // other.
    api().DeleteBuffer(buffer);
    EXPECT_EQ(state.m_TransformDirty, static_cast<uint32_t>(kTransformDirtyAll));
    // The local state ends with this test, so the global must not go on pointing at it.
    g_DeviceStateGLES = nullptr;
}

// IsEnabled answers from the cache and never asks GL, so a raw glDisable goes unnoticed and the
// following Enable is dropped. Code that changes capabilities directly has to reset the cache or
// restore the value itself.
TEST_F(GLCoreCache, CapabilitiesAreAnsweredFromTheCache)
{
    api().Enable(gl::kBlend);
    api().glDisable(GL_BLEND);   // behind the layer's back
    EXPECT_TRUE(api().IsEnabled(gl::kBlend));
    glcorecount::Scope calls;
    api().Enable(gl::kBlend);
    EXPECT_EQ(calls.Calls(), 0);
    // Values outside the enum are tolerated: 40 reads as disabled, and enabling -1 makes no GL
    // call.
    EXPECT_FALSE(api().IsEnabled(static_cast<gl::EnabledCap>(40)));
    api().Enable(static_cast<gl::EnabledCap>(-1));
    EXPECT_EQ(calls.Calls(), 0);
    // Blending is on in the cache and off in GL at this point, and Verify is still expected to
    // hold, so it can't be relied on to find a capability that has drifted.
    EXPECT_TRUE(api().Verify());
}
