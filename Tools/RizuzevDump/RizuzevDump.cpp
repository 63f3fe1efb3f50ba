/*
 * Turns parser records, scanned tokens and messages into plain text. DumpParsedShader walks the
 * tree from shader to properties, subshaders and passes and hands one Writer down through the
 * Write helpers, so the nesting depth lives in that object and each helper must leave it as it
 * found it. WritePass calls DumpSubProgram, which builds its text with a Writer of its own, and
 * feeds the lines back into the outer one. DumpTokens and DumpMessages produce flat lists and use
 * no Writer.
 */
#include "Tools/RizuzevDump/RizuzevDump.h"

#include <algorithm>
#include <utility>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/Shading/Language/ParserRecords.h"
#include "Runtime/Shading/Language/ShaderErrors.h"
#include "Runtime/Shading/Language/ShaderParser.h"
#include "Runtime/Shading/ShaderTags.h"

namespace
{
    using namespace Rizuzev;

    // Collects lines at a current depth. In and Out must be paired on every path through a
    // function, otherwise everything written afterwards shifts; WritePass can return early for
    // UsePass and GrabPass because it has not called In by then.
    class Writer
    {
    public:
        explicit Writer(int indent) : m_Indent(indent) {}

        void Line(const std::string& text)
        {
            m_Text.append(2 * m_Indent, ' ');
            m_Text += text;
            m_Text += '\n';
        }
        void In() { ++m_Indent; }
        void Out() { --m_Indent; }
        const std::string& Text() const { return m_Text; }

    private:
        int m_Indent;
        std::string m_Text;
    };

    std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

    // %g keeps six significant digits and drops trailing zeros: 1 prints as 1, one third as
    // 0.333333. Values that differ only beyond the sixth digit look alike in the dump.
    std::string Number(float value) { return Format("%g", value); }

    std::string Name(FastPropertyName name) { return std::string("[") + name.GetName() + "]"; }

    // A valid name means the value is bound to a property; the number stored beside it is then not
    // printed.
    std::string Value(const FloatVal& value) { return value.name.IsValid() ? Name(value.name) : Number(value.value); }

    // The components are printed even when the whole vector is bound, with the binding after them,
    // as in (1, 1, 1, 1) from [_Color].
    std::string Value(const VectorVal& value)
    {
        std::string text = "(" + Value(value.x) + ", " + Value(value.y) + ", " + Value(value.z) + ", " + Value(value.w) + ")";
        if (value.name.IsValid())
            text += " from " + Name(value.name);
        return text;
    }

    std::string Tags(const ParserTagMap& tags)
    {
        std::vector<std::string> entries;
        for (const auto& tag : tags)
            entries.push_back(shadertag::GetShaderTagName(tag.first) + "=" + shadertag::GetShaderTagName(tag.second));
        // Sorting the finished name=value texts makes the order depend on the names alone, not on
        // how the map arranges its keys.
        std::sort(entries.begin(), entries.end());
        std::string text = "{";
        for (size_t i = 0; i < entries.size(); ++i)
            text += (i ? " " : "") + entries[i];
        return text + "}";
    }

    std::string Channels(const ParserBindChannels& channels)
    {
        std::string text = "{";
        bool first = true;
        // Bit n of m_BoundComponents tells whether entry n of m_Channels counts. With mask 0x5,
        // entry 0 holding 0 and entry 2 holding 3, the list reads {0<-0 2<-3}; both masks follow
        // in hex as stored.
        for (int component = 0; component < kVertexCompCount; ++component)
        {
            if (!(channels.m_BoundComponents & (1u << component)))
                continue;
            text += Format("%s%d<-%d", first ? "" : " ", component, channels.m_Channels[component]);
            first = false;
        }
        return text + Format("} components 0x%x channels 0x%x", channels.m_BoundComponents, channels.m_UsedChannels);
    }

    std::string Keywords(const ShaderKeywordSet& set)
    {
        std::vector<std::string> names;
        keywords::KeywordSetToKeywordNames(set, names);
        std::string text = "{";
        for (size_t i = 0; i < names.size(); ++i)
            text += (i ? " " : "") + names[i];
        return text + "}";
    }

