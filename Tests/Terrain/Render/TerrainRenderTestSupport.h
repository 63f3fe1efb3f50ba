// What the terrain drawing tests share on the recording device: shaders made
// from text and findable by name through a script mapper of the test's own
// (as a player finds the terrain's shaders), and small shader texts with the
// properties, tags and dependencies a case needs.
#pragma once

#include <string>

#include "Runtime/Shading/ScriptMapper.h"
#include "Tests/Terrain/Data/TerrainDataTestSupport.h"

// A shader named `name` whose properties, subshader tags and trailing
// statements (dependencies) are the given texts, with one empty pass.
std::string TestShaderText(const std::string& name, const std::string& properties = "", const std::string& tags = "",
                           const std::string& trailing = "");

// Every splat property a terrain material may set, as a shader's properties.
extern const char kAllSplatProperties[];

class TerrainRenderTest : public TerrainDataTest
{
protected:
    void TearDown() override;

    // The shader of the text, registered by its name with the test's mapper.
    Shader& UseShader(const std::string& text);
    // The terrain's own shaders (Runtime/Terrain/Shaders), all registered.
    void UseTerrainShaders();
    ScriptMapper& Mapper();

    ScriptMapper* m_Mapper = nullptr;
};
