// GL core GLSL programs on Mesa: stage splitting, attribute binding,
// reflection of uniforms, arrays, blocks and samplers, the uniform cache, and
// a textured mesh drawn through DrawBuffers with the built-in matrices, a
// uniform block and a material property block, its pixels checked.
#include <cstring>
#include <map>
#include <memory>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramCreation.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/OpenGL/Core/BuffersGLES.h"
#include "Runtime/OpenGL/Core/ComputeGLES.h"
#include "Runtime/OpenGL/Core/GlslGpuProgramGLES.h"
#include "Runtime/OpenGL/Core/PlatformGLES.h"
#include "Tests/OpenGL/Core/GLCoreDeviceFixture.h"
#include "Tests/OpenGL/Support/SystemGLHeaders.h"
#include "Tests/Support/LogCapture.h"

using GLCorePrograms = GLCoreDeviceTest;

namespace glslprogtest
{
    // Holds a program together with the output it was constructed with. Members are destroyed in
    // reverse order, so the program goes before that output.
    struct Built
    {
        CreateGpuProgramOutput output;
        std::unique_ptr<GlslGpuProgramGLES> program;
    };

    std::unique_ptr<Built> Build(const std::string& text)
    {
        std::unique_ptr<Built> built(new Built());
        // The name has to be set before the program is constructed, since a failed build quotes it
        // in its log message.
        built->output.shaderName = "Test/Program";
        built->program.reset(new GlslGpuProgramGLES(text, built->output));
        return built;
    }

    // Looks a value up by name, in the plain values and in the constant buffers, and gives null
    // when there is none. For a block member, cb receives the index of its constant buffer;
    // callers that don't need it leave it out.
    const GpuProgramParameters::ValueParameter* Find(const GpuProgramParameters& params, const char* name, int* cb = nullptr)
    {
        return params.FindParam(Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName(name)), cb);
    }

    // One text holds both stages, split at the VERTEX and FRAGMENT blocks. The std140 block puts
    // _Ambient at byte 0 and the two _Pad elements at 16 and 32, so it takes 48 bytes.
    const char* kVertexFragment =
        "#version 330\n"
        "#ifdef VERTEX\n"
        "in vec4 in_POSITION0; in vec2 in_TEXCOORD0; out vec2 uv;\n"
        "uniform mat4 glstate_matrix_mvp;\n"
        "void main() { uv = in_TEXCOORD0; gl_Position = glstate_matrix_mvp * in_POSITION0; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "in vec2 uv; out vec4 color;\n"
        "uniform sampler2D _MainTex;\n"
        "uniform vec4 _Tint;\n"
        "layout(std140) uniform Lighting { vec4 _Ambient; vec4 _Pad[2]; };\n"
        "void main() { color = texture(_MainTex, uv) * _Tint + _Ambient; }\n"
        "#endif\n";
}

TEST_F(GLCorePrograms, SplitsStagesAndDropsEmptyOptionalBlocks)
{
    // A geometry block of two characters is no stage; a broken one makes the program unsupported.
    std::string text = glslprogtest::kVertexFragment;
    text += "#ifdef GEOMETRY\n\n#endif\n";
    std::unique_ptr<glslprogtest::Built> built = glslprogtest::Build(text);
    ASSERT_TRUE(built->program->IsSupported());
    EXPECT_NE(built->program->GetGLProgram(), 0u);
    EXPECT_TRUE(built->program->HasStage(GlslGpuProgramGLES::kSlotVertex));
    EXPECT_TRUE(built->program->HasStage(GlslGpuProgramGLES::kSlotFragment));
    EXPECT_FALSE(built->program->HasStage(GlslGpuProgramGLES::kSlotGeometry));
    // A stage that was dropped has no GL shader object, which reads as name 0.
    EXPECT_EQ(built->program->GetShader(GlslGpuProgramGLES::kSlotGeometry), 0u);
    EXPECT_EQ(built->program->GetProgramKind(), GpuProgram::kProgramKindVertexFragment);

    LogCapture log;
    // Only the vertex stage is broken, by an undeclared identifier; the fragment stage compiles.
    // One bad stage is enough to leave the whole program unsupported and without a GL name.
    std::unique_ptr<glslprogtest::Built> broken = glslprogtest::Build("#version 330\n#ifdef VERTEX\nvoid main() { nonsense; }\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n");
    EXPECT_FALSE(broken->program->IsSupported());
    EXPECT_EQ(broken->program->GetGLProgram(), 0u);
    EXPECT_NE(log.Console().find("Creation of internal variant of shader 'Test/Program' failed"), std::string::npos) << log.Console();

    // An empty text: supported, without GL objects.
    std::unique_ptr<glslprogtest::Built> empty = glslprogtest::Build("");
    EXPECT_TRUE(empty->program->IsSupported());
    EXPECT_EQ(empty->program->GetGLProgram(), 0u);
}

