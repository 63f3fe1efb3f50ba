/*
 * Draws two small lit-free scenes through the device interface alone, so they run on whichever
 * device the caller passes. Both bind their target first, then take blend, depth and raster state,
 * viewport and camera from one shared helper, clear, and place their shapes with world matrices.
 * The render texture scene reads its pixels back itself, while the back buffer scene leaves its
 * target bound for the caller to read.
 */
#include "Tools/GLSmoke/GLSmokeScenes.h"

#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"

namespace glsmoke
{
    namespace
    {
        // Leaves the world matrix alone, so each scene must set its own before drawing.
        void SetSceneState(GfxDevice& device, int size)
        {
            GfxBlendState blend;
            blend.renderTargetWriteMask = 15;
            blend.srcBlend = blend.srcBlendAlpha = 1;
            device.SetBlendState(device.CreateBlendState(blend));
            GfxDepthState depth;
            depth.depthFunc = 4;  // less or equal
            depth.depthWrite = 1;
            device.SetDepthState(device.CreateDepthState(depth));
            device.SetRasterState(device.CreateRasterState(GfxRasterState()));
            device.SetViewport(RectInt(0, 0, size, size));
            Matrix4x4f projection, view;
            // The aspect of 1 fits the square targets. At distance 3 the view reaches 3 *
            // tan(30°), about 1.73, to each side, so a shape at x = -0.8 is centred near 27% of
            // the width and one at 0.8 near 73%.
            projection.SetPerspective(60.0f, 1.0f, 0.1f, 100.0f);
            view.SetTranslate(Vector3f(0.0f, 0.0f, -3.0f));
            device.SetProjectionMatrix(projection);
            device.SetViewMatrix(view);
        }
    }

    bool DrawRenderTextureScene(GfxDevice& device, int size, std::vector<uint8_t>& pixels)
    {
        // Sized before the read, because CaptureScreenshot gets only a raw pointer.
        pixels.resize(static_cast<size_t>(size) * size * 4);
        const TextureID colorTexture = device.CreateTextureID();
        RenderSurfaceHandle color = device.CreateRenderColorSurface(colorTexture, size, size, 1, 1, kTexDim2D, static_cast<RenderTextureFormat>(0), 0);
        RenderSurfaceHandle depth = device.CreateRenderDepthSurface(TextureID(), size, size, 1, kTexDim2D, kDepthFormat24, 0);
        GfxRenderTargetSetup target;
        target.colorCount = 1;
        target.color[0] = color;
        target.depth = depth;
        device.SetRenderTargets(target);
        SetSceneState(device, size);
        device.Clear(kGfxClearAll, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), 1.0f, 0);
        device.SetWorldMatrix(Matrix4x4f::identity);
        device.ImmediateShape(0.0f, 0.0f, 0.0f, 0.8f, GfxDevice::kShapeSphere);
        // Reads the target that is bound now, so it must come before the switch to the back
        // buffer.
        const bool read = device.CaptureScreenshot(0, 0, size, size, pixels.data());
        // Back to the back buffer before the texture's surfaces go.
        GfxRenderTargetSetup backBuffer;
        // One colour target with its handle left at the default selects the back buffer.
        backBuffer.colorCount = 1;
        device.SetRenderTargets(backBuffer);
        device.DestroyRenderSurface(color);
        device.DestroyRenderSurface(depth);
        return read;
    }

    void DrawBackBufferScene(GfxDevice& device, int size)
    {
        GfxRenderTargetSetup backBuffer;
        backBuffer.colorCount = 1;
        device.SetRenderTargets(backBuffer);
        SetSceneState(device, size);
        device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        Matrix4x4f left, right;
        left.SetTranslate(Vector3f(-0.8f, 0.0f, 0.0f));
        right.SetTranslate(Vector3f(0.8f, 0.0f, 0.0f));
        device.SetWorldMatrix(left);
        device.ImmediateShape(0.0f, 0.0f, 0.0f, 0.4f, GfxDevice::kShapeCube);
        device.SetWorldMatrix(right);
        device.ImmediateShape(0.0f, 0.0f, 0.0f, 0.4f, GfxDevice::kShapeSphere);
    }

    // Does no range check: x must be below width and y below the row count. With width 128, pixel
    // (1, 2) starts at byte (2 * 128 + 1) * 4 = 1028.
    uint32_t Pixel(const std::vector<uint8_t>& rgba, int width, int x, int y)
    {
        const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
}
