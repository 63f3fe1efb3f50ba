// PNG and JPEG files loaded into 2D textures, uploaded to each GL device on
// Mesa (the legacy desktop device, then the GL core device, each on a master
// context of its own kind, in a child process as start-up would make them),
// drawn texel for texel into a framebuffer and read back: the pixels must be
// libpng's and libjpeg's own decoding of the files, and a DXT5 texture's those
// of the software decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxThreadableDevice.h"
#include "Runtime/GraphicsDevice/Device/GpuProgram.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramCreation.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramParameters.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Core/GfxDeviceGLES.h"
#include "Runtime/OpenGL/Legacy/CreateGLGfxDevice.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/ImageFiles/ImageFileLoading.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Textures/Support/GLDevicesInChild.h"
#include "Tests/Textures/Support/ImageFileFixtures.h"

using namespace imagefixtures;

namespace textureupload
{
// One text serves both stages, each picked out by its own define. The vertex stage passes
// positions on untransformed, so the quad must be given in clip space.
const char* const kLegacyProgram =
    "!!GLSL\n"
    "#version 120\n"
    "uniform sampler2D _MainTex;\n"
    "varying vec2 uv;\n"
    "#ifdef VERTEX\n"
    "void main() { uv = gl_MultiTexCoord0.xy; gl_Position = gl_Vertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() { gl_FragColor = texture2D(_MainTex, uv); }\n"
    "#endif\n";

// The same drawing for a core context, where built-ins such as gl_Vertex and gl_FragColor do not
// exist: the inputs and the output are declared by name instead. The sampler keeps the name
// _MainTex, which Draw uses for both programs.
const char* const kCoreProgram =
    "!!GL4x\n#version 410\n"
    "#ifdef VERTEX\n"
    "in vec4 in_POSITION0; in vec2 in_TEXCOORD0; out vec2 uv;\n"
    "void main() { uv = in_TEXCOORD0; gl_Position = in_POSITION0; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "in vec2 uv; out vec4 color; uniform sampler2D _MainTex;\n"
    "void main() { color = texture(_MainTex, uv); }\n"
    "#endif\n";

struct Picture
{
    std::string name;
    std::vector<uint8_t> file;
    // Rows bottom first, RGBA, as the drawn texture must show them.
    std::vector<uint8_t> expected;
    // Width and height are filled in by decoding the file, so the size checked later is the one
    // the library found there.
    int width = 0;
    int height = 0;
    // Selects DXT5 loading in DrawAll, where the expected pixels are then replaced by the software
    // decoder's.
    bool compress = false;
};

std::vector<uint8_t> FlipRows(const std::vector<uint8_t>& rows, int width, int height, int bytesPerPixel, bool addAlpha)
{
    std::vector<uint8_t> out;
    // The decoded rows come top first, so copying starts at the last one: for a height of 9, rows
    // 8 down to 0. The counter must be signed, or the test against 0 would never end the loop.
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* p = &rows[(static_cast<size_t>(y) * width + x) * bytesPerPixel];
            out.insert(out.end(), p, p + bytesPerPixel);
            // Turns 3-byte RGB into RGBA by adding an opaque alpha. Rows that already have four
            // bytes must be flipped without it.
            if (addAlpha)
                out.push_back(255);
        }
    return out;
}

