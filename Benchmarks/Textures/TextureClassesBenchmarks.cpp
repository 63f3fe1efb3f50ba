// The texture classes against their anchors:
// - a 2048 x 2048 RGBA PNG decoded into a Texture2D (LoadMemoryBufferIntoTextureInternal,
//   the texture already of the picture's size and format) against libpng's
//   simplified API decoding the same file (png_image_finish_read);
// - a 2048 x 2048 RGBA 32 Texture2D uploaded from scratch on the legacy GL
//   device (Mesa, off screen) against a bare glTexImage2D of the same pixels;
//   both end with glFinish;
// - FixupEdges of a 256 x 256 ARGB cube map with its mip maps (the fix-up works
//   on cubes with mips only), per face, against copying a face;
// - RenderTexture::SetActive switching between two created 256 x 256 render
//   textures on the legacy GL device against a bare glBindFramebuffer and
//   glViewport switching between two framebuffers of the same size.
#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <random>
#include <vector>

#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/OpenGL/Legacy/CreateGLGfxDevice.h"
#include "Runtime/OpenGL/Legacy/GfxDeviceGL.h"
#include "Runtime/Textures/Cubemap/Cubemap.h"
#include "Runtime/Textures/ImageFiles/ImageFileLoading.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

namespace
{
constexpr int kPictureSide = 2048;
constexpr int kCubeSide = 256;

// Guarded by a function-local static, so the three steps run once per process however many
// benchmarks call Produce, and in this order: register, initialise, then the classes' own
// initialisers.
void RegisterClassesOnce()
{
    static bool registered = [] {
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        return true;
    }();
    (void)registered;
}

// Makes an object of class T the way these benchmarks need it: classes registered first, then
// Reset before the caller sees it. The caller owns the result and ends it with
// DestroySingleObject.
template<class T>
T* Produce()
{
    RegisterClassesOnce();
    T* made = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    made->Reset();
    return made;
}

// Smooth gradients with some noise: a photograph compresses about as well.
const std::vector<uint8_t>& PictureRGBA()
{
    // Built on the first call and kept for the process, so the PNG, the uploads and their anchors
    // work from identical bytes. The fixed seed makes the picture the same in every run.
    static const std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> made(static_cast<size_t>(kPictureSide) * kPictureSide * 4);
        std::mt19937 random(48);
        for (int y = 0; y < kPictureSide; ++y)
            for (int x = 0; x < kPictureSide; ++x)
            {
                uint8_t* p = &made[(static_cast<size_t>(y) * kPictureSide + x) * 4];
                // 2048 columns divided by 8 span the byte range exactly: x = 2047 gives 255. Green
                // does the same down the rows.
                p[0] = static_cast<uint8_t>(x / 8);
                p[1] = static_cast<uint8_t>(y / 8);
                // The noise is 0 to 7 on top of a diagonal gradient, and the cast keeps the low 8
                // bits: at the last pixel 4094 / 16 = 255, so noise of 7 makes 262, stored as 6.
                p[2] = static_cast<uint8_t>((x + y) / 16 + (random() & 7));
                p[3] = 255;
            }
        return made;
    }();
    return pixels;
}

// The PNG is encoded once, on first use. Callers fetch it before their timed loop, so the
// compression stays out of the figures.
const std::vector<uint8_t>& PictureFile()
{
    static const std::vector<uint8_t> file = [] {
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        image.width = kPictureSide;
        image.height = kPictureSide;
        image.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        // This macro takes the structure and the size by name and passes their addresses on. It
        // runs the encoder without storing anything, to learn the size that the buffer below must
        // have. The row stride of 0 means tightly packed rows.
        png_image_write_get_memory_size(image, size, 0, PictureRGBA().data(), 0, nullptr);
        std::vector<uint8_t> made(size);
        png_image_write_to_memory(&image, made.data(), &size, 0, PictureRGBA().data(), 0, nullptr);
        // The write call sets size to the bytes it really wrote, and the vector is cut to that so
        // that its size() is the file's length.
        made.resize(size);
        return made;
    }();
    return file;
}

