// The GL core device's render targets on Mesa: clears into colour and depth
// targets, several colour targets at once, multisampled targets resolved into
// textures, grabs through the blit quad, read-back, the framebuffer cache and
// its keys, a setup equal to the requested one making no GL call, releases of
// surfaces in use, and refused read-backs.
#include <functional>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Stats/GfxDeviceStats.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Tests/OpenGL/Core/GLCoreDeviceFixture.h"
#include "Tests/OpenGL/Support/SystemGLHeaders.h"
#include "Tests/Support/LogCapture.h"

using GLCoreFramebuffers = GLCoreDeviceTest;

namespace
{
    // PixelRaw packs red into the top byte and alpha into the lowest, so these read back as
    // 0xFF0000FF, 0x00FF00FF and 0x0000FFFF.
    const ColorRGBAf kRed(1, 0, 0, 1);
    const ColorRGBAf kGreen(0, 1, 0, 1);
    const ColorRGBAf kBlue(0, 0, 1, 1);
}

TEST_F(GLCoreFramebuffers, ClearsReachColourAndDepthTargetsAndTheBackBuffer)
{
    RenderSurfaceHandle color = MakeColor(32, 16);
    RenderSurfaceHandle depth = MakeDepth(32, 16);
    SetTargets({color}, depth);
    device().Clear(kGfxClearAll, kRed, 0.25f, 0);
    EXPECT_EQ(PixelRaw(0, 0), 0xFF0000FFu);
    // (31, 15) is the last texel of the 32 x 16 target, so the clear is shown to reach the far
    // corner as well as the origin.
    EXPECT_EQ(PixelRaw(31, 15), 0xFF0000FFu);
    float depthValue = 0;
    // glReadPixels takes its values from the framebuffer bound at that moment, so this has to come
    // before the switch to the back buffer.
    api().glReadPixels(3, 3, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depthValue);
    // The tolerance leaves room for the rounding of a fixed-point depth format: a 16-bit step is
    // 1/65535, about 0.000015, well inside 0.0001.
    EXPECT_NEAR(depthValue, 0.25f, 1e-4f);

    // Back to the back buffer: its own contents.
    SetBackBufferTargets();
    device().Clear(kGfxClearColor, kBlue, 1.0f, 0);
    // Name 0 is GL's default framebuffer, the window's own. The check follows the clear, by which
    // time the requested setup has been applied.
    EXPECT_EQ(framebuffer().GetCurrentFramebufferName(), 0u);
    EXPECT_EQ(PixelRaw(1, 1), 0x0000FFFFu);
    // The target is set again without a clear: finding red proves that the blue clear went to the
    // back buffer and left the texture alone.
    SetTargets({color}, depth);
    EXPECT_EQ(PixelRaw(5, 5), 0xFF0000FFu);
    Destroy(color);
    Destroy(depth);
}

TEST_F(GLCoreFramebuffers, SeveralColourTargetsAreClearedTogether)
{
    RenderSurfaceHandle first = MakeColor(8, 8);
    RenderSurfaceHandle second = MakeColor(8, 8);
    SetTargets({first, second}, RenderSurfaceHandle());
    // Zero is GL_NONE, so a query that wrote nothing could not pass for an attachment.
    GLint drawBuffers[2] = {};
    // The queries below ask GL about whatever framebuffer is bound, so the requested setup has to
    // be applied first.
    framebuffer().Prepare();
    api().glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffers[0]);
    api().glGetIntegerv(GL_DRAW_BUFFER1, &drawBuffers[1]);
    EXPECT_EQ(drawBuffers[0], GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(drawBuffers[1], GL_COLOR_ATTACHMENT1);
    device().Clear(kGfxClearColor, kGreen, 1.0f, 0);
    // Each target is read back on its own, and the second one first: a clear that had reached
    // attachment 0 alone would fail here.
    SetTargets({second}, RenderSurfaceHandle());
    EXPECT_EQ(PixelRaw(4, 4), 0x00FF00FFu);
    SetTargets({first}, RenderSurfaceHandle());
    EXPECT_EQ(PixelRaw(4, 4), 0x00FF00FFu);
    Destroy(first);
    Destroy(second);
}

