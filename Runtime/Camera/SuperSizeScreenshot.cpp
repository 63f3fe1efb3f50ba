// Super-sized screenshots: the on-screen cameras rendered factor x factor
// times, each pass with its projection shifted by a fraction of a pixel, and
// the passes interleaved into one large picture. Textures sample sharper mips
// and the highest anisotropy meanwhile; textures, limits and cameras get their
// own settings back afterwards, whatever the read-backs gave.
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Screenshot/ScreenshotQueue.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Textures/Base/Texture.h"
#include "Runtime/Textures/Base/TextureSettings.h"

namespace
{
// Keeps an instance ID instead of a pointer, because the hooks and rendering between the passes
// may destroy the camera.
struct CameraRecord
{
    int instanceID;
    Rectf viewport;
};

// The bias is the texture's own value, recorded before sharpening, so restoring it leaves no
// rounding error behind.
struct TextureRecord
{
    int instanceID;
    float mipBias;
};

template<class T>
T* Resolve(int instanceID)
{
    // Null both when the object is gone and when the ID belongs to another type, so callers test
    // the result each time.
    return dynamic_cast<T*>(Object::IDToPointer(instanceID));
}

void CallHook(PlayerLoopHook hook)
{
    if (hook != nullptr)
        hook();
}

// Shifts the camera's picture by (offsetX, offsetY) pixels of its own rectangle.
void ShiftProjection(Camera& camera, float offsetX, float offsetY)
{
    // Starting from the camera's unshifted projection keeps the offsets from adding up over the
    // passes. With an empty rectangle the camera is left in this state.
    camera.ResetProjectionMatrix();
    const Rectf rect = camera.GetCameraRect(true);
    const float halfWidth = rect.width * 0.5f, halfHeight = rect.height * 0.5f;
    if (!(halfWidth > 0.0f) || !(halfHeight > 0.0f))
        return;
    Matrix4x4f projection = camera.GetProjectionMatrix();
    // Clip space is 2 units wide, so one pixel is 1 / halfWidth: half a pixel of a 1920 wide
    // rectangle is 0.5 / 960.
    const float dx = offsetX / halfWidth, dy = offsetY / halfHeight;
    if (camera.GetOrthographic())
    {
        // Orthographic w is 1, so the shift goes into the translation. In a perspective matrix w
        // is -z, so adding dx to the z column comes out as -dx after the divide: both branches
        // move the picture the same way.
        projection[12] -= dx;
        projection[13] -= dy;
    }
    else
    {
        projection[8] += dx;
        projection[9] += dy;
    }
    camera.SetProjectionMatrix(projection);
}

}  // namespace

// Fills rgba with (width * factor) x (height * factor) pixels of 4 bytes, which the caller must
// provide. Returns false, with nothing changed, without a device, for an empty rectangle or for a
// factor below 2.
bool RenderSuperSizedScreenshot(int x, int y, int width, int height, int factor, uint8_t* rgba)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || width <= 0 || height <= 0 || factor < 2)
        return false;
    RenderManager& manager = GetRenderManager();
    std::vector<CameraRecord> cameras;
    for (const PPtr<Camera>& entry : manager.GetOnscreenCameras())
        if (Camera* camera = entry)
            cameras.push_back(CameraRecord{camera->GetInstanceID(), camera->GetNormalizedViewportRect()});

    dynamic_array<Object*> objects;
    Object::FindObjectsOfType(kTextureClassID, objects);
    std::vector<TextureRecord> textures;
    textures.reserve(objects.size());
    for (Object* object : objects)
        if (Texture* texture = dynamic_cast<Texture*>(object))
            textures.push_back(TextureRecord{texture->GetInstanceID(), texture->GetSettings().m_MipBias});
    int anisoMinimum = 0, anisoMaximum = 0;
    // The limits must be read before they are forced to 16, or the restore at the end would have
    // nothing to go back to.
    TextureSettings::GetAnisoLimits(anisoMinimum, anisoMaximum);
    TextureSettings::SetAnisoLimits(16, 16);
    // Each doubling of the factor calls for one finer mip level, plus one extra: factor 2 lowers
    // the bias by 2, factor 4 by 3.
    const float sharpen = 1.0f + std::log2(float(factor));
    for (const TextureRecord& record : textures)
    {
        Texture* texture = Resolve<Texture>(record.instanceID);
        if (texture == nullptr)
            continue;
        if (texture->HasMipMap() && texture->GetDimension() == kTexDim2D)
            texture->GetSettings().m_MipBias = record.mipBias - sharpen;
        // Runs for textures without a changed bias too, since the anisotropy limits changed for
        // all of them.
        texture->ApplySettings();
    }

    std::vector<uint8_t> piece(size_t(width) * size_t(height) * 4);
    const size_t bigWidth = size_t(width) * size_t(factor);
    for (int j = 0; j < factor; ++j)
    {
        for (int k = 0; k < factor; ++k)
        {
            // The offsets step by 1 / factor of a pixel from -0.5: factor 2 uses -0.5 and 0,
            // factor 4 uses -0.5, -0.25, 0 and 0.25.
            for (const CameraRecord& record : cameras)
                if (Camera* camera = Resolve<Camera>(record.instanceID))
                    ShiftProjection(*camera, float(k) / float(factor) - 0.5f, float(j) / float(factor) - 0.5f);
            // The canvas hooks follow the projection shift and precede rendering; the overlay
            // hooks draw on top and must finish before the capture.
            CallHook(gPlayerLoopCallbacks.AlignCanvasRectTransformWithCamera);
            CallHook(gPlayerLoopCallbacks.WillRenderCanvases);
            CallHook(gPlayerLoopCallbacks.CanvasmanagerEmitScreenSpaceCameraGeometry);
            manager.RenderCameras();
            CallHook(gPlayerLoopCallbacks.IMGUIRenderOverlays);
            CallHook(gPlayerLoopCallbacks.CanvasManagerRenderOverlays);
            device->CaptureScreenshot(x, y, width, height, piece.data());
            // Pass (k, j) owns one pixel in each factor x factor block, so the passes together
            // write each output pixel once. With factor 2 and width 100, row 3, column 5 of pass k
            // = 0, j = 1 lands at (7 * 200 + 10) * 4 = byte 5640.
            for (int row = 0; row < height; ++row)
                for (int column = 0; column < width; ++column)
                    std::memcpy(rgba + ((size_t(row) * factor + j) * bigWidth + size_t(column) * factor + k) * 4,
                                piece.data() + (size_t(row) * width + column) * 4, 4);
        }
    }

    // Restored ahead of the loop so that ApplySettings runs with the original limits in force.
    TextureSettings::SetAnisoLimits(anisoMinimum, anisoMaximum);
    for (const TextureRecord& record : textures)
    {
        if (Texture* texture = Resolve<Texture>(record.instanceID))
        {
            texture->GetSettings().m_MipBias = record.mipBias;
            texture->ApplySettings();
        }
    }
    for (const CameraRecord& record : cameras)
    {
        if (Camera* camera = Resolve<Camera>(record.instanceID))
        {
            camera->SetNormalizedViewportRect(record.viewport);
            camera->ResetProjectionMatrix();
        }
    }
    return true;
}
