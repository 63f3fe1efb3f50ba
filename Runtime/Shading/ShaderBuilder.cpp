/*
 * Builds the runtime shader from the parse tree, top down: ParseShader parses the text,
 * CreateIntShaderFromParsedShader fills the property defaults and builds the subshaders, and these
 * build their passes, render states, stage programs and variants. Fallbacks, use passes and
 * dependencies are looked up through the one global finder, so building a shader can reach into
 * shaders built earlier. Parts that the device cannot use are mostly left out quietly, and
 * ParseShader judges at the end whether anything is left. New objects are handed upwards to
 * whoever asked for them, and a pass or program given to its parent is not kept here.
 */
#include "Runtime/Shading/ShaderBuilder.h"

#include <cstdio>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GpuProgram.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramCreation.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramParameters.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/Shading/GpuProgramVariants.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Language/ParserGlobals.h"
#include "Runtime/Shading/Language/ParserRecords.h"
#include "Runtime/Shading/Language/ShaderErrors.h"
#include "Runtime/Shading/Language/ShaderParser.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Shading/ShaderTags.h"

namespace Rizuzev
{
    namespace
    {
        // Borrowed, not owned: nothing here deletes it. Null until a finder is set.
        IRuntimeShaderFinder* s_Finder = nullptr;

        // A missing finder and an unknown name both give null, so callers need a single test.
        IntShader* FindNamedShader(const std::string& name)
        {
            return s_Finder ? s_Finder->FindRuntimeShader(name) : nullptr;
        }

        FastPropertyName Intern(const std::string& text)
        {
            FastPropertyName name;
            name.Init(text.c_str());
            return name;
        }

        // A value that reads a property starts from 0.
        FloatVal Copy(const FloatVal& value)
        {
            // For example, a literal 1 is copied as 1, while a value tied to a property keeps the
            // name and starts at 0, whatever number the parser left beside it.
            return value.name.IsValid() ? FloatVal(0.0f, value.name) : value;
        }

        // Tag values are stored as ids, so the text is turned into its id and two ints are
        // compared. A tag that is absent counts as not having the value.
        bool HasTagValue(const ParserTagMap& tags, int tag, const char* value)
        {
            ParserTagMap::const_iterator found = tags.find(tag);
            return found != tags.end() && found->second == shadertag::GetShaderTagID(value);
        }

        // Adds one group of vectors and matrices. The group lies either outside any constant
        // buffer (index -1) or in the buffer whose index AddConstantBuffer returned, so a buffer
        // has to be added before its members.
        void AddGpuProgramParameters(GpuProgramParameters& params, const std::vector<ParserSubProgram::MatrixParameter>& matrices,
                                     const std::vector<ParserSubProgram::VectorParameter>& vectors, int constantBufferIndex,
                                     PropertyNamesSet* names)
        {
            for (const auto& vector : vectors)
                params.AddVectorParam(vector.index, vector.type, vector.dimension, vector.name.c_str(), constantBufferIndex, names);
            for (const auto& matrix : matrices)
                params.AddMatrixParam(matrix.index, matrix.type, matrix.name.c_str(), matrix.rowCount, 4, constantBufferIndex, names);
        }
    }

    IRuntimeShaderFinder* GetRuntimeShaderFinder()
    {
        return s_Finder;
    }

    void SetRuntimeShaderFinder(IRuntimeShaderFinder* finder)
    {
        s_Finder = finder;
    }

    // Only the subshaders the fallback holds now are taken. Its own fallback was resolved when it
    // was built here, so a chain of A to B to C needs no recursion. They go behind the shader's
    // own subshaders. A fallback that is not found is only reported on the console, and the shader
    // goes on with what it has.
    void ResolveFallback(IntShader& runtime)
    {
        if (runtime.m_FallbackName.empty())
            return;
        IntShader* fallback = FindNamedShader(runtime.m_FallbackName);
        if (!fallback)
        {
            printf_console("Shader '%s': fallback shader '%s' not found\n", g_LastParsedShaderName.c_str(), runtime.m_FallbackName.c_str());
            return;
        }
        // Each copy has a pass list of its own, so passes dropped from it later stay in the
        // fallback shader.
        for (int i = 0; i < fallback->GetSubShaderCount(); ++i)
            runtime.AddSubShader(SubShader::CreateFromSubShader(fallback->GetSubShader(i)));
    }

