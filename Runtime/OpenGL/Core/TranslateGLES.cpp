/*
 * Translates the renderer's own enums into GL constants, and some GL constants back again. What
 * depends on the device goes into member tables that Init fills from the caps and the GL level,
 * and the rest sits in constant tables behind static methods that need no instance. Both kinds are
 * indexed by the enum's numeric value, so the order of the rows is part of the contract with the
 * enum declarations. A value without a translation generally gives kInvalid, bit masks give 0, and
 * 0 inside a format table is an entry of its own. Init has to run before the member lookups give
 * useful answers.
 */
#include "Runtime/OpenGL/Core/TranslateGLES.h"

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/GLESConstants.h"

using namespace glconst;

namespace
{
    // Marks a missing translation. It is kept apart from 0 because some tables store 0 as a real
    // entry, such as the render formats without a colour format.
    constexpr GLenum kInvalid = TranslateGLES::kInvalidEnum;

    // The table size N is deduced from the array, so the bound follows the table when rows are
    // added. The signed cast lets one test reject negative values as well as values past the end:
    // kTopologies has six rows, so types 0 to 5 are read and 6 gives kInvalid.
    template<class E, size_t N>
    GLenum Lookup(const GLenum (&table)[N], E value)
    {
        const int32_t index = static_cast<int32_t>(value);
        return index >= 0 && static_cast<size_t>(index) < N ? table[index] : kInvalid;
    }

