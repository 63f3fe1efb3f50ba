// GLSL programs of the legacy GL device on Mesa: compilation and its error
// reports, uniform and attribute reflection (against glslangValidator's
// reflection of the same stage texts), uploads through the uniform cache
// (counted by the GL shim), and per-draw property blocks.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramCreation.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Properties/PropertyNamesSet.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/OpenGL/Legacy/GfxDeviceGL.h"
#include "Runtime/OpenGL/Legacy/GlslGpuProgramGL.h"
#include "Tests/OpenGL/Support/GLCallCounter.h"
#include "Tests/OpenGL/Support/GLTestDevice.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"

namespace glsltests
{
    // The reflection fixture: every uniform kind, an array the driver reports with
    // "[0]", one of 12 elements, two samplers and attributes of both kinds.
    const char* const kReflectionProgram =
        "#version 120\n"
        "uniform vec4 _Color;\n"
        "uniform float _Glossiness;\n"
        "uniform vec3 _LightDirection;\n"
        "uniform int _Steps;\n"
        "uniform bool _Enabled;\n"
        "uniform mat4 _Matrix;\n"
        "uniform mat4 _Object2World;\n"
        "uniform vec4 _Weights[3];\n"
        "uniform float _Curve[12];\n"
        "uniform sampler2D _MainTex;\n"
        "uniform samplerCube _Cube;\n"
        "varying vec2 uv;\n"
        "#ifdef VERTEX\n"
        "attribute vec4 tangent;\n"
        "void main()\n"
        "{\n"
        "    uv = gl_MultiTexCoord0.xy + _Curve[0] + _Curve[11];\n"
        "    vec4 p = _Object2World * (gl_Vertex + tangent * _Glossiness);\n"
        "    gl_Position = _Matrix * p + _Weights[0] + _Weights[2] + vec4(_LightDirection, 1.0);\n"
        "    gl_FrontColor = gl_Color;\n"
        "}\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "void main()\n"
        "{\n"
        "    vec4 c = texture2D(_MainTex, uv) + textureCube(_Cube, vec3(uv, 1.0));\n"
        "    if (_Enabled) c *= float(_Steps);\n"
        "    gl_FragColor = c * _Color * _Weights[1];\n"
        "}\n"
        "#endif\n";

    // Two vectors and an int, for the upload tests.
    const char* const kUploadProgram =
        "#version 120\n"
        "uniform vec4 _Tint;\n"
        "uniform float _Scale;\n"
        "uniform int _Count;\n"
        "#ifdef VERTEX\n"
        "void main() { gl_Position = gl_Vertex * _Scale + vec4(float(_Count)); }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "void main() { gl_FragColor = _Tint; }\n"
        "#endif\n";

    // Parameter lookups and property sheets in these tests take interned names, so each text is
    // turned into one through Init before use.
    Rizuzev::FastPropertyName GlslName(const char* text)
    {
        Rizuzev::FastPropertyName name;
        name.Init(text);
        return name;
    }

    // A program and its creation record, alive together.
    struct BuiltProgram
    {
        // Declaration order matters here: members are destroyed in reverse, so the program goes
        // first while the record and the name set it was built with still exist. The record keeps
        // a raw pointer to names, so an instance must stay where it was constructed.
        CreateGpuProgramOutput output;
        PropertyNamesSet names;
        std::unique_ptr<GlslGpuProgram> program;

        explicit BuiltProgram(const std::string& text, const char* shaderName = "Test/Fixture")
        {
            // Both fields have to be set before the next step, because the GlslGpuProgram
            // constructor receives the record and does all compiling, reflecting and error
            // reporting. The shader name is what its warnings quote.
            output.propertyNames = &names;
            output.shaderName = shaderName;
            program.reset(new GlslGpuProgram(text, output));
        }
    };

    struct ReflectedUniform
    {
        // The GL enum as glslangValidator prints it, in lower-case hex without a prefix: "8b52" is
        // a vec4 and "1406" a float. Kept as text, since the tests only compare it.
        std::string type;
        int size;
    };

