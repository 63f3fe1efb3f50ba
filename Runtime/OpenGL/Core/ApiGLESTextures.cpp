// ApiGLES wrappers: texture units, textures, their storage and uploads, samplers.

#include <algorithm>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/ApiGLES.h"
#include "Runtime/OpenGL/Core/FormatUtilsGLES.h"
#include "Runtime/OpenGL/Core/GLESConstants.h"
#include "Runtime/OpenGL/Core/TranslateGLES.h"

namespace
{
    // Treats both 0 and kInvalidEnum as having no GL equivalent. Callers skip the GL call in that
    // case, so the previous state stays as it was.
    bool IsValidEnum(GLenum value) { return value != 0 && value != TranslateGLES::kInvalidEnum; }

    // Base-level control exists everywhere but at ES 2.0.
    bool HasBaseLevel(GfxDeviceLevelGL level) { return level != kGfxLevelES2; }

    // A request for 4 samples counts as 1 when the capability is missing, and the texture then
    // takes the ordinary single-sample path.
    bool IsMultisampled(int samples) { return samples > 1 && gGraphicsCaps.gles.hasMultisampleTextures; }

    // Texture storage for a format whose row allows it.
    bool UsesTextureStorage(const FormatDescGLES& row)
    {
        // Both the driver capability and the flag of the format row are needed. Allocation and
        // upload both ask this helper, so they choose the same kind of storage for a format.
        return gGraphicsCaps.gles.hasTextureStorage && (row.flags & kFormatTextureStorage) != 0;
    }
}

// Selects the unit that later bind and parameter calls act on. With a valid cache a repeated
// selection costs no GL call; with an invalid one the call always goes out, because the stored
// unit may not match the context.
void ApiGLES::ActiveTextureUnit(int unit)
{
    // A negative unit would wrap in the cast and give an enum below TEXTURE0.
    if (unit < 0)
        return;
    if (m_CacheValid && unit == m_ActiveTextureUnit)
        return;
    m_ActiveTextureUnit = unit;
    glActiveTexture(glconst::TEXTURE0 + static_cast<GLenum>(unit));
}

// Binds on the active unit and skips the call when the table already holds the name. The
// comparison uses the name alone, without the dimension.
void ApiGLES::BindTexture(GLuint texture, TextureDimension dimension)
{
    const int unit = m_ActiveTextureUnit;
    // Units past the end of the table can still be bound, but they are neither looked up nor
    // recorded, so each such bind reaches GL.
    const bool cached = unit < kMaxTextureUnits;
    if (cached && m_CacheValid && m_TextureBindings[unit] == texture)
        return;
    const GLenum target = translate.GetTextureTarget(dimension);
    // Returning before the table is written keeps it from naming a texture that was never bound.
    if (target == TranslateGLES::kInvalidEnum)
        return;
    glBindTexture(target, texture);
    if (cached)
    {
        // The dimension is stored with the name because unbinding or restoring later needs the GL
        // target, which the name alone does not give.
        m_TextureBindings[unit] = texture;
        m_TextureDimensions[unit] = dimension;
    }
}

// Leaves the given unit active afterwards; the previous one is not restored.
void ApiGLES::BindTexture(int unit, GLuint texture, TextureDimension dimension)
{
    ActiveTextureUnit(unit);
    BindTexture(texture, dimension);
}

// Answers from the table without asking GL. A unit outside the table gives kInvalidValue, which
// differs from 0, the name for nothing bound.
GLuint ApiGLES::GetTextureBinding(int unit) const
{
    return unit >= 0 && unit < kMaxTextureUnits ? m_TextureBindings[unit] : kInvalidValue;
}

