// Sprites: the texture times the vertex colour (the renderer's tint), blended
// over what is behind. With _AlphaSplitEnabled 1 the alpha comes from the red
// channel of _AlphaTex, for atlases whose colour and alpha are stored apart.
Shader "Sprites/Default" {
Properties {
    _MainTex ("Sprite Texture", 2D) = "white" {}
    _AlphaTex ("External Alpha", 2D) = "white" {}
    _AlphaSplitEnabled ("Split Alpha", Float) = 0
}
SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
    Pass {
        Cull Off ZWrite Off Fog { Mode Off }
        Blend SrcAlpha OneMinusSrcAlpha
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "texcoord" TexCoord0
                Float 4 [_AlphaSplitEnabled]
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_AlphaTex] 2D 1
                "!!GLSL
#version 120
#ifdef VERTEX
varying vec4 vColor;
varying vec2 vUV;
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; vColor = gl_Color; vUV = gl_MultiTexCoord0.xy; }
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform sampler2D _AlphaTex;
uniform float _AlphaSplitEnabled;
varying vec4 vColor;
varying vec2 vUV;
void main() {
    vec4 texel = texture2D(_MainTex, vUV);
    if (_AlphaSplitEnabled > 0.5)
        texel.a = texture2D(_AlphaTex, vUV).r;
    gl_FragColor = texel * vColor;
}
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "texcoord" TexCoord0
                Matrix 0 [glstate_matrix_mvp]
                Float 4 [_AlphaSplitEnabled]
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_AlphaTex] 2D 1
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
in vec4 in_POSITION0;
in vec4 in_COLOR0;
in vec4 in_TEXCOORD0;
out vec4 vColor;
out vec2 vUV;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; vColor = in_COLOR0; vUV = in_TEXCOORD0.xy; }
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform sampler2D _AlphaTex;
uniform float _AlphaSplitEnabled;
in vec4 vColor;
in vec2 vUV;
out vec4 color;
void main() {
    vec4 texel = texture(_MainTex, vUV);
    if (_AlphaSplitEnabled > 0.5)
        texel.a = texture(_AlphaTex, vUV).r;
    color = texel * vColor;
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
