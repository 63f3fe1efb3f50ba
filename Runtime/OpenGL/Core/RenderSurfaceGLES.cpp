/*
 * Keeps the GL-side record behind each engine texture ID, builds colour and depth render surfaces
 * on those records, and allocates and fills texture storage. A new surface is first described and
 * given a GL texture name, then InitRenderSurfaceGLES binds that texture and gives it storage, or
 * creates a renderbuffer when there is no texture. An upload binds the texture, picks the format
 * GL will receive, reserves storage where supported, then converts and sends level by level. The
 * storage functions take no texture argument: they work through gGL on whatever is bound to the
 * target, so the bind has to come first. Format choices throughout depend on gGraphicsCaps.
 */
#include "Runtime/OpenGL/Core/RenderSurfaceGLES.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Caches/TextureIdMap.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceServices.h"
#include "Runtime/OpenGL/Core/ApiGLES.h"
#include "Runtime/OpenGL/Core/DeviceStateGLES.h"
#include "Runtime/OpenGL/Core/FormatUtilsGLES.h"
#include "Runtime/OpenGL/Core/GLESConstants.h"
#include "Runtime/OpenGL/Core/TranslateGLES.h"
#include "Runtime/Textures/Image/DXTDecompression.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/Image/TextureFormat.h"

using namespace glconst;

namespace
{
    // Every record the map holds and its ID, so that the device's destruction
    // frees those never deleted and leaves no entry pointing at a freed record.
    std::unordered_map<GLESTexture*, TextureID>& LiveTextureRecords()
    {
        // Built on first use. The record pointer is the key, so TextureIdMapGLES_Free can tell a
        // record allocated here from any other pointer the ID map may answer. There is no lock.
        static std::unordered_map<GLESTexture*, TextureID> records;
        return records;
    }

    void BindOnUnit0(ApiGLES& api, GLuint texture, TextureDimension dimension)
    {
        // The device-state route is taken only when that state belongs to this very api object.
        // With another api, or before a device state exists, the texture is bound directly.
        if (g_DeviceStateGLES && g_DeviceStateGLES->m_ApiPtr == &api)
            gles::SetTexture(*g_DeviceStateGLES, texture, dimension, 0, kSamplerNone);
        else
            api.BindTexture(0, texture, dimension);
    }

    // The format a texture of the given format is uploaded as.
    TextureFormat UploadFormatFor(TextureFormat format, bool decompress)
    {
        // The software decoder writes four bytes per pixel, so decoded data has this one upload
        // format whatever the source was.
        if (decompress)
            return kTexFormatRGBA32;
        const GraphicsCaps& caps = gGraphicsCaps;
        const bool swizzle = caps.gles.textureSwizzleMode == 2;
        // Only Alpha8 can fail this test, and only when the device has neither swizzling in mode 2
        // nor alpha textures. It then falls to the last return and is widened to RGBA32, four
        // bytes for each source byte.
        if (swizzle || caps.gles.hasAlphaTextures || format != kTexFormatAlpha8)
        {
            switch (format)
            {
            case kTexFormatARGB4444: return kTexFormatRGBA4444;
            case kTexFormatARGB32: return kTexFormatRGBA32;
            case kTexFormatBGR24: return kTexFormatRGB24;
            case kTexFormatARGBFloat:
            case kTexFormatBGRA32: return caps.supportsTextureFormat[format] ? format : kTexFormatRGBA32;
            default: return format;
            }
        }
        return kTexFormatRGBA32;
    }

    int LevelImageSize(int width, int height, TextureFormat format) { return CalculateImageSize(width, height, format); }

    // Bytes one face of a mip chain needs.
    int64_t ChainSize(int width, int height, int depth, TextureFormat format, int mipCount)
    {
        // Levels lie one after another, largest first, each edge halved and held at 1. For 8x2
        // RGBA32 with 4 levels the sizes are 8x2, 4x1, 2x1 and 1x1, so 64 + 16 + 8 + 4 = 92 bytes.
        // The sum is 64-bit so that a long chain cannot overflow it.
        int64_t total = 0;
        for (int level = 0; level < mipCount; ++level)
        {
            const int w = std::max(1, width >> level), h = std::max(1, height >> level), d = std::max(1, depth >> level);
            total += static_cast<int64_t>(LevelImageSize(w, h, format)) * d;
        }
        return total;
    }

