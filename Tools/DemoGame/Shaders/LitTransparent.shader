// The demo's transparent lit shader: the lit shader's passes blended by the
// texture's and the tint's alpha, drawn after the opaque queue without depth
// writes.
// With the scene's fog ("FOG_LINEAR", "FOG_EXP", "FOG_EXP2") the base and
// vertex-lit passes blend towards the fog colour by the fog factor at the
// pixel's depth along the view and the additive pass fades by it.
Shader "Demo/LitTransparent" {
Properties {
    _Color ("Tint", Color) = (1, 1, 1, 1)
    _MainTex ("Texture", 2D) = "white" {}
}
SubShader {
    Tags { "Queue" = "Transparent" "RenderType" = "Transparent" }
    Pass {
        Name "FORWARD"
        Tags { "LightMode" = "ForwardBase" }
        Blend SrcAlpha OneMinusSrcAlpha
        ZWrite Off
        Cull Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 worldNormal;
varying vec3 worldPos;
#ifdef VERTEX
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    worldPos = (_Object2World * gl_Vertex).xyz;
    worldNormal = normalize((_Object2World * vec4(gl_Normal, 0.0)).xyz);
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
#endif
#ifdef FRAGMENT
#define TEX texture2D
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 vezod_SHAr;
uniform vec4 vezod_SHAg;
uniform vec4 vezod_SHAb;
uniform vec4 vezod_SHBr;
uniform vec4 vezod_SHBg;
uniform vec4 vezod_SHBb;
uniform vec4 vezod_SHC;
vec3 ShadeSH9(vec4 n) {
    vec3 l1 = vec3(dot(vezod_SHAr, n), dot(vezod_SHAg, n), dot(vezod_SHAb, n));
    vec4 v = n.xyzz * n.yzzx;
    vec3 l2 = vec3(dot(vezod_SHBr, v), dot(vezod_SHBg, v), dot(vezod_SHBb, v));
    return l1 + l2 + vezod_SHC.rgb * (n.x * n.x - n.y * n.y);
}
vec4 Shade(vec2 uv, vec3 worldNormal) {
    vec3 n = normalize(worldNormal);
    vec4 albedo = TEX(_MainTex, uv) * _Color;
    float ndotl = max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
    vec3 lit = albedo.rgb * (_LightColor0.rgb * ndotl + max(vec3(0.0), ShadeSH9(vec4(n, 1.0))));
    return vec4(lit, albedo.a);
}
void main() { gl_FragColor = Shade(uv, worldNormal); }
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "FOG_LINEAR" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 worldNormal;
varying vec3 worldPos;
#ifdef VERTEX
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    worldPos = (_Object2World * gl_Vertex).xyz;
    worldNormal = normalize((_Object2World * vec4(gl_Normal, 0.0)).xyz);
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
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
#define TEX texture2D
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 vezod_SHAr;
uniform vec4 vezod_SHAg;
uniform vec4 vezod_SHAb;
uniform vec4 vezod_SHBr;
uniform vec4 vezod_SHBg;
uniform vec4 vezod_SHBb;
uniform vec4 vezod_SHC;
vec3 ShadeSH9(vec4 n) {
    vec3 l1 = vec3(dot(vezod_SHAr, n), dot(vezod_SHAg, n), dot(vezod_SHAb, n));
    vec4 v = n.xyzz * n.yzzx;
    vec3 l2 = vec3(dot(vezod_SHBr, v), dot(vezod_SHBg, v), dot(vezod_SHBb, v));
    return l1 + l2 + vezod_SHC.rgb * (n.x * n.x - n.y * n.y);
}
vec4 Shade(vec2 uv, vec3 worldNormal) {
    vec3 n = normalize(worldNormal);
    vec4 albedo = TEX(_MainTex, uv) * _Color;
    float ndotl = max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
    vec3 lit = albedo.rgb * (_LightColor0.rgb * ndotl + max(vec3(0.0), ShadeSH9(vec4(n, 1.0))));
    return vec4(lit, albedo.a);
}
void main() { gl_FragColor = FogBlend(Shade(uv, worldNormal)); }
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "FOG_EXP" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 worldNormal;
varying vec3 worldPos;
#ifdef VERTEX
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    worldPos = (_Object2World * gl_Vertex).xyz;
    worldNormal = normalize((_Object2World * vec4(gl_Normal, 0.0)).xyz);
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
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
#define TEX texture2D
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 vezod_SHAr;
uniform vec4 vezod_SHAg;
uniform vec4 vezod_SHAb;
uniform vec4 vezod_SHBr;
uniform vec4 vezod_SHBg;
uniform vec4 vezod_SHBb;
uniform vec4 vezod_SHC;
vec3 ShadeSH9(vec4 n) {
    vec3 l1 = vec3(dot(vezod_SHAr, n), dot(vezod_SHAg, n), dot(vezod_SHAb, n));
    vec4 v = n.xyzz * n.yzzx;
    vec3 l2 = vec3(dot(vezod_SHBr, v), dot(vezod_SHBg, v), dot(vezod_SHBb, v));
    return l1 + l2 + vezod_SHC.rgb * (n.x * n.x - n.y * n.y);
}
vec4 Shade(vec2 uv, vec3 worldNormal) {
    vec3 n = normalize(worldNormal);
    vec4 albedo = TEX(_MainTex, uv) * _Color;
    float ndotl = max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
    vec3 lit = albedo.rgb * (_LightColor0.rgb * ndotl + max(vec3(0.0), ShadeSH9(vec4(n, 1.0))));
    return vec4(lit, albedo.a);
}
void main() { gl_FragColor = FogBlend(Shade(uv, worldNormal)); }
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "FOG_EXP2" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 worldNormal;
varying vec3 worldPos;
#ifdef VERTEX
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    worldPos = (_Object2World * gl_Vertex).xyz;
    worldNormal = normalize((_Object2World * vec4(gl_Normal, 0.0)).xyz);
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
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
#define TEX texture2D
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 vezod_SHAr;
uniform vec4 vezod_SHAg;
uniform vec4 vezod_SHAb;
uniform vec4 vezod_SHBr;
uniform vec4 vezod_SHBg;
uniform vec4 vezod_SHBb;
uniform vec4 vezod_SHC;
vec3 ShadeSH9(vec4 n) {
    vec3 l1 = vec3(dot(vezod_SHAr, n), dot(vezod_SHAg, n), dot(vezod_SHAb, n));
    vec4 v = n.xyzz * n.yzzx;
    vec3 l2 = vec3(dot(vezod_SHBr, v), dot(vezod_SHBg, v), dot(vezod_SHBb, v));
    return l1 + l2 + vezod_SHC.rgb * (n.x * n.x - n.y * n.y);
}
vec4 Shade(vec2 uv, vec3 worldNormal) {
    vec3 n = normalize(worldNormal);
    vec4 albedo = TEX(_MainTex, uv) * _Color;
    float ndotl = max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
    vec3 lit = albedo.rgb * (_LightColor0.rgb * ndotl + max(vec3(0.0), ShadeSH9(vec4(n, 1.0))));
    return vec4(lit, albedo.a);
}
void main() { gl_FragColor = FogBlend(Shade(uv, worldNormal)); }
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 worldNormal;
out vec3 worldPos;
void main() {
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    worldPos = (_Object2World * in_POSITION0).xyz;
    worldNormal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
#define TEX texture
in vec2 uv;
in vec3 worldNormal;
in vec3 worldPos;
out vec4 color;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 vezod_SHAr;
uniform vec4 vezod_SHAg;
uniform vec4 vezod_SHAb;
uniform vec4 vezod_SHBr;
uniform vec4 vezod_SHBg;
uniform vec4 vezod_SHBb;
uniform vec4 vezod_SHC;
vec3 ShadeSH9(vec4 n) {
    vec3 l1 = vec3(dot(vezod_SHAr, n), dot(vezod_SHAg, n), dot(vezod_SHAb, n));
    vec4 v = n.xyzz * n.yzzx;
    vec3 l2 = vec3(dot(vezod_SHBr, v), dot(vezod_SHBg, v), dot(vezod_SHBb, v));
    return l1 + l2 + vezod_SHC.rgb * (n.x * n.x - n.y * n.y);
}
vec4 Shade(vec2 uv, vec3 worldNormal) {
    vec3 n = normalize(worldNormal);
    vec4 albedo = TEX(_MainTex, uv) * _Color;
    float ndotl = max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
    vec3 lit = albedo.rgb * (_LightColor0.rgb * ndotl + max(vec3(0.0), ShadeSH9(vec4(n, 1.0))));
    return vec4(lit, albedo.a);
}
void main() { color = Shade(uv, worldNormal); }
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "FOG_LINEAR" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 worldNormal;
out vec3 worldPos;
void main() {
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    worldPos = (_Object2World * in_POSITION0).xyz;
    worldNormal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);
    gl_Position = glstate_matrix_mvp * in_POSITION0;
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
#define TEX texture
in vec2 uv;
in vec3 worldNormal;
in vec3 worldPos;
out vec4 color;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 vezod_SHAr;
uniform vec4 vezod_SHAg;
uniform vec4 vezod_SHAb;
uniform vec4 vezod_SHBr;
uniform vec4 vezod_SHBg;
uniform vec4 vezod_SHBb;
uniform vec4 vezod_SHC;
vec3 ShadeSH9(vec4 n) {
    vec3 l1 = vec3(dot(vezod_SHAr, n), dot(vezod_SHAg, n), dot(vezod_SHAb, n));
    vec4 v = n.xyzz * n.yzzx;
    vec3 l2 = vec3(dot(vezod_SHBr, v), dot(vezod_SHBg, v), dot(vezod_SHBb, v));
    return l1 + l2 + vezod_SHC.rgb * (n.x * n.x - n.y * n.y);
}
vec4 Shade(vec2 uv, vec3 worldNormal) {
    vec3 n = normalize(worldNormal);
    vec4 albedo = TEX(_MainTex, uv) * _Color;
    float ndotl = max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
    vec3 lit = albedo.rgb * (_LightColor0.rgb * ndotl + max(vec3(0.0), ShadeSH9(vec4(n, 1.0))));
    return vec4(lit, albedo.a);
}
void main() { color = FogBlend(Shade(uv, worldNormal)); }
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "FOG_EXP" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 worldNormal;
out vec3 worldPos;
void main() {
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    worldPos = (_Object2World * in_POSITION0).xyz;
    worldNormal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);
    gl_Position = glstate_matrix_mvp * in_POSITION0;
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
#define TEX texture
in vec2 uv;
in vec3 worldNormal;
in vec3 worldPos;
out vec4 color;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 vezod_SHAr;
uniform vec4 vezod_SHAg;
uniform vec4 vezod_SHAb;
uniform vec4 vezod_SHBr;
uniform vec4 vezod_SHBg;
uniform vec4 vezod_SHBb;
uniform vec4 vezod_SHC;
vec3 ShadeSH9(vec4 n) {
    vec3 l1 = vec3(dot(vezod_SHAr, n), dot(vezod_SHAg, n), dot(vezod_SHAb, n));
    vec4 v = n.xyzz * n.yzzx;
    vec3 l2 = vec3(dot(vezod_SHBr, v), dot(vezod_SHBg, v), dot(vezod_SHBb, v));
    return l1 + l2 + vezod_SHC.rgb * (n.x * n.x - n.y * n.y);
}
vec4 Shade(vec2 uv, vec3 worldNormal) {
    vec3 n = normalize(worldNormal);
    vec4 albedo = TEX(_MainTex, uv) * _Color;
    float ndotl = max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
    vec3 lit = albedo.rgb * (_LightColor0.rgb * ndotl + max(vec3(0.0), ShadeSH9(vec4(n, 1.0))));
    return vec4(lit, albedo.a);
}
void main() { color = FogBlend(Shade(uv, worldNormal)); }
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "FOG_EXP2" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 worldNormal;
out vec3 worldPos;
void main() {
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    worldPos = (_Object2World * in_POSITION0).xyz;
    worldNormal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);
    gl_Position = glstate_matrix_mvp * in_POSITION0;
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
#define TEX texture
in vec2 uv;
in vec3 worldNormal;
in vec3 worldPos;
out vec4 color;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 vezod_SHAr;
uniform vec4 vezod_SHAg;
uniform vec4 vezod_SHAb;
uniform vec4 vezod_SHBr;
uniform vec4 vezod_SHBg;
uniform vec4 vezod_SHBb;
uniform vec4 vezod_SHC;
vec3 ShadeSH9(vec4 n) {
    vec3 l1 = vec3(dot(vezod_SHAr, n), dot(vezod_SHAg, n), dot(vezod_SHAb, n));
    vec4 v = n.xyzz * n.yzzx;
    vec3 l2 = vec3(dot(vezod_SHBr, v), dot(vezod_SHBg, v), dot(vezod_SHBb, v));
    return l1 + l2 + vezod_SHC.rgb * (n.x * n.x - n.y * n.y);
}
vec4 Shade(vec2 uv, vec3 worldNormal) {
    vec3 n = normalize(worldNormal);
    vec4 albedo = TEX(_MainTex, uv) * _Color;
    float ndotl = max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
    vec3 lit = albedo.rgb * (_LightColor0.rgb * ndotl + max(vec3(0.0), ShadeSH9(vec4(n, 1.0))));
    return vec4(lit, albedo.a);
}
void main() { color = FogBlend(Shade(uv, worldNormal)); }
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
        Name "FORWARD_DELTA"
        Tags { "LightMode" = "ForwardAdd" }
        Blend SrcAlpha One
        ZWrite Off
        Cull Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 worldNormal;
varying vec3 worldPos;
#ifdef VERTEX
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    worldPos = (_Object2World * gl_Vertex).xyz;
    worldNormal = normalize((_Object2World * vec4(gl_Normal, 0.0)).xyz);
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
#endif
#ifdef FRAGMENT
#define TEX texture2D
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform mat4 _LightMatrix0;
vec4 Shade(vec2 uv, vec3 worldNormal, vec3 worldPos) {
    vec3 n = normalize(worldNormal);
    vec4 albedo = TEX(_MainTex, uv) * _Color;
    vec3 toLight = _WorldSpaceLightPos0.xyz - worldPos * _WorldSpaceLightPos0.w;
    float atten = 1.0;
    if (_WorldSpaceLightPos0.w > 0.0) {
        vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
        float q = dot(lightCoord, lightCoord);
        atten = max(0.0, 1.0 - q) / (1.0 + 25.0 * q);
    }
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { gl_FragColor = Shade(uv, worldNormal, worldPos); }
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "FOG_LINEAR" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 worldNormal;
varying vec3 worldPos;
#ifdef VERTEX
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    worldPos = (_Object2World * gl_Vertex).xyz;
    worldNormal = normalize((_Object2World * vec4(gl_Normal, 0.0)).xyz);
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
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
vec4 FogFade(vec4 c) { return vec4(c.rgb * FogFactor(), c.a); }
#define TEX texture2D
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform mat4 _LightMatrix0;
vec4 Shade(vec2 uv, vec3 worldNormal, vec3 worldPos) {
    vec3 n = normalize(worldNormal);
    vec4 albedo = TEX(_MainTex, uv) * _Color;
    vec3 toLight = _WorldSpaceLightPos0.xyz - worldPos * _WorldSpaceLightPos0.w;
    float atten = 1.0;
    if (_WorldSpaceLightPos0.w > 0.0) {
        vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
        float q = dot(lightCoord, lightCoord);
        atten = max(0.0, 1.0 - q) / (1.0 + 25.0 * q);
    }
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { gl_FragColor = FogFade(Shade(uv, worldNormal, worldPos)); }
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "FOG_EXP" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 worldNormal;
varying vec3 worldPos;
#ifdef VERTEX
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    worldPos = (_Object2World * gl_Vertex).xyz;
    worldNormal = normalize((_Object2World * vec4(gl_Normal, 0.0)).xyz);
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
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
vec4 FogFade(vec4 c) { return vec4(c.rgb * FogFactor(), c.a); }
#define TEX texture2D
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform mat4 _LightMatrix0;
vec4 Shade(vec2 uv, vec3 worldNormal, vec3 worldPos) {
    vec3 n = normalize(worldNormal);
    vec4 albedo = TEX(_MainTex, uv) * _Color;
    vec3 toLight = _WorldSpaceLightPos0.xyz - worldPos * _WorldSpaceLightPos0.w;
    float atten = 1.0;
    if (_WorldSpaceLightPos0.w > 0.0) {
        vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
        float q = dot(lightCoord, lightCoord);
        atten = max(0.0, 1.0 - q) / (1.0 + 25.0 * q);
    }
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { gl_FragColor = FogFade(Shade(uv, worldNormal, worldPos)); }
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "FOG_EXP2" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 worldNormal;
varying vec3 worldPos;
#ifdef VERTEX
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    worldPos = (_Object2World * gl_Vertex).xyz;
    worldNormal = normalize((_Object2World * vec4(gl_Normal, 0.0)).xyz);
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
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
vec4 FogFade(vec4 c) { return vec4(c.rgb * FogFactor(), c.a); }
#define TEX texture2D
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform mat4 _LightMatrix0;
vec4 Shade(vec2 uv, vec3 worldNormal, vec3 worldPos) {
    vec3 n = normalize(worldNormal);
    vec4 albedo = TEX(_MainTex, uv) * _Color;
    vec3 toLight = _WorldSpaceLightPos0.xyz - worldPos * _WorldSpaceLightPos0.w;
    float atten = 1.0;
    if (_WorldSpaceLightPos0.w > 0.0) {
        vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
        float q = dot(lightCoord, lightCoord);
        atten = max(0.0, 1.0 - q) / (1.0 + 25.0 * q);
    }
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { gl_FragColor = FogFade(Shade(uv, worldNormal, worldPos)); }
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 worldNormal;
out vec3 worldPos;
void main() {
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    worldPos = (_Object2World * in_POSITION0).xyz;
    worldNormal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
#define TEX texture
in vec2 uv;
in vec3 worldNormal;
in vec3 worldPos;
out vec4 color;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform mat4 _LightMatrix0;
vec4 Shade(vec2 uv, vec3 worldNormal, vec3 worldPos) {
    vec3 n = normalize(worldNormal);
    vec4 albedo = TEX(_MainTex, uv) * _Color;
    vec3 toLight = _WorldSpaceLightPos0.xyz - worldPos * _WorldSpaceLightPos0.w;
    float atten = 1.0;
    if (_WorldSpaceLightPos0.w > 0.0) {
        vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
        float q = dot(lightCoord, lightCoord);
        atten = max(0.0, 1.0 - q) / (1.0 + 25.0 * q);
    }
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { color = Shade(uv, worldNormal, worldPos); }
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "FOG_LINEAR" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 worldNormal;
out vec3 worldPos;
void main() {
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    worldPos = (_Object2World * in_POSITION0).xyz;
    worldNormal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);
    gl_Position = glstate_matrix_mvp * in_POSITION0;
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
vec4 FogFade(vec4 c) { return vec4(c.rgb * FogFactor(), c.a); }
#define TEX texture
in vec2 uv;
in vec3 worldNormal;
in vec3 worldPos;
out vec4 color;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform mat4 _LightMatrix0;
vec4 Shade(vec2 uv, vec3 worldNormal, vec3 worldPos) {
    vec3 n = normalize(worldNormal);
    vec4 albedo = TEX(_MainTex, uv) * _Color;
    vec3 toLight = _WorldSpaceLightPos0.xyz - worldPos * _WorldSpaceLightPos0.w;
    float atten = 1.0;
    if (_WorldSpaceLightPos0.w > 0.0) {
        vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
        float q = dot(lightCoord, lightCoord);
        atten = max(0.0, 1.0 - q) / (1.0 + 25.0 * q);
    }
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { color = FogFade(Shade(uv, worldNormal, worldPos)); }
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "FOG_EXP" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 worldNormal;
out vec3 worldPos;
void main() {
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    worldPos = (_Object2World * in_POSITION0).xyz;
    worldNormal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);
    gl_Position = glstate_matrix_mvp * in_POSITION0;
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
vec4 FogFade(vec4 c) { return vec4(c.rgb * FogFactor(), c.a); }
#define TEX texture
in vec2 uv;
in vec3 worldNormal;
in vec3 worldPos;
out vec4 color;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform mat4 _LightMatrix0;
vec4 Shade(vec2 uv, vec3 worldNormal, vec3 worldPos) {
    vec3 n = normalize(worldNormal);
    vec4 albedo = TEX(_MainTex, uv) * _Color;
    vec3 toLight = _WorldSpaceLightPos0.xyz - worldPos * _WorldSpaceLightPos0.w;
    float atten = 1.0;
    if (_WorldSpaceLightPos0.w > 0.0) {
        vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
        float q = dot(lightCoord, lightCoord);
        atten = max(0.0, 1.0 - q) / (1.0 + 25.0 * q);
    }
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { color = FogFade(Shade(uv, worldNormal, worldPos)); }
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "FOG_EXP2" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 worldNormal;
out vec3 worldPos;
void main() {
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    worldPos = (_Object2World * in_POSITION0).xyz;
    worldNormal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);
    gl_Position = glstate_matrix_mvp * in_POSITION0;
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
vec4 FogFade(vec4 c) { return vec4(c.rgb * FogFactor(), c.a); }
#define TEX texture
in vec2 uv;
in vec3 worldNormal;
in vec3 worldPos;
out vec4 color;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform mat4 _LightMatrix0;
vec4 Shade(vec2 uv, vec3 worldNormal, vec3 worldPos) {
    vec3 n = normalize(worldNormal);
    vec4 albedo = TEX(_MainTex, uv) * _Color;
    vec3 toLight = _WorldSpaceLightPos0.xyz - worldPos * _WorldSpaceLightPos0.w;
    float atten = 1.0;
    if (_WorldSpaceLightPos0.w > 0.0) {
        vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
        float q = dot(lightCoord, lightCoord);
        atten = max(0.0, 1.0 - q) / (1.0 + 25.0 * q);
    }
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { color = FogFade(Shade(uv, worldNormal, worldPos)); }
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
    Tags { "Queue" = "Transparent" "RenderType" = "Transparent" }
    Pass {
        Name "VERTEX"
        Tags { "LightMode" = "Vertex" }
        Blend SrcAlpha OneMinusSrcAlpha
        ZWrite Off
        Cull Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 diffuse;
#ifdef VERTEX
uniform vec4 _MainTex_ST;
uniform vec4 glstate_lightmodel_ambient;
uniform vec4 vezod_LightColor0; uniform vec4 vezod_LightPosition0; uniform vec4 vezod_LightAtten0;
uniform vec4 vezod_LightColor1; uniform vec4 vezod_LightPosition1; uniform vec4 vezod_LightAtten1;
uniform vec4 vezod_LightColor2; uniform vec4 vezod_LightPosition2; uniform vec4 vezod_LightAtten2;
uniform vec4 vezod_LightColor3; uniform vec4 vezod_LightPosition3; uniform vec4 vezod_LightAtten3;
vec3 VertexLight(vec3 viewPos, vec3 viewNormal, vec4 color, vec4 position, vec4 atten) {
    vec3 toLight = position.xyz - viewPos * position.w;
    float d2 = dot(toLight, toLight);
    float a = 1.0 / (1.0 + atten.z * d2);
    if (position.w != 0.0 && d2 > atten.w) a = 0.0;
    return color.rgb * max(0.0, dot(viewNormal, normalize(toLight))) * a;
}
void main() {
    uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    vec3 viewPos = (gl_ModelViewMatrix * gl_Vertex).xyz;
    vec3 viewNormal = normalize(gl_NormalMatrix * gl_Normal);
    diffuse = glstate_lightmodel_ambient.rgb;
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor0, vezod_LightPosition0, vezod_LightAtten0);
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor1, vezod_LightPosition1, vezod_LightAtten1);
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor2, vezod_LightPosition2, vezod_LightAtten2);
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor3, vezod_LightPosition3, vezod_LightAtten3);
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform sampler2D _MainTex;
void main() { vec4 albedo = texture2D(_MainTex, uv) * _Color; gl_FragColor = vec4(albedo.rgb * diffuse, albedo.a); }
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "FOG_LINEAR" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 diffuse;
#ifdef VERTEX
uniform vec4 _MainTex_ST;
uniform vec4 glstate_lightmodel_ambient;
uniform vec4 vezod_LightColor0; uniform vec4 vezod_LightPosition0; uniform vec4 vezod_LightAtten0;
uniform vec4 vezod_LightColor1; uniform vec4 vezod_LightPosition1; uniform vec4 vezod_LightAtten1;
uniform vec4 vezod_LightColor2; uniform vec4 vezod_LightPosition2; uniform vec4 vezod_LightAtten2;
uniform vec4 vezod_LightColor3; uniform vec4 vezod_LightPosition3; uniform vec4 vezod_LightAtten3;
vec3 VertexLight(vec3 viewPos, vec3 viewNormal, vec4 color, vec4 position, vec4 atten) {
    vec3 toLight = position.xyz - viewPos * position.w;
    float d2 = dot(toLight, toLight);
    float a = 1.0 / (1.0 + atten.z * d2);
    if (position.w != 0.0 && d2 > atten.w) a = 0.0;
    return color.rgb * max(0.0, dot(viewNormal, normalize(toLight))) * a;
}
void main() {
    uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    vec3 viewPos = (gl_ModelViewMatrix * gl_Vertex).xyz;
    vec3 viewNormal = normalize(gl_NormalMatrix * gl_Normal);
    diffuse = glstate_lightmodel_ambient.rgb;
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor0, vezod_LightPosition0, vezod_LightAtten0);
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor1, vezod_LightPosition1, vezod_LightAtten1);
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor2, vezod_LightPosition2, vezod_LightAtten2);
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor3, vezod_LightPosition3, vezod_LightAtten3);
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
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
uniform vec4 _Color;
uniform sampler2D _MainTex;
void main() { vec4 albedo = texture2D(_MainTex, uv) * _Color; gl_FragColor = FogBlend(vec4(albedo.rgb * diffuse, albedo.a)); }
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "FOG_EXP" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 diffuse;
#ifdef VERTEX
uniform vec4 _MainTex_ST;
uniform vec4 glstate_lightmodel_ambient;
uniform vec4 vezod_LightColor0; uniform vec4 vezod_LightPosition0; uniform vec4 vezod_LightAtten0;
uniform vec4 vezod_LightColor1; uniform vec4 vezod_LightPosition1; uniform vec4 vezod_LightAtten1;
uniform vec4 vezod_LightColor2; uniform vec4 vezod_LightPosition2; uniform vec4 vezod_LightAtten2;
uniform vec4 vezod_LightColor3; uniform vec4 vezod_LightPosition3; uniform vec4 vezod_LightAtten3;
vec3 VertexLight(vec3 viewPos, vec3 viewNormal, vec4 color, vec4 position, vec4 atten) {
    vec3 toLight = position.xyz - viewPos * position.w;
    float d2 = dot(toLight, toLight);
    float a = 1.0 / (1.0 + atten.z * d2);
    if (position.w != 0.0 && d2 > atten.w) a = 0.0;
    return color.rgb * max(0.0, dot(viewNormal, normalize(toLight))) * a;
}
void main() {
    uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    vec3 viewPos = (gl_ModelViewMatrix * gl_Vertex).xyz;
    vec3 viewNormal = normalize(gl_NormalMatrix * gl_Normal);
    diffuse = glstate_lightmodel_ambient.rgb;
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor0, vezod_LightPosition0, vezod_LightAtten0);
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor1, vezod_LightPosition1, vezod_LightAtten1);
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor2, vezod_LightPosition2, vezod_LightAtten2);
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor3, vezod_LightPosition3, vezod_LightAtten3);
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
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
uniform vec4 _Color;
uniform sampler2D _MainTex;
void main() { vec4 albedo = texture2D(_MainTex, uv) * _Color; gl_FragColor = FogBlend(vec4(albedo.rgb * diffuse, albedo.a)); }
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "FOG_EXP2" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 diffuse;
#ifdef VERTEX
uniform vec4 _MainTex_ST;
uniform vec4 glstate_lightmodel_ambient;
uniform vec4 vezod_LightColor0; uniform vec4 vezod_LightPosition0; uniform vec4 vezod_LightAtten0;
uniform vec4 vezod_LightColor1; uniform vec4 vezod_LightPosition1; uniform vec4 vezod_LightAtten1;
uniform vec4 vezod_LightColor2; uniform vec4 vezod_LightPosition2; uniform vec4 vezod_LightAtten2;
uniform vec4 vezod_LightColor3; uniform vec4 vezod_LightPosition3; uniform vec4 vezod_LightAtten3;
vec3 VertexLight(vec3 viewPos, vec3 viewNormal, vec4 color, vec4 position, vec4 atten) {
    vec3 toLight = position.xyz - viewPos * position.w;
    float d2 = dot(toLight, toLight);
    float a = 1.0 / (1.0 + atten.z * d2);
    if (position.w != 0.0 && d2 > atten.w) a = 0.0;
    return color.rgb * max(0.0, dot(viewNormal, normalize(toLight))) * a;
}
void main() {
    uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    vec3 viewPos = (gl_ModelViewMatrix * gl_Vertex).xyz;
    vec3 viewNormal = normalize(gl_NormalMatrix * gl_Normal);
    diffuse = glstate_lightmodel_ambient.rgb;
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor0, vezod_LightPosition0, vezod_LightAtten0);
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor1, vezod_LightPosition1, vezod_LightAtten1);
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor2, vezod_LightPosition2, vezod_LightAtten2);
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor3, vezod_LightPosition3, vezod_LightAtten3);
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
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
uniform vec4 _Color;
uniform sampler2D _MainTex;
void main() { vec4 albedo = texture2D(_MainTex, uv) * _Color; gl_FragColor = FogBlend(vec4(albedo.rgb * diffuse, albedo.a)); }
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
uniform mat4 glstate_matrix_invtrans_modelview0;
uniform vec4 _MainTex_ST;
uniform vec4 glstate_lightmodel_ambient;
uniform vec4 vezod_LightColor0; uniform vec4 vezod_LightPosition0; uniform vec4 vezod_LightAtten0;
uniform vec4 vezod_LightColor1; uniform vec4 vezod_LightPosition1; uniform vec4 vezod_LightAtten1;
uniform vec4 vezod_LightColor2; uniform vec4 vezod_LightPosition2; uniform vec4 vezod_LightAtten2;
uniform vec4 vezod_LightColor3; uniform vec4 vezod_LightPosition3; uniform vec4 vezod_LightAtten3;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 diffuse;
vec3 VertexLight(vec3 viewPos, vec3 viewNormal, vec4 color, vec4 position, vec4 atten) {
    vec3 toLight = position.xyz - viewPos * position.w;
    float d2 = dot(toLight, toLight);
    float a = 1.0 / (1.0 + atten.z * d2);
    if (position.w != 0.0 && d2 > atten.w) a = 0.0;
    return color.rgb * max(0.0, dot(viewNormal, normalize(toLight))) * a;
}
void main() {
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    vec3 viewPos = (glstate_matrix_modelview0 * in_POSITION0).xyz;
    vec3 viewNormal = normalize((glstate_matrix_invtrans_modelview0 * vec4(in_NORMAL0, 0.0)).xyz);
    diffuse = glstate_lightmodel_ambient.rgb;
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor0, vezod_LightPosition0, vezod_LightAtten0);
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor1, vezod_LightPosition1, vezod_LightAtten1);
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor2, vezod_LightPosition2, vezod_LightAtten2);
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor3, vezod_LightPosition3, vezod_LightAtten3);
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform sampler2D _MainTex;
in vec2 uv;
in vec3 diffuse;
out vec4 color;
void main() { vec4 albedo = texture(_MainTex, uv) * _Color; color = vec4(albedo.rgb * diffuse, albedo.a); }
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "FOG_LINEAR" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
uniform mat4 glstate_matrix_invtrans_modelview0;
uniform vec4 _MainTex_ST;
uniform vec4 glstate_lightmodel_ambient;
uniform vec4 vezod_LightColor0; uniform vec4 vezod_LightPosition0; uniform vec4 vezod_LightAtten0;
uniform vec4 vezod_LightColor1; uniform vec4 vezod_LightPosition1; uniform vec4 vezod_LightAtten1;
uniform vec4 vezod_LightColor2; uniform vec4 vezod_LightPosition2; uniform vec4 vezod_LightAtten2;
uniform vec4 vezod_LightColor3; uniform vec4 vezod_LightPosition3; uniform vec4 vezod_LightAtten3;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 diffuse;
vec3 VertexLight(vec3 viewPos, vec3 viewNormal, vec4 color, vec4 position, vec4 atten) {
    vec3 toLight = position.xyz - viewPos * position.w;
    float d2 = dot(toLight, toLight);
    float a = 1.0 / (1.0 + atten.z * d2);
    if (position.w != 0.0 && d2 > atten.w) a = 0.0;
    return color.rgb * max(0.0, dot(viewNormal, normalize(toLight))) * a;
}
void main() {
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    vec3 viewPos = (glstate_matrix_modelview0 * in_POSITION0).xyz;
    vec3 viewNormal = normalize((glstate_matrix_invtrans_modelview0 * vec4(in_NORMAL0, 0.0)).xyz);
    diffuse = glstate_lightmodel_ambient.rgb;
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor0, vezod_LightPosition0, vezod_LightAtten0);
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor1, vezod_LightPosition1, vezod_LightAtten1);
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor2, vezod_LightPosition2, vezod_LightAtten2);
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor3, vezod_LightPosition3, vezod_LightAtten3);
    gl_Position = glstate_matrix_mvp * in_POSITION0;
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
uniform vec4 _Color;
uniform sampler2D _MainTex;
in vec2 uv;
in vec3 diffuse;
out vec4 color;
void main() { vec4 albedo = texture(_MainTex, uv) * _Color; color = FogBlend(vec4(albedo.rgb * diffuse, albedo.a)); }
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "FOG_EXP" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
uniform mat4 glstate_matrix_invtrans_modelview0;
uniform vec4 _MainTex_ST;
uniform vec4 glstate_lightmodel_ambient;
uniform vec4 vezod_LightColor0; uniform vec4 vezod_LightPosition0; uniform vec4 vezod_LightAtten0;
uniform vec4 vezod_LightColor1; uniform vec4 vezod_LightPosition1; uniform vec4 vezod_LightAtten1;
uniform vec4 vezod_LightColor2; uniform vec4 vezod_LightPosition2; uniform vec4 vezod_LightAtten2;
uniform vec4 vezod_LightColor3; uniform vec4 vezod_LightPosition3; uniform vec4 vezod_LightAtten3;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 diffuse;
vec3 VertexLight(vec3 viewPos, vec3 viewNormal, vec4 color, vec4 position, vec4 atten) {
    vec3 toLight = position.xyz - viewPos * position.w;
    float d2 = dot(toLight, toLight);
    float a = 1.0 / (1.0 + atten.z * d2);
    if (position.w != 0.0 && d2 > atten.w) a = 0.0;
    return color.rgb * max(0.0, dot(viewNormal, normalize(toLight))) * a;
}
void main() {
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    vec3 viewPos = (glstate_matrix_modelview0 * in_POSITION0).xyz;
    vec3 viewNormal = normalize((glstate_matrix_invtrans_modelview0 * vec4(in_NORMAL0, 0.0)).xyz);
    diffuse = glstate_lightmodel_ambient.rgb;
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor0, vezod_LightPosition0, vezod_LightAtten0);
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor1, vezod_LightPosition1, vezod_LightAtten1);
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor2, vezod_LightPosition2, vezod_LightAtten2);
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor3, vezod_LightPosition3, vezod_LightAtten3);
    gl_Position = glstate_matrix_mvp * in_POSITION0;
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
uniform vec4 _Color;
uniform sampler2D _MainTex;
in vec2 uv;
in vec3 diffuse;
out vec4 color;
void main() { vec4 albedo = texture(_MainTex, uv) * _Color; color = FogBlend(vec4(albedo.rgb * diffuse, albedo.a)); }
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "FOG_EXP2" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
uniform mat4 glstate_matrix_invtrans_modelview0;
uniform vec4 _MainTex_ST;
uniform vec4 glstate_lightmodel_ambient;
uniform vec4 vezod_LightColor0; uniform vec4 vezod_LightPosition0; uniform vec4 vezod_LightAtten0;
uniform vec4 vezod_LightColor1; uniform vec4 vezod_LightPosition1; uniform vec4 vezod_LightAtten1;
uniform vec4 vezod_LightColor2; uniform vec4 vezod_LightPosition2; uniform vec4 vezod_LightAtten2;
uniform vec4 vezod_LightColor3; uniform vec4 vezod_LightPosition3; uniform vec4 vezod_LightAtten3;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 diffuse;
vec3 VertexLight(vec3 viewPos, vec3 viewNormal, vec4 color, vec4 position, vec4 atten) {
    vec3 toLight = position.xyz - viewPos * position.w;
    float d2 = dot(toLight, toLight);
    float a = 1.0 / (1.0 + atten.z * d2);
    if (position.w != 0.0 && d2 > atten.w) a = 0.0;
    return color.rgb * max(0.0, dot(viewNormal, normalize(toLight))) * a;
}
void main() {
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    vec3 viewPos = (glstate_matrix_modelview0 * in_POSITION0).xyz;
    vec3 viewNormal = normalize((glstate_matrix_invtrans_modelview0 * vec4(in_NORMAL0, 0.0)).xyz);
    diffuse = glstate_lightmodel_ambient.rgb;
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor0, vezod_LightPosition0, vezod_LightAtten0);
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor1, vezod_LightPosition1, vezod_LightAtten1);
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor2, vezod_LightPosition2, vezod_LightAtten2);
    diffuse += VertexLight(viewPos, viewNormal, vezod_LightColor3, vezod_LightPosition3, vezod_LightAtten3);
    gl_Position = glstate_matrix_mvp * in_POSITION0;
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
uniform vec4 _Color;
uniform sampler2D _MainTex;
in vec2 uv;
in vec3 diffuse;
out vec4 color;
void main() { vec4 albedo = texture(_MainTex, uv) * _Color; color = FogBlend(vec4(albedo.rgb * diffuse, albedo.a)); }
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
