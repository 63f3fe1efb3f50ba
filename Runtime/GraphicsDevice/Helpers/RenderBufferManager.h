// The pool of temporary render textures that render loops, image effects and
// scripts take and give back many times per frame. A texture is either taken
// (handed out, not given back yet) or free (given back, waiting for a request of
// exactly its description); free textures left alone for too many frames are
// destroyed by the per-frame collection.
//
// The texture objects themselves belong to the texture and object code: it
// installs the operations below (creation with a name and a description, lookup
// by instance ID, reuse, destruction). The pool keeps only instance IDs, so a
// texture destroyed elsewhere is simply not found again.
#pragma once

#include <cstdint>
#include <deque>
#include <set>

#include "Runtime/GraphicsDevice/Device/TextureTypes.h"

class RenderTexture;

// Request flags.
enum RenderBufferFlags : uint32_t
{
    kRBCubemap = 1 << 0,          // a cube map
    kRBDiscardContents = 1 << 1,  // contents may be discarded when reused
    kRBCreateFlag = 1 << 2        // the texture's surfaces are made with creation flag 0x20
};

// RenderTextureReadWrite.
enum RenderTextureReadWrite : int32_t
{
    kRTReadWriteDefault = 0,
    kRTReadWriteLinear = 1,
    kRTReadWriteSRGB = 2
};

// What a texture is created with and compared on by a request.
struct RenderTextureDescription
{
    int width = 0;
    int height = 0;
    RenderTextureFormat colorFormat = static_cast<RenderTextureFormat>(0);
    DepthBufferFormat depthFormat = kDepthFormatNone;
    TextureDimension dimension = kTexDim2D;
    bool sRGB = false;
    int antiAliasing = 1;
    bool createFlag = false;

    bool operator==(const RenderTextureDescription& other) const;
};

// What the texture and object code does for the pool: set by the render
// textures at runtime start-up and cleared at clean-up; without it the pool
// makes and finds no textures.
class ITemporaryRenderTextures
{
public:
    virtual ~ITemporaryRenderTextures() {}
    // Allocates the texture with an instance ID, resets it, hides it (hide flags
    // 61), names it, sets the description, wakes it and creates its surfaces.
    // Answers the texture also when its surfaces could not be made; null only
    // when there is no texture at all.
    virtual RenderTexture* Create(const RenderTextureDescription& description, const char* name) = 0;
    // The live texture of an instance ID (loaded when needed), or null.
    virtual RenderTexture* Find(int32_t instanceID) = 0;
    virtual int32_t GetInstanceID(RenderTexture* texture) = 0;
    virtual void GetDescription(RenderTexture* texture, RenderTextureDescription& description) = 0;
    // Resets the sampling settings (then aniso 0, wrap mode 1) and applies them,
    // sets the discard flag and, when set, discards the contents.
    virtual void PrepareForReuse(RenderTexture* texture, bool discardContents) = 0;
    virtual void Destroy(RenderTexture* texture) = 0;
};
ITemporaryRenderTextures* GetTemporaryRenderTextures();
void SetTemporaryRenderTextures(ITemporaryRenderTextures* textures);

// Main thread only; nothing is locked.
class RenderBufferManager
{
public:
    static void InitRenderBufferManager();
    // Destroys the pooled textures, taken and free, and frees the manager.
    static void CleanupRenderBufferManager();

    // A size of 0 is the current camera's viewport size, -n that size divided by
    // n (both dimensions follow the viewport then). Null for an impossible
    // request: a cube map that is not square with a power-of-two side or has a
    // viewport-relative size, or antialiasing other than 1, 2, 4 or 8; and, with a
    // logged error, a viewport-relative size without a current camera, of the most
    // negative value, or that comes to less than a pixel. Colour format 7 is the
    // device's default format, 9 its default HDR format.
    RenderTexture* GetTempBuffer(int width, int height, DepthBufferFormat depthFormat, RenderTextureFormat colorFormat, uint32_t flags,
                                 RenderTextureReadWrite readWrite, int antiAliasing = 1);
    // Gives a taken texture back; anything else logs an error and changes nothing.
    void ReleaseTempBuffer(RenderTexture* texture);
    // Advances the frame counter and destroys the free textures whose age is above
    // maxAge (or negative after the counter wrapped).
    void GarbageCollect(int maxAge);
    // Destroys every taken and free texture.
    void Cleanup();

    int GetTakenCount() const { return static_cast<int>(m_Taken.size()); }
    int GetFreeCount() const { return static_cast<int>(m_Free.size()); }
    uint32_t GetFrameCounter() const { return m_FrameCounter; }

private:
    struct FreeEntry
    {
        uint32_t frame;
        int32_t instanceID;
    };
    std::deque<FreeEntry> m_Free;  // in release order, oldest first
    std::set<int32_t> m_Taken;
    uint32_t m_CreatedCount = 0;
    uint32_t m_FrameCounter = 0;
};

extern RenderBufferManager* gRenderBufferManager;
RenderBufferManager& GetRenderBufferManager();
RenderBufferManager* GetRenderBufferManagerPtr();