    // Writes one level of the source format as the upload format into the scratch buffer.
    bool PrepareLevel(TextureFormat format, TextureFormat uploadFormat, bool decompress, int width, int height, int depth, const uint8_t* source,
                      std::vector<uint8_t>& scratch, const uint8_t** result, int* uploadWidth, int* uploadHeight)
    {
        *uploadWidth = width;
        *uploadHeight = height;
        // On success the result points either into scratch or at the source itself. A scratch
        // result lasts only until the next call resizes the buffer, so each level must be sent
        // before the next one is prepared.
        if (decompress)
        {
            // Whole blocks are decoded: the upload covers the padded size and the row length matches it.
            const int paddedWidth = (width + 3) & ~3, paddedHeight = (height + 3) & ~3;
            // A 5x3 level decodes as 8x4 pixels, which takes 128 bytes, though the upload size
            // reported to the caller stays 5x3.
            scratch.resize(static_cast<size_t>(paddedWidth) * paddedHeight * 4 * depth);
            if (!DecompressNativeTextureFormat(format, width, height, source, paddedWidth, paddedHeight, reinterpret_cast<uint32_t*>(scratch.data())))
            {
                ErrorString(Format("no software decoder for format %d", static_cast<int>(format)).c_str());
                return false;
            }
            // In the 5x3 case row 1 moves from byte 32 to byte 20. Its old and new ranges overlap,
            // hence memmove rather than memcpy. Going from the top row down matters too: a row's
            // new place ends no later than the next row's old place begins, so no unread row is
            // overwritten.
            if (paddedWidth != width || paddedHeight != height)
            {
                // Repack the visible pixels tightly.
                for (int row = 0; row < height; ++row)
                    memmove(scratch.data() + static_cast<size_t>(row) * width * 4, scratch.data() + static_cast<size_t>(row) * paddedWidth * 4,
                            static_cast<size_t>(width) * 4);
            }
            *result = scratch.data();
            return true;
        }
        if (uploadFormat != format)
        {
            // Slices are converted back to back without gaps, so the buffer is one slice's size
            // times the depth.
            scratch.resize(static_cast<size_t>(LevelImageSize(width, height, uploadFormat)) * depth);
            gles::ConvertUncompressedMipLevel(format, uploadFormat, width, height, depth, source, scratch.data());
            *result = scratch.data();
            return true;
        }
        *result = source;
        // No conversion is needed: the caller's own bytes are passed on without a copy.
        return true;
    }
}

bool AdrenoTextureUploadWorkaround::s_FinishCalledThisFrame = false;

GLESTexture* TextureIdMapGLES_Query(TextureID texture)
{
    if (!texture.IsValid() || TextureIdMap::IsReservedKey(texture) || !TextureIdMap::Contains(texture))
        return nullptr;
    // The ID map stores native textures as integers; here that integer is the address of the
    // record put there by TextureIdMapGLES_QueryOrAlloc.
    return reinterpret_cast<GLESTexture*>(TextureIdMap::QueryNativeTexture(texture));
}

GLESTexture* TextureIdMapGLES_QueryOrAlloc(TextureID texture)
{
    // Null here means that no record can exist for this ID, or that the map is not up yet, so
    // callers have to test the result even though this function allocates.
    if (!texture.IsValid() || TextureIdMap::IsReservedKey(texture) || !TextureIdMap::IsInitialized())
        return nullptr;
    if (GLESTexture* record = TextureIdMapGLES_Query(texture))
        return record;
    GLESTexture* record = new GLESTexture();
    // The live list and the ID map are filled together. A record missing from the live list would
    // be neither deleted by TextureIdMapGLES_Free nor reached by TextureIdMapGLES_FreeAll.
    LiveTextureRecords().emplace(record, texture);
    TextureIdMap::UpdateTexture(texture, reinterpret_cast<intptr_t>(record));
    return record;
}

