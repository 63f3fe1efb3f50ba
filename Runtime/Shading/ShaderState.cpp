/*
 * Resolves a pass's render state, whose values are either literals or property names, into device
 * state objects, and picks one program per stage for each draw. FindPropsAffectingStateBlocks has
 * to run once the state's values are final and before drawing, because the flag it sets decides
 * how ApplyShaderState looks up device states: by the caller's key or by comparing values. Either
 * way a miss builds a new entry in m_DeviceStates, which later draws reuse. Variants that fail are
 * gathered in m_UnsupportedVariants, and m_NotSupported records that the whole state cannot be
 * used. When no usable program is left, the draw gets the programs of the error shader, if a host
 * supplies one.
 */
#include "Runtime/Shading/ShaderState.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Misc/MurmurHash.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GpuProgram.h"
#include "Runtime/GraphicsDevice/Helpers/GraphicsHelper.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPropertyLookups.h"
#include "Runtime/Shading/GpuProgramVariants.h"

namespace Rizuzev
{
    // When false, ApplyShaderState binds no stencil state and hands the device just the reference
    // value.
    bool g_GlobalAllowShaderStencil = true;

    namespace
    {
        const uint32_t kStateHashSeed = 0x9747b28cu;

        // A valid name wins over the literal, which is then ignored. The lookup fills in a
        // location that is not kept, so each read searches again.
        float Read(const FloatVal& value, const PropertySheet* sheet, const ShaderPassContext& context)
        {
            if (!value.name.IsValid())
                return value.value;
            shaderprops::PropertyLocation location;
            return shaderprops::GetFloat(sheet, context, value.name, location);
        }

        // Truncated toward zero and clamped; values beyond int saturate first.
        int ReadInt(const FloatVal& value, const PropertySheet* sheet, const ShaderPassContext& context)
        {
            const float f = Read(value, sheet, context);
            // Only NaN differs from itself. It becomes 0 here because converting NaN to int is
            // undefined.
            if (!(f == f))
                return 0;
            // As a float this constant rounds up to 2147483648, so the test catches every value
            // too large for int. The next float below it, 2147483520, still converts exactly.
            if (f >= 2147483647.0f)
                return 2147483647;
            if (f <= -2147483648.0f)
                return -2147483647 - 1;
            return static_cast<int>(f);
        }

        int ReadClamped(const FloatVal& value, int low, int high, const PropertySheet* sheet, const ShaderPassContext& context)
        {
            // With a range of 0 to 35, a value of 40 gives 35, -3 gives 0 and 2.9 gives 2.
            return std::min(std::max(ReadInt(value, sheet, context), low), high);
        }

        bool IsLiteral(const FloatVal& value) { return !value.name.IsValid(); }

        // An operation set through a property is never default, even if the property currently
        // holds the default number. Such a side therefore keeps stencil enabled, whatever the
        // property's value.
        bool IsDefaultStencilOp(const ShaderStencilOpDesc& op)
        {
            return IsLiteral(op.comp) && IsLiteral(op.pass) && IsLiteral(op.fail) && IsLiteral(op.zFail) && op.comp.value == 8.0f &&
                   op.pass.value == 0.0f && op.fail.value == 0.0f && op.zFail.value == 0.0f;
        }

        // These four numbers must stay equal to the ones IsDefaultStencilOp tests, or an untouched
        // state would switch stencil on.
        void ResetStencilOp(ShaderStencilOpDesc& op)
        {
            op.comp = FloatVal(8.0f);
            op.pass = FloatVal(0.0f);
            op.fail = FloatVal(0.0f);
            op.zFail = FloatVal(0.0f);
        }