    // Has to run after ResolveFallback, so that the appended subshaders are checked too. A missing
    // dependency is only reported; its entry stays in the list.
    void LinkShader(IntShader& runtime)
    {
        for (const auto& dependency : runtime.m_DependencyNames)
            if (!FindNamedShader(dependency.second))
                printf_console("Shader '%s': dependency '%s' shader '%s' not found\n", g_LastParsedShaderName.c_str(), dependency.first.c_str(),
                               dependency.second.c_str());
        // Removal comes first, so that properties are collected only from the subshaders that are
        // left.
        runtime.RemoveUnsupportedSubShaders();
        runtime.CollectStateBlockProperties();
    }

    // Copies the parsed values field by field, then adjusts the shadow bias, records the stencil
    // property and builds the device states, in that order.
    void ShaderStateFromParsedShaderState(ShaderState& state, const ParserShaderState& parsed, PropertyNamesSet* names)
    {
        state.m_Raster.cullMode = Copy(parsed.cull);
        state.m_Raster.slopeScaledDepthBias = Copy(parsed.offsetFactor);
        state.m_Raster.depthBias = Copy(parsed.offsetUnits);
        state.m_Blend.srcBlend = Copy(parsed.srcBlend);
        state.m_Blend.destBlend = Copy(parsed.destBlend);
        state.m_Blend.srcBlendAlpha = Copy(parsed.srcBlendAlpha);
        state.m_Blend.destBlendAlpha = Copy(parsed.destBlendAlpha);
        state.m_Blend.colMask = Copy(parsed.colorMask);
        state.m_Blend.alphaToMask = Copy(parsed.alphaToMask);
        state.m_Blend.blendOp = Copy(parsed.blendOp);
        state.m_Blend.blendOpAlpha = Copy(parsed.blendOpAlpha);
        state.m_Depth.depthFunc = Copy(parsed.zTest);
        state.m_Depth.depthWrite = Copy(parsed.zWrite);
        state.m_StencilRef = Copy(parsed.stencilRef);
        state.m_Stencil.readMask = Copy(parsed.stencilReadMask);
        state.m_Stencil.writeMask = Copy(parsed.stencilWriteMask);
        state.m_Stencil.general = {Copy(parsed.stencilComp), Copy(parsed.stencilOp), Copy(parsed.stencilFailOp), Copy(parsed.stencilZFailOp)};
        state.m_Stencil.front = {Copy(parsed.stencilCompFront), Copy(parsed.stencilOpFront), Copy(parsed.stencilFailOpFront),
                                 Copy(parsed.stencilZFailOpFront)};
        state.m_Stencil.back = {Copy(parsed.stencilCompBack), Copy(parsed.stencilOpBack), Copy(parsed.stencilFailOpBack),
                                Copy(parsed.stencilZFailOpBack)};
        state.m_GpuProgramID = parsed.gpuProgramID;
        const FloatVal& factor = state.m_Raster.slopeScaledDepthBias;
        const FloatVal& units = state.m_Raster.depthBias;
        // A shadow caster written with the literal offsets 1, 1 gets 0, 0 instead. Offsets of 1, 2
        // are kept, and so is a pair in which either value comes from a property, since its number
        // is not known yet.
        if (!factor.name.IsValid() && !units.name.IsValid() && factor.value == 1.0f && units.value == 1.0f &&
            HasTagValue(parsed.tags, shadertag::kLightMode, "SHADOWCASTER"))
        {
            state.m_Raster.slopeScaledDepthBias = FloatVal(0.0f);
            state.m_Raster.depthBias = FloatVal(0.0f);
        }
        // The cast makes a negative index fail the same test: -1 becomes 0xFFFFFFFF, which is
        // above the limit.
        if (names && parsed.stencilRef.name.IsValid() && static_cast<uint32_t>(parsed.stencilRef.name.index) < 0x40000000u)
            names->insert_one(parsed.stencilRef.name);
        // Comes last so that the states are built from the final values, with the shadow bias
        // already replaced. Without a shared context they are not built here.
        if (g_SharedPassContext)
            state.BuildDeviceStates(0, &g_SharedPassContext->GetProperties(), *g_SharedPassContext);
    }

