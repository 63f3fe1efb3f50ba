// The GL contexts: levels, pixel attributes, the master and the contexts
// sharing its objects, activation, swap intervals, present and destruction,
// on Mesa off screen; the window backend through SDL's drivers in child
// processes (dummy: no GL at all; offscreen; x11 under Xvfb).
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "External/GLContext/GLContextLayer.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Legacy/CreateGLGfxDevice.h"
#include "Runtime/OpenGL/Legacy/GfxDeviceGL.h"
#include "Runtime/OpenGL/Legacy/GraphicsCapsGL.h"
#include "Tests/OpenGL/Support/GLCallCounter.h"
#include "Tests/OpenGL/Support/GLTestDevice.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/VirtualXServer.h"

namespace contexttests
{
    using Attributes = std::vector<int32_t>;

    // Returns the generated list up to, but without, its 0 terminator. The array is prefilled with
    // -7, so an entry the generator skips shows up in the comparison instead of passing for a
    // terminator. Without any 0 the whole array comes back.
    Attributes Generate(int color, int depth, int stencil, GfxDeviceLevelGL level, bool doubleBuffer, bool fullscreen, int samples, bool pbuffer)
    {
        int32_t list[kMaxPixelAttributes];
        for (int32_t& entry : list)
            entry = -7;
        GeneratePixelAttributes(color, depth, stencil, list, level, doubleBuffer, fullscreen, samples, pbuffer);
        Attributes result;
        for (int i = 0; i < kMaxPixelAttributes && list[i] != 0; ++i)
            result.push_back(list[i]);
        return result;
    }

    TEST(GraphicsContextGLLevelTest, ProfilesRenderersAndTheRequestedLevel)
    {
        for (int level = 0; level < kGfxLevelCount; ++level)
        {
            const GfxDeviceLevelGL l = static_cast<GfxDeviceLevelGL>(level);
            // Three bands: levels 0 to 4 translate to 0, level 5 to 0x1000, and 6 upwards to
            // 0x3200. The renderer check below splits the lower levels further: -1, 8, then 11 for
            // levels 2 to 4.
            const int32_t profile = level == 5 ? 0x1000 : (level >= 6 ? 0x3200 : 0);
            EXPECT_EQ(TranslateProfile(l), profile) << level;
            const int renderer = level == 0 ? -1 : level == 1 ? 8 : level <= 4 ? 11 : level == 5 ? 0 : 17;
            EXPECT_EQ(GetGfxRendererForLevel(l), renderer) << level;
        }
        // The forced level is a global, so it is put back after the loop. Forcing none resolves to
        // the legacy level; the other three pairs come back unchanged.
        const int32_t saved = g_ForcedGLLevel;
        for (auto c : {std::make_pair(kGfxLevelNone, kGfxLevelLegacy), std::make_pair(kGfxLevelLegacy, kGfxLevelLegacy),
                       std::make_pair(kGfxLevelCore43, kGfxLevelCore43), std::make_pair(kGfxLevelES3, kGfxLevelES3)})
        {
            g_ForcedGLLevel = c.first;
            EXPECT_EQ(GetRequestedDeviceLevel(), c.second);
        }
        g_ForcedGLLevel = saved;
    }

