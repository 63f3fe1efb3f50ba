// Render surfaces of the GL core device and the GL storage of their
// textures; the device's texture uploads (format choice, decompression and
// conversion where the driver lacks a format, immutable storage where there
// is some); and the engine-texture records of the device.
//
// Render thread only. Uploads take the size of the data they are given and
// refuse data shorter than the format, size and mip chain need.
#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/OpenGL/Core/GLESTypes.h"

class ApiGLES;

struct RenderSurfaceGLES : RenderSurfaceBase
{
    GLuint buffer = 0;      // renderbuffer name, 0 when none
    GLenum format = 0;      // GL internal format
    TextureDimension dim = kTexDimNone;
};

// What the device made for an engine texture ID. The record is owned by the
// texture ID map's entry and freed when the texture is deleted or the device goes.
struct GLESTexture
{
    GLuint texture = 0;
    uint64_t lastWrite = 0;   // time of the last shader write (memory barriers)
    // The kind the GL name was made for; later uploads of another kind reuse the name and keep it.
    TextureDimension dimension = kTexDim2D;
    // The colour format a render surface was made with for the texture (-1:
    // none); random writes bind the texture as an image of that format.
    int32_t renderFormat = -1;
};

// The record of the ID, or null.
GLESTexture* TextureIdMapGLES_Query(TextureID texture);
// The record of the ID, made (without a GL name) when there is none; null for a reserved ID or without a map.
GLESTexture* TextureIdMapGLES_QueryOrAlloc(TextureID texture);
// Removes and frees the record of the ID (its GL texture is the caller's).
void TextureIdMapGLES_Free(TextureID texture);
// Frees every record still held (the device's destruction).
void TextureIdMapGLES_FreeAll();

// Set once the texture-upload workaround has waited for the GPU in this frame
// (one glFinish per frame, however many textures are uploaded); the device's
// EndFrame clears it.
namespace AdrenoTextureUploadWorkaround
{
    extern bool s_FinishCalledThisFrame;
}

struct RenderSurfaceDesc
{
    int width = 0;
    int height = 0;
    int depth = 1;
    int samples = 1;
    bool backBuffer = false;
};

namespace gles
{
    RenderSurfaceGLES* AllocRenderSurface();
    void DeallocRenderSurface(RenderSurfaceBase* surface);
    // Asked of the pending target on every state change of every draw: inline.
    inline bool IsDummySurface(const RenderSurfaceBase* surface) { return surface != nullptr && (surface->flags & kSurfaceDummy) != 0; }

    RenderSurfaceGLES* CreateColorRenderSurfaceFull(ApiGLES& api, RenderTextureFormat format, TextureID texture, GLuint renderbuffer,
                                                     TextureDimension dimension, uint32_t flags, const RenderSurfaceDesc& desc);
    RenderSurfaceGLES* CreateDepthRenderSurfaceFull(ApiGLES& api, DepthBufferFormat format, TextureID texture, GLuint renderbuffer,
                                                     TextureDimension dimension, uint32_t flags, const RenderSurfaceDesc& desc);
    RenderSurfaceGLES* CreateUpdateRenderSurface(ApiGLES& api, RenderSurfaceGLES* surface, bool isColor, TextureDimension dimension, TextureID texture,
                                                  GLuint renderbuffer, GLenum internalFormat, uint32_t flags, const RenderSurfaceDesc& desc);
    void InitRenderSurfaceGLES(ApiGLES& api, RenderSurfaceGLES* surface);
    void InitRenderTextureStorage(TextureDimension dimension, GLenum internalFormat, int width, int height, int depth, bool mipmaps, int samples);
    // Immutable storage of the bound texture; answers the mip count used.
    int InitTextureStorage(TextureDimension dimension, GLenum internalFormat, int width, int height, int depth, int mipCount);

    bool IsFloatingPointTextureFormat(GLenum internalFormat);
    bool IsIntegerTextureFormat(GLenum internalFormat);
    bool IsTextureStorageSupported(GLenum internalFormat);
    int MinTextureMipSize(TextureDimension dimension, GLenum internalFormat);
    // Whether uploads of the format are decompressed on the CPU (with the family's console warning).
    bool ShouldDecompressOnUpload(TextureFormat format);

    // Uploads every face and level; answers the bytes consumed, or -1 (with an
    // error, nothing uploaded) when dataSize is short of what they need.
    int UploadTexture(ApiGLES& api, GLuint texture, TextureDimension dimension, TextureFormat format, const void* data, int dataSize, int bytesPerFace,
                      int width, int height, int depth, int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace);
    // One region of one 2D level; false (with an error) for short data or a region outside the level.
    bool UploadTexture2DSubData(ApiGLES& api, GLuint texture, TextureFormat format, const void* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, TextureColorSpace colorSpace);
    // Converts every slice of one uncompressed level between two per-pixel formats.
    void ConvertUncompressedMipLevel(TextureFormat sourceFormat, TextureFormat destinationFormat, int width, int height, int depth, const uint8_t* source,
                                     uint8_t* destination);
}