TEST_F(GLCorePrograms, ReflectsUniformsArraysBlocksAndSamplers)
{
    // The shaders use each of the plain uniforms and samplers, because the GLSL linker may drop
    // unused ones, which would then have no location to compare with.
    const char* text =
        "#version 330\n"
        "#ifdef VERTEX\n"
        "in vec4 in_POSITION0; in vec4 in_TANGENT0; in vec4 in_TEXCOORD2; in vec4 in_TEXCOORD3; in vec4 in_TEXCOORD4;\n"
        "in vec4 in_TEXCOORD5; in vec4 in_TEXCOORD6; in vec4 in_TEXCOORD7;\n"
        "uniform vec4 colors[3];\n"
        "uniform int _Count;\n"
        "uniform vec3 hlslcc_zcmpFoo;\n"
        "uniform mat3 _Rot;\n"
        "layout(std140) uniform Block { vec4 _First; vec4 _Second; vec4 members[3]; };\n"
        "out vec4 v;\n"
        "void main() { v = colors[0] + colors[1] + colors[2] + vec4(float(_Count)) + vec4(hlslcc_zcmpFoo, 1.0) + vec4(_Rot[0], 0.0)\n"
        "  + _First + _Second + members[0] + members[2] + in_TANGENT0 + in_TEXCOORD2 + in_TEXCOORD3 + in_TEXCOORD4 + in_TEXCOORD5\n"
        "  + in_TEXCOORD6 + in_TEXCOORD7; gl_Position = in_POSITION0; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "in vec4 v; out vec4 c; uniform sampler2D _A; uniform samplerCube _B; uniform sampler2DArray _Layers;\n"
        "void main() { c = v + texture(_A, v.xy) + texture(_B, v.xyz) + texture(_Layers, v.xyz); }\n"
        "#endif\n";
    std::unique_ptr<glslprogtest::Built> built = glslprogtest::Build(text);
    ASSERT_TRUE(built->program->IsSupported());
    const GpuProgramParameters& params = *built->output.params;
    const GLuint program = built->program->GetGLProgram();
    // Locations come from GL itself, so the reflected indices are checked against the driver's own
    // answer.
    auto location = [&](const char* name) { return api().glGetUniformLocation(program, name); };

    // colors[0] of size 3: the bare name without components, then one element each.
    const GpuProgramParameters::ValueParameter* bare = glslprogtest::Find(params, "colors");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->m_ColCount, 0);
    for (int j = 0; j < 3; ++j)
    {
        // Reflection names elements without brackets: "colors1" stands for what GL calls
        // "colors[1]". Each element has its own index and four components.
        const std::string name = "colors" + std::to_string(j);
        const GpuProgramParameters::ValueParameter* element = glslprogtest::Find(params, name.c_str());
        ASSERT_NE(element, nullptr) << name;
        EXPECT_EQ(element->m_Index, location(("colors[" + std::to_string(j) + "]").c_str()));
        EXPECT_EQ(element->m_ColCount, 4);
    }
    // Block members by byte offset, array members 16 bytes apart.
    int cb = -1;
    const GpuProgramParameters::ValueParameter* second = glslprogtest::Find(params, "_Second", &cb);
    ASSERT_NE(second, nullptr);
    // In std140 order _First fills bytes 0 to 15, so _Second starts at 16 and the array at 32,
    // with its elements at 32, 48 and 64.
    EXPECT_EQ(second->m_Index, 16);
    EXPECT_EQ(cb, 0);
    for (int j = 0; j < 3; ++j)
    {
        const GpuProgramParameters::ValueParameter* member = glslprogtest::Find(params, ("members" + std::to_string(j)).c_str(), &cb);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->m_Index, 32 + 16 * j);
    }
    ASSERT_EQ(params.GetConstantBuffers().size(), 1u);
    // Two vectors and three array elements of 16 bytes each make 80.
    EXPECT_EQ(params.GetConstantBuffers()[0].m_Size, 80);
    // The prefix of translated shaders goes; the int keeps its type; a 3 x 3 matrix stays one.
    const GpuProgramParameters::ValueParameter* foo = glslprogtest::Find(params, "Foo");
    ASSERT_NE(foo, nullptr);
    EXPECT_EQ(foo->m_ColCount, 3);
    // The value is found under its short name alone; the prefixed name must not be a second way to
    // it.
    EXPECT_EQ(glslprogtest::Find(params, "hlslcc_zcmpFoo"), nullptr);
    ASSERT_NE(glslprogtest::Find(params, "_Count"), nullptr);
    EXPECT_EQ(glslprogtest::Find(params, "_Count")->m_Type, kShaderParamInt);
    ASSERT_NE(glslprogtest::Find(params, "_Rot"), nullptr);
    EXPECT_EQ(glslprogtest::Find(params, "_Rot")->m_RowCount, 3);
    // Samplers take units in order; the 2D array sampler is not reflected.
    ASSERT_EQ(params.GetTextureParams().size(), 2u);
    GLint unit = -1;
    // The value of a sampler uniform is the texture unit it reads from, so it has to match the
    // reflected index. The start value of -1 is no valid unit.
    api().glGetUniformiv(program, location("_B"), &unit);
    EXPECT_EQ(unit, params.FindTextureParam(Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName("_B")), kTexDimCUBE)->m_Index);

    // Texture coordinates 2 to 7 in use: the tangent takes component 12 (location 11), none of theirs.
    const ChannelAssigns& channels = *built->output.channelAssigns;
    EXPECT_EQ(channels.GetSourceForTarget(static_cast<VertexComponent>(12)), kShaderChannelTangent);
    EXPECT_EQ(api().glGetAttribLocation(program, "in_TANGENT0"), 11);
    // Texture coordinate 7 ends the run of coordinates at location 10, so the tangent's location
    // 11 is the next one after them.
    EXPECT_EQ(api().glGetAttribLocation(program, "in_TEXCOORD7"), 10);
    EXPECT_EQ(channels.GetSourceForTarget(kVertexCompVertex), kShaderChannelVertex);
}

