/*
 * Moves pixel data from CPU memory into GL textures, and from the framebuffer back into images. A
 * full upload takes its path from the format table and DecideTextureUploadGL, checks format, sizes
 * and byte counts, binds the texture on unit 0 and then walks the mip chain from the largest level
 * down, passing through scratch memory the levels that GL cannot take as stored. Sparse textures
 * go another way: creation stores tile size and pixel format under the texture ID, and later tile
 * uploads work from that record alone. GL calls here act on the bound texture, so binding has to
 * come first.
 */
#include "Runtime/OpenGL/Legacy/TextureUploadsGL.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/OpenGL/Legacy/GLIncludes.h"
#include "Runtime/OpenGL/Legacy/RenderSurfaceGL.h"
#include "Runtime/OpenGL/Legacy/TextureIdMapGL.h"
#include "Runtime/Textures/Image/DXTDecompression.h"
#include "Runtime/Textures/Image/SoftwareTextureDecoders.h"

namespace
{
    const uint32_t C = kCompressedFormatGL;

    // Indexed by the TextureFormat value, so the order of the rows matters. The zero rows 0 and 21
    // mark formats without a GL form, and a row with the same value in both of its first columns
    // uploads identically for linear and sRGB textures.
    const TextureFormatGL kTextureFormatTable[22] = {
        {0, 0, 0, 0},
        {GL_ALPHA, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE},
        {GL_RGBA4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
        {GL_RGB8, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE},
        {GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
        {GL_RGBA8, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8},
        {GL_RGBA32F_ARB, GL_SRGB_ALPHA, GL_RGBA, GL_FLOAT},
        {GL_RGB5, GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {GL_RGB8, GL_SRGB8, GL_BGR, GL_UNSIGNED_BYTE},
        {GL_ALPHA16, GL_ALPHA16, GL_ALPHA, GL_UNSIGNED_SHORT},
        {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, C, C},
        {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, C, C},
        {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, C, C},
        {GL_RGBA4, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
        {GL_RGBA8, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE},
        {GL_R16F, GL_R16F, GL_RED, GL_HALF_FLOAT_ARB},
        {GL_RG16F, GL_RG16F, GL_RG, GL_HALF_FLOAT_ARB},
        {GL_RGBA16F_ARB, GL_RGBA16F_ARB, GL_RGBA, GL_HALF_FLOAT_ARB},
        {GL_R32F, GL_R32F, GL_RED, GL_FLOAT},
        {GL_RG32F, GL_RG32F, GL_RG, GL_FLOAT},
        {GL_RGBA32F_ARB, GL_RGBA32F_ARB, GL_RGBA, GL_FLOAT},
        {0, 0, 0, 0},
    };

    // Relies on the DXT formats having consecutive enum values.
    bool IsDXT(TextureFormat format) { return format >= kTexFormatDXT1 && format <= kTexFormatDXT5; }
    bool InRange(int value, int first, int last) { return value >= first && value <= last; }
    bool UsesSRGBColumn(TextureColorSpace colorSpace) { return colorSpace == kTexColorSpaceSRGB || colorSpace == kTexColorSpaceSRGBXenon; }

    // Formats whose rows carry GL enums: the uncompressed 1-9 and 13-20, and DXT.
    bool HasUsableRow(TextureFormat format)
    {
        // A null row (value outside the table) and a zero row both mean unusable, so callers may
        // dereference the row once this has returned true.
        const TextureFormatGL* row = GetTextureFormatRowGL(format);
        return row && row->linearInternalFormat != 0;
    }

    void ReportRefusedUpload(const char* what, const std::string& why)
    {
        ErrorString(Format("%s refused: %s", what, why.c_str()).c_str());
    }

    // The checks every upload makes before GL sees the data.
    bool CheckFormatAndChain(const char* what, TextureFormat format, const TextureUploadDecisionGL& decision, int width, int height, int mipCount)
    {
        // Either a usable row or a software decoder is enough, but the decoder counts only when
        // the decision is to decompress. Format 34, for example, lies outside the table and passes
        // only through its decoder, while format 28 is never decompressed and is refused.
        if (!HasUsableRow(format) && !(decision.decompress && HasSoftwareTextureDecoder(format)))
        {
            // Crunched DXT would need a compressed row this device has not; a
            // format decoded on the CPU needs a software decoder.
            ReportRefusedUpload(what, Format("format %d (%s) has no OpenGL form on this device", static_cast<int>(format), GetTextureFormatString(format)));
            return false;
        }
        if (width <= 0 || height <= 0)
        {
            ReportRefusedUpload(what, Format("size %dx%d", width, height));
            return false;
        }
        // Calculated after the size test, so the chain length comes from positive dimensions.
        const int fullChain = CalculateMipMapCount3D(width, height, 1);
        if (mipCount < 1 || mipCount > fullChain)
        {
            ReportRefusedUpload(what, Format("mip count %d for a %dx%d texture (1 to %d)", mipCount, width, height, fullChain));
            return false;
        }
        return true;
    }

    bool CheckDataSize(const char* what, const uint8_t* data, int dataSize, int64_t needed)
    {
        // The needed size is 64-bit so that large products compare correctly with the int data
        // size. Null data is refused whatever size is needed, and is reported as 0 bytes.
        if (!data || dataSize < 0 || needed > dataSize)
        {
            ReportRefusedUpload(what, Format("%d bytes of data where %lld are needed", data ? dataSize : 0, static_cast<long long>(needed)));
            return false;
        }
        return true;
    }

    // Binds the texture on unit 0 through the device, so that its binding shadow
    // stays right; answers whether it had a GL texture before.
    bool BindForUpload(TextureID texture, TextureDimension dimension, bool* hadTexture)
    {
        // Has to be asked before TextureIdMapGL_QueryOrCreate, which generates a name: afterwards
        // every texture would seem to have existed already.
        if (hadTexture)
            *hadTexture = TextureIdMapGL_Query(texture).name != 0;
        if (TextureIdMapGL_QueryOrCreate(texture, dimension).name == 0)
            return false;
        const GfxTextureParam param = {0, 0, texture};
        if (GfxDevice* device = GetUncheckedRealGfxDevice())
            device->SetTextures(kShaderFragment, 1, &param);
        // Source rows are tightly packed. With GL's default alignment of 4, a row of three RGB24
        // pixels (9 bytes) would be read as 12 and the following rows would shift. Row length 0
        // makes GL use the width of each upload.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        return true;
    }

    // What a tile upload needs to know after creation. Levels below sparseLevels are committed
    // tile by tile, the rest are committed as a whole at creation; format and type describe the
    // pixel data passed in, not the internal format.
    struct SparseTextureInfoGL
    {
        int width, height, tileWidth, tileHeight, sparseLevels;
        uint32_t format, type;
    };
    // Keyed by the texture ID's number. An entry exists only when CreateSparseTextureGL got as far
    // as allocating storage; cleanup drops the records but deletes no GL texture.
    std::map<uint32_t, SparseTextureInfoGL> s_SparseTexturesGL;

    void InitializeSparseTexturesGL(void*) {}
    void DestroySparseTexturesGL(void*) { s_SparseTexturesGL.clear(); }
    RegisterRuntimeInitializeAndCleanup s_SparseTexturesRegistration(InitializeSparseTexturesGL, DestroySparseTexturesGL);
}

const TextureFormatGL* GetTextureFormatRowGL(TextureFormat format)
{
    // The upper bound has to follow the table's size. A non-null result may still be one of the
    // zero rows, which HasUsableRow filters out.
    return InRange(format, 0, 21) ? &kTextureFormatTable[format] : nullptr;
}

bool GetUncompressedTextureFormatGL(TextureFormat format, bool sRGB, uint32_t* internalFormat, uint32_t* glFormat, uint32_t* glType)
{
    const TextureFormatGL* row = GetTextureFormatRowGL(format);
    if (!row)
        return false;
    *internalFormat = sRGB ? row->srgbInternalFormat : row->linearInternalFormat;
    *glFormat = row->format;
    *glType = row->type;
    // Also true for the zero rows and the compressed ones, so a caller must test for internal
    // format 0 and for kCompressedFormatGL, as CreateSparseTextureGL does. On false the outputs
    // are left unset.
    return true;
}

// With S3TC support, linear DXT5 of default usage gives compressedUpload and stays DXT5. The same
// data as RGBM on a GPU without RGBM decoding sets decodeRGBM, which forces decompress, and
// uploadFormat becomes RGBA32, because the decoding works on pixels and not on blocks.
TextureUploadDecisionGL DecideTextureUploadGL(TextureFormat format, TextureUsageMode usageMode, TextureColorSpace colorSpace, bool is2D)
{
    TextureUploadDecisionGL decision;
    // Leaving the decoding to the GPU takes both the capability and more than two texture units;
    // otherwise it is done on the CPU.
    decision.decodeRGBM = is2D && usageMode == kTexUsageRGBM && !(gGraphicsCaps.hasGPURGBMDecode && gGraphicsCaps.maxTexUnits > 2);
    // EAC (41-44) has no compressed row on this device either, so it is decoded
    // like PVRTC, ETC, ATC, ETC2 and ASTC.
    decision.decompress = (IsDXT(format) && (!gGraphicsCaps.hasS3TCCompression || decision.decodeRGBM || colorSpace == kTexColorSpaceSRGBXenon)) ||
                          InRange(format, 30, 36) || InRange(format, 41, 59);
    // Decompression wins over a compressed upload: once a level is decoded, GL receives plain
    // RGBA32 pixels.
    if (decision.decompress)
        decision.compressedUpload = false;
    else if (is2D)
        decision.compressedUpload = IsDXT(format) || format == 28 || format == 29 || InRange(format, 30, 36) || InRange(format, 41, 59);
    else
        decision.compressedUpload = IsDXT(format);
    decision.uploadFormat = decision.decompress ? kTexFormatRGBA32 : format;
    return decision;
}

bool ConvertCompressedTextureUpload(int width, int height, TextureFormat format, const uint8_t* source, dynamic_array<uint8_t>& scratch,
                                    int& outRowBytes, TextureUsageMode usageMode, TextureColorSpace, int mipLevel)
{
    // Block formats cover 4 x 4 pixels at a time, so the target is never smaller than one block. A
    // 2 x 1 level decodes into 4 x 4 pixels: 64 bytes with rows of 16.
    const int paddedWidth = std::max(width, 4);
    const int paddedHeight = std::max(height, 4);
    const size_t bytes = static_cast<size_t>(CalculateImageSize(paddedWidth, paddedHeight, kTexFormatRGBA32));
    // The scratch only grows. As a mip chain starts with its largest level, the later levels reuse
    // the first allocation.
    if (scratch.size() < bytes)
        scratch.resize_uninitialized(bytes);
    // The decoder writes rows of the padded width: the caller uploads with that
    // row length, so that levels below 4 x 4 take their own pixels.
    outRowBytes = GetRowBytesFromWidthAndFormat(paddedWidth, kTexFormatRGBA32);
    uint32_t* pixels = reinterpret_cast<uint32_t*>(scratch.data());
    if (!DecompressNativeTextureFormatWithMipLevel(format, width, height, mipLevel, source, paddedWidth, paddedHeight, pixels))
        return false;
    // Decoded in place and only over the level's real width and height; the padding pixels are
    // never uploaded.
    if (usageMode == kTexUsageRGBM)
        DecodeRGBM(width, height, scratch.data(), outRowBytes, kTexFormatRGBA32, kRGBMRange5);
    return true;
}

bool ConvertUncompressedTextureUpload(const ImageReference& source, ImageReference& destination, ImageReference::BlitMode blitMode,
                                      TextureFormat uploadFormat, TextureUsageMode usageMode, TextureColorSpace colorSpace, int width, int height,
                                      uint8_t* destinationData, int destinationRowBytes, TextureFormat destinationFormat,
                                      dynamic_array<uint8_t>& scratch, int& outRowBytes)
{
    // False means that the destination was not written, so the caller has to copy the pixels
    // itself, as UploadTexture2DGL does.
    if (usageMode == kTexUsageDefault && colorSpace != kTexColorSpaceSRGBXenon)
        return false;
    if (uploadFormat == kTexFormatRGBA32 || uploadFormat == kTexFormatARGB32)
    {
        // Copy first, then decode in place: destinationData must therefore point at the pixels of
        // the destination image. This path leaves outRowBytes unset.
        destination.BlitImage(source, blitMode);
        if (usageMode == kTexUsageRGBM)
            DecodeRGBM(width, height, destinationData, destinationRowBytes, destinationFormat, kRGBMRange5);
        return true;
    }
    // Other formats are decoded in an RGBA32 intermediate and converted afterwards, so the RGBM
    // multiplication works on 8-bit channels even when the destination has fewer bits. The scratch
    // must not be the destination's own memory.
    outRowBytes = GetRowBytesFromWidthAndFormat(width, kTexFormatRGBA32);
    const size_t bytes = static_cast<size_t>(outRowBytes) * height;
    if (scratch.size() < bytes)
        scratch.resize_uninitialized(bytes);
    ImageReference rgba(width, height, outRowBytes, kTexFormatRGBA32, scratch.data());
    rgba.BlitImage(source, blitMode);
    if (usageMode == kTexUsageRGBM)
        DecodeRGBM(width, height, scratch.data(), outRowBytes, kTexFormatRGBA32, kRGBMRange5);
    destination.BlitImage(rgba, blitMode);
    return true;
}

void UploadTexture2DGL(TextureID texture, TextureDimension dimension, const uint8_t* data, int dataSize, int width, int height, TextureFormat format,
                       int mipCount, uint32_t uploadFlags, TextureUsageMode usageMode, TextureColorSpace colorSpace)
{
    if (dimension != kTexDim2D)
    {
        ErrorString("Incorrect texture dimension!");
        return;
    }
    // Decided before the checks, because whether a format is acceptable depends on its being
    // decoded on the CPU.
    const TextureUploadDecisionGL decision = DecideTextureUploadGL(format, usageMode, colorSpace, true);
    if (!CheckFormatAndChain("Texture upload", format, decision, width, height, mipCount))
        return;
    // Measured in the source format, since that is what the caller's buffer holds even when RGBA32
    // is uploaded.
    if (!CheckDataSize("Texture upload", data, dataSize, CalculateMipChainSize(width, height, format, mipCount)))
        return;
    bool hadTexture = false;
    if (!BindForUpload(texture, kTexDim2D, &hadTexture))
        return;
    // Without new storage the levels are overwritten in place, which needs the existing texture to
    // have the same size, format and mip count.
    bool allocate = (uploadFlags & kTextureUploadReallocateGL) != 0 || !hadTexture;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // Limits sampling to the levels uploaded here. With 3 levels for a 256 x 256 texture the
    // maximum is 2; left at GL's default, the missing smaller levels would make the texture
    // incomplete for mipmapped filtering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, mipCount - 1);

    // The format check keeps this index inside the table: a format without a usable row got
    // through only with decompress set, which makes uploadFormat RGBA32.
    const TextureFormatGL& row = kTextureFormatTable[decision.uploadFormat];
    const GLenum internalFormat = UsesSRGBColumn(colorSpace) ? row.srgbInternalFormat : row.linearInternalFormat;
    // The first array holds the level handed to GL, the second the RGBA32 intermediate of
    // ConvertUncompressedTextureUpload, so the two never overlap.
    dynamic_array<uint8_t> scratch(kMemTempAlloc), conversionScratch(kMemTempAlloc);
    const uint8_t* source = data;
    int w = width, h = height;
    for (int level = 0; level < mipCount; ++level)
    {
        const uint8_t* levelData = source;
        int unpackRowLength = 0;
        if (decision.decompress)
        {
            int rowBytes = 0;
            ConvertCompressedTextureUpload(w, h, format, source, scratch, rowBytes, usageMode, colorSpace, level);
            levelData = scratch.data();
            // GL counts row length in pixels. A level 2 wide has scratch rows of 16 bytes, so 4
            // pixels, and needs the setting; one 8 wide has 32 bytes, so 8 pixels, and keeps 0.
            unpackRowLength = rowBytes / 4 != w ? rowBytes / 4 : 0;
        }
        else if (decision.decodeRGBM && !decision.compressedUpload)
        {
            // Uncompressed RGBM data is decoded into scratch, leaving the caller's buffer as it
            // was.
            const int rowBytes = GetRowBytesFromWidthAndFormat(w, decision.uploadFormat);
            const size_t bytes = static_cast<size_t>(rowBytes) * h;
            if (scratch.size() < bytes)
                scratch.resize_uninitialized(bytes);
            const ImageReference sourceImage(w, h, GetRowBytesFromWidthAndFormat(w, format), format, const_cast<uint8_t*>(source));
            ImageReference destinationImage(w, h, rowBytes, decision.uploadFormat, scratch.data());
            int scratchRowBytes = 0;
            if (!ConvertUncompressedTextureUpload(sourceImage, destinationImage, ImageReference::kBlitCopy, decision.uploadFormat, usageMode, colorSpace,
                                                  w, h, scratch.data(), rowBytes, decision.uploadFormat, conversionScratch, scratchRowBytes))
                destinationImage.BlitImage(sourceImage);
            levelData = scratch.data();
        }
        // Once set, allocate stays set for the rest of the chain. Updating a 16 x 16 DXT texture
        // replaces levels 16, 8 and 4 in place and specifies levels 2 and 1 anew.
        if (decision.compressedUpload && (w < 4 || h < 4))
            allocate = true;
        if (unpackRowLength)
            glPixelStorei(GL_UNPACK_ROW_LENGTH, unpackRowLength);
        if (decision.compressedUpload)
        {
            // Compressed rows carry no pixel format or type, so these calls identify the data by
            // internal format and byte count.
            const GLsizei bytes = CalculateImageSize(w, h, decision.uploadFormat);
            if (allocate)
                glCompressedTexImage2DARB(GL_TEXTURE_2D, level, internalFormat, w, h, 0, bytes, levelData);
            else
                glCompressedTexSubImage2DARB(GL_TEXTURE_2D, level, 0, 0, w, h, internalFormat, bytes, levelData);
        }
        else if (allocate)
            glTexImage2D(GL_TEXTURE_2D, level, internalFormat, w, h, 0, row.format, row.type, levelData);
        else
            glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, row.format, row.type, levelData);
        // Reset at once, or the next level would be read with this level's row length.
        if (unpackRowLength)
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // Advances by the stored size, not the uploaded one: an 8 x 8 DXT1 level takes 32 bytes of
        // source although it decodes to 256.
        source += CalculateImageSize(w, h, format);
        // Each side halves down to 1 and stays there: 8 x 2 goes to 4 x 1, 2 x 1 and 1 x 1.
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
}

void UploadTextureSubData2DGL(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y, int width, int height,
                              TextureFormat format, TextureColorSpace)
{
    // A partial update needs existing storage, so it never creates a texture.
    if (TextureIdMapGL_Query(texture).name == 0)
        return;
    const TextureFormatGL* row = GetTextureFormatRowGL(format);
    // HasUsableRow comes first because the row is null for formats outside the table. Compressed
    // rows are refused, as their format and type are markers and not GL enums.
    if (!HasUsableRow(format) || row->format == kCompressedFormatGL)
    {
        ReportRefusedUpload("Texture sub-image upload", Format("format %d (%s) is not an uncompressed format", static_cast<int>(format),
                                                                GetTextureFormatString(format)));
        return;
    }
    // Only the lower bounds are tested here. The texture's size is not recorded, so GL itself
    // rejects a rectangle that reaches past the level.
    if (width <= 0 || height <= 0 || mipLevel < 0 || x < 0 || y < 0)
    {
        ReportRefusedUpload("Texture sub-image upload", Format("rectangle %d,%d %dx%d of level %d", x, y, width, height, mipLevel));
        return;
    }
    if (!CheckDataSize("Texture sub-image upload", data, dataSize, CalculateImageSize(width, height, format)))
        return;
    // The name was found above, so the result is not needed. The call also records the texture as
    // 2D and sets the unpack state for packed rows.
    BindForUpload(texture, kTexDim2D, nullptr);
    glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, row->format, row->type, data);
}

void UploadTextureCubeGL(TextureID texture, const uint8_t* data, int dataSize, int bytesPerFace, int faceSize, TextureFormat format, int mipCount,
                         uint32_t, TextureColorSpace colorSpace)
{
    const TextureUploadDecisionGL decision = DecideTextureUploadGL(format, kTexUsageDefault, colorSpace, false);
    if (!CheckFormatAndChain("Cube map upload", format, decision, faceSize, faceSize, mipCount))
        return;
    const int64_t faceChain = CalculateMipChainSize(faceSize, faceSize, format, mipCount);
    // bytesPerFace is the distance between faces and may be larger than the mip chain; the surplus
    // bytes are skipped.
    if (bytesPerFace < faceChain)
    {
        ReportRefusedUpload("Cube map upload", Format("%d bytes per face where %lld are needed", bytesPerFace, static_cast<long long>(faceChain)));
        return;
    }
    // Multiplied in 64 bits: six faces of 400,000,000 bytes make 2,400,000,000, more than an int
    // holds.
    if (!CheckDataSize("Cube map upload", data, dataSize, static_cast<int64_t>(bytesPerFace) * 6))
        return;
    if (!BindForUpload(texture, kTexDimCUBE, nullptr))
        return;
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, mipCount - 1);
    const TextureFormatGL& row = kTextureFormatTable[decision.uploadFormat];
    const GLenum internalFormat = UsesSRGBColumn(colorSpace) ? row.srgbInternalFormat : row.linearInternalFormat;
    dynamic_array<uint8_t> scratch(kMemTempAlloc);
    for (int face = 0; face < 6; ++face)
    {
        const uint8_t* source = data + static_cast<size_t>(face) * bytesPerFace;
        // The six face targets have consecutive values in the order +X, -X, +Y, -Y, +Z, -Z, and
        // the data must hold its faces in that order.
        const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
        int size = faceSize;
        for (int level = 0; level < mipCount; ++level)
        {
            if (decision.decompress)
            {
                const int padded = std::max(size, 4);
                const size_t bytes = static_cast<size_t>(padded) * padded * 4;
                if (scratch.size() < bytes)
                    scratch.resize_uninitialized(bytes);
                DecompressNativeTextureFormat(format, size, size, source, padded, padded, reinterpret_cast<uint32_t*>(scratch.data()));
                // Levels 2 and 1 are decoded into rows 4 pixels wide, so GL has to step 4 pixels
                // per row while it reads only the level's own.
                if (padded != size)
                    glPixelStorei(GL_UNPACK_ROW_LENGTH, padded);
                // Faces are always specified anew, never updated in place, so nothing depends on
                // the texture's earlier size or format.
                glTexImage2D(target, level, internalFormat, size, size, 0, row.format, row.type, scratch.data());
                if (padded != size)
                    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            }
            else if (decision.compressedUpload)
                glCompressedTexImage2DARB(target, level, internalFormat, size, size, 0, CalculateImageSize(size, size, format), source);
            else
                glTexImage2D(target, level, internalFormat, size, size, 0, row.format, row.type, source);
            source += CalculateImageSize(size, size, format);
            size = std::max(1, size / 2);
        }
    }
}

void UploadTexture3DGL(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth, TextureFormat format, int mipCount,
                       uint32_t)
{
    // Without 3D texture support the upload is dropped with no error logged.
    if (!gGraphicsCaps.has3DTextures)
        return;
    const TextureFormatGL* row = GetTextureFormatRowGL(format);
    if (!HasUsableRow(format) || row->format == kCompressedFormatGL)
    {
        ReportRefusedUpload("3D texture upload", Format("format %d (%s) is not an uncompressed format", static_cast<int>(format),
                                                         GetTextureFormatString(format)));
        return;
    }
    const int fullChain = CalculateMipMapCount3D(width, height, depth);
    if (width <= 0 || height <= 0 || depth <= 0 || mipCount < 1 || mipCount > fullChain)
    {
        ReportRefusedUpload("3D texture upload", Format("size %dx%dx%d with %d mip levels", width, height, depth, mipCount));
        return;
    }
    int64_t needed = 0;
    for (int level = 0, w = width, h = height, d = depth; level < mipCount; ++level)
    {
        // A level is d slices of w x h pixels. For 4 x 4 x 4 in RGBA32 with 3 levels this adds
        // 256, 32 and 4 bytes, 292 in all.
        needed += static_cast<int64_t>(CalculateImageSize(w, h, format)) * d;
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        d = std::max(1, d / 2);
    }
    if (!CheckDataSize("3D texture upload", data, dataSize, needed))
        return;
    if (!BindForUpload(texture, kTexDim3D, nullptr))
        return;
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, mipCount - 1);
    const uint8_t* source = data;
    for (int level = 0, w = width, h = height, d = depth; level < mipCount; ++level)
    {
        // There is no colour space parameter, so volumes always use the linear internal format.
        glTexImage3D(GL_TEXTURE_3D, level, row->linearInternalFormat, w, h, d, 0, row->format, row->type, source);
        source += static_cast<size_t>(CalculateImageSize(w, h, format)) * d;
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        d = std::max(1, d / 2);
    }
}

void SwizzleRGBAToARGBFloat(float* data, int byteCount)
{
    // Works in place, one 16-byte pixel at a time. An incomplete pixel at the end is left alone:
    // of 40 bytes, 32 are reordered and 8 stay as they are.
    for (int i = 0; i + 16 <= byteCount; i += 16, data += 4)
    {
        const float r = data[0], g = data[1], b = data[2], a = data[3];
        data[0] = a;
        data[1] = r;
        data[2] = g;
        data[3] = b;
    }
}

bool ReadbackTextureGL(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY)
{
    const TextureFormat format = image.GetFormat();
    const TextureFormatGL* row = GetTextureFormatRowGL(format);
    const int pixelBytes = GetBytesFromTextureFormat(format);
    // The pixel size is a divisor below, so it must be positive; a compressed format has no pixel
    // layout to read into.
    if (!image.GetImageData() || !HasUsableRow(format) || row->format == kCompressedFormatGL || pixelBytes <= 0)
    {
        ErrorString(Format("Readback refused: image of format %d (%s)", static_cast<int>(format), GetTextureFormatString(format)).c_str());
        return false;
    }
    // The sums are 64-bit so that a huge offset cannot wrap round and appear to fit.
    const bool fits = width > 0 && height > 0 && destX >= 0 && destY >= 0 && static_cast<int64_t>(destX) + width <= image.GetWidth() &&
                      static_cast<int64_t>(destY) + height <= image.GetHeight() && image.GetRowBytes() >= image.GetWidth() * pixelBytes;
    if (!fits)
    {
        ErrorString(Format("Readback refused: %dx%d at %d,%d does not fit into a %dx%d image", width, height, destX, destY, image.GetWidth(),
                           image.GetHeight())
                        .c_str());
        return false;
    }
    // Makes GL step by the image's rows and not the region's. Reading 64 pixels into an RGBA32
    // image with 400-byte rows sets 100, so each line lands below the one before at the same
    // column.
    glPixelStorei(GL_PACK_ROW_LENGTH, image.GetRowBytes() / pixelBytes);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    uint8_t* destination = image.GetRowPtr(destY) + static_cast<size_t>(destX) * pixelBytes;
    const bool read = GLReadPixelsWrapper(left, bottom, width, height, row->format, row->type, destination);
    // GL delivers R, G, B, A, while this format stores alpha first. Each row is reordered
    // separately over the region's width, so image pixels beside the region are not touched, and a
    // failed read changes no order.
    if (read && format == kTexFormatARGBFloat)
    {
        for (int y = 0; y < height; ++y)
            SwizzleRGBAToARGBFloat(reinterpret_cast<float*>(destination + static_cast<size_t>(y) * image.GetRowBytes()), width * pixelBytes);
    }
    // Back to GL's default so that later reads are not spread over this image's row length; the
    // pack alignment stays 1.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return read;
}

bool CheckSparseTextureSizeGL(int width, int height, int tileWidth, int tileHeight)
{
    // The tile sizes are tested first because they are divisors. With 128 x 128 tiles, 512 x 256
    // passes, while a width of 300 leaves 44 and fails.
    if (tileWidth > 0 && tileHeight > 0 && width % tileWidth == 0 && height % tileHeight == 0)
        return true;
    ErrorString(Format("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; trying to create texture of size %ix%i",
                       tileWidth, tileHeight, width, height)
                    .c_str());
    return false;
}

void CreateSparseTextureGL(TextureID texture, int width, int height, TextureFormat format, int mipCount, TextureColorSpace colorSpace, int* tileWidth,
                           int* tileHeight)
{
    *tileWidth = *tileHeight = 1;
    // An earlier record goes first: if creation stops at one of the returns below, tile uploads
    // find nothing and do nothing, and the caller keeps the 1 x 1 tile size.
    DeleteSparseTextureGL(texture);
    if (!BindForUpload(texture, kTexDim2D, nullptr))
        return;
    if (format == kTexFormatAlpha8)
    {
        ErrorString("Sparse textures on OpenGL can't use Alpha8 format");
        return;
    }
    // Without the extension its entry points are not loaded: nothing more is asked of GL.
    if (!gGraphicsCaps.hasSparseTextures || !GLEW_ARB_sparse_texture)
        return;
    uint32_t internalFormat = 0, glFormat = 0, glType = 0;
    // The lookup also succeeds for zero and compressed rows, so both are ruled out here.
    if (!GetUncompressedTextureFormatGL(format, UsesSRGBColumn(colorSpace), &internalFormat, &glFormat, &glType) || internalFormat == 0 ||
        glFormat == kCompressedFormatGL || mipCount < 1 || width <= 0 || height <= 0)
        return;
    GLint pageX = 0, pageY = 0;
    glGetInternalformativ(GL_TEXTURE_2D, internalFormat, GL_VIRTUAL_PAGE_SIZE_X_ARB, 1, &pageX);
    glGetInternalformativ(GL_TEXTURE_2D, internalFormat, GL_VIRTUAL_PAGE_SIZE_Y_ARB, 1, &pageY);
    // A page size of 0 means that GL reports none for this format; 1 keeps the divisions and tile
    // offsets valid.
    const int tileW = pageX > 0 ? pageX : 1, tileH = pageY > 0 ? pageY : 1;
    if (!CheckSparseTextureSizeGL(width, height, tileW, tileH))
        return;
    // Must precede glTexStorage2D: the storage is immutable, and whether it is sparse is fixed
    // when it is allocated.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SPARSE_ARB, GL_TRUE);
    glTexStorage2D(GL_TEXTURE_2D, mipCount, internalFormat, width, height);
    GLint levels = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_NUM_SPARSE_LEVELS_ARB, &levels);
    const int sparseLevels = levels > 0 ? levels : 1;
    // The levels from sparseLevels on form the mip tail, which GL commits as one unit. It is
    // committed here once, so tile uploads can write to it directly. With a width of 1024 and 3
    // sparse levels, the first tail level is 128 wide.
    if (sparseLevels < mipCount)
        glTexPageCommitmentARB(GL_TEXTURE_2D, sparseLevels, 0, 0, 0, std::max(1, width >> sparseLevels), std::max(1, height >> sparseLevels), 1, GL_TRUE);
    // Recorded last, so that an entry implies allocated storage.
    s_SparseTexturesGL[texture.m_ID] = SparseTextureInfoGL{width, height, tileW, tileH, sparseLevels, glFormat, glType};
    *tileWidth = tileW;
    *tileHeight = tileH;
}