void BM_PngDecodeIntoTexture2D(benchmark::State& state)
{
    const std::vector<uint8_t>& file = PictureFile();
    Texture2D* texture = Produce<Texture2D>();
    // Starting at 1 x 1 makes the width check below meaningful: the texture can only be 2048 wide
    // if the first, untimed load really replaced it. That load also leaves the size settled for
    // the timed ones.
    texture->InitTexture(1, 1, kTexFormatARGB32, 0);
    if (!LoadMemoryBufferIntoTextureInternal(*texture, file.data(), file.size(), kLoadImageUncompressed, false) ||
        texture->GetDataWidth() != kPictureSide)
        return state.SkipWithError("the picture did not load");
    for (auto _ : state)
        LoadMemoryBufferIntoTextureInternal(*texture, file.data(), file.size(), kLoadImageUncompressed, false);
    DestroySingleObject(texture);
    // Counts decoded pixels, 2048 * 2048 * 4 = 16,777,216 bytes an iteration, not the compressed
    // file, so the rate compares directly with the libpng anchor's.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kPictureSide) * kPictureSide * 4);
}
BENCHMARK(BM_PngDecodeIntoTexture2D)->Unit(benchmark::kMillisecond);

// Anchor: libpng's simplified API decoding the same file to RGBA.
void BM_LibpngImageFinishRead(benchmark::State& state)
{
    const std::vector<uint8_t>& file = PictureFile();
    std::vector<uint8_t> pixels(static_cast<size_t>(kPictureSide) * kPictureSide * 4);
    for (auto _ : state)
    {
        // A fresh structure for every pass: finish_read releases the reader's state held in it,
        // and begin_read expects a zeroed structure with the version set.
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.data(), file.size());
        // Must follow begin_read, which fills in the format found in the file; set earlier, the
        // request for RGBA would be overwritten.
        image.format = PNG_FORMAT_RGBA;
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
}
BENCHMARK(BM_LibpngImageFinishRead)->Unit(benchmark::kMillisecond);

// One device shared by the GL benchmarks here and never destroyed by them. Batch mode is set
// before the device is created. A failed creation is remembered as null too, so callers test the
// result and skip rather than try again.
GfxDeviceGL* GetDevice()
{
    static GfxDeviceGL* device = [] {
        SetGraphicsBatchMode(true);
        GfxDeviceGL* made = static_cast<GfxDeviceGL*>(CreateGLGfxDevice());
        if (made)
            SetGfxDevice(made);
        return made;
    }();
    return device;
}

void BM_Texture2DUploadRGBA32(benchmark::State& state)
{
    GfxDeviceGL* device = GetDevice();
    if (!device)
        return state.SkipWithError("no OpenGL device");
    Texture2D* texture = Produce<Texture2D>();
    // The format's byte order matches PictureRGBA, which is why a plain memcpy can fill the
    // texture. No mip maps are asked for, so the upload is one level, like the anchor's.
    texture->InitTexture(kPictureSide, kPictureSide, kTexFormatRGBA32, 0);
    std::memcpy(texture->GetRawImageData(), PictureRGBA().data(), PictureRGBA().size());
    for (auto _ : state)
    {
        texture->UploadTexture(true);
        // GL may return before the work is done; waiting here makes each iteration include the
        // whole upload instead of only its submission.
        glFinish();
    }
    DestroySingleObject(texture);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(PictureRGBA().size()));
}
// Wall time, because a software GL driver can do its work on threads that this thread's CPU time
// does not include.
BENCHMARK(BM_Texture2DUploadRGBA32)->Unit(benchmark::kMillisecond)->UseRealTime();

// Anchor: glTexImage2D of the same pixels into a bare texture.
void BM_BareTexImage2DRGBA32(benchmark::State& state)
{
    GfxDeviceGL* device = GetDevice();
    if (!device)
        return state.SkipWithError("no OpenGL device");
    // The raw GL calls below bypass the device, so whatever it remembers of the GL state is
    // dropped here and again after the loop. Without the second call, later benchmarks on the same
    // device could rely on bindings that no longer hold.
    device->InvalidateState();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (auto _ : state)
    {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kPictureSide, kPictureSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, PictureRGBA().data());
        glFinish();
    }
    glDeleteTextures(1, &texture);
    device->InvalidateState();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(PictureRGBA().size()));
}
BENCHMARK(BM_BareTexImage2DRGBA32)->Unit(benchmark::kMillisecond)->UseRealTime();