    // Values 0 and 8 both become ALWAYS, so a comparison left at 0 lets everything pass.
    const GLenum kCompareFunctions[] = {ALWAYS, NEVER, LESS, EQUAL, LEQUAL, GREATER, NOTEQUAL, GEQUAL, ALWAYS};
    // INCR and DECR clamp at the ends of the stencil range, while the last two entries wrap
    // around.
    const GLenum kStencilOperations[] = {KEEP, ZERO, REPLACE, INCR, DECR, INVERT, INCR_WRAP, DECR_WRAP};
    // The order is that of the engine's blend modes and not GL's numbering: 5 is SRC_ALPHA and 10
    // is ONE_MINUS_SRC_ALPHA, the usual pair for transparency.
    const GLenum kBlendFactors[] = {ZERO,          ONE,       DST_COLOR,           SRC_COLOR,          ONE_MINUS_DST_COLOR, SRC_ALPHA,
                                    ONE_MINUS_SRC_COLOR, DST_ALPHA, ONE_MINUS_DST_ALPHA, SRC_ALPHA_SATURATE, ONE_MINUS_SRC_ALPHA};
    // Operations 5 to 20 are logical operations, which GL has no blend equation for.
    const GLenum kBlendEquations[] = {FUNC_ADD,        FUNC_SUBTRACT,      FUNC_REVERSE_SUBTRACT, MIN,
                                      MAX,             kInvalid,           kInvalid,              kInvalid,
                                      kInvalid,        kInvalid,           kInvalid,              kInvalid,
                                      kInvalid,        kInvalid,           kInvalid,              kInvalid,
                                      kInvalid,        kInvalid,           kInvalid,              kInvalid,
                                      kInvalid,        MULTIPLY_KHR,       SCREEN_KHR,            OVERLAY_KHR,
                                      DARKEN_KHR,      LIGHTEN_KHR,        COLORDODGE_KHR,        COLORBURN_KHR,
                                      HARDLIGHT_KHR,   SOFTLIGHT_KHR,      DIFFERENCE_KHR,        EXCLUSION_KHR,
                                      HSL_HUE_KHR,     HSL_SATURATION_KHR, HSL_COLOR_KHR,         HSL_LUMINOSITY_KHR};
    // The assert catches a missing or extra row but not two swapped ones. The sixteen invalid rows
    // have to stay, because they keep MULTIPLY_KHR at index 21.
    static_assert(sizeof(kBlendEquations) / sizeof(kBlendEquations[0]) == 36, "blend operations 0 to 35");
    // Quads have no GL primitive: the dynamic geometry turns them into triangles first.
    const GLenum kTopologies[] = {TRIANGLES, TRIANGLE_STRIP, kInvalid, LINES, LINE_STRIP, POINTS};
    // The reverse lookup returns the index in this table as the stage, and kShaderTitles runs in
    // the same order, so the two tables must change together.
    const GLenum kShaderStages[] = {VERTEX_SHADER, TESS_CONTROL_SHADER, TESS_EVALUATION_SHADER, GEOMETRY_SHADER, FRAGMENT_SHADER, COMPUTE_SHADER};
    const char* const kShaderTitles[] = {"vertex shader",
                                         "tessellation control shader",
                                         "tessellation evaluation shader",
                                         "geometry evaluation shader",
                                         "fragment evaluation shader",
                                         "compute evaluation shader"};
    // From index 3 on, entry 3 + n is colour attachment n, which relies on GL numbering its
    // attachment constants consecutively. Index 5, for example, reads attachment 2.
    const GLenum kFramebufferReads[] = {NONE,
                                        kInvalid,
                                        BACK,
                                        COLOR_ATTACHMENT0,
                                        COLOR_ATTACHMENT0 + 1,
                                        COLOR_ATTACHMENT0 + 2,
                                        COLOR_ATTACHMENT0 + 3,
                                        COLOR_ATTACHMENT0 + 4,
                                        COLOR_ATTACHMENT0 + 5,
                                        COLOR_ATTACHMENT0 + 6,
                                        COLOR_ATTACHMENT0 + 7};
    // Used for textures without mipmaps. Filter 2 blends between mip levels, so it has no entry
    // here and FilterMin returns the invalid marker for it.
    const GLenum kFilterMin[] = {NEAREST, LINEAR, kInvalid};
    // Filters 0 and 1 pick the nearest mip level and differ in how they sample inside it; filter 2
    // also blends two neighbouring levels.
    const GLenum kFilterMinMipmaps[] = {NEAREST_MIPMAP_NEAREST, LINEAR_MIPMAP_NEAREST, LINEAR_MIPMAP_LINEAR};
    // Magnification reads no mip levels, so filter 2 falls back to plain LINEAR.
    const GLenum kFilterMag[] = {NEAREST, LINEAR, LINEAR};
    // Modes 2 and 3 translate to 0, not to kInvalid, which Wrap returns just for values outside
    // the table.
    const GLenum kWraps[] = {REPEAT, CLAMP_TO_EDGE, 0, 0};
    // The entries are bits, and the last one combines two of them: mask 3 covers colour and depth
    // but leaves stencil out.
    const GLbitfield kFramebufferMasks[] = {COLOR_BUFFER_BIT, DEPTH_BUFFER_BIT, STENCIL_BUFFER_BIT, COLOR_BUFFER_BIT | DEPTH_BUFFER_BIT};
    // Indexed by gl::EnabledCap, so a new capability needs its row at the same position as its
    // enum value.
    const GLenum kEnabledCaps[] = {BLEND,
                                   COLOR_LOGIC_OP,
                                   CULL_FACE,
                                   DEBUG_OUTPUT,
                                   DEBUG_OUTPUT_SYNCHRONOUS,
                                   DEPTH_CLAMP,
                                   DEPTH_TEST,
                                   DITHER,
                                   FRAMEBUFFER_SRGB,
                                   LINE_SMOOTH,
                                   MULTISAMPLE,
                                   POLYGON_OFFSET_FILL,
                                   POLYGON_OFFSET_LINE,
                                   POLYGON_OFFSET_POINT,
                                   POLYGON_SMOOTH,
                                   PRIMITIVE_RESTART,
                                   PRIMITIVE_RESTART_FIXED_INDEX,
                                   RASTERIZER_DISCARD,
                                   SAMPLE_ALPHA_TO_COVERAGE,
                                   SAMPLE_ALPHA_TO_ONE,
                                   SAMPLE_COVERAGE,
                                   SAMPLE_SHADING,
                                   SAMPLE_MASK,
                                   SCISSOR_TEST,
                                   STENCIL_TEST,
                                   TEXTURE_CUBE_MAP_SEAMLESS,
                                   PROGRAM_POINT_SIZE};
    // Only the count is checked here; the order of the rows has to be kept by hand.
    static_assert(sizeof(kEnabledCaps) / sizeof(kEnabledCaps[0]) == gl::kEnabledCapCount, "one GL capability per gl::EnabledCap");
    // The values are single bits, so a caller can OR the results for several types into one
    // barrier call.
    const GLbitfield kMemoryBarriers[] = {VERTEX_ATTRIB_ARRAY_BARRIER_BIT, ELEMENT_ARRAY_BARRIER_BIT, UNIFORM_BARRIER_BIT,      TEXTURE_FETCH_BARRIER_BIT,
                                          SHADER_IMAGE_ACCESS_BARRIER_BIT, COMMAND_BARRIER_BIT,       PIXEL_BUFFER_BARRIER_BIT, TEXTURE_UPDATE_BARRIER_BIT,
                                          BUFFER_UPDATE_BARRIER_BIT,       FRAMEBUFFER_BARRIER_BIT,   TRANSFORM_FEEDBACK_BARRIER_BIT,
                                          ATOMIC_COUNTER_BARRIER_BIT,      SHADER_STORAGE_BARRIER_BIT};
    static_assert(sizeof(kMemoryBarriers) / sizeof(kMemoryBarriers[0]) == gl::kMemoryBarrierTypeCount, "one barrier bit per type");
    // Each row says where the sampled red, green, blue and alpha come from, in the layout
    // GL_TEXTURE_SWIZZLE_RGBA takes. In {BLUE, GREEN, RED, ONE}, sampled red reads the stored blue
    // and alpha is always one. Because the row count is declared, a forgotten row would compile
    // and be filled with zeros.
    const GLint kSwizzles[gl::kTextureSwizzleFuncCount][4] = {
        {ZERO, ZERO, ZERO, ONE}, {RED, ZERO, ZERO, ONE},   {RED, GREEN, ZERO, ONE},  {RED, GREEN, BLUE, ONE},  {RED, GREEN, BLUE, ALPHA},
        {BLUE, GREEN, RED, ONE}, {BLUE, GREEN, RED, ALPHA}, {ZERO, ZERO, ZERO, RED}, {ALPHA, RED, GREEN, BLUE}};
    // InitBufferTarget copies from this table without a bounds check, so it needs at least
    // gl::kBufferTargetCount entries. kBufferBindingQueries has to keep the same order, since both
    // are indexed by gl::BufferTarget.
    const GLenum kBufferTargets[] = {ELEMENT_ARRAY_BUFFER,     ARRAY_BUFFER,          COPY_WRITE_BUFFER,   COPY_READ_BUFFER,
                                     PIXEL_PACK_BUFFER,        PIXEL_UNPACK_BUFFER,   DISPATCH_INDIRECT_BUFFER,
                                     DRAW_INDIRECT_BUFFER,     PARAMETER_BUFFER_ARB,  QUERY_BUFFER,        UNIFORM_BUFFER,
                                     TRANSFORM_FEEDBACK_BUFFER, SHADER_STORAGE_BUFFER, ATOMIC_COUNTER_BUFFER};
    // The copy targets have no binding query of their own: the target name is its query.
    const GLenum kBufferBindingQueries[] = {ELEMENT_ARRAY_BUFFER_BINDING,       ARRAY_BUFFER_BINDING,
                                            COPY_WRITE_BUFFER,                  COPY_READ_BUFFER,
                                            PIXEL_PACK_BUFFER_BINDING,          PIXEL_UNPACK_BUFFER_BINDING,
                                            DISPATCH_INDIRECT_BUFFER_BINDING,   DRAW_INDIRECT_BUFFER_BINDING,
                                            PARAMETER_BUFFER_BINDING_ARB,       QUERY_BUFFER_BINDING,
                                            UNIFORM_BUFFER_BINDING,             TRANSFORM_FEEDBACK_BUFFER_BINDING,
                                            SHADER_STORAGE_BUFFER_BINDING,      ATOMIC_COUNTER_BUFFER_BINDING};
    // Formats 1, 3, 7 and 9 (the depth formats and the device defaults) have no colour format.
    const GLenum kRenderFormats[] = {RGBA8,  0,     RGBA16F, 0,     RGB565, RGBA4,  RGB5_A1, 0,     RGB10_A2, 0,      0,
                                     RGBA32F, RG32F, RG16F,  R32F, R16F,   R8,     RGBA32I, RG32I, R32I,     BGRA8_EXT, 0};
    // InitRenderFormat copies this many entries without a bounds check, so a shorter table would
    // be read past its end.
    static_assert(sizeof(kRenderFormats) / sizeof(kRenderFormats[0]) == TranslateGLES::kRenderTextureFormatCount, "one row per render-texture format");