void TextureIdMapGLES_Free(TextureID texture)
{
    // The record has to be fetched before the ID is removed, since afterwards the map can no
    // longer lead to it.
    GLESTexture* record = TextureIdMapGLES_Query(texture);
    TextureIdMap::RemoveTexture(texture);
    // erase answers how many entries it removed, so only a record still in the live list is
    // deleted. One that was not allocated here is left alone.
    if (record && LiveTextureRecords().erase(record))
        delete record;
}

void TextureIdMapGLES_FreeAll()
{
    // The ID goes first, then the record, so the map does not hold a freed address. The list is
    // emptied after the loop because erasing entries inside it would invalidate the iteration.
    for (auto& entry : LiveTextureRecords())
    {
        TextureIdMap::RemoveTexture(entry.second);
        delete entry.first;
    }
    LiveTextureRecords().clear();
}

namespace gles
{
    RenderSurfaceGLES* AllocRenderSurface() { return new RenderSurfaceGLES(); }

    // The cast is unchecked: the surface must be one that AllocRenderSurface made. Null does
    // nothing.
    void DeallocRenderSurface(RenderSurfaceBase* surface) { delete static_cast<RenderSurfaceGLES*>(surface); }

    bool IsFloatingPointTextureFormat(GLenum f)
    {
        return f == R16F || f == R32F || f == RG16F || f == RG32F || f == RGBA32F || f == RGB32F || f == RGBA16F || f == R11F_G11F_B10F;
    }

    bool IsIntegerTextureFormat(GLenum f) { return f == R32I || f == RG32I || f == RGBA32I; }

    // The two alpha formats depend on a capability of their own; a device may have texture storage
    // and still lack it for them. InitRenderTextureStorage then falls back to glTexImage calls.
    bool IsTextureStorageSupported(GLenum f) { return (f != ALPHA && f != ALPHA8) || gGraphicsCaps.gles.hasAlphaTextureStorage; }

    int MinTextureMipSize(TextureDimension dimension, GLenum f)
    {
        // The answer is the smallest level edge InitTextureStorage keeps. For a square 2D chain
        // running down to 1x1, 1 keeps every level, 2 drops the last one, 4 the last two and 8 the
        // last three.
        switch (f)
        {
        case COMPRESSED_RGB_PVRTC_4BPPV1_IMG: case COMPRESSED_RGBA_PVRTC_4BPPV1_IMG: return dimension == kTexDim2D ? 8 : 16;
        case COMPRESSED_RGB_PVRTC_2BPPV1_IMG: case COMPRESSED_RGBA_PVRTC_2BPPV1_IMG: return 16;
        case COMPRESSED_R11_EAC: case COMPRESSED_SIGNED_R11_EAC: case COMPRESSED_RG11_EAC: case COMPRESSED_SIGNED_RG11_EAC:
        case COMPRESSED_RGB8_ETC2: case COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2: case COMPRESSED_RGBA8_ETC2_EAC: case ETC1_RGB8_OES:
            return 4;
        case 0x9275: case 0x9277: return 2;   // the sRGB ETC2 variants
        default:
            // Uncompressed formats have every level down to 1 x 1: a shortened
            // chain would drop levels the engine uploads.
            return TextureFormatFromFullInternal(f) != 0 ? 1 : 2;
        }
    }

