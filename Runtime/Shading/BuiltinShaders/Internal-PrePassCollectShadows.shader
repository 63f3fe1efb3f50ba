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
// The view-space position that the camera's depth gives along a ray.
vec3 ViewPosition(vec2 at, vec3 towards) {
    float depth = TEX(_CameraDepthTexture, at).r;
    return towards / (_ZBufferParams.x * depth + _ZBufferParams.y);
}
void main() {
    vec3 viewPos = ViewPosition(uv, ray);
    float z = viewPos.z;
    vec4 near = vec4(greaterThanEqual(vec4(z), _LightSplitsNear));
    vec4 far = vec4(lessThan(vec4(z), _LightSplitsFar));
    vec4 weights = near * far;
    mat4 toShadow = _World2Shadow * weights.x + _World2Shadow1 * weights.y + _World2Shadow2 * weights.z + _World2Shadow3 * weights.w;
    mat4 viewToShadow = toShadow * _CameraToWorld;
    vec3 coord = (viewToShadow * vec4(viewPos, 1.0)).xyz;
    vec2 texel = 2.0 * abs(_ShadowOffsets1.xy);
    // Each tap compares the depth that the receiver's own plane has under it,
    // less one texel of the plane's slope for the filtered compare, so a lit
    // slope does not shadow itself across the kernel. The plane comes from the
    // neighbouring pixels' depths: along each screen axis the step to the
    // neighbour nearer in depth, so that a pixel at a silhouette takes the
    // slope of its own surface rather than the jump to the one behind it.
    vec2 stepX = dFdx(uv);
    vec2 stepY = dFdy(uv);
    vec3 rayX = dFdx(ray);
    vec3 rayY = dFdy(ray);
    vec3 right = ViewPosition(uv + stepX, ray + rayX);
    vec3 left = ViewPosition(uv - stepX, ray - rayX);
    vec3 above = ViewPosition(uv + stepY, ray + rayY);
    vec3 below = ViewPosition(uv - stepY, ray - rayY);
    vec3 du = mat3(viewToShadow) * (abs(right.z - z) < abs(z - left.z) ? right - viewPos : viewPos - left);
    vec3 dv = mat3(viewToShadow) * (abs(above.z - z) < abs(z - below.z) ? above - viewPos : viewPos - below);
    float det = du.x * dv.y - du.y * dv.x;
    vec2 slope = abs(det) > 1e-20 ? vec2(dv.y * du.z - du.y * dv.z, du.x * dv.z - dv.x * du.z) / det : vec2(0.0);
    // No plane steeper than a receiver at 85 degrees to the light (tan 85 =
    // 11.4), in the map's own units: depth per unit of x and of y.
    vec3 rowX = vec3(toShadow[0][0], toShadow[1][0], toShadow[2][0]);
    vec3 rowY = vec3(toShadow[0][1], toShadow[1][1], toShadow[2][1]);
    vec3 rowZ = vec3(toShadow[0][2], toShadow[1][2], toShadow[2][2]);
    vec2 steepest = 11.4 * length(rowZ) / max(vec2(length(rowX), length(rowY)), vec2(1e-20));
    slope = clamp(slope, -steepest, steepest);
    float lit = 0.0;
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x)
        {
            vec2 offset = vec2(float(x), float(y)) * texel;
            float correction = dot(offset, slope) - dot(texel, abs(slope));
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
// The view-space position that the camera's depth gives along a ray.
vec3 ViewPosition(vec2 at, vec3 towards) {
    float depth = TEX(_CameraDepthTexture, at).r;
    return towards / (_ZBufferParams.x * depth + _ZBufferParams.y);
}
void main() {
    vec3 viewPos = ViewPosition(uv, ray);
    float z = viewPos.z;
    vec4 near = vec4(greaterThanEqual(vec4(z), _LightSplitsNear));
    vec4 far = vec4(lessThan(vec4(z), _LightSplitsFar));
    vec4 weights = near * far;
    mat4 toShadow = _World2Shadow * weights.x + _World2Shadow1 * weights.y + _World2Shadow2 * weights.z + _World2Shadow3 * weights.w;
    mat4 viewToShadow = toShadow * _CameraToWorld;
    vec3 coord = (viewToShadow * vec4(viewPos, 1.0)).xyz;
    vec2 texel = 2.0 * abs(_ShadowOffsets1.xy);
    // Each tap compares the depth that the receiver's own plane has under it,
    // less one texel of the plane's slope for the filtered compare, so a lit
    // slope does not shadow itself across the kernel. The plane comes from the
    // neighbouring pixels' depths: along each screen axis the step to the
    // neighbour nearer in depth, so that a pixel at a silhouette takes the
    // slope of its own surface rather than the jump to the one behind it.
    vec2 stepX = dFdx(uv);
    vec2 stepY = dFdy(uv);
    vec3 rayX = dFdx(ray);
    vec3 rayY = dFdy(ray);
    vec3 right = ViewPosition(uv + stepX, ray + rayX);
    vec3 left = ViewPosition(uv - stepX, ray - rayX);
    vec3 above = ViewPosition(uv + stepY, ray + rayY);
    vec3 below = ViewPosition(uv - stepY, ray - rayY);
    vec3 du = mat3(viewToShadow) * (abs(right.z - z) < abs(z - left.z) ? right - viewPos : viewPos - left);
    vec3 dv = mat3(viewToShadow) * (abs(above.z - z) < abs(z - below.z) ? above - viewPos : viewPos - below);
    float det = du.x * dv.y - du.y * dv.x;
    vec2 slope = abs(det) > 1e-20 ? vec2(dv.y * du.z - du.y * dv.z, du.x * dv.z - dv.x * du.z) / det : vec2(0.0);
    // No plane steeper than a receiver at 85 degrees to the light (tan 85 =
    // 11.4), in the map's own units: depth per unit of x and of y.
    vec3 rowX = vec3(toShadow[0][0], toShadow[1][0], toShadow[2][0]);
    vec3 rowY = vec3(toShadow[0][1], toShadow[1][1], toShadow[2][1]);
    vec3 rowZ = vec3(toShadow[0][2], toShadow[1][2], toShadow[2][2]);
    vec2 steepest = 11.4 * length(rowZ) / max(vec2(length(rowX), length(rowY)), vec2(1e-20));
    slope = clamp(slope, -steepest, steepest);
    float lit = 0.0;
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x)
        {
            vec2 offset = vec2(float(x), float(y)) * texel;
            float correction = dot(offset, slope) - dot(texel, abs(slope));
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