// The caller owns the cube. The fixed seed gives the fix-up and its copying anchor the same
// starting bytes.
Cubemap* MakeCube()
{
    Cubemap* cube = Produce<Cubemap>();
    cube->InitTexture(kCubeSide, kCubeSide, kTexFormatARGB32, Texture2D::kMipmapMask, 6);
    std::mt19937 random(6);
    for (int face = 0; face < 6; ++face)
    {
        // Only the top level is written, 256 * 256 * 4 = 262,144 bytes a face; the loop leaves the
        // smaller mips as they are.
        uint8_t* bytes = cube->GetRawImageData(face);
        for (int i = 0; i < kCubeSide * kCubeSide * 4; ++i)
            bytes[i] = static_cast<uint8_t>(random());
    }
    return cube;
}

// Items are faces: the figure is the time per face.
void BM_CubemapFixupEdgesPerFace(benchmark::State& state)
{
    Cubemap* cube = MakeCube();
    // The cube is not rebuilt between iterations, so every call after the first gets it as the
    // previous one left it. The argument is 1 or 8, from the registration below.
    for (auto _ : state)
        cube->FixupEdges(static_cast<int>(state.range(0)));
    DestroySingleObject(cube);
    state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_CubemapFixupEdgesPerFace)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

// Anchor: copying the six faces once.
void BM_CopyCubeFaces(benchmark::State& state)
{
    Cubemap* cube = MakeCube();
    // Room for one face's top level, reused for all six, so the anchor reads the entire top level
    // of the cube but keeps writing to the same memory.
    std::vector<uint8_t> copy(static_cast<size_t>(kCubeSide) * kCubeSide * 4);
    for (auto _ : state)
        for (int face = 0; face < 6; ++face)
        {
            std::memcpy(copy.data(), cube->GetRawImageData(face), copy.size());
            benchmark::DoNotOptimize(copy.data());
        }
    DestroySingleObject(cube);
    state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_CopyCubeFaces)->Unit(benchmark::kMicrosecond);

// The size has to be set before Create, which makes the GL side. Create's result is not returned,
// so the caller asks IsCreated. A current device is needed, hence GetDevice comes first in the
// benchmark.
RenderTexture* MakeRenderTexture()
{
    RenderTexture* texture = Produce<RenderTexture>();
    texture->SetWidth(256);
    texture->SetHeight(256);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->Create();
    return texture;
}

void BM_RenderTextureSetActive(benchmark::State& state)
{
    GfxDeviceGL* device = GetDevice();
    if (!device)
        return state.SkipWithError("no OpenGL device");
    RenderTexture* textures[2] = {MakeRenderTexture(), MakeRenderTexture()};
    if (!textures[0]->IsCreated() || !textures[1]->IsCreated())
        state.SkipWithError("render textures not created");
    int which = 0;
    for (auto _ : state)
    {
        RenderTexture::SetActive(textures[which]);
        // Flips between 0 and 1, so no iteration asks for the target that is already active, which
        // could be answered without a real switch.
        which ^= 1;
    }
    // Outside the loop: the time is that of issuing the switches, not of finishing them, and the
    // anchor is measured the same way.
    glFinish();
    // Neither texture may still be the active target when it is destroyed.
    RenderTexture::SetActive(nullptr);
    for (RenderTexture* texture : textures)
        DestroySingleObject(texture);
}
BENCHMARK(BM_RenderTextureSetActive);

// Anchor: the GL calls a switch of targets needs at least.
void BM_BareBindFramebufferAndViewport(benchmark::State& state)
{
    GfxDeviceGL* device = GetDevice();
    if (!device)
        return state.SkipWithError("no OpenGL device");
    device->InvalidateState();
    GLuint framebuffers[2] = {}, colors[2] = {}, depths[2] = {};
    glGenFramebuffers(2, framebuffers);
    glGenTextures(2, colors);
    glGenRenderbuffers(2, depths);
    for (int i = 0; i < 2; ++i)
    {
        glBindTexture(GL_TEXTURE_2D, colors[i]);
        // A null pointer allocates storage without uploading anything; nothing is drawn, so the
        // contents do not matter.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindRenderbuffer(GL_RENDERBUFFER, depths[i]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 256, 256);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colors[i], 0);
        // Depth and stencil share one renderbuffer, so a single attachment call covers both.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depths[i]);
    }
    int which = 0;
    for (auto _ : state)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[which]);
        glViewport(0, 0, 256, 256);
        which ^= 1;
    }
    glFinish();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(2, framebuffers);
    glDeleteTextures(2, colors);
    glDeleteRenderbuffers(2, depths);
    // The framebuffer, texture and viewport were changed behind the device's back, so it must not
    // trust what it remembers.
    device->InvalidateState();
}
BENCHMARK(BM_BareBindFramebufferAndViewport);
}  // namespace
