// Canvas elements: the texture (plus _TextureSampleAdd, (1, 1, 1, 0) for alpha-8
// textures so that their coverage tints white) times the vertex colour,
// blended over what is behind. With _UseClipRect 1 fragments outside
// _ClipRect (xMin, yMin, xMax, yMax, in canvas units) are discarded. The depth
// test follows vezod_GUIZTestMode: always while overlays draw, less-or-equal
// for canvases drawn by cameras.
Shader "UI/Default" {
Properties {
    _MainTex ("Sprite Texture", 2D) = "white" {}
}
SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
    Pass {
        Cull Off ZWrite Off ZTest [vezod_GUIZTestMode] Fog { Mode Off }
        Blend SrcAlpha OneMinusSrcAlpha
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "texcoord" TexCoord0
                Vector 4 [_TextureSampleAdd]
                Float 5 [_UseClipRect]
                Vector 6 [_ClipRect]
                SetTexture 0 [_MainTex] 2D 0
                "!!GLSL
#version 120
#ifdef VERTEX
varying vec4 vColor;
varying vec2 vUV;
varying vec2 vCanvas;
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; vColor = gl_Color; vUV = gl_MultiTexCoord0.xy; vCanvas = gl_Vertex.xy; }
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _TextureSampleAdd;
uniform float _UseClipRect;
uniform vec4 _ClipRect;
varying vec4 vColor;
varying vec2 vUV;
varying vec2 vCanvas;
void main() {
    if (_UseClipRect > 0.5 && (vCanvas.x < _ClipRect.x || vCanvas.y < _ClipRect.y || vCanvas.x >= _ClipRect.z || vCanvas.y >= _ClipRect.w))
        discard;
    gl_FragColor = (texture2D(_MainTex, vUV) + _TextureSampleAdd) * vColor;
}
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "texcoord" TexCoord0
                Matrix 0 [glstate_matrix_mvp]
                Vector 4 [_TextureSampleAdd]
                Float 5 [_UseClipRect]
                Vector 6 [_ClipRect]
                SetTexture 0 [_MainTex] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
in vec4 in_POSITION0;
in vec4 in_COLOR0;
in vec4 in_TEXCOORD0;
out vec4 vColor;
out vec2 vUV;
out vec2 vCanvas;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; vColor = in_COLOR0; vUV = in_TEXCOORD0.xy; vCanvas = in_POSITION0.xy; }
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _TextureSampleAdd;
uniform float _UseClipRect;
uniform vec4 _ClipRect;
in vec4 vColor;
in vec2 vUV;
in vec2 vCanvas;
out vec4 color;
void main() {
    if (_UseClipRect > 0.5 && (vCanvas.x < _ClipRect.x || vCanvas.y < _ClipRect.y || vCanvas.x >= _ClipRect.z || vCanvas.y >= _ClipRect.w))
        discard;
    color = (texture(_MainTex, vUV) + _TextureSampleAdd) * vColor;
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