        void WriteStencilOp(const ShaderStencilOpDesc& op, const PropertySheet* sheet, const ShaderPassContext& context, uint8_t& func,
                            uint8_t& pass, uint8_t& fail, uint8_t& zFail)
        {
            func = static_cast<uint8_t>(ReadClamped(op.comp, 0, 8, sheet, context));
            pass = static_cast<uint8_t>(ReadClamped(op.pass, 0, 7, sheet, context));
            fail = static_cast<uint8_t>(ReadClamped(op.fail, 0, 7, sheet, context));
            zFail = static_cast<uint8_t>(ReadClamped(op.zFail, 0, 7, sheet, context));
        }

        // The four descriptions must be complete before this call, as the objects are created from
        // them. The graphics device must already exist, since it is used without a null check.
        void CreateDeviceObjects(ShaderState::DeviceStates& entry)
        {
            GfxDevice& device = *GetGfxDevice();
            entry.blend = device.CreateBlendState(entry.blendDesc);
            entry.depth = device.CreateDepthState(entry.depthDesc);
            entry.raster = device.CreateRasterState(entry.rasterDesc);
            entry.stencil = device.CreateStencilState(entry.stencilDesc);
        }

        // Compares descriptions rather than device objects or keys, so two entries with different
        // keys can still count as the same.
        bool SameStates(const ShaderState::DeviceStates& a, const ShaderState::DeviceStates& b)
        {
            return a.blendDesc == b.blendDesc && a.depthDesc == b.depthDesc && a.rasterDesc == b.rasterDesc && a.stencilDesc == b.stencilDesc;
        }
    }

    // The slot may be empty: both UseErrorShader and FindSubProgramsToUse check the host for null
    // before using it.
    VEZOD_INTERFACE_SLOT(IErrorShaderHost, s_ErrorShaderHost, GetErrorShaderHost, SetErrorShaderHost);

    // ---- Conversions ----

    void ShaderBlendStateDesc::ToGfxBlendState(const PropertySheet* sheet, const ShaderPassContext& context, GfxBlendState& out) const
    {
        // The fields are narrowed to a byte, so clamping comes first: without it a property value
        // of 257 would wrap to 1 instead of becoming 10.
        out.srcBlend = static_cast<uint8_t>(ReadClamped(srcBlend, 0, 10, sheet, context));
        out.dstBlend = static_cast<uint8_t>(ReadClamped(destBlend, 0, 10, sheet, context));
        out.srcBlendAlpha = static_cast<uint8_t>(ReadClamped(srcBlendAlpha, 0, 10, sheet, context));
        out.dstBlendAlpha = static_cast<uint8_t>(ReadClamped(destBlendAlpha, 0, 10, sheet, context));
        out.blendOp = static_cast<uint8_t>(ReadClamped(blendOp, 0, 35, sheet, context));
        out.blendOpAlpha = static_cast<uint8_t>(ReadClamped(blendOpAlpha, 0, 35, sheet, context));
        out.renderTargetWriteMask = static_cast<uint32_t>(ReadClamped(colMask, 0, 15, sheet, context));
        // Any value other than zero turns this on, including fractions such as 0.5 that would
        // truncate to 0 as an int.
        out.alphaToMask = Read(alphaToMask, sheet, context) != 0.0f ? 1 : 0;
    }

    void ShaderDepthStateDesc::ToGfxDepthState(const PropertySheet* sheet, const ShaderPassContext& context, GfxDepthState& out) const
    {
        out.depthWrite = Read(depthWrite, sheet, context) != 0.0f ? 1 : 0;
        out.depthFunc = static_cast<uint8_t>(ReadClamped(depthFunc, 0, 8, sheet, context));
    }

    void ShaderRasterStateDesc::ToGfxRasterState(const PropertySheet* sheet, const ShaderPassContext& context, GfxRasterState& out) const
    {
        out.cullMode = ReadClamped(cullMode, 0, 2, sheet, context);
        // The bias has no range of its own; it is truncated and saturated to int, and negative
        // values pass through.
        out.depthBias = ReadInt(depthBias, sheet, context);
        out.slopeScaledDepthBias = Read(slopeScaledDepthBias, sheet, context);
    }