std::vector<Picture> Pictures()
{
    std::vector<Picture> pictures;
    // libpng's simplified reader decodes 8-bit files as the decoder must; it
    // takes 16-bit ones for linear light, so those are checked against their
    // samples' high bytes (what reducing them to 8 bits keeps).
    auto addPng = [&](const char* name, const PngSpec& spec) {
        Picture picture;
        picture.name = name;
        picture.file = WritePng(spec);
        // This call is needed for 16-bit files as well, although their pixels are thrown away
        // below, because it also sets the picture's width and height.
        std::vector<uint8_t> rgba = DecodePngRGBA(picture.file, picture.width, picture.height);
        if (spec.bitDepth == 16)
        {
            // The loop below takes three samples per pixel, so a 16-bit spec must be RGB. A sample
            // of 2731, for instance, is expected as 2731 >> 8 = 10.
            rgba.clear();
            for (size_t i = 0; i < spec.samples.size(); i += 3)
                rgba.insert(rgba.end(), {static_cast<uint8_t>(spec.samples[i] >> 8), static_cast<uint8_t>(spec.samples[i + 1] >> 8),
                                         static_cast<uint8_t>(spec.samples[i + 2] >> 8), 255});
        }
        picture.expected = FlipRows(rgba, picture.width, picture.height, 4, false);
        pictures.push_back(picture);
    };
    PngSpec palette;
    palette.width = 13;
    palette.height = 9;
    palette.colorType = 3;
    palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 200, 150, 100};
    // Only the first two of the four palette entries get an alpha here, 0 and 100; PNG treats the
    // entries beyond the list as opaque.
    palette.transparency = {0, 100};
    // i x 5 % 4 runs 0, 1, 2, 3 and over again. As a row has 13 texels, each row starts one index
    // further on, so a swapped or shifted row shows.
    for (int i = 0; i < 13 * 9; ++i)
        palette.samples.push_back(static_cast<uint16_t>(i * 5 % 4));
    addPng("palette with transparency", palette);
    PngSpec deep;
    deep.width = 10;
    deep.height = 6;
    deep.colorType = 2;
    deep.bitDepth = 16;
    // The samples wrap at 65536: number 23 is 62813 and number 24 is 8. Both the high and the low
    // bytes vary across the picture.
    for (int i = 0; i < 10 * 6 * 3; ++i)
        deep.samples.push_back(static_cast<uint16_t>(i * 2731 % 65536));
    addPng("16-bit RGB", deep);
    PngSpec grey;
    grey.width = 7;
    grey.height = 11;
    grey.colorType = 0;
    // The largest value is 76 x 3 = 228, so the greys rise steadily without wrapping.
    for (int i = 0; i < 7 * 11; ++i)
        grey.samples.push_back(static_cast<uint16_t>(i * 3 % 256));
    addPng("grey", grey);

    Picture jpeg;
    jpeg.name = "JPEG";
    std::vector<uint8_t> rgb;
    // The channels reach at most 19 x 12 = 228, 11 x 20 = 220 and 19 x 11 = 209, so all of them
    // fit a byte and form smooth ramps.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            rgb.insert(rgb.end(), {static_cast<uint8_t>(x * 12), static_cast<uint8_t>(y * 20), static_cast<uint8_t>((x * y) % 256)});
    jpeg.file = WriteJpeg(rgb, 20, 12, 85);
    // JPEG loses detail, so the expected pixels come from decoding the written file and not from
    // the colours it was made of.
    const std::vector<uint8_t> decoded = DecodeJpegRGB(jpeg.file, jpeg.width, jpeg.height);
    jpeg.expected = FlipRows(decoded, jpeg.width, jpeg.height, 3, true);
    pictures.push_back(jpeg);

    // Whole 4 x 4 blocks, so the device gets the blocks themselves.
    PngSpec blocks = palette;
    blocks.width = 16;
    blocks.height = 8;
    // The copy brings along the 117 indices of the 13 x 9 picture; without clearing them, the new
    // ones would be appended behind.
    blocks.samples.clear();
    // Runs of three equal texels do not line up with the 4-texel blocks, so colours change within
    // blocks.
    for (int i = 0; i < 16 * 8; ++i)
        blocks.samples.push_back(static_cast<uint16_t>((i / 3) % 4));
    addPng("palette compressed to DXT5", blocks);
    // addPng stores a copy, so the flag has to be set on the stored picture, directly after the
    // call that added it.
    pictures.back().compress = true;
    return pictures;
}