    TEST(GraphicsContextGLAttributesTest, ListsInTheirFixedOrder)
    {
        struct Case
        {
            const char* name;
            Attributes made;
            Attributes expected;
        };
        // Sizes follow their key: 8 then colour bits, 12 then depth, 13 then stencil. A zero size
        // drops the whole pair, as the master's stencil shows. Four samples add 55, 1, 56, 4 at
        // the end, double buffering adds the lone 5, and full screen puts 84, a display mask and
        // 54 ahead of the colour pair. The comparison is on the whole vector, so a change of order
        // fails too.
        const Case cases[] = {
            {"master", Generate(8, 24, 0, kGfxLevelLegacy, true, false, 0, false), {99, 0x1000, 8, 8, 12, 24, 5, 72}},
            {"window", Generate(32, 24, 8, kGfxLevelLegacy, true, false, 4, false), {99, 0x1000, 8, 32, 12, 24, 13, 8, 5, 72, 55, 1, 56, 4}},
            {"core full screen", Generate(32, 0, 0, kGfxLevelCore45, true, true, 0, false), {99, 0x3200, 84, 1, 54, 8, 32, 5, 72}},
            {"single-buffered pbuffer", Generate(16, 16, 0, kGfxLevelLegacy, false, false, 0, true), {99, 0x1000, 8, 16, 12, 16, 72, 90}},
        };
        for (const Case& c : cases)
            EXPECT_EQ(c.made, c.expected) << c.name;
        // The selected display's mask, and the software renderer for "force-gl-ref".
        SetDisplayID(2);
        g_ForceGLRefDevice = true;
        // The mask is one bit per display: display 2 gives 1 << 2 = 4, where display 0 gave 1
        // above. The forced renderer's pair 70, 0x20400 stands where 72 stood.
        EXPECT_EQ(Generate(32, 24, 8, kGfxLevelLegacy, true, true, 0, false), (Attributes{99, 0x1000, 84, 4, 54, 8, 32, 12, 24, 13, 8, 5, 70, 0x20400}));
        g_ForceGLRefDevice = false;
        // Both settings are globals read by the generator, so they go back to their defaults or
        // later lists would change.
        SetDisplayID(0);
    }

    TEST(GraphicsContextGLAttributesTest, TheLayerRefusesListsItCannotRead)
    {
        glcontext::PixelFormat* format = nullptr;
        // Four ways to be unreadable: a profile value the layer does not accept, a negative size,
        // a null list, and 200 entries without a 0. For the last, the layer must stop at a limit
        // of its own instead of reading on in search of the terminator.
        const int32_t badProfile[] = {99, 0x2000, 0};
        EXPECT_EQ(glcontext::ChoosePixelFormat(badProfile, &format), glcontext::kBadAttribute);
        const int32_t negative[] = {8, -32, 0};
        EXPECT_EQ(glcontext::ChoosePixelFormat(negative, &format), glcontext::kBadAttribute);
        EXPECT_EQ(glcontext::ChoosePixelFormat(nullptr, &format), glcontext::kBadAttribute);
        std::vector<int32_t> unterminated(200, 5);
        EXPECT_EQ(glcontext::ChoosePixelFormat(unterminated.data(), &format), glcontext::kBadAttribute);
        // None of the four refusals may have written to the output pointer.
        EXPECT_EQ(format, nullptr);
        // The text of the last failure carries its reason.
        EXPECT_NE(std::string(glcontext::GetErrorString(glcontext::kBadAttribute)).find("terminating"), std::string::npos);
    }

    class GraphicsContextGLTest : public GLDeviceTest
    {
    protected:
        void TearDown() override
        {
            // A test may end with another context current, or with none after a failed assertion
            // midway. The master has to be current again before the base fixture does its own
            // cleanup.
            ActivateGraphicsContext(GetMasterGraphicsContext(), true, 0);
            GLDeviceTest::TearDown();
        }
    };

    TEST_F(GraphicsContextGLTest, TheDeviceRunsOnTheMasterContext)
    {
        ASSERT_TRUE(IsMasterGraphicsContextValid());
        const GraphicsContextHandle master = GetMasterGraphicsContext();
        EXPECT_EQ(GetMainGraphicsContext(), master);
        // The registry's idea of the current context and the GL layer's are kept separately, so
        // each is compared with the master's record.
        EXPECT_EQ(GetCurrentGraphicsContext().m_CGLContext, GetGraphicsContextRecord(master)->m_CGLContext);
        EXPECT_EQ(gl::GetCurrentContext(), GetGraphicsContextRecord(master)->m_CGLContext);
        EXPECT_EQ(device().GetDeviceLevel(), kGfxLevelLegacy);
        EXPECT_EQ(device().GetRenderer(), kGfxRendererOpenGL);
        EXPECT_EQ(device().GetBackBufferDepthFormat(), kDepthFormat24);
        EXPECT_TRUE(device().IsThreadable());
    }

