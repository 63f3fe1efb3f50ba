// The 2D texture asset (class 28): data width, height and format, a mip chain,
// one or more images of that shape (cube maps derive with six), and the CPU copy
// of the pixels in copy-on-write shared storage. It uploads itself to the
// device, scaling or padding the pixels when the device cannot take the size as
// it is, and offers the pixel operations scripts use.
//
// Main thread, except that the threaded device holds references to the storage
// of uploads until it has processed them. Failures are logged errors that leave
// the texture as it was; failed reads answer opaque white or false.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Textures/Base/Texture.h"

class SharedTextureStorage;

class Texture2D : public Texture
{
    VEZOD_DECLARE_OBJECT_CLASS(Texture2D, Texture)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    // Bits of InitTexture's options.
    enum CreationOptions
    {
        kMipmapMask = 1,
        kOSDrawingCompatible = 8,     // passed to the device as upload flag 4
        kNoInitialise = 0x10,         // new storage left uninitialised
        kKeepDeviceTextures = 0x20,   // re-initialisation releases only the storage
        kNoStorage = 0x40             // wraps a native device texture
    };

    static constexpr int kMaxTextureSide = 16384;

    Texture2D(MemLabelId label, ObjectCreationMode mode);
    ~Texture2D() override;

    // ---- Texture ----
    TextureDimension GetDimension() const override { return m_TexDimension; }
    bool ExtractImage(ImageReference* image, int imageIndex = 0) const override;
    TextureID GetUnscaledTextureID() const override { return m_UnscaledTextureUploaded ? m_UnscaledTexID : GetTextureID(); }
    int GetDataWidth() const override { return m_DataWidth; }
    int GetDataHeight() const override { return m_DataHeight; }
    bool IsNPOTAllowed() const override;
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    void ApplySettings() override;
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    using Texture::UnloadFromGfxDevice;
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override {}
    void Reset() override;
    size_t GetRuntimeMemorySize() const override { return sizeof(*this); }

    // ---- Texture2D's own slots ----
    virtual void UploadTexture(bool force);
    virtual TextureFormat GetDataFormat() const { return m_TextureFormat; }
    virtual bool InitTexture(int width, int height, TextureFormat format, int options = kMipmapMask, int imageCount = 1, int mipCount = -1,
                             intptr_t nativeTexture = 0);
    virtual void UpdateImageData();
    virtual void UpdateImageDataDontTouchMipmap();
    virtual void RebuildMipMap();

