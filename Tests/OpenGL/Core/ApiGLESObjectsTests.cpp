// The object wrappers of ApiGLES on Mesa: shaders and programs, framebuffers,
// blits, textures, buffers, draws and clears, checked by what GL reads back.
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/PlatformGLES.h"
#include "Runtime/OpenGL/Core/TranslateGLES.h"
#include "Tests/OpenGL/Support/GLCoreApiFixture.h"
#include "Tests/OpenGL/Support/SystemGLHeaders.h"
#include "Tests/Support/LogCapture.h"

namespace objecttests
{
    // These casts pin format numbers the tests rely on: 4 must come out as GL_RGBA8 in
    // TexturesUploadAndReadBack, and 10 must give compressed storage.
    const TextureFormat kRGBA32 = static_cast<TextureFormat>(4);
    const TextureFormat kDXT1 = static_cast<TextureFormat>(10);
    // A format with no GL equivalent: creating or uploading with it must issue no GL call at all,
    // which TextureRequestsWithoutAGLFormatDoNothing counts.
    const TextureFormat kCrunchedDXT1 = static_cast<TextureFormat>(28);

    // Attribute 0 is passed through as a clip-space position, so vertex data can be chosen
    // directly by what part of the -1 to 1 square it covers.
    const char* const kPassVertex = "#version 330 core\nlayout(location = 0) in vec2 p;\nvoid main() { gl_Position = vec4(p, 0.0, 1.0); }\n";
    // Every covered pixel becomes opaque white, so a drawn pixel reads back as 0xFFFFFFFF through
    // PixelAt.
    const char* const kWhiteFragment = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";

    // Returns a linked program the caller must delete, or 0 when a stage or the link fails.
    // CheckShader and CheckProgram take the handle by reference and turn a failed one into
    // kInvalidValue, which is why failure is mapped to a plain 0 here.
    GLuint BuildProgram(ApiGLES& api, const char* vertexSource, const char* fragmentSource)
    {
        GLuint vertex = api.CreateShader(gl::kVertexShaderStage, vertexSource);
        GLuint fragment = api.CreateShader(gl::kFragmentShaderStage, fragmentSource);
        if (!api.CheckShader(vertex) || !api.CheckShader(fragment))
            return 0;
        GLuint program = api.CreateGraphicsProgram(vertex, 0, 0, 0, fragment);
        api.LinkProgram(program);
        // The stages can go once the link is done: GL keeps an attached shader alive until its
        // program lets go of it, and the linked program no longer needs the source objects.
        api.DeleteShader(vertex);
        api.DeleteShader(fragment);
        return api.CheckProgram(program) ? program : 0;
    }

    // An RGBA8 colour texture in a framebuffer of its own.
    struct Target
    {
        GLuint texture = 0;
        GLuint framebuffer = 0;
    };

    // Makes one mip level with one sample and attaches it as colour 0. The caller owns both
    // objects and hands them back through DestroyTarget. Completeness is not asserted here;
    // CreateFramebuffer reports a failure as kInvalidValue.
    Target MakeTarget(ApiGLES& api, int width, int height)
    {
        Target target;
        target.texture = api.CreateTexture(kTexDim2D, 1, kRGBA32, false, 1, width, height, 1, false);
        const AttachmentDescGLES color = {GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0, 1};
        target.framebuffer = api.CreateFramebuffer(1, &color);
        return target;
    }

    // The framebuffer goes first, so the texture is no longer attached to anything when it is
    // deleted and its storage can be released at once.
    void DestroyTarget(ApiGLES& api, Target& target)
    {
        api.DeleteFramebuffer(target.framebuffer);
        api.DeleteTexture(target.texture);
    }

    // Leaves the framebuffer bound for drawing, and callers use that: BaseVertexSelectsTheVertices
    // draws into the target without binding it again. The depth and stencil values passed on have
    // no effect, since the mask holds colour only.
    void ClearTo(ApiGLES& api, GLuint framebuffer, const ColorRGBAf& color)
    {
        api.BindFramebuffer(gl::kDrawFramebuffer, framebuffer);
        api.Clear(GL_COLOR_BUFFER_BIT, color, 1.0f, 0);
    }

    // One pixel of a framebuffer as 0xRRGGBBAA.
    uint32_t PixelAt(ApiGLES& api, GLuint framebuffer, int x, int y)
    {
        // glReadPixels reads from the read framebuffer, so it is bound here and stays bound
        // afterwards. Tests that check the bindings must do so before calling this.
        api.BindFramebuffer(gl::kReadFramebuffer, framebuffer);
        uint8_t rgba[4] = {};
        api.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        // Shifting the bytes into place keeps the result independent of the machine's byte order.
        // Opaque green is read as 0, 255, 0, 255 and gives 0x00FF00FF.
        return (uint32_t(rgba[0]) << 24) | (uint32_t(rgba[1]) << 16) | (uint32_t(rgba[2]) << 8) | rgba[3];
    }

    GLint TextureLevelInteger(ApiGLES& api, GLuint texture, int level, GLenum pname)
    {
        // GL leaves the output untouched when a query fails, so -1 makes a failed query show up as
        // a mismatch. Asking by name leaves the texture bindings under test undisturbed.
        GLint value = -1;
        api.glGetTextureLevelParameteriv(texture, level, pname, &value);
        return value;
    }

    GLint TextureInteger(ApiGLES& api, GLuint texture, GLenum pname)
    {
        // Starts at -1 for the same reason as in TextureLevelInteger: 0 is a real answer, for
        // example for GL_TEXTURE_IMMUTABLE_FORMAT.
        GLint value = -1;
        api.glGetTextureParameteriv(texture, pname, &value);
        return value;
    }
}

using namespace objecttests;
using GLCoreObjects = GLCoreApiTest;

