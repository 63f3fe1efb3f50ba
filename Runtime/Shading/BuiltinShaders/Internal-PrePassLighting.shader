// The light pre-pass light shader: the light's colour times its Lambert term
// and falloff at the position rebuilt from the depth texture, with the normal
// of the normals-and-specular buffer. Pass 0 multiplies exp2(-light) into a
// low dynamic range buffer (white is no light), pass 1 adds the light into a
// high dynamic range one (black is no light).
// The normals-and-specular buffer holds the normal as n * 0.5 + 0.5 in 8
// bits, where 0.5 falls between two codes: it is read back as
// (code - 128) / 127, so that a zero component (stored as 128) stays zero
// instead of tilting flat faces by a step of 1/255, which showed as a step of
// light against the forward passes.
Shader "Hidden/Internal-PrePassLighting" {
SubShader {
    Pass {
        Name "LDR"
        Blend DstColor Zero
        ZWrite Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                "!!GLSL
#version 120
varying vec3 ray;
#ifdef VERTEX
uniform float _LightAsQuad;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    vec3 v = (gl_ModelViewMatrix * gl_Vertex).xyz;
    ray = mix(vec3(v.xy, -v.z), gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define DIRECTIONAL_LIGHT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
vec3 WorldPosition(vec2 uv) {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * (255.0 / 127.0) - (128.0 / 127.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
vec3 LightTerm(vec3 wpos, vec3 n) {
#if defined(POINT_LIGHT) || defined(SPOT_LIGHT)
    vec3 toLight = _LightPos.xyz - wpos;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = max(0.0, 1.0 - q) / (1.0 + 25.0 * q);
    vec3 l = normalize(toLight);
#if defined(SPOT_LIGHT)
    vec4 c = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= c.w < 0.0 ? texture2D(_LightTexture0, c.xy / c.w).a : 0.0;
#endif
#else
    vec3 l = -_LightDir.xyz;
    float atten = 1.0;
#endif
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
void main() {
    vec2 uv = ScreenUV();
    vec3 c = LightTerm(WorldPosition(uv), WorldNormal(uv));
    gl_FragColor = vec4(exp2(-c), 1.0);
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "POINT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                "!!GLSL
#version 120
varying vec3 ray;
#ifdef VERTEX
uniform float _LightAsQuad;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    vec3 v = (gl_ModelViewMatrix * gl_Vertex).xyz;
    ray = mix(vec3(v.xy, -v.z), gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define POINT_LIGHT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
vec3 WorldPosition(vec2 uv) {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * (255.0 / 127.0) - (128.0 / 127.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
vec3 LightTerm(vec3 wpos, vec3 n) {
#if defined(POINT_LIGHT) || defined(SPOT_LIGHT)
    vec3 toLight = _LightPos.xyz - wpos;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = max(0.0, 1.0 - q) / (1.0 + 25.0 * q);
    vec3 l = normalize(toLight);
#if defined(SPOT_LIGHT)
    vec4 c = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= c.w < 0.0 ? texture2D(_LightTexture0, c.xy / c.w).a : 0.0;
#endif
#else
    vec3 l = -_LightDir.xyz;
    float atten = 1.0;
#endif
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
void main() {
    vec2 uv = ScreenUV();
    vec3 c = LightTerm(WorldPosition(uv), WorldNormal(uv));
    gl_FragColor = vec4(exp2(-c), 1.0);
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "POINT_COOKIE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                "!!GLSL
#version 120
varying vec3 ray;
#ifdef VERTEX
uniform float _LightAsQuad;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    vec3 v = (gl_ModelViewMatrix * gl_Vertex).xyz;
    ray = mix(vec3(v.xy, -v.z), gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define POINT_LIGHT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
vec3 WorldPosition(vec2 uv) {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * (255.0 / 127.0) - (128.0 / 127.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
vec3 LightTerm(vec3 wpos, vec3 n) {
#if defined(POINT_LIGHT) || defined(SPOT_LIGHT)
    vec3 toLight = _LightPos.xyz - wpos;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = max(0.0, 1.0 - q) / (1.0 + 25.0 * q);
    vec3 l = normalize(toLight);
#if defined(SPOT_LIGHT)
    vec4 c = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= c.w < 0.0 ? texture2D(_LightTexture0, c.xy / c.w).a : 0.0;
#endif
#else
    vec3 l = -_LightDir.xyz;
    float atten = 1.0;
#endif
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
void main() {
    vec2 uv = ScreenUV();
    vec3 c = LightTerm(WorldPosition(uv), WorldNormal(uv));
    gl_FragColor = vec4(exp2(-c), 1.0);
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "SPOT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                "!!GLSL
#version 120
varying vec3 ray;
#ifdef VERTEX
uniform float _LightAsQuad;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    vec3 v = (gl_ModelViewMatrix * gl_Vertex).xyz;
    ray = mix(vec3(v.xy, -v.z), gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define SPOT_LIGHT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
vec3 WorldPosition(vec2 uv) {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * (255.0 / 127.0) - (128.0 / 127.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
vec3 LightTerm(vec3 wpos, vec3 n) {
#if defined(POINT_LIGHT) || defined(SPOT_LIGHT)
    vec3 toLight = _LightPos.xyz - wpos;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = max(0.0, 1.0 - q) / (1.0 + 25.0 * q);
    vec3 l = normalize(toLight);
#if defined(SPOT_LIGHT)
    vec4 c = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= c.w < 0.0 ? texture2D(_LightTexture0, c.xy / c.w).a : 0.0;
#endif
#else
    vec3 l = -_LightDir.xyz;
    float atten = 1.0;
#endif
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
void main() {
    vec2 uv = ScreenUV();
    vec3 c = LightTerm(WorldPosition(uv), WorldNormal(uv));
    gl_FragColor = vec4(exp2(-c), 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec3 ray;
uniform float _LightAsQuad;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    vec3 v = (glstate_matrix_modelview0 * in_POSITION0).xyz;
    ray = mix(vec3(v.xy, -v.z), in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
in vec3 ray;
layout(location = 0) out vec4 fragOut0;
#define DIRECTIONAL_LIGHT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
vec3 WorldPosition(vec2 uv) {
    float d = texture(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * (255.0 / 127.0) - (128.0 / 127.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
vec3 LightTerm(vec3 wpos, vec3 n) {
#if defined(POINT_LIGHT) || defined(SPOT_LIGHT)
    vec3 toLight = _LightPos.xyz - wpos;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = max(0.0, 1.0 - q) / (1.0 + 25.0 * q);
    vec3 l = normalize(toLight);
#if defined(SPOT_LIGHT)
    vec4 c = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= c.w < 0.0 ? texture(_LightTexture0, c.xy / c.w).a : 0.0;
#endif
#else
    vec3 l = -_LightDir.xyz;
    float atten = 1.0;
#endif
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
void main() {
    vec2 uv = ScreenUV();
    vec3 c = LightTerm(WorldPosition(uv), WorldNormal(uv));
    fragOut0 = vec4(exp2(-c), 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "POINT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec3 ray;
uniform float _LightAsQuad;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    vec3 v = (glstate_matrix_modelview0 * in_POSITION0).xyz;
    ray = mix(vec3(v.xy, -v.z), in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
in vec3 ray;
layout(location = 0) out vec4 fragOut0;
#define POINT_LIGHT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
vec3 WorldPosition(vec2 uv) {
    float d = texture(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * (255.0 / 127.0) - (128.0 / 127.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
vec3 LightTerm(vec3 wpos, vec3 n) {
#if defined(POINT_LIGHT) || defined(SPOT_LIGHT)
    vec3 toLight = _LightPos.xyz - wpos;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = max(0.0, 1.0 - q) / (1.0 + 25.0 * q);
    vec3 l = normalize(toLight);
#if defined(SPOT_LIGHT)
    vec4 c = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= c.w < 0.0 ? texture(_LightTexture0, c.xy / c.w).a : 0.0;
#endif
#else
    vec3 l = -_LightDir.xyz;
    float atten = 1.0;
#endif
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
void main() {
    vec2 uv = ScreenUV();
    vec3 c = LightTerm(WorldPosition(uv), WorldNormal(uv));
    fragOut0 = vec4(exp2(-c), 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "POINT_COOKIE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec3 ray;
uniform float _LightAsQuad;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    vec3 v = (glstate_matrix_modelview0 * in_POSITION0).xyz;
    ray = mix(vec3(v.xy, -v.z), in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
in vec3 ray;
layout(location = 0) out vec4 fragOut0;
#define POINT_LIGHT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
vec3 WorldPosition(vec2 uv) {
    float d = texture(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * (255.0 / 127.0) - (128.0 / 127.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
vec3 LightTerm(vec3 wpos, vec3 n) {
#if defined(POINT_LIGHT) || defined(SPOT_LIGHT)
    vec3 toLight = _LightPos.xyz - wpos;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = max(0.0, 1.0 - q) / (1.0 + 25.0 * q);
    vec3 l = normalize(toLight);
#if defined(SPOT_LIGHT)
    vec4 c = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= c.w < 0.0 ? texture(_LightTexture0, c.xy / c.w).a : 0.0;
#endif
#else
    vec3 l = -_LightDir.xyz;
    float atten = 1.0;
#endif
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
void main() {
    vec2 uv = ScreenUV();
    vec3 c = LightTerm(WorldPosition(uv), WorldNormal(uv));
    fragOut0 = vec4(exp2(-c), 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "SPOT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec3 ray;
uniform float _LightAsQuad;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    vec3 v = (glstate_matrix_modelview0 * in_POSITION0).xyz;
    ray = mix(vec3(v.xy, -v.z), in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
in vec3 ray;
layout(location = 0) out vec4 fragOut0;
#define SPOT_LIGHT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
vec3 WorldPosition(vec2 uv) {
    float d = texture(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * (255.0 / 127.0) - (128.0 / 127.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
vec3 LightTerm(vec3 wpos, vec3 n) {
#if defined(POINT_LIGHT) || defined(SPOT_LIGHT)
    vec3 toLight = _LightPos.xyz - wpos;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = max(0.0, 1.0 - q) / (1.0 + 25.0 * q);
    vec3 l = normalize(toLight);
#if defined(SPOT_LIGHT)
    vec4 c = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= c.w < 0.0 ? texture(_LightTexture0, c.xy / c.w).a : 0.0;
#endif
#else
    vec3 l = -_LightDir.xyz;
    float atten = 1.0;
#endif
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
void main() {
    vec2 uv = ScreenUV();
    vec3 c = LightTerm(WorldPosition(uv), WorldNormal(uv));
    fragOut0 = vec4(exp2(-c), 1.0);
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
    Pass {
        Name "HDR"
        Blend One One
        ZWrite Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                "!!GLSL
#version 120
varying vec3 ray;
#ifdef VERTEX
uniform float _LightAsQuad;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    vec3 v = (gl_ModelViewMatrix * gl_Vertex).xyz;
    ray = mix(vec3(v.xy, -v.z), gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define DIRECTIONAL_LIGHT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
vec3 WorldPosition(vec2 uv) {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * (255.0 / 127.0) - (128.0 / 127.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
vec3 LightTerm(vec3 wpos, vec3 n) {
#if defined(POINT_LIGHT) || defined(SPOT_LIGHT)
    vec3 toLight = _LightPos.xyz - wpos;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = max(0.0, 1.0 - q) / (1.0 + 25.0 * q);
    vec3 l = normalize(toLight);
#if defined(SPOT_LIGHT)
    vec4 c = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= c.w < 0.0 ? texture2D(_LightTexture0, c.xy / c.w).a : 0.0;
#endif
#else
    vec3 l = -_LightDir.xyz;
    float atten = 1.0;
#endif
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
void main() {
    vec2 uv = ScreenUV();
    vec3 c = LightTerm(WorldPosition(uv), WorldNormal(uv));
    gl_FragColor = vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "POINT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                "!!GLSL
#version 120
varying vec3 ray;
#ifdef VERTEX
uniform float _LightAsQuad;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    vec3 v = (gl_ModelViewMatrix * gl_Vertex).xyz;
    ray = mix(vec3(v.xy, -v.z), gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define POINT_LIGHT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
vec3 WorldPosition(vec2 uv) {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * (255.0 / 127.0) - (128.0 / 127.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
vec3 LightTerm(vec3 wpos, vec3 n) {
#if defined(POINT_LIGHT) || defined(SPOT_LIGHT)
    vec3 toLight = _LightPos.xyz - wpos;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = max(0.0, 1.0 - q) / (1.0 + 25.0 * q);
    vec3 l = normalize(toLight);
#if defined(SPOT_LIGHT)
    vec4 c = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= c.w < 0.0 ? texture2D(_LightTexture0, c.xy / c.w).a : 0.0;
#endif
#else
    vec3 l = -_LightDir.xyz;
    float atten = 1.0;
#endif
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
void main() {
    vec2 uv = ScreenUV();
    vec3 c = LightTerm(WorldPosition(uv), WorldNormal(uv));
    gl_FragColor = vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "POINT_COOKIE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                "!!GLSL
#version 120
varying vec3 ray;
#ifdef VERTEX
uniform float _LightAsQuad;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    vec3 v = (gl_ModelViewMatrix * gl_Vertex).xyz;
    ray = mix(vec3(v.xy, -v.z), gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define POINT_LIGHT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
vec3 WorldPosition(vec2 uv) {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * (255.0 / 127.0) - (128.0 / 127.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
vec3 LightTerm(vec3 wpos, vec3 n) {
#if defined(POINT_LIGHT) || defined(SPOT_LIGHT)
    vec3 toLight = _LightPos.xyz - wpos;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = max(0.0, 1.0 - q) / (1.0 + 25.0 * q);
    vec3 l = normalize(toLight);
#if defined(SPOT_LIGHT)
    vec4 c = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= c.w < 0.0 ? texture2D(_LightTexture0, c.xy / c.w).a : 0.0;
#endif
#else
    vec3 l = -_LightDir.xyz;
    float atten = 1.0;
#endif
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
void main() {
    vec2 uv = ScreenUV();
    vec3 c = LightTerm(WorldPosition(uv), WorldNormal(uv));
    gl_FragColor = vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "SPOT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                "!!GLSL
#version 120
varying vec3 ray;
#ifdef VERTEX
uniform float _LightAsQuad;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    vec3 v = (gl_ModelViewMatrix * gl_Vertex).xyz;
    ray = mix(vec3(v.xy, -v.z), gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define SPOT_LIGHT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
vec3 WorldPosition(vec2 uv) {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * (255.0 / 127.0) - (128.0 / 127.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
vec3 LightTerm(vec3 wpos, vec3 n) {
#if defined(POINT_LIGHT) || defined(SPOT_LIGHT)
    vec3 toLight = _LightPos.xyz - wpos;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = max(0.0, 1.0 - q) / (1.0 + 25.0 * q);
    vec3 l = normalize(toLight);
#if defined(SPOT_LIGHT)
    vec4 c = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= c.w < 0.0 ? texture2D(_LightTexture0, c.xy / c.w).a : 0.0;
#endif
#else
    vec3 l = -_LightDir.xyz;
    float atten = 1.0;
#endif
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
void main() {
    vec2 uv = ScreenUV();
    vec3 c = LightTerm(WorldPosition(uv), WorldNormal(uv));
    gl_FragColor = vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec3 ray;
uniform float _LightAsQuad;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    vec3 v = (glstate_matrix_modelview0 * in_POSITION0).xyz;
    ray = mix(vec3(v.xy, -v.z), in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
in vec3 ray;
layout(location = 0) out vec4 fragOut0;
#define DIRECTIONAL_LIGHT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
vec3 WorldPosition(vec2 uv) {
    float d = texture(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * (255.0 / 127.0) - (128.0 / 127.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
vec3 LightTerm(vec3 wpos, vec3 n) {
#if defined(POINT_LIGHT) || defined(SPOT_LIGHT)
    vec3 toLight = _LightPos.xyz - wpos;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = max(0.0, 1.0 - q) / (1.0 + 25.0 * q);
    vec3 l = normalize(toLight);
#if defined(SPOT_LIGHT)
    vec4 c = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= c.w < 0.0 ? texture(_LightTexture0, c.xy / c.w).a : 0.0;
#endif
#else
    vec3 l = -_LightDir.xyz;
    float atten = 1.0;
#endif
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
void main() {
    vec2 uv = ScreenUV();
    vec3 c = LightTerm(WorldPosition(uv), WorldNormal(uv));
    fragOut0 = vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "POINT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec3 ray;
uniform float _LightAsQuad;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    vec3 v = (glstate_matrix_modelview0 * in_POSITION0).xyz;
    ray = mix(vec3(v.xy, -v.z), in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
in vec3 ray;
layout(location = 0) out vec4 fragOut0;
#define POINT_LIGHT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
vec3 WorldPosition(vec2 uv) {
    float d = texture(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * (255.0 / 127.0) - (128.0 / 127.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
vec3 LightTerm(vec3 wpos, vec3 n) {
#if defined(POINT_LIGHT) || defined(SPOT_LIGHT)
    vec3 toLight = _LightPos.xyz - wpos;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = max(0.0, 1.0 - q) / (1.0 + 25.0 * q);
    vec3 l = normalize(toLight);
#if defined(SPOT_LIGHT)
    vec4 c = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= c.w < 0.0 ? texture(_LightTexture0, c.xy / c.w).a : 0.0;
#endif
#else
    vec3 l = -_LightDir.xyz;
    float atten = 1.0;
#endif
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
void main() {
    vec2 uv = ScreenUV();
    vec3 c = LightTerm(WorldPosition(uv), WorldNormal(uv));
    fragOut0 = vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "POINT_COOKIE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec3 ray;
uniform float _LightAsQuad;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    vec3 v = (glstate_matrix_modelview0 * in_POSITION0).xyz;
    ray = mix(vec3(v.xy, -v.z), in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
in vec3 ray;
layout(location = 0) out vec4 fragOut0;
#define POINT_LIGHT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
vec3 WorldPosition(vec2 uv) {
    float d = texture(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * (255.0 / 127.0) - (128.0 / 127.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
vec3 LightTerm(vec3 wpos, vec3 n) {
#if defined(POINT_LIGHT) || defined(SPOT_LIGHT)
    vec3 toLight = _LightPos.xyz - wpos;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = max(0.0, 1.0 - q) / (1.0 + 25.0 * q);
    vec3 l = normalize(toLight);
#if defined(SPOT_LIGHT)
    vec4 c = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= c.w < 0.0 ? texture(_LightTexture0, c.xy / c.w).a : 0.0;
#endif
#else
    vec3 l = -_LightDir.xyz;
    float atten = 1.0;
#endif
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
void main() {
    vec2 uv = ScreenUV();
    vec3 c = LightTerm(WorldPosition(uv), WorldNormal(uv));
    fragOut0 = vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "SPOT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec3 ray;
uniform float _LightAsQuad;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    vec3 v = (glstate_matrix_modelview0 * in_POSITION0).xyz;
    ray = mix(vec3(v.xy, -v.z), in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
in vec3 ray;
layout(location = 0) out vec4 fragOut0;
#define SPOT_LIGHT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
vec3 WorldPosition(vec2 uv) {
    float d = texture(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * (255.0 / 127.0) - (128.0 / 127.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
vec3 LightTerm(vec3 wpos, vec3 n) {
#if defined(POINT_LIGHT) || defined(SPOT_LIGHT)
    vec3 toLight = _LightPos.xyz - wpos;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = max(0.0, 1.0 - q) / (1.0 + 25.0 * q);
    vec3 l = normalize(toLight);
#if defined(SPOT_LIGHT)
    vec4 c = _LightMatrix0 * vec4(wpos, 1.0);
    atten *= c.w < 0.0 ? texture(_LightTexture0, c.xy / c.w).a : 0.0;
#endif
#else
    vec3 l = -_LightDir.xyz;
    float atten = 1.0;
#endif
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
void main() {
    vec2 uv = ScreenUV();
    vec3 c = LightTerm(WorldPosition(uv), WorldNormal(uv));
    fragOut0 = vec4(c, 1.0);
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