GLuint ApiGLES::GenTexture(TextureDimension dimension)
{
    GLuint texture = 0;
    const GLenum target = translate.GetTextureTarget(dimension);
    // glCreateTextures makes an object with its target fixed at once, which the named calls need.
    // glGenTextures only reserves a name, and its first bind decides the target. A dimension
    // without a target falls back to the reserved name.
    if (gGraphicsCaps.gles.directStateAccess == 2 && target != TranslateGLES::kInvalidEnum)
        glCreateTextures(target, 1, &texture);
    else
        glGenTextures(1, &texture);
    return texture;
}

// Makes the name, then hands over to the overload that fills it. The name is returned even if that
// overload rejects the format or size, and the texture then has no storage.
GLuint ApiGLES::CreateTexture(TextureDimension dimension, int mipCount, TextureFormat format, bool sRGB, int samples, GLsizei width, GLsizei height,
                              GLsizei depth, bool generateMips)
{
    GLuint texture = 0;
    // A multisampled texture lives on its own target from its creation on.
    if (dimension == kTexDim2D && IsMultisampled(samples))
    {
        if (gGraphicsCaps.gles.directStateAccess == 2)
            glCreateTextures(glconst::TEXTURE_2D_MULTISAMPLE, 1, &texture);
        else
            glGenTextures(1, &texture);
    }
    else
    {
        texture = GenTexture(dimension);
    }
    CreateTexture(texture, dimension, mipCount, format, sRGB, samples, width, height, depth, generateMips);
    return texture;
}

// Sets a complete starting state in one of two ways: by name, or through the target. In the second
// case the texture must already be bound to that target on the active unit.
void ApiGLES::ApplyTextureDefaultState(GLuint texture, GLenum target, int mipCount, bool named)
{
    const GraphicsCaps& caps = gGraphicsCaps;
    auto set = [&](GLenum pname, GLint value) {
        if (named)
            glTextureParameteri(texture, pname, value);
        else
            glTexParameteri(target, pname, value);
    };
    if (HasBaseLevel(m_Level))
        set(glconst::TEXTURE_BASE_LEVEL, 0);
    // The last level is an index, so 5 mips give 4. GL's own default is far higher, and a
    // mipmapped filter would then find a chain with levels missing and treat the texture as
    // incomplete.
    if (caps.hasMipMaxLevel)
        set(glconst::TEXTURE_MAX_LEVEL, mipCount - 1);
    set(glconst::TEXTURE_MIN_FILTER, static_cast<GLint>(mipCount > 1 ? glconst::NEAREST_MIPMAP_NEAREST : glconst::NEAREST));
    set(glconst::TEXTURE_MAG_FILTER, static_cast<GLint>(glconst::NEAREST));
    set(glconst::TEXTURE_WRAP_S, static_cast<GLint>(glconst::CLAMP_TO_EDGE));
    set(glconst::TEXTURE_WRAP_T, static_cast<GLint>(glconst::CLAMP_TO_EDGE));
    if (caps.has3DTextures)
        set(glconst::TEXTURE_WRAP_R, static_cast<GLint>(glconst::CLAMP_TO_EDGE));
}