    bool ShouldDecompressOnUpload(TextureFormat format)
    {
        const int f = static_cast<int>(format);
        // The ranges are raw TextureFormat values, so renumbering that enum would break this test
        // and the choice of messages below.
        const bool compressed = (f >= 10 && f <= 12) || (f >= 28 && f <= 36) || (f >= 41 && f <= 59);
        // An uncompressed format answers false even when the device lacks it. Such formats are
        // converted, not decoded, and UploadFormatFor picks their replacement.
        if (!compressed || gGraphicsCaps.supportsTextureFormat[f])
            return false;
        if (f >= 30 && f <= 33)
            printf_console("WARNING: PVRTC texture format is not supported, decompressing texture\n");
        else if (f >= 10 && f <= 12)
            printf_console("WARNING: DXT texture format is not supported, decompressing texture\n");
        else if (f == 34)
            printf_console("WARNING: ETC texture format is not supported, decompressing texture\n");
        else if (f >= 45 && f <= 47)
            printf_console("WARNING: ETC2 texture format is not supported, decompressing texture\n");
        else if (f == 35 || f == 36)
            printf_console("WARNING: ATC texture format is not supported, decompressing texture\n");
        else
            printf_console("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", f);
        // Nothing remembers that a warning was printed, so it appears again on each upload of such
        // a texture.
        return true;
    }

    RenderSurfaceGLES* CreateUpdateRenderSurface(ApiGLES& api, RenderSurfaceGLES* surface, bool isColor, TextureDimension dimension, TextureID texture,
                                                  GLuint renderbuffer, GLenum internalFormat, uint32_t flags, const RenderSurfaceDesc& desc)
    {
        if (surface == nullptr)
            surface = AllocRenderSurface();
        *surface = RenderSurfaceGLES();
        surface->isColor = isColor;
        surface->width = desc.width;
        surface->height = desc.height;
        surface->isBackBuffer = desc.backBuffer;
        if (flags & kSurfaceDummy)
        {
            // The other requested flags are dropped. A dummy keeps its size and kind but gets no
            // texture record and no GL object, and its creators return it without calling
            // InitRenderSurfaceGLES.
            surface->flags = kSurfaceDummy;
            return surface;
        }
        surface->depth = desc.depth;
        surface->dim = dimension;
        surface->flags = flags;
        // The outer max wins, so the count is at least 1 even if the device reports a maximum of
        // 0. A request for 8 on a device with 4 gives 4, and a request for 0 gives 1.
        surface->samples = std::max(1, std::min(desc.samples, gGraphicsCaps.gles.maxSamples));
        surface->textureID = texture;
        surface->buffer = renderbuffer;
        surface->format = internalFormat;
        // A surface given a renderbuffer needs no texture. A record that already has a GL name
        // keeps it, so creating a surface again for the same ID reuses the texture. Only the name
        // is made here; storage follows in InitRenderSurfaceGLES.
        if (texture.IsValid() && renderbuffer == 0)
        {
            GLESTexture* record = TextureIdMapGLES_QueryOrAlloc(texture);
            if (record && record->texture == 0)
            {
                record->texture = api.GenTexture(dimension);
                record->dimension = dimension;
            }
        }
        return surface;
    }

    RenderSurfaceGLES* CreateColorRenderSurfaceFull(ApiGLES& api, RenderTextureFormat format, TextureID texture, GLuint renderbuffer,
                                                     TextureDimension dimension, uint32_t flags, const RenderSurfaceDesc& desc)
    {
        GLenum internalFormat = api.translate.GetRenderFormat(format);
        // A format without colour storage (a depth render texture, whose depth
        // is sampled through its depth surface) gets no colour texture: GL
        // would refuse storage of no format.
        if (internalFormat == 0 && renderbuffer == 0)
            flags |= kSurfaceDummy;
        RenderSurfaceGLES* surface = CreateUpdateRenderSurface(api, nullptr, true, dimension, texture, renderbuffer, internalFormat, flags, desc);
        if (IsDummySurface(surface))
            return surface;
        // The format is replaced before InitRenderSurfaceGLES runs, because that call allocates
        // storage from surface->format. Setting it later would leave the storage in the linear
        // format.
        if (flags & kSurfaceSRGB)
            surface->format = gGraphicsCaps.gles.srgbAlphaFormat;
        InitRenderSurfaceGLES(api, surface);
        // A surface that lives in a renderbuffer may have no texture record, so there may be
        // nothing to note the format in.
        if (GLESTexture* record = TextureIdMapGLES_Query(surface->textureID))
            record->renderFormat = format;
        return surface;
    }

