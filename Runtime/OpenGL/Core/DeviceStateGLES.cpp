/*
 * Turns depth, blend, stencil and raster descriptions into shared immutable states that carry
 * their GL values, and sends GL only what differs from the state applied before. The Create
 * functions intern a description, the Update and Add functions derive a changed variant from one,
 * and neither touches GL; only the Apply functions do, and they then record the new state in
 * DeviceStateGLES. Texture units are tracked in the same way, by a record per unit.
 * InitCommonState has to run first, since invalidating falls back on the depth state it creates.
 * After GL state has changed behind these records, Invalidate resets them.
 */
#include "Runtime/OpenGL/Core/DeviceStateGLES.h"

#include <cmath>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/ApiGLES.h"
#include "Runtime/OpenGL/Core/GLESConstants.h"
#include "Runtime/OpenGL/Core/GfxContextGLES.h"
#include "Runtime/OpenGL/Core/TranslateGLES.h"

DeviceStateGLES* g_DeviceStateGLES = nullptr;

// Does nothing while the global pointer is null, so it may be called when there is no device
// state.
void MarkAllTransformsDirtyGLES()
{
    if (g_DeviceStateGLES)
        g_DeviceStateGLES->m_TransformDirty = kTransformDirtyAll;
}

namespace
{
    constexpr uint8_t kBlendOpMin = 3;
    constexpr uint8_t kBlendOpMax = 4;
    constexpr uint8_t kBlendOpFirstAdvanced = 21;
    constexpr uint8_t kBlendOpLastAdvanced = 35;
    constexpr uint8_t kCompareAlways = 8;

    // Sorts an operation code by the kind of GL support it needs: 4 is min/max, 21 and 35 are the
    // ends of the advanced range, and 20 or 36 count as plain.
    uint16_t BlendOpKind(uint8_t op)
    {
        if (op == kBlendOpMin || op == kBlendOpMax)
            return kBlendEquationMinMax;
        if (op >= kBlendOpFirstAdvanced && op <= kBlendOpLastAdvanced)
            return kBlendEquationAdvanced;
        return kBlendEquationPlain;
    }

    // GL's comparison and stencil enums all fit in 16 bits, so the narrowing here and in
    // StateGLStencilOp loses nothing.
    uint16_t StateGLFunc(uint8_t code) { return static_cast<uint16_t>(TranslateGLES::Func(static_cast<CompareFunction>(code))); }
    uint16_t StateGLStencilOp(uint8_t code) { return static_cast<uint16_t>(TranslateGLES::StencilOperation(static_cast<StencilOp>(code))); }

    // Returns the element equal to source, adding it when there is none, so equal descriptions
    // share one address and the Apply functions can compare pointers. The set owns the element:
    // callers must not delete it, and the container must keep addresses stable while it grows,
    // because DeviceStateGLES holds on to these pointers.
    template<class Set, class Source>
    const typename Set::value_type* InternState(Set& set, const Source& source)
    {
        return &*set.emplace(source).first;
    }
}

DeviceDepthStateGLES::DeviceDepthStateGLES(const GfxDepthState& state)
{
    // The description is kept beside the GL value because the Update functions copy it to derive
    // variants and ApplyDepthState compares its fields. For a depthFunc of 0 glFunc goes unused,
    // as the test is then disabled.
    sourceState = state;
    glFunc = StateGLFunc(state.depthFunc);
}

DeviceBlendStateGLES::DeviceBlendStateGLES(const GfxBlendState& state)
{
    sourceState = state;
    // Colour source, colour destination, alpha source, alpha destination: the argument order of
    // glBlendFuncSeparate, which receives the array element by element.
    const uint8_t factors[4] = {state.srcBlend, state.dstBlend, state.srcBlendAlpha, state.dstBlendAlpha};
    for (int i = 0; i < 4; ++i)
        glFactors[i] = static_cast<uint16_t>(TranslateGLES::BlendFactor(static_cast<BlendMode>(factors[i])));
    glEquation = static_cast<uint16_t>(TranslateGLES::BlendEquation(static_cast<BlendOp>(state.blendOp)));
    glEquationAlpha = static_cast<uint16_t>(TranslateGLES::BlendEquation(static_cast<BlendOp>(state.blendOpAlpha)));
    // The kinds are combined so that a special operation in either half is noticed: min for colour
    // with a plain alpha operation still carries the min/max bit.
    equationKind = BlendOpKind(state.blendOp) | BlendOpKind(state.blendOpAlpha);
}