    void ShaderStencilStateDesc::ToGfxStencilState(const PropertySheet* sheet, const ShaderPassContext& context, const GfxRasterState& raster,
                                                   GfxStencilState& out) const
    {
        // Masks keep their low eight bits instead of being clamped: 256 becomes 0, and -1 becomes
        // 255.
        out.readMask = static_cast<uint8_t>(ReadInt(readMask, sheet, context) & 0xFF);
        out.writeMask = static_cast<uint8_t>(ReadInt(writeMask, sheet, context) & 0xFF);
        ShaderStencilOpDesc frontOp = front;
        ShaderStencilOpDesc backOp = back;
        // A general operation that is not default replaces the front or back one according to the
        // cull mode: 0 replaces both, 1 the back and 2 the front. With mode 2, for example, a
        // separately set back operation still applies.
        if (!IsDefaultStencilOp(general))
        {
            if (raster.cullMode == 0)
                frontOp = backOp = general;
            else if (raster.cullMode == 1)
                backOp = general;
            else
                frontOp = general;
        }
        // Stencil is enabled as soon as one side is not default. A side that is default is not
        // written, so it keeps what the caller put in the output beforehand; Convert supplies
        // those values.
        out.stencilEnable = 0;
        if (!IsDefaultStencilOp(frontOp))
        {
            WriteStencilOp(frontOp, sheet, context, out.stencilFuncFront, out.stencilPassOpFront, out.stencilFailOpFront, out.stencilZFailOpFront);
            out.stencilEnable = 1;
        }
        if (!IsDefaultStencilOp(backOp))
        {
            WriteStencilOp(backOp, sheet, context, out.stencilFuncBack, out.stencilPassOpBack, out.stencilFailOpBack, out.stencilZFailOpBack);
            out.stencilEnable = 1;
        }
    }

    // ---- Property lists ----

    uint32_t ComputeStateBlockValuesHash(const dynamic_array<int>& properties, const PropertySheet* sheet, const ShaderPassContext& context)
    {
        // A state without properties hashes to 0, so all property sheets share one key for it.
        if (properties.size() == 0)
            return 0;
        dynamic_array<float> values(properties.size(), 0.0f, kMemTempAlloc);
        for (size_t i = 0; i < properties.size(); ++i)
        {
            FastPropertyName name;
            // The list holds bare name indices, so a name is rebuilt from each one for the lookup.
            name.index = properties[i];
            shaderprops::PropertyLocation location;
            values[i] = shaderprops::GetFloat(sheet, context, name, location);
        }
        // Hashes the raw bytes of the floats in list order. The same values in another order give
        // another hash, and so do 0.0 and -0.0, although they compare equal.
        return MurmurHash2A(values.data(), static_cast<int>(values.size() * sizeof(float)), kStateHashSeed);
    }

    // Lists the property behind a value once, and returns true if the default sheet has no float
    // of that name. Literals and built-in names are neither listed nor reported. A property
    // already in the list is still checked, so the result does not depend on duplicates.
    bool AddPropertyToArray(const PropertySheet* defaultSheet, dynamic_array<int>& properties, const FloatVal& value)
    {
        if (!value.name.IsValid() || value.name.IsBuiltin())
            return false;
        const int name = value.name.index;
        if (std::find(properties.begin(), properties.end(), name) == properties.end())
            properties.push_back(name);
        // A negative offset means the sheet has no such float. Without a default sheet every
        // listed property counts as undeclared.
        return defaultSheet == nullptr || defaultSheet->FindValueOffset(PropertySheet::kFloat, value.name) < 0;
    }

    // ---- ShaderState ----

    ShaderState::ShaderState()
        : m_LightMode(0)
        , m_GpuProgramID(-1)
        , m_DeviceStates(kMemShader)
        , m_Programs()
        , m_UnsupportedVariants(kMemShader)
        , m_NotSupported(false)
        , m_StateProperties(kMemShader)
        , m_HasUndeclaredStateProperties(false)
    {
        // Full masks and default operations leave stencil disabled until a shader sets something
        // else.
        m_Stencil.readMask = FloatVal(255.0f);
        m_Stencil.writeMask = FloatVal(255.0f);
        ResetStencilOp(m_Stencil.general);
        ResetStencilOp(m_Stencil.front);
        ResetStencilOp(m_Stencil.back);
    }