// Defines each level with its own call, for formats without immutable storage. The null data
// pointers reserve the levels and leave their contents undefined until an upload.
void ApiGLES::AllocateTextureLevels(GLenum target, TextureDimension dimension, int mipCount, TextureFormat format, GLenum internalFormat,
                                    GLsizei width, GLsizei height, GLsizei depth)
{
    const FormatDescGLES& row = translate.GetTextureFormatGLES(format);
    const bool compressed = gles::IsCompressedFormatGLES(format);
    const int faces = dimension == kTexDimCUBE ? 6 : 1;
    for (int level = 0; level < mipCount; ++level)
    {
        // Each side halves per level but never drops below 1. A 256x64 texture at level 7 gives 2
        // by 1, since 64 >> 7 is 0.
        const GLsizei w = std::max(1, width >> level);
        const GLsizei h = std::max(1, height >> level);
        const GLsizei d = std::max(1, depth >> level);
        const GLsizei imageSize = static_cast<GLsizei>(gles::CompressedImageSizeGLES(w, h, format));
        if (dimension == kTexDim3D)
        {
            // imageSize covers one slice, so a compressed volume level multiplies it by the depth
            // of that level: with 4 slices left, four times the size.
            if (compressed)
                glCompressedTexImage3D(target, level, internalFormat, w, h, d, 0, imageSize * d, nullptr);
            else
                glTexImage3D(target, level, static_cast<GLint>(internalFormat), w, h, d, 0, row.externalFormat, row.type, nullptr);
            continue;
        }
        for (int face = 0; face < faces; ++face)
        {
            // The six face enums are consecutive, starting at positive X, so face 3 is negative Y.
            // Each face needs its own call here, because the cube target itself is not accepted by
            // glTexImage2D.
            const GLenum faceTarget = faces == 6 ? glconst::TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face) : target;
            if (compressed)
                glCompressedTexImage2D(faceTarget, level, internalFormat, w, h, 0, imageSize, nullptr);
            else
                glTexImage2D(faceTarget, level, static_cast<GLint>(internalFormat), w, h, 0, row.externalFormat, row.type, nullptr);
        }
    }
}

// Allocates storage and sets default state for an existing name. The direct path works by name and
// leaves the bindings alone; the other binds the texture on the active unit and then rebinds what
// the table held.
void ApiGLES::CreateTexture(GLuint texture, TextureDimension dimension, int mipCount, TextureFormat format, bool sRGB, int samples, GLsizei width,
                            GLsizei height, GLsizei depth, bool generateMips)
{
    const GraphicsCaps& caps = gGraphicsCaps;
    const FormatDescGLES& row = translate.GetTextureFormatGLES(format);
    const GLenum internalFormat = sRGB ? row.sRGBInternalFormat : row.linearInternalFormat;
    const GLenum dimensionTarget = translate.GetTextureTarget(dimension);
    // Checked before any GL call, so a rejected request leaves both the texture and the bindings
    // untouched.
    if (!IsValidEnum(internalFormat) || dimensionTarget == TranslateGLES::kInvalidEnum || width <= 0 || height <= 0)
        return;
    // A mip count or depth of 0 or less becomes 1, since GL refuses storage with zero levels or
    // zero depth.
    mipCount = std::max(1, mipCount);
    depth = std::max(1, depth);
    const bool multisampled = dimension == kTexDim2D && IsMultisampled(samples);
    const GLenum target = multisampled ? glconst::TEXTURE_2D_MULTISAMPLE : dimensionTarget;

    // Named calls only with the full form of direct state access: the texture
    // functions of the extension form take a target as well.
    if (caps.gles.directStateAccess == 2)
    {
        // The 2D storage call also serves cube maps: for a cube target it allocates all six faces
        // at once.
        if (dimension == kTexDim3D)
            glTextureStorage3D(texture, mipCount, internalFormat, width, height, depth);
        else if (multisampled)
            glTextureStorage2DMultisample(texture, samples, internalFormat, width, height, 1);
        else
            glTextureStorage2D(texture, mipCount, internalFormat, width, height);
        // Multisample textures have a single level and no sampler state; setting filters or wraps
        // on them is a GL error.
        if (!multisampled)
        {
            ApplyTextureDefaultState(texture, target, mipCount, true);
            if (generateMips)
                glGenerateTextureMipmap(texture);
        }
        return;
    }

    const int unit = std::min(m_ActiveTextureUnit, kMaxTextureUnits - 1);
    // Name and dimension are saved together, because the bind at the end needs both.
    const GLuint previous = m_TextureBindings[unit];
    const TextureDimension previousDimension = m_TextureDimensions[unit];
    if (multisampled)
    {
        // Outside the cache, which tracks one binding per unit by dimension.
        glBindTexture(target, texture);
        // The final 1 in both calls asks for fixed sample locations, the same for every texel.
        if (UsesTextureStorage(row))
            glTexStorage2DMultisample(target, samples, internalFormat, width, height, 1);
        else
            glTexImage2DMultisample(target, samples, internalFormat, width, height, 1);
        glBindTexture(target, 0);
        return;
    }

    BindTexture(texture, dimension);
    if (UsesTextureStorage(row))
    {
        if (dimension == kTexDim3D)
            glTexStorage3D(target, mipCount, internalFormat, width, height, depth);
        else
            glTexStorage2D(target, mipCount, internalFormat, width, height);
    }
    else
    {
        AllocateTextureLevels(target, dimension, mipCount, format, internalFormat, width, height, depth);
    }
    // This call, the mipmap generation and TextureSampler all act on the bound target, so they
    // must come before the previous texture is bound again.
    ApplyTextureDefaultState(texture, target, mipCount, false);
    if (generateMips)
        glGenerateMipmap(target);
    TextureSampler(texture, dimension, kTexFilterNearest, kTexWrapClamp, 0, 0.0f, false);
    BindTexture(previous, previousDimension);
}