// Factors of one and zero give source * 1 + destination * 0, which is the source unchanged, so
// GL's blending can be disabled for them.
bool DeviceBlendStateGLES::IsBlendingOff() const
{
    return glFactors[0] == glconst::ONE && glFactors[1] == glconst::ZERO && glFactors[2] == glconst::ONE && glFactors[3] == glconst::ZERO;
}

DeviceStencilStateGLES::DeviceStencilStateGLES(const GfxStencilState& state)
{
    sourceState = state;
    // Entries 0 to 3 are the front face and 4 to 7 the back, each as function, pass, fail, depth
    // fail. That is not the order glStencilOp takes, where pass comes last.
    glValues[0] = StateGLFunc(state.stencilFuncFront);
    glValues[1] = StateGLStencilOp(state.stencilPassOpFront);
    glValues[2] = StateGLStencilOp(state.stencilFailOpFront);
    glValues[3] = StateGLStencilOp(state.stencilZFailOpFront);
    glValues[4] = StateGLFunc(state.stencilFuncBack);
    glValues[5] = StateGLStencilOp(state.stencilPassOpBack);
    glValues[6] = StateGLStencilOp(state.stencilFailOpBack);
    glValues[7] = StateGLStencilOp(state.stencilZFailOpBack);
}

namespace gles
{
    const DeviceDepthStateGLES* CreateDepthState(DeviceStateGLES& state, const GfxDepthState& source) { return InternState(state.m_DepthStates, source); }
    const DeviceBlendStateGLES* CreateBlendState(DeviceStateGLES& state, const GfxBlendState& source) { return InternState(state.m_BlendStates, source); }
    const DeviceStencilStateGLES* CreateStencilState(DeviceStateGLES& state, const GfxStencilState& source) { return InternState(state.m_StencilStates, source); }
    const DeviceRasterStateGLES* CreateRasterState(DeviceStateGLES& state, const GfxRasterState& source) { return InternState(state.m_RasterStates, source); }

    // A null blend means the state now applied, and null comes back only when there is none
    // either. The result takes effect only once it is given to ApplyBlendState; the other
    // functions that derive a state work the same way.
    const DeviceBlendStateGLES* UpdateColorMask(DeviceStateGLES& state, const DeviceBlendStateGLES* blend, uint32_t writeMask)
    {
        if (blend == nullptr)
            blend = state.m_BlendState;
        if (blend == nullptr)
            return nullptr;
        if (blend->sourceState.renderTargetWriteMask == writeMask)
            return blend;
        GfxBlendState source = blend->sourceState;
        source.renderTargetWriteMask = writeMask;
        return CreateBlendState(state, source);
    }

    // Changes only whether depth is written; the comparison function is carried over from the
    // source state.
    const DeviceDepthStateGLES* UpdateDepthTest(DeviceStateGLES& state, const DeviceDepthStateGLES* depth, bool write)
    {
        if (depth == nullptr)
            depth = state.m_DepthState;
        if (depth == nullptr)
            return nullptr;
        GfxDepthState source = depth->sourceState;
        source.depthWrite = write ? 1 : 0;
        return CreateDepthState(state, source);
    }

    const DeviceStencilStateGLES* UpdateStencilMask(DeviceStateGLES& state, const DeviceStencilStateGLES* stencil, uint8_t writeMask)
    {
        if (stencil == nullptr)
            stencil = state.m_StencilState;
        if (stencil == nullptr)
            return nullptr;
        GfxStencilState source = stencil->sourceState;
        source.writeMask = writeMask;
        return CreateStencilState(state, source);
    }

    const DeviceRasterStateGLES* AddDepthBias(DeviceStateGLES& state, const DeviceRasterStateGLES* raster, float bias, float slopeBias)
    {
        if (raster == nullptr)
            raster = state.m_RasterState;
        if (raster == nullptr)
            return nullptr;
        GfxRasterState source = raster->sourceState;
        // The sum is made in float and cut toward zero: 2 + 0.75 gives 2, and -1 - 0.5 gives -1.
        // The slope bias below keeps its fraction. Both add to what the state already has, so
        // feeding a result back in adds the bias again.
        source.depthBias = static_cast<int32_t>(static_cast<float>(source.depthBias) + bias);
        source.slopeScaledDepthBias += slopeBias;
        return CreateRasterState(state, source);
    }