    // Gives back the reference SetProgram took for each stage.
    ShaderState::~ShaderState()
    {
        for (Program*& program : m_Programs)
        {
            if (program)
                program->Release();
            program = nullptr;
        }
    }

    // Starts from fixed defaults so that descriptions built from equal values compare equal in
    // SameStates. The converters then overwrite most of them, but the stencil functions set to 8
    // remain for any side whose operation is default.
    void ShaderState::Convert(const PropertySheet* sheet, const ShaderPassContext& context, DeviceStates& entry) const
    {
        entry.blendDesc = GfxBlendState();
        entry.blendDesc.renderTargetWriteMask = 15;
        entry.blendDesc.srcBlend = entry.blendDesc.srcBlendAlpha = 1;
        entry.depthDesc = GfxDepthState();
        entry.depthDesc.depthWrite = 1;
        entry.depthDesc.depthFunc = 2;
        entry.rasterDesc = GfxRasterState();
        entry.rasterDesc.cullMode = 2;
        entry.stencilDesc = GfxStencilState();
        entry.stencilDesc.readMask = entry.stencilDesc.writeMask = 255;
        entry.stencilDesc.stencilFuncFront = entry.stencilDesc.stencilFuncBack = 8;
        m_Blend.ToGfxBlendState(sheet, context, entry.blendDesc);
        m_Depth.ToGfxDepthState(sheet, context, entry.depthDesc);
        m_Raster.ToGfxRasterState(sheet, context, entry.rasterDesc);
        // Has to follow the raster conversion, because the cull mode just resolved there decides
        // which sides the general stencil operation covers.
        m_Stencil.ToGfxStencilState(sheet, context, entry.rasterDesc, entry.stencilDesc);
    }

    void ShaderState::BuildDeviceStates(uint32_t key, const PropertySheet* sheet, const ShaderPassContext& context)
    {
        // An entry with this key is taken as it is, without comparing its values with the current
        // ones. The key must therefore change whenever a property that affects the state changes.
        for (const DeviceStates& entry : m_DeviceStates)
            if (entry.key == key)
                return;
        DeviceStates entry;
        entry.key = key;
        Convert(sheet, context, entry);
        CreateDeviceObjects(entry);
        m_DeviceStates.push_back(entry);
    }

    const ShaderState::DeviceStates& ShaderState::FindOrBuildByValue(const PropertySheet* sheet, const ShaderPassContext& context)
    {
        DeviceStates wanted;
        Convert(sheet, context, wanted);
        // Converts on every call and searches linearly, which costs more than a key lookup but
        // does not depend on the key covering every property.
        for (const DeviceStates& entry : m_DeviceStates)
            if (SameStates(entry, wanted))
                return entry;
        // Found by value, not by key; the key records the values' hash.
        wanted.key = ComputeStateBlockValuesHash(m_StateProperties, sheet, context);
        CreateDeviceObjects(wanted);
        m_DeviceStates.push_back(wanted);
        // The reference points into the array, so it holds only until another entry is added.
        return m_DeviceStates[m_DeviceStates.size() - 1];
    }

