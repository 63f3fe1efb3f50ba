// Waving grass meshes: their tips (vertex colour alpha) sway with the wave
// time, tinted towards the waving tint.
// The detail renderer's property block gives every draw "_WaveAndDistance"
// (wave time, speed, amount, squared view distance), "_CameraPosition" (the
// camera in the terrain's space, 1 / squared distance), "_CameraRight",
// "_CameraUp" and "_WavingTint"; objects fade out towards the view distance
// and texels below "_Cutoff" are cut away.
Shader "Hidden/TerrainEngine/Details/WavingDoublePass" {
Properties {
    _WavingTint ("Waving tint", Color) = (0.7, 0.6, 0.5, 0)
    _MainTex ("Atlas", 2D) = "white" {}
    _Cutoff ("Alpha cut-off", Float) = 0.5
}
SubShader {
    Tags { "Queue" = "Geometry+200" "RenderType" = "Grass" }
    Pass {
        Cull Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "texcoord" TexCoord0
                Vector 0 [_WaveAndDistance]
                Vector 1 [_CameraPosition]
                Vector 2 [_CameraRight]
                Vector 3 [_CameraUp]
                Vector 4 [_WavingTint]
                Float 5 [_Cutoff]
                SetTexture 0 [_MainTex] 2D 0
                "!!GLSL
#version 120
varying vec2 uv;
varying vec4 tint;
#ifdef VERTEX
uniform vec4 _WaveAndDistance;
uniform vec4 _CameraPosition;
uniform vec4 _CameraRight;
uniform vec4 _CameraUp;
uniform vec4 _WavingTint;
void main() {
    vec4 p = gl_Vertex;
    // Only the blades' tips (alpha of the vertex colour) sway.
    float sway = sin(_WaveAndDistance.x * 4.0 + p.x * 0.5 + p.z * 0.5) * _WaveAndDistance.z * 0.01 * gl_Color.a;
    p.x += sway;
    p.z += sway;
    float fade = clamp(1.0 - dot(p.xyz - _CameraPosition.xyz, p.xyz - _CameraPosition.xyz) * _CameraPosition.w, 0.0, 1.0);
    uv = gl_MultiTexCoord0.xy;
    tint = vec4(gl_Color.rgb * mix(vec3(1.0), _WavingTint.rgb, 0.5), fade);
    gl_Position = gl_ModelViewProjectionMatrix * p;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform float _Cutoff;
void main() {
    vec4 c = texture2D(_MainTex, uv) * tint;
    if (c.a < _Cutoff) discard;
    gl_FragColor = vec4(c.rgb, 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "texcoord" TexCoord0
                Matrix 0 [glstate_matrix_mvp]
                Vector 4 [_WaveAndDistance]
                Vector 5 [_CameraPosition]
                Vector 6 [_CameraRight]
                Vector 7 [_CameraUp]
                Vector 8 [_WavingTint]
                Float 9 [_Cutoff]
                SetTexture 0 [_MainTex] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform vec4 _WaveAndDistance;
uniform vec4 _CameraPosition;
uniform vec4 _CameraRight;
uniform vec4 _CameraUp;
uniform vec4 _WavingTint;
in vec4 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec4 tint;
void main() {
    vec4 p = in_POSITION0;
    float sway = sin(_WaveAndDistance.x * 4.0 + p.x * 0.5 + p.z * 0.5) * _WaveAndDistance.z * 0.01 * in_COLOR0.a;
    p.x += sway;
    p.z += sway;
    float fade = clamp(1.0 - dot(p.xyz - _CameraPosition.xyz, p.xyz - _CameraPosition.xyz) * _CameraPosition.w, 0.0, 1.0);
    uv = in_TEXCOORD0;
    tint = vec4(in_COLOR0.rgb * mix(vec3(1.0), _WavingTint.rgb, 0.5), fade);
    gl_Position = glstate_matrix_mvp * p;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform float _Cutoff;
in vec2 uv;
in vec4 tint;
out vec4 color;
void main() {
    vec4 c = texture(_MainTex, uv) * tint;
    if (c.a < _Cutoff) discard;
    color = vec4(c.rgb, 1.0);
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
