/*
 * Holds the globals of the running parse and the operations that fill its records. Token strings
 * come from the pool in g_ParserAllocator, finished programs wait in g_CurrentPrograms, and the
 * render states of nested blocks sit on g_StateStack. None of these functions takes the parse lock
 * itself, so code that touches the globals must already hold it. The record operations work on
 * their own object and also serve the blob loader, which fills a ParserSubProgram through the same
 * calls. Several of them depend on call order, above all the parameter calls, which follow the
 * latest SetConstBuffer.
 */
#include "Runtime/Shading/Language/ParserRecords.h"

#include <cstring>

#include "Runtime/Core/Allocator/StackAllocator.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/Shading/Language/ParserGlobals.h"
#include "Runtime/Shading/Language/ShaderErrors.h"

Rizuzev::ParserShader* g_ParserCurrentShader = nullptr;
ShaderErrors* g_ParserCurrentErrors = nullptr;
GfxDeviceRenderer g_ParserCurrentRendererType = kGfxRendererOpenGL;
StackAllocator* g_ParserAllocator = nullptr;
Rizuzev::ParserProgram* g_CurrentPrograms[kShaderTypeCount] = {};
bool s_IgnoreCurrentSubProgram = false;
std::string g_LastParsedShaderName;

namespace Rizuzev
{
    // Plain pointers: popping an entry or clearing the stack destroys no state, so whoever removes
    // one must delete it or pass it on.
    std::vector<ParserShaderState*> g_StateStack;

    Mutex& GetParserLock()
    {
        // A type local to this function cannot be named elsewhere, so no other code can ask for
        // the same mutex by its tag.
        struct ParserLockTag;
        return ImmortalMutex<ParserLockTag>();
    }

    // The text need not be terminated, since the length alone decides what is copied.
    // g_ParserAllocator must be set, and the result is null when the pool has no room.
    char* AllocateParserString(const char* text, size_t length)
    {
        char* copy = static_cast<char*>(g_ParserAllocator->Allocate(length + 1, 1));
        if (!copy)
            return nullptr;
        memcpy(copy, text, length);
        copy[length] = '\0';
        return copy;
    }

    void FreeParserString(char* text)
    {
        if (text)
            g_ParserAllocator->Deallocate(text);
    }

    void ClearPendingPrograms()
    {
        // Iterates by reference so that the slot itself is nulled. A copy would leave a dangling
        // pointer, and the next call would delete it again.
        for (ParserProgram*& program : g_CurrentPrograms)
        {
            delete program;
            program = nullptr;
        }
    }

    // With target {5:1} and source {5:2, 6:3} the target ends as {5:1, 6:3}.
    void AddTagsKeepingExisting(ParserTagMap& target, const ParserTagMap& source)
    {
        // map::insert leaves a present key alone.
        target.insert(source.begin(), source.end());
    }

    // ---- properties ----

    namespace
    {
        // The attributes that set flag bits 0 to 5, in bit order.
        const char* const kFlagAttributes[] = {"HideInInspector", "PerRendererData", "NoScaleOffset", "Normal", "HDR", "Gamma"};

        // Appends a property and sorts its attributes into flag bits and list entries, ignoring
        // case for the flags. The returned reference points into the vector and is valid only
        // until the next append, so callers finish the property at once. Names are not compared
        // with earlier ones, so a duplicate becomes a second entry.
        ParserProperty& AppendProperty(std::vector<ParserProperty>& properties, const std::string& name, const std::string& description,
                                       const std::vector<std::string>& attributes, ParserProperty::Type type)
        {
            properties.emplace_back();
            ParserProperty& property = properties.back();
            property.name = name;
            property.description = description;
            property.type = type;
            for (const std::string& attribute : attributes)
            {
                int flag = -1;
                for (int bit = 0; bit < 6; ++bit)
                    if (StrICmp(attribute.c_str(), kFlagAttributes[bit]) == 0)
                        flag = bit;
                // A second spelling for bit 5: both "sRGB" and "Gamma" set the value 32.
                if (flag < 0 && StrICmp(attribute.c_str(), "sRGB") == 0)
                    flag = 5;
                // "HideInInspector" with "HDR" gives 1 | 16 = 17, and neither name reaches the
                // list. Any other attribute is kept as written, in order.
                if (flag >= 0)
                    property.flags |= 1 << flag;
                else
                    property.attributes.push_back(attribute);
            }
            return property;
        }

        void SetDefaults(ParserProperty& property, float a, float b, float c, float d)
        {
            property.defaults[0] = a;
            property.defaults[1] = b;
            property.defaults[2] = c;
            property.defaults[3] = d;
        }
    }

    void ParserProperties::AddFloatProperty(const std::string& name, const std::string& description, const std::vector<std::string>& attributes,
                                            float value)
    {
        SetDefaults(AppendProperty(m_Props, name, description, attributes, ParserProperty::kFloat), value, 0.0f, 0.0f, 0.0f);
    }