    // The row for formats without a GL equivalent. It has static lifetime because
    // GetTextureFormatGLES hands out a reference to it, and its invalid format keeps it out of the
    // reverse searches.
    const FormatDescGLES kNoFormat = {kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, 0, gl::kTextureSwizzleZZZO};

    // What the texture format table is built from.
    struct FormatFacts
    {
        bool es2;              // level 1
        bool es;               // levels 1 to 4
        bool sized;            // sized internal formats can be used
        uint32_t storage;      // kFormatTextureStorage when texture storage exists, else 0
        uint32_t etcFlags;     // the flags of ETC, ETC2 and EAC rows
        // Consulted for the BGRA row only; the other uncompressed rows name their sRGB format
        // whatever this says.
        bool srgbTextures;
        bool s3tcSRGB;
        bool pvrtcSRGB;
        // 1 means BGRA data is handed to GL as BGRA, 2 means alpha-only textures are stored in the
        // red channel. Other values take the plain RGBA and ALPHA paths.
        int swizzleMode;
        GLenum halfType;
    };

    // Reduces the caps and the level to the few facts the table rows depend on, so that the rows
    // themselves hold no level checks beyond simple choices.
    FormatFacts GatherFormatFacts(const GraphicsCaps& caps, GfxDeviceLevelGL level)
    {
        const GraphicsCapsGLES& gles = caps.gles;
        FormatFacts facts;
        facts.es2 = level == kGfxLevelES2;
        facts.es = IsGfxLevelES(level);
        // Texture storage accepts sized formats only, so having it makes them usable on ES2 too.
        // Without it, ES2 needs the unsized names.
        facts.sized = !facts.es2 || gles.hasTextureStorage;
        facts.storage = gles.hasTextureStorage ? static_cast<uint32_t>(kFormatTextureStorage) : 0u;
        // Where texture storage is marked as buggy for ETC, only the ETC, ETC2 and EAC rows lose
        // the storage flag and the other formats keep it. Without texture storage both branches
        // give the same flags, as facts.storage is 0.
        facts.etcFlags = gles.buggyTexStorageETC ? kFormatCompressed | kFormatETCFamily : facts.storage | kFormatCompressed | kFormatETCFamily;
        facts.srgbTextures = gles.hasTextureSRGB;
        facts.s3tcSRGB = gles.hasS3TCSRGB;
        facts.pvrtcSRGB = gles.hasPVRTCSRGB;
        facts.swizzleMode = gles.textureSwizzleMode;
        // The ES2 extension constant for half floats has a different value from the core one, so
        // the two can't be interchanged.
        facts.halfType = facts.es2 ? HALF_FLOAT_OES : HALF_FLOAT;
        return facts;
    }

    FormatDescGLES Uncompressed(GLenum key, GLenum linear, GLenum srgb, GLenum external, GLenum type, uint32_t flags, gl::TextureSwizzleFunc swizzle)
    {
        return FormatDescGLES{key, linear, srgb, external, type, flags, swizzle};
    }

    // The key doubles as the linear internal format. External format and type are 0 because GL's
    // compressed uploads take neither, just the internal format and a byte size.
    FormatDescGLES Compressed(GLenum key, GLenum srgb, uint32_t flags, gl::TextureSwizzleFunc swizzle)
    {
        return FormatDescGLES{key, key, srgb, 0, 0, flags, swizzle};
    }
}

