/*
 * Installs the process-wide state a texture test needs (capabilities, device, colour space
 * source), takes it down again, and builds the textures and byte buffers the tests feed on.
 * Classes are registered once per process, while the rest is replaced per test, so a test may
 * change capabilities or colour space freely. Textures made through the fixture are remembered by
 * instance ID and destroyed in TearDown while the device is still installed. The store functions
 * run an object's own transfer over memory in either byte order.
 */
#include "Tests/Textures/Support/TextureTestSupport.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Textures/Cubemap/Cubemap.h"
#include "Runtime/Textures/Image/DXTCompression.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Runtime/Textures/Texture3D/Texture3D.h"

namespace
{
struct TestColorSpace : ColorSpaceSource
{
    int space = kGammaColorSpace;
    int GetDesiredColorSpace() const override { return space; }
    bool DeviceHasSRGBReadWrite() const override { return true; }
};
// Installed by address and shared by the tests, so SetUp has to put it back to gamma after a test
// that called SetLinear(true).
TestColorSpace s_TestColorSpace;
}  // namespace

void TextureClassTest::SetUpTestSuite()
{
    // Suites of several fixtures inherit this function and gtest calls it for each suite, so the
    // flag keeps registration to one run per process.
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
}

void TextureClassTest::SetUp()
{
    // Saved before the first change below, so TearDown can hand back the capabilities untouched by
    // the test's own edits.
    m_SavedCaps = gGraphicsCaps;
    gGraphicsCaps.npot = 2;
    gGraphicsCaps.maxTextureSize = 4096;
    gGraphicsCaps.hasS3TCCompression = true;
    gGraphicsCaps.has3DTextures = true;
    m_Device.reset(new RecordingGfxDevice());
    SetGfxDevice(m_Device.get());
    s_TestColorSpace.space = kGammaColorSpace;
    SetColorSpaceSource(&s_TestColorSpace);
}

void TextureClassTest::TearDown()
{
    for (int id : m_Made)
    {
        // A test may have destroyed its texture already; the ID then finds no object, where a
        // stored pointer would dangle.
        if (Object* object = Object::IDToPointer(id))
            DestroySingleObject(object);
    }
    m_Made.clear();
    ClearColorSpaceSource(&s_TestColorSpace);
    // Uninstalled before the device is freed, so the global never points at a dead device.
    SetGfxDevice(nullptr);
    m_Device.reset();
    gGraphicsCaps = m_SavedCaps;
}

void TextureClassTest::SetLinear(bool linear)
{
    s_TestColorSpace.space = linear ? kLinearColorSpace : kGammaColorSpace;
}

template<class T>
static T* Make(std::vector<int>& made, const char* name)
{
    T* texture = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // EXPECT and a null return, because gtest's ASSERT macros need a function returning void.
    EXPECT_NE(nullptr, texture);
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetName(name);
    made.push_back(texture->GetInstanceID());
    return texture;
}

Texture2D* TextureClassTest::NewTexture2D(const char* name)
{
    return Make<Texture2D>(m_Made, name);
}

Cubemap* TextureClassTest::NewCubemap(const char* name)
{
    return Make<Cubemap>(m_Made, name);
}

Texture3D* TextureClassTest::NewTexture3D(const char* name)
{
    return Make<Texture3D>(m_Made, name);
}

Texture2D* TextureClassTest::MakeFilled(int width, int height, TextureFormat format, int options)
{
    Texture2D* texture = NewTexture2D();
    EXPECT_TRUE(texture->InitTexture(width, height, format, options, 1, -1, 0));
    // Dividing by 255 makes an 8-bit channel hold the coordinate itself: texel (3, 1) stores 3, 1,
    // 4, 255. Only image 0's top level is written, and nothing is uploaded until the caller asks.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            texture->SetPixel(0, x, y, ColorRGBAf(x / 255.0f, y / 255.0f, (x + y) % 256 / 255.0f, 1.0f));
    return texture;
}

namespace texturestore
{
template<bool kSwap>
static std::vector<uint8_t> WriteIn(Object& object)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    MemoryCacheWriter cacher(array);
    StreamedBinaryWrite<kSwap> writer;
    // The flag has to agree with the template argument, which fixes the writer's type at compile
    // time.
    writer.Init(kSwap ? kTransferSwapBytes : kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    object.VirtualRedirectTransfer(writer);
    // Writing is completed before the array is copied out.
    writer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(array.begin(), array.end());
}

template<bool kSwap>
static bool ReadIn(Object& object, const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    array.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cacher(array);
    StreamedBinaryRead<kSwap> reader;
    reader.Init(kSwap ? kTransferSwapBytes : kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, array.size());
    object.VirtualRedirectTransfer(reader);
    reader.GetCachedReader().End();
    // Reports a read past the end of the bytes, not whether the values read make sense.
    return !reader.GetCachedReader().IsOutOfBounds();
}

std::vector<uint8_t> Write(Object& object, bool swapped)
{
    return swapped ? WriteIn<true>(object) : WriteIn<false>(object);
}

bool ReadStreamed(Object& object, const std::vector<uint8_t>& bytes, bool swapped)
{
    return swapped ? ReadIn<true>(object, bytes) : ReadIn<false>(object, bytes);
}
}  // namespace texturestore

std::vector<uint8_t> DXT1Blocks(int width, int height, uint32_t (*pattern)(int x, int y))
{
    std::vector<uint32_t> rgba(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgba[static_cast<size_t>(y) * width + x] = pattern(x, y);
    // Partial blocks count as whole ones: 30 x 30 takes 8 x 8 blocks of 8 bytes, 512 in all.
    std::vector<uint8_t> blocks(static_cast<size_t>(CalculateImageSize(width, height, kTexFormatDXT1)));
    FastCompressImage(width, height, reinterpret_cast<const uint8_t*>(rgba.data()), blocks.data(), false, false);
    return blocks;
}