    TEST_F(GraphicsContextGLTest, NewContextsShareObjectsAndLeaveTheCurrentOneCurrent)
    {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        const uint32_t texel = 0xFF00FF00u;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
        // Completes the upload before another context of the share group uses the texture.
        glFinish();
        // Creating a context may need to switch contexts internally; the caller's must be current
        // again on return.
        glcontext::Context* before = gl::GetCurrentContext();
        int samples = 0;
        GraphicsContextHandle window = MakeNewContext(kGfxLevelLegacy, 32, 16, 0, true, false, kDepthFormat24, &samples);
        ASSERT_TRUE(window.IsValid());
        EXPECT_EQ(gl::GetCurrentContext(), before);
        EXPECT_EQ(glcontext::GetSwapInterval(GetGraphicsContextRecord(window)->m_CGLContext), 0);
        int width = 0, height = 0;
        glcontext::GetDrawableSize(GetGraphicsContextRecord(window)->m_CGLContext, &width, &height);
        EXPECT_EQ(width, 32);
        EXPECT_EQ(height, 16);
        // Intervals are capped: 10 is stored as 4.
        SetSyncToVBL(window, 10);
        EXPECT_EQ(glcontext::GetSwapInterval(GetGraphicsContextRecord(window)->m_CGLContext), 4);
        // An empty handle has no record to change, so the call only has to return.
        SetSyncToVBL(GraphicsContextHandle(), 2);

        ActivateGraphicsContext(window, false, 0);
        EXPECT_EQ(gl::GetCurrentContext(), GetGraphicsContextRecord(window)->m_CGLContext);
        // The name was generated in the master context. It is a texture here only because the two
        // contexts share objects.
        EXPECT_TRUE(glIsTexture(texture));
        // The device was told: its shadow now describes the window's context.
        EXPECT_EQ(device().GetDeviceStateGL().m_AppliedContext.m_CGLContext, GetGraphicsContextRecord(window)->m_CGLContext);
        device().SetViewport(RectInt(0, 0, 32, 16));
        device().Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        // (31, 15) is the far corner of the 32x16 drawable, so the clear must have covered its
        // full size. The helper packs red in the top byte, which makes opaque blue 0x0000FFFF.
        EXPECT_EQ(gltest::ReadPixel(31, 15), 0x0000FFFFu);
        // Switches away first, so that the window's context is not current when it is destroyed.
        // The destroy call also empties the handle passed to it.
        ActivateGraphicsContext(GetMasterGraphicsContext(), false, 0);
        DestroyContextGL(window);
        EXPECT_FALSE(window.IsValid());
        glDeleteTextures(1, &texture);
    }

    TEST_F(GraphicsContextGLTest, AntialiasingRequestsAreDecidedAndWrittenBack)
    {
        // The capabilities are global and the budget case lowers one of them, so a full copy is
        // kept to restore.
        const GraphicsCaps saved = gGraphicsCaps;
        // No quality settings exist in this process: -1 asks for their 0.
        int samples = -1;
        GraphicsContextHandle fromQuality = MakeNewContext(kGfxLevelLegacy, 16, 16, 0, true, false, kDepthFormat24, &samples);
        EXPECT_EQ(samples, 0);
        DestroyContextGL(fromQuality);
        // A budget that allows a single sample gives none.
        gGraphicsCaps.videoMemoryMB = 16.5f;
        samples = 4;
        GraphicsContextHandle tooLarge = MakeNewContext(kGfxLevelLegacy, 256, 256, 0, true, false, kDepthFormat24, &samples);
        // The parameter works both ways: 4 goes in as the request and 0 comes out as the decision,
        // and the drawable itself must agree.
        EXPECT_EQ(samples, 0);
        EXPECT_EQ(glcontext::GetDrawableSamples(GetGraphicsContextRecord(tooLarge)->m_CGLContext), 0);
        DestroyContextGL(tooLarge);
        // Restored before the last case, whose request must not be limited by the small budget.
        gGraphicsCaps = saved;
        // Within the budget the count the drawable really has comes back.
        samples = 4;
        GraphicsContextHandle multisampled = MakeNewContext(kGfxLevelLegacy, 16, 16, 0, true, false, kDepthFormat24, &samples);
        ASSERT_TRUE(multisampled.IsValid());
        const int real = glcontext::GetDrawableSamples(GetGraphicsContextRecord(multisampled)->m_CGLContext);
        // The driver may grant another count than the one asked for, so the expectation follows
        // the drawable. A real count of 4 is reported as 4, while 1 or 0 is reported as 0, meaning
        // no antialiasing.
        EXPECT_EQ(samples, real > 1 ? real : 0);
        DestroyContextGL(multisampled);
    }