void UploadSparseTextureTileGL(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* data, int dataSize, int)
{
    auto found = s_SparseTexturesGL.find(texture.m_ID);
    if (found == s_SparseTexturesGL.end())
        return;
    const SparseTextureInfoGL& info = found->second;
    // Tile indices become pixel offsets within the level: tile 2 with 128-pixel tiles starts at
    // 256.
    const int x = tileX * info.tileWidth, y = tileY * info.tileHeight;
    BindForUpload(texture, kTexDim2D, nullptr);
    // Null data releases the tile's memory. Tail levels are skipped, because they stay committed
    // for as long as the texture lives.
    if (!data)
    {
        if (mipLevel < info.sparseLevels)
            glTexPageCommitmentARB(GL_TEXTURE_2D, mipLevel, x, y, 0, info.tileWidth, info.tileHeight, 1, GL_FALSE);
        return;
    }
    // A small level can be narrower than a tile: 1024 wide at level 4 leaves 64 pixels, so with
    // 128-pixel tiles only 64 are read and uploaded.
    const int w = std::min(std::max(1, info.width >> mipLevel), info.tileWidth);
    const int h = std::min(std::max(1, info.height >> mipLevel), info.tileHeight);
    // The tile's bytes are read in the stored format: a shorter buffer is refused.
    GLint pixelBytes = 0;
    // The record keeps no TextureFormat, so the pixel size comes from the first row with the same
    // format and type. Several rows may share a pair, but the pair alone fixes the bytes per
    // pixel.
    for (int f = 1; f <= 20; ++f)
        if (kTextureFormatTable[f].format == info.format && kTextureFormatTable[f].type == info.type)
        {
            pixelBytes = GetBytesFromTextureFormat(static_cast<TextureFormat>(f));
            break;
        }
    if (pixelBytes <= 0 || !CheckDataSize("Sparse tile upload", data, dataSize, static_cast<int64_t>(w) * h * pixelBytes))
        return;
    // Pages must be committed before the write, as GL discards data written to uncommitted ones.
    // Coming after the size check, a refused tile commits nothing.
    if (mipLevel < info.sparseLevels)
        glTexPageCommitmentARB(GL_TEXTURE_2D, mipLevel, x, y, 0, info.tileWidth, info.tileHeight, 1, GL_TRUE);
    glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, w, h, info.format, info.type, data);
}

void DeleteSparseTextureGL(TextureID texture)
{
    // Forgets only the record: the GL texture and its entry in the ID map remain. An ID without a
    // record is ignored.
    s_SparseTexturesGL.erase(texture.m_ID);
}

size_t GetSparseTextureCountGL()
{
    return s_SparseTexturesGL.size();
}
