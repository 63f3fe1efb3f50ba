// The GUI blit material that scripts get: the texture times the vertex
// colour, blended, not clipped. The texture's scale and offset place it (the
// headset's mirror crops its eye texture to the window with them).
Shader "Hidden/Internal-GUITextureBlit" {
Properties {
    _MainTex ("Texture", 2D) = "white" {}
}
SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
    Pass {
        ZWrite Off ZTest Always Cull Off Fog { Mode Off }
        Blend SrcAlpha OneMinusSrcAlpha
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "texcoord" TexCoord0
                Vector 0 [_MainTex_ST]
                SetTexture 0 [_MainTex] 2D 0
                "!!GLSL
#version 120
#ifdef VERTEX
uniform vec4 _MainTex_ST;
varying vec4 vColor;
varying vec2 vUV;
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; vColor = gl_Color; vUV = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw; }
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
varying vec4 vColor;
varying vec2 vUV;
void main() { gl_FragColor = texture2D(_MainTex, vUV) * vColor; }
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "texcoord" TexCoord0
                Matrix 0 [glstate_matrix_mvp]
                Vector 4 [_MainTex_ST]
                SetTexture 0 [_MainTex] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform vec4 _MainTex_ST;
in vec4 in_POSITION0;
in vec4 in_COLOR0;
in vec4 in_TEXCOORD0;
out vec4 vColor;
out vec2 vUV;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; vColor = in_COLOR0; vUV = in_TEXCOORD0.xy * _MainTex_ST.xy + _MainTex_ST.zw; }
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
in vec4 vColor;
in vec2 vUV;
out vec4 color;
void main() { color = texture(_MainTex, vUV) * vColor; }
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