    TEST_F(GraphicsContextGLTest, DestroyingContexts)
    {
        const GraphicsContextHandle master = GetMasterGraphicsContext();
        GraphicsContextHandle window = MakeNewContext(kGfxLevelLegacy, 8, 8, 0, true, false, kDepthFormat24, nullptr);
        SetMainGraphicsContext(window);
        // Destroys the window as the main context; the main role then falls back to the master
        // instead of keeping a dead handle.
        DestroyMainContextGL();
        EXPECT_EQ(GetMainGraphicsContext(), master);
        GraphicsContextHandle none;
        DestroyContextGL(none);
        EXPECT_FALSE(none.IsValid());
        // The master belongs to the registry: refused, and it stays valid.
        LogCapture log;
        // The destroy call takes a handle it can empty, so it gets a copy; the copy staying valid
        // shows that the refusal left it alone.
        GraphicsContextHandle masterCopy = master;
        DestroyContextGL(masterCopy);
        EXPECT_EQ(log.Errors(), std::vector<std::string>{"GetMasterGraphicsContext () == contextHandle"});
        EXPECT_TRUE(masterCopy.IsValid());
        EXPECT_TRUE(IsMasterGraphicsContextValid());
        EXPECT_EQ(GetMasterGraphicsContext(), master);
        // Main is already the master at this point, so there is no window to destroy and the
        // master must survive.
        DestroyMainContextGL();
        EXPECT_EQ(GetMainGraphicsContext(), master);
    }

    // The listener is a plain function without a context argument, so it records into this
    // namespace-level list.
    std::vector<void*> gToldDestroyed;
    void RecordDestroyed(void* handle) { gToldDestroyed.push_back(handle); }

    TEST_F(GraphicsContextGLTest, TheListenerIsToldOfEachContextBeforeItGoes)
    {
        // The GL core device drops what it keeps per context there; the legacy
        // device of this fixture installs no listener.
        const GraphicsContextDestroyedListener saved = GetGraphicsContextDestroyedListener();
        // The listener is one process-wide slot. The saved one is put back at the end, so later
        // tests do not keep recording here.
        SetGraphicsContextDestroyedListener(RecordDestroyed);
        gToldDestroyed.clear();
        GraphicsContextHandle window = MakeNewContext(kGfxLevelLegacy, 8, 8, 0, true, false, kDepthFormat24, nullptr);
        ASSERT_TRUE(window.IsValid());
        // Taken before the destroy call, which empties the handle and would leave nothing to
        // compare with.
        void* const told = window.object;
        DestroyContextGL(window);
        GraphicsContextHandle none;
        DestroyContextGL(none);
        // The master is refused, so not destroyed.
        GraphicsContextHandle master = GetMasterGraphicsContext();
        {
            // Captures the error that the refusal logs.
            LogCapture log;
            DestroyContextGL(master);
        }
        // Exactly one notification: the window's. Neither the empty handle nor the refused master
        // may add one.
        EXPECT_EQ(gToldDestroyed, std::vector<void*>{told});
        SetGraphicsContextDestroyedListener(saved);
    }

