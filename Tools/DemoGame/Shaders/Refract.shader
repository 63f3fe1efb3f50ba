// The demo's refracting glass: a grab pass copies what the camera has drawn
// so far ("_GlassGrab", once per camera and frame however many panes draw),
// and the pane shows that picture shifted across the view by its normal as
// the camera sees it (the view-space normal's x and y times _Refraction, in
// fractions of the view), tinted by _Color. With the scene's fog
// ("FOG_LINEAR", "FOG_EXP", "FOG_EXP2") the pane blends towards the fog
// colour by the fog factor at its depth along the view.
Shader "Demo/Refract" {
Properties {
    _Color ("Tint", Color) = (1, 1, 1, 1)
    _Refraction ("Refraction", Float) = 0.05
}
SubShader {
    Tags { "Queue" = "Transparent" "RenderType" = "Transparent" }
    GrabPass { "_GlassGrab" }
    Pass {
        Name "BASE"
        ZWrite Off
        Cull Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_GlassGrab] 2D 0
                "!!GLSL
#version 120
varying vec4 clipPos;
varying vec3 viewNormal;
#ifdef VERTEX
void main() {
    viewNormal = gl_NormalMatrix * gl_Normal;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    clipPos = gl_Position;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _GlassGrab;
uniform vec4 _Color;
uniform float _Refraction;
vec4 Refracted() {
    vec2 uv = clipPos.xy / clipPos.w * 0.5 + 0.5 + normalize(viewNormal).xy * _Refraction;
    return vec4(texture2D(_GlassGrab, uv).rgb * _Color.rgb, 1.0);
}
void main() { gl_FragColor = Refracted(); }
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "FOG_LINEAR" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_GlassGrab] 2D 0
                "!!GLSL
#version 120
varying vec4 clipPos;
varying vec3 viewNormal;
#ifdef VERTEX
void main() {
    viewNormal = gl_NormalMatrix * gl_Normal;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    clipPos = gl_Position;
}
#endif
#ifdef FRAGMENT
uniform vec4 vezod_FogColor;
uniform vec4 vezod_FogParams;
uniform vec4 vezod_OrthoParams;
uniform vec4 _ProjectionParams;
float FogFactor() {
    float d = vezod_OrthoParams.w > 0.5 ? mix(_ProjectionParams.y, _ProjectionParams.z, gl_FragCoord.z) : 1.0 / gl_FragCoord.w;
    return clamp(d * vezod_FogParams.z + vezod_FogParams.w, 0.0, 1.0);
}
vec4 FogBlend(vec4 c) { return vec4(mix(vezod_FogColor.rgb, c.rgb, FogFactor()), c.a); }
uniform sampler2D _GlassGrab;
uniform vec4 _Color;
uniform float _Refraction;
vec4 Refracted() {
    vec2 uv = clipPos.xy / clipPos.w * 0.5 + 0.5 + normalize(viewNormal).xy * _Refraction;
    return vec4(texture2D(_GlassGrab, uv).rgb * _Color.rgb, 1.0);
}
void main() { gl_FragColor = FogBlend(Refracted()); }
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "FOG_EXP" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_GlassGrab] 2D 0
                "!!GLSL
#version 120
varying vec4 clipPos;
varying vec3 viewNormal;
#ifdef VERTEX
void main() {
    viewNormal = gl_NormalMatrix * gl_Normal;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    clipPos = gl_Position;
}
#endif
#ifdef FRAGMENT
uniform vec4 vezod_FogColor;
uniform vec4 vezod_FogParams;
uniform vec4 vezod_OrthoParams;
uniform vec4 _ProjectionParams;
float FogFactor() {
    float d = vezod_OrthoParams.w > 0.5 ? mix(_ProjectionParams.y, _ProjectionParams.z, gl_FragCoord.z) : 1.0 / gl_FragCoord.w;
    return clamp(exp2(-vezod_FogParams.y * d), 0.0, 1.0);
}
vec4 FogBlend(vec4 c) { return vec4(mix(vezod_FogColor.rgb, c.rgb, FogFactor()), c.a); }
uniform sampler2D _GlassGrab;
uniform vec4 _Color;
uniform float _Refraction;
vec4 Refracted() {
    vec2 uv = clipPos.xy / clipPos.w * 0.5 + 0.5 + normalize(viewNormal).xy * _Refraction;
    return vec4(texture2D(_GlassGrab, uv).rgb * _Color.rgb, 1.0);
}
void main() { gl_FragColor = FogBlend(Refracted()); }
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "FOG_EXP2" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_GlassGrab] 2D 0
                "!!GLSL