TEST_F(GLCorePrograms, UniformCacheSendsOnlyChangedVectorsAndTruncatesIntegers)
{
    std::unique_ptr<glslprogtest::Built> built = glslprogtest::Build(
        "#version 330\n#ifdef VERTEX\nin vec4 in_POSITION0; uniform vec4 _V; uniform ivec2 _I;\n"
        "void main() { gl_Position = in_POSITION0 + _V + vec4(_I, 0, 0); }\n#endif\n"
        "#ifdef FRAGMENT\nout vec4 c; void main() { c = vec4(1.0); }\n#endif\n");
    ASSERT_TRUE(built->program->IsSupported());
    const GLuint program = built->program->GetGLProgram();
    // The glUniform calls act on the program in use, so it has to be bound before anything is sent
    // through the cache.
    api().BindProgram(program, false);
    UniformCacheGLES& cache = built->program->GetUniformCache();
    const int v = api().glGetUniformLocation(program, "_V");
    const int i = api().glGetUniformLocation(program, "_I");
    // Both locations must lie within the cache. One past its end is sent every time, and the
    // counts below would not hold.
    ASSERT_GT(cache.count, std::max(v, i));

    const float values[4] = {1, 2, 3, 4};
    glcorecount::Scope calls;
    CachedUniform4(cache, kShaderParamFloat, v, values);
    CachedUniform4(cache, kShaderParamFloat, v, values);
    // The first call sends the vector; the second finds the same values in the cache and sends
    // nothing.
    EXPECT_EQ(calls.Calls("glUniform4fv"), 1);
    // A single changed component is enough for the whole vector to be sent again.
    const float changed[4] = {1, 2, 3, 5};
    CachedUniform4(cache, kShaderParamFloat, v, changed);
    EXPECT_EQ(calls.Calls("glUniform4fv"), 2);
    // -0.0 differs from 0.0 in its bits: sent again.
    const float zero[4] = {0, 0, 0, 0}, negativeZero[4] = {-0.0f, 0, 0, 0};
    CachedUniform4(cache, kShaderParamFloat, v, zero);
    CachedUniform4(cache, kShaderParamFloat, v, negativeZero);
    EXPECT_EQ(calls.Calls("glUniform4fv"), 4);

    // The conversion cuts towards zero: 1.9 becomes 1 and -1.9 becomes -1, where rounding down
    // would give -2.
    const float ints[4] = {1.9f, -1.9f, 0, 0};
    CachedUniform2(cache, kShaderParamInt, i, ints);
    GLint read[2] = {};
    api().glGetUniformiv(program, i, read);
    EXPECT_EQ(read[0], 1);
    EXPECT_EQ(read[1], -1);
    // A location past the cache is sent every time, never written outside it.
    CachedUniform4(cache, kShaderParamFloat, cache.count + 5, values);
    CachedUniform4(cache, kShaderParamFloat, cache.count + 5, values);
    // The total stood at 4 before these two calls, and neither was held back, which makes 6.
    EXPECT_EQ(calls.Calls("glUniform4fv"), 6);
    // A location that far up belongs to no uniform, so GL may have recorded an error. It is
    // fetched here to leave the error state empty.
    TakeGLError();
}