    const DeviceRasterStateGLES* AddForceCullMode(DeviceStateGLES& state, const DeviceRasterStateGLES* raster, CullMode mode)
    {
        if (raster == nullptr)
            raster = state.m_RasterState;
        if (raster == nullptr)
            return nullptr;
        GfxRasterState source = raster->sourceState;
        source.cullMode = mode;
        return CreateRasterState(state, source);
    }

    void ApplyBlendState(DeviceStateGLES& state, ApiGLES& api, const DeviceBlendStateGLES* blend)
    {
        const DeviceBlendStateGLES* previous = state.m_BlendState;
        if (blend == nullptr || blend == previous)
            return;
        // Recorded before the GL calls; previous keeps the old state for the comparisons below.
        state.m_BlendState = blend;
        const uint32_t mask = blend->sourceState.renderTargetWriteMask;
        // Red is the highest bit and alpha the lowest: a mask of 14 (binary 1110) writes red,
        // green and blue but not alpha.
        if (previous == nullptr || previous->sourceState.renderTargetWriteMask != mask)
            api.glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        // An unknown previous state counts as off here, so that turning blending on sends
        // everything.
        const bool previousOff = previous == nullptr || previous->IsBlendingOff();
        if (blend->IsBlendingOff())
        {
            // An unknown previous state may have had blending on.
            if (!previousOff || previous == nullptr)
                api.Disable(gl::kBlend);
            return;
        }
        // An off state returns above without sending its factors or equation, so GL may still hold
        // those of some earlier state. On leaving the off state both are therefore sent without a
        // comparison.
        if (previousOff)
        {
            api.Enable(gl::kBlend);
            api.glBlendFuncSeparate(blend->glFactors[0], blend->glFactors[1], blend->glFactors[2], blend->glFactors[3]);
        }
        else if (memcmp(previous->glFactors, blend->glFactors, sizeof(blend->glFactors)) != 0)
            api.glBlendFuncSeparate(blend->glFactors[0], blend->glFactors[1], blend->glFactors[2], blend->glFactors[3]);

        if (previousOff || previous->glEquation != blend->glEquation || previous->glEquationAlpha != blend->glEquationAlpha)
        {
            const GraphicsCaps& caps = gGraphicsCaps;
            bool single = false;
            bool none = false;
            if (blend->equationKind & kBlendEquationAdvanced)
            {
                single = caps.hasBlendAdvanced;
                none = !caps.hasBlendAdvanced;
            }
            if ((blend->equationKind & kBlendEquationMinMax) && !caps.hasBlendMinMax)
                none = true;
            // When the device lacks the operation, GL keeps the equation it had; the factors and
            // the enable switch have already been sent.
            if (none)
                return;
            // GL accepts advanced equations only through glBlendEquation, which sets colour and
            // alpha together, so the separate alpha equation is not sent in this case.
            if (single)
                api.glBlendEquation(blend->glEquation);
            else
                api.glBlendEquationSeparate(blend->glEquation, blend->glEquationAlpha);
        }
    }

    void ApplyDepthState(DeviceStateGLES& state, ApiGLES& api, const DeviceDepthStateGLES* depth)
    {
        const DeviceDepthStateGLES* previous = state.m_DepthState;
        if (depth == nullptr || depth == previous)
            return;
        state.m_DepthState = depth;
        const uint8_t function = depth->sourceState.depthFunc;
        if (previous == nullptr || previous->sourceState.depthFunc != function)
        {
            // A function of 0 stands for no depth test. Going from 0 to 4 enables the test and
            // sets the function, from 4 to 2 only sets the function, and back to 0 only disables
            // the test.
            if (function == 0)
                api.Disable(gl::kDepthTest);
            else
            {
                if (previous == nullptr || previous->sourceState.depthFunc == 0)
                    api.Enable(gl::kDepthTest);
                api.glDepthFunc(depth->glFunc);
            }
        }
        // Compared apart from the function, as either can change alone. With the test disabled GL
        // writes no depth, whatever this mask says.
        if (previous == nullptr || previous->sourceState.depthWrite != depth->sourceState.depthWrite)
            api.glDepthMask(depth->sourceState.depthWrite ? 1 : 0);
    }

