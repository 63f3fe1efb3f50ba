// The one legacy GL device the OpenGL tests share: made on first use, off
// screen (EGL pbuffers on Mesa, no display needed), installed as the
// main-thread device, and kept until the process ends. Tests that must run
// without it (another video driver, other driver variables) run in a child
// process of this binary (ScopedEnvironment and a death test).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tests/Support/ScopedEnvironmentVariable.h"

class ChannelAssigns;
class GfxDeviceGL;
struct GfxRenderTargetSetup;
struct VertexChannelsInfo;

namespace gltest
{
    // The shared device; null when it could not be made (the test then fails).
    GfxDeviceGL* Device();

    // RGBA bytes of a region of the bound read framebuffer.
    std::vector<uint8_t> ReadPixels(int x, int y, int width, int height);
    // One pixel as 0xRRGGBBAA.
    uint32_t PixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y);
    uint32_t ReadPixel(int x, int y);

    // Sets environment variables for its lifetime (restoring what was there).
    // With a death test of style "threadsafe" the child process this binary
    // starts inherits them: driver variables that a driver reads once per
    // process are tried in such children, before any context exists there.
    class ScopedEnvironment
    {
    public:
        explicit ScopedEnvironment(std::vector<std::pair<std::string, std::string>> variables);
        ScopedEnvironment(const std::string& name, const std::string& value) : ScopedEnvironment(std::vector<std::pair<std::string, std::string>>{{name, value}}) {}

    private:
        std::vector<std::unique_ptr<ScopedEnvironmentVariable>> m_Variables;
    };

    // Binds the back buffer, resets the device state and clears to black.
    void ResetDevice();

    // The vertex layout the draw tests use: a float3 position in one stream,
    // followed by an RGBA byte colour (16-byte vertices) when withColor; and the
    // channel assignments that feed both to the fixed-function arrays.
    VertexChannelsInfo PositionColorLayout(bool withColor = true);
    ChannelAssigns PositionAndColorChannels();
}

// A fixture for tests on the shared device: the device is made (or the test
// fails) and reset before each test, and the back buffer is bound again after it.
class GLDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    GfxDeviceGL& device() { return *m_Device; }

private:
    GfxDeviceGL* m_Device = nullptr;
};