TEST_F(GLCorePrograms, NameRemapTable)
{
    // A null engine name marks a property that is not remapped. An array index moves to the end of
    // the name, so "[2].spotDirection" becomes "SpotDirection2".
    const struct
    {
        const char* gl;
        const char* engine;
    } cases[] = {
        {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp"},
        {"_glesLightSource[2].spotDirection", "vezod_SpotDirection2"},
        {"_glesLightModel.ambient", "glstate_lightmodel_ambient"},
        {"hlslcc_zcmpFoo", "Foo"},
        {"_Color", nullptr},
    };
    for (const auto& c : cases)
    {
        const char* remapped = GetGLSLPropertyNameRemapGLES(c.gl);
        if (c.engine == nullptr)
        {
            EXPECT_EQ(remapped, nullptr) << c.gl;
        }
        else
        {
            // The assertion comes first because comparing strings through a null pointer would
            // crash.
            ASSERT_NE(remapped, nullptr) << c.gl;
            EXPECT_STREQ(remapped, c.engine);
        }
    }
}

TEST_F(GLCorePrograms, TexturedMeshWithBuiltinMatricesUniformBlockAndMaterialBlock)
{
    std::unique_ptr<glslprogtest::Built> built = glslprogtest::Build(glslprogtest::kVertexFragment);
    ASSERT_TRUE(built->program->IsSupported());
    const GpuProgramParameters& params = *built->output.params;
    // The matrix is reflected as a built-in parameter, so it takes its value from the device's
    // matrices and has no place in the value buffer packed below.
    ASSERT_GE(params.GetBuiltinParams().mat[kShaderInstanceMatMVP].gpuIndex, 0);

    // A 2 x 2 texture: red, green / blue, white.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const TextureID texture = device().CreateTextureID();
    device().UploadTexture2D(texture, kTexDim2D, texels, sizeof(texels), 2, 2, kTexFormatRGBA32, 1, 0, static_cast<TextureUsageMode>(0),
                             kTexColorSpaceLinear);
    // Nearest filtering makes each pixel take exactly one texel, so the expected colours are not
    // blends.
    device().SetTextureParams(texture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, 0, false, kTexColorSpaceLinear);

    // A quad of 0..1 in x and y; the projection maps it onto the left half of clip space.
    const float vertices[] = {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1};
    const uint16_t indices[] = {0, 2, 1, 2, 3, 1};   // clockwise: the front faces of the engine
    VertexBuffer* vb = device().CreateVertexBuffer();
    IndexBuffer* ib = device().CreateIndexBuffer();
    device().UpdateVertexBuffer(vb, kGfxBufferModeImmutable, static_cast<GfxBufferLabel>(0), sizeof(vertices), vertices, 0);
    device().UpdateIndexBuffer(ib, kGfxBufferModeImmutable, static_cast<GfxBufferLabel>(0), sizeof(indices), indices, 0);
    VertexChannelsInfo info;
    // A vertex is three position floats followed by two texture coordinates at byte 12, 20 bytes
    // in all, which is the stride given to the stream source below.
    info.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    info.channels[kShaderChannelTexCoord0] = {0, 12, kChannelFormatFloat, 2};
    VertexDeclaration* declaration = device().GetVertexDeclaration(info);

    RenderSurfaceHandle color = MakeColor(16, 16);
    SetTargets({color}, RenderSurfaceHandle());
    device().SetViewport(RectInt(0, 0, 16, 16));
    device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    Matrix4x4f projection = Matrix4x4f::identity;   // x' = x - 1, y' = 2y - 1
    // With x from 0 to 1, x - 1 runs from -1 to 0, which is pixel columns 0 to 7 of 16. 2y - 1
    // runs from -1 to 1, which is all 16 rows.
    projection.Get(0, 3) = -1.0f;
    projection.Get(1, 1) = 2.0f;
    projection.Get(1, 3) = -1.0f;
    device().SetProjectionMatrix(projection);
    device().SetViewMatrix(Matrix4x4f::identity);
    device().SetWorldMatrix(Matrix4x4f::identity);

    // The packed values: _Tint (global), then the block's _Ambient and _Pad elements, then the texture.
    std::vector<uint8_t> buffer(static_cast<size_t>(params.GetValuesSize()) + 64, 0);
    // The cursor walks the buffer in the order in which the parameters are listed. The sections
    // follow each other directly, so every entry has to move it on, including those left at zero.
    uint8_t* cursor = buffer.data();
    const float tint[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    for (const GpuProgramParameters::ValueParameter& p : params.GetValueParamsReady())
    {
        // _Tint is the only plain value; a further one here would shift everything packed after
        // it.
        ASSERT_EQ(std::string(p.m_Name.GetName()), "_Tint");
        memcpy(cursor, tint, 16);
        cursor += GpuProgramParameters::GetValueEntryBytes(p);
    }
    ASSERT_EQ(params.GetConstantBuffers().size(), 1u);
    for (const GpuProgramParameters::ValueParameter& p : params.GetConstantBuffers()[0].m_ValueParams)
    {
        // The _Pad elements are skipped over and stay zero; only _Ambient is given a value.
        const float ambient[4] = {0.0f, 0.0f, 0.25f, 0.0f};
        if (std::string(p.m_Name.GetName()) == "_Ambient")
            memcpy(cursor, ambient, 16);
        cursor += GpuProgramParameters::GetValueEntryBytes(p);
    }
    ASSERT_EQ(params.GetTextureParams().size(), 1u);
    // All values have been passed, so the cursor now stands at the texture section. Its entry
    // joins the reflected unit of _MainTex with the texture to bind there.
    const GfxTextureParam textureEntry = {params.GetTextureParams()[0].m_Index, -1, texture};
    memcpy(cursor, &textureEntry, sizeof(textureEntry));

    // There is one slot per shader type, and the vertex slot alone is filled: the GLSL program
    // holds its vertex and fragment stages together.
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* paramList[kShaderTypeCount] = {};
    const uint8_t* buffers[kShaderTypeCount] = {};
    programs[kShaderVertex] = built->program.get();
    paramList[kShaderVertex] = &params;
    buffers[kShaderVertex] = buffer.data();
    device().SetShadersThreadable(programs, paramList, buffers);
    EXPECT_TRUE(device().IsShaderActive(kShaderVertex));

    // The material block sets _Tint by its location; a block member in it is not sent to a location.
    MaterialPropertyBlock block;
    // The property block is set after the shaders, so its tint of 1 replaces the 0.5 from the
    // value buffer. Without it the red quarter would read about 0x80 in its top byte.
    block.AddPropertyVector(Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName("_Tint")), Vector4f(1, 1, 1, 1));
    // Had this value reached the shader, the ambient term would be 1 in every channel and the quad
    // would be white.
    block.AddPropertyVector(Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName("_Ambient")), Vector4f(1, 1, 1, 1));
    device().SetMaterialProperties(block);

    const VertexStreamSource stream(vb, 20);
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangles;
    range.indexCount = 6;
    range.vertexCount = 4;
    range.instanceCount = 0;
    device().DrawBuffers(ib, &stream, 1, &range, 1, declaration, *built->output.channelAssigns);
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));

    // Left half textured (tint 1 from the material block, ambient blue 0.25 from the block), right half cleared.
    const uint32_t blueAdd = 0x40;
    // The quad covers columns 0 to 7, so the texels meet at column 4 and row 8. The ambient blue
    // is 0.25 * 255 = 63.75, stored as 64 or 0x40, which the shift moves into the blue byte: red
    // becomes 0xFF0040FF.
    EXPECT_EQ(PixelRaw(2, 2), 0xFF0000FFu | (blueAdd << 8));
    EXPECT_EQ(PixelRaw(6, 2), 0x00FF00FFu | (blueAdd << 8));
    // These two texels already have full blue, so the added ambient is clamped away.
    EXPECT_EQ(PixelRaw(2, 12), 0x0000FFFFu);
    EXPECT_EQ(PixelRaw(6, 12), 0xFFFFFFFFu);
    EXPECT_EQ(PixelRaw(12, 8), 0x000000FFu);

    // The program is taken out of use before the test ends and destroys it.
    device().SetShadersThreadable(nullptr, nullptr, nullptr);
    EXPECT_FALSE(device().IsShaderActive(kShaderVertex));
    device().DeleteVertexBuffer(vb);
    device().DeleteIndexBuffer(ib);
    SetBackBufferTargets();
    Destroy(color);
    device().DeleteTexture(texture);
}