// Fills the tables with the missing-translation marker first, so a query before Init, or for an
// entry that Init doesn't set, gives a recognisable answer instead of an indeterminate value.
TranslateGLES::TranslateGLES()
{
    for (GLenum& target : m_FramebufferTargets)
        target = kInvalid;
    for (GLenum& target : m_TextureTargets)
        target = kInvalid;
    for (FormatDescGLES& row : m_TextureFormats)
        row = kNoFormat;
    for (GLenum& format : m_RenderFormats)
        format = kInvalid;
    for (GLenum& format : m_DepthFormats)
        format = kInvalid;
    for (GLenum& type : m_VertexTypes)
        type = kInvalid;
    for (GLenum& target : m_BufferTargets)
        target = kInvalid;
    for (GLenum& type : m_ObjectTypes)
        type = kInvalid;
}

// Each step writes its own table and reads none of the others, so their order is free. The caps
// must be fully detected beforehand, because the results are computed once here and don't follow
// later changes. Calling it again overwrites the earlier results.
void TranslateGLES::Init(const GraphicsCaps& caps, GfxDeviceLevelGL level)
{
    InitTextureTarget(caps, level);
    InitTextureFormat(caps, level);
    InitRenderFormat(caps, level);
    InitDepthFormat(caps, level);
    InitVertexType(caps, level);
    InitBufferTarget(caps, level);
    InitObjectType(caps, level);
    InitFramebufferTarget(caps, level);
}

void TranslateGLES::InitTextureTarget(const GraphicsCaps& caps, GfxDeviceLevelGL)
{
    // Entry i stands for dimension kTexDim2D + i, the offset that both GetTextureTarget overloads
    // apply.
    m_TextureTargets[0] = TEXTURE_2D;
    m_TextureTargets[1] = caps.has3DTextures ? TEXTURE_3D : kInvalid;
    m_TextureTargets[2] = TEXTURE_CUBE_MAP;
}