    void ShaderState::FindPropsAffectingStateBlocks(const PropertySheet* defaultSheet, dynamic_array<int>& shaderStateProperties)
    {
        // Starts afresh, so a repeated call leaves no stale names in this state's list. The
        // shader-wide list passed in is only added to, gathering the names of several states
        // without duplicates.
        m_StateProperties.clear();
        m_HasUndeclaredStateProperties = false;
        // A new state value that Convert reads must be added here too, or a change to its property
        // would not reach the hash and a cached entry with the old value would be used. The
        // stencil reference is absent because it is read at each draw and is not part of a state
        // object.
        const FloatVal* values[] = {
            &m_Blend.srcBlend, &m_Blend.destBlend, &m_Blend.srcBlendAlpha, &m_Blend.destBlendAlpha, &m_Blend.colMask, &m_Blend.alphaToMask,
            &m_Blend.blendOp, &m_Blend.blendOpAlpha, &m_Depth.depthWrite, &m_Depth.depthFunc, &m_Raster.cullMode, &m_Raster.depthBias,
            &m_Raster.slopeScaledDepthBias, &m_Stencil.readMask, &m_Stencil.writeMask,
            &m_Stencil.general.comp, &m_Stencil.general.pass, &m_Stencil.general.fail, &m_Stencil.general.zFail,
            &m_Stencil.front.comp, &m_Stencil.front.pass, &m_Stencil.front.fail, &m_Stencil.front.zFail,
            &m_Stencil.back.comp, &m_Stencil.back.pass, &m_Stencil.back.fail, &m_Stencil.back.zFail,
        };
        for (const FloatVal* value : values)
            m_HasUndeclaredStateProperties |= AddPropertyToArray(defaultSheet, m_StateProperties, *value);
        for (int name : m_StateProperties)
            if (std::find(shaderStateProperties.begin(), shaderStateProperties.end(), name) == shaderStateProperties.end())
                shaderStateProperties.push_back(name);
    }

    void ShaderState::SetProgram(ShaderType type, Program* program, const Shader* shader)
    {
        if (!program || type <= kShaderNone || type >= kShaderTypeCount)
            return;
        // One unsupported program marks the whole state, and the program is neither stored nor
        // retained.
        if (!program->IsSupported(shader))
        {
            m_NotSupported = true;
            return;
        }
        // Collects the failed variants of every stage so that RemoveUnsupportedPrograms can take
        // them out of the other stages as well.
        for (const ShaderKeywordSet& set : program->GetUnsupportedVariants())
            m_UnsupportedVariants.push_back(set);
        // The new reference is taken before the old one is released, so setting the program a
        // stage already holds cannot free it in between.
        program->AddRef();
        if (m_Programs[type])
            m_Programs[type]->Release();
        m_Programs[type] = program;
        program->ComputeSupportsShadows();
    }

    // Removes a variant that failed in one stage from all stages, so that no stage offers a
    // keyword set another cannot serve. If a program has nothing supported left afterwards, the
    // whole state is marked unsupported.
    void ShaderState::RemoveUnsupportedPrograms(const Shader* shader)
    {
        if (m_UnsupportedVariants.size() == 0)
            return;
        for (Program* program : m_Programs)
        {
            if (!program)
                continue;
            program->RemoveVariants(m_UnsupportedVariants);
            if (!program->IsSupported(shader))
                m_NotSupported = true;
        }
    }

    bool ShaderState::IsShaderStateSupported() const
    {
        if (m_NotSupported)
            return false;
        // The blend checks below need a built entry. Before the first one exists, only the program
        // flag counts.
        if (m_DeviceStates.size() == 0)
            return true;
        // Only the first entry is examined, so the answer reflects the property values that entry
        // was built with.
        const GfxBlendState& blend = m_DeviceStates[0].blendDesc;
        const GraphicsCaps& caps = gGraphicsCaps;
        const auto square = [](int src, int dst) { return src == 3 || src == 6 || dst == 2 || dst == 4; };
        if ((square(blend.srcBlend, blend.dstBlend) || square(blend.srcBlendAlpha, blend.dstBlendAlpha)) && !caps.hasBlendSquare)
            return false;
        // A difference in any one of source factor, destination factor or operation is enough:
        // colour factors 5 and 10 with alpha factors 1 and 10 need separate alpha blending.
        const bool separate = blend.srcBlend != blend.srcBlendAlpha || blend.dstBlend != blend.dstBlendAlpha || blend.blendOp != blend.blendOpAlpha;
        if (separate && !caps.hasSeparateAlphaBlend)
            return false;
        for (int op : {static_cast<int>(blend.blendOp), static_cast<int>(blend.blendOpAlpha)})
        {
            if ((op == 1 || op == 2) && !caps.hasBlendSub)
                return false;
            if ((op == 3 || op == 4) && !caps.hasBlendMinMax)
                return false;
        }
        if (blend.blendOp >= 5 && blend.blendOp <= 20 && !caps.hasBlendLogicOps)
            return false;
        if (blend.blendOp >= 21 && blend.blendOp <= 35 && (!caps.hasBlendAdvanced || blend.blendOp != blend.blendOpAlpha))
            return false;
        // Catches the case the test above lets through: colour operation 0 with alpha operation 21
        // is outside its range, yet 21 is valid only when both operations are the same.
        if (blend.blendOpAlpha >= 21 && blend.blendOpAlpha <= 35 && blend.blendOpAlpha != blend.blendOp)
            return false;
        return true;
    }

