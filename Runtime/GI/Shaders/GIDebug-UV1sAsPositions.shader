// The realtime-GI debug panel's UV wireframe: a mesh drawn at its lightmap
// UVs (the static set when _StaticUV1 is 1, else the realtime set) placed by
// the lightmap scale and offset, in one colour, blended.
Shader "Hidden/GIDebug/UV1sAsPositions" {
Properties {
    _Color ("Colour", Color) = (1, 1, 1, 1)
    _StaticUV1 ("Static UV1", Float) = 0
}
SubShader {
    Pass {
        ZWrite Off ZTest Always Cull Off Fog { Mode Off }
        Blend SrcAlpha OneMinusSrcAlpha
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "texcoord1" TexCoord1
                Bind "texcoord2" TexCoord2
                Vector 0 [_Color]
                Float 1 [_StaticUV1]
                "!!GLSL
#version 120
#ifdef VERTEX
uniform vec4 vezod_LightmapST;
uniform vec4 vezod_DynamicLightmapST;
uniform float _StaticUV1;
void main() {
    vec2 uv = _StaticUV1 > 0.5 ? gl_MultiTexCoord1.xy * vezod_LightmapST.xy + vezod_LightmapST.zw
                               : gl_MultiTexCoord2.xy * vezod_DynamicLightmapST.xy + vezod_DynamicLightmapST.zw;
    gl_Position = gl_ModelViewProjectionMatrix * vec4(uv, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
void main() { gl_FragColor = _Color; }
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "texcoord1" TexCoord1
                Bind "texcoord2" TexCoord2
                Matrix 0 [glstate_matrix_mvp]
                Vector 4 [_Color]
                Float 5 [_StaticUV1]
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform vec4 vezod_LightmapST;
uniform vec4 vezod_DynamicLightmapST;
uniform float _StaticUV1;
in vec4 in_POSITION0;
in vec4 in_TEXCOORD1;
in vec4 in_TEXCOORD2;
void main() {
    vec2 uv = _StaticUV1 > 0.5 ? in_TEXCOORD1.xy * vezod_LightmapST.xy + vezod_LightmapST.zw
                               : in_TEXCOORD2.xy * vezod_DynamicLightmapST.xy + vezod_DynamicLightmapST.zw;
    gl_Position = glstate_matrix_mvp * vec4(uv, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
out vec4 color;
void main() { color = _Color; }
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