void TranslateGLES::InitTextureFormat(const GraphicsCaps& caps, GfxDeviceLevelGL level)
{
    const FormatFacts f = GatherFormatFacts(caps, level);
    const uint32_t st = f.storage;
    const uint32_t compressed = st | kFormatCompressed;
    FormatDescGLES* rows = m_TextureFormats;
    // Clears the rows of an earlier Init and leaves the gaps in the numbering, such as 21, 22, 24
    // to 29 and 37 to 40, without a format.
    for (int i = 0; i < kTextureFormatCount; ++i)
        rows[i] = kNoFormat;

    // Row 0 holds zeros and not the invalid marker. It is also what the search by GL format
    // returns when it finds nothing.
    rows[0] = FormatDescGLES{0, 0, 0, 0, 0, 0, gl::kTextureSwizzleZZZO};
    // Alpha-only data lives in the red channel where the alpha can be swizzled from it.
    const bool redAlpha = f.swizzleMode == 2;
    // In mode 2 the data is uploaded as RED into R8, and the swizzle feeds the stored red to alpha
    // while the colour channels read zero. On ES2 the storage flag is left out even where texture
    // storage exists.
    rows[1] = Uncompressed(redAlpha ? R8 : ALPHA8, redAlpha ? R8 : ALPHA, redAlpha ? R8 : ALPHA, redAlpha ? RED : ALPHA, UNSIGNED_BYTE,
                           f.es2 ? 0 : st, gl::kTextureSwizzleZZZR);
    // ES2 requires the internal format to equal the external one, so without sized formats this
    // becomes plain RGBA and the type alone carries the 4-4-4-4 layout. The other choices on
    // f.sized below follow the same pattern.
    const GLenum rgba4 = f.sized ? RGBA4 : RGBA;
    rows[2] = Uncompressed(RGBA4, rgba4, rgba4, RGBA, UNSIGNED_SHORT_4_4_4_4, st, gl::kTextureSwizzleBGRA);
    const GLenum rgb8 = f.sized ? RGB8 : RGB;
    const GLenum srgb8 = f.sized ? SRGB8 : SRGB_EXT;
    rows[3] = Uncompressed(RGB8, rgb8, srgb8, RGB, UNSIGNED_BYTE, st, gl::kTextureSwizzleRGBA);
    const GLenum rgba8 = f.sized ? RGBA8 : RGBA;
    const GLenum srgba8 = f.sized ? SRGB8_ALPHA8 : SRGB_ALPHA_EXT;
    rows[4] = Uncompressed(RGBA8, rgba8, srgba8, RGBA, UNSIGNED_BYTE, st, gl::kTextureSwizzleRGBA);
    // Same GL formats as row 4; only the swizzle differs. A search by GL format therefore stops at
    // an earlier row and never returns this one.
    rows[5] = Uncompressed(RGBA8, rgba8, srgba8, RGBA, UNSIGNED_BYTE, st, gl::kTextureSwizzleARGB);
    const GLenum rgba32f = f.sized ? RGBA32F : RGBA;
    rows[6] = Uncompressed(RGBA32F, rgba32f, rgba32f, RGBA, FLOAT, st, gl::kTextureSwizzleRGBA);
    const GLenum rgb565 = f.sized ? RGB565 : RGB;
    rows[7] = Uncompressed(RGB565, rgb565, rgb565, RGB, UNSIGNED_SHORT_5_6_5, st, gl::kTextureSwizzleRGBO);
    rows[8] = Uncompressed(RGB8, rgb8, srgb8, RGB, UNSIGNED_BYTE, st, gl::kTextureSwizzleBGRO);
    rows[9] = Uncompressed(R16, R16, R16, RED, UNSIGNED_SHORT, st, gl::kTextureSwizzleZZZR);
    // Without the sRGB variant the sRGB column repeats the linear format. The texture can still be
    // created, but sampling it does no sRGB decoding. The other S3TC rows and the PVRTC rows fall
    // back the same way.
    rows[10] = Compressed(COMPRESSED_RGB_S3TC_DXT1_EXT, f.s3tcSRGB ? COMPRESSED_SRGB_S3TC_DXT1_EXT : COMPRESSED_RGB_S3TC_DXT1_EXT, compressed,
                          gl::kTextureSwizzleRGBA);
    rows[11] = Compressed(COMPRESSED_RGBA_S3TC_DXT3_EXT, f.s3tcSRGB ? COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT : COMPRESSED_RGBA_S3TC_DXT3_EXT,
                          compressed, gl::kTextureSwizzleRGBA);
    rows[12] = Compressed(COMPRESSED_RGBA_S3TC_DXT5_EXT, f.s3tcSRGB ? COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT : COMPRESSED_RGBA_S3TC_DXT5_EXT,
                          compressed, gl::kTextureSwizzleRGBA);
    // Differs from row 2 in the swizzle only: the channels are used as they are stored.
    rows[13] = Uncompressed(RGBA4, rgba4, rgba4, RGBA, UNSIGNED_SHORT_4_4_4_4, st, gl::kTextureSwizzleRGBA);

    // BGRA data: stored as BGRA where only the BGRA formats exist, else as RGBA
    // with the channels swapped by the upload swizzle.
    GLenum bgraLinear = rgba8;
    GLenum bgraExternal = RGBA;
    // On ES, BGRA is an internal format of its own, so internal and external format are both BGRA.
    if (f.swizzleMode == 1 && f.es)
    {
        // Texture storage needs the sized name, while a plain image upload takes the unsized one.
        bgraLinear = f.storage ? BGRA8_EXT : BGRA_EXT;
        bgraExternal = BGRA_EXT;
    }
    else if (f.swizzleMode == 1)
    {
        // Desktop GL has no BGRA internal format. The texture is RGBA8, and the external format
        // tells the driver to reorder the channels during the upload.
        bgraLinear = RGBA8;
        bgraExternal = BGRA_EXT;
    }
    // In mode 0 this row ends up as rgba8 with RGBA data, in mode 1 on ES with texture storage as
    // BGRA8_EXT with BGRA_EXT data. The key stays BGRA8_EXT in either case.
    rows[14] = Uncompressed(BGRA8_EXT, bgraLinear, f.srgbTextures ? srgba8 : rgba8, bgraExternal, UNSIGNED_BYTE, st, gl::kTextureSwizzleBGRA);

    const GLenum r16f = f.sized ? R16F : RED;
    // Channels the format doesn't store read as zero and alpha as one, hence RZZO here and RGZO
    // for the two-channel rows.
    rows[15] = Uncompressed(R16F, r16f, r16f, RED, f.halfType, st, gl::kTextureSwizzleRZZO);
    const GLenum rg16f = f.sized ? RG16F : RG;
    rows[16] = Uncompressed(RG16F, rg16f, rg16f, RG, f.halfType, st, gl::kTextureSwizzleRGZO);
    const GLenum rgba16f = f.sized ? RGBA16F : RGBA;
    rows[17] = Uncompressed(RGBA16F, rgba16f, rgba16f, RGBA, f.halfType, st, gl::kTextureSwizzleRGBA);
    const GLenum r32f = f.sized ? R32F : RED;
    rows[18] = Uncompressed(R32F, r32f, r32f, RED, FLOAT, st, gl::kTextureSwizzleRZZO);
    const GLenum rg32f = f.sized ? RG32F : RG;
    rows[19] = Uncompressed(RG32F, rg32f, rg32f, RG, FLOAT, st, gl::kTextureSwizzleRGZO);
    rows[20] = Uncompressed(RGBA32F, rgba32f, rgba32f, RGBA, FLOAT, st, gl::kTextureSwizzleRGBA);
    const GLenum rgb32f = f.sized ? RGB32F : RGB;
    rows[23] = Uncompressed(RGB32F, rgb32f, rgb32f, RGB, FLOAT, st, gl::kTextureSwizzleRGBO);

    rows[30] = Compressed(COMPRESSED_RGB_PVRTC_2BPPV1_IMG, f.pvrtcSRGB ? COMPRESSED_SRGB_PVRTC_2BPPV1_EXT : COMPRESSED_RGB_PVRTC_2BPPV1_IMG,
                          compressed, gl::kTextureSwizzleRGBO);
    rows[31] = Compressed(COMPRESSED_RGBA_PVRTC_2BPPV1_IMG,
                          f.pvrtcSRGB ? COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT : COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, compressed,
                          gl::kTextureSwizzleRGBA);
    rows[32] = Compressed(COMPRESSED_RGB_PVRTC_4BPPV1_IMG, f.pvrtcSRGB ? COMPRESSED_SRGB_PVRTC_4BPPV1_EXT : COMPRESSED_RGB_PVRTC_4BPPV1_IMG,
                          compressed, gl::kTextureSwizzleRGBO);
    rows[33] = Compressed(COMPRESSED_RGBA_PVRTC_4BPPV1_IMG,
                          f.pvrtcSRGB ? COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT : COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, compressed,
                          gl::kTextureSwizzleRGBA);
    // ETC2 decoders also read ETC1 data, so levels other than ES2 load it as COMPRESSED_RGB8_ETC2.
    // The key stays ETC1_RGB8_OES, which keeps the row distinct from row 45.
    const GLenum etc1 = f.es2 ? ETC1_RGB8_OES : COMPRESSED_RGB8_ETC2;
    rows[34] = FormatDescGLES{ETC1_RGB8_OES, etc1, etc1, 0, 0, f.etcFlags, gl::kTextureSwizzleRGBO};
    rows[35] = Compressed(ATC_RGB_AMD, ATC_RGB_AMD, compressed, gl::kTextureSwizzleRGBO);
    rows[36] = Compressed(ATC_RGBA_INTERPOLATED_ALPHA_AMD, ATC_RGBA_INTERPOLATED_ALPHA_AMD, compressed, gl::kTextureSwizzleRGBA);
    rows[41] = Compressed(COMPRESSED_R11_EAC, COMPRESSED_R11_EAC, f.etcFlags, gl::kTextureSwizzleRZZO);
    rows[42] = Compressed(COMPRESSED_SIGNED_R11_EAC, COMPRESSED_SIGNED_R11_EAC, f.etcFlags, gl::kTextureSwizzleRZZO);
    rows[43] = Compressed(COMPRESSED_RG11_EAC, COMPRESSED_RG11_EAC, f.etcFlags, gl::kTextureSwizzleRGZO);
    rows[44] = Compressed(COMPRESSED_SIGNED_RG11_EAC, COMPRESSED_SIGNED_RG11_EAC, f.etcFlags, gl::kTextureSwizzleRGZO);
    rows[45] = Compressed(COMPRESSED_RGB8_ETC2, COMPRESSED_RGB8_ETC2, f.etcFlags, gl::kTextureSwizzleRGBO);
    rows[46] = Compressed(COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, f.etcFlags, gl::kTextureSwizzleRGBA);
    rows[47] = Compressed(COMPRESSED_RGBA8_ETC2_EAC, COMPRESSED_RGBA8_ETC2_EAC, f.etcFlags, gl::kTextureSwizzleRGBA);
    const GLenum astc[] = {COMPRESSED_RGBA_ASTC_4x4_KHR, COMPRESSED_RGBA_ASTC_5x5_KHR,   COMPRESSED_RGBA_ASTC_6x6_KHR,
                           COMPRESSED_RGBA_ASTC_8x8_KHR, COMPRESSED_RGBA_ASTC_10x10_KHR, COMPRESSED_RGBA_ASTC_12x12_KHR};
    // ASTC has no separate format for opaque data, so each block size fills two rows with the same
    // constant. For i = 2, the 6x6 blocks, row 50 forces alpha to one and row 56 reads it from the
    // texture. A search by GL format finds the opaque row first.
    for (int i = 0; i < 6; ++i)
    {
        rows[48 + i] = Compressed(astc[i], astc[i], compressed, gl::kTextureSwizzleRGBO);
        rows[54 + i] = Compressed(astc[i], astc[i], compressed, gl::kTextureSwizzleRGBA);
    }
}

