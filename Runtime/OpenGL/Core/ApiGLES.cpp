/*
 * Wraps the loaded GL entry points in a layer that remembers state and skips calls that would
 * change nothing. Init loads the functions for a level, detects the capabilities, and then builds
 * the translation tables that depend on them. Invalidate brings GL and the cache to one known
 * state; until it has finished, m_CacheValid is false and the setters that consult it write
 * through. The setters at the end compare a request with the cached value, update the cache and
 * then call GL. Extension, driver string and framebuffer queries read from the driver directly.
 */
#include "Runtime/OpenGL/Core/ApiGLES.h"

#include "External/GLContext/GLContextLayer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/CapsGLES.h"
#include "Runtime/OpenGL/Core/DebugGLES.h"
#include "Runtime/OpenGL/Core/DeviceStateGLES.h"
#include "Runtime/OpenGL/Core/GLESConstants.h"
#include "Runtime/OpenGL/Core/GfxContextGLES.h"
#include "Runtime/OpenGL/Core/PlatformGLES.h"
#include "Runtime/OpenGL/Core/TranslateGLES.h"

// Set by Init to the instance initialized last, and cleared by the destructor of that same
// instance.
ApiGLES* gGL = nullptr;

namespace
{
    // Whether a list of names separated by spaces holds name as a whole entry.
    // Every occurrence is tried: a longer name that begins with the one asked
    // for may come first in the list.
    int Clamp(int value, int maximum) { return std::max(0, std::min(value, maximum)); }

    // The level at which each enable capability exists (desktop, ES); kGfxLevelNone where it does not.
    struct CapabilityLevels
    {
        gl::EnabledCap cap;
        GfxDeviceLevelGL core;
        GfxDeviceLevelGL es;
    };
    // Each row gives the first core level and the first ES level with the capability. Sample
    // shading, for example, starts at core 4.0 and at ES 3.1 with AEP.
    const CapabilityLevels kCapabilityLevels[] = {
        {gl::kBlend, kGfxLevelCore32, kGfxLevelES2},
        {gl::kColorLogicOp, kGfxLevelCore32, kGfxLevelNone},
        {gl::kCullFace, kGfxLevelCore32, kGfxLevelES2},
        {gl::kDepthClamp, kGfxLevelCore32, kGfxLevelNone},
        {gl::kDepthTest, kGfxLevelCore32, kGfxLevelES2},
        {gl::kDither, kGfxLevelCore32, kGfxLevelES2},
        {gl::kLineSmooth, kGfxLevelCore32, kGfxLevelNone},
        {gl::kMultisample, kGfxLevelCore32, kGfxLevelNone},
        {gl::kPolygonOffsetFill, kGfxLevelCore32, kGfxLevelES2},
        {gl::kPolygonOffsetLine, kGfxLevelCore32, kGfxLevelNone},
        {gl::kPolygonOffsetPoint, kGfxLevelCore32, kGfxLevelNone},
        {gl::kPolygonSmooth, kGfxLevelCore32, kGfxLevelNone},
        {gl::kPrimitiveRestart, kGfxLevelCore32, kGfxLevelNone},
        {gl::kPrimitiveRestartFixedIndex, kGfxLevelCore43, kGfxLevelES3},
        {gl::kRasterizerDiscard, kGfxLevelCore32, kGfxLevelES3},
        {gl::kSampleAlphaToCoverage, kGfxLevelCore32, kGfxLevelES2},
        {gl::kSampleAlphaToOne, kGfxLevelCore32, kGfxLevelNone},
        {gl::kSampleCoverage, kGfxLevelCore32, kGfxLevelES2},
        {gl::kSampleShading, kGfxLevelCore40, kGfxLevelES31AEP},
        {gl::kSampleMask, kGfxLevelCore32, kGfxLevelES31},
        {gl::kScissorTest, kGfxLevelCore32, kGfxLevelES2},
        {gl::kStencilTest, kGfxLevelCore32, kGfxLevelES2},
        {gl::kTextureCubeMapSeamless, kGfxLevelCore32, kGfxLevelNone},
        {gl::kProgramPointSize, kGfxLevelCore32, kGfxLevelNone},
    };

