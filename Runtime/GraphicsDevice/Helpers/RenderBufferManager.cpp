/*
 * Pools temporary render textures so that requests with the same description can share them over
 * time. GetTempBuffer resolves a request into a full description, then takes a matching free
 * texture or creates one; ReleaseTempBuffer puts it back with the current frame stamp, and
 * GarbageCollect advances the frame counter and destroys what has lain free too long. The pool
 * keeps instance IDs, not pointers, and looks each up through ITemporaryRenderTextures, so a
 * texture that has gone in the meantime is simply not found. An ID moves between the taken set and
 * the free list.
 */
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"

#include <climits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"

// Null before InitRenderBufferManager and again after CleanupRenderBufferManager.
RenderBufferManager* gRenderBufferManager = nullptr;

// While this is null, lookups find nothing and no texture is created. It must still be set when
// the pool is cleaned up, or the IDs are dropped without their textures being destroyed.
VEZOD_INTERFACE_SLOT(ITemporaryRenderTextures, s_Textures, GetTemporaryRenderTextures, SetTemporaryRenderTextures);

namespace
{
    // Request colour formats that stand for the device's defaults.
    const int32_t kRequestDefaultFormat = 7;
    const int32_t kRequestDefaultHDRFormat = 9;

    bool IsPowerOfTwo(int value)
    {
        // A power of two shares no bit with the number below it: 256 & 255 is 0, while 96 & 95 is
        // 64. Zero would pass that test too, hence the check for a positive value.
        return value > 0 && (value & (value - 1)) == 0;
    }

    bool IsValidAntiAliasing(int samples)
    {
        return samples == 1 || samples == 2 || samples == 4 || samples == 8;
    }

    RenderTexture* FindTexture(int32_t instanceID)
    {
        return s_Textures != nullptr ? s_Textures->Find(instanceID) : nullptr;
    }

    void DestroyTexture(int32_t instanceID)
    {
        RenderTexture* texture = FindTexture(instanceID);
        if (texture != nullptr && s_Textures != nullptr)
            s_Textures->Destroy(texture);
    }
}

bool RenderTextureDescription::operator==(const RenderTextureDescription& other) const
{
    // Only an exact match counts, so a free 512x512 texture does not serve a 256x256 request.
    return width == other.width && height == other.height && colorFormat == other.colorFormat && depthFormat == other.depthFormat &&
           dimension == other.dimension && sRGB == other.sRGB && antiAliasing == other.antiAliasing && createFlag == other.createFlag;
}

void RenderBufferManager::InitRenderBufferManager()
{
    // A second call keeps the existing pool and its textures.
    if (!gRenderBufferManager)
        gRenderBufferManager = VEZOD_NEW(RenderBufferManager, kMemRenderer)();
}

void RenderBufferManager::CleanupRenderBufferManager()
{
    // Textures still pooled would otherwise outlive the pool that knew them
    // as temporaries (and any device they were made on).
    if (gRenderBufferManager)
        gRenderBufferManager->Cleanup();
    VEZOD_DELETE(gRenderBufferManager, kMemRenderer);
    gRenderBufferManager = nullptr;
}

RenderBufferManager& GetRenderBufferManager()
{
    // Valid only between initialisation and cleanup; code that may run outside that span can test
    // GetRenderBufferManagerPtr instead.
    return *gRenderBufferManager;
}