    const char* kPropertyTypes[] = {"Color", "Vector", "Float", "Range", "Texture"};
    // Indexed by program slot. Entry 0 is not printed, since WritePass starts at slot 1.
    const char* kProgramSlots[kShaderTypeCount] = {"", "vp", "fp", "gp", "hp", "dp"};

    void WriteProperties(Writer& out, const ParserProperties& properties)
    {
        out.Line(Format("Properties (%d)", static_cast<int>(properties.m_Props.size())));
        out.In();
        for (const ParserProperty& p : properties.m_Props)
        {
            // Keeps the index inside kPropertyTypes: a type outside 0 to 4 takes entry 0 and
            // prints as Color.
            const int type = p.type >= 0 && p.type <= 4 ? p.type : 0;
            std::string line = p.name + " " + Quoted(p.description) + " " + kPropertyTypes[type];
            // A texture shows a default name and a dimension. The other types print all four
            // defaults whatever the type, so a Float shows four numbers too.
            if (p.type == ParserProperty::kTexture)
                line += " " + Quoted(p.defaultTextureName) + Format(" dimension %d", p.textureDimension);
            else
                line += " (" + Number(p.defaults[0]) + ", " + Number(p.defaults[1]) + ", " + Number(p.defaults[2]) + ", "
                        + Number(p.defaults[3]) + ")";
            line += Format(" flags 0x%x", p.flags);
            for (const std::string& attribute : p.attributes)
                line += " [" + attribute + "]";
            out.Line(line);
        }
        out.Out();
    }

    // Fields print in a fixed order and defaults are not left out, so two dumps can be compared
    // line by line. States such as ZTest or the blend factors go through Value and appear as a
    // number or a property name, not as the keyword from the shader text.
    void WriteState(Writer& out, const ParserShaderState& s)
    {
        out.Line("State");
        out.In();
        out.Line("Name " + Quoted(s.name));
        out.Line("ZTest " + Value(s.zTest) + " ZWrite " + Value(s.zWrite));
        out.Line(Format("AlphaTest %d ", s.alphaTest) + Value(s.alphaTestReference) + " AlphaToMask " + Value(s.alphaToMask));
        out.Line("Cull " + Value(s.cull) + " Offset " + Value(s.offsetFactor) + ", " + Value(s.offsetUnits));
        out.Line("Blend " + Value(s.srcBlend) + " " + Value(s.destBlend) + ", " + Value(s.srcBlendAlpha) + " " + Value(s.destBlendAlpha));
        out.Line("BlendOp " + Value(s.blendOp) + ", " + Value(s.blendOpAlpha) + " ColorMask " + Value(s.colorMask));
        out.Line(std::string("Lighting ") + (s.lighting ? "On" : "Off") + " SeparateSpecular " + (s.separateSpecular ? "On" : "Off")
                 + Format(" ColorMaterial %d", s.colorMaterial));
        out.Line("Color " + Value(s.color));
        out.Line("Material Diffuse " + Value(s.matDiffuse) + " Ambient " + Value(s.matAmbient));
        out.Line("Material Specular " + Value(s.matSpecular) + " Emission " + Value(s.matEmission) + " Shininess " + Value(s.shininess));
        out.Line("Stencil Ref " + Value(s.stencilRef) + " ReadMask " + Value(s.stencilReadMask) + " WriteMask " + Value(s.stencilWriteMask));
        out.Line("Stencil Comp " + Value(s.stencilComp) + " Pass " + Value(s.stencilOp) + " Fail " + Value(s.stencilFailOp) + " ZFail "
                 + Value(s.stencilZFailOp));
        out.Line("Stencil CompFront " + Value(s.stencilCompFront) + " PassFront " + Value(s.stencilOpFront) + " FailFront "
                 + Value(s.stencilFailOpFront) + " ZFailFront " + Value(s.stencilZFailOpFront));
        out.Line("Stencil CompBack " + Value(s.stencilCompBack) + " PassBack " + Value(s.stencilOpBack) + " FailBack "
                 + Value(s.stencilFailOpBack) + " ZFailBack " + Value(s.stencilZFailOpBack));
        out.Line(Format("Fog Mode %d", s.fogMode) + " Color " + Value(s.fogColor) + " Density " + Value(s.fogDensity) + " Range "
                 + Value(s.fogStart) + ", " + Value(s.fogEnd));
        out.Line(Format("GpuProgramID %d LOD %d", s.gpuProgramID, s.lod));
        out.Line("BindChannels " + Channels(s.channels));
        out.Line("Tags " + Tags(s.tags));
        out.Out();
    }

