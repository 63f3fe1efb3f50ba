// The shader asset's tests: the engine's classes registered once, a scratch
// folder as the current directory with the persistent manager over it, and the
// built-in resources file written there by the data-folder builder's writer
// (the error and clear shaders, from the engine's own shader texts) and found
// through the remap of the built-in resource path.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <climits>

#include "Runtime/Shading/Shader.h"
#include "Tests/GraphicsDevice/Support/GfxDeviceTestFixture.h"
#include "Tests/Support/TemporaryFolder.h"

class SerializedFileWriter;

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
        // With `builtinShaders` false the resources file holds no shaders;
        // `addBuiltins` puts more objects into it.
        void SetUp(bool builtinShaders = true, const std::function<void(SerializedFileWriter&)>& addBuiltins = nullptr);
        void TearDown();

        // A new shader with the text set (so parsed); destroyed at tear-down.
        Shader* MakeShader(const std::string& text);
        const std::string& Folder() const { return m_Folder->Path(); }

    private:
        std::unique_ptr<TemporaryFolder> m_Folder;
        std::string m_PreviousDirectory;
        std::vector<int> m_Made;
    };

    // The files above with the recording device (renderer "Null") and the
    // default shaders loaded.
    class RecordingDeviceTest : public GfxDeviceTest
    {
    protected:
        void SetUp() override { SetUpWith(true); }
        void SetUpWith(bool builtinShaders, const std::function<void(SerializedFileWriter&)>& addBuiltins = nullptr)
        {
            GfxDeviceTest::SetUp();
            RecordingGfxDevice::Options options;
            options.renderer = kGfxRendererNull;
            MakeDevice(options);
            m_Files.SetUp(builtinShaders, addBuiltins);
            Shader::LoadDefaultShaders();
        }
        void TearDown() override
        {
            Shader::SetGlobalMaximumShaderLOD(INT_MAX);
            SetShaderMaterialHost(nullptr);
            m_Files.TearDown();
            GfxDeviceTest::TearDown();
        }

        Files m_Files;
    };
}
