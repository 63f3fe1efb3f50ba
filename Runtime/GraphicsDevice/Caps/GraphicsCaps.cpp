/*
 * Sets the capability record's starting values, derives rendering flags from what detection
 * stored, and words the message for a GPU whose version is too low. SharedCapsPostInitialize reads
 * the detected fields, so it must run after them: on a newly constructed record shaderCaps is 20
 * and both loops come out off. The version check changes nothing and reports through its string,
 * where empty means supported.
 */
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/SystemInfo.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"

GraphicsCaps gGraphicsCaps;

GraphicsCaps::GraphicsCaps()
{
    // Formats 0 to 21 start as supported, 22 to 61 as unsupported.
    for (int i = 0; i < kTextureFormatCount; ++i)
        supportsTextureFormat[i] = i < 22;
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
    {
        supportsRenderTextureFormat[i] = (i == 7 || i == 9);
        supportsRandomWriteRenderTextureFormat[i] = false;
        // Every bit starts set, so the defaults rule out no sample count.
        msaaSampleCountMask[i] = 0xFFFFFFFFu;
        msaaSampleCountMaskSRGB[i] = 0xFFFFFFFFu;
    }
    for (int i = 0; i < kDepthFormatCount; ++i)
        msaaSampleCountMaskDepth[i] = 0xFFFFFFFFu;
}

void GraphicsCaps::ClearMemory()
{
    // Swapping with a temporary hands it the old storage to free; clear() may keep the capacity.
    std::string().swap(rendererString);
    std::string().swap(vendorString);
    std::string().swap(driverVersionString);
    std::string().swap(fixedVersionString);
    std::string().swap(driverLibraryString);
    std::string().swap(versionString);
}

void CleanupGraphicsCapsMemory()
{
    gGraphicsCaps.ClearMemory();
}

void GraphicsCaps::SharedCapsPostInitialize()
{
    SharedCapsPostInitialize(systeminfo::GetPhysicalMemoryMB());
}

void GraphicsCaps::SharedCapsPostInitialize(int physicalMemoryMB)
{
    // Without a float colour target the point lights' cube maps fall back
    // to distances encoded in eight-bit colour.
    // (Render-texture formats 14 RFloat, 12 RGFloat, 15 RHalf, 0 ARGB32.)
    needsColorEncodedPointShadows = !supportsRenderTextureFormat[14] && !supportsRenderTextureFormat[12] && !supportsRenderTextureFormat[15] &&
                                    supportsRenderTextureFormat[0];
    // One missing feature turns both loops off, whatever the memory size.
    const bool capable = shaderCaps >= 30 && hasRenderToTexture && supportsRenderTextureFormat[1] && hasPackedDepthStencil && hasTwoSidedStencil;
    if (capable)
    {
        // 449 MB fails and 450 passes.
        hasPrePassRenderLoop = physicalMemoryMB == 0 || physicalMemoryMB >= 450;
        // Deferred never comes without pre-pass: with 600 MB and maxMRTs 3, only pre-pass is on.
        hasDeferredRenderLoop = hasPrePassRenderLoop && maxMRTs >= 4;
    }
    else
    {
        hasPrePassRenderLoop = false;
        hasDeferredRenderLoop = false;
    }
}

std::string GraphicsCaps::CheckGPUSupported() const
{
    // Without a device the result is empty, which callers cannot tell from a supported GPU.
    const GfxDevice* device = GetUncheckedGfxDevice();
    return device ? CheckGPUSupported(device->GetRenderer()) : std::string();
}

std::string GraphicsCaps::CheckGPUSupported(GfxDeviceRenderer renderer) const
{
    // ES 3.1 becomes 31. The core desktop case reads this number too, while legacy OpenGL uses
    // glVersion.
    const int version = gles.majorVersion * 10 + gles.minorVersion;
    const char* name = rendererString.c_str();
    switch (renderer)
    {
    case kGfxRendererOpenGL:
        if (glVersion < 20)
            return Format("OpenGL 2.0 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", name, glVersion / 10, glVersion % 10);
        return std::string();
    case kGfxRendererOpenGLES20:
    case kGfxRendererOpenGLES3x:
        // The feature level picks the minimum here, not which of the two ES renderers runs; a
        // level outside 1 to 4 passes unchecked.
        switch (gles.featureLevel)
        {
        case 3:
        case 4:
            if (version <= 30)
                return Format("OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", name, gles.majorVersion, gles.minorVersion);
            break;
        case 1:
            if (version <= 19)
                return Format("OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", name, gles.majorVersion, gles.minorVersion);
            break;
        case 2:
            // Tested before the general limit, which would also catch 0 but report version 0.0.
            if (version == 0)
                return Format("Your GPU (%s) or driver doesn't support OpenGL ES 3", name);
            if (version <= 29)
                return Format("OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", name, gles.majorVersion, gles.minorVersion);
            break;
        default:
            break;
        }
        return std::string();
    case kGfxRendererOpenGLCore:
        if (version <= 31)
            return Format("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", name, gles.majorVersion, gles.minorVersion);
        return std::string();
    default:
        return std::string();
    }
}