    void WriteTextureStage(Writer& out, const ParserSetTexture& stage)
    {
        out.Line("SetTexture " + Name(stage.textureName) + Format(" combine 0x%08x alpha 0x%08x", stage.colorCombiner, stage.alphaCombiner)
                 + (stage.hasConstantColor ? " constantColor " + Value(stage.constantColor) : std::string())
                 + (stage.usesLightmapMatrix ? " lightmapMatrix" : ""));
    }

    // base.type decides which record the reference is cast to, and static_cast does not check it,
    // so the type must match the object. UsePass and GrabPass take one line and return; only a
    // normal pass reaches the cast to ParserPass and gets a nested block.
    void WritePass(Writer& out, int index, const ParserBasePass& base)
    {
        switch (base.type)
        {
            case ParserBasePass::kUsePass:
                out.Line(Format("Pass %d UsePass ", index) + Quoted(static_cast<const ParserUsePass&>(base).name));
                return;
            case ParserBasePass::kGrabPass:
            {
                const ParserGrabPass& grab = static_cast<const ParserGrabPass&>(base);
                out.Line(Format("Pass %d GrabPass name ", index) + Quoted(grab.name) + " texture " + Quoted(grab.textureName) + " tags "
                         + Tags(grab.tags));
                return;
            }
            case ParserBasePass::kNormalPass: break;
        }
        const ParserPass& pass = static_cast<const ParserPass&>(base);
        out.Line(Format("Pass %d", index));
        out.In();
        WriteState(out, pass.state);
        for (const ParserSetTexture& stage : pass.textures)
            WriteTextureStage(out, stage);
        // Programs appear in slot order. A slot without a program holds a null pointer and must be
        // skipped before the dereference below.
        for (int slot = 1; slot < kShaderTypeCount; ++slot)
        {
            if (!pass.programs[slot])
                continue;
            const ParserProgram& program = *pass.programs[slot];
            out.Line(Format("Program \"%s\" (%d sub-programs)", kProgramSlots[slot], static_cast<int>(program.m_SubPrograms.size())));
            out.In();
            for (const auto& subProgram : program.m_SubPrograms)
            {
                std::string text = DumpSubProgram(*subProgram, 0);
                size_t start = 0;
                // Relies on the dump ending with a line end, which Writer::Line appends, so find
                // succeeds on every round. Without it find would return npos, end + 1 would wrap
                // to 0 and the loop would start over.
                while (start < text.size())
                {
                    const size_t end = text.find('\n', start);
                    out.Line(text.substr(start, end - start));
                    start = end + 1;
                }
            }
            out.Out();
        }
        out.Out();
    }

    void WriteVectorParameters(Writer& out, const std::vector<ParserSubProgram::VectorParameter>& parameters)
    {
        for (const auto& p : parameters)
            out.Line(Format("Vector type %d index %d dimension %d ", p.type, p.index, p.dimension) + Quoted(p.name));
    }

    void WriteMatrixParameters(Writer& out, const std::vector<ParserSubProgram::MatrixParameter>& parameters)
    {
        for (const auto& p : parameters)
            out.Line(Format("Matrix type %d index %d rows %d ", p.type, p.index, p.rowCount) + Quoted(p.name));
    }

    // Program texts hold line ends; the dump shows them escaped on one line.
    std::string Escaped(const std::string& text)
    {
        // WritePass cuts a sub-program's dump at line ends, so a raw one inside the program text
        // would split the Text line in two. Characters other than the three tested below pass
        // unchanged.
        std::string escaped;
        for (char c : text)
        {
            if (c == '\n')
                escaped += "\\n";
            else if (c == '\r')
                escaped += "\\r";
            else if (c == '\t')
                escaped += "\\t";
            else
                escaped += c;
        }
        return escaped;
    }
}