    // glslangValidator's uniform reflection of the two stage texts the program
    // compiles: name -> (GL type in hex, element count).
    std::map<std::string, ReflectedUniform> ReflectWithGlslang(const std::string& text, std::string* inputs)
    {
        // The stage files live only as long as this object, so it has to outlast the validator run
        // below.
        TemporaryFolder folder("glsl-reflection");
        // GLSL wants #version ahead of other code, so the stage define cannot simply be prepended.
        // Using the program's own insertion point also gives the validator the same text that the
        // driver compiles.
        const size_t at = GlslGpuProgram::StageDefineInsertionPoint(text);
        std::string vertex = text, fragment = text;
        vertex.insert(at, "#define VERTEX\n");
        fragment.insert(at, "#define FRAGMENT\n");
        // Each stream is a temporary that ends with its statement, which flushes and closes the
        // file before the validator opens it. The .vert and .frag extensions tell the validator
        // which stage it is reading.
        std::ofstream(folder.Path("program.vert")) << vertex;
        std::ofstream(folder.Path("program.frag")) << fragment;
        // Both stages go into one linked run, so the reflection covers uniforms used by a single
        // stage, such as _Matrix in the vertex stage and _Color in the fragment stage. Error
        // output is merged in, but it does not end up in the uniform map because it follows no
        // reflection heading.
        const std::string command = "glslangValidator -l -q " + folder.Path("program.vert") + " " + folder.Path("program.frag") + " 2>&1";
        std::string output;
        // When the pipe cannot be opened the output stays empty and so does the returned map. The
        // caller notices this through its check on the number of uniforms.
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            char line[512];
            // A line longer than the buffer arrives in several pieces. Appending them all and
            // splitting again afterwards restores the whole line.
            while (fgets(line, sizeof(line), pipe))
                output += line;
            pclose(pipe);
        }
        std::map<std::string, ReflectedUniform> uniforms;
        std::istringstream lines(output);
        std::string line, section;
        while (std::getline(lines, line))
        {
            // A heading applies to the lines after it until the next heading, so it is remembered
            // as the current section and not parsed as an entry itself.
            if (line.find("reflection:") != std::string::npos)
            {
                section = line;
                continue;
            }
            const size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            const std::string name = line.substr(0, colon);
            // Input names are collected as one space-separated string, which is enough for a
            // substring search. These lines then drop out at the next check, so an attribute is
            // not mistaken for a uniform.
            if (section.find("Pipeline input") != std::string::npos && inputs)
                *inputs += name + " ";
            if (section.find("Uniform reflection") == std::string::npos)
                continue;
            const size_t type = line.find("type ");
            const size_t size = line.find("size ");
            if (type == std::string::npos || size == std::string::npos)
                continue;
            // From "type 1406, size 12, ..." the type is the text between "type " and the next
            // comma, "1406". The size comes from stoi, which stops at the first character that is
            // not a digit and so yields 12.
            uniforms[name] = ReflectedUniform{line.substr(type + 5, line.find(',', type) - type - 5), std::stoi(line.substr(size + 5))};
        }
        return uniforms;
    }

    // Shared base of the tests that need a live GL device. It guards the global caps that some of
    // them change and offers one way to bind a program with values from a property sheet.
    class GlslProgramTest : public GLDeviceTest
    {
    protected:
        void SetUp() override
        {
            GLDeviceTest::SetUp();
            // gGraphicsCaps is global, and tests below lower maxTexImageUnits or set
            // glNoUniformCache. The copy is taken after the base set-up and put back before the
            // base teardown, so such a change does not leak into the next test.
            m_SavedCaps = gGraphicsCaps;
        }
        void TearDown() override
        {
            gGraphicsCaps = m_SavedCaps;
            GLDeviceTest::TearDown();
        }

        // Binds the program through the device with a freshly prepared buffer.
        void Apply(BuiltProgram& built, const Rizuzev::PropertySheet& sheet)
        {
            // Needs a program that built successfully from non-empty text: on failure or empty
            // text params is null, and it is dereferenced here without a check.
            GpuProgramParameters& params = *built.output.params;
            // Zero-filling drops the values of the previous call, so a property missing from the
            // sheet cannot inherit an old one. The extra byte keeps data() a real pointer even
            // when the program has no values at all.
            m_Buffer.assign(params.GetValuesSize() + 1, 0);
            params.PrepareValues(&sheet, m_Context, m_Buffer.data(), m_Buffer.data(), nullptr, nullptr);
            GpuProgram* programs[kShaderTypeCount] = {};
            const GpuProgramParameters* paramsArray[kShaderTypeCount] = {};
            const uint8_t* buffers[kShaderTypeCount] = {};
            // One GLSL program object holds both stages, so it is passed in the vertex slot alone
            // and the other slots stay null.
            programs[kShaderVertex] = built.program.get();
            paramsArray[kShaderVertex] = &params;
            buffers[kShaderVertex] = m_Buffer.data();
            device().SetShadersThreadable(programs, paramsArray, buffers);
        }

        GraphicsCaps m_SavedCaps;
        Rizuzev::ShaderPassContext m_Context;
        // A member and not a local of Apply, so the bytes handed to the device remain valid after
        // Apply returns, until the next call refills them.
        std::vector<uint8_t> m_Buffer;
    };

    TEST(GlslProgramText, StageDefinesGoAfterTheVersionLine)
    {
        // The result is the offset just past the newline of the version line: 12 characters plus
        // the newline give 13. In the next case the 5 characters of the comment line and the 27 of
        // the version line give 32. Without a complete version line the define goes to the very
        // start, offset 0.
        EXPECT_EQ(GlslGpuProgram::StageDefineInsertionPoint("#version 120\nvoid main(){}"), 13u);
        EXPECT_EQ(GlslGpuProgram::StageDefineInsertionPoint("// x\n#version 120 compatibility\nrest"), 32u);
        EXPECT_EQ(GlslGpuProgram::StageDefineInsertionPoint("void main(){}\n#version 120"), 0u);   // the last line, no newline
        EXPECT_EQ(GlslGpuProgram::StageDefineInsertionPoint("void main(){}"), 0u);
    }

    TEST_F(GlslProgramTest, ReflectionMatchesGlslangValidator)
    {
        BuiltProgram built(kReflectionProgram);
        // These two are assertions and not expectations because everything below dereferences
        // params and queries the GL program.
        ASSERT_TRUE(built.program->IsSupported());
        ASSERT_NE(built.output.params, nullptr);
        const GpuProgramParameters& params = *built.output.params;
        EXPECT_TRUE(params.IsReady());
        EXPECT_EQ(built.program->GetProgramKind(), GpuProgram::kProgramKindVertexFragment);
        EXPECT_EQ(built.program->GetProgramLevel(), 2);

        std::string inputs;
        const std::map<std::string, ReflectedUniform> oracle = ReflectWithGlslang(kReflectionProgram, &inputs);
        // The fixture declares 11 uniforms and uses each in at least one stage. An exact count
        // also catches a missing tool or unparsed output, where the loop below would otherwise run
        // over nothing and pass.
        ASSERT_EQ(oracle.size(), 11u) << "glslangValidator (glslang-tools) must be installed";
        int expectedValueParams = 0;
        for (const auto& entry : oracle)
        {
            SCOPED_TRACE(entry.first);
            const std::string& name = entry.first;
            const ReflectedUniform& uniform = entry.second;
            // The two sampler types, 2D and cube. Samplers are listed as texture parameters, so
            // they skip the value checks and are not counted in expectedValueParams.
            if (uniform.type == "8b5e" || uniform.type == "8b60")
            {
                const GpuProgramParameters::TextureParameter* texture =
                    params.FindTextureParam(GlslName(name.c_str()), uniform.type == "8b5e" ? kTexDim2D : kTexDimCUBE);
                ASSERT_NE(texture, nullptr);
                // A sampler uniform's value is its texture unit, so reading it back shows that the
                // unit recorded in the parameter was really set on the program. Starting from -1
                // keeps a failed query from passing as unit 0.
                GLint unit = -1;
                glGetUniformiv(built.program->GetGLProgram(), glGetUniformLocation(built.program->GetGLProgram(), name.c_str()), &unit);
                EXPECT_EQ(texture->m_Index, unit);
                continue;
            }
            // The object matrix is recognised as a built-in: its location is stored in the
            // built-in table, and it must not appear among the ordinary value parameters as well.
            if (name == "_Object2World")
            {
                EXPECT_EQ(params.GetBuiltinParams().mat[kShaderInstanceMatM].gpuIndex,
                          glGetUniformLocation(built.program->GetGLProgram(), name.c_str()));
                EXPECT_EQ(params.FindParam(GlslName(name.c_str())), nullptr);
                continue;
            }
            // Every array element is a parameter of its own. The fixture reads _Weights[2] and
            // _Curve[11], the last elements, so the driver has no reason to report shorter arrays
            // than the validator.
            for (int element = 0; element < uniform.size; ++element)
            {
                // The two naming schemes differ: element 10 of _Curve is the parameter "_Curve10",
                // while GL knows its location as "_Curve[10]". A plain uniform uses the bare name
                // for both.
                const std::string paramName = uniform.size > 1 ? name + std::to_string(element) : name;
                const GpuProgramParameters::ValueParameter* parameter = params.FindParam(GlslName(paramName.c_str()));
                ASSERT_NE(parameter, nullptr) << paramName;
                const std::string lookup = uniform.size > 1 ? name + "[" + std::to_string(element) + "]" : name;
                EXPECT_EQ(parameter->m_Index, glGetUniformLocation(built.program->GetGLProgram(), lookup.c_str())) << paramName;
                EXPECT_EQ(parameter->m_ArraySize, 1);
                const bool isMatrix = uniform.type == "8b5c";
                EXPECT_EQ(parameter->m_IsMatrix, isMatrix);
                // Expected column count and type for each non-matrix GL type in the fixture. Bool
                // is kept apart from int although both have one column.
                const std::map<std::string, std::pair<int, ShaderParamType>> vectorTypes = {
                    {"1406", {1, kShaderParamFloat}}, {"8b51", {3, kShaderParamFloat}}, {"8b52", {4, kShaderParamFloat}},
                    {"1404", {1, kShaderParamInt}},   {"8b56", {1, kShaderParamBool}}};
                if (!isMatrix)
                {
                    // Stops with the unknown type printed, where at() below would throw.
                    ASSERT_EQ(vectorTypes.count(uniform.type), 1u) << uniform.type;
                    EXPECT_EQ(parameter->m_ColCount, vectorTypes.at(uniform.type).first);
                    EXPECT_EQ(parameter->m_Type, vectorTypes.at(uniform.type).second);
                }
                ++expectedValueParams;
            }
        }
        // The per-name checks cannot see surplus parameters, but the total can. Six single
        // uniforms, 3 elements of _Weights and 12 of _Curve make 21.
        EXPECT_EQ(static_cast<int>(params.GetValueParamsReady().size()), expectedValueParams);
        EXPECT_EQ(params.GetTextureParams().size(), 2u);
        // Element 10 of the 12-element array has two digits.
        EXPECT_NE(params.FindParam(GlslName("_Curve10")), nullptr);
        // Every non-built-in name is in the set, each once.
        EXPECT_TRUE(built.names.contains(GlslName("_Weights2")));
        EXPECT_FALSE(built.names.contains(GlslName("_Object2World")));

        // Attributes: the pipeline inputs glslang reports, bound to their components.
        EXPECT_NE(inputs.find("tangent"), std::string::npos);
        ASSERT_NE(built.output.channelAssigns, nullptr);
        const ChannelAssigns& channels = *built.output.channelAssigns;
        EXPECT_EQ(channels.GetSourceForTarget(kVertexCompVertex), kShaderChannelVertex);
        EXPECT_EQ(channels.GetSourceForTarget(kVertexCompTexCoord0), kShaderChannelTexCoord0);
        // The linker chooses the location of a custom attribute, so it is asked for and not
        // assumed. Generic attributes follow on from component 12: location 1, for instance, would
        // be component 13.
        const int tangentLocation = glGetAttribLocation(built.program->GetGLProgram(), "tangent");
        EXPECT_EQ(channels.GetSourceForTarget(static_cast<VertexComponent>(12 + tangentLocation)), kShaderChannelTangent);
    }

    // Both samplers are read by the fragment stage and there is no other uniform, so active
    // uniforms 0 and 1 are exactly these two.
    const char* const kTwoSamplers =
        "#version 120\nuniform sampler2D _A;\nuniform sampler2D _B;\n#ifdef VERTEX\nvoid main(){ gl_Position = gl_Vertex; }\n#endif\n"
        "#ifdef FRAGMENT\nvoid main(){ gl_FragColor = texture2D(_A, vec2(0.0)) + texture2D(_B, vec2(0.0)); }\n#endif\n";

    TEST_F(GlslProgramTest, SamplersGetUnitsInReportedOrder)
    {
        BuiltProgram built(kTwoSamplers);
        ASSERT_TRUE(built.program->IsSupported());
        const auto& textures = built.output.params->GetTextureParams();
        ASSERT_EQ(textures.size(), 2u);
        for (GLint i = 0; i < 2; ++i)
        {
            char name[64] = {};
            GLint size = 0;
            GLenum type = 0;
            // The order in which a driver lists uniforms is its own choice. The test therefore
            // asks which name sits at index i and expects unit i for it, without presuming that _A
            // comes first.
            glGetActiveUniform(built.program->GetGLProgram(), static_cast<GLuint>(i), sizeof(name), nullptr, &size, &type, name);
            const GpuProgramParameters::TextureParameter* texture = built.output.params->FindTextureParam(GlslName(name), kTexDim2D);
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->m_Index, i);
            EXPECT_EQ(texture->m_SamplerIndex, -1);
        }
        // With fewer image units than samplers the program is not supported.
        gGraphicsCaps.maxTexImageUnits = 1;
        BuiltProgram tooMany(kTwoSamplers);
        EXPECT_FALSE(tooMany.program->IsSupported());
    }

    TEST_F(GlslProgramTest, FailuresAreReportedWithTheShaderName)
    {
        struct Case
        {
            const char* text;
            // Only the start of the warning, matched as a substring, so the test does not depend
            // on the object number or driver text that may follow.
            const char* message;
        };
        const Case cases[] = {
            {"#version 120\n#ifdef VERTEX\nvoid main() { gl_Position = undefinedThing; }\n#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n",
             "GLSL shader load error (stage 1 shader "},
            {"#version 120\n#ifdef VERTEX\nvoid main() { gl_Position = gl_Vertex; }\n#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = nope; }\n#endif\n",
             "GLSL shader load error (stage 2 shader "},
            // Both stages compile; the fragment stage reads a varying nobody writes.
            {"#version 120\n#ifdef VERTEX\nvoid main() { gl_Position = gl_Vertex; }\n#endif\n#ifdef FRAGMENT\nvarying vec4 never;\nvoid main() { gl_FragColor = never; }\n#endif\n",
             "GLSL program load error (program "},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.message);
            // Has to exist before the program, since the warnings are issued during construction.
            // A new capture for each case keeps the count below to that case alone.
            LogCapture log;
            BuiltProgram built(c.text, "Broken/Shader");
            EXPECT_FALSE(built.program->IsSupported());
            EXPECT_EQ(built.output.params, nullptr);
            if (strstr(c.message, "program load"))
            {
                EXPECT_EQ(built.program->GetGLProgram(), 0u);  // deleted with its error
            }
            // Exactly one entry: a stage that fails to compile must not be followed by a second
            // warning about linking.
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].type, LogType_Warning);
            EXPECT_NE(log.Entries()[0].message.find(c.message), std::string::npos) << log.Entries()[0].message;
            EXPECT_NE(log.Entries()[0].message.find("Shader: Broken/Shader"), std::string::npos);
        }
    }

    TEST_F(GlslProgramTest, EmptyTextIsASupportedProgramWithoutGLObjects)
    {
        BuiltProgram built("");
        EXPECT_TRUE(built.program->IsSupported());
        EXPECT_EQ(built.program->GetGLProgram(), 0u);
        EXPECT_EQ(built.output.params, nullptr);
        // Created through the factory from the bare prefix.
        CreateGpuProgramOutput output;
        GpuProgram* program = device().CreateGpuProgram("!!GLSL", output);
        // The cast yields null both for a missing program and for one of another class, so this
        // single check covers both before the pointer is used.
        ASSERT_NE(dynamic_cast<GlslGpuProgram*>(program), nullptr);
        EXPECT_TRUE(program->IsSupported());
        // The factory returned a plain pointer, which goes back to the device that made it.
        device().DestroyGpuProgram(program);
    }

    TEST_F(GlslProgramTest, LargeArraysAreCutAt99AndUnknownBuiltinAttributesReported)
    {
        LogCapture log;
        // Reading element 119 keeps the array active at its full length of 120. gl_SecondaryColor
        // is a valid GLSL input with no matching channel, so it earns a warning, yet the program
        // stays supported.
        BuiltProgram built("#version 120\nuniform float _Long[120];\n#ifdef VERTEX\nvoid main() { gl_Position = gl_Vertex * _Long[119] + gl_SecondaryColor; }\n"
                           "#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n");
        ASSERT_TRUE(built.program->IsSupported());
        EXPECT_TRUE(log.Contains("GLSL: array sizes larger than 99 not supported"));
        EXPECT_TRUE(log.Contains("Unrecognized vertex attribute: gl_SecondaryColor"));
        // The 99 elements kept are 0 to 98, so _Long98 is the last one that can be found and
        // _Long99 is already gone.
        EXPECT_NE(built.output.params->FindParam(GlslName("_Long98")), nullptr);
        EXPECT_EQ(built.output.params->FindParam(GlslName("_Long99")), nullptr);
        EXPECT_EQ(built.output.params->GetValueParamsReady().size(), 99u);
    }

    TEST_F(GlslProgramTest, UnchangedValuesAreNotSentAgain)
    {
        BuiltProgram built(kUploadProgram);
        ASSERT_TRUE(built.program->IsSupported());
        Rizuzev::PropertySheet sheet(kMemShader);
        sheet.SetVector(GlslName("_Tint"), Vector4f(0.25f, 0.5f, 0.75f, 1.0f));
        // Plain zero here prepares the later step, where the same property becomes negative zero
        // and differs in the sign bit only.
        sheet.SetFloat(GlslName("_Scale"), 0.0f);
        sheet.SetFloat(GlslName("_Count"), 3.9f);   // ints truncate
        Apply(built, sheet);
        const GLuint program = built.program->GetGLProgram();
        GLfloat tint[4] = {};
        glGetUniformfv(program, glGetUniformLocation(program, "_Tint"), tint);
        EXPECT_EQ(tint[2], 0.75f);
        GLint count = 0;
        glGetUniformiv(program, glGetUniformLocation(program, "_Count"), &count);
        EXPECT_EQ(count, 3);

        // A scope counts from its construction, so it is opened after the first Apply, whose
        // uploads would otherwise be included.
        glcount::Scope same;
        Apply(built, sheet);
        EXPECT_EQ(same.Calls("glUniform4fvARB") + same.Calls("glUniform1fvARB") + same.Calls("glUniform1ivARB"), 0);

        // Compared as bits: -0.0 after 0.0 is a change.
        sheet.SetFloat(GlslName("_Scale"), -0.0f);
        // An ordinary float comparison treats 0.0 and -0.0 as equal and would send nothing. One
        // scalar upload and no vector upload also show that the cache works per uniform and does
        // not resend the whole set.
        glcount::Scope negativeZero;
        Apply(built, sheet);
        EXPECT_EQ(negativeZero.Calls("glUniform1fvARB"), 1);
        EXPECT_EQ(negativeZero.Calls("glUniform4fvARB"), 0);

        // The sheet is the same as in the previous Apply, so with the cache on no call would be
        // made. With it off, each of the three uniforms is sent once.
        gGraphicsCaps.glNoUniformCache = true;
        glcount::Scope uncached;
        Apply(built, sheet);
        EXPECT_EQ(uncached.Calls("glUniform4fvARB"), 1);
        EXPECT_EQ(uncached.Calls("glUniform1fvARB"), 1);
        EXPECT_EQ(uncached.Calls("glUniform1ivARB"), 1);
    }

    TEST_F(GlslProgramTest, PropertyBlocksOverrideThroughTheCache)
    {
        BuiltProgram built(kUploadProgram);
        Rizuzev::PropertySheet sheet(kMemShader);
        sheet.SetVector(GlslName("_Tint"), Vector4f(1, 1, 1, 1));
        // Must come before the blocks, because SetMaterialProperties takes no program and works on
        // the one currently bound. It also puts the sheet's _Tint into the cache, which the block
        // then has to differ from.
        Apply(built, sheet);
        MaterialPropertyBlock block;
        block.AddPropertyVector(GlslName("_Tint"), Vector4f(0.5f, 0.25f, 0.125f, 1.0f));
        block.AddPropertyMatrix(GlslName("_Scale"), Matrix4x4f::identity);   // a matrix for a vector: skipped
        block.AddPropertyFloat(GlslName("_Count"), 2.0f);
        glcount::Scope applied;
        device().SetMaterialProperties(block);
        EXPECT_EQ(applied.Calls("glUniform4fvARB"), 1);
        EXPECT_EQ(applied.Calls("glUniformMatrix4fvARB"), 0);
        // The block holds _Count as a float, but the parameter is an int, so it goes out through
        // the integer call.
        EXPECT_EQ(applied.Calls("glUniform1ivARB"), 1);
        const GLuint program = built.program->GetGLProgram();
        GLfloat tint[4] = {};
        glGetUniformfv(program, glGetUniformLocation(program, "_Tint"), tint);
        EXPECT_EQ(tint[1], 0.25f);
        // Nothing is sent the second time, which shows that values from a block are written to the
        // cache too, not only those from a sheet.
        glcount::Scope again;
        device().SetMaterialProperties(block);
        EXPECT_EQ(again.Calls("glUniform4fvARB"), 0);

        // A float for a vec4 parameter reads zeros for the rest, not what follows it.
        MaterialPropertyBlock shorter;
        shorter.AddPropertyFloat(GlslName("_Tint"), 2.0f);
        // One float is supplied for four components, so the uniform goes from (0.5, 0.25, 0.125,
        // 1) to (2, 0, 0, 0). The old second and fourth components were not zero, so the zeros
        // checked below must have been written.
        device().SetMaterialProperties(shorter);
        glGetUniformfv(program, glGetUniformLocation(program, "_Tint"), tint);
        EXPECT_EQ(tint[0], 2.0f);
        EXPECT_EQ(tint[1], 0.0f);
        EXPECT_EQ(tint[3], 0.0f);

        // An entry whose floats lie past the value buffer is skipped.
        MaterialPropertyBlock::Property entries[1] = {{GlslName("_Tint").index, 1, 4, 0, 0, 1, 1000}};
        float values[4] = {9, 9, 9, 9};
        MaterialPropertyBlock hostile(entries, 1, values, 4);
        glcount::Scope skipped;
        device().SetMaterialProperties(hostile);
        // The nines differ from the (2, 0, 0, 0) now in the uniform, so the cache would not have
        // held them back. No upload therefore means that the entry itself was rejected.
        EXPECT_EQ(skipped.Calls("glUniform4fvARB"), 0);
    }
}