    // Compares within one family only, as core and ES levels share a single number line.
    // Fixed-index restart (core 4.3, ES 3) is absent at core 3.3, since 7 is below 11, yet present
    // at ES 3, since 2 is not below 2. The legacy level and none belong to neither family and give
    // false.
    bool LevelHas(GfxDeviceLevelGL level, GfxDeviceLevelGL core, GfxDeviceLevelGL es)
    {
        if (IsGfxLevelCore(level))
            return core != kGfxLevelNone && level >= core;
        if (IsGfxLevelES(level))
            return es != kGfxLevelNone && level >= es;
        return false;
    }
}

ApiGLES::ApiGLES()
    : m_Translator(new TranslateGLES()), m_Debugger(new DebugGLES(*this)), translate(*m_Translator), debug(*m_Debugger)
{
    // Nulls the entry points, so a function that was not loaded can be recognized by a null test,
    // as the queries below do. The cast limits the clearing to the ApiFuncGLES base; the members
    // of this class must not be wiped.
    memset(static_cast<ApiFuncGLES*>(this), 0, sizeof(ApiFuncGLES));
    for (TextureDimension& dimension : m_TextureDimensions)
        dimension = kTexDim2D;
    m_Context = gles::GetCurrentContextHandle();
}

ApiGLES::~ApiGLES()
{
    delete m_Debugger;
    delete m_Translator;
    // Another instance may have been initialized since and taken over the global, which must then
    // stay.
    if (gGL == this)
        gGL = nullptr;
}

void ApiGLES::Init(const GfxContextGLES&, GfxDeviceLevelGL level)
{
    m_Context = gles::GetCurrentContextHandle();
    // Published before loading and detection, so gGL already points here while those steps run.
    gGL = this;
    m_Level = level;
    gGraphicsCaps.gles.featureLevel = level;

    // Must come before the capability detection, which is handed this object to query the driver
    // through its entry points.
    Load(level);
    gles::InitCaps(this, &gGraphicsCaps, level);
    // The translation tables depend on the capabilities just detected.
    translate.Init(gGraphicsCaps, level);
    gles::InitRenderTextureFormatSupport(this, &gGraphicsCaps);
    // Debug output waits until the detection above has decided whether it is enabled.
    if (gGraphicsCaps.gles.debugOutputEnabled)
        debug.Init(*this);
}

bool ApiGLES::HasDriverExtension(const char* name) const
{
    // An empty name is turned away at once, as is any query made before the entry points are
    // loaded.
    if (name == nullptr || name[0] == '\0' || glGetString == nullptr)
        return false;
    // ES 2 has only the single space-separated string. Core profiles dropped that string for the
    // indexed query, so the list below is walked whenever glGetStringi is available.
    if (m_Level == kGfxLevelES2 || glGetStringi == nullptr)
        return glcontext::ListHasName(reinterpret_cast<const char*>(glGetString(glconst::EXTENSIONS)), name);
    // Stays 0 if the count cannot be read, so the loop is skipped and the extension counts as
    // missing.
    GLint count = 0;
    if (glGetIntegerv)
        glGetIntegerv(glconst::NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* extension = reinterpret_cast<const char*>(glGetStringi(glconst::EXTENSIONS, static_cast<GLuint>(i)));
        // The whole name must match, so a longer name that merely starts with the one asked for
        // does not count.
        if (extension && strcmp(extension, name) == 0)
            return true;
    }
    return false;
}

// The switch hides extensions from this query alone; HasDriverExtension and GetExtensionString
// still report what the driver has.
bool ApiGLES::QueryExtension(const char* name) const
{
    // Read again on every call, so a changed command line takes effect at once.
    if (HasARGV("no-extensions"))
        return false;
    return HasDriverExtension(name);
}