TEST_F(GLCoreFramebuffers, AMultisampledTargetResolvesIntoATexture)
{
    RenderSurfaceHandle msaa = MakeColor(16, 16, 4, static_cast<RenderTextureFormat>(0), 0, true);
    ASSERT_EQ(msaa.object->samples, 4);
    // The surface needs a multisampled buffer of its own as the source of the resolve. The plain
    // surface made near the end of the test is turned down with "Resolving NULL buffers."
    ASSERT_NE(static_cast<RenderSurfaceGLES*>(msaa.object)->buffer, 0u);
    RenderSurfaceHandle resolved = MakeColor(16, 16);
    SetTargets({msaa}, RenderSurfaceHandle());
    device().Clear(kGfxClearColor, kGreen, 1.0f, 0);
    GLint samples = 0;
    // GL_SAMPLES describes the framebuffer that is bound, so it is asked for after the clear has
    // made the multisampled target current.
    api().glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 4);
    device().ResolveColorSurface(msaa, resolved);
    SetTargets({resolved}, RenderSurfaceHandle());
    EXPECT_EQ(PixelRaw(8, 8), 0x00FF00FFu);

    // Reading a multisampled target back goes through a single-sample copy released afterwards.
    SetTargets({msaa}, RenderSurfaceHandle());
    // The count is taken once the multisampled target is set and before the read-back, so that an
    // equal count afterwards shows that the temporary copy left no cache entry behind.
    const size_t framebuffers = framebuffer().GetFramebufferCount();
    std::vector<uint8_t> bytes(16 * 16 * 4, 0);
    ImageReference image(16, 16, 16 * 4, kTexFormatRGBA32, bytes.data());
    EXPECT_TRUE(device().ReadbackImage(image, 0, 0, 16, 16, 0, 0));
    // Row 8, column 8 of an image with 16 texels of 4 bytes per row: byte (8 * 16 + 8) * 4 = 544.
    EXPECT_EQ(PackRGBA(&bytes[(8 * 16 + 8) * 4]), 0x00FF00FFu);
    EXPECT_EQ(framebuffer().GetFramebufferCount(), framebuffers);

    // Warnings for what cannot be resolved.
    {
        LogCapture capture;
        device().ResolveColorSurface(msaa, RenderSurfaceHandle());
        EXPECT_TRUE(capture.Contains("RenderTexture: Resolving non-color surfaces."));
        // A surface with the default sample count is a colour surface with a valid destination, so
        // it passes the check above and is refused for its missing multisampled buffer instead.
        RenderSurfaceHandle textured = MakeColor(16, 16);
        device().ResolveColorSurface(textured, resolved);
        EXPECT_TRUE(capture.Contains("RenderTexture: Resolving NULL buffers."));
        Destroy(textured);
    }
    Destroy(msaa);
    Destroy(resolved);
}

TEST_F(GLCoreFramebuffers, ResolvesIntoATextureShadersWroteIssueTheFramebufferBarrierFirst)
{
    // A multisampled colour target resolved into a texture; a depth target
    // copied into a depth texture.
    RenderSurfaceHandle msaa = MakeColor(16, 16, 4, static_cast<RenderTextureFormat>(0), 0, true);
    RenderSurfaceHandle resolved = MakeColor(16, 16);
    RenderSurfaceHandle color = MakeColor(16, 16);
    RenderSurfaceHandle sourceDepth = MakeDepth(16, 16);
    RenderSurfaceHandle depth = MakeDepth(16, 16);
    // The records are those of the two destination textures. The pointers are held through the
    // whole loop, so the surfaces must not be destroyed before it ends.
    GLESTexture* colorRecord = TextureIdMapGLES_Query(resolved.object->textureID);
    GLESTexture* depthRecord = TextureIdMapGLES_Query(depth.object->textureID);
    ASSERT_NE(colorRecord, nullptr);
    ASSERT_NE(depthRecord, nullptr);
    // A case pairs a destination's record with a step that sets the source targets and a step that
    // resolves. The depth resolve is given no source surface, only the destination: its source is
    // the depth target that is set at the time, which is why that case sets one.
    struct Case
    {
        const char* what;
        GLESTexture* record;
        std::function<void()> targets;
        std::function<void()> resolve;
    } cases[] = {
        {"colour", colorRecord, [&] { SetTargets({msaa}, RenderSurfaceHandle()); }, [&] { device().ResolveColorSurface(msaa, resolved); }},
        {"depth", depthRecord, [&] { SetTargets({color}, sourceDepth); }, [&] { device().ResolveDepthIntoTexture(RenderSurfaceHandle(), depth); }},
    };
    for (const Case& c : cases)
    {
        // Setting the targets and clearing come before the first counting scope, which keeps their
        // own GL calls out of the counts.
        c.targets();
        device().Clear(kGfxClearAll, kGreen, 0.5f, 0);
        // Not written by a shader: no barrier.
        glcorecount::Scope untouched;
        c.resolve();
        EXPECT_EQ(untouched.Calls("glMemoryBarrier"), 0) << c.what;
        // Written by a shader's image store after the last framebuffer barrier, as
        // a dispatch with the texture as a random-write target leaves it.
        c.record->lastWrite = state().m_BarrierNow++;
        // This scope opens after the record has been stamped with the barrier counter's value
        // before its increment, and it lives through both resolves that follow, so its total
        // covers them together.
        glcorecount::Scope written;
        c.resolve();
        EXPECT_EQ(written.Calls("glMemoryBarrier"), 1) << c.what;
        // Issued once: a second resolve owes nothing.
        c.resolve();
        EXPECT_EQ(written.Calls("glMemoryBarrier"), 1) << c.what;
    }
    // Leaving the surfaces first means that none of them is still the requested target when it is
    // destroyed, a case in which the device logs a warning.
    SetBackBufferTargets();
    EXPECT_EQ(TakeGLError(), 0u);
    Destroy(msaa);
    Destroy(resolved);
    Destroy(color);
    Destroy(sourceDepth);
    Destroy(depth);
}