    RenderSurfaceGLES* CreateDepthRenderSurfaceFull(ApiGLES& api, DepthBufferFormat format, TextureID texture, GLuint renderbuffer,
                                                     TextureDimension dimension, uint32_t flags, const RenderSurfaceDesc& desc)
    {
        const GLenum internalFormat = api.translate.GetRenderFormat(format);
        RenderSurfaceGLES* surface = CreateUpdateRenderSurface(api, nullptr, false, dimension, texture, renderbuffer, internalFormat, flags, desc);
        if (IsDummySurface(surface))
            return surface;
        InitRenderSurfaceGLES(api, surface);
        GLESTexture* record = TextureIdMapGLES_Query(surface->textureID);
        if (record && record->texture != 0 && (surface->flags & kSurfaceShadowMap) &&
            (surface->samples < 2 || gGraphicsCaps.gles.hasMultisampleTextures))
        {
            // With comparison on, a shadow sampler returns the result of the test instead of the
            // stored depth: it passes where the reference is less than or equal to the texel. The
            // calls name a target, not a texture, so they rely on the bind InitRenderSurfaceGLES
            // has just made.
            const GLenum target = api.translate.GetTextureTarget(surface->dim);
            api.glTexParameteri(target, TEXTURE_COMPARE_MODE, COMPARE_REF_TO_TEXTURE);
            api.glTexParameteri(target, TEXTURE_COMPARE_FUNC, LEQUAL);
        }
        return surface;
    }

    void InitRenderSurfaceGLES(ApiGLES& api, RenderSurfaceGLES* surface)
    {
        GLESTexture* record = TextureIdMapGLES_Query(surface->textureID);
        const GLuint texture = record ? record->texture : 0;
        // Without a texture this binds 0. A surface with no dimension is bound as 2D, since a bind
        // needs some target.
        BindOnUnit0(api, texture, surface->dim == kTexDimNone ? kTexDim2D : surface->dim);
        if (texture != 0)
        {
            // The VR device may back an eye texture itself (its plug-in's
            // buffers); otherwise it gets ordinary storage.
            IGfxDeviceVR* vr = GetGfxDeviceVR();
            // The order of the tests matters: CreateEyeTexture is called only for an eye surface
            // and only when a VR device exists.
            const bool backedByVR = (surface->flags & kSurfaceVREye) != 0 && vr != nullptr && vr->CreateEyeTexture(texture, surface);
            if (!backedByVR)
                InitRenderTextureStorage(surface->dim, surface->format, surface->width, surface->height, surface->depth,
                                         (surface->flags & kSurfaceMipMaps) != 0, surface->samples);
            // Multisample textures are left out because GL has no filter or wrap state for them.
            if (surface->dim == kTexDim2D && !(surface->samples > 1 && gGraphicsCaps.gles.hasMultisampleTextures))
                api.TextureSampler(texture, kTexDim2D, kTexFilterBilinear, kTexWrapClamp, 0, 0.0f, false);
            return;
        }
        // A renderbuffer passed in by the caller is kept as it is; one is created only when the
        // surface has neither a texture nor a buffer.
        if (surface->buffer == 0)
            surface->buffer = api.CreateRenderbuffer(surface->samples, surface->format, surface->width, surface->height);
    }

