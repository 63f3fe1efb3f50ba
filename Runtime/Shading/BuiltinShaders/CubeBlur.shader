// Blurs one mip level of a cube map into the next: a Gaussian over _Radius texels
// (of the level drawn, _Texel wide in face coordinates) in the face's plane.
Shader "Hidden/CubeBlur" {
Properties {
    _MainTex ("Source", Cube) = "grey" {}
    _Texel ("Texel", Float) = 0.0078125
    _Scale ("Scale", Float) = 1
    _Radius ("Radius", Float) = 3
    _Level ("Source mip level", Float) = 0
}
SubShader {
    Pass {
        ZTest Always Cull Off ZWrite Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
                Float 4 [_Texel]
                Float 5 [_Scale]
                Float 6 [_Radius]
                Float 7 [_Level]
                SetTexture 0 [_MainTex] Cube 0
                "!!GLSL
#version 120
#ifdef VERTEX
varying vec3 dir;
void main() { dir = gl_MultiTexCoord0.xyz; gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
#extension GL_ARB_shader_texture_lod : require
uniform float _Texel;
uniform float _Scale;
uniform float _Radius;
uniform float _Level;
uniform samplerCube _MainTex;
varying vec3 dir;
void main()
{
    vec3 a = abs(dir);
    vec3 u, v;
    if (a.x >= a.y && a.x >= a.z) { u = vec3(0, 1, 0); v = vec3(0, 0, 1); }
    else if (a.y >= a.z) { u = vec3(1, 0, 0); v = vec3(0, 0, 1); }
    else { u = vec3(1, 0, 0); v = vec3(0, 1, 0); }
    vec3 face = dir / max(a.x, max(a.y, a.z));
    int r = int(_Radius);
    float sigma = max(_Radius * 0.5, 0.5);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i)
        {
            float w = exp(-float(i * i + j * j) / (2.0 * sigma * sigma));
            vec3 d = face + (u * float(i) + v * float(j)) * (_Texel * _Scale);
            sum += textureCubeLod(_MainTex, d, _Level) * w;
            total += w;
        }
    gl_FragColor = sum / total;
}
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
                Matrix 0 [glstate_matrix_mvp]
                Float 4 [_Texel]
                Float 5 [_Scale]
                Float 6 [_Radius]
                Float 7 [_Level]
                SetTexture 0 [_MainTex] Cube 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
in vec4 in_POSITION0;
in vec4 in_TEXCOORD0;
out vec3 dir;
void main() { dir = in_TEXCOORD0.xyz; gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
uniform float _Texel;
uniform float _Scale;
uniform float _Radius;
uniform float _Level;
uniform samplerCube _MainTex;
in vec3 dir;
out vec4 color;
void main()
{
    vec3 a = abs(dir);
    vec3 u, v;
    if (a.x >= a.y && a.x >= a.z) { u = vec3(0, 1, 0); v = vec3(0, 0, 1); }
    else if (a.y >= a.z) { u = vec3(1, 0, 0); v = vec3(0, 0, 1); }
    else { u = vec3(1, 0, 0); v = vec3(0, 1, 0); }
    vec3 face = dir / max(a.x, max(a.y, a.z));
    int r = int(_Radius);
    float sigma = max(_Radius * 0.5, 0.5);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i)
        {
            float w = exp(-float(i * i + j * j) / (2.0 * sigma * sigma));
            vec3 d = face + (u * float(i) + v * float(j)) * (_Texel * _Scale);
            sum += textureLod(_MainTex, d, _Level) * w;
            total += w;
        }
    color = sum / total;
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
}
