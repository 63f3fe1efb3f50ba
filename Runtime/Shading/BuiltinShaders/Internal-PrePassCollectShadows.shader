// Collects a directional light's cascaded shadow map into a screen-space
// mask: each pixel's position comes from the camera's depth along the ray to
// the far plane (the quad's normals), its cascade from its view depth, and
// the red channel gets 1 where lit, 1 - strength in shadow, faded out towards
// the shadow distance. The second subshader filters 5 x 5 taps for soft
// shadows.
Shader "Hidden/Internal-PrePassCollectShadows" {
SubShader {
    Pass {
        ZWrite Off ZTest Always Cull Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_ShadowMapTexture] 2D 1
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 ray;
#ifdef VERTEX
void main() {
    uv = gl_MultiTexCoord0.xy;
    ray = gl_Normal;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
#endif
#ifdef FRAGMENT
#define TEX texture2D
#define SHADOW(s, c) shadow2D(s, c).r
#define OUT gl_FragColor
uniform sampler2D _CameraDepthTexture;
uniform sampler2DShadow _ShadowMapTexture;
uniform vec4 _ZBufferParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 _LightSplitsNear;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
uniform vec4 _ShadowOffsets1;
void main() {
    float depth = TEX(_CameraDepthTexture, uv).r;
    float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
    vec3 viewPos = ray * linear01;
    vec4 world = _CameraToWorld * vec4(viewPos, 1.0);
    float z = viewPos.z;
    vec4 near = vec4(greaterThanEqual(vec4(z), _LightSplitsNear));
    vec4 far = vec4(lessThan(vec4(z), _LightSplitsFar));
    vec4 weights = near * far;
    vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y + (_World2Shadow2 * world) * weights.z +
                 (_World2Shadow3 * world) * weights.w;
    float lit = SHADOW(_ShadowMapTexture, coord.xyz);
    float shadow = mix(_LightShadowData.x, 1.0, lit);
    float fade = clamp(z * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
    OUT = vec4(min(1.0, shadow + fade));
}
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_ShadowMapTexture] 2D 1
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 ray;
void main() {
    uv = in_TEXCOORD0;
    ray = in_NORMAL0;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
#define TEX texture
#define SHADOW(s, c) texture(s, c)
#define OUT color
in vec2 uv;
in vec3 ray;
out vec4 color;
uniform sampler2D _CameraDepthTexture;
uniform sampler2DShadow _ShadowMapTexture;
uniform vec4 _ZBufferParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 _LightSplitsNear;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
uniform vec4 _ShadowOffsets1;
void main() {
    float depth = TEX(_CameraDepthTexture, uv).r;
    float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
    vec3 viewPos = ray * linear01;
    vec4 world = _CameraToWorld * vec4(viewPos, 1.0);
    float z = viewPos.z;
    vec4 near = vec4(greaterThanEqual(vec4(z), _LightSplitsNear));
    vec4 far = vec4(lessThan(vec4(z), _LightSplitsFar));
    vec4 weights = near * far;
    vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y + (_World2Shadow2 * world) * weights.z +
                 (_World2Shadow3 * world) * weights.w;
    float lit = SHADOW(_ShadowMapTexture, coord.xyz);
    float shadow = mix(_LightShadowData.x, 1.0, lit);
    float fade = clamp(z * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
    OUT = vec4(min(1.0, shadow + fade));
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
SubShader {
    Tags { "ShadowmapFilter" = "PCF_5x5" }
    Pass {
        ZWrite Off ZTest Always Cull Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_ShadowMapTexture] 2D 1
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 ray;
#ifdef VERTEX
void main() {
    uv = gl_MultiTexCoord0.xy;
    ray = gl_Normal;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
#endif
#ifdef FRAGMENT
#define TEX texture2D
#define SHADOW(s, c) shadow2D(s, c).r
#define OUT gl_FragColor
uniform sampler2D _CameraDepthTexture;
uniform sampler2DShadow _ShadowMapTexture;
uniform vec4 _ZBufferParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 _LightSplitsNear;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
uniform vec4 _ShadowOffsets1;
void main() {
    float depth = TEX(_CameraDepthTexture, uv).r;
    float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
    vec3 viewPos = ray * linear01;
    vec4 world = _CameraToWorld * vec4(viewPos, 1.0);
    float z = viewPos.z;
    vec4 near = vec4(greaterThanEqual(vec4(z), _LightSplitsNear));
    vec4 far = vec4(lessThan(vec4(z), _LightSplitsFar));
    vec4 weights = near * far;
    vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y + (_World2Shadow2 * world) * weights.z +
                 (_World2Shadow3 * world) * weights.w;
    vec2 texel = 2.0 * abs(_ShadowOffsets1.xy);
    // Each tap compares the depth the receiver's own plane has under it (its
    // slope in the map from the screen derivatives), less one texel of that
    // slope for the filtered compare, so a sloped receiver does not shadow
    // itself across the kernel; at silhouettes the correction stays bounded.
    vec3 du = dFdx(coord.xyz);
    vec3 dv = dFdy(coord.xyz);
    float det = du.x * dv.y - du.y * dv.x;
    vec2 slope = abs(det) > 1e-20 ? vec2(dv.y * du.z - du.y * dv.z, du.x * dv.z - dv.x * du.z) / det : vec2(0.0);
    float lit = 0.0;
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x)
        {
            vec2 offset = vec2(float(x), float(y)) * texel;
            float correction = clamp(dot(offset, slope) - dot(texel, abs(slope)), -0.02, 0.02);
            lit += SHADOW(_ShadowMapTexture, vec3(coord.xy + offset, coord.z + correction));
        }
    lit /= 25.0;
    float shadow = mix(_LightShadowData.x, 1.0, lit);
    float fade = clamp(z * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
    OUT = vec4(min(1.0, shadow + fade));
}
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_ShadowMapTexture] 2D 1
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 ray;
void main() {
    uv = in_TEXCOORD0;
    ray = in_NORMAL0;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
#define TEX texture
#define SHADOW(s, c) texture(s, c)
#define OUT color
in vec2 uv;
in vec3 ray;
out vec4 color;
uniform sampler2D _CameraDepthTexture;
uniform sampler2DShadow _ShadowMapTexture;
uniform vec4 _ZBufferParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 _LightSplitsNear;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
uniform vec4 _ShadowOffsets1;
void main() {
    float depth = TEX(_CameraDepthTexture, uv).r;
    float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
    vec3 viewPos = ray * linear01;
    vec4 world = _CameraToWorld * vec4(viewPos, 1.0);
    float z = viewPos.z;
    vec4 near = vec4(greaterThanEqual(vec4(z), _LightSplitsNear));
    vec4 far = vec4(lessThan(vec4(z), _LightSplitsFar));
    vec4 weights = near * far;
    vec4 coord = (_World2Shadow * world) * weights.x + (_World2Shadow1 * world) * weights.y + (_World2Shadow2 * world) * weights.z +
                 (_World2Shadow3 * world) * weights.w;
    vec2 texel = 2.0 * abs(_ShadowOffsets1.xy);
    // Each tap compares the depth the receiver's own plane has under it (its
    // slope in the map from the screen derivatives), less one texel of that
    // slope for the filtered compare, so a sloped receiver does not shadow
    // itself across the kernel; at silhouettes the correction stays bounded.
    vec3 du = dFdx(coord.xyz);
    vec3 dv = dFdy(coord.xyz);
    float det = du.x * dv.y - du.y * dv.x;
    vec2 slope = abs(det) > 1e-20 ? vec2(dv.y * du.z - du.y * dv.z, du.x * dv.z - dv.x * du.z) / det : vec2(0.0);
    float lit = 0.0;
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x)
        {
            vec2 offset = vec2(float(x), float(y)) * texel;
            float correction = clamp(dot(offset, slope) - dot(texel, abs(slope)), -0.02, 0.02);
            lit += SHADOW(_ShadowMapTexture, vec3(coord.xy + offset, coord.z + correction));
        }
    lit /= 25.0;
    float shadow = mix(_LightShadowData.x, 1.0, lit);
    float fade = clamp(z * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
    OUT = vec4(min(1.0, shadow + fade));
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