    // Builds one variant. Names of the properties it reads are gathered in the given set, which
    // for a pass is the pass's own.
    SubProgram* CreateSubProgramFromParsedSubProgram(const ParserSubProgram& parsed, PropertyNamesSet* names)
    {
        SubProgram* sub = VEZOD_NEW(SubProgram, kMemShader)(parsed.programText, names);
        sub->SetKeywords(parsed.keywords);
        GfxDevice* device = GetUncheckedGfxDevice();
        // On this renderer the variant keeps just its text and keywords; the channels and
        // parameters below are not filled in. A null device does not stop the work, it only skips
        // the calls made on the device.
        if (device && device->GetRenderer() == kGfxRendererPSM)
            return sub;
        ChannelAssigns& channels = sub->GetChannels();
        // Bindings that the constructor already set up win; the parsed ones are used only when
        // there are none.
        if (channels.IsEmpty())
        {
            // A negative channel marks a vertex component that the program does not read.
            for (int component = 0; component < kVertexCompCount; ++component)
                if (parsed.channels.m_Channels[component] >= 0)
                    channels.Bind(static_cast<ShaderChannel>(parsed.channels.m_Channels[component]), static_cast<VertexComponent>(component));
            // With nothing bound at all, the position is bound to itself, so the channel set never
            // leaves this block empty.
            if (channels.IsEmpty())
                channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        }
        GpuProgramParameters& params = sub->GetParameters();
        AddGpuProgramParameters(params, parsed.matrixParams, parsed.vectorParams, -1, names);
        for (size_t i = 0; i < parsed.constantBuffers.size(); ++i)
        {
            const ParserSubProgram::ConstantBuffer& buffer = parsed.constantBuffers[i];
            int bindIndex = -1;
            // Buffers and bindings are matched by name. The loop does not stop at a match, so the
            // last one counts, and a buffer without a binding keeps -1.
            for (const auto& binding : parsed.constantBufferBindings)
                if (binding.name == buffer.name)
                    bindIndex = binding.index;
            // Rounds up to a multiple of 16: 20 becomes 35 and then 32, while 32 becomes 47 and
            // then 32 again.
            const int size = (buffer.size + 15) & ~15;
            const int index = params.AddConstantBuffer(buffer.name.c_str(), size, bindIndex);
            if (device)
                device->SetConstantBufferInfo(Intern(buffer.name).index, size);
            AddGpuProgramParameters(params, buffer.matrixParams, buffer.vectorParams, index, names);
        }
        // Runs once the vectors, matrices and constant buffers are in. ComputePassValuesHash in
        // ShaderPass.cpp needs this done before it asks for the size of the values, and does it
        // there if it is still open.
        params.MakeReady();
        for (const auto& texture : parsed.textureParams)
            params.AddTextureParam(texture.index, texture.samplerIndex, texture.name.c_str(), texture.dimension, names);
        for (const auto& buffer : parsed.bufferParams)
            params.AddBufferParam(buffer.index, buffer.name.c_str(), names, -1);
        return sub;
    }

