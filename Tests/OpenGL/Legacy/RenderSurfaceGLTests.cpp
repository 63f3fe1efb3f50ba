// Render surfaces of the legacy GL device: targets, formats, multisampling,
// resolves, grabs and screen reads, read back from Mesa.
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceServices.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/OpenGL/Legacy/GfxDeviceGL.h"
#include "Runtime/OpenGL/Legacy/RenderSurfaceGL.h"
#include "Runtime/OpenGL/Legacy/ShellServicesGL.h"
#include "Runtime/OpenGL/Legacy/TextureIdMapGL.h"
#include "Tests/OpenGL/Support/GLCallCounter.h"
#include "Tests/OpenGL/Support/GLTestDevice.h"
#include "Tests/Support/LogCapture.h"

namespace surfacetests
{
    // Surfaces are made in this format unless a test asks otherwise. The format tests also expect
    // it as the device's own choice: a surface asked for with the default value 7 must record this
    // one.
    const RenderTextureFormat kARGB32 = static_cast<RenderTextureFormat>(0);
    const RenderTextureFormat kDepthRT = static_cast<RenderTextureFormat>(1);

    // Asks about the framebuffer bound at the time of the call, so a test has to bind the target
    // first. A query GL refuses leaves `value` alone, so asking for a name where nothing is
    // attached reads as 0, which the deferred depth cases compare against.
    GLint Attachment(GLenum attachment, GLenum name)
    {
        GLint value = 0;
        glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, attachment, name, &value);
        return value;
    }

    GLint Integer(GLenum name)
    {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }

    // Pixel (x, y) of the pattern holds (4x, 4y, 77, 255).
    void DrawPatternToBoundFramebuffer(int size)
    {
        // Bytes wrap at 256, so the pattern repeats every 64 pixels in x and y. `Pattern` masks
        // with 0xFF to wrap in the same way.
        std::vector<uint8_t> pattern(static_cast<size_t>(size) * size * 4);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                uint8_t* p = &pattern[(static_cast<size_t>(y) * size + x) * 4];
                p[0] = static_cast<uint8_t>(x * 4);
                p[1] = static_cast<uint8_t>(y * 4);
                p[2] = 77;
                p[3] = 255;
            }
        // The raster position is set in window coordinates, so the current matrices have no say in
        // where the pattern lands: its row 0 is the bottom row of whatever framebuffer is bound.
        glWindowPos2i(0, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glDrawPixels(size, size, GL_RGBA, GL_UNSIGNED_BYTE, pattern.data());
    }

    // The expected pixel packed with red in the top byte, the order the tests compare with
    // `gltest::PixelAt`. Pattern(10, 20) is (40, 80, 77, 255), or 0x28504DFF.
    uint32_t Pattern(int x, int y)
    {
        return (uint32_t(x * 4 & 0xFF) << 24) | (uint32_t(y * 4 & 0xFF) << 16) | (77u << 8) | 255u;
    }

    // The width and height must be those of the level asked for, not of level 0: glGetTexImage
    // writes the whole level without knowing how large the buffer is. The texture stays bound
    // behind the device's back, so a test that goes on using the device calls InvalidateState
    // first.
    std::vector<uint8_t> TextureLevel(GLuint texture, int level, int width, int height)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // Fixture that owns the surfaces a test makes through `Color` and `Depth` and puts back the
    // globals that tests alter. Tests may therefore change `gGraphicsCaps` in mid-run to steer the
    // device down another path, without restoring it themselves.
    class RenderSurfaceGLTest : public GLDeviceTest
    {
    protected:
        void SetUp() override
        {
            GLDeviceTest::SetUp();
            m_SavedCaps = gGraphicsCaps;
        }
        void TearDown() override
        {
            // The reset comes before the surfaces go, because destroying a surface that is still
            // an active target logs an error and switches to the back buffer. The globals follow
            // last, also for a test that an ASSERT ended before its own cleanup.
            gltest::ResetDevice();
            for (RenderSurfaceHandle& surface : m_Surfaces)
                device().DestroyRenderSurface(surface);
            gGraphicsCaps = m_SavedCaps;
            gDefaultFBOGL = 0;
            GLDeviceTest::TearDown();
        }

        // With `texture` false the surface gets a null texture ID and is backed by a renderbuffer
        // alone, which the multisampling tests rely on. Only valid handles are recorded for
        // TearDown, so tests may ask for surfaces that are meant to fail. A surface that a test
        // destroys itself is made directly on the device instead, so that it is not destroyed a
        // second time.
        RenderSurfaceHandle Color(int size, uint32_t flags = 0, TextureDimension dimension = kTexDim2D, RenderTextureFormat format = kARGB32, bool texture = true,
                                  int samples = 1)
        {
            RenderSurfaceHandle handle = device().CreateRenderColorSurface(texture ? device().CreateTextureID() : TextureID(), size, size, samples, 1, dimension,
                                                                           format, flags);
            if (handle.IsValid())
                m_Surfaces.push_back(handle);
            return handle;
        }
        RenderSurfaceHandle Depth(int size, DepthBufferFormat format = kDepthFormat24, bool texture = false, int samples = 1)
        {
            RenderSurfaceHandle handle =
                device().CreateRenderDepthSurface(texture ? device().CreateTextureID() : TextureID(), size, size, samples, kTexDim2D, format, 0);
            if (handle.IsValid())
                m_Surfaces.push_back(handle);
            return handle;
        }
        // Returns what SetRenderTargetGL returns: true when it bound something, false when the
        // targets were already bound and nothing was sent. The first call in a fresh device goes
        // through `Framebuffer`, which itself switches targets before the requested bind. Mip
        // level 0 is fixed here; tests that need another level call SetRenderTargetGL directly.
        bool Bind(std::initializer_list<RenderSurfaceHandle> colors, RenderSurfaceHandle depth, int face = -1, uint32_t flags = 0)
        {
            return SetRenderTargetGL(device(), static_cast<int>(colors.size()), colors.begin(), depth, 0, static_cast<CubemapFace>(face),
                                     device().GetDeviceStateGL().m_RenderTargetFBO ? device().GetDeviceStateGL().m_RenderTargetFBO : Framebuffer(), flags);
        }
        uint32_t Framebuffer()
        {
            // The device makes its framebuffer on first use: through SetRenderTargets.
            GfxRenderTargetSetup setup;
            setup.colorCount = 1;
            device().SetRenderTargets(setup);
            return device().GetDeviceStateGL().m_RenderTargetFBO;
        }
        // Looks the GL name up anew on each call, so it follows a texture ID that is later
        // registered to another GL texture. A test that needs the earlier name must save it
        // beforehand.
        static GLuint Name(RenderSurfaceHandle surface) { return TextureIdMapGL_Query(surface.object->textureID).name; }

        std::vector<RenderSurfaceHandle> m_Surfaces;

    private:
        GraphicsCaps m_SavedCaps;
    };

    TEST_F(RenderSurfaceGLTest, BindingTheSameTargetsAgainSendsNothingUnlessForced)
    {
        RenderSurfaceHandle color = Color(16);
        RenderSurfaceHandle depth = Depth(16);
        EXPECT_TRUE(Bind({color}, depth));
        EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT), static_cast<GLint>(Name(color)));
        EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
        // Counts from here on. The repeated bind must leave the total at 0, so the attach calls
        // found after the forced bind can only come from that one.
        glcount::Scope again;
        EXPECT_FALSE(Bind({color}, depth));
        EXPECT_EQ(again.Calls(), 0);
        EXPECT_TRUE(Bind({color}, depth, -1, kRenderTargetForceBindGL));
        EXPECT_GT(again.Calls("glFramebufferTexture2DEXT"), 0);
        // Null handles stand for the back buffer.
        EXPECT_TRUE(Bind({RenderSurfaceHandle()}, RenderSurfaceHandle()));
        EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
        EXPECT_TRUE(GetActiveRenderColorSurfaceGL(0).object->isBackBuffer);
        EXPECT_TRUE(GetActiveRenderDepthSurfaceGL().object->isBackBuffer);
    }

    // Single targets keep framebuffers of their own; whatever order they are
    // bound in, with whatever depth, level or face, the bound framebuffer must
    // hold exactly that target, and clears must land in it alone.
    TEST_F(RenderSurfaceGLTest, SwitchingSingleTargetsBindsExactlyTheirAttachments)
    {
        // `a` has mip levels but not the automatic flag, so leaving it does not regenerate level 1
        // from level 0. That lets the test check that a clear of one level stays out of the other.
        RenderSurfaceHandle a = Color(16, kSurfaceMipMaps), b = Color(16), cube = Color(16, 0, kTexDimCUBE);
        RenderSurfaceHandle buffer = Depth(16), texture = Depth(16, kDepthFormat24, true);
        // Fetched once before the steps, since `Framebuffer` switches targets itself and would
        // disturb the sequence if called between them.
        const uint32_t shared = Framebuffer();
        struct Step
        {
            RenderSurfaceHandle color, depth;
            int mip, face;
            float red;
        };
        // Each step clears to its own red value, so the value left in an image tells which step
        // wrote it last. The order mixes returns to the same colour with a new depth, a change of
        // mip level and back, and two faces of one cube, each of which could leave a stale
        // attachment behind.
        const Step steps[] = {
            {a, buffer, 0, -1, 0.1f},   {b, texture, 0, -1, 0.2f}, {a, buffer, 0, -1, 0.3f}, {a, texture, 0, -1, 0.4f}, {b, buffer, 0, -1, 0.5f},
            {a, texture, 1, -1, 0.6f},  {a, texture, 0, -1, 0.7f}, {cube, buffer, 0, 2, 0.8f}, {cube, buffer, 0, 4, 0.9f}, {b, buffer, 0, -1, 1.0f},
        };
        for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i)
        {
            const Step& step = steps[i];
            SCOPED_TRACE(i);
            SetRenderTargetGL(device(), 1, &step.color, step.depth, step.mip, static_cast<CubemapFace>(step.face), shared, 0);
            EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT), static_cast<GLint>(Name(step.color)));
            EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0_EXT, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL_EXT), step.mip);
            if (step.face >= 0)
            {
                EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0_EXT, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE_EXT), GL_TEXTURE_CUBE_MAP_POSITIVE_X + step.face);
            }
            // Bound without its depth until a clear or draw needs it.
            EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT), GL_NONE);
            EXPECT_EQ(Integer(GL_DRAW_BUFFER), GL_COLOR_ATTACHMENT0_EXT);
            EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
            // The viewport follows the level: 16 >> 1 gives 8 for the step at mip 1.
            glViewport(0, 0, 16 >> step.mip, 16 >> step.mip);
            // Clearing depth along with colour is what makes the device attach the depth surface,
            // so the checks below find it where the ones above found nothing.
            device().Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(step.red, 0, 0, 1), 1.0f, 0);
            const bool depthTexture = step.depth == texture;
            // `texture` and `buffer` are both depth surfaces but attach as different object types.
            // A switch from one to the other on the same colour target has to change the type as
            // well as the name.
            EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT), depthTexture ? GL_TEXTURE : GL_RENDERBUFFER_EXT);
            EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT),
                      static_cast<GLint>(depthTexture ? Name(texture) : static_cast<RenderDepthSurfaceGL*>(buffer.object)->renderBuffer));
            // At mip 1 the colour image is 8x8 while the depth surface stays 16x16, so this also
            // needs a driver that accepts attachments of different sizes.
            EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
        }
        gltest::ResetDevice();
        // The last clear of each image is what it holds.
        EXPECT_NEAR(TextureLevel(Name(a), 0, 16, 16)[5 * 4], 0.7 * 255, 1);
        // Level 1 was cleared once, to 0.6, which is 153. The next step cleared level 0 to 0.7,
        // about 178, and that must not show up here. The tolerance of 1 allows for either
        // rounding.
        EXPECT_NEAR(TextureLevel(Name(a), 1, 8, 8)[3 * 4], 0.6 * 255, 1);
        EXPECT_EQ(TextureLevel(Name(b), 0, 16, 16)[5 * 4], 255);
        std::vector<uint8_t> face(16 * 16 * 4);
        glBindTexture(GL_TEXTURE_CUBE_MAP, Name(cube));
        // Face 2 is positive Y and face 4 is positive Z, as GL counts them from positive X. Each
        // was cleared once, to 0.8 (204) and 0.9 (about 229), so a clear that reached the wrong
        // face would show.
        glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 0, GL_RGBA, GL_UNSIGNED_BYTE, face.data());
        EXPECT_NEAR(face[0], 0.8 * 255, 1);
        glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_Z, 0, GL_RGBA, GL_UNSIGNED_BYTE, face.data());
        EXPECT_NEAR(face[0], 0.9 * 255, 1);
        // The reads above bound textures with plain GL calls. The device has to drop what it
        // believes is bound before it is used again.
        device().InvalidateState();
        // Switching between targets that are ready attaches nothing anew (the
        // first round takes off the depth the clears attached).
        SetRenderTargetGL(device(), 1, &a, buffer, 0, kCubeFaceUnknown, shared, 0);
        SetRenderTargetGL(device(), 1, &b, buffer, 0, kCubeFaceUnknown, shared, 0);
        SetRenderTargetGL(device(), 1, &a, buffer, 0, kCubeFaceUnknown, shared, 0);
        // Counting starts only after a round of a, b, a has settled both framebuffers. The two
        // switches that follow should cost one framebuffer bind each and no attach call of either
        // kind.
        glcount::Scope ready;
        SetRenderTargetGL(device(), 1, &b, buffer, 0, kCubeFaceUnknown, shared, 0);
        SetRenderTargetGL(device(), 1, &a, buffer, 0, kCubeFaceUnknown, shared, 0);
        EXPECT_EQ(ready.Calls("glFramebufferTexture2DEXT") + ready.Calls("glFramebufferRenderbufferEXT"), 0);
        EXPECT_EQ(ready.Calls("glBindFramebufferEXT"), 2);
    }

    // A depth surface destroyed while it sits in the framebuffer of a target
    // that is not bound, then that target bound with a new depth surface: the
    // new one is attached and takes the depth.
    TEST_F(RenderSurfaceGLTest, ADestroyedDepthInAnUnboundTargetIsReplaced)
    {
        RenderSurfaceHandle color = Color(8), other = Color(8);
        // Made on the device and not through `Depth`, since the test destroys it and TearDown must
        // not do so again.
        RenderSurfaceHandle depth = device().CreateRenderDepthSurface(TextureID(), 8, 8, 1, kTexDim2D, kDepthFormat24, 0);
        const uint32_t shared = Framebuffer();
        SetRenderTargetGL(device(), 1, &color, depth, 0, kCubeFaceUnknown, shared, 0);
        // Another colour and another depth become active here, so `depth` is not an active surface
        // when it is destroyed and the fallback to the back buffer does not come into play.
        SetRenderTargetGL(device(), 1, &other, Depth(8), 0, kCubeFaceUnknown, shared, 0);
        device().DestroyRenderSurface(depth);
        // GL may hand the freed renderbuffer name out again, so an equal name does not prove that
        // the new surface is the one attached. GL also detaches a deleted renderbuffer only from
        // the bound framebuffer, not from others that hold it. The test therefore checks
        // completeness and the stored depth as well as the name.
        RenderSurfaceHandle again = Depth(8);
        SetRenderTargetGL(device(), 1, &color, again, 0, kCubeFaceUnknown, shared, 0);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        device().Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 1, 1), 0.25f, 0);
        EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT),
                  static_cast<GLint>(static_cast<RenderDepthSurfaceGL*>(again.object)->renderBuffer));
        EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
        GLfloat stored = 0;
        // Reads with plain GL, which works because the clear has just attached the depth. The
        // value 0.25 survives a 24-bit buffer to well within the tolerance.
        glReadPixels(2, 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &stored);
        EXPECT_NEAR(stored, 0.25f, 1e-5f);
        glDisable(GL_DEPTH_TEST);
        device().InvalidateState();
    }

    // A target's texture ID given another GL texture (a native texture
    // registered under it) is attached by its new name on the next switch.
    TEST_F(RenderSurfaceGLTest, ATargetWhoseIDGetsAnotherGLTextureIsAttachedByItsNewName)
    {
        RenderSurfaceHandle a = Color(8), b = Color(8);
        const uint32_t shared = Framebuffer();
        const RenderSurfaceHandle none;
        // Binding `a` and then leaving it for `b` gives `a` a framebuffer that already holds its
        // first texture. That is the attachment that must be noticed as out of date later.
        SetRenderTargetGL(device(), 1, &a, none, 0, kCubeFaceUnknown, shared, 0);
        SetRenderTargetGL(device(), 1, &b, none, 0, kCubeFaceUnknown, shared, 0);
        // Saved now because `Name(a)` will answer with `other` once the ID is registered again.
        const GLuint original = Name(a);
        GLuint other = 0;
        glGenTextures(1, &other);
        glBindTexture(GL_TEXTURE_2D, other);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        device().RegisterNativeTexture(a.object->textureID, other);
        SetRenderTargetGL(device(), 1, &a, none, 0, kCubeFaceUnknown, shared, 0);
        EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT), static_cast<GLint>(other));
        // Leaves `a` so that the bind after the next registration is a real switch and not a
        // repeat of the targets already bound.
        SetRenderTargetGL(device(), 1, &b, none, 0, kCubeFaceUnknown, shared, 0);
        // The surface gets its own texture back before `other` is deleted, so the ID does not go
        // on naming a deleted texture when TearDown destroys the surface.
        device().RegisterNativeTexture(a.object->textureID, original);
        SetRenderTargetGL(device(), 1, &a, none, 0, kCubeFaceUnknown, shared, 0);
        EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT), static_cast<GLint>(original));
        glDeleteTextures(1, &other);
        device().InvalidateState();
    }

    TEST_F(RenderSurfaceGLTest, CubeFacesOutsideTheRangeAreClamped)
    {
        RenderSurfaceHandle cube = Color(8, 0, kTexDimCUBE);
        RenderSurfaceHandle depth = Depth(8);
        ASSERT_TRUE(cube.IsValid());
        // Face -1 is raised to 0, positive X, and 7 is lowered to 5, negative Z. Face 3 lies
        // inside the range and must come through unchanged.
        for (auto c : {std::make_pair(-1, GL_TEXTURE_CUBE_MAP_POSITIVE_X), std::make_pair(3, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y),
                       std::make_pair(7, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z)})
        {
            Bind({cube}, depth, c.first);
            EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0_EXT, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE_EXT), c.second) << c.first;
        }
    }

    TEST_F(RenderSurfaceGLTest, AutomaticMipmapsAreMadeWhenTheTargetIsLeft)
    {
        // The second pass, with mip levels but no automatic flag, is the control: level 1 must not
        // turn red there, or the first pass would prove nothing.
        for (uint32_t flags : {kSurfaceMipMaps | kSurfaceAutoMipMaps, static_cast<uint32_t>(kSurfaceMipMaps)})
        {
            SCOPED_TRACE(flags);
            RenderSurfaceHandle color = Color(16, flags);
            Bind({color}, Depth(16));
            device().Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
            // Nothing asks for mipmaps explicitly. Leaving the target through the reset is what
            // triggers them, so level 1 can only be read after this.
            gltest::ResetDevice();
            const std::vector<uint8_t> level1 = TextureLevel(Name(color), 1, 8, 8);
            const bool regenerated = (flags & kSurfaceAutoMipMaps) != 0;
            // Compares two truths, so one line covers both passes: opaque red in level 1 with the
            // flag, anything else without it.
            EXPECT_EQ(gltest::PixelAt(level1, 8, 3, 3) == 0xFF0000FFu, regenerated);
            device().InvalidateState();
        }
    }

    TEST_F(RenderSurfaceGLTest, DrawBuffersFollowTheSupportedTargetCount)
    {
        RenderSurfaceHandle a = Color(8), b = Color(8), c = Color(8);
        RenderSurfaceHandle depth = Depth(8);
        Bind({a, b, c}, depth);
        EXPECT_EQ(Integer(GL_DRAW_BUFFER2), GL_COLOR_ATTACHMENT2_EXT);
        // The target count is looked up again at the next bind. That bind needs the force flag,
        // since the same three targets are already bound and a plain repeat would send nothing,
        // leaving the draw buffers as they were.
        gGraphicsCaps.maxMRTs = 1;
        Bind({a, b, c}, depth, -1, kRenderTargetForceBindGL);
        EXPECT_EQ(Integer(GL_DRAW_BUFFER0), GL_COLOR_ATTACHMENT0_EXT);
        EXPECT_EQ(Integer(GL_DRAW_BUFFER1), GL_NONE);
        // Attachments beyond the new count are detached.
        Bind({a}, depth);
        EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT2_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT), GL_NONE);
    }

    TEST_F(RenderSurfaceGLTest, DepthFormatColorSurfacesGetADummyRenderbufferOnlyWhenNeeded)
    {
        // A colour surface of the depth format with no texture would leave its framebuffer without
        // a colour image, so the device gives it an RGBA8 renderbuffer. With the capability off,
        // the surface is still valid but has no renderbuffer at all, so code that uses
        // `renderBuffer` must expect 0.
        RenderSurfaceHandle withBuffer = Color(8, 0, kTexDim2D, kDepthRT, false);
        ASSERT_TRUE(withBuffer.IsValid());
        const GLuint renderBuffer = static_cast<RenderColorSurfaceGL*>(withBuffer.object)->renderBuffer;
        ASSERT_NE(renderBuffer, 0u);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, renderBuffer);
        GLint format = 0;
        glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_INTERNAL_FORMAT_EXT, &format);
        EXPECT_EQ(format, GL_RGBA8);
        gGraphicsCaps.glUseRenderbufferDepth = false;
        RenderSurfaceHandle without = Color(8, 0, kTexDim2D, kDepthRT, false);
        ASSERT_TRUE(without.IsValid());
        EXPECT_EQ(static_cast<RenderColorSurfaceGL*>(without.object)->renderBuffer, 0u);
    }

    TEST_F(RenderSurfaceGLTest, MultisampledRenderbuffersCountTheSamplesDown)
    {
        // The call counts below only hold for a driver whose limit is 4, so the test stops here on
        // any other.
        ASSERT_EQ(Integer(GL_MAX_SAMPLES), 4);
        glcount::Scope fits;
        // Asks for 8 samples, but the device first lowers the request to the limit it knows, so
        // one storage call is enough.
        RenderSurfaceHandle four = Color(8, 0, kTexDim2D, kARGB32, false, 8);
        EXPECT_EQ(fits.Calls("glRenderbufferStorageMultisampleEXT"), 1);
        // A driver that claims more samples than it takes: 8, 7, 6 and 5 fail, 4 is kept.
        gGraphicsCaps.glMaxSamples = 8;
        LogCapture refusals;  // the driver reports each refused count
        glcount::Scope countdown;
        RenderSurfaceHandle counted = Color(8, 0, kTexDim2D, kARGB32, false, 8);
        // The five calls are the tries at 8, 7, 6, 5 and 4. No single-sampled storage call may
        // follow, since the countdown found a count that works before reaching one.
        EXPECT_EQ(countdown.Calls("glRenderbufferStorageMultisampleEXT"), 5);
        EXPECT_EQ(countdown.Calls("glRenderbufferStorageEXT"), 0);
        for (RenderSurfaceHandle surface : {four, counted})
        {
            glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, static_cast<RenderColorSurfaceGL*>(surface.object)->renderBuffer);
            GLint samples = 0;
            glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_SAMPLES_EXT, &samples);
            EXPECT_EQ(samples, 4);
        }
        glcount::Scope single;
        Color(8, 0, kTexDim2D, kARGB32, false, 1);
        EXPECT_EQ(single.Calls("glRenderbufferStorageMultisampleEXT"), 0);
        EXPECT_EQ(single.Calls("glRenderbufferStorageEXT"), 1);
        // Each refused count raised a GL error. None may be left over, or a later, unrelated error
        // check would report it.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    TEST_F(RenderSurfaceGLTest, DepthWithoutPackedDepthStencilHasNoStencil)
    {
        RenderSurfaceHandle color = Color(8);
        RenderSurfaceHandle packed = Depth(8, kDepthFormat24, true);
        Bind({color}, packed);
        // The depth is attached when something needs it: the clear here.
        device().Clear(kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        // With packed depth and stencil one texture serves both attachment points, so the stencil
        // point carries the depth texture's name.
        EXPECT_EQ(Attachment(GL_STENCIL_ATTACHMENT_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT), static_cast<GLint>(Name(packed)));
        // Read when a surface is made: `packed` keeps its stencil, while the next depth surface
        // becomes plain 24-bit depth.
        gGraphicsCaps.hasPackedDepthStencil = false;
        RenderSurfaceHandle plain = Depth(8, kDepthFormat24, true);
        glBindTexture(GL_TEXTURE_2D, Name(plain));
        GLint internalFormat = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
        EXPECT_EQ(internalFormat, GL_DEPTH_COMPONENT24);
        device().InvalidateState();
        // Uses the same colour target as before on purpose. Its framebuffer has held `packed` at
        // the stencil point, and a bare replacement of the depth would leave that stencil behind;
        // the switch to `plain` has to take it off.
        Bind({color}, plain);
        device().Clear(kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        EXPECT_EQ(Attachment(GL_STENCIL_ATTACHMENT_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT), GL_NONE);
        EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT), static_cast<GLint>(Name(plain)));
    }

    TEST_F(RenderSurfaceGLTest, FormatsWithoutARowAndBadSizesGiveNoSurface)
    {
        // Values beyond the formats at both ends, 1000 and -1, and several within the range that
        // have no usable format. Each must give an invalid handle and not a surface in some
        // substitute format.
        for (int format : {3 + 7, 17, 21, 22, 1000, -1})
            EXPECT_FALSE(Color(8, 0, kTexDim2D, static_cast<RenderTextureFormat>(format)).IsValid()) << format;
        EXPECT_FALSE(Color(0).IsValid());
        EXPECT_FALSE(Depth(-4).IsValid());
        // The default formats become the device's.
        RenderSurfaceHandle byDefault = Color(8, 0, kTexDim2D, static_cast<RenderTextureFormat>(7));
        ASSERT_TRUE(byDefault.IsValid());
        // The record keeps the format that was chosen, not the value 7 that was asked for, so code
        // that reads `format` later does not meet the placeholder.
        EXPECT_EQ(static_cast<RenderColorSurfaceGL*>(byDefault.object)->format, kARGB32);
    }

    TEST_F(RenderSurfaceGLTest, DestroyingTheActiveDepthSurfaceBindsTheBackBuffers)
    {
        RenderSurfaceHandle color = Color(8);
        // Made on the device directly because the test destroys it; a copy in `m_Surfaces` would
        // be destroyed again in TearDown.
        RenderSurfaceHandle depth = device().CreateRenderDepthSurface(TextureID(), 8, 8, 1, kTexDim2D, kDepthFormat24, 0);
        Bind({color}, depth);
        LogCapture log;
        // The call takes the handle by reference and clears it. Because the surface is the active
        // depth, the device also logs one error and moves to the back buffers, so the colour
        // target is left too although it still exists.
        device().DestroyRenderSurface(depth);
        EXPECT_FALSE(depth.IsValid());
        EXPECT_EQ(log.Errors(), std::vector<std::string>{"RenderTexture warning: Destroying active render texture. Switching to main context."});
        EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
        EXPECT_TRUE(GetActiveRenderColorSurfaceGL(0).object->isBackBuffer);
        // The back buffer's records are never destroyed.
        RenderSurfaceHandle back(device().GetBackBufferColorSurface());
        device().DestroyRenderSurface(back);
        EXPECT_TRUE(back.IsValid());
        EXPECT_EQ(device().GetBackBufferColorSurface(), back.object);
    }

    TEST_F(RenderSurfaceGLTest, GrabsPlaceTheRegionAtTheTextureOriginOnBothPaths)
    {
        const int size = kMasterContextDrawableSize;
        // Copy path: the window's own framebuffer.
        DrawPatternToBoundFramebuffer(size);
        RenderSurfaceHandle copied = Color(32);
        glcount::Scope copy;
        // Takes 30x16 pixels from window position (10, 20). They belong at texel (0, 0) up to (29,
        // 15) of the 32x32 texture, not at the position they had on screen.
        device().GrabIntoRenderTexture(copied, RenderSurfaceHandle(), 10, 20, 30, 16);
        EXPECT_EQ(copy.Calls("glCopyTexSubImage2D"), 1);
        EXPECT_EQ(copy.Calls("glBlitFramebufferEXT"), 0);
        // Blit path: the screen is an off-screen framebuffer of the shell.
        GLuint screenTexture = 0, screen = 0;
        glGenTextures(1, &screenTexture);
        glBindTexture(GL_TEXTURE_2D, screenTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffersEXT(1, &screen);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, screen);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, screenTexture, 0);
        // From here the back buffer means `screen`, not framebuffer 0. The device still regards
        // the back buffer as its active target, so its state is invalidated and the bind below is
        // forced; otherwise framebuffer 0 could stay bound.
        gDefaultFBOGL = screen;
        device().InvalidateState();
        Bind({RenderSurfaceHandle()}, RenderSurfaceHandle(), -1, kRenderTargetForceBindGL);
        ASSERT_EQ(Integer(GL_FRAMEBUFFER_BINDING_EXT), static_cast<GLint>(screen));
        DrawPatternToBoundFramebuffer(size);
        RenderSurfaceHandle blitted = Color(32);
        glcount::Scope blit;
        device().GrabIntoRenderTexture(blitted, RenderSurfaceHandle(), 10, 20, 30, 16);
        EXPECT_EQ(blit.Calls("glBlitFramebufferEXT"), 1);
        // The blit needs read and draw framebuffers of its own. The screen must be bound again
        // afterwards, or later drawing would go into the grabbed texture.
        EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING_EXT), static_cast<GLint>(screen));
        // Reading through the shell's framebuffer gives what a direct read gives.
        std::vector<uint8_t> wrapped(10 * 10 * 4), direct(10 * 10 * 4);
        ASSERT_TRUE(GLReadPixelsWrapper(5, 5, 10, 10, GL_RGBA, GL_UNSIGNED_BYTE, wrapped.data()));
        glReadPixels(5, 5, 10, 10, GL_RGBA, GL_UNSIGNED_BYTE, direct.data());
        EXPECT_EQ(wrapped, direct);
        EXPECT_EQ(gltest::PixelAt(wrapped, 10, 0, 0), Pattern(5, 5));
        EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING_EXT), static_cast<GLint>(screen));
        for (RenderSurfaceHandle grabbed : {copied, blitted})
        {
            const std::vector<uint8_t> texels = TextureLevel(Name(grabbed), 0, 32, 32);
            // Both corners are checked, and on both paths. Texel (0, 0) is window pixel (10, 20),
            // and texel (29, 15) is (39, 35), which holds (156, 140, 77, 255). A wrong offset or a
            // flipped region would miss one of them.
            EXPECT_EQ(gltest::PixelAt(texels, 32, 0, 0), Pattern(10, 20));
            EXPECT_EQ(gltest::PixelAt(texels, 32, 29, 15), Pattern(39, 35));
        }
        // The global is cleared and the device reset before `screen` is deleted, so the device
        // does not bind a framebuffer that no longer exists.
        gDefaultFBOGL = 0;
        gltest::ResetDevice();
        glDeleteFramebuffersEXT(1, &screen);
        glDeleteTextures(1, &screenTexture);
        device().InvalidateState();
    }

    TEST_F(RenderSurfaceGLTest, ResolvesCopyMultisampledColorAndDepthIntoTextures)
    {
        // Colour and depth both have 4 samples, since a framebuffer whose attachments differ in
        // sample count is incomplete.
        RenderSurfaceHandle samples = Color(16, 0, kTexDim2D, kARGB32, false, 4);
        RenderSurfaceHandle depth = Depth(16, kDepthFormat24, false, 4);
        Bind({samples}, depth);
        device().Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 1, 0, 1), 0.5f, 0);
        RenderSurfaceHandle resolved = Color(16);
        device().ResolveColorSurface(samples, resolved);
        // Used only as a source that is not a colour surface, further down. It is made before the
        // capability is turned off, whereas `resolvedDepth` is made after and so is a texture
        // without stencil.
        RenderSurfaceHandle depthTexture = Depth(16, kDepthFormat16, true);
        gGraphicsCaps.hasPackedDepthStencil = false;
        RenderSurfaceHandle resolvedDepth = Depth(16, kDepthFormat24, true);
        // Takes the colour surface, not `depth`. The 0.5 expected below is what the clear wrote to
        // the depth bound together with it, and that pair is still bound here.
        device().ResolveDepthIntoTexture(samples, resolvedDepth);
        gltest::ResetDevice();
        EXPECT_EQ(gltest::PixelAt(TextureLevel(Name(resolved), 0, 16, 16), 16, 7, 7), 0x00FF00FFu);
        std::vector<float> depthValues(16 * 16);
        glBindTexture(GL_TEXTURE_2D, Name(resolvedDepth));
        glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depthValues.data());
        EXPECT_NEAR(depthValues[7 * 16 + 7], 0.5f, 1e-5f);
        device().InvalidateState();
        LogCapture log;
        // Two resolves that must be refused, each known by its message: a depth surface as the
        // source, then a single-sampled textured surface given as both source and destination.
        device().ResolveColorSurface(depthTexture, resolved);
        device().ResolveColorSurface(resolved, resolved);
        EXPECT_TRUE(log.Contains("RenderTexture: Resolving non-color surfaces."));
        EXPECT_TRUE(log.Contains("RenderTexture: Resolving NULL buffers."));
    }

    // The read side of a resolve is the source's own framebuffer: neither what
    // an earlier target left in the shared one (here a single-sampled depth of
    // another size) nor the source having been drawn only as one of several
    // targets may make it incomplete.
    TEST_F(RenderSurfaceGLTest, ResolvesReadTheSourceWhateverTargetsCameBefore)
    {
        // Leaves the shared framebuffer with two 8x8 colours and a single-sampled 8x8 depth, which
        // would not go together with the 4-sample surfaces that follow.
        Bind({Color(8), Color(8)}, Depth(8));
        RenderSurfaceHandle first = Color(16, 0, kTexDim2D, kARGB32, false, 4), second = Color(16, 0, kTexDim2D, kARGB32, false, 4);
        RenderSurfaceHandle depth = Depth(16, kDepthFormat24, false, 4);
        Bind({first, second}, depth);
        // The clear reaches both targets. `first` is then bound alone and cleared to red, so
        // `second` stays green and has never been the only target. If a resolve read the wrong
        // source, the colours below would tell.
        device().Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
        Bind({first}, depth);
        device().Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
        Bind({RenderSurfaceHandle()}, RenderSurfaceHandle());
        RenderSurfaceHandle fromFirst = Color(16), fromSecond = Color(16);
        device().ResolveColorSurface(first, fromFirst);
        device().ResolveColorSurface(second, fromSecond);
        // The active target's framebuffer is bound again afterwards.
        EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
        gltest::ResetDevice();
        EXPECT_EQ(gltest::PixelAt(TextureLevel(Name(fromFirst), 0, 16, 16), 16, 7, 7), 0xFF0000FFu);
        EXPECT_EQ(gltest::PixelAt(TextureLevel(Name(fromSecond), 0, 16, 16), 16, 7, 7), 0x00FF00FFu);
        device().InvalidateState();
    }

    // A VR device that backs every eye texture itself and counts the releases.
    class EyeStorageVR : public IGfxDeviceVR
    {
    public:
        int released = 0;
        void BeginFrame(int) override {}
        void EndFrame(int) override {}
        void EndEye(int) override {}
        bool DisableBackBufferMSAA() override { return false; }
        // Returning true claims the storage, but nothing is allocated here. That is what lets the
        // test see that the device did not allocate any either.
        bool CreateEyeTexture(unsigned texture, RenderSurfaceBase*) override { return texture != 0; }
        void ReleaseEyeTexture(RenderSurfaceBase*) override { ++released; }
    };

    TEST_F(RenderSurfaceGLTest, AVRDeviceMaySupplyEyeTextureStorage)
    {
        EyeStorageVR vr;
        // Kept so that it can be put back before `vr`, a local object, goes out of scope.
        IGfxDeviceVR* const installed = GetGfxDeviceVR();
        SetGfxDeviceVR(&vr);
        // The eye flag is what brings the VR device in. The surface is made directly because it
        // has to be destroyed while `vr` is still installed, for the release to be counted.
        RenderSurfaceHandle eye = device().CreateRenderColorSurface(device().CreateTextureID(), 8, 8, 1, 1, kTexDim2D, kARGB32, kSurfaceVREye);
        ASSERT_TRUE(eye.IsValid());
        // The VR device took the storage: the texture has no image of this device's.
        glBindTexture(GL_TEXTURE_2D, Name(eye));
        GLint width = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        // A level with no image reports width 0. Starting from -1 shows that the query really
        // answered.
        EXPECT_EQ(width, 0);
        device().DestroyRenderSurface(eye);
        EXPECT_EQ(vr.released, 1);
        // An ordinary surface is not the VR device's business.
        RenderSurfaceHandle plain = Color(8);
        glBindTexture(GL_TEXTURE_2D, Name(plain));
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(width, 8);
        SetGfxDeviceVR(installed);
        device().InvalidateState();
    }

    TEST_F(RenderSurfaceGLTest, ScreenshotsReadTheBoundTargetAndRefuseBadRegions)
    {
        device().Clear(kGfxClearColor, ColorRGBAf(1, 0, 1, 1), 1.0f, 0);
        std::vector<uint8_t> pixels(4 * 4 * 4, 0);
        ASSERT_TRUE(device().CaptureScreenshot(2, 2, 4, 4, pixels.data()));
        // The last pixel of the 4x4 region is checked, so a capture that filled only part of the
        // buffer would fail.
        EXPECT_EQ(gltest::PixelAt(pixels, 4, 3, 3), 0xFF00FFFFu);
        EXPECT_FALSE(device().CaptureScreenshot(0, 0, -4, 4, pixels.data()));
        EXPECT_FALSE(device().CaptureScreenshot(0, 0, 4, 4, nullptr));
        // Without framebuffer blits a shell framebuffer cannot be read.
        GLuint screen = 0;
        glGenFramebuffersEXT(1, &screen);
        // A nonzero default framebuffer marks the screen as the shell's. With the blit capability
        // off as well, the capture has no way to read it, so it must return false and log exactly
        // one error.
        gDefaultFBOGL = screen;
        gGraphicsCaps.glHasFramebufferBlit = false;
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, screen);
        LogCapture log;
        EXPECT_FALSE(device().CaptureScreenshot(0, 0, 4, 4, pixels.data()));
        EXPECT_EQ(log.Errors(), std::vector<std::string>{"Cannot read from image without framebuffer blit extension!"});
        gDefaultFBOGL = 0;
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glDeleteFramebuffersEXT(1, &screen);
        device().InvalidateState();
    }

    // A target switched back to goes without its depth surface until a draw
    // or clear needs it: every draw that tests or writes depth or stencil
    // must meet the depth and stencil cleared before the switch, and a copy
    // that touches neither leaves the target's framebuffer without them.
    class DeferredDepthGLTest : public RenderSurfaceGLTest
    {
    protected:
        // The field order and sizes have to agree with `gltest::PositionColorLayout`: three
        // floats, then four colour bytes, 16 bytes in all, which is also the stride given to the
        // draw.
        struct Vertex
        {
            float x, y, z;
            uint8_t r, g, b, a;
        };

        // A red quad over the whole target at window depth 0.5.
        void DrawRedQuad(const GfxDepthState& depth, const GfxStencilState& stencil, int stencilRef)
        {
            GfxBlendState blend;
            blend.renderTargetWriteMask = 15;
            blend.srcBlend = blend.srcBlendAlpha = 1;
            device().SetBlendState(device().CreateBlendState(blend));
            device().SetDepthState(device().CreateDepthState(depth));
            device().SetStencilState(device().CreateStencilState(stencil), stencilRef);
            GfxRasterState raster;
            // Culling is off so that the winding of the two triangles cannot hide the quad and be
            // mistaken for a failed depth or stencil test.
            raster.cullMode = kCullOff;
            device().SetRasterState(device().CreateRasterState(raster));
            Matrix4x4f ortho;
            // The vertices lie at z = 0, midway between the near and far planes at -1 and 1, so
            // they come out at window depth 0.5. The cases clear to 0.25 or 0.75 to lie on either
            // side of it.
            ortho.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
            device().SetProjectionMatrix(ortho);
            device().SetViewMatrix(Matrix4x4f::identity);
            device().SetWorldMatrix(Matrix4x4f::identity);
            const Vertex vertices[6] = {{-1, -1, 0, 255, 0, 0, 255}, {1, -1, 0, 255, 0, 0, 255}, {1, 1, 0, 255, 0, 0, 255},
                                        {-1, -1, 0, 255, 0, 0, 255}, {1, 1, 0, 255, 0, 0, 255}, {-1, 1, 0, 255, 0, 0, 255}};
            VertexBuffer* buffer = device().CreateVertexBuffer();
            device().UpdateVertexBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, sizeof(vertices), vertices, 0);
            VertexStreamSource stream(buffer, sizeof(Vertex));
            DrawBuffersRange range;
            range.topology = kPrimitiveTriangles;
            range.vertexCount = 6;
            device().DrawBuffers(nullptr, &stream, 1, &range, 1, device().GetVertexDeclaration(gltest::PositionColorLayout()),
                                 gltest::PositionAndColorChannels());
            device().DeleteVertexBuffer(buffer);
        }

        // Reads colour with plain GL, past the device, so it leaves a deferred depth surface
        // unattached.
        static uint8_t RedAt(int x, int y)
        {
            uint8_t pixel[4] = {};
            glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            return pixel[0];
        }

        // Goes through the device's wrapper, which attaches a deferred depth surface before
        // reading. Any check of whether a draw attached it must therefore come before this call.
        // The start value of -1 lies outside the depth range, so a read that did nothing cannot
        // pass.
        static float DepthAt(int x, int y)
        {
            GLfloat value = -1.0f;
            EXPECT_TRUE(GLReadPixelsWrapper(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &value));
            return value;
        }
    };

    TEST_F(DeferredDepthGLTest, DrawsThatTestOrWriteDepthOrStencilMeetTheTargetsBuffers)
    {
        struct Case
        {
            const char* name;
            uint8_t depthFunc;
            bool depthWrite;
            bool stencil;
            bool drawn;        // the quad passes the depth 0.25 and stencil 0 cleared
            float depthAfter;  // what the depth buffer holds after the draw
            bool attached;     // the draw needed the depth surface
        };
        // The quad is at 0.5 over a depth of 0.25. Less-equal rejects it, greater lets it through
        // and writes 0.5. Always without writing neither reads nor changes the depth, so the
        // surface may stay off, but always with writing must attach it or the 0.5 would be lost.
        // The stencil case compares reference 1 with the cleared 0 and rejects the quad, with no
        // depth test involved.
        const Case cases[] = {
            {"no depth test", 0, false, false, true, 0.25f, false},
            {"always, no write", 8, false, false, true, 0.25f, false},
            {"always, write", 8, true, false, true, 0.5f, true},
            {"less-equal", 4, false, false, false, 0.25f, true},
            {"greater, write", 5, true, false, true, 0.5f, true},
            {"stencil equal 1", 0, false, true, false, 0.25f, true},
        };
        RenderSurfaceHandle target = Color(16), other = Color(16);
        RenderSurfaceHandle depth = Depth(16);
        const uint32_t shared = Framebuffer();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            SetRenderTargetGL(device(), 1, &target, depth, 0, kCubeFaceUnknown, shared, 0);
            glViewport(0, 0, 16, 16);
            // Clears while `target` is bound, which attaches the depth surface and fills it. The
            // switch to `other` and back then takes it off again, so the draw meets values that
            // were written before the switch.
            device().Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf(0, 0, 0, 1), 0.25f, 0);
            SetRenderTargetGL(device(), 1, &other, depth, 0, kCubeFaceUnknown, shared, 0);
            SetRenderTargetGL(device(), 1, &target, depth, 0, kCubeFaceUnknown, shared, 0);
            EXPECT_TRUE(IsActiveDepthDeferredGL());
            GfxDepthState depthState;
            depthState.depthFunc = c.depthFunc;
            depthState.depthWrite = c.depthWrite;
            GfxStencilState stencil;
            stencil.stencilEnable = c.stencil;
            stencil.readMask = stencil.writeMask = 255;
            // The cases without stencil use the same value as the "always" depth rows, so the
            // stencil comparison cannot reject the quad there.
            stencil.stencilFuncFront = stencil.stencilFuncBack = c.stencil ? 3 : 8;
            DrawRedQuad(depthState, stencil, 1);
            // Checked before `DepthAt`, which would attach the depth itself and hide what the draw
            // did.
            EXPECT_EQ(IsActiveDepthDeferredGL(), !c.attached);
            // The name is 0 when the draw needed no depth, so this asks GL itself and does not
            // rely only on the device's own record.
            EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT),
                      c.attached ? static_cast<GLint>(static_cast<RenderDepthSurfaceGL*>(depth.object)->renderBuffer) : 0);
            EXPECT_EQ(RedAt(8, 8), c.drawn ? 255 : 0);
            EXPECT_NEAR(DepthAt(8, 8), c.depthAfter, 1e-4f);
            EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
        }
        device().InvalidateState();
    }

    // A clear of depth or stencil alone, a depth read and an invalidation
    // (foreign GL code follows) each attach the depth of a target bound
    // without it; a colour clear does not.
    TEST_F(DeferredDepthGLTest, DepthClearsReadsAndInvalidationAttachTheDeferredDepth)
    {
        RenderSurfaceHandle target = Color(16), other = Color(16);
        RenderSurfaceHandle depth = Depth(16, kDepthFormat24, true);
        const uint32_t shared = Framebuffer();
        // Going through `other` is needed: binding `target` twice in a row would send nothing and
        // leave an attached depth where it was. Each use therefore starts from a deferred depth
        // whose contents are those left by the step before.
        auto switchBack = [&] {
            SetRenderTargetGL(device(), 1, &other, depth, 0, kCubeFaceUnknown, shared, 0);
            SetRenderTargetGL(device(), 1, &target, depth, 0, kCubeFaceUnknown, shared, 0);
            glViewport(0, 0, 16, 16);
        };
        switchBack();
        // Passes depth 0 along with the colour flag alone. That value must not be written, and the
        // clear must not attach the depth. It also leaves the target black for the red check
        // later.
        device().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 0.0f, 0);
        EXPECT_TRUE(IsActiveDepthDeferredGL());
        device().Clear(kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 0.75f, 0);
        EXPECT_FALSE(IsActiveDepthDeferredGL());
        EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT), static_cast<GLint>(Name(depth)));
        switchBack();
        // The 0.75 was written before the switch, so reading it back shows that detaching the
        // surface lost nothing and that the read attached the right one.
        EXPECT_NEAR(DepthAt(3, 3), 0.75f, 1e-4f);
        EXPECT_FALSE(IsActiveDepthDeferredGL());
        switchBack();
        // Less-equal at 0.5 passes the 0.75 the clear left.
        GfxDepthState lessEqual;
        lessEqual.depthFunc = 4;
        DrawRedQuad(lessEqual, GfxStencilState(), 0);
        EXPECT_EQ(RedAt(3, 3), 255);
        switchBack();
        // Code that follows an invalidation may use GL directly, without the device stepping in to
        // attach the depth for it. The framebuffer must therefore be complete with its depth by
        // the time this returns, and still be the target's own.
        device().InvalidateState();
        EXPECT_FALSE(IsActiveDepthDeferredGL());
        EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT), static_cast<GLint>(Name(depth)));
        EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING_EXT), static_cast<GLint>(static_cast<RenderColorSurfaceGL*>(target.object)->framebuffer));
    }
}
