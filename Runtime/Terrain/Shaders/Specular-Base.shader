// Far patches of the legacy specular terrain material: the base map lit by
// one fixed light from above, with a highlight of "_SpecColor" by the
// specular-metallic map ("_SpecularTex") sharpened by "_Shininess".
Shader "Hidden/TerrainEngine/Splatmap/Specular-Base" {
Properties {
    _Color ("Colour", Color) = (1, 1, 1, 1)
    _MainTex ("Base (RGB)", 2D) = "white" {}
    _SpecColor ("Specular colour", Color) = (0.5, 0.5, 0.5, 1)
    _Shininess ("Shininess", Float) = 0.078125
    _SpecularTex ("Specular (RGB) and smoothness (A)", 2D) = "black" {}
}
SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                Vector 0 [_MainTex_ST]
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_SpecularTex] 2D 1
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 normal;
#ifdef VERTEX
uniform vec4 _MainTex_ST;
void main() { uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw; normal = gl_Normal; gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
#define SAMPLE texture2D
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _SpecColor;
uniform float _Shininess;
uniform sampler2D _SpecularTex;
vec4 Shade(vec2 uv) {
    vec3 n = normalize(normal);
    vec4 c = SAMPLE(_MainTex, uv) * _Color;
    c.rgb *= 0.35 + 0.65 * max(0.0, dot(n, normalize(vec3(0.4, 0.8, 0.45))));
    c.rgb += _SpecColor.rgb * SAMPLE(_SpecularTex, uv).rgb * pow(max(0.0, n.y), max(_Shininess, 0.01) * 128.0);
    return vec4(c.rgb, 1.0);
}
void main() { gl_FragColor = Shade(uv); }
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                Matrix 0 [glstate_matrix_mvp]
                Vector 4 [_MainTex_ST]
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_SpecularTex] 2D 1
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform vec4 _MainTex_ST;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 normal;
void main() { uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw; normal = in_NORMAL0; gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
#define SAMPLE texture
in vec2 uv;
in vec3 normal;
out vec4 color;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _SpecColor;
uniform float _Shininess;
uniform sampler2D _SpecularTex;
vec4 Shade(vec2 uv) {
    vec3 n = normalize(normal);
    vec4 c = SAMPLE(_MainTex, uv) * _Color;
    c.rgb *= 0.35 + 0.65 * max(0.0, dot(n, normalize(vec3(0.4, 0.8, 0.45))));
    c.rgb += _SpecColor.rgb * SAMPLE(_SpecularTex, uv).rgb * pow(max(0.0, n.y), max(_Shininess, 0.01) * 128.0);
    return vec4(c.rgb, 1.0);
}
void main() { color = Shade(uv); }
#endif
"
            }
        }
        Program "fp" {
            SubProgram "opengl " { "!!GLSL" }
            SubProgram "glcore " { "!!GL4x" }
        }
    }
}
Fallback Off
}