#version 120
varying vec4 clipPos;
varying vec3 viewNormal;
#ifdef VERTEX
void main() {
    viewNormal = gl_NormalMatrix * gl_Normal;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    clipPos = gl_Position;
}
#endif
#ifdef FRAGMENT
uniform vec4 vezod_FogColor;
uniform vec4 vezod_FogParams;
uniform vec4 vezod_OrthoParams;
uniform vec4 _ProjectionParams;
float FogFactor() {
    float d = vezod_OrthoParams.w > 0.5 ? mix(_ProjectionParams.y, _ProjectionParams.z, gl_FragCoord.z) : 1.0 / gl_FragCoord.w;
    float x = vezod_FogParams.x * d;
    return clamp(exp2(-x * x), 0.0, 1.0);
}
vec4 FogBlend(vec4 c) { return vec4(mix(vezod_FogColor.rgb, c.rgb, FogFactor()), c.a); }
uniform sampler2D _GlassGrab;
uniform vec4 _Color;
uniform float _Refraction;
vec4 Refracted() {
    vec2 uv = clipPos.xy / clipPos.w * 0.5 + 0.5 + normalize(viewNormal).xy * _Refraction;
    return vec4(texture2D(_GlassGrab, uv).rgb * _Color.rgb, 1.0);
}
void main() { gl_FragColor = FogBlend(Refracted()); }
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_GlassGrab] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_invtrans_modelview0;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
out vec4 clipPos;
out vec3 viewNormal;
void main() {
    viewNormal = (glstate_matrix_invtrans_modelview0 * vec4(in_NORMAL0, 0.0)).xyz;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    clipPos = gl_Position;
}
#endif
#ifdef FRAGMENT
in vec4 clipPos;
in vec3 viewNormal;
out vec4 color;
uniform sampler2D _GlassGrab;
uniform vec4 _Color;
uniform float _Refraction;
vec4 Refracted() {
    vec2 uv = clipPos.xy / clipPos.w * 0.5 + 0.5 + normalize(viewNormal).xy * _Refraction;
    return vec4(texture(_GlassGrab, uv).rgb * _Color.rgb, 1.0);
}
void main() { color = Refracted(); }
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "FOG_LINEAR" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_GlassGrab] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_invtrans_modelview0;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
out vec4 clipPos;
out vec3 viewNormal;
void main() {
    viewNormal = (glstate_matrix_invtrans_modelview0 * vec4(in_NORMAL0, 0.0)).xyz;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    clipPos = gl_Position;
}
#endif
#ifdef FRAGMENT
uniform vec4 vezod_FogColor;
uniform vec4 vezod_FogParams;
uniform vec4 vezod_OrthoParams;
uniform vec4 _ProjectionParams;
float FogFactor() {
    float d = vezod_OrthoParams.w > 0.5 ? mix(_ProjectionParams.y, _ProjectionParams.z, gl_FragCoord.z) : 1.0 / gl_FragCoord.w;
    return clamp(d * vezod_FogParams.z + vezod_FogParams.w, 0.0, 1.0);
}
vec4 FogBlend(vec4 c) { return vec4(mix(vezod_FogColor.rgb, c.rgb, FogFactor()), c.a); }
in vec4 clipPos;
in vec3 viewNormal;
out vec4 color;
uniform sampler2D _GlassGrab;
uniform vec4 _Color;
uniform float _Refraction;
vec4 Refracted() {
    vec2 uv = clipPos.xy / clipPos.w * 0.5 + 0.5 + normalize(viewNormal).xy * _Refraction;
    return vec4(texture(_GlassGrab, uv).rgb * _Color.rgb, 1.0);
}
void main() { color = FogBlend(Refracted()); }
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "FOG_EXP" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_GlassGrab] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_invtrans_modelview0;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
out vec4 clipPos;
out vec3 viewNormal;
void main() {
    viewNormal = (glstate_matrix_invtrans_modelview0 * vec4(in_NORMAL0, 0.0)).xyz;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    clipPos = gl_Position;
}
#endif
#ifdef FRAGMENT
uniform vec4 vezod_FogColor;
uniform vec4 vezod_FogParams;
uniform vec4 vezod_OrthoParams;
uniform vec4 _ProjectionParams;
float FogFactor() {
    float d = vezod_OrthoParams.w > 0.5 ? mix(_ProjectionParams.y, _ProjectionParams.z, gl_FragCoord.z) : 1.0 / gl_FragCoord.w;
    return clamp(exp2(-vezod_FogParams.y * d), 0.0, 1.0);
}
vec4 FogBlend(vec4 c) { return vec4(mix(vezod_FogColor.rgb, c.rgb, FogFactor()), c.a); }
in vec4 clipPos;
in vec3 viewNormal;
out vec4 color;
uniform sampler2D _GlassGrab;
uniform vec4 _Color;
uniform float _Refraction;
vec4 Refracted() {
    vec2 uv = clipPos.xy / clipPos.w * 0.5 + 0.5 + normalize(viewNormal).xy * _Refraction;
    return vec4(texture(_GlassGrab, uv).rgb * _Color.rgb, 1.0);
}
void main() { color = FogBlend(Refracted()); }
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "FOG_EXP2" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_GlassGrab] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_invtrans_modelview0;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
out vec4 clipPos;
out vec3 viewNormal;
void main() {
    viewNormal = (glstate_matrix_invtrans_modelview0 * vec4(in_NORMAL0, 0.0)).xyz;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    clipPos = gl_Position;
}
#endif
#ifdef FRAGMENT
uniform vec4 vezod_FogColor;
uniform vec4 vezod_FogParams;
uniform vec4 vezod_OrthoParams;
uniform vec4 _ProjectionParams;
float FogFactor() {
    float d = vezod_OrthoParams.w > 0.5 ? mix(_ProjectionParams.y, _ProjectionParams.z, gl_FragCoord.z) : 1.0 / gl_FragCoord.w;
    float x = vezod_FogParams.x * d;
    return clamp(exp2(-x * x), 0.0, 1.0);
}
vec4 FogBlend(vec4 c) { return vec4(mix(vezod_FogColor.rgb, c.rgb, FogFactor()), c.a); }
in vec4 clipPos;
in vec3 viewNormal;
out vec4 color;
uniform sampler2D _GlassGrab;
uniform vec4 _Color;
uniform float _Refraction;
vec4 Refracted() {
    vec2 uv = clipPos.xy / clipPos.w * 0.5 + 0.5 + normalize(viewNormal).xy * _Refraction;
    return vec4(texture(_GlassGrab, uv).rgb * _Color.rgb, 1.0);
}
void main() { color = FogBlend(Refracted()); }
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
