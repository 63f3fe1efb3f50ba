// The legacy GL device against the raw calls it makes, on Mesa off screen:
// - 10,000 draws with unchanged state through DrawBuffers against the same
//   10,000 glDrawArrays with the arrays set once (the calls the device's state
//   shadow leaves);
// - a 1,000-draw frame that sets the same four state objects before every draw
//   against the same frame without the state calls;
// - making a window context (shared with the master, default state set up)
//   against creating an EGL context and pbuffer directly.
// Every iteration ends with glFinish, so the rasteriser's work is included.
#include <EGL/egl.h>
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include "External/GLContext/GLContextLayer.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Legacy/CreateGLGfxDevice.h"
#include "Runtime/OpenGL/Legacy/GfxDeviceGL.h"

namespace
{
    // Holds the device and the objects that the draws in this file share. A null device marks the
    // whole scene as unusable, and the benchmarks test that one field before touching the rest.
    struct Scene
    {
        GfxDeviceGL* device = nullptr;
        VertexBuffer* vertices = nullptr;
        VertexDeclaration* declaration = nullptr;
        ChannelAssigns channels;
        const DeviceBlendState* blend = nullptr;
        const DeviceDepthState* depth = nullptr;
        const DeviceRasterState* raster = nullptr;
        const DeviceStencilState* stencil = nullptr;
    };

    // A small triangle: the draw's fixed cost dominates, not its pixels.
    const float kTriangle[9] = {-0.1f, -0.1f, 0.0f, 0.1f, -0.1f, 0.0f, 0.0f, 0.1f, 0.0f};

    // The scene is built by the first call, through a function-local static, so benchmarks run in
    // any order reuse one device and its objects. A failed creation is remembered too: later calls
    // return the same scene with a null device, and each benchmark then reports itself as skipped.
    Scene& GetScene()
    {
        static Scene scene = [] {
            Scene made;
            SetGraphicsBatchMode(true);
            made.device = static_cast<GfxDeviceGL*>(CreateGLGfxDevice());
            if (!made.device)
                return made;
            // The device is installed as the current one before any resources are made through it.
            SetGfxDevice(made.device);
            GfxDeviceGL& device = *made.device;
            made.vertices = device.CreateVertexBuffer();
            device.UpdateVertexBuffer(made.vertices, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(kTriangle), kTriangle, 0);
            VertexChannelsInfo layout;
            // Three floats of 4 bytes make a 12-byte vertex. The stride in Draw and in the raw
            // glVertexPointer call must stay in step with this layout.
            layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
            made.declaration = device.GetVertexDeclaration(layout);
            made.channels.Bind(kShaderChannelVertex, kVertexCompVertex);
            GfxBlendState blend;
            blend.renderTargetWriteMask = 15;
            blend.srcBlend = blend.srcBlendAlpha = 1;
            made.blend = device.CreateBlendState(blend);
            made.depth = device.CreateDepthState(GfxDepthState());
            made.raster = device.CreateRasterState(GfxRasterState());
            made.stencil = device.CreateStencilState(GfxStencilState());
            // These four states are set once here because BM_FrameWithoutStates never sets them.
            // It draws with the same objects that BM_FrameWithRedundantStates passes again before
            // each draw, which keeps the two frames comparable.
            device.SetBlendState(made.blend);
            device.SetDepthState(made.depth);
            device.SetRasterState(made.raster);
            device.SetStencilState(made.stencil, 0);
            device.SetViewport(RectInt(0, 0, kMasterContextDrawableSize, kMasterContextDrawableSize));
            // The frame is begun once during set-up, so its cost stays outside the timed loops.
            device.BeginFrame();
            return made;
        }();
        return scene;
    }

    // Issues one triangle through the device. The stream and range descriptions are rebuilt on the
    // stack for each call, so that small cost counts as part of the device's draw. The stride of
    // 12 and the count of 3 cover the 36 bytes of kTriangle exactly.
    void Draw(Scene& scene)
    {
        VertexStreamSource stream(scene.vertices, 12);
        DrawBuffersRange range;
        range.vertexCount = 3;
        scene.device->DrawBuffers(nullptr, &stream, 1, &range, 1, scene.declaration, scene.channels);
    }

