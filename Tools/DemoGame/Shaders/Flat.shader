// The demo's flat textured shader: the material's _MainTex, placed by its scale
// and offset, tinted by its _Color, and nothing else: no fog, so that what it
// draws far from the scene's camera is the texture itself.
Shader "Demo/Flat" {
Properties {
    _Color ("Tint", Color) = (1, 1, 1, 1)
    _MainTex ("Texture", 2D) = "white" {}
}
SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
        Name "BASE"
        Cull Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
                Vector 0 [_Color]
                Vector 1 [_MainTex_ST]
                SetTexture 0 [_MainTex] 2D 0
                "!!GLSL
#version 120
varying vec2 uv;
#ifdef VERTEX
uniform vec4 _MainTex_ST;
void main() { uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw; gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform sampler2D _MainTex;
void main() { gl_FragColor = texture2D(_MainTex, uv) * _Color; }
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
                Matrix 0 [glstate_matrix_mvp]
                Vector 4 [_Color]
                Vector 5 [_MainTex_ST]
                SetTexture 0 [_MainTex] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform vec4 _MainTex_ST;
in vec4 in_POSITION0;
in vec2 in_TEXCOORD0;
out vec2 uv;
void main() { uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw; gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform sampler2D _MainTex;
in vec2 uv;
out vec4 color;
void main() { color = texture(_MainTex, uv) * _Color; }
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