    int InitTextureStorage(TextureDimension dimension, GLenum internalFormat, int width, int height, int depth, int mipCount)
    {
        ApiGLES& api = *gGL;
        if (mipCount >= 2)
        {
            // Cuts the tail of the chain that lies below the format's smallest level. A 256x256
            // ETC2 texture has 9 levels; s is 4, a 4x4 chain has k = 3 levels, and 9 - 3 + 1 = 7
            // remain, the last being 4x4. If the cut would leave nothing, one level is kept.
            const int s = MinTextureMipSize(dimension, internalFormat);
            const int k = CalculateMipMapCount3D(s, s, std::max(depth, 1));
            mipCount = k - 1 < mipCount ? mipCount - k + 1 : 1;
        }
        mipCount = std::max(mipCount, 1);
        const GLenum target = api.translate.GetTextureTarget(dimension);
        // Immutable storage can be specified only once per texture; GL refuses a second
        // glTexStorage call. Uploading again to the same texture therefore stops here and reuses
        // the storage. The returned count still comes from the arguments, so they have to match
        // those of the first call.
        GLint immutable = 0;
        api.glGetTexParameteriv(target, TEXTURE_IMMUTABLE_FORMAT, &immutable);
        if (immutable == 1)
            return mipCount;
        // The 2D call also serves cube maps, where it allocates all six faces at once.
        if (dimension == kTexDim3D)
            api.glTexStorage3D(target, mipCount, internalFormat, width, height, depth);
        else
            api.glTexStorage2D(target, mipCount, internalFormat, width, height);
        // TEXTURE_MAX_LEVEL is an index, not a count: 7 levels give 6.
        if (gGraphicsCaps.hasMipMaxLevel)
            api.glTexParameteri(target, TEXTURE_MAX_LEVEL, mipCount - 1);
        return mipCount;
    }

    void InitRenderTextureStorage(TextureDimension dimension, GLenum internalFormat, int width, int height, int depth, bool mipmaps, int samples)
    {
        ApiGLES& api = *gGL;
        const GraphicsCapsGLES& gles = gGraphicsCaps.gles;
        // The count covers the full chain down to 1x1, for example 9 levels for 256x256.
        const int mipCount = mipmaps ? CalculateMipMapCount3D(width, height, std::max(depth, 1)) : 1;
        const bool multisampled = dimension == kTexDim2D && samples > 1 && gles.hasMultisampleTextures;
        if (gles.hasTextureStorage && IsTextureStorageSupported(internalFormat) && !multisampled)
        {
            InitTextureStorage(dimension, internalFormat, width, height, depth, mipCount);
            return;
        }
        // glTexImage calls need a matching pixel format and type even though no pixels are passed,
        // so both are derived from the internal format.
        GLenum type = DataTypeFromFullInternal(internalFormat);
        GLenum pixelFormat = TextureFormatFromFullInternal(internalFormat);
        const GfxDeviceLevelGL level = api.GetLevel();
        GLenum baseInternal = BaseInternalFormatForTexImage(internalFormat, level, gles.hasTextureStorage);
        // BGRA storage needs its own pairing. The pixel format is BGRA, while the internal format
        // is RGBA8 on GL core, BGRA8_EXT on ES with texture storage and BGRA_EXT on ES without it.
        if (gles.textureSwizzleMode == 1 && internalFormat == BGRA8_EXT)
        {
            pixelFormat = BGRA_EXT;
            baseInternal = IsGfxLevelCore(level) ? RGBA8 : (gles.hasTextureStorage ? BGRA8_EXT : BGRA_EXT);
        }
        const GLenum target = api.translate.GetTextureTarget(dimension);
        if (dimension == kTexDim2D)
        {
            // Multisample storage takes the sized internal format and has no pixel format or type.
            if (multisampled)
                api.glTexStorage2DMultisample(TEXTURE_2D_MULTISAMPLE, samples, internalFormat, width, height, 1);
            else
                api.glTexImage2D(target, 0, static_cast<GLint>(baseInternal), width, height, 0, pixelFormat, type, nullptr);
        }
        else if (dimension == kTexDim3D)
            api.glTexImage3D(target, 0, static_cast<GLint>(baseInternal), width, height, depth, 0, pixelFormat, type, nullptr);
        else if (dimension == kTexDimCUBE)
        {
            // Unlike glTexStorage2D, glTexImage2D defines one face at a time. The six face targets
            // are consecutive values, so the index can be added.
            for (GLenum face = 0; face < 6; ++face)
                api.glTexImage2D(TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, static_cast<GLint>(baseInternal), width, height, 0, pixelFormat, type, nullptr);
        }
        // The calls above define level 0 only. Generating mipmaps makes GL allocate the remaining
        // levels; their contents do not matter yet.
        if (mipmaps && !multisampled)
            api.glGenerateMipmap(target);
    }