    void BM_DeviceDraws(benchmark::State& state)
    {
        Scene& scene = GetScene();
        if (!scene.device)
            return state.SkipWithError("no OpenGL device");
        // Dropping the device's knowledge of GL state gives each run the same start. The first
        // draw may have to set things up again, and the remaining 9,999 show the cost with
        // unchanged state.
        scene.device->InvalidateState();
        for (auto _ : state)
        {
            for (int i = 0; i < state.range(0); ++i)
                Draw(scene);
            glFinish();
        }
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
    BENCHMARK(BM_DeviceDraws)->Arg(10000)->Unit(benchmark::kMillisecond);

    // Anchor: the same draws as raw GL calls, with the array set once.
    void BM_RawGLDraws(benchmark::State& state)
    {
        Scene& scene = GetScene();
        if (!scene.device)
            return state.SkipWithError("no OpenGL device");
        // The raw calls below change GL state without telling the device, so its shadow is dropped
        // before they start and again after they end.
        scene.device->InvalidateState();
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof(kTriangle), kTriangle, GL_STATIC_DRAW);
        // With a buffer bound to GL_ARRAY_BUFFER the pointer argument is a byte offset, so nullptr
        // means the start of the buffer. The call records the buffer bound at that moment, which
        // is why the bind has to come first.
        glVertexPointer(3, GL_FLOAT, 12, nullptr);
        glEnableClientState(GL_VERTEX_ARRAY);
        for (auto _ : state)
        {
            for (int i = 0; i < state.range(0); ++i)
                glDrawArrays(GL_TRIANGLES, 0, 3);
            glFinish();
        }
        // The client array is switched off before its buffer is deleted, so no enabled array is
        // left pointing at a buffer that is gone.
        glDisableClientState(GL_VERTEX_ARRAY);
        glDeleteBuffers(1, &buffer);
        scene.device->InvalidateState();
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
    BENCHMARK(BM_RawGLDraws)->Arg(10000)->Unit(benchmark::kMillisecond);

    void BM_FrameWithRedundantStates(benchmark::State& state)
    {
        Scene& scene = GetScene();
        if (!scene.device)
            return state.SkipWithError("no OpenGL device");
        GfxDeviceGL& device = *scene.device;
        for (auto _ : state)
        {
            for (int i = 0; i < state.range(0); ++i)
            {
                // The same four pointers are passed each time, so a frame of 1,000 draws makes
                // 4,000 calls that change nothing. Subtracting the time of BM_FrameWithoutStates
                // gives their cost.
                device.SetBlendState(scene.blend);
                device.SetDepthState(scene.depth);
                device.SetRasterState(scene.raster);
                device.SetStencilState(scene.stencil, 0);
                Draw(scene);
            }
            glFinish();
        }
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
    BENCHMARK(BM_FrameWithRedundantStates)->Arg(1000)->Unit(benchmark::kMicrosecond);

    // Anchor: the same frame without state calls.
    void BM_FrameWithoutStates(benchmark::State& state)
    {
        Scene& scene = GetScene();
        if (!scene.device)
            return state.SkipWithError("no OpenGL device");
        for (auto _ : state)
        {
            for (int i = 0; i < state.range(0); ++i)
                Draw(scene);
            glFinish();
        }
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
    BENCHMARK(BM_FrameWithoutStates)->Arg(1000)->Unit(benchmark::kMicrosecond);

    void BM_MakeWindowContext(benchmark::State& state)
    {
        // The scene is fetched for its side effect as well as for the check: the device must exist
        // before a window context can share with its master.
        if (!GetScene().device)
            return state.SkipWithError("no OpenGL device");
        for (auto _ : state)
        {
            GraphicsContextGL context = MakeNewContextGL(kGfxLevelLegacy, 64, 64, 0, true, true, false, kDepthFormat24, nullptr);
            if (!context.m_CGLContext)
                return state.SkipWithError("no context");
            // Destroying the context inside the loop keeps contexts from piling up over the
            // iterations, and makes teardown part of the measured time, as in the EGL anchor.
            glcontext::DestroyContext(context.m_CGLContext);
        }
    }
    BENCHMARK(BM_MakeWindowContext)->Unit(benchmark::kMicrosecond);

    // Anchor: an EGL context sharing the master's objects and a pbuffer, made directly.
    void BM_RawEGLContext(benchmark::State& state)
    {
        if (!GetScene().device)
            return state.SkipWithError("no OpenGL device");
        // Both handles are read from whatever context is current on this thread, so the scene has
        // to be created first.
        EGLDisplay display = eglGetCurrentDisplay();
        EGLContext share = eglGetCurrentContext();
        // The sizes are minimums for the match, and EGL_NONE ends the list. The 24 depth bits and
        // the 64 x 64 surface mirror the arguments of BM_MakeWindowContext.
        const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                     EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
        const EGLint size[] = {EGL_WIDTH, 64, EGL_HEIGHT, 64, EGL_NONE};
        for (auto _ : state)
        {
            EGLConfig config;
            EGLint count = 0;
            // At most one config is returned, the first in EGL's sort order. Choosing it inside
            // the loop counts the search as part of making a context.
            eglChooseConfig(display, attributes, &config, 1, &count);
            EGLContext context = eglCreateContext(display, config, share, nullptr);
            EGLSurface surface = eglCreatePbufferSurface(display, config, size);
            if (context == EGL_NO_CONTEXT || surface == EGL_NO_SURFACE)
                return state.SkipWithError("no EGL context");
            // Neither object was ever made current, so both can be destroyed at once and the
            // device's own context stays current throughout.
            eglDestroySurface(display, surface);
            eglDestroyContext(display, context);
        }
    }
    BENCHMARK(BM_RawEGLContext)->Unit(benchmark::kMicrosecond);
}