// The same for every device: whether a format can really be rendered to isn't checked here.
void TranslateGLES::InitRenderFormat(const GraphicsCaps&, GfxDeviceLevelGL)
{
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
        m_RenderFormats[i] = kRenderFormats[i];
}

void TranslateGLES::InitDepthFormat(const GraphicsCaps& caps, GfxDeviceLevelGL)
{
    // 0 means no depth buffer, which differs from the invalid marker of an unknown depth format.
    m_DepthFormats[0] = 0;
    // Has to be set before entry 2, which copies it when the device has neither a render target
    // stencil nor 24-bit depth; both depth settings then share one 16-bit format.
    m_DepthFormats[1] = caps.gles.hasNVDepthNonlinear ? DEPTH_COMPONENT16_NONLINEAR_NV : DEPTH_COMPONENT16;
    // A render target stencil needs the packed depth-stencil format.
    if (caps.hasRenderTargetStencil)
        m_DepthFormats[2] = DEPTH24_STENCIL8;
    else if (caps.gles.hasDepth24)
        m_DepthFormats[2] = DEPTH_COMPONENT24;
    else
        m_DepthFormats[2] = m_DepthFormats[1];
}

// Gives the component type alone. The number of components and whether integers are normalised
// have to come from elsewhere.
void TranslateGLES::InitVertexType(const GraphicsCaps&, GfxDeviceLevelGL level)
{
    m_VertexTypes[kChannelFormatFloat] = FLOAT;
    m_VertexTypes[kChannelFormatFloat16] = level == kGfxLevelES2 ? HALF_FLOAT_OES : HALF_FLOAT;
    m_VertexTypes[kChannelFormatColor] = UNSIGNED_BYTE;
    m_VertexTypes[kChannelFormatByte] = BYTE;
    m_VertexTypes[kChannelFormatUInt32] = UNSIGNED_INT;
}

void TranslateGLES::InitBufferTarget(const GraphicsCaps&, GfxDeviceLevelGL)
{
    for (int i = 0; i < gl::kBufferTargetCount; ++i)
        m_BufferTargets[i] = kBufferTargets[i];
}

