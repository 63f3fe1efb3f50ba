// Copies one mip level (fractional levels blend the two nearest) of a cube map.
Shader "Hidden/CubeCopy" {
Properties {
    _MainTex ("Source", Cube) = "grey" {}
    _Level ("Mip level", Float) = 0
}
SubShader {
    Pass {
        ZTest Always Cull Off ZWrite Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
                Float 4 [_Level]
                SetTexture 0 [_MainTex] Cube 0
                "!!GLSL
#version 120
#ifdef VERTEX
varying vec3 dir;
void main() { dir = gl_MultiTexCoord0.xyz; gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
#extension GL_ARB_shader_texture_lod : require
uniform float _Level;
uniform samplerCube _MainTex;
varying vec3 dir;
void main() { gl_FragColor = textureCubeLod(_MainTex, dir, _Level); }
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
                Matrix 0 [glstate_matrix_mvp]
                Float 4 [_Level]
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
uniform float _Level;
uniform samplerCube _MainTex;
in vec3 dir;
out vec4 color;
void main() { color = textureLod(_MainTex, dir, _Level); }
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
