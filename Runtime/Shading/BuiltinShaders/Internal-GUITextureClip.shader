// Style backgrounds, images and the cursor of the immediate-mode GUI: the
// texture times the vertex colour, its alpha times the GUI clip texture
// (transparent outside the visible rectangle) at the clip matrix times the
// vertex position.
Shader "Hidden/Internal-GUITextureClip" {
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
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_GUIClipTexture] 2D 1
                "!!GLSL
#version 120
#ifdef VERTEX
uniform mat4 _GUIClipTextureMatrix;
varying vec4 vColor;
varying vec2 vUV;
varying vec2 vClipUV;
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; vColor = gl_Color; vUV = gl_MultiTexCoord0.xy; vClipUV = (_GUIClipTextureMatrix * (gl_ModelViewMatrix * gl_Vertex)).xy; }
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform sampler2D _GUIClipTexture;
varying vec4 vColor;
varying vec2 vUV;
varying vec2 vClipUV;
void main() { vec4 c = texture2D(_MainTex, vUV) * vColor; c.a *= texture2D(_GUIClipTexture, vClipUV).a; gl_FragColor = c; }
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "texcoord" TexCoord0
                Matrix 0 [glstate_matrix_mvp]
                Matrix 1 [glstate_matrix_modelview0]
                Matrix 2 [_GUIClipTextureMatrix]
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_GUIClipTexture] 2D 1
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
uniform mat4 _GUIClipTextureMatrix;
in vec4 in_POSITION0;
in vec4 in_COLOR0;
in vec4 in_TEXCOORD0;
out vec4 vColor;
out vec2 vUV;
out vec2 vClipUV;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; vColor = in_COLOR0; vUV = in_TEXCOORD0.xy; vClipUV = (_GUIClipTextureMatrix * (glstate_matrix_modelview0 * in_POSITION0)).xy; }
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform sampler2D _GUIClipTexture;
in vec4 vColor;
in vec2 vUV;
in vec2 vClipUV;
out vec4 color;
void main() { vec4 c = texture(_MainTex, vUV) * vColor; c.a *= texture(_GUIClipTexture, vClipUV).a; color = c; }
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