// Draws the texture texel for texel over a framebuffer of its size; the
// read-back pixels, rows bottom first.
std::vector<uint8_t> Draw(GfxDevice& device, const char* programText, Texture2D& texture)
{
    CreateGpuProgramOutput output;
    output.shaderName = "Test/Texture";
    GpuProgram* program = device.CreateGpuProgram(programText, output);
    if (!program || !program->IsSupported() || !output.params || !output.channelAssigns)
    {
        fprintf(stderr, "program not made\n");
        delete program;
        return {};
    }
    const int width = texture.GetDataWidth(), height = texture.GetDataHeight();
    // The surface has exactly the texture's size, so with a full-screen quad each pixel centre
    // falls on one texel centre.
    RenderSurfaceHandle color = device.CreateRenderColorSurface(device.CreateTextureID(), width, height, 1, 1, kTexDim2D, static_cast<RenderTextureFormat>(0), 0);
    GfxRenderTargetSetup setup;
    setup.colorCount = 1;
    setup.color[0] = color;
    device.SetRenderTargets(setup);
    device.SetViewport(RectInt(0, 0, width, height));
    GfxBlendState blend;
    // All four channels are compared later, alpha included, so all four bits of the write mask are
    // set.
    blend.renderTargetWriteMask = 15;
    blend.srcBlend = blend.srcBlendAlpha = 1;
    device.SetBlendState(device.CreateBlendState(blend));
    device.SetDepthState(device.CreateDepthState(GfxDepthState()));
    device.SetRasterState(device.CreateRasterState(GfxRasterState()));
    device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);

    Rizuzev::PropertySheet sheet(kMemShader);
    Rizuzev::ShaderPassContext context;
    // The extra byte gives a valid pointer even when the program has no values at all.
    std::vector<uint8_t> values(static_cast<size_t>(output.params->GetValuesSize()) + 1, 0);
    output.params->PrepareValues(&sheet, context, values.data(), values.data(), nullptr, nullptr);
    // Slots left null have no program of their own. Only the vertex slot is filled, as the single
    // program carries both stages.
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    const uint8_t* buffers[kShaderTypeCount] = {};
    programs[kShaderVertex] = program;
    params[kShaderVertex] = output.params;
    buffers[kShaderVertex] = values.data();
    static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(programs, params, buffers);
    Rizuzev::FastPropertyName mainTex;
    // The name must match the sampler in the program texts, since it is what ties the texture to
    // the shader.
    mainTex.Init("_MainTex");
    MaterialPropertyBlock block;
    block.AddPropertyTexture(mainTex, kTexDim2D, texture.GetTextureID());
    device.SetMaterialProperties(block);

    // Two triangles of three vertices, each vertex with three position floats and two texture
    // coordinates. The corner -1, -1 has coordinate 0, 0, so the texture's first row is drawn at
    // the bottom, where the read-back also begins.
    const float quad[] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, 1, 1, 0, 1, 1, -1, -1, 0, 0, 0, 1, 1, 0, 1, 1, -1, 1, 0, 0, 1};
    VertexBuffer* vb = device.CreateVertexBuffer();
    device.UpdateVertexBuffer(vb, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(quad), quad, 0);
    VertexChannelsInfo layout;
    layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    // The coordinates start after three 4-byte floats, at byte 12, and the five floats of a vertex
    // give the stride of 20 below.
    layout.channels[kShaderChannelTexCoord0] = {0, 12, kChannelFormatFloat, 2};
    const VertexStreamSource stream(vb, 20);
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangles;
    range.vertexCount = 6;
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, device.GetVertexDeclaration(layout), *output.channelAssigns);

    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
    ImageReference image(width, height, width * 4, kTexFormatRGBA32, pixels.data());
    // A failed read-back gives an empty result, which DrawAll reports as different because its
    // size is wrong.
    if (!device.ReadbackImage(image, 0, 0, width, height, 0, 0))
        pixels.clear();
    // The program and the surface are still in use at this point. Both are unbound first, the
    // surface by switching to another target, and only then destroyed.
    static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(nullptr, nullptr, nullptr);
    GfxRenderTargetSetup backBuffer;
    backBuffer.colorCount = 1;
    device.SetRenderTargets(backBuffer);
    device.DestroyRenderSurface(color);
    device.DeleteVertexBuffer(vb);
    device.DestroyGpuProgram(program);
    return pixels;
}