TEST_F(GLCorePrograms, BadProgramInputsAreReported)
{
    // The first three cases share this valid fragment stage, so what they report comes from the
    // vertex stage.
    const std::string fragment = "#ifdef FRAGMENT\nout vec4 c; void main() { c = vec4(1.0); }\n#endif\n";
    // More attributes than the device has: reported, the link still happens.
    {
        // Only two attributes are declared, yet the limit is passed: texture coordinates 2 and 7
        // sit at locations 5 and 10, which puts coordinate 5 at location 8, beyond the last slot,
        // 7. The lowered limit stays in force for the blocks below, whose vertex shaders take only
        // in_POSITION0.
        gGraphicsCaps.gles.maxVertexAttribs = 8;
        LogCapture log;
        std::unique_ptr<glslprogtest::Built> built = glslprogtest::Build(
            "#version 330\n#ifdef VERTEX\nin vec4 in_POSITION0; in vec4 in_TEXCOORD5;\n"
            "void main() { gl_Position = in_POSITION0 + in_TEXCOORD5; }\n#endif\n" + fragment);
        EXPECT_TRUE(log.Contains("Shader uses too many vertex attributes for this platform"));
        EXPECT_NE(built->program->GetGLProgram(), 0u);
    }
    // Vertex textures on a device without them: no vertex shader.
    {
        gGraphicsCaps.gles.hasVertexTextures = 0;
        LogCapture log;
        std::unique_ptr<glslprogtest::Built> built = glslprogtest::Build(
            "#version 330\n#ifdef VERTEX\nuniform sampler2D _H; in vec4 in_POSITION0;\n"
            "void main() { gl_Position = in_POSITION0 + texture2D(_H, vec2(0.0)); }\n#endif\n" + fragment);
        EXPECT_TRUE(log.Contains("vprog textures are used, but not supported"));
        // The vertex stage is given up, so its slot holds no shader object.
        EXPECT_EQ(built->program->GetShader(GlslGpuProgramGLES::kSlotVertex), 0u);
    }
    // Arrays above 99 elements are cut to 99.
    {
        LogCapture log;
        // Reading the last element keeps the whole array active, so GL reports all 120 elements to
        // the reflection.
        std::unique_ptr<glslprogtest::Built> built = glslprogtest::Build(
            "#version 330\n#ifdef VERTEX\nin vec4 in_POSITION0; uniform vec4 big[120];\n"
            "void main() { gl_Position = in_POSITION0 + big[119]; }\n#endif\n" + fragment);
        EXPECT_TRUE(log.Contains("GLSL: array sizes larger than 99 not supported"));
        ASSERT_NE(built->output.params, nullptr);
        // Elements count from 0, so the 99 that are kept are big0 to big98.
        EXPECT_NE(glslprogtest::Find(*built->output.params, "big98"), nullptr);
        EXPECT_EQ(glslprogtest::Find(*built->output.params, "big99"), nullptr);
    }
    // No FRAGMENT block: the program cannot link and is not supported.
    {
        LogCapture log;
        std::unique_ptr<glslprogtest::Built> built =
            glslprogtest::Build("#version 330\n#ifdef VERTEX\nin vec4 in_POSITION0; void main() { gl_Position = in_POSITION0; }\n#endif\n");
        EXPECT_FALSE(built->program->IsSupported());
    }
    // The builds that failed on purpose may have left a GL error behind; it is fetched so that it
    // does not linger.
    TakeGLError();
}