TEST_F(GLCoreFramebuffers, GrabsCopyARegionThroughTheBlitQuad)
{
    RenderSurfaceHandle source = MakeColor(16, 16);
    RenderSurfaceHandle destination = MakeColor(8, 8);
    // The destination starts out blue, a colour the source does not hold, so a texel that the grab
    // missed would show.
    SetTargets({destination}, RenderSurfaceHandle());
    device().Clear(kGfxClearColor, kBlue, 1.0f, 0);
    SetTargets({source}, RenderSurfaceHandle());
    device().Clear(kGfxClearColor, kRed, 1.0f, 0);
    // Clears obey the scissor rectangle, so the green one below fills only x and y from 0 to 7 and
    // leaves the rest of the source red.
    device().SetScissorRect(RectInt(0, 0, 8, 8));
    device().Clear(kGfxClearColor, kGreen, 1.0f, 0);
    // The scissor test also cuts what is drawn, and the grab draws a quad, so it is switched off
    // before the grab.
    device().DisableScissor();
    // The lower left quarter is green, the rest red: grab the 8 x 8 block at (4, 4).
    device().GrabIntoRenderTexture(destination, RenderSurfaceHandle(), 4, 4, 8, 8);
    // The quad's program exists only if the grab took the drawing path, since nothing else in this
    // test asks for it.
    EXPECT_NE(framebuffer().BlitQuad().program, 0u);
    SetTargets({destination}, RenderSurfaceHandle());
    // Destination texel (x, y) comes from source (x + 4, y + 4): (3, 3) is source (7, 7), the last
    // green texel, while (4, 4) is source (8, 8) and (7, 0) is source (11, 4), both red.
    EXPECT_EQ(PixelRaw(0, 0), 0x00FF00FFu);
    EXPECT_EQ(PixelRaw(3, 3), 0x00FF00FFu);
    EXPECT_EQ(PixelRaw(4, 4), 0xFF0000FFu);
    EXPECT_EQ(PixelRaw(7, 0), 0xFF0000FFu);
    Destroy(source);
    Destroy(destination);
}

