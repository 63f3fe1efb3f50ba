// The texture classes' tests: the engine's classes registered once, a recording
// device installed as the process's device with capabilities the test sets,
// textures made and destroyed per test, and the stored forms of textures.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tests/Support/LogCapture.h"

class Cubemap;
class Object;
class Texture2D;
class Texture3D;

class TextureClassTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    Texture2D* NewTexture2D(const char* name = "Tex");
    Cubemap* NewCubemap(const char* name = "Cube");
    Texture3D* NewTexture3D(const char* name = "Volume");
    // A texture initialised with the size, format and options (no mip maps by
    // default), every texel written from `fill` (x, y) through SetPixel.
    Texture2D* MakeFilled(int width, int height, TextureFormat format, int options = 0);
    // The linear or gamma colour space for the rest of the test.
    void SetLinear(bool linear);
    RecordingGfxDevice& Device() { return *m_Device; }
    // The call-log lines that start with the text.
    std::vector<std::string> Calls(const std::string& prefix) const { return m_Device->CallsStartingWith(prefix); }
    void ClearCalls() { m_Device->calls.clear(); }

    GraphicsCaps m_SavedCaps;
    std::unique_ptr<RecordingGfxDevice> m_Device;
    std::vector<int> m_Made;
};

// An object's bytes in either byte order (through its writer), the tree of its
// layout, and reads through the streamed readers of both orders and the
// tolerant reader; false when the reader ran out of bounds.
namespace texturestore
{
std::vector<uint8_t> Write(Object& object, bool swapped);
bool ReadStreamed(Object& object, const std::vector<uint8_t>& bytes, bool swapped);
}

// The DXT1 blocks of a picture (FastCompressImage over RGBA 32 pixels made by
// `pattern`), one level.
std::vector<uint8_t> DXT1Blocks(int width, int height, uint32_t (*pattern)(int x, int y));
