// libFuzzer target: the shader language front end over any bytes. The first
// byte picks what reads the rest: a parse for the legacy GL renderer, a parse
// for the GL core renderer, a token scan, or the compiled program blob reader.
// Besides memory errors and leaks it checks that a parse that gives no tree
// says why, and that no parse leaves a render state behind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/Shading/Language/GpuProgramBlob.h"
#include "Runtime/Shading/Language/ParserRecords.h"
#include "Runtime/Shading/Language/ShaderErrors.h"
#include "Runtime/Shading/Language/ShaderParser.h"

namespace
{
const char* const kSeedShader = R"(Shader "Seed" {
Properties { [HideInInspector] _Color ("c", Color) = (1, 1, 1, 1) _MainTex ("t", 2D) = "white" { TexGen CubeReflect } _R ("r", Range(0, 1)) = 0.5 }
Category { ZWrite Off
SubShader { Tags { "Queue"="Transparent" } LOD 100 Cull Off
  Pass { Name "base" Blend SrcAlpha OneMinusSrcAlpha ColorMask RGB ZTest [_ZTest]
    Stencil { Ref 2 Comp Equal Pass Replace } Fog { Mode Exp2 Color (1, 1, 1, 1) } Material { Diffuse [_Color] }
    BindChannels { Bind "vertex", vertex }
    Program "vp" { SubProgram "opengl " { Keywords { "SPOT" } Bind "vertex" Vertex Vector 0 [_Color] ConstBuffer "B" 64 Matrix 16 [_M]
      BindCB "B" 0 SetTexture 0 [_MainTex] 2D 0 "!!GLSL" } SubProgram "glcore " { "#version 150" } }
    SetTexture [_MainTex] { Combine Texture * Primary Double, Texture Lerp(Texture) Previous }
  }
  GrabPass { "_Grab" } UsePass "Other/BASE"
} }
/* a /* nested */ comment */ #LINE 10
#warning seed
Fallback "Diffuse"
})";

std::string SeedBlob()
{
    std::string blob;
    auto word = [&blob](uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            blob += static_cast<char>(value >> shift);
    };
    auto text = [&](const std::string& value) {
        word(static_cast<uint32_t>(value.size()));
        blob += value;
    };
    word(0x0C02B50A);
    for (int i = 0; i < 4; ++i)
        word(0);
    word(1);
    text("SPOT");
    text("#version 150");
    word(1);
    word(1), word(0), word(0);
    word(2);
    text("$Globals"), word(0), word(1), text("_Color"), word(0), word(1), word(4), word(0), word(0), word(0);
    text("B"), word(64), word(1), text("_M"), word(0), word(4), word(4), word(1), word(0), word(16);
    word(2);
    text("_MainTex"), word(0), word(0), word(0x102);
    text("B"), word(1), word(0), word(0);
    return blob;
}

// Seeds for each mode, written once into the corpus folder.
void WriteSeeds()
{
    static bool s_Done = false;
    const char* folder = getenv("VEZOD_FUZZ_SEED_DIR");
    if (s_Done || folder == nullptr)
        return;
    s_Done = true;
    const std::string seeds[] = {std::string(1, '\0') + kSeedShader, std::string(1, '\1') + kSeedShader, std::string(1, '\2') + kSeedShader,
                                 std::string(1, '\3') + SeedBlob()};
    for (size_t i = 0; i < 4; ++i)
    {
        const std::string path = std::string(folder) + "/seed-rizuzev-" + std::to_string(i);
        if (FILE* file = fopen(path.c_str(), "wb"))
        {
            fwrite(seeds[i].data(), 1, seeds[i].size(), file);
            fclose(file);
        }
    }
}

void Parse(const char* text, size_t size, GfxDeviceRenderer renderer)
{
    ShaderErrors errors;
    Rizuzev::ParserShader* shader = PreParseShader(text, size, renderer, errors);
    if (!shader && !errors.HasErrors())
        abort();   // a failed parse must say why
    if (Rizuzev::ParserStateStackSize() != 0)
        abort();
    VEZOD_DELETE(shader, kMemShader);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteSeeds();
    if (size == 0)
        return 0;
    static bool s_CapsSet = false;
    if (!s_CapsSet)
    {
        // What the GL core device records on a core context with the ES 2 extension.
        gGraphicsCaps.gles.programTags[0] = "glcore ";
        gGraphicsCaps.gles.programTags[1] = "gles ";
        gGraphicsCaps.gles.programTagCount = 2;
        s_CapsSet = true;
    }
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    switch (data[0] & 3)
    {
        case 0: Parse(text, length, kGfxRendererOpenGL); break;
        case 1: Parse(text, length, kGfxRendererOpenGLCore); break;
        case 2:
        {
            ShaderErrors errors;
            std::vector<Rizuzev::ScannedToken> tokens;
            Rizuzev::ScanShaderTokens(text, length, tokens, errors);
            break;
        }
        default:
        {
            const unsigned char* bytes = data + 1;
            delete Rizuzev::LoadGpuProgramFromData(bytes, bytes + length);
            break;
        }
    }
    return 0;
}
