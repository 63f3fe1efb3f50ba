// A volume texture (class 117): width x height x depth texels of one
// uncompressed format (1 to 9) with an optional mip chain, in one owned buffer
// (levels largest first, each level's slices one after another). Scripts fill
// them (colour grading lookups, volumetric effects) and the built-in textures
// build their dither and lookup volumes with them. Main thread.
#pragma once

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Textures/Base/Texture.h"

class Texture3D : public Texture
{
    VEZOD_DECLARE_OBJECT_CLASS(Texture3D, Texture)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int kMaxSide = 2048;

    Texture3D(MemLabelId label, ObjectCreationMode mode);
    ~Texture3D() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    size_t GetRuntimeMemorySize() const override { return m_DataSize; }
    TextureDimension GetDimension() const override { return kTexDim3D; }
    bool ExtractImage(ImageReference* image, int imageIndex = 0) const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    using Texture::UnloadFromGfxDevice;

    // Power-of-two sides up to 2048, formats 1 to 9, under 2^31 bytes; the
    // buffer is filled with 0xCD. A refusal logs and changes nothing.
    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipMap);
    void UpdateImageData(bool rebuildMipMaps);
    void RebuildMipMap();
    void UploadTexture(bool fromScratch);

    // One level at a time, the slices stacked as level width x (level height x
    // level depth) rows. Null colours (or a count of 0 for the setters) do nothing.
    void SetPixels(int count, const ColorRGBAf* colors, int mipLevel);
    void SetPixels32(int count, const ColorRGBA32* colors, int mipLevel);
    // The caller's array holds the level's width x height x depth colours.
    bool GetPixels(ColorRGBAf* colors, int mipLevel) const;
    bool GetPixels32(ColorRGBA32* colors, int mipLevel) const;

    int GetDepth() const { return m_Depth; }
    TextureFormat GetFormat() const { return m_Format; }
    const uint8_t* GetData() const { return m_Data; }
    uint8_t* GetData() { return m_Data; }
    unsigned GetDataSize() const { return m_DataSize; }
    bool IsUploaded() const { return m_TextureUploaded; }
    // Texels of a level and its byte offset in the buffer.
    int64_t GetLevelTexelCount(int mipLevel) const;
    int64_t GetLevelOffset(int mipLevel) const;

    // A buffer of size plus one texel (Texture label, alignment 32), filled with
    // 0xCD when clear is set; null when it cannot be had.
    static uint8_t* AllocateTextureData(size_t size, TextureFormat format, bool clear);

private:
    void DeleteGfxTexture();
    void DestroyTexture();
    // False (with the error) outside the level range or without data.
    bool CheckLevel(int mipLevel) const;

    int m_Width;
    int m_Height;
    int m_Depth;
    TextureFormat m_Format;
    uint8_t* m_Data;
    unsigned m_DataSize;
    bool m_TextureUploaded;
};

// The bytes of a volume's mip chain, in 64 bits (levels of at least 1 texel per side).
int64_t CalculateVolumeChainSize(int width, int height, int depth, TextureFormat format, int mipCount);