// Follows a shader handle through success, deletion and compile failure, then checks the order of
// the pieces in the failure report: header, source, failure line, stage title, and last the
// driver's error text.
TEST_F(GLCoreObjects, ShaderCompileFailureReport)
{
    LogCapture log;
    GLuint good = api().CreateShader(gl::kVertexShaderStage, kPassVertex);
    EXPECT_TRUE(api().CheckShader(good));
    EXPECT_NE(good, ApiGLES::kInvalidValue);
    api().DeleteShader(good);
    // DeleteShader resets the caller's variable, so a deleted handle cannot be mistaken for a live
    // one.
    EXPECT_EQ(good, ApiGLES::kInvalidValue);

    GLuint bad = api().CreateShader(gl::kFragmentShaderStage, "#version 330 core\nvoid main() { this is not glsl; }\n");
    EXPECT_FALSE(api().CheckShader(bad));
    EXPECT_EQ(bad, ApiGLES::kInvalidValue);
    const std::string& console = log.Console();
    const size_t header = console.find("-------- Shader compilation failed\n");
    const size_t source = console.find("void main() { this is not glsl; }");
    const size_t failed = console.find("-------- failed compiling:\n");
    const size_t title = console.find("fragment evaluation shader");
    const size_t error = console.find("-------- GLSL error:\n\n");
    // A piece missing from the middle of the report gives npos, the largest size_t, which then
    // fails the comparison with the piece after it. Only the header needs its own check, because
    // npos there would fail with a less telling message.
    ASSERT_NE(header, std::string::npos) << console;
    EXPECT_LT(header, source);
    EXPECT_LT(source, failed);
    EXPECT_LT(failed, title);
    EXPECT_LT(title, error);
    // The search starts 20 characters in, past the word "error" inside the heading itself, which
    // ends at offset 18. The match therefore has to come from the text after the heading.
    EXPECT_NE(console.find("error", error + 20), std::string::npos);
    // A null source is an empty shader, not a crash.
    GLuint empty = api().CreateShader(gl::kVertexShaderStage, nullptr);
    EXPECT_FALSE(api().CheckShader(empty));
    // An unknown stage yields 0 rather than kInvalidValue: no shader object is made, so there is
    // nothing to check or delete.
    EXPECT_EQ(api().CreateShader(static_cast<gl::ShaderStage>(9), "x"), 0u);
}

// Covers a good program, one that compiles but does not link, and one with no usable stage. The
// broken program is bound before it is checked, to show that a failed link does not stay recorded
// as the current program.
TEST_F(GLCoreObjects, ProgramLinkFailureReport)
{
    LogCapture log;
    GLuint program = BuildProgram(api(), kPassVertex, kWhiteFragment);
    EXPECT_NE(program, 0u);
    api().DeleteProgram(program);

    // The fragment stage compiles but has no main: only the link fails.
    GLuint vertex = api().CreateShader(gl::kVertexShaderStage, kPassVertex);
    GLuint fragment = api().CreateShader(gl::kFragmentShaderStage, "#version 330 core\nout vec4 c;\nvoid helper() { c = vec4(1.0); }\n");
    EXPECT_TRUE(api().CheckShader(fragment));
    GLuint broken = api().CreateGraphicsProgram(vertex, 0, 0, 0, fragment);
    api().LinkProgram(broken);
    // Binding comes before CheckProgram on purpose. GL rejects the program with an error that is
    // taken on the next line, and GetCurrentProgram must still answer 0 once the check has failed.
    api().BindProgram(broken, false);
    EXPECT_EQ(TakeGLError(), GLenum(GL_INVALID_OPERATION));  // GL refuses to use an unlinked program
    EXPECT_FALSE(api().CheckProgram(broken));
    EXPECT_EQ(broken, ApiGLES::kInvalidValue);
    EXPECT_EQ(api().GetCurrentProgram(), 0u);
    ASSERT_FALSE(log.Errors().empty());
    // rfind with start position 0 can match only at the beginning, so this tests that the last
    // error starts with the prefix, whatever the driver wrote after it.
    EXPECT_EQ(log.Errors().back().rfind("-------- GLSL link error: ", 0), 0u) << log.Errors().back();
    api().DeleteShader(vertex);
    api().DeleteShader(fragment);
    // A failed stage (kInvalidValue) is left out of a program like an absent one.
    glcorecount::Scope calls;
    // The first stage is kInvalidValue and the rest are 0; both count as absent, so nothing is
    // attached and GL raises no error.
    GLuint partial = api().CreateGraphicsProgram(ApiGLES::kInvalidValue, 0, 0, 0, 0);
    EXPECT_EQ(calls.Calls("glAttachShader"), 0);
    api().DeleteProgram(partial);
    EXPECT_EQ(TakeGLError(), 0u);
}