    // The count given to the constructor is an upper bound, as variants can be skipped below; the
    // program may even end up with none. The caller owns the returned reference and has to release
    // it.
    Program* CreateProgramFromParsedProgram(const ParserProgram& parsed, ShaderType type, int gpuProgramID, PropertyNamesSet* names,
                                            const Shader* shader)
    {
        Program* program = VEZOD_NEW(Program, kMemShader)(static_cast<int>(parsed.m_SubPrograms.size()), type);
        program->SetGpuProgramID(gpuProgramID);
        GfxDevice* device = GetUncheckedGfxDevice();
        const bool nullDevice = device && device->GetRenderer() == kGfxRendererNull;
        bool first = true;
        for (const auto& parsedSub : parsed.m_SubPrograms)
        {
            // Variants for native shadow maps are left out where the hardware has none. The null
            // renderer keeps them whatever its caps say.
            if (!nullDevice && parsedSub->keywords.IsEnabled(keywords::kShadowsNative) && !gGraphicsCaps.hasNativeShadowMap)
                continue;
            // 0 builds the variant and 2 logs a message about old data; any other result drops the
            // variant without a word.
            const int usable = CheckGpuProgramUsable(parsedSub->programText.c_str());
            if (usable == 0)
            {
                SubProgram* sub = CreateSubProgramFromParsedSubProgram(*parsedSub, names);
                // Only the first variant that is really built gets compiled here. The flag is
                // cleared in this branch alone, so if variant 0 is skipped, variant 1 takes its
                // turn.
                if (first)
                    sub->EnsureCompiled();
                first = false;
                program->AddSubProgram(sub);
            }
            else if (usable == 2)
            {
                char message[512];
                // A long shader name is cut: at most 511 characters and the terminator fit.
                snprintf(message, sizeof(message),
                         "Failed to create a shader variant in '%s'. You probably have precompiled shader asset from an old Vezod version.",
                         shader ? g_LastParsedShaderName.c_str() : "<unknown shader>");
                DebugStringToFile(message, 0, __FILE__, __LINE__, 0x200);
            }
        }
        return program;
    }

    Pass* CreatePassFromParsedPass(const ParserPass& parsed, ShaderErrors&, const Shader* shader)
    {
        // Tested before anything is allocated. The null costs the subshader just this pass, unlike
        // a use pass that finds nothing, which costs the whole subshader.
        if (!gGraphicsCaps.hasDeferredRenderLoop && HasTagValue(parsed.state.tags, shadertag::kLightMode, "Deferred"))
            return nullptr;
        Pass* pass = VEZOD_NEW(Pass, kMemShader)(Pass::kPassNormal);
        ShaderState& state = pass->GetState();
        ShaderStateFromParsedShaderState(state, parsed.state, &pass->GetPropertyNames());
        for (const auto& tag : parsed.state.tags)
            pass->GetTags().insert(tag);
        // Lighting without an explicit LightMode makes this a vertex-lit pass. The tags must be
        // copied first, or the test would miss a LightMode given in the text and override it.
        if (parsed.state.lighting && pass->GetTags().find(shadertag::kLightMode) == pass->GetTags().end())
            pass->GetTags()[shadertag::kLightMode] = shadertag::kVertex;
        pass->SetName(parsed.state.name);
        for (int slot = 0; slot < kShaderTypeCount; ++slot)
        {
            if (!parsed.programs[slot])
                continue;
            Program* program =
                CreateProgramFromParsedProgram(*parsed.programs[slot], static_cast<ShaderType>(slot), parsed.state.gpuProgramID, &pass->GetPropertyNames(), shader);
            state.SetProgram(static_cast<ShaderType>(slot), program, shader);
            // Gives up the reference from creation; from here on the pass state is what keeps the
            // program.
            program->Release();
        }
        // This can leave a stage empty. Pass::IsPassSupported later refuses a pass that lacks its
        // vertex or fragment program.
        state.RemoveUnsupportedPrograms(shader);
        return pass;
    }

