/*
 * Picks a sample count by halving the request until the estimated surface memory falls below the
 * budget.
 */
#include "Runtime/GraphicsDevice/Utilities/FSAALevel.h"

#include <algorithm>
#include <cstdint>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceServices.h"

int GetFSAAMemoryBudgetKB(float videoMemoryMB)
{
    const int memoryKB = static_cast<int>(videoMemoryMB * 1024.0f);
    // At 256 MB the three limits are 245760, 262144 and 131072 KB, so half the memory decides.
    return std::min(std::min(memoryKB - 16384, 262144), static_cast<int>(memoryKB * 0.5));
}

int ChooseSuitableFSAALevel(int width, int height, int colorBytesPerPixel, int resolveBytesPerPixel, int depthBytesPerPixel, int requestedSamples)
{
    if (!gGraphicsCaps.hasMultiSample)
        return 0;
    IGfxDeviceVR* vr = GetGfxDeviceVR();
    if (vr != nullptr && vr->DisableBackBufferMSAA())
        return 0;
    const int64_t budget = GetFSAAMemoryBudgetKB(gGraphicsCaps.videoMemoryMB);
    const int64_t pixels = static_cast<int64_t>(width) * height;
    int samples = requestedSamples;
    // For 1920x1080 with 4 bytes each for colour, resolve and depth, 8 samples need 137700 KB;
    // against a 131072 KB budget they drop to 4, which need 72900.
    while (pixels * (resolveBytesPerPixel + static_cast<int64_t>(colorBytesPerPixel + depthBytesPerPixel) * std::max(samples, 1)) / 1024 >= budget)
    {
        samples /= 2;
        if (samples < 2)
            break;
    }
    return samples == 1 ? 0 : samples;
}