std::string ApiGLES::GetExtensionString() const
{
    if (glGetString == nullptr)
        return std::string();
    if (m_Level == kGfxLevelES2 || glGetStringi == nullptr)
    {
        const GLubyte* list = glGetString(glconst::EXTENSIONS);
        return list ? std::string(reinterpret_cast<const char*>(list)) : std::string();
    }
    // Each name is preceded by a space, so names a and b give a string that begins with a space.
    // The single-string path above returns the driver's text unchanged.
    std::string result;
    GLint count = 0;
    if (glGetIntegerv)
        glGetIntegerv(glconst::NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const GLubyte* extension = glGetStringi(glconst::EXTENSIONS, static_cast<GLuint>(i));
        if (extension)
        {
            result += ' ';
            result += reinterpret_cast<const char*>(extension);
        }
    }
    return result;
}

std::string ApiGLES::GetDriverString(gl::DriverQuery query) const
{
    if (glGetString == nullptr || query < gl::kDriverVendor || query > gl::kDriverVersion)
        return std::string();
    // GL numbers VENDOR, RENDERER and VERSION consecutively, so the query is used as an offset.
    // The DriverQuery values must keep that order and start at 0.
    const GLubyte* text = glGetString(glconst::VENDOR + static_cast<GLenum>(query));
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

GLint ApiGLES::QueryCap(GLenum cap) const
{
    // The initial 0 is the answer when the function is not loaded, and also when GL rejects the
    // query, because a failed glGetIntegerv writes nothing.
    GLint value = 0;
    if (glGetIntegerv)
        glGetIntegerv(cap, &value);
    return value;
}

// The values describe the framebuffer bound at the time of the call. Stencil, multisample and
// coverage fields are queried only where the capability exists, since GL raises an error for names
// it does not know; otherwise they keep the defaults of FramebufferInfoGLES.
FramebufferInfoGLES ApiGLES::GetFramebufferInfo() const
{
    const GraphicsCaps& caps = gGraphicsCaps;
    FramebufferInfoGLES info;
    info.redBits = QueryCap(glconst::RED_BITS);
    info.greenBits = QueryCap(glconst::GREEN_BITS);
    info.blueBits = QueryCap(glconst::BLUE_BITS);
    info.alphaBits = QueryCap(glconst::ALPHA_BITS);
    info.depthBits = QueryCap(glconst::DEPTH_BITS);
    if (caps.hasRenderTargetStencil)
        info.stencilBits = QueryCap(glconst::STENCIL_BITS);
    if (caps.hasMultiSample)
    {
        info.samples = QueryCap(glconst::SAMPLES);
        info.sampleBuffers = QueryCap(glconst::SAMPLE_BUFFERS);
    }
    if (caps.gles.hasNVCoverageSample)
    {
        info.coverageSamples = QueryCap(glconst::COVERAGE_SAMPLES_NV);
        info.coverageBuffers = QueryCap(glconst::COVERAGE_BUFFERS_NV);
    }
    return info;
}

void ApiGLES::Invalidate(const GfxContextGLES& context)
{
    const GraphicsCaps& caps = gGraphicsCaps;
    const GraphicsCapsGLES& gles = caps.gles;
    const bool core = IsGfxLevelCore(m_Level);
    m_Context = gles::GetCurrentContextHandle();
    // From here to the end the cached values are not trusted: SetCapability and SetCullMode skip
    // their comparison and call GL even when the cache seems to match.
    m_CacheValid = false;

    // 1. Capabilities. Cube maps filter across faces at core levels only when
    // asked; at ES levels they always do and the capability does not exist.
    m_EnabledCaps = 0;
    Disable(gl::kDepthTest);
    Disable(gl::kBlend);
    Disable(gl::kStencilTest);
    Disable(gl::kPolygonOffsetFill);
    Disable(gl::kScissorTest);
    // Disabled only where the capability exists, because an unknown name would raise a GL error.
    // The same reason stands behind the other capability tests in this method.
    if (gles.hasSRGBWriteControl)
        Disable(gl::kFramebufferSRGB);
    Enable(gl::kDither);
    if (core && caps.hasMultiSample)
        Enable(gl::kMultisample);
    if (core)
        Enable(gl::kTextureCubeMapSeamless);

    // 2. Depth, colour, blend and stencil settings. The stencil state applied
    // last is forgotten too, so the first stencil state after a reset reaches GL.
    glDepthFunc(glconst::NEVER);
    // The reset state has depth writes off and a depth function that passes nothing. Code that
    // draws with depth must set both first.
    glDepthMask(0);
    glColorMask(1, 1, 1, 1);
    glBlendFuncSeparate(glconst::ONE, glconst::ZERO, glconst::ONE, glconst::ZERO);
    glBlendEquationSeparate(glconst::FUNC_ADD, glconst::FUNC_ADD);
    for (GLenum face : {glconst::FRONT, glconst::BACK})
    {
        glStencilFuncSeparate(face, glconst::ALWAYS, 0, 255);
        glStencilOpSeparate(face, glconst::KEEP, glconst::KEEP, glconst::KEEP);
    }
    glStencilMask(255);
    // BindStencilState checks this flag and not m_CacheValid, so it has to be cleared separately.
    m_StencilStateKnown = false;
    m_StencilState = nullptr;
    m_StencilReference = 0;

    // 3. Culling.
    SetCullMode(kCullBack);
    glFrontFace(glconst::CW);

    // 4. Polygon mode.
    if (gles.hasPolygonMode)
    {
        m_Wireframe = false;
        Disable(gl::kPolygonOffsetLine);
        glPolygonMode(glconst::FRONT_AND_BACK, glconst::FILL);
    }

    // 5. Samplers.
    const int textureUnits = Clamp(caps.maxTexImageUnits, kMaxTextureUnits);
    // All entries start as invalid, and the loop below sets 0 only for units that exist and only
    // with sampler objects. Units beyond textureUnits keep the invalid mark.
    for (GLuint& sampler : m_SamplerBindings)
        sampler = kInvalidValue;
    if (gles.hasSamplerObjects)
    {
        for (int unit = 0; unit < textureUnits; ++unit)
        {
            glBindSampler(static_cast<GLuint>(unit), 0);
            m_SamplerBindings[unit] = 0;
        }
    }

    // 6. Buffers.
    for (int i = 0; i < gl::kBufferTargetSingleCount; ++i)
        m_Buffers[i] = kInvalidValue;
    BindElementArrayBuffer(0);
    BindArrayBuffer(0);
    // The other single-binding targets are unbound in GL but their entries keep
    // kInvalidValue, so the first bind to them after a reset always reaches GL.
    auto unbind = [this](gl::BufferTarget target) { glBindBuffer(translate.GetBufferTarget(target), 0); };
    if (gles.hasQueryBufferObject)
        unbind(gl::kQueryBuffer);
    if (gles.hasIndirectParameters)
        unbind(gl::kParameterBuffer);
    if (gles.hasDrawIndirect)
        unbind(gl::kDrawIndirectBuffer);
    if (gles.hasCopyBuffer)
    {
        unbind(gl::kCopyReadBuffer);
        unbind(gl::kCopyWriteBuffer);
    }
    // The loop bound is the driver's limit cut to the size used by the cache, so neither GL nor
    // the array is indexed out of range. The other indexed buffer loops follow the same pattern.
    if (gles.hasUniformBuffer)
    {
        for (int i = 0; i < Clamp(gles.maxUniformBufferBindings, kMaxUniformBufferBindings); ++i)
            BindUniformBuffer(i, 0);
    }
    // No GL call is made here; the invalid mark only makes sure that no real patch size matches
    // the cache.
    m_PatchVertices = kInvalidValue;
    for (int i = 0; i < Clamp(gles.maxTransformFeedbackBuffers, kMaxTransformFeedbackBindings); ++i)
        BindTransformFeedbackBuffer(i, 0);
    if (caps.supportsComputeShaders)
    {
        for (int i = 0; i < Clamp(gles.maxShaderStorageBufferBindings, kMaxShaderStorageBindings); ++i)
            BindShaderStorageBuffer(i, 0);
        for (int i = 0; i < Clamp(gles.maxAtomicCounterBufferBindings, kMaxAtomicCounterBindings); ++i)
            BindAtomicCounterBuffer(i, 0);
        unbind(gl::kDispatchIndirectBuffer);
    }

    // 7. Program.
    m_Program = 0;
    m_ProgramTessellation = false;
    glUseProgram(0);

    // 8. Textures, from the highest unit down so that unit 0 is left active.
    for (int unit = textureUnits - 1; unit >= 0; --unit)
    {
        // Binding acts on the active unit, so each unit is selected first. Only the 2D target is
        // unbound, which agrees with the dimension recorded for the unit.
        glActiveTexture(glconst::TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(glconst::TEXTURE_2D, 0);
        m_TextureBindings[unit] = 0;
        m_TextureDimensions[unit] = kTexDim2D;
    }
    m_ActiveTextureUnit = 0;

    // 9. Pixel transfer alignment.
    glPixelStorei(glconst::PACK_ALIGNMENT, 1);
    glPixelStorei(glconst::UNPACK_ALIGNMENT, 1);

    // 10. Framebuffers (bound whatever the cache holds).
    glBindFramebuffer(translate.FramebufferTarget(gl::kDrawFramebuffer), 0);
    // Where draw and read share one GL target, the bind above has already covered both.
    if (translate.FramebufferTarget(gl::kReadFramebuffer) != translate.FramebufferTarget(gl::kDrawFramebuffer))
        glBindFramebuffer(translate.FramebufferTarget(gl::kReadFramebuffer), 0);
    m_Framebuffers[gl::kDrawFramebuffer] = 0;
    m_Framebuffers[gl::kReadFramebuffer] = 0;

    // 11. The context's default vertex array.
    m_DefaultVertexArray = context.GetDefaultVertexArray();
    // Must precede the attribute reset below: the enable flags of attributes belong to the bound
    // vertex array, so they have to be cleared on the default one.
    if (gles.hasVertexArrayObject)
        BindVertexArray(m_DefaultVertexArray);

    // 12. Vertex attributes.
    for (int i = 0; i < Clamp(gles.maxVertexAttribs, kMaxVertexAttribs); ++i)
        glDisableVertexAttribArray(static_cast<GLuint>(i));
    // Matches the loop above, which has just disabled the attributes one by one.
    m_EnabledAttribs = 0;
    for (VertexArray& attrib : m_VertexAttribs)
        attrib = VertexArray();

    // Comes last, so that the setters used above all reached GL. Requests that repeat a cached
    // value may be skipped from now on.
    m_CacheValid = true;
}

// Reads the function table as a plain array of pointers and counts those that are set. This works
// only while ApiFuncGLES holds nothing but pointers of that size.
int ApiGLES::GetLoadedEntryPointCount() const
{
    const void* const* entries = reinterpret_cast<const void* const*>(static_cast<const ApiFuncGLES*>(this));
    int count = 0;
    for (size_t i = 0; i < sizeof(ApiFuncGLES) / sizeof(void*); ++i)
        count += entries[i] != nullptr;
    return count;
}

// ---- Fixed-function state ----

void ApiGLES::SetCapability(gl::EnabledCap cap, bool enabled)
{
    const int32_t index = static_cast<int32_t>(cap);
    // Values outside the enum are ignored, which also keeps the shift below within the mask.
    if (index < 0 || index >= gl::kEnabledCapCount)
        return;
    const uint64_t bit = uint64_t(1) << index;
    // If the bit is set and enabled is true, the call ends here; if enabled is false, the bit is
    // cleared and glDisable runs. With an invalid cache both cases go on to GL.
    if (m_CacheValid && ((m_EnabledCaps & bit) != 0) == enabled)
        return;
    if (enabled)
    {
        m_EnabledCaps |= bit;
        glEnable(TranslateGLES::Enable(cap));
    }
    else
    {
        m_EnabledCaps &= ~bit;
        glDisable(TranslateGLES::Enable(cap));
    }
}

void ApiGLES::Enable(gl::EnabledCap cap) { SetCapability(cap, true); }

void ApiGLES::Disable(gl::EnabledCap cap) { SetCapability(cap, false); }

bool ApiGLES::IsEnabled(gl::EnabledCap cap) const
{
    // Answers from the cached mask without asking the driver, so a change made by calling GL
    // directly does not show here.
    const int32_t index = static_cast<int32_t>(cap);
    return index >= 0 && index < gl::kEnabledCapCount && (m_EnabledCaps & (uint64_t(1) << index)) != 0;
}

void ApiGLES::BindStencilState(const GfxStencilState* state, int reference)
{
    if (state == nullptr)
        return;
    // States are compared by address, not by content. A state edited in place and bound again with
    // the same reference would be skipped, so a state object must stay unchanged while it is
    // bound.
    if (m_StencilStateKnown && state == m_StencilState && reference == m_StencilReference)
        return;
    m_StencilStateKnown = true;
    m_StencilState = state;
    m_StencilReference = reference;

    // Goes through the capability cache, so switching between two states that both use stencil
    // causes no extra glEnable.
    SetCapability(gl::kStencilTest, state->stencilEnable != 0);
    auto func = [](uint8_t code) { return TranslateGLES::Func(static_cast<CompareFunction>(code)); };
    auto op = [](uint8_t code) { return TranslateGLES::StencilOperation(static_cast<StencilOp>(code)); };
    if (gGraphicsCaps.hasTwoSidedStencil)
    {
        glStencilFuncSeparate(glconst::FRONT, func(state->stencilFuncFront), reference, state->readMask);
        glStencilOpSeparate(glconst::FRONT, op(state->stencilFailOpFront), op(state->stencilZFailOpFront), op(state->stencilPassOpFront));
        glStencilFuncSeparate(glconst::BACK, func(state->stencilFuncBack), reference, state->readMask);
        glStencilOpSeparate(glconst::BACK, op(state->stencilFailOpBack), op(state->stencilZFailOpBack), op(state->stencilPassOpBack));
    }
    else
    {
        // Without two-sided stencil the front settings serve both faces and the back fields are
        // not read.
        glStencilFunc(func(state->stencilFuncFront), reference, state->readMask);
        glStencilOp(op(state->stencilFailOpFront), op(state->stencilZFailOpFront), op(state->stencilPassOpFront));
    }
    // The write mask is not per face: this one call sets it for front and back alike.
    glStencilMask(state->writeMask);
}

void ApiGLES::SetCullMode(CullMode mode)
{
    if (mode != kCullOff && mode != kCullFront && mode != kCullBack)
        return;
    // Invalidate relies on the m_CacheValid part: its request for back culling must reach GL even
    // when m_CullMode already says back.
    if (m_CacheValid && mode == m_CullMode)
        return;
    m_CullMode = mode;
    if (mode == kCullOff)
    {
        // glCullFace keeps its old face here. That does no harm, because m_CullMode now says off
        // and a later front or back request therefore sets the face again.
        Disable(gl::kCullFace);
        return;
    }
    // The face is chosen before culling is switched on, so the old face is not in effect in
    // between.
    glCullFace(mode == kCullFront ? glconst::FRONT : glconst::BACK);
    Enable(gl::kCullFace);
}

void ApiGLES::SetPolygonMode(bool wireframe)
{
    // Without polygon mode support the request is dropped and m_Wireframe is left untouched.
    if (!gGraphicsCaps.gles.hasPolygonMode)
        return;
    if (m_CacheValid && wireframe == m_Wireframe)
        return;
    m_Wireframe = wireframe;
    if (wireframe)
    {
        // GL has separate offset switches for filled and line polygons. The line switch follows
        // the mode, while the fill switch stays as other code set it.
        Enable(gl::kPolygonOffsetLine);
        glPolygonMode(glconst::FRONT_AND_BACK, glconst::LINE);
    }
    else
    {
        Disable(gl::kPolygonOffsetLine);
        glPolygonMode(glconst::FRONT_AND_BACK, glconst::FILL);
    }
}

bool ApiGLES::Verify() const
{
    if (glIsEnabled == nullptr)
        return true;
    for (const CapabilityLevels& entry : kCapabilityLevels)
    {
        // Only capabilities present at the current level are queried, since glIsEnabled raises a
        // GL error for a name the context does not know. At the legacy level LevelHas is false
        // throughout and no query is made.
        if (LevelHas(m_Level, entry.core, entry.es))
            glIsEnabled(TranslateGLES::Enable(entry.cap));
    }
    return true;
}
