/*
 * Builds small shader texts and gives a test its own script mapper, through which shaders are
 * found by name. Mapper() creates that mapper on first use and installs it in the manager context;
 * UseShader() and UseTerrainShaders() register into it, so a test that calls neither leaves the
 * context alone. TearDown() takes the mapper out again before the base fixture cleans up.
 */
#include "Tests/Terrain/Render/TerrainRenderTestSupport.h"

#include "Runtime/Objects/GameManager.h"
#include "Tools/TerrainData/TerrainDataBuilder.h"

const char kAllSplatProperties[] =
    R"(_Control ("C", 2D) = "red" {} _MainTex ("B", 2D) = "white" {}
       _Splat0 ("S0", 2D) = "white" {} _Splat1 ("S1", 2D) = "white" {} _Splat2 ("S2", 2D) = "white" {} _Splat3 ("S3", 2D) = "white" {}
       _Normal0 ("N0", 2D) = "bump" {} _Normal1 ("N1", 2D) = "bump" {} _Normal2 ("N2", 2D) = "bump" {} _Normal3 ("N3", 2D) = "bump" {}
       _Specular0 ("P0", Color) = (1, 1, 1, 1) _Specular1 ("P1", Color) = (1, 1, 1, 1) _Specular2 ("P2", Color) = (1, 1, 1, 1) _Specular3 ("P3", Color) = (1, 1, 1, 1)
       _Metallic0 ("M0", Float) = 7 _Metallic1 ("M1", Float) = 7 _Metallic2 ("M2", Float) = 7 _Metallic3 ("M3", Float) = 7
       _Smoothness0 ("H0", Float) = 7 _Smoothness1 ("H1", Float) = 7 _Smoothness2 ("H2", Float) = 7 _Smoothness3 ("H3", Float) = 7
       _SpecColor ("SC", Color) = (0, 0, 0, 0) _Shininess ("SH", Float) = 0)";

std::string TestShaderText(const std::string& name, const std::string& properties, const std::string& tags, const std::string& trailing)
{
    // Empty tags leave out the whole Tags block, while the Properties block is written even when
    // it has nothing in it.
    return "Shader \"" + name + "\" { Properties { " + properties + " } SubShader { " + (tags.empty() ? "" : "Tags { " + tags + " } ") +
           R"(Pass { Program "vp" { SubProgram "opengl " { "!!GLSL" } } Program "fp" { SubProgram "opengl " { "!!GLSL" } } } } )" + trailing +
           " }";
}

ScriptMapper& TerrainRenderTest::Mapper()
{
    if (m_Mapper == nullptr)
    {
        m_Mapper = Track(static_cast<ScriptMapper*>(Object::Produce(kScriptMapperClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
    }
    return *m_Mapper;
}

Shader& TerrainRenderTest::UseShader(const std::string& text)
{
    Shader& shader = MakeShader(text);
    Mapper().AddShader(shader);
    return shader;
}

void TerrainRenderTest::UseTerrainShaders()
{
    for (int i = 0; i < TerrainBuild::kTerrainShaderFileCount; ++i)
    {
        std::string text, error;
        // A failed ASSERT returns from this helper only; the calling test carries on with the
        // shaders registered so far.
        ASSERT_TRUE(TerrainBuild::ReadTerrainShader(TerrainBuild::kTerrainShaderFiles[i], text, error)) << error;
        Shader& shader = UseShader(text);
        ASSERT_STREQ(shader.GetName(), TerrainBuild::kTerrainShaderFiles[i].name);
    }
}

void TerrainRenderTest::TearDown()
{
    if (m_Mapper != nullptr)
    {
        // Done before the base TearDown, so the context does not point at the tracked mapper while
        // the base fixture cleans up.
        SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        m_Mapper = nullptr;
    }
    TerrainDataTest::TearDown();
}
