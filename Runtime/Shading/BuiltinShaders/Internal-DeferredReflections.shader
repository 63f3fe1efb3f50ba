// Deferred reflections. Pass 0 draws one reflection source into the
// reflections buffer: its cube map along the view ray reflected about the
// G-buffer normal, times the specular colour of G-buffer 1, weighted by how
// far inside the probe box (and its blend distance) the pixel lies. Pass 1
// adds the buffer into the light buffer (exp2(-x) to multiply for cameras
// without HDR).
// The G-buffer normal is read back as the light shader reads it.
Shader "Hidden/Internal-DeferredReflections" {
SubShader {
    Pass {
        Name "PROBE"
        Blend [_SrcBlend] [_DstBlend]
        ZWrite Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_CameraGBufferTexture1] 2D 2
                SetTexture 3 [vezod_SpecCube0] Cube 3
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
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
vec3 WorldPosition(vec2 uv) {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture2D(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
uniform sampler2D _CameraGBufferTexture1;
uniform samplerCube vezod_SpecCube0;
uniform vec4 vezod_SpecCube0_HDR;
uniform vec4 vezod_SpecCube0_BoxMin;
uniform vec4 vezod_SpecCube0_BoxMax;
uniform vec4 vezod_SpecCube1_ProbePosition;
uniform vec4 _WorldSpaceCameraPos;
void main() {
    vec2 uv = ScreenUV();
    vec3 wpos = WorldPosition(uv);
    vec3 r = reflect(normalize(wpos - _WorldSpaceCameraPos.xyz), WorldNormal(uv));
    vec3 env = textureCube(vezod_SpecCube0, r).rgb * vezod_SpecCube0_HDR.x;
    vec3 inside = min(wpos - vezod_SpecCube0_BoxMin.xyz, vezod_SpecCube0_BoxMax.xyz - wpos) / vezod_SpecCube1_ProbePosition.w;
    float weight = clamp(min(inside.x, min(inside.y, inside.z)) + 1.0, 0.0, 1.0);
    gl_FragColor = vec4(env * texture2D(_CameraGBufferTexture1, uv).rgb, weight);
}
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraNormalsTexture] 2D 1
                SetTexture 2 [_CameraGBufferTexture1] 2D 2
                SetTexture 3 [vezod_SpecCube0] Cube 3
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
vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
vec3 WorldPosition(vec2 uv) {
    float d = texture(_CameraDepthTexture, uv).r;
    float depth = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
    return (_CameraToWorld * vec4(ray * (depth / ray.z), 1.0)).xyz;
}
vec3 WorldNormal(vec2 uv) { return normalize(texture(_CameraNormalsTexture, uv).xyz * (1023.0 / 511.0) - (512.0 / 511.0)); }
uniform sampler2D _CameraGBufferTexture1;
uniform samplerCube vezod_SpecCube0;
uniform vec4 vezod_SpecCube0_HDR;
uniform vec4 vezod_SpecCube0_BoxMin;
uniform vec4 vezod_SpecCube0_BoxMax;
uniform vec4 vezod_SpecCube1_ProbePosition;
uniform vec4 _WorldSpaceCameraPos;
void main() {
    vec2 uv = ScreenUV();
    vec3 wpos = WorldPosition(uv);
    vec3 r = reflect(normalize(wpos - _WorldSpaceCameraPos.xyz), WorldNormal(uv));
    vec3 env = texture(vezod_SpecCube0, r).rgb * vezod_SpecCube0_HDR.x;
    vec3 inside = min(wpos - vezod_SpecCube0_BoxMin.xyz, vezod_SpecCube0_BoxMax.xyz - wpos) / vezod_SpecCube1_ProbePosition.w;
    float weight = clamp(min(inside.x, min(inside.y, inside.z)) + 1.0, 0.0, 1.0);
    fragOut0 = vec4(env * texture(_CameraGBufferTexture1, uv).rgb, weight);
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
        Name "ADD"
        Blend [_SrcBlend] [_DstBlend]
        ZTest Always
        ZWrite Off
        Cull Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraReflectionsTexture] 2D 0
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
uniform sampler2D _CameraReflectionsTexture;
uniform vec4 _ScreenParams;
uniform float _DstBlend;
void main() {
    vec3 c = texture2D(_CameraReflectionsTexture, gl_FragCoord.xy / _ScreenParams.xy).rgb;
    gl_FragColor = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                SetTexture 0 [_CameraReflectionsTexture] 2D 0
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
uniform sampler2D _CameraReflectionsTexture;
uniform vec4 _ScreenParams;
uniform float _DstBlend;
void main() {
    vec3 c = texture(_CameraReflectionsTexture, gl_FragCoord.xy / _ScreenParams.xy).rgb;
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
}
Fallback Off
}