// Changes whatever texture is bound to the target on the active unit. The name parameter is
// unused, so the caller has to bind first.
void ApiGLES::TextureSampler(GLuint, TextureDimension dimension, TextureFilterMode filter, TextureWrapMode wrap, int anisotropy, float mipBias,
                             bool hasMipmaps)
{
    const GraphicsCaps& caps = gGraphicsCaps;
    const GLenum target = translate.GetTextureTarget(dimension);
    if (target == TranslateGLES::kInvalidEnum)
        return;
    const GLenum glWrap = TranslateGLES::Wrap(wrap);
    if (IsValidEnum(glWrap))
    {
        glTexParameteri(target, glconst::TEXTURE_WRAP_S, static_cast<GLint>(glWrap));
        glTexParameteri(target, glconst::TEXTURE_WRAP_T, static_cast<GLint>(glWrap));
        if (caps.has3DTextures)
            glTexParameteri(target, glconst::TEXTURE_WRAP_R, static_cast<GLint>(glWrap));
    }
    if (target != glconst::TEXTURE_2D_MULTISAMPLE)
    {
        const GLenum mag = TranslateGLES::FilterMag(filter);
        const GLenum min = TranslateGLES::FilterMin(filter, hasMipmaps);
        if (IsValidEnum(mag))
            glTexParameteri(target, glconst::TEXTURE_MAG_FILTER, static_cast<GLint>(mag));
        if (IsValidEnum(min))
            glTexParameteri(target, glconst::TEXTURE_MIN_FILTER, static_cast<GLint>(min));
    }
    // The request is capped at the device limit: 16 on a device allowing 8 sets 8. A value of 0
    // leaves the texture's current setting alone.
    if (caps.hasAnisoFilter && anisotropy > 0)
        glTexParameteri(target, glconst::TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy, caps.maxAnisoLevel));
    if (caps.hasMipLevelBias)
        glTexParameterf(target, glconst::TEXTURE_LOD_BIAS, mipBias);
}

// Like TextureSampler, works on the bound texture and ignores the name. The four channels are set
// one by one, because the combined RGBA parameter exists only in desktop GL.
void ApiGLES::TextureSwizzle(GLuint, TextureDimension dimension, gl::TextureSwizzleFunc swizzle)
{
    const GLenum target = translate.GetTextureTarget(dimension);
    if (target == TranslateGLES::kInvalidEnum)
        return;
    const GLint* sources = TranslateGLES::GetTextureSwizzle(swizzle);
    const GLenum channels[4] = {glconst::TEXTURE_SWIZZLE_R, glconst::TEXTURE_SWIZZLE_G, glconst::TEXTURE_SWIZZLE_B, glconst::TEXTURE_SWIZZLE_A};
    for (int i = 0; i < 4; ++i)
        glTexParameteri(target, channels[i], sources[i]);
}

