// Render textures on each GL device on Mesa (the legacy desktop device, then
// the GL core device, in a child process as start-up would make them): made
// active, cleared and read back; a rectangle of one grabbed into another; a
// 4-sample texture resolved when another target becomes active and its
// resolved image read back; a cube face and a depth texture; and the back
// buffer selected again; and a sparse texture, refused where the driver has
// no sparse textures (llvmpipe).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/SparseTexture/SparseTexture.h"
#include "Tests/Textures/Support/GLDevicesInChild.h"

namespace rendertexturegl
{
RenderTexture* Make(int width, int height, int antiAliasing = 1, TextureDimension dimension = kTexDim2D, RenderTextureFormat format = kRTFormatARGB32)
{
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetAntiAliasing(antiAliasing);
    texture->SetDimension(dimension);
    texture->SetColorFormat(format);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return texture;
}

// The current target's pixels, RGBA, rows bottom first.
std::vector<uint8_t> Read(GfxDevice& device, int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
    ImageReference image(width, height, width * 4, kTexFormatRGBA32, pixels.data());
    if (!device.ReadbackImage(image, 0, 0, width, height, 0, 0))
        pixels.clear();
    return pixels;
}

// The pixels of the rectangle that differ from the colour by more than 1.
int CountOff(const std::vector<uint8_t>& pixels, int width, int x0, int y0, int x1, int y1, const uint8_t (&rgba)[4])
{
    int off = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 4; ++c)
                off += std::abs(pixels[(static_cast<size_t>(y) * width + x) * 4 + c] - rgba[c]) > 1 ? 1 : 0;
    return off;
}

const uint8_t kBlue[4] = {64, 128, 191, 255};
const uint8_t kGreen[4] = {0, 255, 0, 255};
const uint8_t kRed[4] = {255, 0, 0, 255};

bool Report(const char* deviceName, const char* what, bool ok)
{
    fprintf(stderr, "%s %s: %s\n", deviceName, what, ok ? "ok" : "FAILED");
    return ok;
}

bool RunOn(GfxDevice& device, const char* name, int)
{
    bool ok = true;
    const ColorRGBAf blue(64 / 255.0f, 128 / 255.0f, 191 / 255.0f, 1.0f);

    // Made active (created on the way), cleared and read back.
    RenderTexture* plain = Make(16, 8);
    bool step = RenderTexture::SetActive(plain) && plain->IsCreated() && RenderTexture::GetActive() == plain &&
                device.GetViewport().width == 16 && device.GetViewport().height == 8;
    device.Clear(kGfxClearAll, blue, 1.0f, 0);
    std::vector<uint8_t> pixels = Read(device, 16, 8);
    step = step && pixels.size() == 16 * 8 * 4 && CountOff(pixels, 16, 0, 0, 16, 8, kBlue) == 0;
    ok &= Report(name, "cleared and read back", step);

    // A rectangle of another target grabbed into the texture's corner.
    RenderTexture* source = Make(16, 8);
    step = RenderTexture::SetActive(source);
    device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    plain->GrabPixels(4, 2, 8, 4);
    step = step && RenderTexture::SetActive(plain);
    pixels = Read(device, 16, 8);
    step = step && pixels.size() == 16 * 8 * 4 && CountOff(pixels, 16, 0, 0, 8, 4, kGreen) == 0 && CountOff(pixels, 16, 8, 0, 16, 8, kBlue) == 0 &&
           CountOff(pixels, 16, 0, 4, 8, 8, kBlue) == 0;
    ok &= Report(name, "grabbed rectangle", step);

    // Four samples, resolved into the texture when another target becomes active.
    RenderTexture* msaa = Make(16, 8, 4);
    step = RenderTexture::SetActive(msaa) && msaa->GetColorSurfaceHandle().object->samples == 4 && msaa->GetResolvedColorSurfaceHandle().IsValid();
    device.Clear(kGfxClearAll, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    step = step && RenderTexture::SetActive(plain);
    GfxRenderTargetSetup resolved;
    resolved.colorCount = 1;
    resolved.color[0] = msaa->GetResolvedColorSurfaceHandle();
    device.SetRenderTargets(resolved);
    pixels = Read(device, 16, 8);
    step = step && pixels.size() == 16 * 8 * 4 && CountOff(pixels, 16, 0, 0, 16, 8, kRed) == 0;
    ok &= Report(name, "4 samples resolved", step);

    // A cube face and a depth texture.
    RenderTexture* cube = Make(8, 8, 1, kTexDimCUBE);
    step = RenderTexture::SetActive(cube, 0, kCubeFacePY);
    device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    pixels = Read(device, 8, 8);
    step = step && pixels.size() == 8 * 8 * 4 && CountOff(pixels, 8, 0, 0, 8, 8, kGreen) == 0;
    ok &= Report(name, "cube face", step);
    RenderTexture* depth = Make(32, 32, 1, kTexDim2D, kRTFormatDepth);
    step = depth->Create() && depth->GetDepthSurfaceHandle().IsValid() && RenderTexture::SetActive(depth);
    ok &= Report(name, "depth texture", step);

    // Back to the back buffer; releasing every texture leaves none created.
    step = RenderTexture::SetActive(nullptr) && RenderTexture::GetActive() == nullptr;
    RenderTexture::ReleaseAll();
    step = step && !plain->IsCreated() && !msaa->IsCreated() && !cube->IsCreated() && !depth->IsCreated();
    ok &= Report(name, "released", step);
    for (RenderTexture* texture : {plain, source, msaa, cube, depth})
        DestroySingleObject(texture);

    // Sparse textures where the driver has them; llvmpipe has none, so the
    // texture is refused and tile calls do nothing.
    SparseTexture* sparse = static_cast<SparseTexture*>(Object::Produce(kSparseTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    sparse->Reset();
    const bool initialised = sparse->InitTexture(1024, 1024, kTexFormatRGBA32, -1, true);
    if (gGraphicsCaps.hasSparseTextures)
    {
        std::vector<uint8_t> tile(static_cast<size_t>(sparse->GetTileWidth()) * sparse->GetTileHeight() * 4, 200);
        sparse->UploadTile(0, 0, 0, tile.data(), static_cast<int>(tile.size()));
        ok &= Report(name, "sparse texture tile", initialised && sparse->GetTileWidth() >= 1);
    }
    else
        ok &= Report(name, "sparse textures refused", !initialised && !sparse->IsCreated() && !sparse->TileUploadErrorCheck(0, 0, 0));
    DestroySingleObject(sparse);
    return ok;
}

}  // namespace rendertexturegl

TEST(RenderTextureGL, TexturesAreDrawnIntoGrabbedIntoAndResolvedOnBothDevices)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(gltextures::RunOnBothDevicesAndExit(&rendertexturegl::RunOn), ::testing::ExitedWithCode(0),
                "legacy cleared and read back: ok(.|\n)*legacy grabbed rectangle: ok(.|\n)*legacy 4 samples resolved: ok(.|\n)*legacy cube face: ok"
                "(.|\n)*legacy depth texture: ok(.|\n)*legacy released: ok(.|\n)*legacy sparse texture.*: ok"
                "(.|\n)*core cleared and read back: ok(.|\n)*core grabbed rectangle: ok(.|\n)*core 4 samples resolved: ok(.|\n)*core cube face: ok"
                "(.|\n)*core depth texture: ok(.|\n)*core released: ok(.|\n)*core sparse texture.*: ok");
}