    void ApplyStencilState(DeviceStateGLES& state, ApiGLES& api, const DeviceStencilStateGLES* stencil, int reference)
    {
        // The reference value is not part of the interned state, so the same state with a new
        // reference must still go through. Invalidate sets the recorded reference to -1, which
        // makes the next call with a reference of 0 or more pass this test.
        if (stencil == nullptr || (stencil == state.m_StencilState && reference == state.m_StencilRef))
            return;
        state.m_StencilState = stencil;
        api.BindStencilState(&stencil->sourceState, reference);
        state.m_StencilRef = reference;
    }

    void ApplyRasterState(DeviceStateGLES& state, ApiGLES& api, const DeviceRasterStateGLES* raster)
    {
        const DeviceRasterStateGLES* previous = state.m_RasterState;
        if (raster == nullptr || raster == previous)
            return;
        state.m_RasterState = raster;
        const GfxRasterState& next = raster->sourceState;
        if (previous == nullptr || previous->sourceState.cullMode != next.cullMode)
            api.SetCullMode(static_cast<CullMode>(next.cullMode));
        // Compared as the float that GL receives: 16777216 and 16777217 become the same float, so
        // changing between them sends nothing.
        const float bias = static_cast<float>(next.depthBias);
        if (previous == nullptr || previous->sourceState.slopeScaledDepthBias != next.slopeScaledDepthBias ||
            static_cast<float>(previous->sourceState.depthBias) != bias)
        {
            api.glPolygonOffset(next.slopeScaledDepthBias, bias);
            // A zero slope and zero bias move nothing, so the offset is switched off rather than
            // left on without effect.
            if (next.slopeScaledDepthBias == 0.0f && bias == 0.0f)
                api.Disable(gl::kPolygonOffsetFill);
            else
                api.Enable(gl::kPolygonOffsetFill);
        }
    }

    // The API's unit and the recorded one have to change together, because SetTexture skips this
    // call when the record already names the unit.
    void ActivateTextureUnit(DeviceStateGLES& state, int unit)
    {
        state.m_ApiPtr->ActiveTextureUnit(unit);
        state.m_ActiveTextureUnit = unit;
    }

    void Invalidate(TextureUnitStateGLES& unit)
    {
        // Zero would not do as the unknown mark: SetTexture may be asked for texture 0, and an
        // equal record could make it skip the bind.
        unit.texture = 0xFFFFFFFFu;
        unit.samplerKind = kSamplerNone;
        unit.dimension = kTexDimNone;
    }

    // Units out of range are ignored. The unit becomes the active one even when its texture turns
    // out to be bound already and the function returns early.
    void SetTexture(DeviceStateGLES& state, GLuint texture, TextureDimension dimension, int unit, BuiltinSamplerState sampler)
    {
        if (unit < 0 || unit >= DeviceStateGLES::kTextureUnitCount)
            return;
        ApiGLES& api = *state.m_ApiPtr;
        if (unit != state.m_ActiveTextureUnit)
            ActivateTextureUnit(state, unit);
        TextureUnitStateGLES& record = state.m_TextureUnits[unit];
        // Sampler objects exist wherever the capability says so; compute support says nothing about them.
        if (record.samplerKind != sampler && gGraphicsCaps.gles.hasSamplerObjects)
        {
            // A sampler kind outside the built-in range leaves the name at 0, which unbinds the
            // sampler object so that the texture's own parameters apply.
            GLuint name = 0;
            if (sampler >= 0 && sampler < kBuiltinSamplerStateCount)
            {
                // Sampler objects are made on first use, one per kind, and shared by all units; 0
                // marks one not created yet.
                GLuint& cached = state.m_Samplers[sampler];
                if (cached == 0)
                {
                    const bool linear = sampler == kSamplerLinearClamp || sampler == kSamplerLinearRepeat;
                    const bool clamp = sampler == kSamplerPointClamp || sampler == kSamplerLinearClamp;
                    cached = api.CreateSampler(linear ? kTexFilterBilinear : kTexFilterNearest, clamp ? kTexWrapClamp : kTexWrapRepeat, 0);
                }
                name = cached;
            }
            api.BindSampler(unit, name);
            record.samplerKind = sampler;
        }
        // The count is one past the highest unit used since Invalidate, and a unit beyond it is
        // bound without a comparison. With a count of 2, using unit 4 makes it 5; units 2 and 3
        // are then covered too, but their invalid records still force a first bind.
        if (unit >= state.m_TextureUnitCount)
            state.m_TextureUnitCount = unit + 1;
        else if (record.texture == texture)
            return;
        api.BindTexture(unit, texture, dimension);
        record.texture = texture;
        record.dimension = dimension;
    }

