// The shader blit of the GL core device: one triangle covering the viewport
// that draws a texture (or a rectangle of it) into the current framebuffer.
// Grabs into render textures use it where a framebuffer blit cannot convert.
#pragma once

#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/OpenGL/Core/GLESTypes.h"

class GfxDevice;
struct DeviceDepthStateGLES;
struct DeviceStencilStateGLES;
struct DeviceBlendStateGLES;
struct DeviceRasterStateGLES;

namespace gles
{
    enum BlitFramebufferAlphaMode
    {
        kBlitAlphaOne = 0,    // writes alpha 1
        kBlitAlphaCopy = 1    // copies alpha
    };

    struct BlitFramebufferDrawQuad
    {
        GLuint program = 0;
        GLuint vertexBuffer = 0;
        GLuint indexBuffer = 0;
        GLint texLocation = 0;
        GLint uvOffsetAndScaleLocation = 0;
        const DeviceDepthStateGLES* depthState = nullptr;
        const DeviceStencilStateGLES* stencilState = nullptr;
        const DeviceBlendStateGLES* blendState = nullptr;
        const DeviceRasterStateGLES* rasterState = nullptr;
    };

    // Builds the quad once; false (with the driver's log) when its program does not compile or link.
    bool InitializeBlitFramebuffer(BlitFramebufferDrawQuad& quad, BlitFramebufferAlphaMode mode);
    void UninitializeBlitFramebuffer(BlitFramebufferDrawQuad& quad);
    // The whole texture over the whole viewport.
    void BlitFramebuffer(BlitFramebufferDrawQuad& quad, GfxDevice& device, TextureID texture);
    // A source rectangle of the texture into a destination rectangle; viewport and scissor are restored.
    void BlitFramebuffer(BlitFramebufferDrawQuad& quad, GfxDevice& device, int textureWidth, int textureHeight, TextureID texture, int srcX, int srcY,
                         int srcWidth, int srcHeight, int dstX, int dstY, int dstWidth, int dstHeight);
}

void BlitFramebufferImpl(gles::BlitFramebufferDrawQuad& quad, GfxDevice& device, TextureID texture, const Vector4f& uvOffsetAndScale);
