// The GL core device on Mesa off screen, each beside its anchor in the same run:
// - SetRenderTargets with the setup already requested, against binding the
//   framebuffer and setting the viewport with plain GL calls;
// - a buffer from the pool (acquire, storage kept, release) against
//   glGenBuffers + glBufferData + glDeleteBuffers of the same size;
// - a framebuffer found in the cache against making one (generate, attach a
//   colour and a depth texture, delete);
// - ReadbackImage of a 256 x 256 RGBA target into an image against raw glReadPixels.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Core/FramebufferGLES.h"
#include "Runtime/OpenGL/Core/GfxDeviceGLES.h"
#include "Runtime/OpenGL/Core/RenderSurfaceGLES.h"
#include "Runtime/Textures/Image/ImageReference.h"

namespace
{
    // GL enum values under local names, for use with the calls made through ApiGLES. They must
    // equal GL's own values, since they are passed straight to the driver.
    constexpr GLenum kFramebuffer = 0x8D40;
    constexpr GLenum kReadFramebuffer = 0x8CA8;
    constexpr GLenum kColorAttachment0 = 0x8CE0;
    constexpr GLenum kDepthStencilAttachment = 0x821A;
    constexpr GLenum kTexture2D = 0x0DE1;
    constexpr GLenum kArrayBuffer = 0x8892;
    constexpr GLenum kDynamicDraw = 0x88E8;
    constexpr GLenum kRGBA = 0x1908;
    constexpr GLenum kUnsignedByte = 0x1401;
    // Side of both render targets in pixels. The viewport and the readback buffers are derived
    // from it: 256 x 256 x 4 gives 262,144 bytes per readback.
    constexpr int kTargetSize = 256;

    // The device with one colour and one depth target, shared by the benchmarks in this file. The
    // setup refers to the same two surfaces as the separate handles.
    struct Scene
    {
        GfxDeviceGLES* device = nullptr;
        RenderSurfaceHandle color;
        RenderSurfaceHandle depth;
        GfxRenderTargetSetup setup;
    };

    // Builds the scene on the first call and returns the same object afterwards. If no device can
    // be made, the scene is kept with a null device and its targets unset, which Ready turns into
    // a skip.
    Scene& GetScene()
    {
        static Scene scene = [] {
            Scene made;
            SetGraphicsBatchMode(true);
            made.device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(13));
            if (!made.device)
                return made;
            made.color = made.device->CreateRenderColorSurface(made.device->CreateTextureID(), kTargetSize, kTargetSize, 1, 1, kTexDim2D,
                                                               static_cast<RenderTextureFormat>(0), 0);
            made.depth = made.device->CreateRenderDepthSurface(made.device->CreateTextureID(), kTargetSize, kTargetSize, 1, kTexDim2D, kDepthFormat24, 0);
            made.setup.color[0] = made.color;
            made.setup.colorCount = 1;
            made.setup.depth = made.depth;
            // The targets are bound before the clear, because a clear acts on what is bound. The
            // clear gives the colour target defined contents for the readback benchmarks.
            made.device->SetRenderTargets(made.setup);
            made.device->Clear(kGfxClearAll, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0);
            return made;
        }();
        return scene;
    }

    // Creates the scene if needed and reports whether it can be used. On failure the benchmark is
    // already marked as skipped, so the caller just has to return before its loop.
    bool Ready(benchmark::State& state)
    {
        if (GetScene().device)
            return true;
        state.SkipWithError("no GL core device");
        return false;
    }

    // Goes from the surface handle through its texture ID to the GL texture name. The handle must
    // refer to a surface whose texture is in the ID map, because the result is dereferenced
    // directly.
    GLuint TextureOf(RenderSurfaceHandle surface) { return TextureIdMapGLES_Query(surface.object->textureID)->texture; }
}

static void BM_SetRenderTargetsNoChange(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Scene& scene = GetScene();
    for (auto _ : state)
        scene.device->SetRenderTargets(scene.setup);
}
BENCHMARK(BM_SetRenderTargetsNoChange);

static void BM_RawBindFramebufferAndViewport(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Scene& scene = GetScene();
    ApiGLES& api = scene.device->GetApi();
    // The name is looked up before the loop, so the anchor pays for the bind and the viewport but
    // not for finding the framebuffer.
    const GLuint framebuffer = scene.device->GetFramebuffer().GetFramebufferName(scene.setup);
    for (auto _ : state)
    {
        api.glBindFramebuffer(kFramebuffer, framebuffer);
        api.glViewport(0, 0, kTargetSize, kTargetSize);
    }
    // The raw calls changed the framebuffer binding and viewport without the device knowing, so it
    // must forget what it believes is set before the next benchmark uses it.
    scene.device->InvalidateState();
}
BENCHMARK(BM_RawBindFramebufferAndViewport);

