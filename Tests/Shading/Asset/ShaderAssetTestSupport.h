// The shader asset's tests: the engine's classes registered once, a scratch
// folder as the current directory with the persistent manager over it, and the
// built-in resources file written there by the data-folder builder's writer
// (the error and clear shaders, from the engine's own shader texts) and found
// through the remap of the built-in resource path.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Shading/Shader.h"
#include "Tests/Support/TemporaryFolder.h"

namespace shaderasset
{
    // The text of a shader of the engine's built-in set ("Internal-ErrorShader.shader").
    std::string BuiltinShaderText(const char* fileName);

    // Sets up and tears down the files, the persistent manager and the built-in
    // resources around each test; the device is the caller's business.
    class Files
    {
    public:
        static void RegisterClassesOnce();
        // With `builtinShaders` false the resources file holds no shaders.
        void SetUp(bool builtinShaders = true);
        void TearDown();

        // A new shader with the text set (so parsed); destroyed at tear-down.
        Shader* MakeShader(const std::string& text);
        const std::string& Folder() const { return m_Folder->Path(); }

    private:
        std::unique_ptr<TemporaryFolder> m_Folder;
        std::string m_PreviousDirectory;
        std::vector<int> m_Made;
    };
}