namespace glslprogtest
{
    // Reads a float uniform's value back from GL. GL writes as many floats as the uniform's type
    // has, whatever count says, so the buffer always has room for the 16 of a mat4 and is cut to
    // count afterwards. The fill of -99 shows up wherever nothing was written; count must not be
    // above 16.
    std::vector<float> UniformFloats(GLuint program, const char* name, size_t count)
    {
        std::vector<float> values(16, -99.0f);
        auto get = reinterpret_cast<void (*)(GLuint, GLint, GLfloat*)>(glcoretest::DriverFunction("glGetUniformfv"));
        get(program, gGL->glGetUniformLocation(program, name), values.data());
        values.resize(count);
        return values;
    }

    // Copying into a vector lets EXPECT_EQ compare the elements rather than the pointers.
    std::vector<float> Floats(const float* values, size_t count) { return std::vector<float>(values, values + count); }

    // Applies a program through its vertex slot and leaves the others empty. A null program takes
    // the active one out of use, and a null buffer applies a program with its built-in values
    // alone. The cast is unchecked, so the device has to be a GfxThreadableDevice.
    void Use(GfxDevice& device, GpuProgram* program, const GpuProgramParameters* params, const uint8_t* buffer)
    {
        GpuProgram* programs[kShaderTypeCount] = {};
        const GpuProgramParameters* paramList[kShaderTypeCount] = {};
        const uint8_t* buffers[kShaderTypeCount] = {};
        programs[kShaderVertex] = program;
        paramList[kShaderVertex] = params;
        buffers[kShaderVertex] = buffer;
        static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(programs, paramList, buffers);
    }

    // One triangle over the whole target, positions only, clockwise (the front faces of the engine).
    void DrawCovering(GfxDevice& device, const ChannelAssigns& channels)
    {
        // The corners are (-1, -1), (-1, 3) and (3, -1). The long edge runs along x + y = 2 and
        // just touches (1, 1), so the whole square from -1 to 1 is covered if the shader passes
        // positions through unchanged.
        const float vertices[] = {-1, -1, 0, -1, 3, 0, 3, -1, 0};
        VertexBuffer* vb = device.CreateVertexBuffer();
        device.UpdateVertexBuffer(vb, kGfxBufferModeImmutable, static_cast<GfxBufferLabel>(0), sizeof(vertices), vertices, 0);
        VertexChannelsInfo info;
        info.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        const VertexStreamSource stream(vb, 12);
        DrawBuffersRange range;
        range.topology = kPrimitiveTriangles;
        range.vertexCount = 3;
        range.instanceCount = 0;
        // There is no index buffer, so the three vertices are drawn in the order they are stored.
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, device.GetVertexDeclaration(info), channels);
        device.DeleteVertexBuffer(vb);
    }
}

