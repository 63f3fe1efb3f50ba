// The camera's depth-normals texture from the deferred buffers: the view
// normal (stereographic, scaled by 1 / 1.7777) in red and green and the linear
// depth from 0 at the camera to 1 at the far plane in two bytes of blue and
// alpha, as the depth-normals replacement shader writes them.
Shader "Hidden/Internal-CombineDepthNormals" {
SubShader {
    Pass {
        ZTest Always
        ZWrite Off
        Cull Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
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
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _WorldToCamera;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
vec3 WorldPosition(vec2 uv) {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0); }
void main() {
    vec2 uv = ScreenUV();
    float d = texture2D(_CameraDepthTexture, uv).r;
    if (d >= 1.0)
        discard;
    float depth = 1.0 / (_ZBufferParams.x * d + _ZBufferParams.y);
    vec3 n = normalize((_WorldToCamera * vec4(WorldNormal(uv), 0.0)).xyz);
    n.z = -n.z;
    vec2 e = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    vec2 dd = fract(vec2(1.0, 255.0) * depth);
    dd.x -= dd.y / 255.0;
    gl_FragColor = vec4(e, dd);
}
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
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
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _WorldToCamera;
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
vec3 WorldPosition(vec2 uv) {
    float d = texture(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0); }
void main() {
    vec2 uv = ScreenUV();
    float d = texture(_CameraDepthTexture, uv).r;
    if (d >= 1.0)
        discard;
    float depth = 1.0 / (_ZBufferParams.x * d + _ZBufferParams.y);
    vec3 n = normalize((_WorldToCamera * vec4(WorldNormal(uv), 0.0)).xyz);
    n.z = -n.z;
    vec2 e = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    vec2 dd = fract(vec2(1.0, 255.0) * depth);
    dd.x -= dd.y / 255.0;
    fragOut0 = vec4(e, dd);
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
