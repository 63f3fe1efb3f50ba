// Mixes two cube maps at one mip level: _TexA where _value is 0, _TexB where it is 1.
Shader "Hidden/CubeBlend" {
Properties {
    _TexA ("A", Cube) = "grey" {}
    _TexB ("B", Cube) = "grey" {}
    _value ("Blend", Float) = 0.5
    _Level ("Mip level", Float) = 0
}
SubShader {
    Pass {
        ZTest Always Cull Off ZWrite Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
                Float 4 [_value]
                Float 5 [_Level]
                SetTexture 0 [_TexA] Cube 0
                SetTexture 1 [_TexB] Cube 1
                "!!GLSL
#version 120
#ifdef VERTEX
varying vec3 dir;
void main() { dir = gl_MultiTexCoord0.xyz; gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
#extension GL_ARB_shader_texture_lod : require
uniform float _value;
uniform float _Level;
uniform samplerCube _TexA;
uniform samplerCube _TexB;
varying vec3 dir;
void main() { gl_FragColor = mix(textureCubeLod(_TexA, dir, _Level), textureCubeLod(_TexB, dir, _Level), _value); }
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
                Matrix 0 [glstate_matrix_mvp]
                Float 4 [_value]
                Float 5 [_Level]
                SetTexture 0 [_TexA] Cube 0
                SetTexture 1 [_TexB] Cube 1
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
uniform float _value;
uniform float _Level;
uniform samplerCube _TexA;
uniform samplerCube _TexB;
in vec3 dir;
out vec4 color;
void main() { color = mix(textureLod(_TexA, dir, _Level), textureLod(_TexB, dir, _Level), _value); }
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