    bool ShaderState::GetSupportsFullForwardShadows() const
    {
        for (Program* program : m_Programs)
            if (program && program->GetSupportsShadows())
                return true;
        return false;
    }

    // Clears every stage first, so without a host or an error state the caller gets all nulls.
    // Otherwise each stage gets the first subprogram of the error state's program, whatever
    // keywords are set, and no references are taken.
    void ShaderState::UseErrorShader(SubProgram* outPrograms[kShaderTypeCount]) const
    {
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
            outPrograms[stage] = nullptr;
        IErrorShaderHost* host = GetErrorShaderHost();
        ShaderState* error = host != nullptr ? host->GetErrorShaderState() : nullptr;
        if (!error)
            return;
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            Program* program = error->m_Programs[stage];
            if (!program || program->GetSubProgramCount() == 0)
                continue;
            SubProgram* first = program->GetSubProgram(0);
            first->EnsureCompiled();
            outPrograms[stage] = first;
        }
    }

    namespace
    {
        // Draw after draw wants the keywords of the one before: when every
        // stage answers from its last answer, nothing can need a retry, and
        // only the check of a lone fragment program is left. Small enough to
        // be inlined where a pass is applied, so the common draw does not pay
        // the frame of the full search below.
        inline bool FindRememberedSubPrograms(Program* const programs[kShaderTypeCount], const ShaderKeywordSet& wanted,
                                              SubProgram* outPrograms[kShaderTypeCount])
        {
            for (int stage = 0; stage < kShaderTypeCount; ++stage)
            {
                outPrograms[stage] = nullptr;
                // A stage without a program stays null and does not count as a miss. After a miss
                // the output may be partly filled, so the caller must go on to the full search,
                // which writes every stage again.
                if (programs[stage] && !programs[stage]->FindLastAnswer(wanted, outPrograms[stage]))
                    return false;
            }
            return outPrograms[kShaderVertex] || !outPrograms[kShaderFragment];
        }
    }

    // Asks each stage for a match and starts again from the first stage when one reports its
    // variant unsupported, so the programs returned together come from one consistent pass over
    // the stages. The number of restarts is bounded by kMaxRetries, after which the error shader
    // is used.
    void ShaderState::FindSubProgramsToUse(const Shader* shader, const Pass* pass, SubProgram* outPrograms[kShaderTypeCount],
                                           ShaderPassContext& context)
    {
        const ShaderKeywordSet wanted = context.GetKeywords();
        if (FindRememberedSubPrograms(m_Programs, wanted, outPrograms))
            return;

        ShaderKeywordSet used;
        int retries = 0;
        bool useError = false;
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            Program* program = m_Programs[stage];
            outPrograms[stage] = nullptr;
            if (!program)
                continue;
            ShaderSnippetResult result = kShaderSnippetFound;
            outPrograms[stage] = program->GetMatchingSubProgram(shader, pass, wanted, used, result);
            if (result != kShaderSnippetNotSupported)
                continue;
            // Both the wanted set and the set actually matched are marked in every stage;
            // otherwise the next attempt could pick the same failing combination again.
            for (Program* each : m_Programs)
            {
                if (!each)
                    continue;
                each->MarkVariantAsUnsupported(wanted);
                each->MarkVariantAsUnsupported(used);
            }
            // Stages matched earlier in this attempt are dropped too, since they were paired with
            // the variant that failed.
            for (int s = 0; s < kShaderTypeCount; ++s)
                outPrograms[s] = nullptr;
            ++retries;
            if (retries < kMaxRetries)
                stage = -1;
            else
                useError = true;
        }
        if (retries > 0)
        {
            // Runs after any retry, even if a later attempt succeeded, so that the failed variants
            // are removed from all stages and not met again. If that leaves a program unsupported,
            // the error shader replaces whatever was found.
            for (Program* program : m_Programs)
                if (program)
                    for (const ShaderKeywordSet& set : program->GetUnsupportedVariants())
                        m_UnsupportedVariants.push_back(set);
            RemoveUnsupportedPrograms(shader);
            if (m_NotSupported)
                useError = true;
        }
        else if (!outPrograms[kShaderVertex] && outPrograms[kShaderFragment])
        {
            // A fragment program without a vertex program is an error only when its kind says it
            // belongs to a vertex and fragment pair.
            GpuProgram* fragment = outPrograms[kShaderFragment]->GetGpuProgram();
            if (fragment && fragment->GetProgramKind() == GpuProgram::kProgramKindVertexFragment)
                useError = true;
        }
        if (!useError)
            return;
        UseErrorShader(outPrograms);
        IErrorShaderHost* host = GetErrorShaderHost();
        if (host == nullptr)
            return;
        // The host is told which failure it was: variants that could not be used, or a fragment
        // program lacking its vertex partner.
        if (retries > 0)
            host->MarkShaderStateNotSupported(shader);
        else
            host->MarkShaderHasErrors(shader);
    }

    // Binds the programs first, then the device states, then stencil. The key matters only when
    // all state properties are declared; otherwise the states are found by value.
    const ChannelAssigns* ShaderState::ApplyShaderState(uint32_t key, const PropertySheet* sheet, ShaderPassContext& context, const Shader* shader,
                                                        const Pass* pass)
    {
        GfxDevice& device = *GetGfxDevice();
        SubProgram* programs[kShaderTypeCount];
        if (!FindRememberedSubPrograms(m_Programs, context.GetKeywords(), programs))
            FindSubProgramsToUse(shader, pass, programs, context);
        GraphicsHelper::SetShaders(device, programs, sheet, context);

        const DeviceStates* states = nullptr;
        if (m_HasUndeclaredStateProperties)
            states = &FindOrBuildByValue(sheet, context);
        else
        {
            for (const DeviceStates& entry : m_DeviceStates)
                if (entry.key == key)
                {
                    states = &entry;
                    break;
                }
            if (!states)
            {
                // A key never built gets its own states, not another key's.
                BuildDeviceStates(key, sheet, context);
                // The search above found no entry with this key, so BuildDeviceStates must have
                // appended one and the last entry is the right one.
                states = &m_DeviceStates[m_DeviceStates.size() - 1];
            }
        }
        device.SetBlendState(states->blend);
        device.SetDepthState(states->depth);
        device.SetRasterState(states->raster);
        // Read at every draw, so objects that differ only in their reference share one state
        // entry.
        const int stencilRef = static_cast<int>(Read(m_StencilRef, sheet, context));
        if (g_GlobalAllowShaderStencil)
            device.SetStencilState(states->stencil, stencilRef);
        else
            device.SetStencilRefWhenStencilWasSkipped(stencilRef);
        // Null when the vertex stage ended up empty, which also happens when the error shader was
        // needed but none was available.
        return programs[kShaderVertex] ? &programs[kShaderVertex]->GetChannels() : nullptr;
    }
}
