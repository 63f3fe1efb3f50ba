// The realtime-GI debug panel: a GI texture on a quad. RGBM kinds are decoded
// with their range (_Decode_HDR.x, -1 for plain colour textures); in a gamma
// project the decoded linear values are brought to gamma for display
// (_ConvertToLinearSpace names the values' space, not the display's).
// _StaticUV1 picks the static lightmap UVs for meshes; the panel's quad
// carries one set of coordinates on every unit.
Shader "Hidden/GIDebug/TextureUV" {
Properties {
    _MainTex ("Texture", 2D) = "white" {}
    _StaticUV1 ("Static UV1", Float) = 0
    _Decode_HDR ("HDR decode", Vector) = (-1, 1, 0, 0)
    _ConvertToLinearSpace ("Linear values", Float) = 0
}
SubShader {
    Pass {
        ZWrite Off ZTest Always Cull Off Fog { Mode Off }
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
                Vector 0 [_Decode_HDR]
                Float 1 [_ConvertToLinearSpace]
                SetTexture 0 [_MainTex] 2D 0
                "!!GLSL
#version 120
varying vec2 vUV;
#ifdef VERTEX
uniform vec4 vezod_DynamicLightmapST;
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; vUV = gl_MultiTexCoord0.xy * vezod_DynamicLightmapST.xy + vezod_DynamicLightmapST.zw; }
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _Decode_HDR;
uniform float _ConvertToLinearSpace;
void main() {
    vec4 t = texture2D(_MainTex, vUV);
    vec3 c = _Decode_HDR.x > 0.0 ? t.rgb * (t.a * _Decode_HDR.x) : t.rgb;
    if (_ConvertToLinearSpace > 0.5)
        c = pow(max(c, vec3(0.0)), vec3(1.0 / 2.2));
    gl_FragColor = vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
                Matrix 0 [glstate_matrix_mvp]
                Vector 4 [_Decode_HDR]
                Float 5 [_ConvertToLinearSpace]
                SetTexture 0 [_MainTex] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform vec4 vezod_DynamicLightmapST;
in vec4 in_POSITION0;
in vec4 in_TEXCOORD0;
out vec2 vUV;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; vUV = in_TEXCOORD0.xy * vezod_DynamicLightmapST.xy + vezod_DynamicLightmapST.zw; }
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _Decode_HDR;
uniform float _ConvertToLinearSpace;
in vec2 vUV;
out vec4 color;
void main() {
    vec4 t = texture(_MainTex, vUV);
    vec3 c = _Decode_HDR.x > 0.0 ? t.rgb * (t.a * _Decode_HDR.x) : t.rgb;
    if (_ConvertToLinearSpace > 0.5)
        c = pow(max(c, vec3(0.0)), vec3(1.0 / 2.2));
    color = vec4(c, 1.0);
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