    Pass* CreatePassFromParsedGrabPass(const ParserGrabPass& parsed)
    {
        Pass* pass = VEZOD_NEW(Pass, kMemShader)(Pass::kPassGrab);
        pass->SetName(parsed.name);
        for (const auto& tag : parsed.tags)
            pass->GetTags().insert(tag);
        // Without a name the pass keeps an invalid texture name, which ApplyGrabPass takes as a
        // request for a fresh copy at each draw. A named texture is copied once and then reused.
        if (!parsed.textureName.empty())
            pass->SetGrabTextureName(Intern(parsed.textureName));
        return pass;
    }

    // Passes are added in the order of the text. AddPass takes over the reference it is given, so
    // none is released here.
    SubShader* CreateSubShaderFromParsedSubShader(const ParserSubShader& parsed, ShaderErrors& errors, const Shader* shader)
    {
        SubShader* subShader = VEZOD_NEW(SubShader, kMemShader)();
        for (const auto& basePass : parsed.m_Passes)
        {
            if (basePass->type == ParserBasePass::kGrabPass)
            {
                subShader->AddPass(CreatePassFromParsedGrabPass(static_cast<const ParserGrabPass&>(*basePass)));
                continue;
            }
            if (basePass->type == ParserBasePass::kNormalPass)
            {
                if (Pass* pass = CreatePassFromParsedPass(static_cast<const ParserPass&>(*basePass), errors, shader))
                    subShader->AddPass(pass);
                continue;
            }
            // Whatever is neither a grab pass nor a normal pass is taken as a use pass, hence the
            // cast.
            const std::string& name = static_cast<const ParserUsePass&>(*basePass).name;
            // The last slash divides the name, since shader names contain slashes themselves:
            // "Effects/Glow/BASE" means pass "BASE" of shader "Effects/Glow". No slash, or one
            // only at the very start, leaves no shader name and is an error.
            const size_t slash = name.rfind('/');
            bool added = false;
            if (slash == std::string::npos || slash == 0)
                errors.AddShaderError("UsePass: unable to separate shader/passname part in '" + name + "'", -1, false, false);
            else
            {
                const std::string shaderName = name.substr(0, slash);
                // A shader name of 256 characters or more is never found.
                IntShader* used = shaderName.size() < 256 ? FindNamedShader(shaderName) : nullptr;
                if (used && used->GetSubShaderCount() > 0)
                {
                    // Only the first subshader of the named shader is searched. Since that shader
                    // was linked when it was built, this is the first one the device can use.
                    dynamic_array<Pass*> found(kMemTempAlloc);
                    used->GetSubShader(0).FindNamedPasses(name.substr(slash + 1), found);
                    // FindNamedPasses has retained each pass, and that reference goes to this
                    // subshader. The pass object is then shared with the other shader.
                    for (Pass* pass : found)
                        subShader->AddPass(pass);
                    added = found.size() > 0;
                }
            }
            if (!added)
            {
                // The destructor releases the passes added so far. The shader itself goes on with
                // its other subshaders.
                VEZOD_DELETE(subShader, kMemShader);
                return nullptr;
            }
        }
        for (const auto& tag : parsed.m_Tags)
            subShader->GetTags().insert(tag);
        subShader->m_LOD = parsed.m_LOD;
        return subShader;
    }