// Replaces a region of an existing level, binding the texture for the upload and then rebinding
// the earlier one. The caller supplies imageSize, which is used only for compressed formats.
void ApiGLES::TextureSubImage(GLuint texture, TextureDimension dimension, int level, TextureFormat format, bool sRGB, GLint x, GLint y, GLint z,
                              GLsizei width, GLsizei height, GLsizei depth, GLsizei imageSize, const void* data)
{
    const FormatDescGLES& row = translate.GetTextureFormatGLES(format);
    const GLenum target = translate.GetTextureTarget(dimension);
    if (target == TranslateGLES::kInvalidEnum || !IsValidEnum(row.sizedFormat))
        return;
    const int unit = std::min(m_ActiveTextureUnit, kMaxTextureUnits - 1);
    const GLuint previous = m_TextureBindings[unit];
    const TextureDimension previousDimension = m_TextureDimensions[unit];
    BindTexture(texture, dimension);
    // Compressed uploads name the internal format instead of a format and type pair. It must match
    // the one the storage was created with, so sRGB has to be the same as at creation.
    if (gles::IsCompressedFormatGLES(format))
        glCompressedTexSubImage2D(target, level, x, y, width, height, sRGB ? row.sRGBInternalFormat : row.linearInternalFormat, imageSize, data);
    else if (dimension != kTexDim3D)
        glTexSubImage2D(target, level, x, y, width, height, row.externalFormat, row.type, data);
    else if (gGraphicsCaps.has3DTextures)
        glTexSubImage3D(target, level, x, y, z, width, height, depth, row.externalFormat, row.type, data);
    BindTexture(previous, previousDimension);
}

// Uploads to the texture already bound, without binding or restoring anything. The target comes
// from the caller, so that a cube map upload can name a single face.
void ApiGLES::TextureSubImage(GLuint, TextureDimension dimension, GLenum target, TextureFormat format, bool sRGB, int level, GLint x, GLint y,
                              GLint z, GLsizei width, GLsizei height, GLsizei depth, const void* data)
{
    const FormatDescGLES& row = translate.GetTextureFormatGLES(format);
    if (!IsValidEnum(row.sizedFormat))
        return;
    const GLenum internalFormat = sRGB ? row.sRGBInternalFormat : row.linearInternalFormat;
    const bool compressed = gles::IsCompressedFormatGLES(format);
    const bool flat = dimension == kTexDim2D || dimension == kTexDimCUBE;
    const GLsizei imageSize = static_cast<GLsizei>(gles::CompressedImageSizeGLES(width, height, format));
    // Immutable storage cannot be redefined, so glTexImage calls on it are GL errors. Without it,
    // the calls further down define the whole level and fill it in one step.
    if (UsesTextureStorage(row))
    {
        // The storage exists: only sub-images.
        if (compressed)
            glCompressedTexSubImage2D(target, level, x, y, width, height, internalFormat, imageSize, data);
        else if (flat)
            glTexSubImage2D(target, level, x, y, width, height, row.externalFormat, row.type, data);
        else
            glTexSubImage3D(target, level, x, y, z, width, height, depth, row.externalFormat, row.type, data);
        return;
    }
    if (compressed)
        glCompressedTexImage2D(target, level, internalFormat, width, height, 0, imageSize, data);
    else if (flat)
        glTexImage2D(target, level, static_cast<GLint>(internalFormat), width, height, 0, row.externalFormat, row.type, data);
    else if (gGraphicsCaps.has3DTextures)
        glTexImage3D(target, level, static_cast<GLint>(internalFormat), width, height, depth, 0, row.externalFormat, row.type, data);
}

