/*
 * Builds shader source text that depends only on the two arguments, so equal calls give equal
 * texts. MakeSampleShaderText starts from the header, appends whole subshaders of eight passes,
 * each pass from kStatePass or ProgramPass, and finishes with the fallback and the closing braces.
 */
#include "Tools/RizuzevDump/SampleShaderText.h"

#include "Runtime/Core/Strings/Format.h"

namespace
{
    const char* const kHeader = R"shader(Shader "Samples/Large" {
Properties {
    _Color ("Main Color", Color) = (1, 1, 1, 1)
    _MainTex ("Base (RGB)", 2D) = "white" {}
    _Shininess ("Shininess", Range (0.01, 1)) = 0.078125
}
)shader";

    // Used as a format string with the pass number as its one argument, so a literal percent sign
    // would have to be doubled.
    const char* const kStatePass = R"shader(    Pass {
        Name "pass%d"
        Tags { "LightMode"="ForwardBase" }
        ZTest LEqual ZWrite On Cull Back
        Blend SrcAlpha OneMinusSrcAlpha, One Zero
        ColorMask RGB Offset -1, -1
        Stencil { Ref 2 Comp Always Pass Replace }
        Material { Diffuse [_Color] Shininess [_Shininess] }
        SetTexture [_MainTex] { Combine Texture * Primary Double, Texture }
    }
)shader";

    // About 1 KB of program text, as a compiled variant holds.
    std::string ProgramText(int index)
    {
        std::string text = Format("!!GLSL\n// variant %d\n#ifdef VERTEX\nuniform mat4 _Object2World;\nvoid main() {\n", index);
        for (int line = 0; line < 14; ++line)
            text += Format("    vec4 t%d = gl_Vertex * %d.0 + vec4(%d.5, 0.25, 0.125, 1.0);\n", line, line + 1, line);
        text += "    gl_Position = t0;\n}\n#endif\n";
        return text;
    }

    std::string ProgramPass(int index)
    {
        std::string pass = Format("    Pass {\n        Name \"pass%d\"\n        Cull Off\n        Program \"vp\" {\n", index);
        // The two variants differ in keywords and in their number, 2 * index + variant: pass 3
        // holds variants 6 and 7, so no two program texts are the same.
        for (int variant = 0; variant < 2; ++variant)
        {
            pass += "            SubProgram \"opengl \" {\n";
            pass += variant ? "                Keywords { \"LIGHTMAP_ON\" }\n" : "                Keywords { }\n";
            pass += "                Bind \"vertex\" Vertex\n                Bind \"texcoord\" TexCoord0\n";
            pass += "                Vector 0 [_Color]\n                Matrix 1 [_Object2World]\n                SetTexture 0 [_MainTex] 2D 0\n";
            pass += "                \"" + ProgramText(2 * index + variant) + "\"\n            }\n";
        }
        return pass + "        }\n    }\n";
    }
}

std::string MakeSampleShaderText(size_t minimumBytes, SampleShaderKind kind)
{
    std::string text = kHeader;
    // The first brace closes the last subshader, whose own brace is cut off before this is
    // appended. If the loop adds no subshader, the cut takes the end of the header's Properties
    // block instead, and the same brace restores it.
    const std::string closing = "}\nFallback \"Diffuse\"\n}\n";
    int pass = 0;
    while (text.size() + closing.size() < minimumBytes)
    {
        text += "SubShader {\n    LOD 200\n";
        // pass keeps counting across subshaders, which keeps the pass names unique.
        for (int i = 0; i < 8; ++i, ++pass)
            text += kind == SampleShaderKind::kProgramHeavy ? ProgramPass(pass) : Format(kStatePass, pass);
        text += "}\n";
    }
    // The last subshader closes with the shader.
    text.resize(text.size() - 2);
    return text + closing;
}