    void ParserProperties::AddVectorProperty(const std::string& name, const std::string& description, const std::vector<std::string>& attributes,
                                             float x, float y, float z, float w)
    {
        SetDefaults(AppendProperty(m_Props, name, description, attributes, ParserProperty::kVector), x, y, z, w);
    }

    void ParserProperties::AddColorProperty(const std::string& name, const std::string& description, const std::vector<std::string>& attributes,
                                            float r, float g, float b, float a)
    {
        SetDefaults(AppendProperty(m_Props, name, description, attributes, ParserProperty::kColor), r, g, b, a);
    }

    void ParserProperties::AddRangeProperty(const std::string& name, const std::string& description, const std::vector<std::string>& attributes,
                                            float value, float minimum, float maximum)
    {
        // The default comes first, then the limits: a default of 0.5 in 0 to 1 is stored as {0.5,
        // 0, 1, 0}. The value is not clamped to the limits here.
        SetDefaults(AppendProperty(m_Props, name, description, attributes, ParserProperty::kRange), value, minimum, maximum, 0.0f);
    }

    void ParserProperties::AddTextureProperty(const std::string& name, const std::string& description, const std::vector<std::string>& attributes,
                                              const ParserTextureProperty& texture)
    {
        ParserProperty& property = AppendProperty(m_Props, name, description, attributes, ParserProperty::kTexture);
        property.defaultTextureName = texture.defaultTextureName;
        property.textureDimension = texture.dimension;
    }

    // ---- channel bindings ----

    ParserBindChannels::ParserBindChannels()
    {
        // The array has no initialiser of its own, so without this loop unbound components would
        // hold indeterminate values instead of -1.
        for (int32_t& channel : m_Channels)
            channel = kShaderChannelNone;
    }

    // The error sink may be null, in which case only the result tells of a bad pair.
    bool CheckChannelBinding(ShaderChannel channel, VertexComponent component, ShaderErrors* errors)
    {
        // Component -1 and the Attr components accept any channel, including -1. The other
        // components take only their matching channels, so Vertex to Normal fails.
        const bool valid = component == kVertexCompNone || (component >= kVertexCompAttrib0 && component < kVertexCompCount)
                           || (channel == kShaderChannelVertex && component == kVertexCompVertex)
                           || (channel == kShaderChannelNormal && component == kVertexCompNormal)
                           || (channel == kShaderChannelColor && component == kVertexCompColor)
                           || (channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTangent && component >= 3
                               && component <= kVertexCompTexCoord0 + 7);
        if (!valid && errors)
            errors->AddShaderError(Format("Invalid channel binding (%d to %d)", static_cast<int>(channel), static_cast<int>(component)), 0, false,
                                   false);
        return valid;
    }

    void ParserBindChannels::Bind(ShaderChannel channel, VertexComponent component, bool check, ShaderErrors* errors)
    {
        // The masks are 32 bits and the table has 28 entries: anything else would
        // shift past a word or index past the table.
        if (channel < kShaderChannelNone || channel >= 32 || component < kVertexCompNone || component >= kVertexCompCount)
            return;
        if (check && !CheckChannelBinding(channel, component, errors))
            return;
        // Binding a component to channel -1 still stores -1 and sets its bound bit, so a bound
        // component may have no source. Rebinding replaces the channel but leaves the earlier
        // channel's bit in m_UsedChannels.
        if (component != kVertexCompNone)
        {
            m_Channels[component] = channel;
            m_BoundComponents |= 1u << component;
        }
        if (channel != kShaderChannelNone)
            m_UsedChannels |= 1u << channel;
    }

    // Where both records bind a component, the other one's channel wins. Used bits are derived
    // from the components taken over, so a bit the other record holds without a bound component is
    // not carried across.
    void ParserBindChannels::MergeWith(const ParserBindChannels& other)
    {
        for (int component = 0; component < kVertexCompCount; ++component)
        {
            if (!(other.m_BoundComponents & (1u << component)))
                continue;
            const int32_t channel = other.m_Channels[component];
            m_Channels[component] = channel;
            m_BoundComponents |= 1u << component;
            // A component can be bound to -1, and shifting by that would be undefined.
            if (channel != kShaderChannelNone)
                m_UsedChannels |= 1u << channel;
        }
    }

    // ---- render states ----

    void ParserShaderState::CopyMaterialFrom(const ParserShaderState& block)
    {
        // Each field is copied whether or not the block set it. That works because a block starts
        // from a copy of the enclosing state, so untouched fields bring back the inherited value.
        // A new material field must be added here or its setting is lost when the block closes.
        matDiffuse = block.matDiffuse;
        matAmbient = block.matAmbient;
        matSpecular = block.matSpecular;
        matEmission = block.matEmission;
        shininess = block.shininess;
    }

