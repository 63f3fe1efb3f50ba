// The first splat pass of the legacy specular terrain material: layers 0 to
// 3 with a highlight of "_SpecColor" sharpened by "_Shininess", as strong as
// the layers' alpha.
// Patches of a terrain drawn by the quadtree renderer: positions, normals and
// the terrain UV (0 to 1 over the whole terrain) in TexCoord0. Four layers are
// blended by the weights of one alphamap ("_Control"), each layer repeating by
// its own scale and offset. The surface is lit by one fixed light from above
// (a light of its own, so the terrain reads the same under any scene light):
// 0.35 + 0.65 * max(0, N . L), L = normalize(0.4, 0.8, 0.45).
Shader "Nature/Terrain/Specular" {
Properties {
    _Control ("Control (RGBA)", 2D) = "red" {}
    _Splat3 ("Layer 3 (A)", 2D) = "white" {}
    _Splat2 ("Layer 2 (B)", 2D) = "white" {}
    _Splat1 ("Layer 1 (G)", 2D) = "white" {}
    _Splat0 ("Layer 0 (R)", 2D) = "white" {}
    _Normal3 ("Normal 3 (A)", 2D) = "bump" {}
    _Normal2 ("Normal 2 (B)", 2D) = "bump" {}
    _Normal1 ("Normal 1 (G)", 2D) = "bump" {}
    _Normal0 ("Normal 0 (R)", 2D) = "bump" {}
    _MainTex ("Base map", 2D) = "white" {}
    _SpecColor ("Specular colour", Color) = (0.5, 0.5, 0.5, 1)
    _Shininess ("Shininess", Float) = 0.078125
}
SubShader {
    Tags { "Queue" = "Geometry-100" "RenderType" = "Opaque" "SplatCount" = "4" }
    Pass {
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                Vector 0 [_Splat0_ST]
                Vector 1 [_Splat1_ST]
                Vector 2 [_Splat2_ST]
                Vector 3 [_Splat3_ST]
                SetTexture 0 [_Control] 2D 0
                SetTexture 1 [_Splat0] 2D 1
                SetTexture 2 [_Splat1] 2D 2
                SetTexture 3 [_Splat2] 2D 3
                SetTexture 4 [_Splat3] 2D 4
                "!!GLSL
#version 120
varying vec2 uvControl;
varying vec2 uvSplat0;
varying vec2 uvSplat1;
varying vec2 uvSplat2;
varying vec2 uvSplat3;
varying vec3 normal;
#ifdef VERTEX
uniform vec4 _Splat0_ST;
uniform vec4 _Splat1_ST;
uniform vec4 _Splat2_ST;
uniform vec4 _Splat3_ST;
void main() {
    vec2 uv = gl_MultiTexCoord0.xy;
    uvControl = uv;
    uvSplat0 = uv * _Splat0_ST.xy + _Splat0_ST.zw;
    uvSplat1 = uv * _Splat1_ST.xy + _Splat1_ST.zw;
    uvSplat2 = uv * _Splat2_ST.xy + _Splat2_ST.zw;
    uvSplat3 = uv * _Splat3_ST.xy + _Splat3_ST.zw;
    normal = gl_Normal;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _Control;
uniform sampler2D _Splat0;
uniform sampler2D _Splat1;
uniform sampler2D _Splat2;
uniform sampler2D _Splat3;
uniform vec4 _SpecColor;
uniform float _Shininess;
vec4 Splat(vec4 control, vec4 s0, vec4 s1, vec4 s2, vec4 s3) { return control.r * s0 + control.g * s1 + control.b * s2 + control.a * s3; }
vec4 Shade(vec4 control, vec4 mixed) {
    vec3 n = normalize(normal);
    float weight = dot(control, vec4(1.0));
    vec3 albedo = mixed.rgb;
    float highlight = pow(max(0.0, n.y), max(_Shininess, 0.01) * 128.0) * mixed.a;
    albedo += _SpecColor.rgb * highlight * weight;
    float light = 0.35 + 0.65 * max(0.0, dot(n, normalize(vec3(0.4, 0.8, 0.45))));
    return vec4(albedo * light, 1.0);
}
void main() {
    vec4 control = texture2D(_Control, uvControl);
    vec4 mixed = Splat(control, texture2D(_Splat0, uvSplat0), texture2D(_Splat1, uvSplat1), texture2D(_Splat2, uvSplat2), texture2D(_Splat3, uvSplat3));
    gl_FragColor = Shade(control, mixed);
}
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                Matrix 0 [glstate_matrix_mvp]
                Vector 4 [_Splat0_ST]
                Vector 5 [_Splat1_ST]
                Vector 6 [_Splat2_ST]
                Vector 7 [_Splat3_ST]
                SetTexture 0 [_Control] 2D 0
                SetTexture 1 [_Splat0] 2D 1
                SetTexture 2 [_Splat1] 2D 2
                SetTexture 3 [_Splat2] 2D 3
                SetTexture 4 [_Splat3] 2D 4
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform vec4 _Splat0_ST;
uniform vec4 _Splat1_ST;
uniform vec4 _Splat2_ST;
uniform vec4 _Splat3_ST;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uvControl;
out vec2 uvSplat0;
out vec2 uvSplat1;
out vec2 uvSplat2;
out vec2 uvSplat3;
out vec3 normal;
void main() {
    vec2 uv = in_TEXCOORD0;
    uvControl = uv;
    uvSplat0 = uv * _Splat0_ST.xy + _Splat0_ST.zw;
    uvSplat1 = uv * _Splat1_ST.xy + _Splat1_ST.zw;
    uvSplat2 = uv * _Splat2_ST.xy + _Splat2_ST.zw;
    uvSplat3 = uv * _Splat3_ST.xy + _Splat3_ST.zw;
    normal = in_NORMAL0;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
in vec2 uvControl;
in vec2 uvSplat0;
in vec2 uvSplat1;
in vec2 uvSplat2;
in vec2 uvSplat3;
in vec3 normal;
out vec4 color;
uniform sampler2D _Control;
uniform sampler2D _Splat0;
uniform sampler2D _Splat1;
uniform sampler2D _Splat2;
uniform sampler2D _Splat3;
uniform vec4 _SpecColor;
uniform float _Shininess;
vec4 Splat(vec4 control, vec4 s0, vec4 s1, vec4 s2, vec4 s3) { return control.r * s0 + control.g * s1 + control.b * s2 + control.a * s3; }
vec4 Shade(vec4 control, vec4 mixed) {
    vec3 n = normalize(normal);
    float weight = dot(control, vec4(1.0));
    vec3 albedo = mixed.rgb;
    float highlight = pow(max(0.0, n.y), max(_Shininess, 0.01) * 128.0) * mixed.a;
    albedo += _SpecColor.rgb * highlight * weight;
    float light = 0.35 + 0.65 * max(0.0, dot(n, normalize(vec3(0.4, 0.8, 0.45))));
    return vec4(albedo * light, 1.0);
}
void main() {
    vec4 control = texture(_Control, uvControl);
    vec4 mixed = Splat(control, texture(_Splat0, uvSplat0), texture(_Splat1, uvSplat1), texture(_Splat2, uvSplat2), texture(_Splat3, uvSplat3));
    color = Shade(control, mixed);
}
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
Dependency "AddPassShader" = "Hidden/TerrainEngine/Splatmap/Specular-AddPass"
Dependency "BaseMapShader" = "Hidden/TerrainEngine/Splatmap/Specular-Base"
}