// indent counts levels, not blanks. Parameters are grouped by kind and keep the order of their
// lists; members of a constant buffer sit one level below it.
std::string DumpSubProgram(const ParserSubProgram& subProgram, int indent)
{
    Writer out(indent);
    out.Line("SubProgram keywords " + Keywords(subProgram.keywords));
    out.In();
    out.Line("Text " + Quoted(Escaped(subProgram.programText)));
    out.Line("Bind " + Channels(subProgram.channels));
    WriteVectorParameters(out, subProgram.vectorParams);
    WriteMatrixParameters(out, subProgram.matrixParams);
    for (const auto& p : subProgram.textureParams)
        out.Line(Format("Texture index %d sampler %d dimension %d ", p.index, p.samplerIndex, p.dimension) + Quoted(p.name));
    for (const auto& p : subProgram.bufferParams)
        out.Line(Format("Buffer index %d ", p.index) + Quoted(p.name));
    for (const auto& buffer : subProgram.constantBuffers)
    {
        out.Line("ConstBuffer " + Quoted(buffer.name) + Format(" size %d", buffer.size));
        out.In();
        WriteVectorParameters(out, buffer.vectorParams);
        WriteMatrixParameters(out, buffer.matrixParams);
        out.Out();
    }
    for (const auto& p : subProgram.constantBufferBindings)
        out.Line("BindCB " + Quoted(p.name) + Format(" index %d", p.index));
    out.Out();
    return out.Text();
}

std::string DumpParsedShader(const ParserShader& shader)
{
    Writer out(0);
    out.Line("Shader " + Quoted(shader.m_Name));
    out.In();
    // The flag wins over the name: when it is set, m_FallbackName is not printed.
    if (shader.m_FallbackOff)
        out.Line("Fallback Off");
    else
        out.Line("Fallback " + Quoted(shader.m_FallbackName));
    out.Line("CustomEditor " + Quoted(shader.m_CustomEditorName));
    for (const auto& dependency : shader.m_Dependencies)
        out.Line("Dependency " + Quoted(dependency.first) + " = " + Quoted(dependency.second));
    WriteProperties(out, shader.m_Properties);
    for (size_t i = 0; i < shader.m_SubShaders.size(); ++i)
    {
        const ParserSubShader& subShader = *shader.m_SubShaders[i];
        out.Line(Format("SubShader %d LOD %d tags ", static_cast<int>(i), subShader.m_LOD) + Tags(subShader.m_Tags));
        out.In();
        // Pass numbers are positions within their own subshader and start again at 0 in the next
        // one; UsePass and GrabPass entries count too.
        for (size_t p = 0; p < subShader.m_Passes.size(); ++p)
            WritePass(out, static_cast<int>(p), *subShader.m_Passes[p]);
        out.Out();
    }
    out.Out();
    return out.Text();
}

std::string DumpTokens(const std::vector<ScannedToken>& tokens)
{
    std::string text;
    for (const ScannedToken& token : tokens)
    {
        text += Format("line %d: ", token.line);
        // Named codes print their name and then what they carry, chosen by number range; those
        // below 344 carry nothing. The limits repeat the parser's token numbering and must change
        // with it. Codes without a name print as a character from 33 to 126, so 123 gives '{', and
        // as a number otherwise, so 10 gives "character 10".
        if (const char* name = GetTokenName(token.code))
        {
            text += name;
            // IDENTIFIER, STRING and PROPREF carry text, NUMBER a number, the value tokens a code.
            if (token.code >= 344 && token.code <= 346)
                text += " " + Quoted(Escaped(token.text));
            else if (token.code == 347)
                text += " " + Number(token.number);
            else if (token.code >= 348)
                text += Format(" %d", token.value);
        }
        else if (token.code > 32 && token.code < 127)
            text += Format("'%c'", token.code);
        else
            text += Format("character %d", token.code);
        text += '\n';
    }
    return text;
}

// Warnings and errors stay mixed as the list holds them, since grouping them would lose their
// order.
std::string DumpMessages(const ShaderErrors& errors)
{
    std::string text;
    for (const ShaderErrors::ShaderError& error : errors.GetErrors())
        text += Format("%s line %d: ", error.warning ? "warning" : "error", error.line) + error.message + "\n";
    return text;
}