TEST_F(GLCorePrograms, BuiltinValuesReachAProgramWithoutAValueBuffer)
{
    // _Tint is the one uniform here that is no built-in. GL sets uniforms to zero when a program
    // is linked, so reading zeros from it later means that nothing was sent.
    std::unique_ptr<glslprogtest::Built> built = glslprogtest::Build(
        "#version 330\n#ifdef VERTEX\nin vec4 in_POSITION0;\n"
        "uniform mat4 glstate_matrix_mvp; uniform mat4 glstate_matrix_projection; uniform vec4 _ProjectionParams; uniform vec4 _Tint;\n"
        "out vec4 v;\n"
        "void main() { v = _ProjectionParams + _Tint + glstate_matrix_projection[1]; gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
        "#ifdef FRAGMENT\nin vec4 v; out vec4 c; void main() { c = v; }\n#endif\n");
    ASSERT_TRUE(built->program->IsSupported());
    const GLuint program = built->program->GetGLProgram();

    Matrix4x4f projection = Matrix4x4f::identity, world = Matrix4x4f::identity;
    // The entries differ from each other and some lie off the diagonal, so a transposed or
    // mixed-up matrix would not compare equal.
    projection.Get(0, 0) = 0.5f;
    projection.Get(1, 1) = 0.25f;
    projection.Get(2, 3) = -0.125f;
    world.Get(0, 3) = 0.75f;
    device().SetProjectionMatrix(projection);
    device().SetViewMatrix(Matrix4x4f::identity);
    device().SetWorldMatrix(world);
    const float projectionParams[4] = {1.0f, 0.3f, 100.0f, 0.01f};
    // The built-in vector has to be in place before the program is applied, since that is when it
    // is sent.
    device().GetBuiltinParamValues().SetVectorParam(kShaderVecProjectionParams, Vector4f(projectionParams[0], projectionParams[1], projectionParams[2],
                                                                                          projectionParams[3]));

    glcorecount::Scope calls;
    glslprogtest::Use(device(), built->program.get(), built->output.params, nullptr);
    EXPECT_EQ(glslprogtest::UniformFloats(program, "_ProjectionParams", 4), glslprogtest::Floats(projectionParams, 4));
    EXPECT_EQ(glslprogtest::UniformFloats(program, "glstate_matrix_projection", 16), glslprogtest::Floats(projection.GetPtr(), 16));
    // A name that is no built-in has no value without a buffer: it is left alone.
    EXPECT_EQ(glslprogtest::UniformFloats(program, "_Tint", 4), std::vector<float>(4, 0.0f));
    // Applying again with nothing changed sends no vector: the cache holds it.
    const long vectors = calls.Calls("glUniform4fv");
    // Only _ProjectionParams is sent as a four-component vector. _Tint is left out, and the
    // matrices do not go through this call.
    EXPECT_EQ(vectors, 1);
    glslprogtest::Use(device(), built->program.get(), built->output.params, nullptr);
    EXPECT_EQ(calls.Calls("glUniform4fv"), vectors);

    // The per-object matrices come with the draw.
    RenderSurfaceHandle color = MakeColor(4, 4);
    SetTargets({color}, RenderSurfaceHandle());
    device().SetViewport(RectInt(0, 0, 4, 4));
    glslprogtest::DrawCovering(device(), *built->output.channelAssigns);
    // The view matrix is the identity, so projection times world is the full product. Its entry
    // (0, 3), for example, is 0.5 * 0.75 = 0.375.
    const Matrix4x4f mvp = projection * world;
    const std::vector<float> sent = glslprogtest::UniformFloats(program, "glstate_matrix_mvp", 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(sent[i], mvp.GetPtr()[i]) << i;
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
    // The program is still the active one here, so it is taken out of use before it is destroyed
    // at the end of the test.
    glslprogtest::Use(device(), nullptr, nullptr, nullptr);
    SetBackBufferTargets();
    Destroy(color);
}

TEST_F(GLCorePrograms, BufferParameterIsBoundAtApply)
{
    ASSERT_TRUE(gGraphicsCaps.supportsComputeShaders);
    std::unique_ptr<glslprogtest::Built> built = glslprogtest::Build(
        "#version 430\n#ifdef VERTEX\nin vec4 in_POSITION0; void main() { gl_Position = in_POSITION0; }\n#endif\n"
        "#ifdef FRAGMENT\nlayout(std430, binding = 3) buffer Palette { vec4 colors[]; };\nout vec4 c;\n"
        "void main() { c = colors[1]; }\n#endif\n");
    ASSERT_TRUE(built->program->IsSupported());
    const GpuProgramParameters& params = *built->output.params;
    // The parameter is looked for by name. The -1 stays if it is not found, and the assertion then
    // stops the test before it is used as an index.
    int at = -1;
    for (size_t i = 0; i < params.GetBufferParams().size(); ++i)
        if (params.GetBufferParams()[i].m_Name.IsValid() && std::string(params.GetBufferParams()[i].m_Name.GetName()) == "Palette")
            at = static_cast<int>(i);
    ASSERT_GE(at, 0);
    // The index is the binding point written in the shader's layout.
    EXPECT_EQ(params.GetBufferParams()[at].m_Index, 3);

    const ComputeBufferID palette = device().CreateComputeBufferID();
    // Two elements of 16 bytes hold the eight floats below, one vec4 each.
    device().CreateComputeBuffer(palette, 2, 16, 0);
    const float colors[8] = {1, 0, 0, 1, 0.0f, 0.4f, 1.0f, 1.0f};
    device().SetComputeBufferData(palette, colors, sizeof(colors));

    // The handles are the last section of the value buffer, one per buffer parameter.
    std::vector<uint8_t> buffer(static_cast<size_t>(params.GetValuesSize()), 0);
    // Counting back from the end of the buffer finds the section without having to know what comes
    // before it.
    const size_t handles = buffer.size() - params.GetBufferParams().size() * GpuProgramParameters::kBufferEntryBytes;
    memcpy(buffer.data() + handles + static_cast<size_t>(at) * 4, &palette.m_ID, 4);
    glslprogtest::Use(device(), built->program.get(), &params, buffer.data());
    GLint bound = 0;
    // The query asks GL itself what is bound at storage binding 3, after the apply and before any
    // draw.
    api().glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, 3, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), device().FindComputeBuffer(palette)->data->GetBuffer());

    RenderSurfaceHandle color = MakeColor(4, 4);
    SetTargets({color}, RenderSurfaceHandle());
    device().SetViewport(RectInt(0, 0, 4, 4));
    device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    glslprogtest::DrawCovering(device(), *built->output.channelAssigns);
    // The shader outputs the second colour: green is 0.4 * 255 = 102 or 0x66, and blue and alpha
    // are full.
    EXPECT_EQ(PixelRaw(1, 1), 0x0066FFFFu);

    // A zero handle leaves the binding as it was.
    std::vector<uint8_t> empty(buffer.size(), 0);
    // The same program is applied again with every handle zero. The palette must still be bound at
    // 3, not replaced by nothing.
    glslprogtest::Use(device(), built->program.get(), &params, empty.data());
    api().glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, 3, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), device().FindComputeBuffer(palette)->data->GetBuffer());
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
    glslprogtest::Use(device(), nullptr, nullptr, nullptr);
    SetBackBufferTargets();
    Destroy(color);
    device().DestroyComputeBuffer(palette);
}