    // Never returns null, even when no subshader survives; ParseShader checks the count. Property
    // defaults are filled before the subshaders are built.
    IntShader* CreateIntShaderFromParsedShader(const ParserShader& parsed, ShaderErrors& errors, const Shader* shader)
    {
        IntShader* runtime = VEZOD_NEW(IntShader, kMemShader)();
        // With the name left empty, ResolveFallback returns at once, so the shader is not looked
        // up while it is still being built. Building goes on after the message.
        if (!parsed.m_FallbackName.empty() && parsed.m_FallbackName == parsed.m_Name)
        {
            char message[512];
            snprintf(message, sizeof(message), "can't fallback to the same shader name '%s'", parsed.m_Name.c_str());
            errors.AddShaderError(message, 0, true, false);
        }
        else
            runtime->m_FallbackName = parsed.m_FallbackName;
        runtime->m_CustomEditorName = parsed.m_CustomEditorName;
        runtime->m_DependencyNames = parsed.m_Dependencies;

        PropertySheet& defaults = runtime->GetDefaultProperties();
        for (const ParserProperty& property : parsed.m_Properties.m_Props)
        {
            const FastPropertyName name = Intern(property.name);
            int index = -1;
            switch (property.type)
            {
                case ParserProperty::kTexture:
                {
                    // The environment is named after the property's default
                    // ("white", "bump", a global texture's name): a material
                    // without a texture there binds the texture of that name.
                    TexEnv* environment = defaults.GetOrCreateTextureProperty(name)->texEnv;
                    if (environment != nullptr)
                    {
                        // -1 stands for a property without a default texture name.
                        environment->m_Name = property.defaultTextureName.empty() ? -1 : Intern(property.defaultTextureName).index;
                        environment->m_Dimension = environment->m_RequiredDimension = property.textureDimension;
                    }
                    break;
                }
                // Numbers use only the first default; the types handled below take all four.
                case ParserProperty::kFloat:
                case ParserProperty::kRange:
                    defaults.SetFloat(name, property.defaults[0]);
                    break;
                default:
                    defaults.SetVector(name, Vector4f(property.defaults[0], property.defaults[1], property.defaults[2], property.defaults[3]));
                    break;
            }
            // The index is looked up after the value has been set, because the property is in the
            // sheet only from then on. Colours are always marked as gamma, other types just when
            // flagged.
            index = defaults.FindPropertyIndex(name);
            if (index >= 0 && (property.type == ParserProperty::kColor || (property.flags & ParserProperty::kGamma)))
                defaults.MarkPropertyGammaSpace(index);
        }
        // A subshader that came back null is left out and does not fail the shader.
        for (const auto& parsedSub : parsed.m_SubShaders)
            if (SubShader* subShader = CreateSubShaderFromParsedSubShader(*parsedSub, errors, shader))
                runtime->AddSubShader(subShader);
        // The order matters: the fallback's subshaders must be in place before linking drops the
        // unsuitable ones.
        ResolveFallback(*runtime);
        LinkShader(*runtime);
        return runtime;
    }
}

// A null result does not mean that there is no tree: text that parsed but has errors, or left no
// subshader, still hands its tree to parsedOut.
Rizuzev::IntShader* ParseShader(const char* text, unsigned long length, Rizuzev::ParserShader** parsedOut, ShaderErrors& errors,
                                GfxDeviceRenderer renderer, const Shader* shader, bool createdAtRunTime)
{
    errors.ClearNonProgramErrors();
    Rizuzev::ParserShader* parsed = PreParseShader(text, length, renderer, errors);
    // Set before the first return, so the caller's pointer is valid or null on every path.
    if (parsedOut)
        *parsedOut = parsed;
    if (!parsed)
        return nullptr;
    Rizuzev::IntShader* runtime = nullptr;
    if (!errors.HasErrors())
    {
        runtime = Rizuzev::CreateIntShaderFromParsedShader(*parsed, errors, shader);
        if (runtime && runtime->GetSubShaderCount() == 0)
        {
            // Fallback Off silences the message only; the empty shader is dropped either way.
            if (!parsed->m_FallbackOff)
                errors.AddShaderError(shader != nullptr && createdAtRunTime
                                          ? "Shader is not supported. Are you creating a fixed function shader using Material(string) constructor?"
                                          : "Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)",
                                      -1, true, false);
            // The return below relies on this also setting the pointer to null.
            VEZOD_DELETE(runtime, kMemShader);
        }
    }
    // The tree is destroyed here only when the caller did not ask for it.
    if (!parsedOut)
        VEZOD_DELETE(parsed, kMemShader);
    return runtime;
}
