// A texture the GPU draws into (class 84). It owns up to three device render
// surfaces: a colour surface, a depth surface and, for a multisampled texture
// on a device that does not resolve multisampled targets by itself, a
// single-sample colour surface that receives the resolved image. Render loops,
// image effects, cameras, the temporary pool and scripts create them, make them
// the active render target, bind them as shader textures and release them.
//
// A render texture is created when it has a colour or a depth surface. Its
// settings (size, formats, samples, mips, dimension) can change only while it
// is not created; Create builds the surfaces from them, with the size and
// format fallbacks of the device. Every awoken render texture is in one list,
// newest first, so that all of them can be released at once (device resets,
// render textures switched off).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/Textures/Base/Texture.h"

namespace Rizuzev
{
struct FastPropertyName;
}

// Flags of the SetActive forms.
enum RenderTextureActiveFlags : uint32_t
{
    kRTActiveKeepViewport = 1,          // the caller sets its own viewport
    kRTActiveSetupFlag8 = 2,
    kRTActiveDontLoadColor = 4,         // the previous colour contents are not needed
    kRTActiveDontLoadDepth = 8,         // nor the depth contents; also resolves targets that stay bound
    kRTActiveSetupFlag10 = 0x10
};

class RenderTexture : public Texture
{
    VEZOD_DECLARE_OBJECT_CLASS(RenderTexture, Texture)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    RenderTexture(MemLabelId label, ObjectCreationMode mode);
    ~RenderTexture() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    size_t GetRuntimeMemorySize() const override;
    TextureDimension GetDimension() const override { return m_Dimension; }
    // A render texture cannot be read into an image this way.
    bool ExtractImage(ImageReference*, int = 0) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool IsNPOTAllowed() const override { return true; }
    void ApplySettings() override;
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    using Texture::UnloadFromGfxDevice;

    // ---- Surfaces ----
    // Builds the surfaces from the settings; true at once when created. A
    // failure logs its reason and leaves the texture not created.
    bool Create();
    // Destroys the surfaces; releasing the active render texture also clears
    // the active list (with an error).
    void Release();
    void DestroySurfaces();
    bool IsCreated() const { return m_ColorHandle.IsValid() || m_DepthHandle.IsValid(); }
    void DiscardContents();
    void DiscardContents(bool discardColor, bool discardDepth);
    void MarkRestoreExpected();
    void ResolveAntiAliasedSurface();
    // Copies a rectangle of the current render target into the texture
    // (created first when needed).
    void GrabPixels(int x, int y, int width, int height);
    void CorrectVerticalTexelSize(bool upsideDown);
    // Sets the texture into the global property sheet with scale (1, 1) and offset (0, 0).
    void SetGlobalProperty(const Rizuzev::FastPropertyName& name);

    RenderSurfaceHandle GetColorSurfaceHandle() const { return m_ColorHandle; }
    RenderSurfaceHandle GetResolvedColorSurfaceHandle() const { return m_ResolvedColorHandle; }
    RenderSurfaceHandle GetDepthSurfaceHandle() const { return m_DepthHandle; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTexID; }
    bool DepthUsesSecondaryTextureID() const { return m_DepthUsesSecondaryTexID; }