TEST_F(GLCorePrograms, TangentSpelledTheGLESWayTakesTheFirstFreeComponent)
{
    // "_glesTANGENT" named twice binds the tangent at the first free component from 6 on
    // (location one below it); a texture coordinate 2 there pushes it one further.
    const struct
    {
        const char* extra;
        int component;
    } cases[] = {{"", 6}, {"in vec4 _glesMultiTexCoord2; ", 7}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.component);
        // A texture coordinate that is declared has to be used as well, or the linker may drop it
        // as inactive.
        const std::string uses = std::string(c.extra).empty() ? "" : " + _glesMultiTexCoord2";
        std::unique_ptr<glslprogtest::Built> built = glslprogtest::Build(
            std::string("#version 330\n#ifdef VERTEX\nin vec4 _glesVertex; in vec4 _glesTANGENT; ") + c.extra +
            "\nvoid main() { gl_Position = _glesVertex + _glesTANGENT" + uses + "; }\n#endif\n"
            "#ifdef FRAGMENT\nout vec4 o; void main() { o = vec4(1.0); }\n#endif\n");
        ASSERT_TRUE(built->program->IsSupported());
        const ChannelAssigns& channels = *built->output.channelAssigns;
        EXPECT_EQ(channels.GetSourceForTarget(static_cast<VertexComponent>(c.component)), kShaderChannelTangent);
        // The location is one below the component: 5 for component 6, and 6 for component 7 when
        // texture coordinate 2 has taken the first one.
        EXPECT_EQ(api().glGetAttribLocation(built->program->GetGLProgram(), "_glesTANGENT"), c.component - 1);
        EXPECT_EQ(api().glGetAttribLocation(built->program->GetGLProgram(), "_glesVertex"), 0);
    }
}

TEST_F(GLCorePrograms, TheActiveProgramTakesNewValuesAndIsForgottenWhenDeleted)
{
    const char* text = "#version 330\n#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
                       "#ifdef FRAGMENT\nout vec4 color;\nuniform vec4 _Tint;\nvoid main() { color = _Tint; }\n#endif\n";
    std::unique_ptr<glslprogtest::Built> built = glslprogtest::Build(text);
    ASSERT_TRUE(built->program->IsSupported());
    const GpuProgramParameters& params = *built->output.params;
    // _Tint is the only parameter, so the whole value buffer is one vector entry and the value can
    // be copied to its start.
    ASSERT_EQ(params.GetValuesSize(), GpuProgramParameters::kVectorEntryBytes);
    const GLuint name = built->program->GetGLProgram();
    const GLint location = api().glGetUniformLocation(name, "_Tint");
    ASSERT_GE(location, 0);
    // The device's layer has no float read-back: GL's own entry point is the oracle.
    const PFNGLGETUNIFORMFVPROC getUniform = reinterpret_cast<PFNGLGETUNIFORMFVPROC>(gles::GetProcAddress("glGetUniformfv"));
    // A null entry point must stop the test here, as it is called in the loop below.
    ASSERT_NE(getUniform, nullptr);

    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* paramList[kShaderTypeCount] = {};
    const uint8_t* buffers[kShaderTypeCount] = {};
    programs[kShaderVertex] = built->program.get();
    paramList[kShaderVertex] = &params;
    // Applied again while it is the active program, the values still go through.
    const float first[4] = {0.25f, 0.5f, 0.75f, 1.0f}, second[4] = {1.0f, 0.0f, -0.0f, 0.5f};
    // The same values come twice and then new ones, which covers applying the active program again
    // both without and with a change.
    for (const float* value : {first, first, second})
    {
        alignas(16) uint8_t buffer[GpuProgramParameters::kVectorEntryBytes] = {};
        memcpy(buffer, value, 16);
        // The buffer is a new local on each pass, so the pointer has to be set again before the
        // call.
        buffers[kShaderVertex] = buffer;
        device().SetShadersThreadable(programs, paramList, buffers);
        ASSERT_TRUE(device().IsShaderActive(kShaderVertex));
        float read[4] = {};
        getUniform(name, location, read);
        // The bytes are compared because -0.0 and 0.0 are equal as floats; this way the sign of
        // the third component has to arrive as well.
        EXPECT_EQ(memcmp(read, value, sizeof(read)), 0) << read[0] << " " << read[1] << " " << read[2] << " " << read[3];
    }

    // Deleted while active, the program no longer counts as active, and a
    // material block finds nothing to set instead of reading freed memory.
    built->program.reset();
    // Only the program has been destroyed. The output, with the parameters that were handed to the
    // device, lives on until the test ends.
    EXPECT_FALSE(device().IsShaderActive(kShaderVertex));
    MaterialPropertyBlock block;
    block.AddPropertyVector(Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName("_Tint")), Vector4f(1, 1, 1, 1));
    device().SetMaterialProperties(block);
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
}