    void ConvertUncompressedMipLevel(TextureFormat sourceFormat, TextureFormat destinationFormat, int width, int height, int depth, const uint8_t* source,
                                     uint8_t* destination)
    {
        const int sourceRow = GetRowBytesFromWidthAndFormat(width, sourceFormat);
        const int destinationRow = GetRowBytesFromWidthAndFormat(width, destinationFormat);
        // Each slice is blitted as a separate 2D image, and both pointers then step by their own
        // format's slice size. For 4x2 Alpha8 to RGBA32 that is 8 bytes in and 32 bytes out. A
        // depth of 0 counts as one slice.
        for (int slice = 0; slice < std::max(depth, 1); ++slice)
        {
            ImageReference from(width, height, sourceRow, sourceFormat, const_cast<uint8_t*>(source));
            ImageReference to(width, height, destinationRow, destinationFormat, destination);
            to.BlitImage(from);
            source += static_cast<size_t>(sourceRow) * height;
            destination += static_cast<size_t>(destinationRow) * height;
        }
    }

    int UploadTexture(ApiGLES& api, GLuint texture, TextureDimension dimension, TextureFormat format, const void* data, int dataSize, int bytesPerFace,
                      int width, int height, int depth, int mipCount, uint32_t, TextureColorSpace colorSpace)
    {
        if (dimension != kTexDim2D && dimension != kTexDim3D && dimension != kTexDimCUBE)
            return -1;
        const int faces = dimension == kTexDimCUBE ? 6 : 1;
        // Depth counts only for 3D textures; for 2D and cube maps whatever was passed is replaced
        // by 1, so the size sums below are not inflated.
        depth = dimension == kTexDim3D ? std::max(depth, 1) : 1;
        // A level count beyond the full chain is refused too: 8x8 allows at most 4.
        if (width <= 0 || height <= 0 || mipCount <= 0 || mipCount > CalculateMipMapCount3D(width, height, depth) || data == nullptr)
        {
            ErrorString(Format("Texture upload refused: %dx%dx%d with %d mip levels", width, height, depth, mipCount).c_str());
            return -1;
        }
        const int64_t chain = ChainSize(width, height, depth, format, mipCount);
        // Faces may be padded, but a stride smaller than the chain is raised to it. For 4x4 RGBA32
        // with 3 levels the chain is 84 bytes; with 96 bytes per face the need is 96 * 5 + 84 =
        // 564, as the last face needs no padding after it.
        const int64_t faceStride = faces == 6 ? std::max<int64_t>(bytesPerFace, chain) : chain;
        const int64_t needed = faceStride * (faces - 1) + chain;
        if (dataSize < 0 || needed > dataSize)
        {
            ErrorString(Format("Texture upload refused: %d bytes given where format %d at %dx%d with %d mip levels needs %lld", dataSize,
                               static_cast<int>(format), width, height, mipCount, static_cast<long long>(needed)).c_str());
            return -1;
        }
        BindOnUnit0(api, texture, dimension);
        const GraphicsCapsGLES& gles = gGraphicsCaps.gles;
        if (gles.textureSwizzleMode == 2 && (format == kTexFormatAlpha8 || format == kTexFormatBGR24 || format == kTexFormatAlpha16 || format == kTexFormatBGRA32))
            api.TextureSwizzle(texture, dimension, api.translate.GetTextureFormatGLES(format).swizzle);
        const bool decompress = ShouldDecompressOnUpload(format);
        const TextureFormat uploadFormat = UploadFormatFor(format, decompress);
        const bool sRGB = colorSpace == kTexColorSpaceSRGB || colorSpace == kTexColorSpaceSRGBXenon;
        // The row is that of the upload format, not the source format, because storage has to
        // match the bytes that are actually sent.
        const FormatDescGLES& row = api.translate.GetTextureFormatGLES(uploadFormat);
        // Storage may hold fewer levels than the data, and the loop below must not write past
        // them. faceStride was computed from the full count beforehand, so skipped tail levels do
        // not shift the start of the next face.
        if (gles.hasTextureStorage && (row.flags & kFormatTextureStorage))
            mipCount = InitTextureStorage(dimension, sRGB ? row.sRGBInternalFormat : row.linearInternalFormat, width, height, depth, mipCount);

        // One buffer serves all levels and faces. Levels shrink, so after the first one resize
        // needs no new allocation within a face.
        std::vector<uint8_t> scratch;
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        for (int face = 0; face < faces; ++face)
        {
            const uint8_t* level = bytes + face * faceStride;
            const GLenum target = faces == 6 ? TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face) : api.translate.GetTextureTarget(dimension);
            for (int i = 0; i < mipCount; ++i)
            {
                const int w = std::max(1, width >> i), h = std::max(1, height >> i), d = std::max(1, depth >> i);
                const uint8_t* upload = nullptr;
                int uw = 0, uh = 0;
                if (!PrepareLevel(format, uploadFormat, decompress, w, h, d, level, scratch, &upload, &uw, &uh))
                    return -1;
                api.TextureSubImage(texture, dimension, target, uploadFormat, sRGB, i, 0, 0, 0, uw, uh, d, upload);
                // Steps by the source format's size, since the input is still packed that way. An
                // 8x8 Alpha8 level advances 64 bytes even when 256 bytes of RGBA32 were sent for
                // it.
                level += static_cast<int64_t>(LevelImageSize(w, h, format)) * d;
            }
        }
        // The cast cannot overflow: needed was checked against dataSize, which is an int. The
        // figure includes tail levels that were present in the data but not sent.
        return static_cast<int>(needed);
    }

    bool UploadTexture2DSubData(ApiGLES& api, GLuint texture, TextureFormat format, const void* data, int dataSize, int mipLevel, int x, int y, int width,
                                int height, TextureColorSpace colorSpace)
    {
        // The size is checked in the source format, before any conversion. The level's own
        // dimensions are not known here, so a region beyond its edge is left to GL to refuse.
        if (data == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || mipLevel < 0 || dataSize < LevelImageSize(width, height, format))
        {
            ErrorString(Format("Texture region upload refused: %dx%d at (%d, %d) of level %d with %d bytes", width, height, x, y, mipLevel, dataSize).c_str());
            return false;
        }
        // The sub-image calls below write to the texture bound to the target, and only into
        // storage that already exists, so the level must have been allocated earlier.
        BindOnUnit0(api, texture, kTexDim2D);
        const bool decompress = ShouldDecompressOnUpload(format);
        const TextureFormat uploadFormat = UploadFormatFor(format, decompress);
        const bool sRGB = colorSpace == kTexColorSpaceSRGB || colorSpace == kTexColorSpaceSRGBXenon;
        std::vector<uint8_t> scratch;
        const uint8_t* upload = nullptr;
        int uw = 0, uh = 0;
        if (!PrepareLevel(format, uploadFormat, decompress, width, height, 1, static_cast<const uint8_t*>(data), scratch, &upload, &uw, &uh))
            return false;
        const FormatDescGLES& row = api.translate.GetTextureFormatGLES(uploadFormat);
        // Counted in the upload format, because GL rejects a compressed upload whose byte count
        // does not fit its size and format.
        const int bytes = LevelImageSize(uw, uh, uploadFormat);
        // The test is on the upload format: a DXT region that was decoded above is RGBA32 by now
        // and takes the plain call. A region that stays compressed has to start on a block
        // boundary.
        if (IsCompressedFormatGLES(uploadFormat))
            api.glCompressedTexSubImage2D(TEXTURE_2D, mipLevel, x, y, uw, uh, sRGB ? row.sRGBInternalFormat : row.linearInternalFormat, bytes, upload);
        else
            api.glTexSubImage2D(TEXTURE_2D, mipLevel, x, y, uw, uh, row.externalFormat, row.type, upload);
        return true;
    }
}
