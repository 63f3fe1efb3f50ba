/*
 * Makes a program, a colour target and two 8 x 8 textures, draws one quad per texture, then reads
 * the target back and compares nine pixels with fixed values. The program comes first, because the
 * parameters and channel assignments it returns feed both the uniform values and the draws. The
 * tint is prepared once into a byte buffer that both draws share, while the texture changes per
 * quad through a property block. The vertex positions, the quadrant order and the sample points
 * depend on each other, so a change to one must be carried into the others.
 */
#include "Tools/GLSmoke/TexturedScene.h"

#include <cstdio>
#include <string>

#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxThreadableDevice.h"
#include "Runtime/GraphicsDevice/Device/GpuProgram.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramCreation.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramParameters.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/Textures/Image/ColorEncodings.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Tools/GLSmoke/GLSmokeScenes.h"

namespace
{
    // One program text for both stages: the texture, tinted by a uniform.
    const char* const kTexturedSceneProgram =
        "!!GLSL\n"
        "#version 120\n"
        "uniform sampler2D _MainTex;\n"
        "uniform vec4 _Tint;\n"
        "varying vec2 uv;\n"
        "#ifdef VERTEX\n"
        "void main() { gl_Position = gl_Vertex; uv = gl_MultiTexCoord0.xy; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "void main() { gl_FragColor = texture2D(_MainTex, uv) * _Tint; }\n"
        "#endif\n";

    // Five packed floats, 20 bytes: position at byte 0 and texture coordinate at byte 12. The
    // channel layout in DrawTexturedScene names these offsets by number, so the two must change
    // together.
    struct SceneVertex
    {
        float x, y, z, u, v;
    };

    Rizuzev::FastPropertyName SceneName(const char* text)
    {
        Rizuzev::FastPropertyName name;
        name.Init(text);
        return name;
    }

    // 8 x 8 texels in four quadrants, bottom rows first: red, green / blue, white.
    const uint8_t kQuadrants[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

    std::vector<uint8_t> QuadrantTexels()
    {
        std::vector<uint8_t> texels;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                // Integer division by 4 picks the quadrant: texel (5, 2) gives 0 * 2 + 1 = 1,
                // green, and texel (1, 6) gives 1 * 2 + 0 = 2, blue.
                const uint8_t* c = kQuadrants[(y / 4) * 2 + x / 4];
                texels.insert(texels.end(), c, c + 4);
            }
        return texels;
    }

    // The same quadrants as four one-colour DXT1 blocks (colour 0, every index 0).
    std::vector<uint8_t> QuadrantBlocks()
    {
        // The colours are 5-6-5 bits with red on top, so 0xF800 is full red and 0x07E0 full green.
        // They follow the order of kQuadrants, as each 4 x 4 block covers exactly one quadrant.
        const uint16_t colors[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
        std::vector<uint8_t> blocks;
        // Each block is 8 bytes with the low byte of colour 0 first, so 0xF800 is stored as 00 F8.
        // The zeros are colour 1 and the sixteen 2-bit indices.
        for (uint16_t c : colors)
            blocks.insert(blocks.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), 0, 0, 0, 0, 0, 0});
        return blocks;
    }
}