// Builds the chain from the base level, so that level must be uploaded first. The earlier binding
// of the unit is put back afterwards.
void ApiGLES::GenerateMipmap(GLuint texture, TextureDimension dimension)
{
    const GLenum target = translate.GetTextureTarget(dimension);
    if (target == TranslateGLES::kInvalidEnum)
        return;
    const int unit = std::min(m_ActiveTextureUnit, kMaxTextureUnits - 1);
    const GLuint previous = m_TextureBindings[unit];
    const TextureDimension previousDimension = m_TextureDimensions[unit];
    BindTexture(texture, dimension);
    glGenerateMipmap(target);
    BindTexture(previous, previousDimension);
}

// Unbinds the texture from the units in the table, deletes it and overwrites the caller's variable
// with kInvalidValue. Copies of the name held elsewhere are not changed.
void ApiGLES::DeleteTexture(GLuint& texture)
{
    if (!IsDeletableName(texture))
        return;
    const int previousUnit = m_ActiveTextureUnit;
    const int units = std::max(0, std::min(gGraphicsCaps.maxTexImageUnits, kMaxTextureUnits));
    for (int unit = 0; unit < units; ++unit)
    {
        // Going through BindTexture clears the table entry too. GL may hand out the same name
        // again, and a stale entry would make the new texture look bound already.
        if (m_TextureBindings[unit] != texture)
            continue;
        ActiveTextureUnit(unit);
        BindTexture(0, m_TextureDimensions[unit]);
    }
    // The loop may have switched units, so the caller's active unit is selected again.
    ActiveTextureUnit(previousUnit);
    glDeleteTextures(1, &texture);
    texture = kInvalidValue;
}

// Builds a sampler object, whose state overrides that of the texture on any unit where it is
// bound. Settings without a GL equivalent keep GL's defaults.
GLuint ApiGLES::CreateSampler(TextureFilterMode filter, TextureWrapMode wrap, int anisotropy)
{
    const GraphicsCaps& caps = gGraphicsCaps;
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    const GLenum glWrap = TranslateGLES::Wrap(wrap);
    if (IsValidEnum(glWrap))
    {
        glSamplerParameteri(sampler, glconst::TEXTURE_WRAP_S, static_cast<GLint>(glWrap));
        glSamplerParameteri(sampler, glconst::TEXTURE_WRAP_T, static_cast<GLint>(glWrap));
        if (caps.has3DTextures)
            glSamplerParameteri(sampler, glconst::TEXTURE_WRAP_R, static_cast<GLint>(glWrap));
    }
    const GLenum mag = TranslateGLES::FilterMag(filter);
    // Passing false asks for the minifying filter without mipmaps.
    const GLenum min = TranslateGLES::FilterMin(filter, false);
    if (IsValidEnum(mag))
        glSamplerParameteri(sampler, glconst::TEXTURE_MAG_FILTER, static_cast<GLint>(mag));
    if (IsValidEnum(min))
        glSamplerParameteri(sampler, glconst::TEXTURE_MIN_FILTER, static_cast<GLint>(min));
    if (caps.hasAnisoFilter && anisotropy > 0)
        glSamplerParameteri(sampler, glconst::TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy, caps.maxAnisoLevel));
    return sampler;
}

// Takes the unit directly, so the active texture unit plays no part and does not change. Units
// past the table are bound each time and not recorded.
void ApiGLES::BindSampler(int unit, GLuint sampler)
{
    if (unit < 0)
        return;
    const bool cached = unit < kMaxTextureUnits;
    if (cached && m_CacheValid && m_SamplerBindings[unit] == sampler)
        return;
    glBindSampler(static_cast<GLuint>(unit), sampler);
    if (cached)
        m_SamplerBindings[unit] = sampler;
}

void ApiGLES::DeleteSampler(GLuint& sampler)
{
    if (!IsDeletableName(sampler))
        return;
    glDeleteSamplers(1, &sampler);
    // GL unbinds a deleted sampler from every unit of the current context; a
    // later sampler given the same name must not look bound already.
    for (GLuint& bound : m_SamplerBindings)
    {
        if (bound == sampler)
            bound = 0;
    }
    // Written last, since the loop above still compares against the old name.
    sampler = kInvalidValue;
}
