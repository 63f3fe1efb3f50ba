// The smoke command's GL core path: the render-target scene on the legacy
// device (first, on a master context of its own level), then on the GL core
// device made by the device choice from the build list {17}, then with plain
// GL calls on the core device's context; the images of the three runs must be
// equal and show what the scene clears, and the core ones are saved as PNGs.
#include <cstdio>
#include <string>

#include "External/GLContext/GLContextLayer.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Core/GfxDeviceGLES.h"
#include "Runtime/OpenGL/Legacy/CreateGLGfxDevice.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Tools/GLSmoke/GLSmokeScenes.h"
#include "Tools/GLSmoke/TargetsScene.h"

namespace
{
    // Takes x and y from the lower left corner, since the rows are bottom-up, and expects the
    // colour as 0xRRGGBBAA, so opaque blue is 0x0000FFFF. The value found is printed on a match
    // too, so the log shows what each run produced.
    bool CheckPixel(const char* what, const std::vector<uint8_t>& image, int size, int x, int y, uint32_t expected)
    {
        const uint32_t got = glsmoke::Pixel(image, size, x, y);
        printf("check glcore %s (%d, %d): %08X%s\n", what, x, y, got, got == expected ? "" : " (differs)");
        return got == expected;
    }

    // Makes the off-screen window context of the level and makes it current through the device.
    bool MakeWindowContext(GfxDeviceLevelGL level, int size)
    {
        GraphicsContextHandle context = MakeNewContext(level, size, size, 0, true, true, kDepthFormat24, nullptr);
        if (!context.IsValid())
            return false;
        // Registered as the main context before it is activated; DestroyDevice later releases it
        // through DestroyMainContextGL.
        SetMainGraphicsContext(context);
        ActivateGraphicsContext(context, false, 0);
        return true;
    }

    // Unhooks the device from the global slot before deleting it, so the slot never holds a
    // deleted device. The contexts go last: the device is deleted while they still exist, and the
    // next device starts with contexts of its own.
    void DestroyDevice(GfxDevice* device)
    {
        SetGfxDevice(nullptr);
        VEZOD_DELETE(device, kMemGfxDevice);
        DestroyMainContextGL();
        CleanupMasterContext();
    }
}

namespace glsmoke
{
    // Only a missing device ends the run early. Later failures are gathered in ok, and the checks
    // stand to the left of "&& ok" so that they still run after an earlier failure and one run
    // reports every difference.
    bool RunGLCoreSmoke(int size, const std::string& folder)
    {
        SetGraphicsBatchMode(true);
        bool ok = true;

        TargetImages legacy;
        GfxDevice* legacyDevice = CreateGLGfxDevice();
        if (!legacyDevice)
        {
            fprintf(stderr, "vezod-gl-smoke: no legacy OpenGL device could be made\n");
            return false;
        }
        SetGfxDevice(legacyDevice);
        // When the context cannot be made the scene is skipped and legacy.images stays empty; the
        // comparison loop then reports each image as different.
        ok = MakeWindowContext(GetRequestedDeviceLevel(), size) && DrawTargetsScene(*legacyDevice, size, legacy) && ok;
        // The legacy device and its contexts must be gone before the device choice makes the core
        // one.
        DestroyDevice(legacyDevice);

        InstallGLPlayerDevice();
        static const int32_t kBuildList[] = {kGfxRendererOpenGLCore};
        GfxDeviceChoiceInputs inputs;
        inputs.humanControllingUs = false;
        inputs.processorCount = 1;
        inputs.graphicsAPIs = kBuildList;
        inputs.graphicsAPICount = 1;
        GfxDevice* device = ChooseAndCreateGfxDevice(inputs);
        // The plain GL run needs GetApi() of this class, so a device of another type counts as a
        // failure and is destroyed again.
        GfxDeviceGLES* core = dynamic_cast<GfxDeviceGLES*>(device);
        if (!core)
        {
            fprintf(stderr, "vezod-gl-smoke: the build list {17} made no GL core device\n");
            if (device)
                DestroyDevice(device);
            return false;
        }
        printf("glcore renderer: %d\n", static_cast<int>(device->GetRenderer()));
        SetGfxDevice(device);
        TargetImages images;
        ok = MakeWindowContext(kGfxLevelCore45, size) && DrawTargetsScene(*device, size, images) && ok;
        device->PresentFrame();
        TargetImages raw;
        ok = DrawTargetsSceneRawGL(core->GetApi(), size, raw) && ok;
        // The plain GL run changed bindings, clear colour and masks behind the device's back, so
        // what the device remembers of the GL state no longer holds.
        device->InvalidateState();

        const int s = size;
        ok = CheckPixel("back-buffer", images.images[0], s, 0, 0, 0x0000FFFFu) && ok;
        // The lower left quarter was cleared green over red, so the opposite corner in the next
        // check must still be red.
        ok = CheckPixel("color-depth", images.images[1], s, 0, 0, 0x00FF00FFu) && ok;
        ok = CheckPixel("color-depth", images.images[1], s, s - 1, s - 1, 0xFF0000FFu) && ok;
        ok = CheckPixel("mrt", images.images[2], s, s / 2, s / 2, 0xFFFF00FFu) && ok;
        // Only the magenta left half has a fixed value here. The grey half is checked through the
        // comparison of the runs alone.
        ok = CheckPixel("msaa-resolve", images.images[3], s, 0, 0, 0xFF00FFFFu) && ok;
        // With size 128 the grab copies 64 x 64 pixels from (32, 32) to (0, 0). Pixel (0, 0) is
        // then the source's green (32, 32), (63, 63) its red (95, 95), and (127, 127) lies outside
        // the copy and keeps the blue clear.
        ok = CheckPixel("grab", images.images[4], s, 0, 0, 0x00FF00FFu) && ok;
        ok = CheckPixel("grab", images.images[4], s, s / 2 - 1, s / 2 - 1, 0xFF0000FFu) && ok;
        ok = CheckPixel("grab", images.images[4], s, s - 1, s - 1, 0x0000FFFFu) && ok;
        // Exact comparison works because 0 and 1 have exact float values; the pixel is the green
        // lower left one of the color-depth target.
        const bool floatOk = images.floatPixel[0] == 0.0f && images.floatPixel[1] == 1.0f && images.floatPixel[2] == 0.0f && images.floatPixel[3] == 1.0f;
        printf("check glcore float read-back: %g %g %g %g%s\n", images.floatPixel[0], images.floatPixel[1], images.floatPixel[2], images.floatPixel[3],
               floatOk ? "" : " (differs)");
        ok = floatOk && ok;
        for (size_t i = 0; i < images.images.size(); ++i)
        {
            // The size test comes first because a run that drew nothing has no images to index.
            const bool sameAsLegacy = i < legacy.images.size() && images.images[i] == legacy.images[i];
            const bool sameAsRaw = i < raw.images.size() && images.images[i] == raw.images[i];
            printf("compare glcore %s: legacy device %s, raw GL %s\n", images.names[i].c_str(), sameAsLegacy ? "equal" : "DIFFERENT",
                   sameAsRaw ? "equal" : "DIFFERENT");
            ok = sameAsLegacy && sameAsRaw && ok;
            const std::string path = folder + "/gl-core-" + images.names[i] + ".png";
            // Saved even when a comparison failed, so the differing image can be looked at.
            ok = SavePNG(path, images.images[i], size, size) && ok;
        }
        DestroyDevice(device);
        glcontext::Shutdown();
        return ok;
    }
}