TEST_F(GLCoreFramebuffers, AnEqualSetupMakesNoGLCallAndCountsNoChange)
{
    RenderSurfaceHandle color = MakeColor(8, 8);
    RenderSurfaceHandle depth = MakeDepth(8, 8);
    SetTargets({color}, depth);
    // The clear makes the device apply the setup now, so that the binding and viewport calls it
    // needs fall outside the scope counted below.
    device().Clear(kGfxClearColor, kRed, 1.0f, 0);
    GfxDeviceStats& stats = device().GetFrameStats();
    stats.BeginFrameStats();
    // A copy, not a reference: it keeps the count of this moment while the device goes on adding
    // to its own.
    const GfxDeviceStats::StateStats before = stats.GetStateStats();
    {
        glcorecount::Scope calls;
        // The setup is filled in by hand so that it can differ from the current one in slice and
        // load action while naming the same surfaces.
        GfxRenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = 1;
        setup.depth = depth;
        // Actions and slice are not part of the comparison once normalised.
        setup.depthSlice = 3;
        setup.colorLoadAction[0] = kSurfaceLoadActionDontCare;
        device().SetRenderTargets(setup);
        device().Clear(kGfxClearColor, kRed, 1.0f, 0);
        EXPECT_EQ(calls.Calls("glBindFramebuffer"), 0);
        EXPECT_EQ(calls.Calls("glGenFramebuffers"), 0);
        EXPECT_EQ(calls.Calls("glViewport"), 0);
        // The one glClear is the clear just requested. The don't-care load action in the ignored
        // setup adds none of its own.
        EXPECT_EQ(calls.Calls("glClear"), 1);
    }
    EXPECT_EQ(stats.GetStateStats().renderTargetChanges, before.renderTargetChanges);

    // After BeginFrame the pending setup carries don't-care loads: the same surfaces activate again.
    device().BeginFrame();
    SetTargets({color}, depth);
    // The snapshot still dates from before the equal setup, so exactly one more change confirms
    // both halves of the test.
    EXPECT_EQ(stats.GetStateStats().renderTargetChanges, before.renderTargetChanges + 1);
    device().EndFrame();
    Destroy(color);
    Destroy(depth);
}

TEST_F(GLCoreFramebuffers, TheCacheKeyIsSurfacesMipAndFace)
{
    // The surface has mip levels because one of the cases below asks for level 1.
    RenderSurfaceHandle color = MakeColor(8, 8, 1, static_cast<RenderTextureFormat>(0), kSurfaceMipMaps);
    GfxRenderTargetSetup base;
    base.color[0] = color;
    base.colorCount = 1;
    const GLuint name = framebuffer().GetFramebufferName(base);
    // Each case alters one field of a setup and says whether the lookup should still find the same
    // framebuffer, that is, whether the field lies outside the key. The lambdas capture nothing,
    // so they convert to plain function pointers.
    struct Case
    {
        const char* what;
        void (*change)(GfxRenderTargetSetup&);
        bool sameName;
    };
    const Case cases[] = {
        {"depth slice", [](GfxRenderTargetSetup& s) { s.depthSlice = 2; }, true},
        {"load action", [](GfxRenderTargetSetup& s) { s.colorLoadAction[0] = 2; }, true},
        {"store action", [](GfxRenderTargetSetup& s) { s.colorStoreAction[0] = 1; }, true},
        {"cube face", [](GfxRenderTargetSetup& s) { s.cubemapFace = kCubeFacePY; }, false},
        {"mip level", [](GfxRenderTargetSetup& s) { s.mipLevel = 1; }, false},
    };
    for (const Case& c : cases)
    {
        // Every case starts from a fresh copy of the base, so changes do not add up from one case
        // to the next.
        GfxRenderTargetSetup changed = base;
        c.change(changed);
        LogCapture quiet;
        // The base framebuffer stays alive during the loop, so GL cannot hand out its name a
        // second time: a different name means a different cache entry.
        EXPECT_EQ(framebuffer().GetFramebufferName(changed) == name, c.sameName) << c.what;
    }
    Destroy(color);
}

TEST_F(GLCoreFramebuffers, ReleasingASurfaceForgetsEveryFramebufferThatUsesIt)
{
    RenderSurfaceHandle color = MakeColor(8, 8);
    RenderSurfaceHandle depth = MakeDepth(8, 8);
    RenderSurfaceHandle other = MakeColor(8, 8);
    const size_t before = framebuffer().GetFramebufferCount();
    // Three setups enter the cache: the colour surface alone, the other colour surface with the
    // depth, and the depth alone.
    framebuffer().GetFramebufferNameFromColorAttachment(color.object);
    GfxRenderTargetSetup withDepth;
    gles::FillRenderTargetSetup(&withDepth, other.object, depth.object);
    framebuffer().GetFramebufferName(withDepth);
    framebuffer().GetFramebufferNameFromDepthAttachment(depth.object);
    EXPECT_EQ(framebuffer().GetFramebufferCount(), before + 3);
    // The depth surface takes both setups it is part of, also where it is only the depth.
    Destroy(depth);
    // Two of the three entries used the depth surface; the one left belongs to the colour surface.
    EXPECT_EQ(framebuffer().GetFramebufferCount(), before + 1);

    // Releasing the requested target falls back to the back buffer with a warning.
    SetTargets({color}, RenderSurfaceHandle());
    // The clear makes the requested target the one GL has bound, so the surface is destroyed while
    // it is in use.
    device().Clear(kGfxClearColor, kRed, 1.0f, 0);
    {
        LogCapture capture;
        device().DestroyRenderSurface(color);
        EXPECT_TRUE(capture.Contains("RenderTexture warning: Destroying active render texture. Switching to main context."));
    }
    EXPECT_EQ(device().GetActiveRenderColorSurface(0).object, device().GetBackBufferColorSurface());
    EXPECT_EQ(framebuffer().GetCurrentFramebufferName(), 0u);
    // The last of the three entries went with the colour surface, which brings the count back to
    // where it began.
    EXPECT_EQ(framebuffer().GetFramebufferCount(), before);
    Destroy(other);
}

