// The abstract base of every texture asset (class 27): the device identity of
// the texture (its TextureID), its sampling settings, how shaders decode it,
// the colour space its data is stored in and its mip count; and the
// process-wide texture state: the master texture limit (top mip levels every
// upload skips), the anisotropic-filtering mode and limits, and the map from
// texture IDs back to the textures.
//
// Main thread only. Uploads reach the render thread through the threaded
// device; the process-wide settings are plain globals every ApplySettings reads.
#pragma once

#include <map>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Textures/Base/TextureSettings.h"
#include "Runtime/Textures/Image/ColorEncodings.h"
#include "Runtime/Textures/Image/TextureFormat.h"

class ImageReference;
class SharedTextureStorage;

class Texture : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(Texture, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    Texture(MemLabelId label, ObjectCreationMode mode);
    ~Texture() override;

    // ---- What every kind supplies ----
    virtual TextureDimension GetDimension() const = 0;
    // Copies the pixels of mip 0 of an image into the given image (converted and
    // scaled to it).
    virtual bool ExtractImage(ImageReference* image, int imageIndex = 0) const = 0;
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual bool IsNPOTAllowed() const { return false; }
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int CountMipmaps() const { return m_MipCount; }
    virtual void ApplySettings();
    virtual void UnloadFromGfxDevice(bool forceUnloadAll) = 0;
    virtual void UploadToGfxDevice() = 0;
    void UnloadFromGfxDevice() override { UnloadFromGfxDevice(false); }

    void MainThreadCleanup() override;
    void CheckConsistency() override;
    void Reset() override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    // ---- Settings: each does nothing when the value is unchanged, else stores
    // it and applies the settings ----
    void SetFilterMode(int mode);
    void SetWrapMode(int mode);
    void SetAnisoLevel(int level);
    // A NaN on either side counts as a change.
    void SetMipMapBias(float bias);
    void SetMipMapBiasNoDirty(float bias) { SetMipMapBias(bias); }
    void SetUsageMode(TextureUsageMode mode);
    void SetStoredColorSpace(TextureColorSpace space);
    void SetUsageModeNoDirtyNoApply(TextureUsageMode mode) { m_UsageMode = mode; }
    void SetStoredColorSpaceNoDirtyNoApply(TextureColorSpace space) { m_ColorSpace = space; }

    const TextureSettings& GetSettings() const { return m_TextureSettings; }
    TextureSettings& GetSettings() { return m_TextureSettings; }
    TextureID GetTextureID() const { return m_TexID; }
    TextureUsageMode GetUsageMode() const { return m_UsageMode; }
    TextureColorSpace GetStoredColorSpace() const { return m_ColorSpace; }
    // The stored colour space when the project renders in linear space, else 0:
    // what the device is told to sample.
    TextureColorSpace GetActiveTextureColorSpace() const;
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }

    // Users that share a texture (lightmaps and the like) count themselves;
    // Release destroys the texture when the count was 1 before the call.
    void Retain() { ++m_RefCount; }
    void Release();
    int GetRetainCount() const { return m_RefCount; }

    void* GetNativeTexturePtr() const;
    intptr_t GetNativeTextureID() const;

    // ---- Process-wide state ----
    // The number of top mip levels every upload skips. A change with reload
    // unloads and uploads every loaded texture again (procedural ones aside).
    static void SetMasterTextureLimit(int level, bool reload = true);
    static int GetMasterTextureLimit();
    // Unloads (with the flag) and/or uploads every loaded texture, procedural
    // ones aside; the device layer calls it around resets.
    static void ReloadAll(bool unload = true, bool upload = true, bool forceUnloadAll = false);
    // 0 off, 1 per texture, 2 at least the forced minimum.
    static void SetAnisoLimit(int mode);
    static int GetAnisoLimit();
    // -1 stands for 9 as the minimum and 16 as the maximum.
    static void SetGlobalAnisoLimits(int forcedMinimum, int globalMaximum);

    // The texture that was uploaded under the ID, or null.
    static Texture* FindTextureByID(TextureID id);
    static void InitializeClass();
    static void CleanupClass();

protected:
    // Entered by each kind when it uploads; an existing key keeps its texture.
    void RegisterTextureID(TextureID id);
    void UnregisterTextureID(TextureID id);
    // Makes the texture ID when the object was produced before any device
    // existed (tools, early loads).
    TextureID EnsureTextureID();
    void SetMipCount(int count) { m_MipCount = count; }
    int GetMipCountField() const { return m_MipCount; }

    SharedTextureStorage* m_TexData = nullptr;

private:
    static void SetAnisoLimitEnumImpl(int mode, bool force);

    TextureSettings m_TextureSettings;
    TextureID m_TexID;
    TextureUsageMode m_UsageMode;
    TextureColorSpace m_ColorSpace;
    int m_RefCount;
    float m_TexelSizeX;
    float m_TexelSizeY;
    int m_MipCount;
};

// Told when every texture reloads: the procedural materials regenerate theirs.
// Null: no procedural materials are loaded.
class ITextureReloadListener
{
public:
    virtual ~ITextureReloadListener() {}
    virtual void ReloadProceduralMaterials(bool unload, bool upload) = 0;
};
ITextureReloadListener* GetTextureReloadListener();
void SetTextureReloadListener(ITextureReloadListener* listener);

// Told after every texture reloaded, when texture sizes may have changed: the
// sprites take their texture coordinates again. Null: no sprites are loaded.
class ITextureSpriteReloadListener
{
public:
    virtual ~ITextureSpriteReloadListener() {}
    virtual void ReloadSprites() = 0;
};
ITextureSpriteReloadListener* GetTextureSpriteReloadListener();
void SetTextureSpriteReloadListener(ITextureSpriteReloadListener* listener);