    // ---- Storage ----
    SharedTextureStorage* AcquireSharedTextureData();
    const SharedTextureStorage* GetSharedTextureData() const { return m_TexData; }
    // Copies the storage when someone else holds it; every writer calls it first.
    void UnshareTextureData();
    bool GetImageReferenceInternal(ImageReference* out, int image, int mip) const;
    bool GetWriteImageReference(ImageReference* out, int image, int mip);
    int CountDataMipmaps() const;
    int GetImageCount() const;
    // Bytes of one image's whole mip chain; 0 without storage.
    int GetStorageImageSize() const;
    uint8_t* GetRawImageData(int image = 0);
    int GetCreationOptions() const { return m_TextureOptions; }
    bool HasMipMapOption() const { return (m_TextureOptions & kMipmapMask) != 0; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsReadAllowed() const { return m_ReadAllowed; }
    void SetReadAllowed(bool allowed) { m_ReadAllowed = allowed; }
    bool IsUnreloadable() const { return m_IsUnreloadable; }
    void SetIsUnreloadable(bool unreloadable) { m_IsUnreloadable = unreloadable; }
    bool IsUploaded() const { return m_TextureUploaded; }
    bool IsPowerOfTwoTexture() const { return m_PowerOfTwo; }
    TextureID GetUnscaledTextureIDField() const { return m_UnscaledTexID; }

    // ---- Pixels (image is the image index, mip the level) ----
    bool CheckHasPixelData() const;
    ColorRGBAf GetPixel(int image, int x, int y) const;
    ColorRGBAf GetPixelBilinear(int image, float u, float v) const;
    void SetPixel(int image, int x, int y, const ColorRGBAf& color);
    bool GetPixels(int x, int y, int width, int height, int mip, ColorRGBAf* colors, int image = 0) const;
    bool GetPixels(int x, int y, int width, int height, int mip, ColorRGBA32* colors, int image = 0) const;
    void SetPixels(int x, int y, int width, int height, int arraySize, const ColorRGBAf* colors, int mip, int image = 0);
    bool GetPixels32(int mip, ColorRGBA32* colors, int colorCount) const;
    void SetPixels32(int mip, const ColorRGBA32* colors, int colorCount);
    void SetPixels32(int x, int y, int width, int height, int mip, const ColorRGBA32* colors);
    void ReadPixels(int image, int x, int y, int width, int height, int destinationX, int destinationY, bool flip, bool rebuildMipMaps);
    void Apply(bool updateMipMaps, bool makeNoLongerReadable);
    void Compress(bool highQuality);
    bool ResizeWithFormat(int width, int height, TextureFormat format, int options);
    bool LoadRawTextureData(const uint8_t* bytes, size_t size);
    bool EncodeToPNG(dynamic_array<uint8_t>& buffer);
    bool EncodeToJPG(dynamic_array<uint8_t>& buffer, int quality);
    void ExtractCompressedImageInternal(uint8_t* bytes, int width, int height, int image) const;
    bool ExtractImageInternal(ImageReference* image, bool scale, int imageIndex) const;

    // Whether scripts may read the screen (downloaded textures without a
    // cross-domain grant turn it off).
    static bool s_ScreenReadAllowed;

    // The size the device texture gets for a data side (the size rule).
    static int DeviceSide(int side, TextureFormat format, bool hasMipMaps);

protected:
    bool InitTextureInternal(int width, int height, TextureFormat format, int imageSize, int options, int imageCount, int mipCount);
    void DestroyTexture();
    void DeleteGfxTexture();
    void UpdatePOTStatus();
    // The upload of a given storage under an ID (steps 5 and 6 of the upload).
    void UploadStorage(SharedTextureStorage& storage, TextureID id, uint32_t uploadFlags);
    void SetDeviceSize(int width, int height)
    {
        m_GLWidth = width;
        m_GLHeight = height;
    }
    void SetUploaded(bool uploaded) { m_TextureUploaded = uploaded; }
    void ReleaseStorageReference();

private:
    void CreateScaledAndPaddedData(SharedTextureStorage*& scaled, SharedTextureStorage*& padded);
    SharedTextureStorage* AllocateScaledOrPaddedData(TextureFormat format) const;
    TextureWrapMode GetSamplingWrapMode() const { return static_cast<TextureWrapMode>(GetSettings().m_WrapMode); }
    bool CheckImageIndex(int image, const char* operation) const;
    TextureFormat GetStorageFormat() const;

    template<class TransferFunction>
    void TransferReadImage(TransferFunction& transfer, int version);

    TextureDimension m_TexDimension;
    int m_DataWidth;
    int m_DataHeight;
    TextureFormat m_TextureFormat;
    int m_GLWidth;
    int m_GLHeight;
    int m_TextureOptions;
    bool m_PowerOfTwo;
    bool m_TextureUploaded;
    bool m_UnscaledTextureUploaded;
    bool m_IsReadable;
    bool m_ReadAllowed;
    bool m_IsUnreloadable;
    TextureID m_UnscaledTexID;
};

// Byte-swaps the pixel words of a buffer read from data of the other byte
// order: 16-bit words for formats 2, 7 and 13, 32-bit words for format 6.
// Other formats are left as they are.
void ConvertTextureEndianessRead(TextureFormat format, uint8_t* data, size_t size);