// The debug label extensions name some object types differently: KHR_debug has short names, the
// EXT variant its own _OBJECT_EXT constants.
void TranslateGLES::InitObjectType(const GraphicsCaps& caps, GfxDeviceLevelGL)
{
    const bool khr = caps.gles.hasKHRDebug;
    m_ObjectTypes[gl::kBuffer] = khr ? BUFFER : BUFFER_OBJECT_EXT;
    m_ObjectTypes[gl::kShader] = khr ? SHADER : SHADER_OBJECT_EXT;
    m_ObjectTypes[gl::kProgram] = khr ? PROGRAM : PROGRAM_OBJECT_EXT;
    m_ObjectTypes[gl::kVertexArray] = khr ? VERTEX_ARRAY : VERTEX_ARRAY_OBJECT_EXT;
    m_ObjectTypes[gl::kQuery] = khr ? QUERY : QUERY_OBJECT_EXT;
    m_ObjectTypes[gl::kProgramPipeline] = khr ? PROGRAM_PIPELINE : PROGRAM_PIPELINE_OBJECT_EXT;
    // From here on both extensions use the same constants, so no choice is needed.
    m_ObjectTypes[gl::kTransformFeedback] = TRANSFORM_FEEDBACK;
    m_ObjectTypes[gl::kSampler] = SAMPLER;
    m_ObjectTypes[gl::kTexture] = TEXTURE;
    m_ObjectTypes[gl::kRenderbuffer] = RENDERBUFFER;
    m_ObjectTypes[gl::kFramebuffer] = FRAMEBUFFER;
}

// Without separate read and draw framebuffers both targets become FRAMEBUFFER, so binding one of
// them also changes the other.
void TranslateGLES::InitFramebufferTarget(const GraphicsCaps& caps, GfxDeviceLevelGL)
{
    const bool separate = caps.gles.hasReadDrawFramebuffers;
    m_FramebufferTargets[gl::kDrawFramebuffer] = separate ? DRAW_FRAMEBUFFER : FRAMEBUFFER;
    m_FramebufferTargets[gl::kReadFramebuffer] = separate ? READ_FRAMEBUFFER : FRAMEBUFFER;
}

GLenum TranslateGLES::GetTextureTarget(TextureDimension dimension) const
{
    const int32_t index = static_cast<int32_t>(dimension) - kTexDim2D;
    return index >= 0 && index < kTextureTargetCount ? m_TextureTargets[index] : kInvalid;
}

// The reverse lookups never match the marker of a missing translation.
int32_t TranslateGLES::GetTextureTarget(GLenum glTarget) const
{
    // Without 3D textures entry 1 holds the marker itself, and a search for it would wrongly
    // report the 3D dimension.
    if (glTarget == kInvalid)
        return kUnknownTextureDimension;
    for (int i = 0; i < kTextureTargetCount; ++i)
    {
        if (m_TextureTargets[i] == glTarget)
            return kTexDim2D + i;
    }
    return kUnknownTextureDimension;
}

// An index outside the table gives the same row as a format without a GL equivalent, so callers
// need a single test. The reference points into this object's table or at a constant, and a later
// Init changes what a table row contains.
const FormatDescGLES& TranslateGLES::GetTextureFormatGLES(TextureFormat format) const
{
    const int32_t index = static_cast<int32_t>(format);
    return index >= 0 && index < kTextureFormatCount ? m_TextureFormats[index] : kNoFormat;
}

// Finds the first row with this sized format. Failure gives row 0 with its zeros, unlike the
// overload above, which returns the invalid row.
const FormatDescGLES& TranslateGLES::GetTextureFormatGLES(GLenum glFormat) const
{
    if (glFormat == kInvalid)
        return m_TextureFormats[0];
    for (int i = 0; i < kTextureFormatCount; ++i)
    {
        if (m_TextureFormats[i].sizedFormat == glFormat)
            return m_TextureFormats[i];
    }
    return m_TextureFormats[0];
}

// Returns the row index, cast to GLenum, and not a GL constant. Index 0 is a valid result, which a
// glFormat of 0 produces, so failure must be tested against kInvalid.
GLenum TranslateGLES::GetTextureFormatVezod(GLenum glFormat) const
{
    if (glFormat == kInvalid)
        return kInvalid;
    for (int i = 0; i < kTextureFormatCount; ++i)
    {
        if (m_TextureFormats[i].sizedFormat == glFormat)
            return static_cast<GLenum>(i);
    }
    return kInvalid;
}

// Can return 0 as well as kInvalid: 0 for a known format without a colour format, kInvalid for a
// value outside the table.
GLenum TranslateGLES::GetRenderFormat(RenderTextureFormat format) const { return Lookup(m_RenderFormats, format); }

GLenum TranslateGLES::GetRenderFormat(DepthBufferFormat format) const { return Lookup(m_DepthFormats, format); }

// Returns the index of the render-texture format, not a GL constant. RGBA8 gives 0, so a zero
// result means success.
GLenum TranslateGLES::GetRenderFormat(GLenum glFormat) const
{
    // 0 stands for "no colour format" in the table, not for a GL format.
    if (glFormat == 0 || glFormat == kInvalid)
        return kInvalid;
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
    {
        if (m_RenderFormats[i] == glFormat)
            return static_cast<GLenum>(i);
    }
    return kInvalid;
}

GLenum TranslateGLES::GetBufferTarget(gl::BufferTarget target) const { return Lookup(m_BufferTargets, target); }

GLenum TranslateGLES::VertexType(VertexChannelFormat format) const { return Lookup(m_VertexTypes, format); }