    void UseGLSLProgram(DeviceStateGLES& state, GLuint program, bool tessellation, int patchVertices)
    {
        ApiGLES& api = *state.m_ApiPtr;
        if (api.GetCurrentProgram() != program)
            api.BindProgram(program, tessellation);
        if (tessellation)
            api.SetPatchVertices(patchVertices);
        // Uniform values belong to the program object, so a newly bound program may hold matrices
        // from its last use. The mark is set even when the program was already current.
        state.m_TransformDirty = kTransformDirtyAll;
    }

    void InvalidatePipelineStates(const GfxContextGLES* context, DeviceStateGLES& state, bool invalidateApi)
    {
        if (invalidateApi && context != nullptr && state.m_ApiPtr != nullptr)
            state.m_ApiPtr->Invalidate(*context);
        // Nothing is sent to GL from here on: these records become what the next Apply calls
        // compare with, and whatever a new state has in common with them is not sent.
        // m_NoDepthState must exist by now.
        state.m_DepthState = state.m_NoDepthState;

        GfxBlendState blend;
        blend.renderTargetWriteMask = 15;
        blend.srcBlend = 1;
        blend.dstBlend = 0;
        blend.srcBlendAlpha = 1;
        blend.dstBlendAlpha = 0;
        state.m_BlendState = CreateBlendState(state, blend);

        GfxStencilState stencil;
        stencil.readMask = 0xFF;
        stencil.writeMask = 0xFF;
        stencil.stencilFuncFront = kCompareAlways;
        stencil.stencilFuncBack = kCompareAlways;
        state.m_StencilState = CreateStencilState(state, stencil);

        GfxRasterState raster;
        raster.cullMode = kCullBack;
        state.m_RasterState = CreateRasterState(state, raster);
        state.m_ScissorEnabled = false;
    }

    // Resets the records but keeps the interned states and the sampler objects, which stay usable.
    void Invalidate(const GfxContextGLES* context, DeviceStateGLES& state, bool invalidateApi)
    {
        for (TextureUnitStateGLES& unit : state.m_TextureUnits)
            Invalidate(unit);
        // No valid unit equals -1, so the next SetTexture selects its unit again; the count of 0
        // below makes it bind as well.
        state.m_ActiveTextureUnit = -1;
        state.m_TextureUnitCount = 0;
        state.m_ActiveProgram = nullptr;
        state.m_ActiveParams = nullptr;
        state.m_StencilRef = -1;
        state.m_BackfaceMode = false;
        state.m_SRGBWriteRequested = false;
        state.m_SRGBWriteApplied = -1;
        state.m_TargetIsLinear = -1;
        InvalidatePipelineStates(context, state, invalidateApi);
    }

    void InitCommonState(DeviceStateGLES& state)
    {
        GfxDepthState noDepth;
        // Has to come before InvalidatePipelineStates below, which makes this the current depth
        // state.
        state.m_NoDepthState = CreateDepthState(state, noDepth);

        GfxBlendState noColor;
        if (gGraphicsCaps.gles.blendInsteadOfColorMask)
        {
            // Drivers that mishandle a zero colour mask keep the colour by blending.
            noColor.renderTargetWriteMask = 15;
            // The mask stays fully open here, and the factor codes are the reverse of the other
            // branch's: the source counts for nothing and the destination is kept.
            noColor.srcBlend = 0;
            noColor.dstBlend = 1;
            noColor.srcBlendAlpha = 0;
            noColor.dstBlendAlpha = 1;
        }
        else
        {
            noColor.renderTargetWriteMask = 0;
            noColor.srcBlend = 1;
            noColor.dstBlend = 0;
            noColor.srcBlendAlpha = 1;
            noColor.dstBlendAlpha = 0;
        }
        state.m_NoColorBlendState = CreateBlendState(state, noColor);
        // The null context and false leave the API's own cache alone; only the device's records
        // are set.
        InvalidatePipelineStates(nullptr, state, false);
        for (GLuint& sampler : state.m_Samplers)
            sampler = 0;
    }
}
