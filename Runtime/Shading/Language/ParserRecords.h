// The records a parse of a shader text builds: one ParserShader with its
// properties, subshaders, passes (each with a full copy of the render state
// that applies to it), texture stages, programs and sub-programs. They are
// plain data: the conversion into runtime shaders copies what it needs, and
// the tree is destroyed afterwards (VEZOD_DELETE(shader, kMemShader)).
//
// Also here: the stack of render states that the grammar's blocks work on, and
// the small operations of the records (properties, channel bindings, program
// parameters).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramParameters.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywordSet.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"

class ShaderErrors;

namespace Rizuzev
{
    // A render-state value: the literal value when name is -1, else the material
    // property that supplies it when the state is built.
    struct FloatVal
    {
        float value = 0.0f;
        FastPropertyName name;

        FloatVal() = default;
        FloatVal(float v, FastPropertyName n) : value(v), name(n) {}
        explicit FloatVal(float v) : value(v) {}
    };

    // Four components and a name for the whole vector (-1 when the components apply).
    struct VectorVal
    {
        FloatVal x, y, z, w;
        FastPropertyName name;

        VectorVal() = default;
        VectorVal(float vx, float vy, float vz, float vw) : x(vx), y(vy), z(vz), w(vw) {}
    };

    // Parameter types of program parameters: the device layer's float, int and
    // bool, and the two reduced-precision types program texts declare.
    constexpr ShaderParamType kParserParamHalf = static_cast<ShaderParamType>(3);
    constexpr ShaderParamType kParserParamShort = static_cast<ShaderParamType>(4);

    // Tag ID to tag-value ID (shadertag::GetShaderTagID).
    typedef std::map<int, int> ParserTagMap;

    // Adds every tag of the source whose key the target does not have yet: a tag
    // set by an enclosing block is never replaced by a nested one.
    void AddTagsKeepingExisting(ParserTagMap& target, const ParserTagMap& source);

    struct ParserProperty
    {
        enum Type : int32_t
        {
            kColor = 0,
            kVector = 1,
            kFloat = 2,
            kRange = 3,
            kTexture = 4
        };
        // Attributes that are flags instead of list entries.
        enum Flags : int32_t
        {
            kHideInInspector = 1 << 0,
            kPerRendererData = 1 << 1,
            kNoScaleOffset = 1 << 2,
            kNormal = 1 << 3,
            kHDR = 1 << 4,
            kGamma = 1 << 5
        };

        std::string name;
        std::string description;
        std::vector<std::string> attributes;   // the bracketed attributes that are not flags
        Type type = kFloat;
        int flags = 0;
        // Colour or vector; for Float the value in [0]; for Range default, minimum, maximum.
        float defaults[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        std::string defaultTextureName;
        TextureDimension textureDimension = kTexDimAny;
    };

    struct ParserTextureProperty
    {
        std::string defaultTextureName;
        TextureDimension dimension = kTexDimAny;
    };

    struct ParserProperties
    {
        std::vector<ParserProperty> m_Props;

        void AddFloatProperty(const std::string& name, const std::string& description, const std::vector<std::string>& attributes, float value);
        void AddVectorProperty(const std::string& name, const std::string& description, const std::vector<std::string>& attributes, float x,
                               float y, float z, float w);
        void AddColorProperty(const std::string& name, const std::string& description, const std::vector<std::string>& attributes, float r,
                              float g, float b, float a);
        void AddRangeProperty(const std::string& name, const std::string& description, const std::vector<std::string>& attributes,
                              float value, float minimum, float maximum);
        void AddTextureProperty(const std::string& name, const std::string& description, const std::vector<std::string>& attributes,
                                const ParserTextureProperty& texture);
    };

    // Which shader channel feeds each of the 28 vertex program components.
    struct ParserBindChannels
    {
        int32_t m_Channels[kVertexCompCount];   // ShaderChannel, -1 while unbound
        uint32_t m_BoundComponents = 0;         // bit n: component n is bound
        uint32_t m_UsedChannels = 0;            // bit k: channel k is a source