    void ParserShaderState::CopyFogFrom(const ParserShaderState& block)
    {
        fogColor = block.fogColor;
        fogMode = block.fogMode;
        fogDensity = block.fogDensity;
        fogStart = block.fogStart;
        fogEnd = block.fogEnd;
    }

    // Carries the general, front and back sets together with the reference and masks. Each
    // FloatVal brings its property name along, so values supplied by a material stay linked.
    void ParserShaderState::CopyStencilFrom(const ParserShaderState& block)
    {
        stencilRef = block.stencilRef;
        stencilReadMask = block.stencilReadMask;
        stencilWriteMask = block.stencilWriteMask;
        stencilComp = block.stencilComp;
        stencilOp = block.stencilOp;
        stencilFailOp = block.stencilFailOp;
        stencilZFailOp = block.stencilZFailOp;
        stencilCompFront = block.stencilCompFront;
        stencilOpFront = block.stencilOpFront;
        stencilFailOpFront = block.stencilFailOpFront;
        stencilZFailOpFront = block.stencilZFailOpFront;
        stencilCompBack = block.stencilCompBack;
        stencilOpBack = block.stencilOpBack;
        stencilFailOpBack = block.stencilFailOpBack;
        stencilZFailOpBack = block.stencilZFailOpBack;
    }

    void PushParserState(ParserShaderState* state) { g_StateStack.push_back(state); }

    // Null on an empty stack; otherwise the caller now owns the state.
    ParserShaderState* PopParserState()
    {
        if (g_StateStack.empty())
            return nullptr;
        ParserShaderState* top = g_StateStack.back();
        g_StateStack.pop_back();
        return top;
    }

    // The state stays on the stack and belongs to it, so the caller may edit it but not delete it.
    ParserShaderState* TopParserState() { return g_StateStack.empty() ? nullptr : g_StateStack.back(); }

    int ParserStateStackSize() { return static_cast<int>(g_StateStack.size()); }

    // Swapping with a temporary also frees the vector's storage, which clear() need not do.
    void ClearParserStateStack() { std::vector<ParserShaderState*>().swap(g_StateStack); }

    // ---- sub-programs ----

    ParserSubProgram::ParserSubProgram()
    {
        // Reserves capacity only: the lists start empty and may grow beyond these sizes.
        vectorParams.reserve(8);
        matrixParams.reserve(4);
        textureParams.reserve(4);
    }

    // The target list depends on the calls made before: a parameter added before any
    // SetConstBuffer goes to the sub-program's own list, and one added after it goes to that
    // buffer. There is no way back to the own list once a buffer has been started.
    void ParserSubProgram::AddVectorParam(ShaderParamType type, int index, int dimension, const std::string& name)
    {
        VectorParameter parameter;
        parameter.name = name;
        parameter.type = type;
        parameter.index = index;
        parameter.dimension = dimension;
        (constantBuffers.empty() ? vectorParams : constantBuffers.back().vectorParams).push_back(parameter);
    }

    void ParserSubProgram::AddMatrixParam(ShaderParamType type, int index, const std::string& name, int rows)
    {
        MatrixParameter parameter;
        parameter.name = name;
        parameter.type = type;
        parameter.index = index;
        parameter.rowCount = rows;
        (constantBuffers.empty() ? matrixParams : constantBuffers.back().matrixParams).push_back(parameter);
    }

    // Textures, like buffers, stay in the sub-program's own list even after a constant buffer has
    // been started.
    void ParserSubProgram::AddTextureParam(int index, const std::string& name, TextureDimension dimension, int samplerIndex)
    {
        TextureParameter parameter;
        parameter.name = name;
        parameter.index = index;
        parameter.samplerIndex = samplerIndex;
        parameter.dimension = dimension;
        textureParams.push_back(parameter);
    }

    void ParserSubProgram::AddBufferParam(int index, const std::string& name)
    {
        BufferBinding binding;
        binding.name = name;
        binding.index = index;
        bufferParams.push_back(binding);
    }

    // Starts a new entry each time, even for a repeated name, and makes it the target of the
    // vector and matrix parameters that follow.
    void ParserSubProgram::SetConstBuffer(const std::string& name, int size)
    {
        constantBuffers.emplace_back();
        constantBuffers.back().name = name;
        constantBuffers.back().size = size;
    }

    // Records only the name and slot without looking the buffer up, so it may be called before or
    // after SetConstBuffer and does not change where parameters go.
    void ParserSubProgram::BindCB(const std::string& name, int index)
    {
        BufferBinding binding;
        binding.name = name;
        binding.index = index;
        constantBufferBindings.push_back(binding);
    }

    void ParserSubProgram::SetKeywords(const std::vector<std::string>& names)
    {
        // Without the reset, keywords from an earlier call would stay enabled. An empty list
        // therefore leaves an empty set.
        keywords.Reset();
        for (const std::string& name : names)
            keywords.Enable(keywords::Create(name.c_str()));
    }
}