TEST_F(GLCoreFramebuffers, ReadbackFillsTheImageAtTheDestination)
{
    RenderSurfaceHandle color = MakeColor(8, 8);
    SetTargets({color}, RenderSurfaceHandle());
    device().Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), 1.0f, 0);

    // RGBA 32 into the middle of a wider image (the row-by-row path), and float RGBA.
    std::vector<uint8_t> bytes(16 * 16 * 4, 0);
    ImageReference image(16, 16, 16 * 4, kTexFormatRGBA32, bytes.data());
    ASSERT_TRUE(device().ReadbackImage(image, 0, 0, 4, 4, 5, 6));
    // A 4 x 4 block placed at (5, 6) covers x 5 to 8 and y 6 to 9. The first two checks read its
    // opposite corners; the others read (5, 10) and (9, 6), one row and one column beyond it,
    // which must stay zero.
    EXPECT_EQ(PackRGBA(&bytes[(6 * 16 + 5) * 4]), 0xFF8000FFu);
    EXPECT_EQ(PackRGBA(&bytes[(9 * 16 + 8) * 4]), 0xFF8000FFu);
    EXPECT_EQ(PackRGBA(&bytes[(10 * 16 + 5) * 4]), 0u);
    EXPECT_EQ(PackRGBA(&bytes[(6 * 16 + 9) * 4]), 0u);

    // The fill of -1 lies outside the range the target can hold, so a float that was never written
    // stands out. A row is 8 texels of four 4-byte floats, 128 bytes.
    std::vector<float> floats(8 * 8 * 4, -1.0f);
    ImageReference floatImage(8, 8, 8 * 16, kTexFormatRGBAFloat, floats.data());
    ASSERT_TRUE(device().ReadbackImage(floatImage, 0, 0, 8, 8, 0, 0));
    EXPECT_FLOAT_EQ(floats[0], 1.0f);
    // Half is not exact in 8 bits: 0x80 gives 128 / 255, about 0.502, hence the tolerance, while 0
    // and 1 survive exactly.
    EXPECT_NEAR(floats[1], 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(floats[2], 0.0f);
    EXPECT_FLOAT_EQ(floats[3], 1.0f);
    Destroy(color);
}

TEST_F(GLCoreFramebuffers, ReadbacksOutsideTheImageOrOfOtherFormatsAreRefused)
{
    RenderSurfaceHandle color = MakeColor(8, 8);
    SetTargets({color}, RenderSurfaceHandle());
    // The 16 bytes past the image and the 0xEE fill make any write visible, including one that
    // runs over the end of the image.
    std::vector<uint8_t> bytes(8 * 8 * 4 + 16, 0xEE);
    ImageReference image(8, 8, 8 * 4, kTexFormatRGBA32, bytes.data());
    struct Case
    {
        int x, y, width, height, destX, destY;
    };
    // The block sticks out of the image on the right, at the top, by its width of 9 and on the
    // left; then come a zero width and a negative source x. In the last case destX + width does
    // not fit in an int, so the refusal must not rest on that sum.
    const Case cases[] = {
        {0, 0, 8, 8, 1, 0}, {0, 0, 8, 8, 0, 1}, {0, 0, 9, 1, 0, 0}, {0, 0, 4, 4, -1, 0},
        {0, 0, 0, 4, 0, 0}, {-2, 0, 4, 4, 0, 0}, {0, 0, 4, 4, 0x7FFFFFFF, 0},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        EXPECT_FALSE(device().ReadbackImage(image, c.x, c.y, c.width, c.height, c.destX, c.destY)) << c.destX << "," << c.destY;
        // The capture is made anew for each case, so this asks for exactly one error per refused
        // call.
        EXPECT_EQ(capture.Errors().size(), 1u);
    }
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], 0xEE) << i;
    std::vector<uint8_t> dxt(64, 0);
    // DXT1 stores 4 x 4 blocks in 8 bytes, so 8 texels across make 2 blocks, or 16 bytes per row
    // of blocks.
    ImageReference compressed(8, 8, 16, kTexFormatDXT1, dxt.data());
    LogCapture capture;
    EXPECT_FALSE(device().ReadbackImage(compressed, 0, 0, 8, 8, 0, 0));
    Destroy(color);
}

