// The render state of a normal pass: blending, depth, culling and bias, and
// stencil, each value a literal or a float property read when device states are
// built; the GPU program of every stage; and the device state objects built for
// the values in use.
//
// Applying a pass picks the variant of every stage for the enabled keywords,
// falling back to the error shader's programs when a stage cannot run, binds
// them with the current property values, and sets the device states.
//
// Device states are remembered per state key (the material's hash of the
// properties the state reads) and, for states that read properties the shader
// does not declare, by their converted values, so such a state reuses one entry
// per distinct result however often the global value changes.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywordSet.h"
#include "Runtime/Shading/Language/ParserRecords.h"

class ChannelAssigns;
class Shader;

namespace Rizuzev
{
    class Pass;
    class Program;
    class PropertySheet;
    class ShaderPassContext;
    class ShaderState;
    class SubProgram;

    struct ShaderBlendStateDesc
    {
        FloatVal srcBlend, destBlend, srcBlendAlpha, destBlendAlpha;
        FloatVal blendOp, blendOpAlpha;
        FloatVal colMask;
        FloatVal alphaToMask;

        void ToGfxBlendState(const PropertySheet* sheet, const ShaderPassContext& context, GfxBlendState& out) const;
    };

    struct ShaderDepthStateDesc
    {
        FloatVal depthWrite;
        FloatVal depthFunc;

        void ToGfxDepthState(const PropertySheet* sheet, const ShaderPassContext& context, GfxDepthState& out) const;
    };

    struct ShaderRasterStateDesc
    {
        FloatVal cullMode;
        FloatVal depthBias;
        FloatVal slopeScaledDepthBias;

        void ToGfxRasterState(const PropertySheet* sheet, const ShaderPassContext& context, GfxRasterState& out) const;
    };

    struct ShaderStencilOpDesc
    {
        FloatVal comp, pass, fail, zFail;
    };

    struct ShaderStencilStateDesc
    {
        FloatVal readMask;
        FloatVal writeMask;
        ShaderStencilOpDesc general, front, back;

        // The general operations stand in for the face the converted cull mode
        // leaves visible (both faces with culling off).
        void ToGfxStencilState(const PropertySheet* sheet, const ShaderPassContext& context, const GfxRasterState& raster,
                               GfxStencilState& out) const;
    };

    // Where a pass that cannot be drawn takes its programs from, and where it
    // reports its shader: the shader assets. Null: such a pass binds no programs.
    class IErrorShaderHost
    {
    public:
        virtual ~IErrorShaderHost() {}
        // The first pass state of the default shader's active subshader, or null.
        virtual ShaderState* GetErrorShaderState() = 0;
        virtual void MarkShaderStateNotSupported(const Shader* shader) = 0;
        virtual void MarkShaderHasErrors(const Shader* shader) = 0;
    };
    IErrorShaderHost* GetErrorShaderHost();
    void SetErrorShaderHost(IErrorShaderHost* host);

    // Stencil set by passes; the deferred render loops turn it off around their
    // own stencil use (passes then only hand over their reference value).
    extern bool g_GlobalAllowShaderStencil;

    // The hash of the float values of the listed properties (0 for none).
    uint32_t ComputeStateBlockValuesHash(const dynamic_array<int>& properties, const PropertySheet* sheet, const ShaderPassContext& context);
    // Adds an ordinary property a value reads to the list (literals and built-in
    // names are skipped); true when the default sheet has no float value for it.
    bool AddPropertyToArray(const PropertySheet* defaultSheet, dynamic_array<int>& properties, const FloatVal& value);

    class ShaderState
    {
    public:
        static constexpr int kMaxRetries = 10;

        struct DeviceStates
        {
            uint32_t key;
            GfxBlendState blendDesc;
            GfxDepthState depthDesc;
            GfxRasterState rasterDesc;
            GfxStencilState stencilDesc;
            DeviceBlendState* blend;
            DeviceDepthState* depth;
            DeviceRasterState* raster;
            DeviceStencilState* stencil;
        };

        ShaderState();
        ~ShaderState();
        ShaderState(const ShaderState&) = delete;
        ShaderState& operator=(const ShaderState&) = delete;

        // Builds and keeps the device objects for the key unless it has them.
        void BuildDeviceStates(uint32_t key, const PropertySheet* sheet, const ShaderPassContext& context);
        void FindPropsAffectingStateBlocks(const PropertySheet* defaultSheet, dynamic_array<int>& shaderStateProperties);
        // A null program is ignored; an unsupported one marks the state unsupported.
        void SetProgram(ShaderType type, Program* program, const Shader* shader);
        void RemoveUnsupportedPrograms(const Shader* shader);
        bool IsShaderStateSupported() const;
        bool GetSupportsFullForwardShadows() const;
        void FindSubProgramsToUse(const Shader* shader, const Pass* pass, SubProgram* outPrograms[kShaderTypeCount], ShaderPassContext& context);
        // Answers the vertex variant's channel assigns, or null.
        const ChannelAssigns* ApplyShaderState(uint32_t key, const PropertySheet* sheet, ShaderPassContext& context, const Shader* shader,
                                               const Pass* pass);

        Program* GetProgram(ShaderType type) const { return m_Programs[type]; }
        bool IsNotSupported() const { return m_NotSupported; }
        const dynamic_array<DeviceStates>& GetDeviceStates() const { return m_DeviceStates; }
        const dynamic_array<int>& GetStateProperties() const { return m_StateProperties; }
        bool HasUndeclaredStateProperties() const { return m_HasUndeclaredStateProperties; }
        const dynamic_array<ShaderKeywordSet>& GetUnsupportedVariants() const { return m_UnsupportedVariants; }

        FloatVal m_StencilRef;
        ShaderBlendStateDesc m_Blend;
        ShaderDepthStateDesc m_Depth;
        ShaderRasterStateDesc m_Raster;
        ShaderStencilStateDesc m_Stencil;
        int m_LightMode;
        int m_GpuProgramID;

    private:
        // The entry for the current values (built when new), keyed by value.
        const DeviceStates& FindOrBuildByValue(const PropertySheet* sheet, const ShaderPassContext& context);
        void Convert(const PropertySheet* sheet, const ShaderPassContext& context, DeviceStates& entry) const;
        void UseErrorShader(SubProgram* outPrograms[kShaderTypeCount]) const;

        dynamic_array<DeviceStates> m_DeviceStates;
        Program* m_Programs[kShaderTypeCount];
        dynamic_array<ShaderKeywordSet> m_UnsupportedVariants;
        bool m_NotSupported;
        dynamic_array<int> m_StateProperties;
        bool m_HasUndeclaredStateProperties;
    };
}