    TEST_F(GraphicsContextGLTest, PresentThrottlesWithAFenceSyncAndKeepsTheFramebuffer)
    {
        // Present can throttle in more than one way. These two checks make sure the fence sync
        // path is the one being counted.
        ASSERT_FALSE(gGraphicsCaps.glHasAppleFence);
        ASSERT_TRUE(gGraphicsCaps.glHasSync);
        GraphicsContextGL& master = *GetGraphicsContextRecord(GetMainGraphicsContext());
        GLuint framebuffer = 0;
        glGenFramebuffersEXT(1, &framebuffer);
        // Bound so that the query after the present can tell whether the caller's binding survived
        // it.
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        glcount::Scope first;
        device().PresentFrame();
        EXPECT_EQ(first.Calls("glFenceSync"), 1);
        // There is no earlier frame to wait for yet, so the first present only leaves a fence
        // behind.
        EXPECT_EQ(first.Calls("glClientWaitSync"), 0);
        ASSERT_NE(master.m_PresentSync, nullptr);
        EXPECT_TRUE(glIsSync(static_cast<GLsync>(master.m_PresentSync)));
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), framebuffer);
        // The next present waits for the previous frame's fence and replaces it.
        glcount::Scope second;
        device().PresentFrame();
        // This scope counts from its own creation, so the first present's fence is not included.
        // One wait, one delete and one new fence per frame keep a single sync object alive on the
        // context.
        EXPECT_EQ(second.Calls("glClientWaitSync"), 1);
        EXPECT_EQ(second.Calls("glDeleteSync"), 1);
        EXPECT_EQ(second.Calls("glFenceSync"), 1);
        EXPECT_TRUE(glIsSync(static_cast<GLsync>(master.m_PresentSync)));
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glDeleteFramebuffersEXT(1, &framebuffer);
        // Presenting an empty handle has no drawable to swap and must simply return.
        PresentContextGL(GraphicsContextHandle());
    }

    TEST_F(GraphicsContextGLTest, ASharedContextDrawsOnAnotherThread)
    {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Null data allocates storage with undefined texels, so the colour read back later can
        // only come from the thread's clear.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glFinish();
        // This variant returns the context record itself, not a registry handle. It is therefore
        // destroyed through the GL layer at the end of the test.
        GraphicsContextGL worker = MakeNewContextGL(kGfxLevelLegacy, 4, 4, 0, false, true, false, kDepthFormatNone, nullptr);
        ASSERT_NE(worker.m_CGLContext, nullptr);
        bool drawn = false;
        std::thread thread([&] {
            // A context is current per thread, so the worker has to be bound here. On failure the
            // early return leaves the flag false, which the assertion after the join reports.
            if (glcontext::SetCurrentContext(worker.m_CGLContext) != glcontext::kNoError)
                return;
            // Framebuffer objects are not shared between contexts, unlike textures, so the thread
            // makes its own around the shared texture.
            GLuint framebuffer = 0;
            glGenFramebuffersEXT(1, &framebuffer);
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
            glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
            glClearColor(1, 1, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glDeleteFramebuffersEXT(1, &framebuffer);
            // The clear must have completed before the main thread reads the texture through its
            // own context.
            glFinish();
            drawn = glGetError() == GL_NO_ERROR;
            // Releases the context from this thread before it ends, so that the main thread can
            // destroy it.
            glcontext::SetCurrentContext(nullptr);
        });
        // The join also orders the thread's write to the flag before the read below.
        thread.join();
        ASSERT_TRUE(drawn);
        uint32_t texels[16] = {};
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        // Index 5 is column 1 of row 1, an inner texel of the 4x4 image.
        EXPECT_EQ(texels[5], 0xFF00FFFFu);  // yellow, as bytes R G B A
        glDeleteTextures(1, &texture);
        glcontext::DestroyContext(worker.m_CGLContext);
        // The raw GL calls above changed bindings without the device's knowledge, so its cached
        // state has to be dropped before it draws again.
        device().InvalidateState();
    }

    // ---- The window backend, in child processes ----

    void CreateWindowedDeviceInChild()
    {
        // Set up before the device is created, so that the format error logged during creation can
        // be found afterwards.
        LogCapture log;
        SetGraphicsBatchMode(false);
        GfxDevice* device = CreateGLGfxDevice();
        // The death test matches its pattern against the child's stderr, so results are printed
        // there. Both outcomes exit with code 0; only this text tells them apart.
        fprintf(stderr, "device=%d formatError=%d\n", device != nullptr, log.Contains("Unable to create OpenGL context format."));
        if (!device)
            exit(0);
        SetGfxDevice(device);
        GfxDeviceGL& gl = *static_cast<GfxDeviceGL*>(device);
        // A window context as the shell makes one, drawn and read back before present.
        int samples = 0;
        GraphicsContextHandle window = MakeNewContext(kGfxLevelLegacy, 48, 32, 0, true, false, kDepthFormat24, &samples);
        SetMainGraphicsContext(window);
        ActivateGraphicsContext(window, false, 0);
        gl.SetViewport(RectInt(0, 0, 48, 32));
        gl.Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
        // A swap leaves the back buffer's contents undefined, so the pixel is taken from it now.
        // Opaque red is the bytes FF 00 00 FF, which read as FF0000FF in either byte order.
        glReadBuffer(GL_BACK);
        uint32_t pixel = 0;
        glReadPixels(40, 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        gl.PresentFrame();
        fprintf(stderr, "window=%d pixel=%08X doubleBuffered=%d vram=%s\n", window.IsValid(), pixel,
                glcontext::IsDoubleBuffered(GetGraphicsContextRecord(window)->m_CGLContext), GetVideoMemorySourceName(gGraphicsCaps.glVideoMemorySource));
        // EXPECT_EXIT needs the statement to end the process; returning from here would fail the
        // test.
        exit(0);
    }

    TEST(GraphicsContextGLWindowTest, WithoutGLTheDeviceIsNullAndNothingCrashes)
    {
        // The threadsafe style starts the test binary anew for the child, so it does not continue
        // from a fork of a process that may already hold GL state or threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Set before the child starts, because the child inherits the environment and SDL reads
        // its driver from there.
        gltest::ScopedEnvironment environment("SDL_VIDEODRIVER", "dummy");
        EXPECT_EXIT(CreateWindowedDeviceInChild(), ::testing::ExitedWithCode(0), "device=0 formatError=1");
    }

    TEST(GraphicsContextGLWindowTest, SDLOffscreenWindowsRenderAndPresent)
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        gltest::ScopedEnvironment environment("SDL_VIDEODRIVER", "offscreen");
        // The group between the two parts also matches newlines, so other output may appear
        // between the two printed lines.
        EXPECT_EXIT(CreateWindowedDeviceInChild(), ::testing::ExitedWithCode(0), "device=1 formatError=0(.|\n)*window=1 pixel=FF0000FF doubleBuffered=1");
    }

    // On a virtual X server of the test's own. The death test's child runs this
    // body again: it finds the server's display in the environment and uses it.
    TEST(GraphicsContextGLWindowTest, X11WindowsRenderThroughGLX)
    {
        // Null in the parent, which then starts a server. In the child the variable is already
        // set, so no second server is started.
        const char* given = getenv("VEZOD_TEST_VIRTUAL_DISPLAY");
        std::unique_ptr<VirtualXServer> server;
        if (given == nullptr)
        {
            server.reset(new VirtualXServer());
            ASSERT_TRUE(server->Started()) << server->Error();
        }
        const std::string display = server ? server->DisplayName() : std::string(given);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The last variable hands the display name to the child, where the lookup at the top of
        // this body finds it. The server object outlives the death test, so the display stays up
        // while the child draws.
        gltest::ScopedEnvironment environment(
            {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", display}, {"VEZOD_TEST_VIRTUAL_DISPLAY", display}});
        // Beyond the off-screen case, this also expects the video memory figure to come from a
        // renderer query.
        EXPECT_EXIT(CreateWindowedDeviceInChild(), ::testing::ExitedWithCode(0),
                    "device=1 formatError=0(.|\n)*window=1 pixel=FF0000FF doubleBuffered=1 vram=renderer query");
    }
}
