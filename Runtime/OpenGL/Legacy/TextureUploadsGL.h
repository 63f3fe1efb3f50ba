// Texture data of the legacy GL device: 2D, cube and 3D uploads with their mip
// chains, partial 2D updates, CPU decompression of block formats the GPU cannot
// sample, CPU decoding of RGBM data, read-back of a framebuffer region into an
// image, and sparse 2D textures (GL_ARB_sparse_texture).
//
// Texture data comes from asset files: every upload first checks that the data
// holds what its format, size and mip chain need and that the format has a GL
// form here, and refuses the upload with a logged error otherwise, so the driver
// never reads past the caller's bytes. Runs on the thread that owns the GL
// context. GL-internal header.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/Textures/Image/ColorEncodings.h"
#include "Runtime/Textures/Image/ImageReference.h"

// Upload flag 2 (bit 1): (re)allocate the storage of every level. The texture
// classes send 3 for a texture that is new to the device and 1 for an update,
// as the cube and volume uploads do; 4 is their drawing-compatible request and
// 16 their readable flag, neither of which asks for new storage. A texture
// whose settings were applied before its first upload already has a GL
// object, so the first upload relies on this flag to allocate.
constexpr uint32_t kTextureUploadReallocateGL = 1u << 1;

// One row of the format table: internal formats in linear and sRGB colour space,
// pixel format and type; format and type 0xFFFFFFFF for a compressed format.
struct TextureFormatGL
{
    uint32_t linearInternalFormat;
    uint32_t srgbInternalFormat;
    uint32_t format;
    uint32_t type;
};
constexpr uint32_t kCompressedFormatGL = 0xFFFFFFFFu;

// The row of a TextureFormat (0-21); null for every other value.
const TextureFormatGL* GetTextureFormatRowGL(TextureFormat format);
// The row's internal format (sRGB column when asked), format and type; false for a
// format without a row.
bool GetUncompressedTextureFormatGL(TextureFormat format, bool sRGB, uint32_t* internalFormat, uint32_t* glFormat, uint32_t* glType);

// How a 2D (or cube) upload goes to GL, decided from the capabilities.
struct TextureUploadDecisionGL
{
    bool decodeRGBM;        // RGBM data decoded on the CPU (2D only)
    bool decompress;        // block data decoded on the CPU into RGBA 32
    bool compressedUpload;  // block data handed to GL as it is
    TextureFormat uploadFormat;
};
TextureUploadDecisionGL DecideTextureUploadGL(TextureFormat format, TextureUsageMode usageMode, TextureColorSpace colorSpace, bool is2D);

void UploadTexture2DGL(TextureID texture, TextureDimension dimension, const uint8_t* data, int dataSize, int width, int height, TextureFormat format,
                       int mipCount, uint32_t uploadFlags, TextureUsageMode usageMode, TextureColorSpace colorSpace);
void UploadTextureSubData2DGL(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y, int width, int height,
                              TextureFormat format, TextureColorSpace colorSpace);
void UploadTextureCubeGL(TextureID texture, const uint8_t* data, int dataSize, int bytesPerFace, int faceSize, TextureFormat format, int mipCount,
                         uint32_t uploadFlags, TextureColorSpace colorSpace);
void UploadTexture3DGL(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth, TextureFormat format, int mipCount,
                       uint32_t uploadFlags);

// Decodes one level of block data into RGBA 32 in the scratch array (at least
// 4 x 4 pixels); the row bytes out are those of the scratch rows.
bool ConvertCompressedTextureUpload(int width, int height, TextureFormat format, const uint8_t* source, dynamic_array<uint8_t>& scratch,
                                    int& outRowBytes, TextureUsageMode usageMode, TextureColorSpace colorSpace, int mipLevel);
// Converts one level of uncompressed data for upload (RGBM decoding); false when
// nothing needs doing.
bool ConvertUncompressedTextureUpload(const ImageReference& source, ImageReference& destination, ImageReference::BlitMode blitMode,
                                      TextureFormat uploadFormat, TextureUsageMode usageMode, TextureColorSpace colorSpace, int width, int height,
                                      uint8_t* destinationData, int destinationRowBytes, TextureFormat destinationFormat,
                                      dynamic_array<uint8_t>& scratch, int& outRowBytes);

// Reads a region of the current framebuffer into the image at (destX, destY).
// False, with an error, for a region that does not fit in the image or an image
// format without a GL pixel format.
bool ReadbackTextureGL(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY);
// Four floats per pixel from R, G, B, A into A, R, G, B order.
void SwizzleRGBAToARGBFloat(float* data, int byteCount);

// Sparse textures. Without GL_ARB_sparse_texture a creation answers a 1 x 1 tile
// and keeps no record, so later tile uploads do nothing.
void CreateSparseTextureGL(TextureID texture, int width, int height, TextureFormat format, int mipCount, TextureColorSpace colorSpace, int* tileWidth,
                           int* tileHeight);
void UploadSparseTextureTileGL(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* data, int dataSize, int rowPitch);
void DeleteSparseTextureGL(TextureID texture);
size_t GetSparseTextureCountGL();
// False, with the tile-size error, when the size is not a multiple of the tile.
bool CheckSparseTextureSizeGL(int width, int height, int tileWidth, int tileHeight);
