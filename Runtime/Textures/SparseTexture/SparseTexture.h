// A large 2D texture of which only some tiles are resident on the GPU (class
// 171). Scripts create it with a size, format and mip count, ask for the tile
// size the device chose, and upload or evict single tiles of single mip
// levels. No pixels are kept on the CPU: evicted tiles cannot be restored, so
// a device reset leaves the texture to its owner to fill again. Main thread.
#pragma once

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Textures/Base/Texture.h"

class SparseTexture : public Texture
{
    VEZOD_DECLARE_OBJECT_CLASS(SparseTexture, Texture)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int kMaxSide = 16384;

    SparseTexture(MemLabelId label, ObjectCreationMode mode);
    ~SparseTexture() override;

    void MainThreadCleanup() override;
    TextureDimension GetDimension() const override { return kTexDim2D; }
    bool ExtractImage(ImageReference*, int = 0) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool IsNPOTAllowed() const override { return true; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    // Evicted data cannot be restored.
    void UploadToGfxDevice() override {}
    using Texture::UnloadFromGfxDevice;

    // Creates the device texture. A mip count of -1 is the full chain, one of 0
    // or less 1, a larger one is lowered to the full chain. A refusal logs and
    // changes nothing; so does a device that answers no usable tile size.
    bool InitTexture(int width, int height, TextureFormat format, int mipCount, bool linear);
    // The size of a tile at the level (the level's size where it is smaller).
    void GetUploadTileSize(int mipLevel, int& width, int& height) const;
    // False (with the error; none without sparse texture support) when the tile
    // or level is outside the texture or the texture has no device texture.
    bool TileUploadErrorCheck(int tileX, int tileY, int mipLevel) const;
    // Raw tile data in the texture's format; null data evicts the tile.
    void UploadTile(int tileX, int tileY, int mipLevel, const uint8_t* data, int size);
    // A tile as 8-bit RGBA colours, converted to the texture's format; null evicts.
    void UploadTileColor32(int tileX, int tileY, int mipLevel, const ColorRGBA32* colors, int count);
    void DeleteGfxTexture();

    int GetTileWidth() const { return m_TileWidth; }
    int GetTileHeight() const { return m_TileHeight; }
    TextureFormat GetFormat() const { return m_Format; }
    bool IsCreated() const { return m_TextureUploaded; }

private:
    int m_Width;
    int m_Height;
    int m_TileWidth;
    int m_TileHeight;
    TextureFormat m_Format;
    bool m_TextureUploaded;
};
