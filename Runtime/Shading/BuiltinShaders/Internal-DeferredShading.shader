// The deferred shading light shader. Pass 0 adds one light to the light
// buffer: albedo from G-buffer 0 times the Lambert term of the light at the
// position rebuilt from the depth texture and the normal of G-buffer 2, with
// the same distance falloff as the forward passes (spot lights also through
// their cookie). HDR cameras add it; other cameras keep exp2(-light) in the
// buffer and multiply, so pass 1, the final pass, writes -log2 of the buffer
// wherever a deferred object was drawn. Shadowed lights scale the term as
// the forward passes do: the sun by its screen-space mask ("SHADOWS_SCREEN"),
// a spot by its depth map ("SHADOWS_DEPTH") and a point light by its cube
// map ("SHADOWS_CUBE"), to 1 - strength in shadow, with four taps for
// "SHADOWS_SOFT" and faded out over the last fifth of the shadow distance.
// With "SHADOWS_CUBE_RGBA" the cube map holds the distances in eight-bit
// RGBA.
// G-buffer 2 holds the normal as n * 0.5 + 0.5 in 10 bits, where 0.5 falls
// between two codes: it is read back as (code - 512) / 511, so that a zero
// component (stored as 512) stays zero instead of tilting flat faces by a
// step, which showed as a step of light against the forward passes.
Shader "Hidden/Internal-DeferredShading" {
SubShader {
    Pass {
        Name "LIGHT"
        Blend [_SrcBlend] [_DstBlend]
        ZWrite Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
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
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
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
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture2D(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    gl_FragColor = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "SHADOWS_SCREEN" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
                SetTexture 4 [_ShadowMapTexture] 2D 4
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
float shadowViewDepth = 0.0;
vec3 WorldPosition(vec2 uv) {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    shadowViewDepth = depth;
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
uniform sampler2D _ShadowMapTexture;
// The screen-space mask of the sun, faded out already.
float LightShadow(vec3 wpos) { return texture2D(_ShadowMapTexture, ScreenUV()).r; }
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
    atten *= LightShadow(wpos);
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture2D(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    gl_FragColor = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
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
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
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
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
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
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture2D(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    gl_FragColor = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "POINT" "SHADOWS_CUBE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
                SetTexture 4 [_ShadowMapTexture] Cube 4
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
float shadowViewDepth = 0.0;
vec3 WorldPosition(vec2 uv) {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    shadowViewDepth = depth;
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
// The map holds the distance to the nearest caster over the range.
float CubeLit(vec3 v, float d) { return d < textureCube(_ShadowMapTexture, v).r ? 1.0 : 0.0; }
uniform vec4 _LightShadowData;
uniform vec4 vezod_ShadowFadeCenterAndType;
// 0 inside the shadow distance, rising to 1 over its last fifth: along
// the view, or from the centre of the spherical shadow range.
float ShadowFade(vec3 wpos) {
    float dist = mix(shadowViewDepth, length(wpos - vezod_ShadowFadeCenterAndType.xyz), vezod_ShadowFadeCenterAndType.w);
    return clamp(dist * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
}
float LightShadow(vec3 wpos) {
    vec3 v = wpos - _LightPositionRange.xyz;
    float lit = CubeLit(v, length(v) * _LightPositionRange.w * 0.97);
    return min(1.0, mix(_LightShadowData.x, 1.0, lit) + ShadowFade(wpos));
}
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
    atten *= LightShadow(wpos);
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture2D(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    gl_FragColor = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "POINT" "SHADOWS_CUBE" "SHADOWS_CUBE_RGBA" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
                SetTexture 4 [_ShadowMapTexture] Cube 4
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
// Distances stored in eight-bit colour: the value's fractions at 1, 255,
// 255^2 and 255^3, each channel less what the next one carries.
vec4 EncodeShadowRGBA(float v) {
    vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * min(v, 0.9999));
    return e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
float DecodeShadowRGBA(vec4 e) { return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)); }
#define POINT_LIGHT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
float shadowViewDepth = 0.0;
vec3 WorldPosition(vec2 uv) {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    shadowViewDepth = depth;
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
// The map holds the distance to the nearest caster over the range.
float CubeLit(vec3 v, float d) { return d < DecodeShadowRGBA(textureCube(_ShadowMapTexture, v)) ? 1.0 : 0.0; }
uniform vec4 _LightShadowData;
uniform vec4 vezod_ShadowFadeCenterAndType;
// 0 inside the shadow distance, rising to 1 over its last fifth: along
// the view, or from the centre of the spherical shadow range.
float ShadowFade(vec3 wpos) {
    float dist = mix(shadowViewDepth, length(wpos - vezod_ShadowFadeCenterAndType.xyz), vezod_ShadowFadeCenterAndType.w);
    return clamp(dist * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
}
float LightShadow(vec3 wpos) {
    vec3 v = wpos - _LightPositionRange.xyz;
    float lit = CubeLit(v, length(v) * _LightPositionRange.w * 0.97);
    return min(1.0, mix(_LightShadowData.x, 1.0, lit) + ShadowFade(wpos));
}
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
    atten *= LightShadow(wpos);
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture2D(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    gl_FragColor = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "POINT" "SHADOWS_CUBE" "SHADOWS_SOFT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
                SetTexture 4 [_ShadowMapTexture] Cube 4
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
float shadowViewDepth = 0.0;
vec3 WorldPosition(vec2 uv) {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    shadowViewDepth = depth;
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
// The map holds the distance to the nearest caster over the range.
float CubeLit(vec3 v, float d) { return d < textureCube(_ShadowMapTexture, v).r ? 1.0 : 0.0; }
uniform vec4 _LightShadowData;
uniform vec4 vezod_ShadowFadeCenterAndType;
// 0 inside the shadow distance, rising to 1 over its last fifth: along
// the view, or from the centre of the spherical shadow range.
float ShadowFade(vec3 wpos) {
    float dist = mix(shadowViewDepth, length(wpos - vezod_ShadowFadeCenterAndType.xyz), vezod_ShadowFadeCenterAndType.w);
    return clamp(dist * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
}
float LightShadow(vec3 wpos) {
    vec3 v = wpos - _LightPositionRange.xyz;
    float d = length(v) * _LightPositionRange.w * 0.97;
    float o = length(v) * 0.0078125;
    float lit = 0.25 * (CubeLit(v + vec3(o, o, o), d) + CubeLit(v + vec3(-o, -o, o), d) + CubeLit(v + vec3(-o, o, -o), d) +
                        CubeLit(v + vec3(o, -o, -o), d));
    return min(1.0, mix(_LightShadowData.x, 1.0, lit) + ShadowFade(wpos));
}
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
    atten *= LightShadow(wpos);
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture2D(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    gl_FragColor = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "POINT" "SHADOWS_CUBE" "SHADOWS_SOFT" "SHADOWS_CUBE_RGBA" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
                SetTexture 4 [_ShadowMapTexture] Cube 4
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
// Distances stored in eight-bit colour: the value's fractions at 1, 255,
// 255^2 and 255^3, each channel less what the next one carries.
vec4 EncodeShadowRGBA(float v) {
    vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * min(v, 0.9999));
    return e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
float DecodeShadowRGBA(vec4 e) { return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)); }
#define POINT_LIGHT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
float shadowViewDepth = 0.0;
vec3 WorldPosition(vec2 uv) {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    shadowViewDepth = depth;
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
// The map holds the distance to the nearest caster over the range.
float CubeLit(vec3 v, float d) { return d < DecodeShadowRGBA(textureCube(_ShadowMapTexture, v)) ? 1.0 : 0.0; }
uniform vec4 _LightShadowData;
uniform vec4 vezod_ShadowFadeCenterAndType;
// 0 inside the shadow distance, rising to 1 over its last fifth: along
// the view, or from the centre of the spherical shadow range.
float ShadowFade(vec3 wpos) {
    float dist = mix(shadowViewDepth, length(wpos - vezod_ShadowFadeCenterAndType.xyz), vezod_ShadowFadeCenterAndType.w);
    return clamp(dist * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
}
float LightShadow(vec3 wpos) {
    vec3 v = wpos - _LightPositionRange.xyz;
    float d = length(v) * _LightPositionRange.w * 0.97;
    float o = length(v) * 0.0078125;
    float lit = 0.25 * (CubeLit(v + vec3(o, o, o), d) + CubeLit(v + vec3(-o, -o, o), d) + CubeLit(v + vec3(-o, o, -o), d) +
                        CubeLit(v + vec3(o, -o, -o), d));
    return min(1.0, mix(_LightShadowData.x, 1.0, lit) + ShadowFade(wpos));
}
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
    atten *= LightShadow(wpos);
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture2D(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    gl_FragColor = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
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
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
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
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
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
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture2D(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    gl_FragColor = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "POINT_COOKIE" "SHADOWS_CUBE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
                SetTexture 4 [_ShadowMapTexture] Cube 4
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
float shadowViewDepth = 0.0;
vec3 WorldPosition(vec2 uv) {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    shadowViewDepth = depth;
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
// The map holds the distance to the nearest caster over the range.
float CubeLit(vec3 v, float d) { return d < textureCube(_ShadowMapTexture, v).r ? 1.0 : 0.0; }
uniform vec4 _LightShadowData;
uniform vec4 vezod_ShadowFadeCenterAndType;
// 0 inside the shadow distance, rising to 1 over its last fifth: along
// the view, or from the centre of the spherical shadow range.
float ShadowFade(vec3 wpos) {
    float dist = mix(shadowViewDepth, length(wpos - vezod_ShadowFadeCenterAndType.xyz), vezod_ShadowFadeCenterAndType.w);
    return clamp(dist * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
}
float LightShadow(vec3 wpos) {
    vec3 v = wpos - _LightPositionRange.xyz;
    float lit = CubeLit(v, length(v) * _LightPositionRange.w * 0.97);
    return min(1.0, mix(_LightShadowData.x, 1.0, lit) + ShadowFade(wpos));
}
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
    atten *= LightShadow(wpos);
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture2D(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    gl_FragColor = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "POINT_COOKIE" "SHADOWS_CUBE" "SHADOWS_CUBE_RGBA" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
                SetTexture 4 [_ShadowMapTexture] Cube 4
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
// Distances stored in eight-bit colour: the value's fractions at 1, 255,
// 255^2 and 255^3, each channel less what the next one carries.
vec4 EncodeShadowRGBA(float v) {
    vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * min(v, 0.9999));
    return e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
float DecodeShadowRGBA(vec4 e) { return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)); }
#define POINT_LIGHT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
float shadowViewDepth = 0.0;
vec3 WorldPosition(vec2 uv) {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    shadowViewDepth = depth;
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
// The map holds the distance to the nearest caster over the range.
float CubeLit(vec3 v, float d) { return d < DecodeShadowRGBA(textureCube(_ShadowMapTexture, v)) ? 1.0 : 0.0; }
uniform vec4 _LightShadowData;
uniform vec4 vezod_ShadowFadeCenterAndType;
// 0 inside the shadow distance, rising to 1 over its last fifth: along
// the view, or from the centre of the spherical shadow range.
float ShadowFade(vec3 wpos) {
    float dist = mix(shadowViewDepth, length(wpos - vezod_ShadowFadeCenterAndType.xyz), vezod_ShadowFadeCenterAndType.w);
    return clamp(dist * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
}
float LightShadow(vec3 wpos) {
    vec3 v = wpos - _LightPositionRange.xyz;
    float lit = CubeLit(v, length(v) * _LightPositionRange.w * 0.97);
    return min(1.0, mix(_LightShadowData.x, 1.0, lit) + ShadowFade(wpos));
}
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
    atten *= LightShadow(wpos);
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture2D(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    gl_FragColor = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "POINT_COOKIE" "SHADOWS_CUBE" "SHADOWS_SOFT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
                SetTexture 4 [_ShadowMapTexture] Cube 4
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
float shadowViewDepth = 0.0;
vec3 WorldPosition(vec2 uv) {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    shadowViewDepth = depth;
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
// The map holds the distance to the nearest caster over the range.
float CubeLit(vec3 v, float d) { return d < textureCube(_ShadowMapTexture, v).r ? 1.0 : 0.0; }
uniform vec4 _LightShadowData;
uniform vec4 vezod_ShadowFadeCenterAndType;
// 0 inside the shadow distance, rising to 1 over its last fifth: along
// the view, or from the centre of the spherical shadow range.
float ShadowFade(vec3 wpos) {
    float dist = mix(shadowViewDepth, length(wpos - vezod_ShadowFadeCenterAndType.xyz), vezod_ShadowFadeCenterAndType.w);
    return clamp(dist * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
}
float LightShadow(vec3 wpos) {
    vec3 v = wpos - _LightPositionRange.xyz;
    float d = length(v) * _LightPositionRange.w * 0.97;
    float o = length(v) * 0.0078125;
    float lit = 0.25 * (CubeLit(v + vec3(o, o, o), d) + CubeLit(v + vec3(-o, -o, o), d) + CubeLit(v + vec3(-o, o, -o), d) +
                        CubeLit(v + vec3(o, -o, -o), d));
    return min(1.0, mix(_LightShadowData.x, 1.0, lit) + ShadowFade(wpos));
}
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
    atten *= LightShadow(wpos);
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture2D(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    gl_FragColor = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "POINT_COOKIE" "SHADOWS_CUBE" "SHADOWS_SOFT" "SHADOWS_CUBE_RGBA" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
                SetTexture 4 [_ShadowMapTexture] Cube 4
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
// Distances stored in eight-bit colour: the value's fractions at 1, 255,
// 255^2 and 255^3, each channel less what the next one carries.
vec4 EncodeShadowRGBA(float v) {
    vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * min(v, 0.9999));
    return e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
float DecodeShadowRGBA(vec4 e) { return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)); }
#define POINT_LIGHT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
float shadowViewDepth = 0.0;
vec3 WorldPosition(vec2 uv) {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    shadowViewDepth = depth;
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
// The map holds the distance to the nearest caster over the range.
float CubeLit(vec3 v, float d) { return d < DecodeShadowRGBA(textureCube(_ShadowMapTexture, v)) ? 1.0 : 0.0; }
uniform vec4 _LightShadowData;
uniform vec4 vezod_ShadowFadeCenterAndType;
// 0 inside the shadow distance, rising to 1 over its last fifth: along
// the view, or from the centre of the spherical shadow range.
float ShadowFade(vec3 wpos) {
    float dist = mix(shadowViewDepth, length(wpos - vezod_ShadowFadeCenterAndType.xyz), vezod_ShadowFadeCenterAndType.w);
    return clamp(dist * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
}
float LightShadow(vec3 wpos) {
    vec3 v = wpos - _LightPositionRange.xyz;
    float d = length(v) * _LightPositionRange.w * 0.97;
    float o = length(v) * 0.0078125;
    float lit = 0.25 * (CubeLit(v + vec3(o, o, o), d) + CubeLit(v + vec3(-o, -o, o), d) + CubeLit(v + vec3(-o, o, -o), d) +
                        CubeLit(v + vec3(o, -o, -o), d));
    return min(1.0, mix(_LightShadowData.x, 1.0, lit) + ShadowFade(wpos));
}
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
    atten *= LightShadow(wpos);
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture2D(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    gl_FragColor = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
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
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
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
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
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
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture2D(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    gl_FragColor = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "SPOT" "SHADOWS_DEPTH" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
                SetTexture 4 [_ShadowMapTexture] 2D 4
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
float shadowViewDepth = 0.0;
vec3 WorldPosition(vec2 uv) {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    shadowViewDepth = depth;
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
uniform sampler2DShadow _ShadowMapTexture;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 vezod_ShadowFadeCenterAndType;
// 0 inside the shadow distance, rising to 1 over its last fifth: along
// the view, or from the centre of the spherical shadow range.
float ShadowFade(vec3 wpos) {
    float dist = mix(shadowViewDepth, length(wpos - vezod_ShadowFadeCenterAndType.xyz), vezod_ShadowFadeCenterAndType.w);
    return clamp(dist * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
}
float LightShadow(vec3 wpos) {
    float lit = shadow2DProj(_ShadowMapTexture, _World2Shadow * vec4(wpos, 1.0)).r;
    return min(1.0, mix(_LightShadowData.x, 1.0, lit) + ShadowFade(wpos));
}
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
    atten *= LightShadow(wpos);
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture2D(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    gl_FragColor = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_SOFT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
                SetTexture 4 [_ShadowMapTexture] 2D 4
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
float shadowViewDepth = 0.0;
vec3 WorldPosition(vec2 uv) {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    shadowViewDepth = depth;
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
uniform sampler2DShadow _ShadowMapTexture;
uniform mat4 _World2Shadow;
uniform vec4 _ShadowOffsets0;
uniform vec4 _ShadowOffsets1;
uniform vec4 _ShadowOffsets2;
uniform vec4 _ShadowOffsets3;
uniform vec4 _LightShadowData;
uniform vec4 vezod_ShadowFadeCenterAndType;
// 0 inside the shadow distance, rising to 1 over its last fifth: along
// the view, or from the centre of the spherical shadow range.
float ShadowFade(vec3 wpos) {
    float dist = mix(shadowViewDepth, length(wpos - vezod_ShadowFadeCenterAndType.xyz), vezod_ShadowFadeCenterAndType.w);
    return clamp(dist * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
}
float LightShadow(vec3 wpos) {
    vec4 c = _World2Shadow * vec4(wpos, 1.0);
    vec3 p = c.xyz / c.w;
    // Four taps half a texel around the point.
    float lit = 0.25 * (shadow2D(_ShadowMapTexture, vec3(p.xy + _ShadowOffsets0.xy, p.z)).r +
                        shadow2D(_ShadowMapTexture, vec3(p.xy + _ShadowOffsets1.xy, p.z)).r +
                        shadow2D(_ShadowMapTexture, vec3(p.xy + _ShadowOffsets2.xy, p.z)).r +
                        shadow2D(_ShadowMapTexture, vec3(p.xy + _ShadowOffsets3.xy, p.z)).r);
    return min(1.0, mix(_LightShadowData.x, 1.0, lit) + ShadowFade(wpos));
}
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
    atten *= LightShadow(wpos);
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture2D(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    gl_FragColor = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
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
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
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
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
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
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    fragOut0 = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "SHADOWS_SCREEN" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
                SetTexture 4 [_ShadowMapTexture] 2D 4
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
float shadowViewDepth = 0.0;
vec3 WorldPosition(vec2 uv) {
    float d = texture(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    shadowViewDepth = depth;
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
uniform sampler2D _ShadowMapTexture;
// The screen-space mask of the sun, faded out already.
float LightShadow(vec3 wpos) { return texture(_ShadowMapTexture, ScreenUV()).r; }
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
    atten *= LightShadow(wpos);
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    fragOut0 = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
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
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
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
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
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
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    fragOut0 = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "POINT" "SHADOWS_CUBE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
                SetTexture 4 [_ShadowMapTexture] Cube 4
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
float shadowViewDepth = 0.0;
vec3 WorldPosition(vec2 uv) {
    float d = texture(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    shadowViewDepth = depth;
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
// The map holds the distance to the nearest caster over the range.
float CubeLit(vec3 v, float d) { return d < texture(_ShadowMapTexture, v).r ? 1.0 : 0.0; }
uniform vec4 _LightShadowData;
uniform vec4 vezod_ShadowFadeCenterAndType;
// 0 inside the shadow distance, rising to 1 over its last fifth: along
// the view, or from the centre of the spherical shadow range.
float ShadowFade(vec3 wpos) {
    float dist = mix(shadowViewDepth, length(wpos - vezod_ShadowFadeCenterAndType.xyz), vezod_ShadowFadeCenterAndType.w);
    return clamp(dist * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
}
float LightShadow(vec3 wpos) {
    vec3 v = wpos - _LightPositionRange.xyz;
    float lit = CubeLit(v, length(v) * _LightPositionRange.w * 0.97);
    return min(1.0, mix(_LightShadowData.x, 1.0, lit) + ShadowFade(wpos));
}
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
    atten *= LightShadow(wpos);
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    fragOut0 = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "POINT" "SHADOWS_CUBE" "SHADOWS_CUBE_RGBA" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
                SetTexture 4 [_ShadowMapTexture] Cube 4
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
// Distances stored in eight-bit colour: the value's fractions at 1, 255,
// 255^2 and 255^3, each channel less what the next one carries.
vec4 EncodeShadowRGBA(float v) {
    vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * min(v, 0.9999));
    return e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
float DecodeShadowRGBA(vec4 e) { return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)); }
in vec3 ray;
layout(location = 0) out vec4 fragOut0;
#define POINT_LIGHT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
float shadowViewDepth = 0.0;
vec3 WorldPosition(vec2 uv) {
    float d = texture(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    shadowViewDepth = depth;
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
// The map holds the distance to the nearest caster over the range.
float CubeLit(vec3 v, float d) { return d < DecodeShadowRGBA(texture(_ShadowMapTexture, v)) ? 1.0 : 0.0; }
uniform vec4 _LightShadowData;
uniform vec4 vezod_ShadowFadeCenterAndType;
// 0 inside the shadow distance, rising to 1 over its last fifth: along
// the view, or from the centre of the spherical shadow range.
float ShadowFade(vec3 wpos) {
    float dist = mix(shadowViewDepth, length(wpos - vezod_ShadowFadeCenterAndType.xyz), vezod_ShadowFadeCenterAndType.w);
    return clamp(dist * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
}
float LightShadow(vec3 wpos) {
    vec3 v = wpos - _LightPositionRange.xyz;
    float lit = CubeLit(v, length(v) * _LightPositionRange.w * 0.97);
    return min(1.0, mix(_LightShadowData.x, 1.0, lit) + ShadowFade(wpos));
}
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
    atten *= LightShadow(wpos);
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    fragOut0 = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "POINT" "SHADOWS_CUBE" "SHADOWS_SOFT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
                SetTexture 4 [_ShadowMapTexture] Cube 4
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
float shadowViewDepth = 0.0;
vec3 WorldPosition(vec2 uv) {
    float d = texture(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    shadowViewDepth = depth;
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
// The map holds the distance to the nearest caster over the range.
float CubeLit(vec3 v, float d) { return d < texture(_ShadowMapTexture, v).r ? 1.0 : 0.0; }
uniform vec4 _LightShadowData;
uniform vec4 vezod_ShadowFadeCenterAndType;
// 0 inside the shadow distance, rising to 1 over its last fifth: along
// the view, or from the centre of the spherical shadow range.
float ShadowFade(vec3 wpos) {
    float dist = mix(shadowViewDepth, length(wpos - vezod_ShadowFadeCenterAndType.xyz), vezod_ShadowFadeCenterAndType.w);
    return clamp(dist * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
}
float LightShadow(vec3 wpos) {
    vec3 v = wpos - _LightPositionRange.xyz;
    float d = length(v) * _LightPositionRange.w * 0.97;
    float o = length(v) * 0.0078125;
    float lit = 0.25 * (CubeLit(v + vec3(o, o, o), d) + CubeLit(v + vec3(-o, -o, o), d) + CubeLit(v + vec3(-o, o, -o), d) +
                        CubeLit(v + vec3(o, -o, -o), d));
    return min(1.0, mix(_LightShadowData.x, 1.0, lit) + ShadowFade(wpos));
}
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
    atten *= LightShadow(wpos);
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    fragOut0 = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "POINT" "SHADOWS_CUBE" "SHADOWS_SOFT" "SHADOWS_CUBE_RGBA" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
                SetTexture 4 [_ShadowMapTexture] Cube 4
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
// Distances stored in eight-bit colour: the value's fractions at 1, 255,
// 255^2 and 255^3, each channel less what the next one carries.
vec4 EncodeShadowRGBA(float v) {
    vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * min(v, 0.9999));
    return e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
float DecodeShadowRGBA(vec4 e) { return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)); }
in vec3 ray;
layout(location = 0) out vec4 fragOut0;
#define POINT_LIGHT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
float shadowViewDepth = 0.0;
vec3 WorldPosition(vec2 uv) {
    float d = texture(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    shadowViewDepth = depth;
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
// The map holds the distance to the nearest caster over the range.
float CubeLit(vec3 v, float d) { return d < DecodeShadowRGBA(texture(_ShadowMapTexture, v)) ? 1.0 : 0.0; }
uniform vec4 _LightShadowData;
uniform vec4 vezod_ShadowFadeCenterAndType;
// 0 inside the shadow distance, rising to 1 over its last fifth: along
// the view, or from the centre of the spherical shadow range.
float ShadowFade(vec3 wpos) {
    float dist = mix(shadowViewDepth, length(wpos - vezod_ShadowFadeCenterAndType.xyz), vezod_ShadowFadeCenterAndType.w);
    return clamp(dist * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
}
float LightShadow(vec3 wpos) {
    vec3 v = wpos - _LightPositionRange.xyz;
    float d = length(v) * _LightPositionRange.w * 0.97;
    float o = length(v) * 0.0078125;
    float lit = 0.25 * (CubeLit(v + vec3(o, o, o), d) + CubeLit(v + vec3(-o, -o, o), d) + CubeLit(v + vec3(-o, o, -o), d) +
                        CubeLit(v + vec3(o, -o, -o), d));
    return min(1.0, mix(_LightShadowData.x, 1.0, lit) + ShadowFade(wpos));
}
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
    atten *= LightShadow(wpos);
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    fragOut0 = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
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
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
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
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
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
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    fragOut0 = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "POINT_COOKIE" "SHADOWS_CUBE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
                SetTexture 4 [_ShadowMapTexture] Cube 4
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
float shadowViewDepth = 0.0;
vec3 WorldPosition(vec2 uv) {
    float d = texture(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    shadowViewDepth = depth;
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
// The map holds the distance to the nearest caster over the range.
float CubeLit(vec3 v, float d) { return d < texture(_ShadowMapTexture, v).r ? 1.0 : 0.0; }
uniform vec4 _LightShadowData;
uniform vec4 vezod_ShadowFadeCenterAndType;
// 0 inside the shadow distance, rising to 1 over its last fifth: along
// the view, or from the centre of the spherical shadow range.
float ShadowFade(vec3 wpos) {
    float dist = mix(shadowViewDepth, length(wpos - vezod_ShadowFadeCenterAndType.xyz), vezod_ShadowFadeCenterAndType.w);
    return clamp(dist * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
}
float LightShadow(vec3 wpos) {
    vec3 v = wpos - _LightPositionRange.xyz;
    float lit = CubeLit(v, length(v) * _LightPositionRange.w * 0.97);
    return min(1.0, mix(_LightShadowData.x, 1.0, lit) + ShadowFade(wpos));
}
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
    atten *= LightShadow(wpos);
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    fragOut0 = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "POINT_COOKIE" "SHADOWS_CUBE" "SHADOWS_CUBE_RGBA" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
                SetTexture 4 [_ShadowMapTexture] Cube 4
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
// Distances stored in eight-bit colour: the value's fractions at 1, 255,
// 255^2 and 255^3, each channel less what the next one carries.
vec4 EncodeShadowRGBA(float v) {
    vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * min(v, 0.9999));
    return e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
float DecodeShadowRGBA(vec4 e) { return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)); }
in vec3 ray;
layout(location = 0) out vec4 fragOut0;
#define POINT_LIGHT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
float shadowViewDepth = 0.0;
vec3 WorldPosition(vec2 uv) {
    float d = texture(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    shadowViewDepth = depth;
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
// The map holds the distance to the nearest caster over the range.
float CubeLit(vec3 v, float d) { return d < DecodeShadowRGBA(texture(_ShadowMapTexture, v)) ? 1.0 : 0.0; }
uniform vec4 _LightShadowData;
uniform vec4 vezod_ShadowFadeCenterAndType;
// 0 inside the shadow distance, rising to 1 over its last fifth: along
// the view, or from the centre of the spherical shadow range.
float ShadowFade(vec3 wpos) {
    float dist = mix(shadowViewDepth, length(wpos - vezod_ShadowFadeCenterAndType.xyz), vezod_ShadowFadeCenterAndType.w);
    return clamp(dist * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
}
float LightShadow(vec3 wpos) {
    vec3 v = wpos - _LightPositionRange.xyz;
    float lit = CubeLit(v, length(v) * _LightPositionRange.w * 0.97);
    return min(1.0, mix(_LightShadowData.x, 1.0, lit) + ShadowFade(wpos));
}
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
    atten *= LightShadow(wpos);
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    fragOut0 = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "POINT_COOKIE" "SHADOWS_CUBE" "SHADOWS_SOFT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
                SetTexture 4 [_ShadowMapTexture] Cube 4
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
float shadowViewDepth = 0.0;
vec3 WorldPosition(vec2 uv) {
    float d = texture(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    shadowViewDepth = depth;
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
// The map holds the distance to the nearest caster over the range.
float CubeLit(vec3 v, float d) { return d < texture(_ShadowMapTexture, v).r ? 1.0 : 0.0; }
uniform vec4 _LightShadowData;
uniform vec4 vezod_ShadowFadeCenterAndType;
// 0 inside the shadow distance, rising to 1 over its last fifth: along
// the view, or from the centre of the spherical shadow range.
float ShadowFade(vec3 wpos) {
    float dist = mix(shadowViewDepth, length(wpos - vezod_ShadowFadeCenterAndType.xyz), vezod_ShadowFadeCenterAndType.w);
    return clamp(dist * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
}
float LightShadow(vec3 wpos) {
    vec3 v = wpos - _LightPositionRange.xyz;
    float d = length(v) * _LightPositionRange.w * 0.97;
    float o = length(v) * 0.0078125;
    float lit = 0.25 * (CubeLit(v + vec3(o, o, o), d) + CubeLit(v + vec3(-o, -o, o), d) + CubeLit(v + vec3(-o, o, -o), d) +
                        CubeLit(v + vec3(o, -o, -o), d));
    return min(1.0, mix(_LightShadowData.x, 1.0, lit) + ShadowFade(wpos));
}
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
    atten *= LightShadow(wpos);
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    fragOut0 = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "POINT_COOKIE" "SHADOWS_CUBE" "SHADOWS_SOFT" "SHADOWS_CUBE_RGBA" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
                SetTexture 4 [_ShadowMapTexture] Cube 4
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
// Distances stored in eight-bit colour: the value's fractions at 1, 255,
// 255^2 and 255^3, each channel less what the next one carries.
vec4 EncodeShadowRGBA(float v) {
    vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * min(v, 0.9999));
    return e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
float DecodeShadowRGBA(vec4 e) { return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)); }
in vec3 ray;
layout(location = 0) out vec4 fragOut0;
#define POINT_LIGHT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
float shadowViewDepth = 0.0;
vec3 WorldPosition(vec2 uv) {
    float d = texture(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    shadowViewDepth = depth;
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
// The map holds the distance to the nearest caster over the range.
float CubeLit(vec3 v, float d) { return d < DecodeShadowRGBA(texture(_ShadowMapTexture, v)) ? 1.0 : 0.0; }
uniform vec4 _LightShadowData;
uniform vec4 vezod_ShadowFadeCenterAndType;
// 0 inside the shadow distance, rising to 1 over its last fifth: along
// the view, or from the centre of the spherical shadow range.
float ShadowFade(vec3 wpos) {
    float dist = mix(shadowViewDepth, length(wpos - vezod_ShadowFadeCenterAndType.xyz), vezod_ShadowFadeCenterAndType.w);
    return clamp(dist * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
}
float LightShadow(vec3 wpos) {
    vec3 v = wpos - _LightPositionRange.xyz;
    float d = length(v) * _LightPositionRange.w * 0.97;
    float o = length(v) * 0.0078125;
    float lit = 0.25 * (CubeLit(v + vec3(o, o, o), d) + CubeLit(v + vec3(-o, -o, o), d) + CubeLit(v + vec3(-o, o, -o), d) +
                        CubeLit(v + vec3(o, -o, -o), d));
    return min(1.0, mix(_LightShadowData.x, 1.0, lit) + ShadowFade(wpos));
}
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
    atten *= LightShadow(wpos);
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    fragOut0 = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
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
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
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
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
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
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    fragOut0 = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "SPOT" "SHADOWS_DEPTH" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
                SetTexture 4 [_ShadowMapTexture] 2D 4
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
float shadowViewDepth = 0.0;
vec3 WorldPosition(vec2 uv) {
    float d = texture(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    shadowViewDepth = depth;
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
uniform sampler2DShadow _ShadowMapTexture;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 vezod_ShadowFadeCenterAndType;
// 0 inside the shadow distance, rising to 1 over its last fifth: along
// the view, or from the centre of the spherical shadow range.
float ShadowFade(vec3 wpos) {
    float dist = mix(shadowViewDepth, length(wpos - vezod_ShadowFadeCenterAndType.xyz), vezod_ShadowFadeCenterAndType.w);
    return clamp(dist * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
}
float LightShadow(vec3 wpos) {
    float lit = textureProj(_ShadowMapTexture, _World2Shadow * vec4(wpos, 1.0));
    return min(1.0, mix(_LightShadowData.x, 1.0, lit) + ShadowFade(wpos));
}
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
    atten *= LightShadow(wpos);
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    fragOut0 = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_SOFT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_LightTexture0] 2D 2
                SetTexture 3 [_CameraGBufferTexture0] 2D 3
                SetTexture 4 [_ShadowMapTexture] 2D 4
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
float shadowViewDepth = 0.0;
vec3 WorldPosition(vec2 uv) {
    float d = texture(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    shadowViewDepth = depth;
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
uniform sampler2DShadow _ShadowMapTexture;
uniform mat4 _World2Shadow;
uniform vec4 _ShadowOffsets0;
uniform vec4 _ShadowOffsets1;
uniform vec4 _ShadowOffsets2;
uniform vec4 _ShadowOffsets3;
uniform vec4 _LightShadowData;
uniform vec4 vezod_ShadowFadeCenterAndType;
// 0 inside the shadow distance, rising to 1 over its last fifth: along
// the view, or from the centre of the spherical shadow range.
float ShadowFade(vec3 wpos) {
    float dist = mix(shadowViewDepth, length(wpos - vezod_ShadowFadeCenterAndType.xyz), vezod_ShadowFadeCenterAndType.w);
    return clamp(dist * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
}
float LightShadow(vec3 wpos) {
    vec4 c = _World2Shadow * vec4(wpos, 1.0);
    vec3 p = c.xyz / c.w;
    // Four taps half a texel around the point.
    float lit = 0.25 * (texture(_ShadowMapTexture, vec3(p.xy + _ShadowOffsets0.xy, p.z)) +
                        texture(_ShadowMapTexture, vec3(p.xy + _ShadowOffsets1.xy, p.z)) +
                        texture(_ShadowMapTexture, vec3(p.xy + _ShadowOffsets2.xy, p.z)) +
                        texture(_ShadowMapTexture, vec3(p.xy + _ShadowOffsets3.xy, p.z)));
    return min(1.0, mix(_LightShadowData.x, 1.0, lit) + ShadowFade(wpos));
}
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
    atten *= LightShadow(wpos);
    return _LightColor.rgb * (max(0.0, dot(n, l)) * atten);
}
uniform sampler2D _CameraGBufferTexture0;
uniform float _DstBlend;
void main() {
    vec2 uv = ScreenUV();
    vec3 c = texture(_CameraGBufferTexture0, uv).rgb * LightTerm(WorldPosition(uv), WorldNormal(uv));
    fragOut0 = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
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
        Name "FINAL"
        ZTest Always
        ZWrite Off
        Cull Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_LightBuffer] 2D 0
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
uniform sampler2D _LightBuffer;
uniform vec4 _ScreenParams;
void main() {
    vec4 c = texture2D(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy);
    if (c.r + c.g + c.b <= 0.0)
        discard;
    gl_FragColor = vec4(-log2(c.rgb), 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_LightBuffer] 2D 0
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
uniform sampler2D _LightBuffer;
uniform vec4 _ScreenParams;
void main() {
    vec4 c = texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy);
    if (c.r + c.g + c.b <= 0.0)
        discard;
    fragOut0 = vec4(-log2(c.rgb), 1.0);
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