    // ---- Settings: refused (with an error) while created ----
    void SetWidth(int width);
    void SetHeight(int height);
    void SetAntiAliasing(int samples);
    void SetDepthFormat(DepthBufferFormat format);
    void SetColorFormat(RenderTextureFormat format);
    void SetMipMap(bool mipMap);
    void SetGenerateMips(bool generate);
    void SetSRGBReadWrite(bool sRGB);
    void SetDimension(TextureDimension dimension);
    void SetVolumeDepth(int depth);
    void SetVR(bool vr);
    void SetEnableRandomWrite(bool enable);
    // Set only by the temporary pool.
    void SetScriptTemporary(bool value) { m_ScriptTemporary = value; }
    void SetDepthResolveTarget(bool value) { m_DepthResolveTarget = value; }

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetAntiAliasing() const { return m_AntiAliasing; }
    int GetVolumeDepth() const { return m_VolumeDepth; }
    DepthBufferFormat GetDepthFormat() const { return m_DepthFormat; }
    RenderTextureFormat GetColorFormat() const { return m_ColorFormat; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGBReadWrite() const { return m_SRGB; }
    bool GetVR() const { return m_VR; }
    bool GetEnableRandomWrite() const { return m_EnableRandomWrite; }
    bool GetScriptTemporary() const { return m_ScriptTemporary; }
    bool GetDepthResolveTarget() const { return m_DepthResolveTarget; }
    int64_t GetRegisteredMemorySize() const { return m_RegisteredMemorySize; }
    // Format 1 with depth textures or format 3 with native shadow maps.
    bool IsNativeDepthTexture() const;
    bool GetSupportedMipMapFlag(bool mipMap) const;

    // ---- The active render target ----
    // Makes the texture (created first) or, given null or a texture that
    // cannot be created, the back buffer the active render target.
    static bool SetActive(RenderTexture* texture, int mipLevel = 0, CubemapFace face = kCubeFaceUnknown, uint32_t flags = 0);
    // Several colour surfaces (1 to 8) and a depth surface; null entries stand
    // for the back buffer's.
    static bool SetActive(int count, const RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface, RenderTexture* const* textures,
                          int mipLevel, CubemapFace face, uint32_t flags);
    // A ready description; false for a volume texture in slot 0.
    static bool SetActive(const GfxRenderTargetSetup& setup, RenderTexture* const* textures, uint32_t flags);
    static RenderTexture* GetActive();

    // ---- Process-wide state ----
    // Render-to-texture support and the global switch.
    static bool IsEnabled();
    // Switching off releases every render texture first.
    static void SetEnabled(bool enabled);
    // Makes the back buffer active and releases every render texture.
    static void ReleaseAll();
    static int GetLiveRenderTextureCount();
    // Bytes every created render texture registered, in 64 bits.
    static int64_t GetTotalMemory();

private:
    void OnUpdateExtents(bool mipMap);
    // Logs the refusal and answers true when created.
    bool RefuseWhileCreated(const char* message) const;
    void Link();
    void Unlink();
    void ReleaseActiveCheck();

    int m_Width;
    int m_Height;
    int m_AntiAliasing;
    int m_VolumeDepth;
    RenderTextureFormat m_ColorFormat;
    DepthBufferFormat m_DepthFormat;
    TextureDimension m_Dimension;
    bool m_MipMap;
    bool m_GenerateMips;
    bool m_SRGB;
    bool m_VR;
    bool m_EnableRandomWrite;
    bool m_ScriptTemporary;
    bool m_DepthResolveTarget;
    bool m_DepthUsesSecondaryTexID;
    TextureID m_SecondaryTexID;
    RenderSurfaceHandle m_ColorHandle;
    RenderSurfaceHandle m_ResolvedColorHandle;
    RenderSurfaceHandle m_DepthHandle;
    int64_t m_RegisteredMemorySize;
    RenderTexture* m_Previous;
    RenderTexture* m_Next;
    bool m_Linked;
};

// The bytes a render texture of the description takes: colour (none for a
// native depth texture; six faces for a cube, the slices of a volume), a third
// more for automatic mips, then the depth buffer. Computed in 64 bits and
// saturating at the largest value.
int64_t EstimateRenderTextureSize(int width, int height, int depth, RenderTextureFormat format, DepthBufferFormat depthFormat,
                                  TextureDimension dimension, bool mipMapped);

// Told of each surface of a render texture just before it is destroyed (the
// render manager drops camera targets that name it). Null: nobody listens.
class IRenderSurfaceListener
{
public:
    virtual ~IRenderSurfaceListener() {}
    virtual void RenderSurfaceDestroyed(const RenderSurfaceBase* surface) = 0;
};
IRenderSurfaceListener* GetRenderSurfaceListener();
void SetRenderSurfaceListener(IRenderSurfaceListener* listener);

// Null when render textures are unusable or the texture is null or cannot be created.
RenderTexture* EnsureRenderTextureIsCreated(RenderTexture* texture);
// Discards the chosen contents; null means the back buffer.
void RenderTextureDiscardContents(RenderTexture* texture, bool discardColor, bool discardDepth);
// Whether the texture's depth buffer (the back buffer's for null) has stencil.
bool RenderTextureSupportsStencil(RenderTexture* texture);