TEST_F(GLCoreFramebuffers, SamplesAreClampedAndTheEmptyTargetCountsAsLinear)
{
    const int maximum = gGraphicsCaps.gles.maxSamples;
    // The request is twice the limit the device reports, so it is too high on any driver.
    RenderSurfaceHandle many = MakeColor(8, 8, maximum * 2, static_cast<RenderTextureFormat>(0), 0, true);
    EXPECT_EQ(many.object->samples, maximum);
    Destroy(many);

    gGraphicsCaps.srgbWriteFollowsTarget = true;
    RenderSurfaceHandle color = MakeColor(8, 8);
    SetTargets({color}, RenderSurfaceHandle());
    EXPECT_EQ(state().m_TargetIsLinear, 1);
    // A depth-only setup: with no colour surface to ask, the target must still count as linear.
    GfxRenderTargetSetup empty;
    empty.colorCount = 0;
    RenderSurfaceHandle depth = MakeDepth(8, 8);
    empty.depth = depth;
    device().SetRenderTargets(empty);
    EXPECT_EQ(state().m_TargetIsLinear, 1);
    SetBackBufferTargets();
    // The back buffer does not count as linear here, and neither does the surface made with
    // kSurfaceSRGB below.
    EXPECT_EQ(state().m_TargetIsLinear, 0);
    RenderSurfaceHandle srgb = MakeColor(8, 8, 1, static_cast<RenderTextureFormat>(0), kSurfaceSRGB);
    EXPECT_EQ(static_cast<RenderSurfaceGLES*>(srgb.object)->format, gGraphicsCaps.gles.srgbAlphaFormat);
    SetTargets({srgb}, RenderSurfaceHandle());
    EXPECT_EQ(state().m_TargetIsLinear, 0);
    SetBackBufferTargets();
    Destroy(srgb);
    Destroy(depth);
    Destroy(color);
}