RenderBufferManager* GetRenderBufferManagerPtr()
{
    return gRenderBufferManager;
}

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, DepthBufferFormat depthFormat, RenderTextureFormat colorFormat, uint32_t flags,
                                                  RenderTextureReadWrite readWrite, int antiAliasing)
{
    GfxDevice* device = GetGfxDevice();
    RenderTextureDescription wanted;
    wanted.colorFormat = colorFormat;
    RenderTextureFormat defaultHDR = static_cast<RenderTextureFormat>(-1);
    if (device)
    {
        defaultHDR = device->GetDefaultHDRRTFormat();
        // Default formats are resolved before the pool is searched, so a default request and an
        // explicit one for the same format can share a texture.
        if (colorFormat == kRequestDefaultHDRFormat)
            wanted.colorFormat = defaultHDR;
        else if (colorFormat == kRequestDefaultFormat)
            wanted.colorFormat = device->GetDefaultRTFormat();
    }
    if (readWrite == kRTReadWriteDefault)
        wanted.sRGB = GetActiveColorSpace() == kLinearColorSpace;
    else
        wanted.sRGB = readWrite == kRTReadWriteSRGB;
    // Has to follow the choice above, because it overrides even an explicit sRGB request for the
    // device's HDR format.
    if (wanted.colorFormat == defaultHDR)
        wanted.sRGB = false;

    const bool cubemap = (flags & kRBCubemap) != 0;
    if (width <= 0 || height <= 0)
    {
        // Sizes relative to the current camera's viewport: 0 is its whole size,
        // -n a fraction of it. Both dimensions follow the viewport.
        if (cubemap)
            return nullptr;
        CurrentCameraInfo camera;
        if (!GetCurrentCamera(camera))
        {
            ErrorString(Format("A temporary render texture of %ix%i follows the camera viewport, but there is no current camera", width, height).c_str());
            return nullptr;
        }
        // The most negative value has no positive counterpart to divide by.
        if (width == INT_MIN || height == INT_MIN)
        {
            ErrorString(Format("A temporary render texture of %ix%i is out of range", width, height).c_str());
            return nullptr;
        }
        const int requestedWidth = width, requestedHeight = height;
        // One non-positive dimension makes both follow the camera, so a positive one is replaced
        // by the full viewport size. With a 1920x1080 viewport, -2 by 0 gives 960x1080, and 256 by
        // 0 gives 1920x1080.
        width = width < 0 ? camera.screenViewport.width / -width : camera.screenViewport.width;
        height = height < 0 ? camera.screenViewport.height / -height : camera.screenViewport.height;
        // Integer division can reach 0: a width of -4000 on a 1920 pixel viewport gives 1920 /
        // 4000 = 0, which is refused.
        if (width <= 0 || height <= 0)
        {
            ErrorString(Format("A temporary render texture of %ix%i gives %ix%i of a %ix%i camera viewport", requestedWidth, requestedHeight, width, height,
                               camera.screenViewport.width, camera.screenViewport.height).c_str());
            return nullptr;
        }
    }
    if (cubemap && (!IsPowerOfTwo(width) || width != height))
        return nullptr;
    if (!IsValidAntiAliasing(antiAliasing))
        return nullptr;

    wanted.width = width;
    wanted.height = height;
    wanted.depthFormat = depthFormat;
    wanted.dimension = cubemap ? kTexDimCUBE : kTexDim2D;
    wanted.antiAliasing = antiAliasing;
    wanted.createFlag = (flags & kRBCreateFlag) != 0;

    // The oldest free texture of exactly this description.
    for (auto entry = m_Free.begin(); entry != m_Free.end(); ++entry)
    {
        RenderTexture* texture = FindTexture(entry->instanceID);
        // An entry whose texture has gone is passed over here and stays listed until
        // GarbageCollect ages it out.
        if (!texture)
            continue;
        RenderTextureDescription existing;
        s_Textures->GetDescription(texture, existing);
        if (!(existing == wanted))
            continue;
        // The ID is read before the erase, which invalidates the iterator; returning straight away
        // means the loop never advances it.
        m_Taken.insert(entry->instanceID);
        m_Free.erase(entry);
        s_Textures->PrepareForReuse(texture, (flags & kRBDiscardContents) != 0);
        return texture;
    }

    if (s_Textures == nullptr)
        return nullptr;
    ++m_CreatedCount;
    RenderTexture* created = s_Textures->Create(wanted, Format("TempBuffer %d %ix%i", static_cast<int>(m_CreatedCount), width, height).c_str());
    if (!created)
        return nullptr;
    m_Taken.insert(s_Textures->GetInstanceID(created));
    return created;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (!texture)
        return;
    const int32_t instanceID = s_Textures != nullptr ? s_Textures->GetInstanceID(texture) : 0;
    // A second release of the same texture fails here, because its ID has already left the taken
    // set. Otherwise it would be listed as free twice and could be handed to two users at once.
    auto taken = m_Taken.find(instanceID);
    if (taken == m_Taken.end())
    {
        DebugStringToFile("Attempting to release RenderTexture that were not gotten as a temp buffer", 0, __FILE__, __LINE__, kError, instanceID);
        return;
    }
    m_Taken.erase(taken);
    // Appending keeps the list in order of release, which is why the search in GetTempBuffer meets
    // the oldest match first.
    m_Free.push_back({m_FrameCounter, instanceID});
}

void RenderBufferManager::GarbageCollect(int maxAge)
{
    // Age is counted in calls to this function. With maxAge 2, a texture released at count 10
    // survives counts 11 and 12 and is destroyed at 13, when its age is 3. Taken textures are not
    // aged.
    ++m_FrameCounter;
    for (auto entry = m_Free.begin(); entry != m_Free.end();)
    {
        // The age in wrapping arithmetic: a stamp "after" the counter is negative.
        const int32_t age = static_cast<int32_t>(m_FrameCounter - entry->frame);
        if (age > maxAge || age < 0)
        {
            DestroyTexture(entry->instanceID);
            entry = m_Free.erase(entry);
        }
        else
            ++entry;
    }
}

void RenderBufferManager::Cleanup()
{
    // Textures still in use are destroyed as well, so pointers obtained from GetTempBuffer must
    // not be used after this.
    for (int32_t instanceID : m_Taken)
        DestroyTexture(instanceID);
    for (const FreeEntry& entry : m_Free)
        DestroyTexture(entry.instanceID);
    // Both containers are emptied only after their IDs have been used; the frame and creation
    // counters carry on.
    m_Taken.clear();
    m_Free.clear();
}
