// Makes the legacy GL device, prints its "OpenGL:" report, draws the immediate
// cube and sphere with fixed-function matrices into the back buffer, renders
// the sphere into a render texture with depth, reads both back through
// CaptureScreenshot and writes them as PNG files. Checks a few pixels against
// what the scene must show and exits with 1 when they differ.
//
//   vezod-gl-smoke [--window] [--size N] [--out FOLDER] [--scene textured]
//   vezod-gl-smoke --renderer glcore [--size N] [--out FOLDER]
//
// --scene textured also draws the textured scene (TexturedScene.h) into
// gl-smoke-textured.png.
//
// --renderer glcore makes the GL core device (renderer 17) through the device
// choice with the build list {17} instead, off screen, and runs the
// render-target scene (TargetsScene.h) on it, on the legacy device and with
// plain GL calls, comparing the three sets of images (GLCoreSmoke.cpp).
//
// Off screen (EGL, no display) by default; --window makes an SDL window context
// (X11 under xvfb-run, or SDL_VIDEODRIVER=offscreen).
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "External/GLContext/GLContextLayer.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxThreadableDevice.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Legacy/CreateGLGfxDevice.h"
#include "Tools/GLSmoke/GLSmokeScenes.h"
#include "Tools/GLSmoke/TexturedScene.h"

namespace glsmoke
{
    bool WritePNG(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height)
    {
        FILE* file = fopen(path.c_str(), "wb");
        if (!file)
            return false;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        if (!png || !info || setjmp(png_jmpbuf(png)))
        {
            png_destroy_write_struct(&png, &info);
            fclose(file);
            return false;
        }
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = height - 1; y >= 0; --y)
            png_write_row(png, rgba.data() + static_cast<size_t>(y) * width * 4);
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        return fclose(file) == 0;
    }

    bool SavePNG(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height)
    {
        errno = 0;
        if (!WritePNG(path, rgba, width, height))
        {
            printf("could not write %s: %s\n", path.c_str(), errno != 0 ? strerror(errno) : "the PNG encoder failed");
            return false;
        }
        printf("Saved %s\n", path.c_str());
        return true;
    }
}

namespace
{
    using glsmoke::Pixel;
    using glsmoke::SavePNG;

    bool Check(const char* what, uint32_t got, uint32_t expected)
    {
        const bool ok = got == expected;
        printf("check %s: %08X%s\n", what, got, ok ? "" : (std::string(" (expected ") + std::to_string(expected) + ")").c_str());
        return ok;
    }
}

int main(int argc, char** argv)
{
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();

    bool window = false;
    bool textured = false;
    bool glcore = false;
    int size = 128;
    std::string folder = ".";
    for (int i = 1; i < argc; ++i)
    {
        if (!strcmp(argv[i], "--window"))
            window = true;
        else if (!strcmp(argv[i], "--size") && i + 1 < argc)
            size = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--out") && i + 1 < argc)
            folder = argv[++i];
        else if (!strcmp(argv[i], "--scene") && i + 1 < argc && !strcmp(argv[i + 1], "textured"))
            textured = (++i, true);
        else if (!strcmp(argv[i], "--renderer") && i + 1 < argc && !strcmp(argv[i + 1], "glcore"))
            glcore = (++i, true);
        else
        {
            fprintf(stderr, "usage: vezod-gl-smoke [--window] [--size N] [--out FOLDER] [--scene textured] [--renderer glcore]\n");
            return 2;
        }
    }
    if (size < 16 || size > 4096)
    {
        fprintf(stderr, "vezod-gl-smoke: the size must lie between 16 and 4096\n");
        return 2;
    }

    if (glcore)
    {
        const bool coreOk = !window && glsmoke::RunGLCoreSmoke(size, folder);
        printf("%s\n", coreOk ? "vezod-gl-smoke: ok" : "vezod-gl-smoke: FAILED");
        return coreOk ? 0 : 1;
    }

    SetGraphicsBatchMode(!window);
    GfxDevice* device = CreateGLGfxDevice();
    if (!device)
    {
        fprintf(stderr, "vezod-gl-smoke: no OpenGL device could be made\n");
        return 1;
    }
    SetGfxDevice(device);
    // The window's context, as the shell makes it; off screen a pbuffer.
    GraphicsContextHandle context = MakeNewContext(GetRequestedDeviceLevel(), size, size, 0, true, !window, kDepthFormat24, nullptr);
    if (!context.IsValid())
    {
        fprintf(stderr, "vezod-gl-smoke: no window context could be made\n");
        return 1;
    }
    SetMainGraphicsContext(context);
    ActivateGraphicsContext(context, false, 0);

    bool ok = true;
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
    const int centre = size / 2;

    // The render texture: colour and depth, the sphere alone on grey.
    ok = glsmoke::DrawRenderTextureScene(*device, size, pixels) && ok;
    ok = Check("render texture corner", Pixel(pixels, size, 0, 0), 0x808080FFu) && ok;
    ok = Check("render texture centre", Pixel(pixels, size, centre, centre), 0xFFFFFFFFu) && ok;
    const std::string texturePath = folder + "/gl-smoke-render-texture.png";
    ok = SavePNG(texturePath, pixels, size, size) && ok;

    // The back buffer: a cube and a sphere side by side on blue.
    glsmoke::DrawBackBufferScene(*device, size);
    ok = device->CaptureScreenshot(0, 0, size, size, pixels.data()) && ok;
    ok = Check("back buffer corner", Pixel(pixels, size, 0, 0), 0x0000FFFFu) && ok;
    ok = Check("back buffer cube", Pixel(pixels, size, size * 3 / 10, centre), 0xFFFFFFFFu) && ok;
    ok = Check("back buffer sphere", Pixel(pixels, size, size * 7 / 10, centre), 0xFFFFFFFFu) && ok;
    ok = Check("back buffer between", Pixel(pixels, size, centre, centre), 0x0000FFFFu) && ok;
    const std::string backBufferPath = folder + "/gl-smoke-back-buffer.png";
    ok = SavePNG(backBufferPath, pixels, size, size) && ok;
    if (textured)
    {
        GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(device);
        ok = threadable && DrawTexturedScene(*threadable, size, pixels) && ok;
        const std::string texturedPath = folder + "/gl-smoke-textured.png";
        ok = SavePNG(texturedPath, pixels, size, size) && ok;
    }
    device->PresentFrame();

    SetGfxDevice(nullptr);
    VEZOD_DELETE(device, kMemGfxDevice);
    DestroyMainContextGL();
    CleanupMasterContext();
    glcontext::Shutdown();
    printf("%s\n", ok ? "vezod-gl-smoke: ok" : "vezod-gl-smoke: FAILED");
    return ok ? 0 : 1;
}