static void BM_PoolAcquireRelease(benchmark::State& state)
{
    if (!Ready(state))
        return;
    // The pool belongs to the device and outlives this run. The loop below therefore starts from
    // its current frame, and does nothing if an earlier run has already moved it past the
    // hold-back.
    BufferManagerGLES& pool = *GetBufferManagerGLES();
    // Past the hold-back: a released buffer is free at once.
    for (uint32_t i = pool.GetFrame(); i < BufferManagerGLES::kHoldBackFrames; ++i)
        pool.AdvanceFrame();
    const int size = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        DataBufferGLES* buffer = pool.AcquireBuffer(size, DataBufferGLES::kDynamicVertex);
        buffer->EnsureStorage(size);
        benchmark::DoNotOptimize(buffer->GetBuffer());
        // Releasing in the same iteration lets the next acquire reuse this buffer, so the loop
        // measures recycling and not a growing pool.
        pool.ReleaseBuffer(buffer);
    }
}
BENCHMARK(BM_PoolAcquireRelease)->Arg(4096)->Arg(262144);

static void BM_RawGenBufferDataDelete(benchmark::State& state)
{
    if (!Ready(state))
        return;
    ApiGLES& api = GetScene().device->GetApi();
    const GLsizeiptr size = state.range(0);
    for (auto _ : state)
    {
        GLuint buffer = 0;
        api.glGenBuffers(1, &buffer);
        // glGenBuffers only reserves a name. The bind creates the object and makes it the target
        // of the glBufferData call that follows.
        api.glBindBuffer(kArrayBuffer, buffer);
        // A null pointer allocates storage without copying anything, so the time covers allocation
        // alone, as with the pool.
        api.glBufferData(kArrayBuffer, size, nullptr, kDynamicDraw);
        api.glDeleteBuffers(1, &buffer);
    }
    // Deleting a bound buffer resets that binding to zero, a change the device has not seen.
    GetScene().device->InvalidateState();
}
BENCHMARK(BM_RawGenBufferDataDelete)->Arg(4096)->Arg(262144);

static void BM_FramebufferCacheHit(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Scene& scene = GetScene();
    GfxFramebufferGLES& framebuffer = scene.device->GetFramebuffer();
    // The setup is the same each time, so at most the first lookup has to create a framebuffer and
    // the others find it.
    for (auto _ : state)
        benchmark::DoNotOptimize(framebuffer.GetFramebufferName(scene.setup));
}
BENCHMARK(BM_FramebufferCacheHit);

static void BM_FramebufferCreation(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Scene& scene = GetScene();
    ApiGLES& api = scene.device->GetApi();
    // Texture names are resolved outside the loop, so the timing holds nothing but GL calls.
    const GLuint color = TextureOf(scene.color);
    const GLuint depth = TextureOf(scene.depth);
    for (auto _ : state)
    {
        GLuint framebuffer = 0;
        api.glGenFramebuffers(1, &framebuffer);
        // Attachments go to whichever framebuffer is bound, so the new one has to be bound before
        // the two textures are attached.
        api.glBindFramebuffer(kFramebuffer, framebuffer);
        api.glFramebufferTexture2D(kFramebuffer, kColorAttachment0, kTexture2D, color, 0);
        api.glFramebufferTexture2D(kFramebuffer, kDepthStencilAttachment, kTexture2D, depth, 0);
        api.glBindFramebuffer(kFramebuffer, 0);
        api.glDeleteFramebuffers(1, &framebuffer);
    }
    scene.device->InvalidateState();
}
BENCHMARK(BM_FramebufferCreation);

static void BM_ReadbackImage(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Scene& scene = GetScene();
    // Other benchmarks may have left different bindings, so the scene's target is requested again
    // before reading from it.
    scene.device->SetRenderTargets(scene.setup);
    std::vector<uint8_t> pixels(kTargetSize * kTargetSize * 4);
    // The image is given the vector's memory with a row stride of 1,024 bytes, so the vector must
    // stay alive and keep its size while the image is in use.
    ImageReference image(kTargetSize, kTargetSize, kTargetSize * 4, kTexFormatRGBA32, pixels.data());
    for (auto _ : state)
    {
        scene.device->ReadbackImage(image, 0, 0, kTargetSize, kTargetSize, 0, 0);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTargetSize * kTargetSize * 4);
}
BENCHMARK(BM_ReadbackImage);

static void BM_RawReadPixels(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Scene& scene = GetScene();
    ApiGLES& api = scene.device->GetApi();
    const GLuint framebuffer = scene.device->GetFramebuffer().GetFramebufferName(scene.setup);
    std::vector<uint8_t> pixels(kTargetSize * kTargetSize * 4);
    // glReadPixels takes its source from the read framebuffer binding, so that one is set, once
    // and outside the loop.
    api.glBindFramebuffer(kReadFramebuffer, framebuffer);
    for (auto _ : state)
    {
        // Reading into client memory makes GL finish the transfer before returning, so no glFinish
        // is needed. Rows of 1,024 bytes are a multiple of GL's default pack alignment of 4 and
        // get no padding.
        api.glReadPixels(0, 0, kTargetSize, kTargetSize, kRGBA, kUnsignedByte, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTargetSize * kTargetSize * 4);
    scene.device->InvalidateState();
}
BENCHMARK(BM_RawReadPixels);