// Runs the same checks with named access (2) and with bind-to-edit (0). Creation must give a
// complete framebuffer, or log the reason and return kInvalidValue, and in both cases leave the
// draw binding as it found it.
TEST_F(GLCoreObjects, FramebuffersCompleteAndIncomplete)
{
    for (int dsa : {2, 0})
    {
        SCOPED_TRACE(dsa);
        // The wrappers read this capability when called, so writing it between iterations switches
        // the path without restarting the device.
        gGraphicsCaps.gles.directStateAccess = dsa;
        LogCapture log;
        GLuint color = api().CreateTexture(kTexDim2D, 1, kRGBA32, false, 1, 16, 16, 1, false);
        GLuint depth = api().CreateRenderbuffer(1, GL_DEPTH24_STENCIL8, 16, 16);
        const AttachmentDescGLES attachments[2] = {{GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0, 1},
                                                   {GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth, 0, 1}};
        // A separate framebuffer is bound beforehand so that the restored binding is a nonzero
        // name. With 0 bound, a path that merely unbinds at the end would pass too.
        GLuint previous = api().CreateFramebuffer();
        api().BindFramebuffer(gl::kDrawFramebuffer, previous);
        GLuint framebuffer = api().CreateFramebuffer(2, attachments);
        ASSERT_NE(framebuffer, ApiGLES::kInvalidValue);
        EXPECT_EQ(api().GetFramebufferBinding(gl::kDrawFramebuffer), previous);
        EXPECT_EQ(api().glCheckNamedFramebufferStatus(framebuffer, GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        GLint drawBuffer = 0;
        // The draw buffer is state of the framebuffer, so the new one has to be bound to query it.
        // Putting the previous one back afterwards keeps the later binding check meaningful.
        api().BindFramebuffer(gl::kDrawFramebuffer, framebuffer);
        api().glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffer);
        api().BindFramebuffer(gl::kDrawFramebuffer, previous);
        EXPECT_EQ(drawBuffer, static_cast<GLint>(GL_COLOR_ATTACHMENT0));
        EXPECT_TRUE(log.Errors().empty());

        // No attachment at all.
        EXPECT_EQ(api().CreateFramebuffer(0, nullptr), ApiGLES::kInvalidValue);
        // The log keeps collecting within an iteration: one error after the empty request, two
        // after the texture without storage. The capture is created inside the loop, so each path
        // starts again from none.
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(log.Errors()[0], "OPENGL ERROR, framebuffer fail: INCOMPLETE_MISSING_ATTACHMENT\nDetailed description:");
        // A texture without storage: the report names the attachment.
        GLuint empty = api().GenTexture(kTexDim2D);
        // A generated name becomes a texture object when first bound.
        api().BindTexture(empty, kTexDim2D);
        const AttachmentDescGLES broken = {GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, empty, 0, 1};
        EXPECT_EQ(api().CreateFramebuffer(1, &broken), ApiGLES::kInvalidValue);
        ASSERT_EQ(log.Errors().size(), 2u);
        EXPECT_EQ(log.Errors()[1], "OPENGL ERROR, framebuffer fail: INCOMPLETE_ATTACHMENT\nDetailed description:\nGL_COLOR_ATTACHMENT0 Type:GL_TEXTURE Value:" +
                                       std::to_string(empty));
        EXPECT_EQ(api().GetFramebufferBinding(gl::kDrawFramebuffer), previous);

        // Nothing stays bound while the framebuffers are deleted, so the next iteration starts
        // from the default one.
        api().BindFramebuffer(gl::kDrawFramebuffer, 0);
        api().DeleteFramebuffer(framebuffer);
        api().DeleteFramebuffer(previous);
        api().DeleteTexture(empty);
        api().DeleteTexture(color);
        api().DeleteRenderbuffer(depth);
        EXPECT_EQ(depth, ApiGLES::kInvalidValue);
        EXPECT_EQ(TakeGLError(), 0u);
    }
}

// All three access paths must allocate the requested format and sample count and leave no
// renderbuffer bound.
TEST_F(GLCoreObjects, RenderbuffersTakeTheirSamples)
{
    for (int dsa : {2, 1, 0})
    {
        SCOPED_TRACE(dsa);
        gGraphicsCaps.gles.directStateAccess = dsa;
        GLuint renderbuffer = api().CreateRenderbuffer(4, GL_RGBA8, 8, 8);
        // The binding starts at -1 because the expected answer is 0; a failed query would
        // otherwise look like a pass.
        GLint samples = 0, format = 0, bound = -1;
        api().glGetNamedRenderbufferParameteriv(renderbuffer, GL_RENDERBUFFER_SAMPLES, &samples);
        api().glGetNamedRenderbufferParameteriv(renderbuffer, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
        api().glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
        EXPECT_EQ(samples, 4);
        EXPECT_EQ(format, static_cast<GLint>(GL_RGBA8));
        EXPECT_EQ(bound, 0);
        api().DeleteRenderbuffer(renderbuffer);
        EXPECT_EQ(TakeGLError(), 0u);
    }
}

// Blits a green source onto a blue destination for each mix of access path, sample count and
// scaling. GL does not let an ordinary multisample blit change size, so a scaled resolve needs
// either the scaled-blit capability or a stop in the intermediate framebuffer.
TEST_F(GLCoreObjects, BlitsCopyResolveAndScale)
{
    struct Case
    {
        const char* name;
        int dsa;
        // Becomes hasScaledMultisampleBlit, which decides whether a multisampled source may be
        // resolved and stretched in a single blit.
        bool scaledResolve;
        int samples;
        int srcSize;
        int dstSize;
    };
    // In the two-step rows, 4 samples at 8x8 are first resolved to the 8x8 single-sample
    // intermediate and then stretched to 16x16. The one-step row has the same sizes but may go
    // straight to the destination.
    const Case cases[] = {
        {"copy", 2, false, 1, 16, 16},         {"copy bound", 0, false, 1, 16, 16},
        {"scaled", 2, false, 1, 8, 16},        {"scaled bound", 0, false, 1, 8, 16},
        {"resolve", 2, false, 4, 16, 16},      {"scaled resolve in two steps", 2, false, 4, 8, 16},
        {"two steps bound", 0, false, 4, 8, 16}, {"scaled resolve in one step", 2, true, 4, 8, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gGraphicsCaps.gles.directStateAccess = c.dsa;
        gGraphicsCaps.gles.hasScaledMultisampleBlit = c.scaledResolve;
        GLuint colorbuffer = api().CreateRenderbuffer(c.samples, GL_RGBA8, c.srcSize, c.srcSize);
        const AttachmentDescGLES attachment = {GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorbuffer, 0, c.samples};
        GLuint source = api().CreateFramebuffer(1, &attachment);
        // Has the source's size, not the destination's, so the resolve into it is one to one. It
        // is made and passed in every case, including those that need no second step.
        Target intermediate = MakeTarget(api(), c.srcSize, c.srcSize);
        Target destination = MakeTarget(api(), c.dstSize, c.dstSize);
        ClearTo(api(), source, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
        // Blue differs from the source's green, so a pixel the blit missed is recognisable.
        ClearTo(api(), destination.framebuffer, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
        // Both bindings are recorded just before the blit and compared right after it, ahead of
        // PixelAt, which rebinds the read framebuffer.
        const GLuint draw = api().GetFramebufferBinding(gl::kDrawFramebuffer);
        const GLuint read = api().GetFramebufferBinding(gl::kReadFramebuffer);

        api().BlitFramebuffer(source, gl::kReadColor0, destination.framebuffer, intermediate.framebuffer, 0, 0, c.srcSize, c.srcSize, 0, 0,
                              c.dstSize, c.dstSize, gl::kMaskColor);
        EXPECT_EQ(TakeGLError(), 0u);
        EXPECT_EQ(api().GetFramebufferBinding(gl::kDrawFramebuffer), draw);
        EXPECT_EQ(api().GetFramebufferBinding(gl::kReadFramebuffer), read);
        EXPECT_EQ(PixelAt(api(), destination.framebuffer, c.dstSize / 2, c.dstSize / 2), 0x00FF00FFu);
        // The far corner proves the scaling. An unscaled copy of 8x8 into 16x16 would fill only
        // pixels 0 to 7, leaving both the sampled pixel 8 and pixel 15 blue.
        EXPECT_EQ(PixelAt(api(), destination.framebuffer, c.dstSize - 1, c.dstSize - 1), 0x00FF00FFu);

        api().DeleteFramebuffer(source);
        api().DeleteRenderbuffer(colorbuffer);
        DestroyTarget(api(), intermediate);
        DestroyTarget(api(), destination);
    }
}

// Counts GL calls around the short form of BlitFramebuffer, which takes one size for both sides
// and no intermediate. The bound path is used throughout, since there the read buffer is set on
// the bound framebuffer and has to be put back.
TEST_F(GLCoreObjects, BlitsKeepTheReadBufferAndSwitchSRGBOffForColour)
{
    gGraphicsCaps.gles.directStateAccess = 0;
    Target source = MakeTarget(api(), 4, 4);
    Target destination = MakeTarget(api(), 4, 4);
    ClearTo(api(), source.framebuffer, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    {
        glcorecount::Scope calls;
        // kReadKeep uses whatever read buffer the source already has, so no glReadBuffer may be
        // issued, neither to set nor to restore.
        api().BlitFramebuffer(source.framebuffer, gl::kReadKeep, destination.framebuffer, 4, 4, gl::kMaskColor);
        EXPECT_EQ(calls.Calls("glReadBuffer"), 0);
        EXPECT_EQ(calls.Calls("glBlitFramebuffer"), 1);
    }
    EXPECT_EQ(PixelAt(api(), destination.framebuffer, 1, 1), 0xFF0000FFu);

    // Colour is copied as stored: sRGB conversion is off for the blit and back on after.
    api().Enable(gl::kFramebufferSRGB);
    {
        glcorecount::Scope calls;
        api().BlitFramebuffer(source.framebuffer, gl::kReadColor0, destination.framebuffer, 4, 4, gl::kMaskColor);
        EXPECT_EQ(calls.Calls("glDisable"), 1);
        EXPECT_EQ(calls.Calls("glEnable"), 1);
        EXPECT_EQ(calls.Calls("glReadBuffer"), 2);   // set, then restored
    }
    // Asks both the wrapper and the driver: if the blit switched the state behind the wrapper's
    // back, the two would disagree and later Enable calls could be wrongly skipped.
    EXPECT_TRUE(api().IsEnabled(gl::kFramebufferSRGB));
    EXPECT_EQ(api().glIsEnabled(GL_FRAMEBUFFER_SRGB), GL_TRUE);
    {
        glcorecount::Scope calls;
        // A depth-only blit involves no colour conversion, so the sRGB switch is left alone even
        // though it is still enabled here.
        api().BlitFramebuffer(source.framebuffer, gl::kReadColor0, destination.framebuffer, 4, 4, gl::kMaskDepth);
        EXPECT_EQ(calls.Calls("glDisable"), 0);
    }
    api().Disable(gl::kFramebufferSRGB);

    // Without blit support the short form does nothing.
    gGraphicsCaps.gles.hasBlitFramebuffer = false;
    glcorecount::Scope none;
    api().BlitFramebuffer(source.framebuffer, gl::kReadColor0, destination.framebuffer, 4, 4, gl::kMaskColor);
    EXPECT_EQ(none.Calls(), 0);
    // Discards any pending error so that it cannot be blamed on the cleanup or a later check.
    TakeGLError();
    DestroyTarget(api(), source);
    DestroyTarget(api(), destination);
}

// Creates a texture with three levels by each route, uploads level 0 and reads it back through a
// framebuffer. The result has to be the same whichever route ran, apart from immutability and the
// default filter.
TEST_F(GLCoreObjects, TexturesUploadAndReadBack)
{
    struct Case
    {
        const char* name;
        int dsa;
        bool storage;
    };
    const Case cases[] = {{"named storage", 2, true}, {"bound storage", 0, true}, {"levels one by one", 0, false}};
    uint8_t pixels[4 * 4 * 4];
    // Gives 64 different nonzero bytes, from 1 up to 63 * 4 + 1 = 253, without wrapping. A swapped
    // channel, a shifted row or an untouched zero in the read-back buffer is therefore caught.
    for (int i = 0; i < 64; ++i)
        pixels[i] = static_cast<uint8_t>(i * 4 + 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gGraphicsCaps.gles.directStateAccess = c.dsa;
        gGraphicsCaps.gles.hasTextureStorage = c.storage;
        // The translation is set up from the capabilities, so it is initialised again after they
        // change; otherwise it would still reflect the previous case.
        api().translate.Init(gGraphicsCaps, kGfxLevelCore45);
        // Work happens on unit 2 rather than the default unit, so the binding checks below look at
        // the unit that was active during creation and upload.
        api().ActiveTextureUnit(2);
        GLuint texture = api().CreateTexture(kTexDim2D, 3, kRGBA32, false, 1, 4, 4, 1, false);
        EXPECT_EQ(TextureLevelInteger(api(), texture, 0, GL_TEXTURE_INTERNAL_FORMAT), static_cast<GLint>(GL_RGBA8));
        // Three levels of a 4x4 texture are 4, 2 and 1 wide, so level 2 is one pixel and is also
        // the highest level GL may sample.
        EXPECT_EQ(TextureLevelInteger(api(), texture, 2, GL_TEXTURE_WIDTH), 1);
        // Only glTexStorage-style allocation makes a texture immutable, so this flag shows which
        // route was really taken.
        EXPECT_EQ(TextureInteger(api(), texture, GL_TEXTURE_IMMUTABLE_FORMAT), c.storage ? 1 : 0);
        EXPECT_EQ(TextureInteger(api(), texture, GL_TEXTURE_MAX_LEVEL), 2);
        // The bound path ends with the point sampler without mipmap filtering.
        EXPECT_EQ(TextureInteger(api(), texture, GL_TEXTURE_MIN_FILTER), static_cast<GLint>(c.dsa == 2 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST));
        // Creation leaves the unit's binding as it was.
        EXPECT_EQ(api().GetTextureBinding(2), 0u);

        api().TextureSubImage(texture, kTexDim2D, 0, kRGBA32, false, 0, 0, 0, 4, 4, 1, 0, pixels);
        EXPECT_EQ(api().GetTextureBinding(2), 0u);
        const AttachmentDescGLES color = {GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0, 1};
        GLuint framebuffer = api().CreateFramebuffer(1, &color);
        api().BindFramebuffer(gl::kReadFramebuffer, framebuffer);
        uint8_t back[64] = {};
        api().glReadPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, back);
        EXPECT_EQ(memcmp(back, pixels, sizeof(back)), 0);
        api().DeleteFramebuffer(framebuffer);
        api().DeleteTexture(texture);
        EXPECT_EQ(TakeGLError(), 0u);
    }
}

// Goes through the texture kinds whose storage differs from a plain 2D image, on the named and the
// bound path, and asks GL what was allocated.
TEST_F(GLCoreObjects, CubeVolumeMultisampledAndCompressedStorage)
{
    for (int dsa : {2, 0})
    {
        SCOPED_TRACE(dsa);
        gGraphicsCaps.gles.directStateAccess = dsa;
        // Cube maps get six faces of two-dimensional storage.
        GLuint cube = api().CreateTexture(kTexDimCUBE, 1, kRGBA32, false, 1, 8, 8, 1, false);
        GLint faces = 0;
        // Despite the variable's name, this receives the immutable flag, so 1 means that storage
        // was allocated and not that there is one face.
        api().glGetTextureParameteriv(cube, GL_TEXTURE_IMMUTABLE_FORMAT, &faces);
        EXPECT_EQ(faces, 1);
        // Only the first four bytes matter: they are one opaque red pixel, copied below into all
        // 64 pixels of the face.
        const uint8_t red[4 * 64] = {255, 0, 0, 255};
        std::vector<uint8_t> face(8 * 8 * 4);
        for (size_t i = 0; i < face.size(); i += 4)
            memcpy(&face[i], red, 4);
        api().BindTexture(cube, kTexDimCUBE);
        // The overload with a separate target uploads a single face. GL numbers the face targets
        // consecutively from positive X, so f = 5 is negative Z, the face attached and read back
        // below; a loop that stopped early would leave it without the red.
        for (int f = 0; f < 6; ++f)
            api().TextureSubImage(cube, kTexDimCUBE, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), kRGBA32, false, 0, 0, 0, 0, 8, 8, 1, face.data());
        api().BindTexture(0, kTexDimCUBE);
        EXPECT_EQ(TakeGLError(), 0u);
        const AttachmentDescGLES attachment = {GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, cube, 0, 1};
        GLuint framebuffer = api().CreateFramebuffer(1, &attachment);
        ASSERT_NE(framebuffer, ApiGLES::kInvalidValue);
        EXPECT_EQ(PixelAt(api(), framebuffer, 3, 3), 0xFF0000FFu);
        api().BindFramebuffer(gl::kReadFramebuffer, 0);
        api().DeleteFramebuffer(framebuffer);
        api().DeleteTexture(cube);

        GLuint volume = api().CreateTexture(kTexDim3D, 1, kRGBA32, false, 1, 4, 4, 4, false);
        EXPECT_EQ(TextureLevelInteger(api(), volume, 0, GL_TEXTURE_DEPTH), 4);
        api().DeleteTexture(volume);

        // A sample count of 4 is enough to turn the 2D request into multisampled storage; the
        // dimension argument stays kTexDim2D.
        GLuint multisampled = api().CreateTexture(kTexDim2D, 1, kRGBA32, false, 4, 8, 8, 1, false);
        EXPECT_EQ(TextureLevelInteger(api(), multisampled, 0, GL_TEXTURE_SAMPLES), 4);
        api().glDeleteTextures(1, &multisampled);

        GLuint compressed = api().CreateTexture(kTexDim2D, 1, kDXT1, false, 1, 8, 8, 1, false);
        // DXT1 stores each 4x4 block in 8 bytes. An 8x8 image has 2 * 2 = 4 blocks, hence 32
        // bytes, the size passed to the upload and expected back from GL.
        const std::vector<uint8_t> blocks(32, 0x55);
        api().TextureSubImage(compressed, kTexDim2D, 0, kDXT1, false, 0, 0, 0, 8, 8, 1, 32, blocks.data());
        EXPECT_EQ(TextureLevelInteger(api(), compressed, 0, GL_TEXTURE_COMPRESSED), 1);
        EXPECT_EQ(TextureLevelInteger(api(), compressed, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE), 32);
        api().DeleteTexture(compressed);
        EXPECT_EQ(TakeGLError(), 0u);
    }
}

// Requests that cannot be expressed in GL must return before touching the driver, so the counter
// has to stay where it was.
TEST_F(GLCoreObjects, TextureRequestsWithoutAGLFormatDoNothing)
{
    glcorecount::Scope calls;
    GLuint texture = api().GenTexture(kTexDim2D);
    // Generating the name may itself call GL, so the count is noted after it and compared with the
    // total at the end.
    const long generated = calls.Calls();
    // The requests vary one thing each: a format without a GL equivalent, a zero width, an unknown
    // dimension and an unknown format. Both upload overloads follow with null data, which must
    // never be handed to GL.
    api().CreateTexture(texture, kTexDim2D, 1, kCrunchedDXT1, false, 1, 8, 8, 1, false);
    api().CreateTexture(texture, kTexDim2D, 1, kRGBA32, false, 1, 0, 8, 1, false);
    api().CreateTexture(texture, static_cast<TextureDimension>(7), 1, kRGBA32, false, 1, 8, 8, 1, false);
    api().CreateTexture(texture, kTexDim2D, 1, static_cast<TextureFormat>(99), false, 1, 8, 8, 1, false);
    api().TextureSubImage(texture, kTexDim2D, 0, kCrunchedDXT1, false, 0, 0, 0, 8, 8, 1, 32, nullptr);
    api().TextureSubImage(texture, kTexDim2D, GL_TEXTURE_2D, kCrunchedDXT1, false, 0, 0, 0, 0, 8, 8, 1, nullptr);
    EXPECT_EQ(calls.Calls(), generated);
    api().DeleteTexture(texture);
    EXPECT_EQ(TakeGLError(), 0u);
}

// Sets sampling state on a texture and on a sampler object and reads it back from the driver,
// including the anisotropy limit and a filter combination GL lacks.
TEST_F(GLCoreObjects, SamplingParametersAndSwizzles)
{
    gGraphicsCaps.hasAnisoFilter = true;
    // The limit is set below the 16 requested from TextureSampler, so the value read back must be
    // clamped to 8. The sampler later asks for 4, which is under the limit and passes unchanged.
    gGraphicsCaps.maxAnisoLevel = 8;
    GLuint texture = api().CreateTexture(kTexDim2D, 2, kRGBA32, false, 1, 4, 4, 1, false);
    api().BindTexture(texture, kTexDim2D);
    api().TextureSampler(texture, kTexDim2D, kTexFilterTrilinear, kTexWrapRepeat, 16, 0.5f, true);
    // The name gives the sources in RGBA order: zero for red, green and blue, and the red channel
    // for alpha.
    api().TextureSwizzle(texture, kTexDim2D, gl::kTextureSwizzleZZZR);
    EXPECT_EQ(TextureInteger(api(), texture, GL_TEXTURE_WRAP_S), static_cast<GLint>(GL_REPEAT));
    EXPECT_EQ(TextureInteger(api(), texture, GL_TEXTURE_MIN_FILTER), static_cast<GLint>(GL_LINEAR_MIPMAP_LINEAR));
    EXPECT_EQ(TextureInteger(api(), texture, GL_TEXTURE_MAG_FILTER), static_cast<GLint>(GL_LINEAR));
    EXPECT_EQ(TextureInteger(api(), texture, GL_TEXTURE_MAX_ANISOTROPY_EXT), 8);
    EXPECT_EQ(TextureInteger(api(), texture, GL_TEXTURE_SWIZZLE_A), static_cast<GLint>(GL_RED));
    EXPECT_EQ(TextureInteger(api(), texture, GL_TEXTURE_SWIZZLE_R), static_cast<GLint>(GL_ZERO));
    GLfloat bias = 0.0f;
    api().glGetTextureParameterfv(texture, GL_TEXTURE_LOD_BIAS, &bias);
    EXPECT_FLOAT_EQ(bias, 0.5f);
    // Trilinear filtering without mipmaps has no GL filter: the filter is left alone.
    api().TextureSampler(texture, kTexDim2D, kTexFilterTrilinear, kTexWrapClamp, 0, 0.0f, false);
    EXPECT_EQ(TextureInteger(api(), texture, GL_TEXTURE_MIN_FILTER), static_cast<GLint>(GL_LINEAR_MIPMAP_LINEAR));
    // The wrap mode is still applied by the call that leaves the filter alone, so an unsupported
    // filter does not cancel the rest of the request.
    EXPECT_EQ(TextureInteger(api(), texture, GL_TEXTURE_WRAP_T), static_cast<GLint>(GL_CLAMP_TO_EDGE));
    api().GenerateMipmap(texture, kTexDim2D);
    // GenerateMipmap must leave the texture bound on the active unit, where the test put it.
    EXPECT_EQ(api().GetTextureBinding(api().GetActiveTextureUnit()), texture);

    GLuint sampler = api().CreateSampler(kTexFilterBilinear, kTexWrapClamp, 4);
    // The device never reads sampler parameters back: the test asks the driver directly.
    auto getSamplerParameteriv = reinterpret_cast<PFNGLGETSAMPLERPARAMETERIVPROC>(gles::GetDriverProcAddress("glGetSamplerParameteriv"));
    ASSERT_NE(getSamplerParameteriv, nullptr);
    GLint value = 0;
    getSamplerParameteriv(sampler, GL_TEXTURE_MIN_FILTER, &value);
    // Bilinear on a sampler means GL_LINEAR for minification, with no mipmap selection.
    EXPECT_EQ(value, static_cast<GLint>(GL_LINEAR));
    getSamplerParameteriv(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, &value);
    EXPECT_EQ(value, 4);
    api().DeleteSampler(sampler);
    api().DeleteTexture(texture);
    EXPECT_EQ(TakeGLError(), 0u);
}

// Takes one 16-byte buffer through create, partial update, mapped write and copy on each access
// path, then compares the copy with the bytes worked out by hand. The last part covers a refused
// usage value.
TEST_F(GLCoreObjects, BuffersCreateUpdateMapAndCopy)
{
    struct Case
    {
        const char* name;
        int dsa;
        // Asks the bound path to drop its binding after each update; the copy-write binding is
        // then expected to read 0.
        bool unbindAfterUpdate;
    };
    const Case cases[] = {{"named", 2, false}, {"extension form", 1, false}, {"bound", 0, false}, {"bound, unbound after updates", 0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gGraphicsCaps.gles.directStateAccess = c.dsa;
        gGraphicsCaps.gles.unbindBufferAfterUpdate = c.unbindAfterUpdate;
        const uint8_t initial[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        GLuint source = api().CreateBuffer(gl::kArrayBuffer, 16, initial, GL_STATIC_DRAW);
        const uint8_t patch[4] = {90, 91, 92, 93};
        api().UploadBufferSubData(source, gl::kArrayBuffer, 4, 4, patch);
        if (c.unbindAfterUpdate)
        {
            EXPECT_EQ(api().GetBufferBinding(gl::kCopyWriteBuffer), 0u);
        }
        // Maps bytes 8 to 11. With explicit flushing, only ranges that are flushed are sure to
        // reach the buffer, so the write needs the FlushBuffer call before the unmap.
        uint8_t* mapped = static_cast<uint8_t*>(api().MapBuffer(source, gl::kArrayBuffer, 8, 4, GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT));
        ASSERT_NE(mapped, nullptr);
        mapped[0] = 77;
        // The offset counts from the start of the mapped range, not of the buffer: 0 here is byte
        // 8.
        api().FlushBuffer(source, gl::kArrayBuffer, 0, 1);
        api().UnmapBuffer(source, gl::kArrayBuffer);

        GLuint destination = api().CreateBuffer(gl::kArrayBuffer, 16, nullptr, GL_STATIC_DRAW);
        api().CopyBufferSubData(source, destination, 0, 0, 16);
        uint8_t back[16] = {};
        api().glGetNamedBufferSubData(destination, 0, 16, back);
        // Bytes 4 to 7 come from the patch and byte 8 from the mapped write. Bytes 9 to 11 keep
        // 10, 11 and 12, since mapping did not ask for the old contents to be discarded.
        const uint8_t expected[16] = {1, 2, 3, 4, 90, 91, 92, 93, 77, 10, 11, 12, 13, 14, 15, 16};
        EXPECT_EQ(memcmp(back, expected, 16), 0);

        // The buffer grows from 16 to 64 bytes and is still reached through the same variable,
        // which is deleted once below.
        api().RecreateBuffer(destination, gl::kArrayBuffer, 64, nullptr, GL_DYNAMIC_DRAW);
        GLint size = 0;
        api().glGetNamedBufferParameteriv(destination, GL_BUFFER_SIZE, &size);
        EXPECT_EQ(size, 64);
        api().DeleteBuffer(source);
        api().DeleteBuffer(destination);
        EXPECT_EQ(TakeGLError(), 0u);
    }

    // A usage GL does not know is the driver's to refuse; the buffer still has a name.
    gGraphicsCaps.gles.directStateAccess = 2;
    GLuint odd = api().CreateBuffer(gl::kArrayBuffer, 16, nullptr, 9);
    EXPECT_NE(odd, 0u);
    EXPECT_EQ(TakeGLError(), GLenum(GL_INVALID_ENUM));
    api().DeleteBuffer(odd);
}

// Checks which GL function each combination of capability, base vertex and instance count leads
// to, by counting calls rather than looking at pixels.
TEST_F(GLCoreObjects, DrawCallsByCapability)
{
    // Six bytes hold the three 16-bit indices the indexed draws read. Their contents do not
    // matter, because only the choice of function is tested.
    GLuint indices = api().CreateBuffer(gl::kElementArrayBuffer, 6, nullptr, GL_STATIC_DRAW);
    api().BindElementArrayBuffer(indices);
    struct Case
    {
        const char* name;
        bool baseVertexSupport;
        bool instancing;
        int baseVertex;
        int instances;
        const char* elements;
        const char* arrays;
    };
    // A missing capability degrades the draw instead of refusing it: base vertex 5 without support
    // becomes a plain glDrawElements, and 4 instances without instancing become one ordinary draw.
    // Non-indexed draws ignore the base vertex, so the array column depends on instancing alone.
    const Case cases[] = {
        {"plain", true, true, 0, 1, "glDrawElements", "glDrawArrays"},
        {"instanced", true, true, 0, 3, "glDrawElementsInstanced", "glDrawArraysInstanced"},
        {"one instance is not instanced", true, true, 0, 1, "glDrawElements", "glDrawArrays"},
        {"base vertex", true, true, 5, 1, "glDrawElementsBaseVertex", "glDrawArrays"},
        {"base vertex instanced", true, true, 5, 2, "glDrawElementsInstancedBaseVertex", "glDrawArraysInstanced"},
        {"base vertex dropped", false, true, 5, 1, "glDrawElements", "glDrawArrays"},
        {"no instancing", true, false, 0, 4, "glDrawElements", "glDrawArrays"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gGraphicsCaps.gles.hasDrawBaseVertex = c.baseVertexSupport;
        gGraphicsCaps.supportsInstancing = c.instancing;
        glcorecount::Scope calls;
        api().DrawElements(kPrimitiveTriangles, 0, 3, c.baseVertex, c.instances);
        api().DrawArrays(kPrimitiveTriangles, 0, 3, c.instances);
        EXPECT_EQ(calls.Calls(c.elements), 1);
        EXPECT_EQ(calls.Calls(c.arrays), 1);
        // The total of two shows that neither wrapper issued any GL call besides its draw.
        EXPECT_EQ(calls.Calls(), 2);
    }
    // Quads have no GL primitive: nothing is drawn.
    glcorecount::Scope quads;
    api().DrawArrays(kPrimitiveQuads, 0, 4, 1);
    api().DrawElements(kPrimitiveQuads, 0, 6, 0, 1);
    EXPECT_EQ(quads.Calls(), 0);
    TakeGLError();
    api().BindElementArrayBuffer(0);
    api().DeleteBuffer(indices);
}

// A program with tessellation draws patches, whatever primitive is asked for,
// except that transform feedback keeps the primitive it records.
TEST_F(GLCoreObjects, TessellationDrawsPatches)
{
    GLuint program = BuildProgram(api(), kPassVertex, kWhiteFragment);
    ASSERT_NE(program, 0u);
    // The second argument is what marks the program as tessellated. This one has only a vertex and
    // a fragment stage, so the test checks the mode handed to GL, not a valid picture, and drops
    // resulting errors at the end.
    api().BindProgram(program, true);
    api().DrawArrays(kPrimitiveTriangleStrip, 0, 3, 1);
    EXPECT_EQ(glcorecount::LastDrawMode(), GLenum(GL_PATCHES));
    api().DrawIndirect(kPrimitiveLines, 0);
    EXPECT_EQ(glcorecount::LastDrawMode(), GLenum(GL_PATCHES));
    // Binding without the flag must bring the requested primitive back; a flag left over from the
    // previous program would turn this strip into patches.
    api().BindProgram(0, false);
    api().DrawArrays(kPrimitiveTriangleStrip, 0, 3, 1);
    EXPECT_EQ(glcorecount::LastDrawMode(), GLenum(GL_TRIANGLE_STRIP));
    glcorecount::Scope capture;
    api().DrawCapture(kPrimitivePoints, 4);
    EXPECT_EQ(capture.Calls("glBeginTransformFeedback"), 1);
    EXPECT_EQ(capture.Calls("glEndTransformFeedback"), 1);
    EXPECT_EQ(glcorecount::LastDrawMode(), GLenum(GL_POINTS));
    TakeGLError();
    api().DeleteProgram(program);
}

// Drawing for real: the base vertex picks which triangle of the buffer is drawn.
TEST_F(GLCoreObjects, BaseVertexSelectsTheVertices)
{
    GLuint program = BuildProgram(api(), kPassVertex, kWhiteFragment);
    ASSERT_NE(program, 0u);
    // Three vertices off screen, then three covering it.
    const float vertices[12] = {5.0f, 5.0f, 6.0f, 5.0f, 5.0f, 6.0f, -1.0f, -1.0f, 3.0f, -1.0f, -1.0f, 3.0f};
    // With base vertex 3 these select vertices 3, 4 and 5, the covering triangle; without it they
    // select 0, 1 and 2, which lie outside the clip square.
    const uint16_t indices[3] = {0, 1, 2};
    GLuint vertexBuffer = api().CreateBuffer(gl::kArrayBuffer, sizeof(vertices), vertices, GL_STATIC_DRAW);
    GLuint indexBuffer = api().CreateBuffer(gl::kElementArrayBuffer, sizeof(indices), indices, GL_STATIC_DRAW);
    Target target = MakeTarget(api(), 8, 8);
    // Init leaves back faces culled with clockwise front faces; these are counter-clockwise.
    api().Disable(gl::kCullFace);
    for (bool support : {true, false})
    {
        SCOPED_TRACE(support);
        gGraphicsCaps.gles.hasDrawBaseVertex = support;
        // Black differs from the white of the shader, and the call also binds the target for the
        // draw that follows.
        ClearTo(api(), target.framebuffer, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        api().glViewport(0, 0, 8, 8);
        api().BindProgram(program, false);
        // Two floats per vertex make a stride of 8 bytes, matching the vec2 at location 0 in
        // kPassVertex.
        api().EnableVertexArrayAttrib(0, vertexBuffer, gl::kVertexArrayAttribFloat, 2, kChannelFormatFloat, 8, nullptr);
        api().BindElementArrayBuffer(indexBuffer);
        api().DrawElements(kPrimitiveTriangles, 0, 3, 3, 1);
        EXPECT_EQ(TakeGLError(), 0u);
        // Without base-vertex support the base vertex is dropped and the off-screen triangle drawn.
        EXPECT_EQ(PixelAt(api(), target.framebuffer, 4, 4), support ? 0xFFFFFFFFu : 0x000000FFu);
    }
    // The attribute and the program are released before the buffers and the program object they
    // refer to are deleted.
    api().DisableVertexArrayAttrib(0);
    api().BindProgram(0, false);
    DestroyTarget(api(), target);
    api().DeleteBuffer(vertexBuffer);
    api().DeleteBuffer(indexBuffer);
    api().DeleteProgram(program);
}

// Clears all three kinds of buffer in one call and reads each back, once with each of the two GL
// functions for the depth value. A colour-only clear then shows that values for unselected buffers
// are not sent.
TEST_F(GLCoreObjects, ClearsColourDepthAndStencil)
{
    GLuint color = api().CreateTexture(kTexDim2D, 1, kRGBA32, false, 1, 4, 4, 1, false);
    GLuint depth = api().CreateRenderbuffer(1, GL_DEPTH24_STENCIL8, 4, 4);
    const AttachmentDescGLES attachments[2] = {{GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0, 1},
                                               {GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth, 0, 1}};
    GLuint framebuffer = api().CreateFramebuffer(2, attachments);
    ASSERT_NE(framebuffer, ApiGLES::kInvalidValue);
    for (bool clearDepthf : {true, false})
    {
        SCOPED_TRACE(clearDepthf);
        gGraphicsCaps.gles.hasClearDepthf = clearDepthf;
        api().BindFramebuffer(gl::kDrawFramebuffer, framebuffer);
        // GL applies the write masks to clears too, so depth and stencil writing is switched on
        // first; a mask left at zero would keep the old values.
        api().glDepthMask(GL_TRUE);
        api().glStencilMask(0xFF);
        glcorecount::Scope calls;
        api().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f), 0.25f, 3);
        EXPECT_EQ(calls.Calls(clearDepthf ? "glClearDepthf" : "glClearDepth"), 1);
        // This read must come first: PixelAt binds the framebuffer for reading, and the depth and
        // stencil reads below depend on that binding.
        EXPECT_EQ(PixelAt(api(), framebuffer, 2, 2), 0xFF00FFFFu);
        float depthValue = 0.0f;
        api().glReadPixels(1, 1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depthValue);
        // The value passes through a 24-bit integer depth buffer, so it is compared with a
        // tolerance, far wider than one step of that format.
        EXPECT_NEAR(depthValue, 0.25f, 1e-5f);
        uint8_t stencil = 0;
        api().glReadPixels(1, 1, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
        EXPECT_EQ(stencil, 3);
    }
    glcorecount::Scope colorOnly;
    api().Clear(GL_COLOR_BUFFER_BIT, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    EXPECT_EQ(colorOnly.Calls(), 2);   // clear colour and clear
    EXPECT_EQ(TakeGLError(), 0u);
    api().BindFramebuffer(gl::kDrawFramebuffer, 0);
    api().BindFramebuffer(gl::kReadFramebuffer, 0);
    api().DeleteFramebuffer(framebuffer);
    api().DeleteRenderbuffer(depth);
    api().DeleteTexture(color);
}

// Writes labels and reads them back through the wrapper, then checks that labels and markers stay
// silent or reach GL as the capabilities say.
TEST_F(GLCoreObjects, DebugLabelsAndMarkers)
{
    ASSERT_TRUE(gGraphicsCaps.gles.hasDebugLabel);   // GL_EXT_debug_label on Mesa
    GLuint texture = api().GenTexture(kTexDim2D);
    // A generated name is not yet a texture object; binding creates it, and a label can be
    // attached only to an existing object.
    api().BindTexture(texture, kTexDim2D);
    // Zero and negative lengths both mean a zero-terminated text, whichever
    // label interface the driver has (the two disagree on them).
    for (GLsizei terminated : {0, -1})
    {
        SCOPED_TRACE(terminated);
        api().DebugLabel(gl::kTexture, texture, terminated, "MainTex");
        char label[32] = {};
        GLsizei length = 0;
        api().GetDebugLabel(gl::kTexture, texture, sizeof(label), &length, label);
        EXPECT_STREQ(label, "MainTex");
        // The reported length leaves out the terminating zero: "MainTex" has 7 characters.
        EXPECT_EQ(length, 7);
        EXPECT_EQ(TakeGLError(), 0u);
    }
    char label[32] = {};
    GLsizei length = 0;
    GLuint buffer = api().CreateBuffer(gl::kArrayBuffer, 4, nullptr, GL_STATIC_DRAW);
    // A positive length cuts the text: 3 characters of "VBOxyz" leave "VBO".
    api().DebugLabel(gl::kBuffer, buffer, 3, "VBOxyz");
    api().GetDebugLabel(gl::kBuffer, buffer, sizeof(label), &length, label);
    EXPECT_STREQ(label, "VBO");

    // Markers are no-ops while the capabilities say the driver has none.
    glcorecount::Scope none;
    api().DebugPushMarker("frame");
    api().DebugPopMarker();
    gGraphicsCaps.gles.hasDebugLabel = false;
    api().DebugLabel(gl::kTexture, texture, -1, "Other");
    EXPECT_EQ(none.Calls(), 0);
    gGraphicsCaps.gles.hasDebugAnnotations = true;
    gGraphicsCaps.gles.hasKHRDebug = true;
    api().DebugPushMarker("frame");
    api().DebugPopMarker();
    // The same scope has been counting since before the silent calls, so exactly 1 here means only
    // the second push went through.
    EXPECT_EQ(none.Calls("glPushDebugGroup"), 1);
    EXPECT_EQ(none.Calls("glPopDebugGroup"), 1);
    EXPECT_EQ(TakeGLError(), 0u);
    api().DeleteBuffer(buffer);
    api().DeleteTexture(texture);
}

// Not called by the player, which tries textures instead; its answer agrees
// with the driver's own internal-format query.
TEST_F(GLCoreObjects, RenderbufferTrialOfRenderTextureFormats)
{
    // Every entry starts as supported, so an entry that ends up false was cleared by the trial
    // itself.
    for (int i = 0; i < GraphicsCaps::kRenderTextureFormatCount; ++i)
        gGraphicsCaps.supportsRenderTextureFormat[i] = true;
    {
        LogCapture log;
        api().CheckTextureRenderable();
    }
    for (int i = 0; i < GraphicsCaps::kRenderTextureFormatCount; ++i)
    {
        SCOPED_TRACE(i);
        const GLenum format = api().translate.GetRenderFormat(static_cast<RenderTextureFormat>(i));
        // Without a GL format there is nothing to try, so the trial must leave the entry at its
        // starting value of true.
        if (format == 0)
        {
            EXPECT_TRUE(gGraphicsCaps.supportsRenderTextureFormat[i]);
            continue;
        }
        GLint renderable = 0;
        api().glGetInternalformativ(GL_RENDERBUFFER, format, GL_FRAMEBUFFER_RENDERABLE, 1, &renderable);
        // Support with a caveat still counts as renderable, because a framebuffer using such a
        // format can be complete.
        const bool driver = renderable == GL_FULL_SUPPORT || renderable == GL_CAVEAT_SUPPORT;
        EXPECT_EQ(gGraphicsCaps.supportsRenderTextureFormat[i], driver);
    }
    // Format 0 has to be usable on its own account; the loop alone would also accept a driver and
    // a trial that both said no.
    EXPECT_TRUE(gGraphicsCaps.supportsRenderTextureFormat[0]);
    TakeGLError();
}