bool DrawAll(GfxDevice& device, const char* deviceName, const char* programText)
{
    // The texture calls below are given no device, so the one to be tested has to be made current
    // before any texture exists.
    SetGfxDevice(&device);
    bool ok = true;
    for (const Picture& picture : Pictures())
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        // Settings applied to an initialised texture before its first upload:
        // the device has its texture object before it has any storage.
        texture->InitTexture(4, 4, picture.compress ? kTexFormatDXT5 : kTexFormatRGBA32, 0);
        // Nearest filtering returns stored texels without mixing neighbours, which an exact
        // comparison needs.
        texture->SetFilterMode(kTexFilterNearest);
        texture->SetWrapMode(kTexWrapClamp);
        const bool loaded = LoadMemoryBufferIntoTexture(*texture, picture.file.data(), picture.file.size(),
                                                        picture.compress ? kLoadImageDXTCompress : kLoadImageUncompressed, false);
        std::vector<uint8_t> expected = picture.expected;
        if (picture.compress)
        {
            // The blocks' colours, as the software decoder reads them.
            std::vector<ColorRGBA32> colors(static_cast<size_t>(picture.width) * picture.height);
            // Takes the reference from the loaded texture itself. The compression loses colour, so
            // the pixels of the PNG could not serve here.
            texture->GetPixels(0, 0, picture.width, picture.height, 0, colors.data());
            expected.assign(reinterpret_cast<const uint8_t*>(colors.data()), reinterpret_cast<const uint8_t*>(colors.data()) + colors.size() * 4);
        }
        const std::vector<uint8_t> drawn = Draw(device, programText, *texture);
        int differing = 0, largest = 0;
        // Stops at the shorter of the two, so a missing or short read-back is not read past its
        // end; the size check below still rejects it.
        for (size_t i = 0; i < drawn.size() && i < expected.size(); ++i)
        {
            differing += drawn[i] != expected[i];
            largest = std::max(largest, std::abs(drawn[i] - expected[i]));
        }
        // Mesa interpolates the DXT colour tables with its own rounding: a
        // step of the 5- and 6-bit endpoints' scale at most.
        const int tolerance = picture.compress ? 3 : 0;
        const bool same = loaded && drawn.size() == expected.size() && largest <= tolerance && texture->GetDataWidth() == picture.width;
        // The wording matters: the test at the end looks for these lines in the child's stderr.
        fprintf(stderr, "%s %s: %dx%d %s (%d bytes differ, by %d at most)\n", deviceName, picture.name.c_str(), texture->GetDataWidth(),
                texture->GetDataHeight(), same ? "equal" : "DIFFERENT", differing, largest);
        // A failure does not end the loop, so the output names every picture that differs on this
        // device.
        ok = ok && same;
        DestroySingleObject(texture);
    }
    return ok;
}

bool DrawOn(GfxDevice& device, const char* name, int kind)
{
    // Kind 0 is the legacy device; any other value gets the core program.
    return DrawAll(device, name, kind == 0 ? kLegacyProgram : kCoreProgram);
}
}  // namespace textureupload

TEST(TextureUploadGL, LoadedPicturesDrawAsTheLibrariesDecodeThemOnBothDevices)
{
    // In this style gtest starts the test binary afresh for the child, so the child does not
    // inherit the state of a process that is already running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern fixes the order, legacy lines before core ones, and (.|\n)* skips any lines
    // between them. The legacy part names three of the five pictures, the core part all five.
    EXPECT_EXIT(gltextures::RunOnBothDevicesAndExit(&textureupload::DrawOn), ::testing::ExitedWithCode(0),
                "legacy palette with transparency: 13x9 equal(.|\n)*legacy JPEG: 20x12 equal(.|\n)*legacy palette compressed to DXT5: 16x8 equal"
                "(.|\n)*core palette with transparency: 13x9 equal(.|\n)*core 16-bit RGB: 10x6 equal(.|\n)*core grey: 7x11 equal"
                "(.|\n)*core JPEG: 20x12 equal(.|\n)*core palette compressed to DXT5: 16x8 equal");
}