        ParserBindChannels();

        // With check set the pair must pass CheckChannelBinding first. A valid pair
        // stores the channel for the component and sets both bits; -1 on either
        // side stores or sets nothing for that side. Values outside the
        // enumerations (which only a compiled program blob can hold) are ignored.
        void Bind(ShaderChannel channel, VertexComponent component, bool check, ShaderErrors* errors);
        // Takes every component the other record binds.
        void MergeWith(const ParserBindChannels& other);
    };
    // Valid: component -1, an Attr component, Vertex to Vertex, Normal to Normal,
    // Color to Color, or a texture coordinate or tangent channel to a TexCoord
    // component. Otherwise "Invalid channel binding (%d to %d)" at line 0.
    bool CheckChannelBinding(ShaderChannel channel, VertexComponent component, ShaderErrors* errors);

    // Everything a Category, SubShader or Pass block can set. Each block works on
    // a copy of the enclosing block's state; CreateDefaultShaderState sets the
    // root values every parse starts from.
    struct ParserShaderState
    {
        std::string name;   // upper-cased
        FloatVal zTest;
        FloatVal zWrite;
        int alphaTest = 0;   // comparison function, 0 off
        FloatVal alphaTestReference;
        FloatVal shininess;
        FloatVal cull;
        FloatVal offsetFactor;
        FloatVal offsetUnits;
        bool lighting = false;
        FloatVal alphaToMask;
        FloatVal srcBlend;
        FloatVal destBlend;
        FloatVal srcBlendAlpha;
        FloatVal destBlendAlpha;
        FloatVal blendOp;
        FloatVal blendOpAlpha;
        FloatVal colorMask;
        VectorVal color;   // fixed-function colour
        VectorVal matDiffuse;
        VectorVal matAmbient;
        VectorVal matSpecular;
        VectorVal matEmission;
        bool separateSpecular = false;
        FloatVal stencilOp;
        FloatVal stencilFailOp;
        FloatVal stencilZFailOp;
        FloatVal stencilComp;
        FloatVal stencilOpFront;
        FloatVal stencilFailOpFront;
        FloatVal stencilZFailOpFront;
        FloatVal stencilCompFront;
        FloatVal stencilOpBack;
        FloatVal stencilFailOpBack;
        FloatVal stencilZFailOpBack;
        FloatVal stencilCompBack;
        FloatVal stencilReadMask;
        FloatVal stencilWriteMask;
        FloatVal stencilRef;
        FloatVal fogStart;
        FloatVal fogEnd;
        FloatVal fogDensity;
        VectorVal fogColor;
        int fogMode = -1;
        int gpuProgramID = -1;
        int colorMaterial = 0;
        ParserBindChannels channels;
        ParserTagMap tags;
        int lod = 0;

        // The Material, Fog and Stencil blocks hand their fields to the enclosing state.
        void CopyMaterialFrom(const ParserShaderState& block);
        void CopyFogFrom(const ParserShaderState& block);
        void CopyStencilFrom(const ParserShaderState& block);
    };

    // One fixed-function texture stage: stored and inherited, not used further.
    struct ParserSetTexture
    {
        // scale << 24 | first source << 16 | operation << 8 | second source; see
        // the grammar for the operations.
        static constexpr uint32_t kDefaultColorCombiner = 0x01010000u;   // Combine Texture
        static constexpr uint32_t kDefaultAlphaCombiner = 0x01050004u;   // the same on alpha

        FastPropertyName textureName;
        uint32_t colorCombiner = kDefaultColorCombiner;
        uint32_t alphaCombiner = kDefaultAlphaCombiner;
        VectorVal constantColor;
        bool hasConstantColor = false;
        bool usesLightmapMatrix = false;

        ParserSetTexture() : constantColor(0.0f, 0.0f, 0.0f, 0.0f) {}
    };