// Returns false when the program can't be made, the read-back fails or a checked pixel differs. In
// the first case pixels is left as it was; otherwise it is resized to size * size * 4 bytes.
bool DrawTexturedScene(GfxThreadableDevice& device, int size, std::vector<uint8_t>& pixels)
{
    CreateGpuProgramOutput output;
    GpuProgram* program = device.CreateGpuProgram(kTexturedSceneProgram, output);
    // Both the parameters and the channel assignments are dereferenced further down, so a program
    // that comes without either counts as not made.
    if (!program || !program->IsSupported() || !output.params || !output.channelAssigns)
    {
        printf("check textured program: not made\n");
        // A program object can exist and still be unsupported, so it is destroyed here; nothing
        // else has been created at this point.
        if (program)
            device.DestroyGpuProgram(program);
        return false;
    }
    const TextureID colorTexture = device.CreateTextureID();
    RenderSurfaceHandle color = device.CreateRenderColorSurface(colorTexture, size, size, 1, 1, kTexDim2D, static_cast<RenderTextureFormat>(0), 0);
    GfxRenderTargetSetup target;
    target.colorCount = 1;
    target.color[0] = color;
    device.SetRenderTargets(target);
    device.SetViewport(RectInt(0, 0, size, size));
    device.Clear(kGfxClearAll, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), 1.0f, 0);

    // Left: RGBA 32 texels; right: the same as DXT1 blocks.
    const TextureID textures[2] = {device.CreateTextureID(), device.CreateTextureID()};
    const std::vector<uint8_t> texels = QuadrantTexels(), blocks = QuadrantBlocks();
    device.UploadTexture2D(textures[0], kTexDim2D, texels.data(), static_cast<int>(texels.size()), 8, 8, kTexFormatRGBA32, 1, 0, kTexUsageDefault,
                           kTexColorSpaceLinear);
    // As DXT1 the 8 x 8 image is 2 x 2 blocks of 8 bytes, 32 bytes in all, against 256 for the
    // RGBA texels.
    device.UploadTexture2D(textures[1], kTexDim2D, blocks.data(), static_cast<int>(blocks.size()), 8, 8, kTexFormatDXT1, 1, 0, kTexUsageDefault,
                           kTexColorSpaceLinear);

    // The tint goes through the property sheet, the prepared values and the uniform cache.
    Rizuzev::PropertySheet sheet(kMemShader);
    // Only green is scaled: 255 * 0.2 = 51, which is the 0x33 in the expected green and white
    // quadrants.
    sheet.SetVector(SceneName("_Tint"), Vector4f(1.0f, 0.2f, 1.0f, 1.0f));
    Rizuzev::ShaderPassContext context;
    // The extra byte keeps the vector non-empty, so data() points at real storage even for a
    // values size of 0.
    std::vector<uint8_t> values(output.params->GetValuesSize() + 1, 0);
    output.params->PrepareValues(&sheet, context, values.data(), values.data(), nullptr, nullptr);
    // Only the vertex slot is filled, since the one program holds both stages; the other slots
    // stay null.
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    const uint8_t* buffers[kShaderTypeCount] = {};
    programs[kShaderVertex] = program;
    params[kShaderVertex] = output.params;
    buffers[kShaderVertex] = values.data();

    VertexChannelsInfo layout;
    layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelTexCoord0] = {0, 12, kChannelFormatFloat, 2};
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    for (int side = 0; side < 2; ++side)
    {
        // Nearest filtering returns a single texel, so no colours blend across quadrant edges and
        // the comparison can be exact.
        device.SetTextureParams(textures[side], kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, 0.0f, false, kTexColorSpaceLinear);
        device.SetShadersThreadable(programs, params, buffers);
        MaterialPropertyBlock block;
        block.AddPropertyTexture(SceneName("_MainTex"), kTexDim2D, textures[side]);
        device.SetMaterialProperties(block);
        // Positions are clip coordinates, as the vertex stage passes them through. The left quad
        // spans -0.9 to -0.1 and the right one 0.1 to 0.9.
        const float left = side ? 0.1f : -0.9f, right = left + 0.8f;
        const SceneVertex quad[6] = {{left, -0.4f, 0, 0, 0}, {right, -0.4f, 0, 1, 0}, {right, 0.4f, 0, 1, 1},
                                     {left, -0.4f, 0, 0, 0}, {right, 0.4f, 0, 1, 1},  {left, 0.4f, 0, 0, 1}};
        VertexBuffer* vertices = device.CreateVertexBuffer();
        device.UpdateVertexBuffer(vertices, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(quad), quad, 0);
        VertexStreamSource stream(vertices, sizeof(SceneVertex));
        DrawBuffersRange range;
        range.topology = kPrimitiveTriangles;
        range.vertexCount = 6;
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, *output.channelAssigns);
        device.DeleteVertexBuffer(vertices);
    }

    pixels.assign(static_cast<size_t>(size) * size * 4, 0);
    ImageReference image(size, size, size * 4, kTexFormatRGBA32, pixels.data());
    bool ok = device.ReadbackImage(image, 0, 0, size, size, 0, 0);
    // Quadrant centres of both quads, tinted (green at a fifth), and the background.
    const uint32_t expected[4] = {0xFF0000FFu, 0x003300FFu, 0x0000FFFFu, 0xFF33FFFFu};
    const char* const names[2] = {"RGBA32", "DXT1"};
    for (int side = 0; side < 2; ++side)
        for (int quadrant = 0; quadrant < 4; ++quadrant)
        {
            // In target fractions the quads start at x 0.05 and 0.55 and are 0.4 wide, so quadrant
            // centres lie 0.1 and 0.3 further on; the height runs from 0.3 to 0.7. Side 1,
            // quadrant 2 at size 256 samples pixel (166, 153).
            const float x = (side ? 0.55f : 0.05f) + (quadrant % 2 ? 0.3f : 0.1f);
            const float y = quadrant / 2 ? 0.6f : 0.4f;
            const uint32_t got = glsmoke::Pixel(pixels, size, static_cast<int>(x * size), static_cast<int>(y * size));
            const bool same = got == expected[quadrant];
            printf("check textured %s quadrant %d: %08X%s\n", names[side], quadrant, got, same ? "" : " (differs)");
            ok = ok && same;
        }
    // The middle of the target lies in the gap between the quads, so it must still hold the clear
    // colour, 0.5 grey read back as 0x80.
    const uint32_t background = glsmoke::Pixel(pixels, size, size / 2, size / 2);
    printf("check textured background: %08X\n", background);
    ok = ok && background == 0x808080FFu;

    // The device is pointed away from the colour surface before that surface is destroyed.
    GfxRenderTargetSetup backBuffer;
    backBuffer.colorCount = 1;
    device.SetRenderTargets(backBuffer);
    device.DestroyRenderSurface(color);
    device.DeleteTexture(textures[0]);
    device.DeleteTexture(textures[1]);
    device.DestroyGpuProgram(program);
    return ok;
}