GLenum TranslateGLES::ObjectType(gl::ObjectType type) const { return Lookup(m_ObjectTypes, type); }

GLenum TranslateGLES::FramebufferTarget(gl::FramebufferTarget target) const { return Lookup(m_FramebufferTargets, target); }

GLenum TranslateGLES::Func(CompareFunction function) { return Lookup(kCompareFunctions, function); }

GLenum TranslateGLES::StencilOperation(StencilOp operation) { return Lookup(kStencilOperations, operation); }

GLenum TranslateGLES::BlendFactor(BlendMode factor) { return Lookup(kBlendFactors, factor); }

// The operations from 21 on need the advanced blend equation extension, which isn't checked here;
// the caller has to know that the device supports it.
GLenum TranslateGLES::BlendEquation(BlendOp operation) { return Lookup(kBlendEquations, operation); }

GLenum TranslateGLES::Topology(GfxPrimitiveType type) { return Lookup(kTopologies, type); }

GLenum TranslateGLES::GetShaderStage(gl::ShaderStage stage) { return Lookup(kShaderStages, stage); }

gl::ShaderStage TranslateGLES::GetShaderStage(GLenum glStage)
{
    for (int i = 0; i < gl::kShaderStageCount; ++i)
    {
        if (kShaderStages[i] == glStage)
            return static_cast<gl::ShaderStage>(i);
    }
    // An unknown GL stage comes back as the invalid marker cast to the enum, so test the result
    // before using it as an index.
    return static_cast<gl::ShaderStage>(static_cast<int32_t>(kInvalid));
}

// Never returns null: a stage outside the table gets a generic title, so the result can go
// straight into a message.
const char* TranslateGLES::GetShaderTitle(gl::ShaderStage stage)
{
    const int32_t index = static_cast<int32_t>(stage);
    return index >= 0 && index < gl::kShaderStageCount ? kShaderTitles[index] : "unknown shader";
}

GLenum TranslateGLES::FramebufferRead(gl::FramebufferRead read) { return Lookup(kFramebufferReads, read); }

GLenum TranslateGLES::FilterMin(TextureFilterMode filter, bool hasMipmaps)
{
    return hasMipmaps ? Lookup(kFilterMinMipmaps, filter) : Lookup(kFilterMin, filter);
}

GLenum TranslateGLES::FilterMag(TextureFilterMode filter) { return Lookup(kFilterMag, filter); }

GLenum TranslateGLES::Wrap(TextureWrapMode wrap) { return Lookup(kWraps, wrap); }

// Unknown masks give 0 and not kInvalid, because the result is used as a set of bits and the
// marker's bits would select buffers nobody asked for.
GLbitfield TranslateGLES::FramebufferMask(gl::FramebufferMask mask)
{
    const int32_t index = static_cast<int32_t>(mask);
    return index >= 0 && index < gl::kFramebufferMaskCount ? kFramebufferMasks[index] : 0;
}

GLenum TranslateGLES::Enable(gl::EnabledCap cap) { return Lookup(kEnabledCaps, cap); }

// As with FramebufferMask, an unknown type adds no bits.
GLbitfield TranslateGLES::MemoryBarrierBits(gl::MemoryBarrierType type)
{
    const int32_t index = static_cast<int32_t>(type);
    return index >= 0 && index < gl::kMemoryBarrierTypeCount ? kMemoryBarriers[index] : 0;
}

// Returns four values in static storage. An unknown swizzle falls back to the RGBA row, which
// leaves the channels unchanged, so the pointer is never null.
const GLint* TranslateGLES::GetTextureSwizzle(gl::TextureSwizzleFunc swizzle)
{
    const int32_t index = static_cast<int32_t>(swizzle);
    return kSwizzles[index >= 0 && index < gl::kTextureSwizzleFuncCount ? index : gl::kTextureSwizzleRGBA];
}

// The three bitfield helpers fill separate parts of one byte, to be ORed together: kind in bits 0
// and 1, size in bits 2 and 3, type in bits 4 to 6. Kind 1 with three components and type bits
// 0x10 gives 0x01 | 0x08 | 0x10 = 0x19.
uint8_t TranslateGLES::VertexArrayKindBitfield(gl::VertexArrayAttribKind kind) { return static_cast<uint8_t>(static_cast<uint32_t>(kind) & 3u); }

uint8_t TranslateGLES::VertexArraySizeBitfield(int componentCount)
{
    // Counts 1 to 4 are stored as 0 to 3 to fit two bits. Values outside that range wrap: 5 looks
    // like 1, and 0 looks like 4.
    return static_cast<uint8_t>((static_cast<uint32_t>(componentCount - 1) & 3u) << 2);
}

uint8_t TranslateGLES::VertexArrayTypeBitfield(VertexChannelFormat format)
{
    const uint8_t kTypeBits[kChannelFormatCount] = {0x00, 0x10, 0x30, 0x20, 0x40};
    // 0x70 sets all three type bits, a pattern no entry of the table uses, so an unknown format
    // can't be mistaken for a real one.
    return format < kChannelFormatCount ? kTypeBits[format] : 0x70;
}

// Gives the name to pass to glGetIntegerv for reading which buffer is bound to the target. The
// table is constant, so this works without a TranslateGLES object.
GLenum GetBufferTargetBindingQueryGLES(gl::BufferTarget target) { return Lookup(kBufferBindingQueries, target); }