    // The compiled program for one platform and keyword combination, with the
    // parameters its text declares.
    struct ParserSubProgram
    {
        struct VectorParameter
        {
            std::string name;
            ShaderParamType type = kShaderParamFloat;
            int index = 0;
            int dimension = 4;
        };
        struct MatrixParameter
        {
            std::string name;
            ShaderParamType type = kShaderParamFloat;
            int index = 0;
            int rowCount = 4;
        };
        struct TextureParameter
        {
            std::string name;
            int index = 0;
            int samplerIndex = 0;
            TextureDimension dimension = kTexDim2D;
        };
        struct BufferBinding
        {
            std::string name;
            int index = 0;
        };
        struct ConstantBuffer
        {
            std::string name;
            std::vector<MatrixParameter> matrixParams;
            std::vector<VectorParameter> vectorParams;
            int size = 0;
        };

        std::string programText;
        ParserBindChannels channels;
        ShaderKeywordSet keywords;
        std::vector<VectorParameter> vectorParams;
        std::vector<MatrixParameter> matrixParams;
        std::vector<TextureParameter> textureParams;
        std::vector<BufferBinding> bufferParams;
        std::vector<ConstantBuffer> constantBuffers;
        std::vector<BufferBinding> constantBufferBindings;

        ParserSubProgram();

        // Vector and matrix parameters go to the most recently started constant
        // buffer, or to the sub-program's own lists before any.
        void AddVectorParam(ShaderParamType type, int index, int dimension, const std::string& name);
        void AddMatrixParam(ShaderParamType type, int index, const std::string& name, int rows);
        void AddTextureParam(int index, const std::string& name, TextureDimension dimension, int samplerIndex);
        void AddBufferParam(int index, const std::string& name);
        void SetConstBuffer(const std::string& name, int size);
        void BindCB(const std::string& name, int index);
        // The set becomes exactly the named keywords (registered when new).
        void SetKeywords(const std::vector<std::string>& names);
    };

    struct ParserProgram
    {
        std::vector<std::unique_ptr<ParserSubProgram>> m_SubPrograms;
    };

    struct ParserBasePass
    {
        enum Type : int32_t
        {
            kNormalPass = 0,
            kUsePass = 1,
            kGrabPass = 2
        };

        explicit ParserBasePass(Type passType) : type(passType) {}
        virtual ~ParserBasePass() = default;

        Type type;
    };

    struct ParserPass : ParserBasePass
    {
        ParserPass() : ParserBasePass(kNormalPass) {}

        ParserShaderState state;
        std::vector<ParserSetTexture> textures;
        // Indexed by ShaderType; slot 0 stays empty.
        std::unique_ptr<ParserProgram> programs[kShaderTypeCount];
    };

    struct ParserUsePass : ParserBasePass
    {
        ParserUsePass() : ParserBasePass(kUsePass) {}

        std::string name;   // shader name, "/", pass name
    };

    struct ParserGrabPass : ParserBasePass
    {
        ParserGrabPass() : ParserBasePass(kGrabPass) {}

        std::string name;          // upper-cased
        std::string textureName;   // empty when not given
        ParserTagMap tags;
    };

    struct ParserSubShader
    {
        std::vector<std::unique_ptr<ParserBasePass>> m_Passes;
        ParserTagMap m_Tags;
        int m_LOD = 0;
    };

    struct ParserShader
    {
        ParserProperties m_Properties;
        std::vector<std::unique_ptr<ParserSubShader>> m_SubShaders;
        std::string m_Name;
        std::string m_CustomEditorName;
        std::string m_FallbackName;
        std::vector<std::pair<std::string, std::string>> m_Dependencies;   // dependency name, shader name
        bool m_FallbackOff = false;
    };

    // The state stack of the parse. It owns the states on it; Pop hands the top
    // to the caller without destroying it.
    void PushParserState(ParserShaderState* state);
    ParserShaderState* PopParserState();
    ParserShaderState* TopParserState();
    int ParserStateStackSize();
    // Forgets every entry (the caller destroyed them or takes them).
    void ClearParserStateStack();
}
