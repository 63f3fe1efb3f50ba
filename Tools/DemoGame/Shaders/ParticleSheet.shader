// Particles drawn from a texture sheet: the texel of the particle's frame
// times its vertex colour and the material's _Color, opaque, with no lighting.
Shader "Demo/ParticleSheet" {
Properties {
    _Color ("Colour", Color) = (1, 1, 1, 1)
    _MainTex ("Sheet", 2D) = "white" {}
}
SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
        Cull Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "texcoord" TexCoord0
                Vector 0 [_Color]
                SetTexture 0 [_MainTex] 2D 0
                "!!GLSL
#version 120
varying vec4 vColor;
varying vec2 uv;
#ifdef VERTEX
void main() { vColor = gl_Color; uv = gl_MultiTexCoord0.xy; gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform sampler2D _MainTex;
void main() { gl_FragColor = texture2D(_MainTex, uv) * vColor * _Color; }
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "texcoord" TexCoord0
                Matrix 0 [glstate_matrix_mvp]
                Vector 4 [_Color]
                SetTexture 0 [_MainTex] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
in vec4 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec4 vColor;
out vec2 uv;
void main() { vColor = in_COLOR0; uv = in_TEXCOORD0; gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform sampler2D _MainTex;
in vec4 vColor;
in vec2 uv;
out vec4 color;
void main() { color = texture(_MainTex, uv) * vColor * _Color; }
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