TEST_F(GLCoreFramebuffers, DontCareLoadsAreClearedOrInvalidatedOnTileGPUs)
{
    RenderSurfaceHandle color = MakeColor(8, 8);
    RenderSurfaceHandle depth = MakeDepth(8, 8);
    // The first two flags are the capabilities to set, the third chooses whether a full clear is
    // what brings the pending load actions to GL, and the two numbers are the GL calls expected
    // from that step.
    struct Case
    {
        const char* what;
        bool clear;
        bool invalidate;
        bool fullClearFirst;
        long clears;
        long invalidates;
    };
    const Case cases[] = {
        {"PowerVR or Mali: cleared", true, false, false, 1, 0},
        {"Adreno: invalidated", false, true, false, 0, 1},
        {"a full clear replaces the extra one", true, false, true, 1, 0},
        {"desktop: neither", false, false, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps.gles.clearDontCareLoads = c.clear;
        gGraphicsCaps.gles.invalidateDontCareLoads = c.invalidate;
        // Every pass starts with red in the target, so the pixel check can tell kept contents from
        // cleared ones.
        SetTargets({color}, depth);
        device().Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
        GfxRenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = 1;
        setup.depth = depth;
        setup.colorLoadAction[0] = kSurfaceLoadActionDontCare;
        setup.depthLoadAction = kSurfaceLoadActionDontCare;
        // The surfaces carry a load action of their own besides the one in the setup. It is used
        // up once: after the step below it must read as a plain load again.
        color.object->loadAction = kSurfaceLoadActionDontCare;
        depth.object->loadAction = kSurfaceLoadActionDontCare;
        // The setup goes to the framebuffer code directly, because SetRenderTargets takes one that
        // differs only in its actions as equal and does nothing.
        framebuffer().Activate(setup);
        glcorecount::Scope calls;
        if (c.fullClearFirst)
            device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        else
            framebuffer().Prepare();
        EXPECT_EQ(calls.Calls("glClear"), c.clears) << c.what;
        EXPECT_EQ(calls.Calls("glInvalidateFramebuffer"), c.invalidates) << c.what;
        EXPECT_EQ(color.object->loadAction, kSurfaceLoadActionLoad) << c.what;
        // Blue comes from the full clear, black with full alpha from the extra clear, and red
        // means that the old contents were kept.
        const uint32_t expected = c.fullClearFirst ? 0x0000FFFFu : (c.clear ? 0x000000FFu : 0xFF0000FFu);
        // Contents are undefined after an invalidation, so there is no pixel value to expect.
        if (!c.invalidate)
        {
            EXPECT_EQ(PixelRaw(2, 2), expected) << c.what;
        }
    }
    Destroy(color);
    Destroy(depth);
}

TEST_F(GLCoreFramebuffers, GrabsFromTheBackBufferWithoutFramebufferBlits)
{
    gGraphicsCaps.gles.hasBlitFramebuffer = false;
    RenderSurfaceHandle rgba = MakeColor(8, 8);
    // This format is the half-float one, as the GL_RGBA16F in the warning below shows.
    RenderSurfaceHandle half = MakeColor(8, 8, 1, static_cast<RenderTextureFormat>(2));
    for (RenderSurfaceHandle target : {rgba, half})
    {
        SetTargets({target}, RenderSurfaceHandle());
        device().Clear(kGfxClearColor, kBlue, 1.0f, 0);
    }
    SetBackBufferTargets();
    device().SetViewport(RectInt(0, 0, 8, 8));
    device().Clear(kGfxClearColor, kGreen, 1.0f, 0);

    // The back buffer has no texture: the region is copied straight into an RGBA 8 texture.
    device().GrabIntoRenderTexture(rgba, RenderSurfaceHandle(), 0, 0, 4, 4);
    // Into a half-float texture no copy path exists: the destination stays as it was.
    {
        LogCapture capture;
        device().GrabIntoRenderTexture(half, RenderSurfaceHandle(), 0, 0, 4, 4);
        // The message ends in the format's decimal value: GL_RGBA16F is 0x881A, so the text ends
        // in 34842.
        EXPECT_TRUE(capture.Contains("Unsupported render texture format :" + std::to_string(GL_RGBA16F)));
    }
    // A null or back-buffer destination is ignored.
    device().GrabIntoRenderTexture(RenderSurfaceHandle(), RenderSurfaceHandle(), 0, 0, 4, 4);
    device().GrabIntoRenderTexture(RenderSurfaceHandle(device().GetBackBufferColorSurface()), RenderSurfaceHandle(), 0, 0, 4, 4);
    SetTargets({rgba}, RenderSurfaceHandle());
    // (1, 1) lies inside the copied 4 x 4 region and (6, 6) outside it, where the blue from the
    // start must remain.
    EXPECT_EQ(PixelRaw(1, 1), 0x00FF00FFu);
    EXPECT_EQ(PixelRaw(6, 6), 0x0000FFFFu);
    SetTargets({half}, RenderSurfaceHandle());
    EXPECT_EQ(PixelRaw(1, 1), 0x0000FFFFu);
    Destroy(rgba);
    Destroy(half);
}

TEST_F(GLCoreFramebuffers, TheDeviceDrawsOnAfterStateResetsAndReloads)
{
    RenderSurfaceHandle color = MakeColor(8, 8);
    SetTargets({color}, RenderSurfaceHandle());
    device().Clear(kGfxClearColor, kRed, 1.0f, 0);
    // A plug-in changes GL behind the device's back; the device resets its caches afterwards.
    device().BeforePluginRender();
    // These two calls leave all colour writes off and the window's framebuffer bound. If the
    // device still trusted its cached state, the green clear would miss the texture.
    api().glColorMask(0, 0, 0, 0);
    api().glBindFramebuffer(GL_FRAMEBUFFER, 0);
    device().AfterPluginRender();
    device().Clear(kGfxClearColor, kGreen, 1.0f, 0);
    EXPECT_EQ(PixelRaw(3, 3), 0x00FF00FFu);

    // A reload (the context lost its objects; it has the window's framebuffer
    // bound then) forgets the framebuffer objects and makes them again on use.
    EXPECT_TRUE(device().HandleInvalidState());
    // This puts the window's framebuffer in place before the reload, the state a new context
    // starts in.
    SetBackBufferTargets();
    framebuffer().Prepare();
    device().ReloadResources();
    SetBackBufferTargets();
    device().SetViewport(RectInt(0, 0, 8, 8));
    device().Clear(kGfxClearColor, kRed, 1.0f, 0);
    EXPECT_EQ(framebuffer().GetCurrentFramebufferName(), 0u);
    EXPECT_EQ(PixelRaw(3, 3), 0xFF0000FFu);
    // The first use of the texture target after the reload: its framebuffer has to be made again
    // before the clear can land in it.
    SetTargets({color}, RenderSurfaceHandle());
    device().Clear(kGfxClearColor, kBlue, 1.0f, 0);
    EXPECT_EQ(PixelRaw(3, 3), 0x0000FFFFu);
    EXPECT_TRUE(device().IsValidState());
    Destroy(color);
}

TEST_F(GLCoreFramebuffers, AFramebufferIsLabelledOnlyWhenItsAttachmentsAgree)
{
    ASSERT_TRUE(gGraphicsCaps.gles.hasDebugLabel);
    RenderSurfaceHandle color = MakeColor(8, 8);
    RenderSurfaceHandle depth = MakeDepth(8, 8);
    RenderSurfaceHandle other = MakeColor(8, 8);
    // The label goes onto the GL texture behind a surface, and all three are set before a
    // framebuffer is asked for.
    auto label = [&](RenderSurfaceHandle surface, const char* text) {
        api().DebugLabel(gl::kTexture, TextureIdMapGLES_Query(surface.object->textureID)->texture, 0, text);
    };
    // The parameter hides the fixture's framebuffer() inside the lambda. The string is built from
    // the returned length, so an object without a label gives an empty string.
    auto framebufferLabel = [&](GLuint framebuffer) {
        char text[128] = {};
        GLsizei length = 0;
        api().GetDebugLabel(gl::kFramebuffer, framebuffer, sizeof(text), &length, text);
        return std::string(text, length);
    };
    label(color, "Shadows");
    label(depth, "Shadows");
    label(other, "Bloom");
    GfxRenderTargetSetup agreeing;
    gles::FillRenderTargetSetup(&agreeing, color.object, depth.object);
    EXPECT_EQ(framebufferLabel(framebuffer().GetFramebufferName(agreeing)), "Shadows");
    // "Bloom" and "Shadows" disagree, and the framebuffer then gets neither of the two labels.
    GfxRenderTargetSetup differing;
    gles::FillRenderTargetSetup(&differing, other.object, depth.object);
    EXPECT_EQ(framebufferLabel(framebuffer().GetFramebufferName(differing)), "");
    Destroy(color);
    Destroy(depth);
    Destroy(other);
}

// A mip-mapped target that makes its own levels makes them from what was
// drawn into it, once drawing into it ends: the levels of a target drawn
// once and then only sampled (an atlas) hold its picture, not what it held
// before.
TEST_F(GLCoreFramebuffers, AnAutoMipTargetMakesItsLevelsWhenDrawingIntoItEnds)
{
    RenderSurfaceHandle atlas = MakeColor(8, 8, 1, static_cast<RenderTextureFormat>(0), kSurfaceMipMaps | kSurfaceAutoMipMaps);
    RenderSurfaceHandle other = MakeColor(8, 8);
    SetTargets({atlas}, RenderSurfaceHandle());
    device().Clear(kGfxClearColor, kRed, 1.0f, 0);
    // Switching targets ends the drawing into the atlas, and the clear after it makes sure that
    // the switch is carried out.
    SetTargets({other}, RenderSurfaceHandle());
    device().Clear(kGfxClearColor, kBlue, 1.0f, 0);
    GLESTexture* record = TextureIdMapGLES_Query(atlas.object->textureID);
    ASSERT_NE(record, nullptr);
    auto bind = reinterpret_cast<void (*)(GLenum, GLuint)>(glcoretest::DriverFunction("glBindTexture"));
    auto get = reinterpret_cast<void (*)(GLenum, GLint, GLenum, GLenum, void*)>(glcoretest::DriverFunction("glGetTexImage"));
    bind(GL_TEXTURE_2D, record->texture);
    // Level 1 is 4 x 4 texels. Level 3 is the single texel at the end of the chain 8, 4, 2, 1, so
    // it is right only if the whole chain was made.
    for (int level : {1, 3})
    {
        const int size = 8 >> level;
        // The zero fill means that a read which returned nothing fails the red check.
        std::vector<uint8_t> pixels(size_t(size) * size * 4, 0);
        get(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        EXPECT_EQ(pixels[0], 255) << "level " << level;
        EXPECT_EQ(pixels[1], 0) << "level " << level;
        EXPECT_EQ(pixels[2], 0) << "level " << level;
    }
    Destroy(atlas);
    Destroy(other);
}
