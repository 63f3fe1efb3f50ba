// The demo's lit shader: the material's _MainTex (placed by its scale and
// offset) tinted by _Color, lit per pixel by the main directional light and
// the ambient probe in the forward base pass, by one more light at a time in
// the additive pass (attenuated by the light's matrix), and per vertex by up
// to four lights with the fixed ambient in the vertex-lit subshader. Shadowed
// lights darken the direct term: the main light through the screen-space
// shadow mask, spot lights through their depth map, point lights through
// their distance cube map; the shadow-caster pass draws depth (distances to
// the light for point lights).
// Point lights' maps on devices that ask for colour-encoded point shadows
// ("SHADOWS_CUBE_RGBA") hold those distances in eight-bit RGBA. With the
// scene's fog ("FOG_LINEAR", "FOG_EXP", "FOG_EXP2") the base, vertex-lit and
// pre-pass final passes blend towards the fog colour by the fog factor at the
// pixel's depth along the view and the additive pass fades by it; the
// deferred pass is not fogged.
Shader "Demo/Lit" {
Properties {
    _Color ("Tint", Color) = (1, 1, 1, 1)
    _MainTex ("Texture", 2D) = "white" {}
}
SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
        Name "FORWARD"
        Tags { "LightMode" = "ForwardBase" }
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
SubProgram "opengl " {
                Keywords { "SHADOWS_SCREEN" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] 2D 1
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
uniform sampler2D _ShadowMapTexture;
uniform vec4 _ScreenParams;
vec3 ShadeSH9(vec4 n) {
    vec3 l1 = vec3(dot(vezod_SHAr, n), dot(vezod_SHAg, n), dot(vezod_SHAb, n));
    vec4 v = n.xyzz * n.yzzx;
    vec3 l2 = vec3(dot(vezod_SHBr, v), dot(vezod_SHBg, v), dot(vezod_SHBb, v));
    return l1 + l2 + vezod_SHC.rgb * (n.x * n.x - n.y * n.y);
}
vec4 Shade(vec2 uv, vec3 worldNormal) {
    vec3 n = normalize(worldNormal);
    vec4 albedo = TEX(_MainTex, uv) * _Color;
    float ndotl = max(0.0, dot(n, _WorldSpaceLightPos0.xyz)) * TEX(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r;
    vec3 lit = albedo.rgb * (_LightColor0.rgb * ndotl + max(vec3(0.0), ShadeSH9(vec4(n, 1.0))));
    return vec4(lit, albedo.a);
}
void main() { gl_FragColor = Shade(uv, worldNormal); }
#endif
"
            }
SubProgram "opengl " {
                Keywords { "SHADOWS_SCREEN" "FOG_LINEAR" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] 2D 1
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
uniform sampler2D _ShadowMapTexture;
uniform vec4 _ScreenParams;
vec3 ShadeSH9(vec4 n) {
    vec3 l1 = vec3(dot(vezod_SHAr, n), dot(vezod_SHAg, n), dot(vezod_SHAb, n));
    vec4 v = n.xyzz * n.yzzx;
    vec3 l2 = vec3(dot(vezod_SHBr, v), dot(vezod_SHBg, v), dot(vezod_SHBb, v));
    return l1 + l2 + vezod_SHC.rgb * (n.x * n.x - n.y * n.y);
}
vec4 Shade(vec2 uv, vec3 worldNormal) {
    vec3 n = normalize(worldNormal);
    vec4 albedo = TEX(_MainTex, uv) * _Color;
    float ndotl = max(0.0, dot(n, _WorldSpaceLightPos0.xyz)) * TEX(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r;
    vec3 lit = albedo.rgb * (_LightColor0.rgb * ndotl + max(vec3(0.0), ShadeSH9(vec4(n, 1.0))));
    return vec4(lit, albedo.a);
}
void main() { gl_FragColor = FogBlend(Shade(uv, worldNormal)); }
#endif
"
            }
SubProgram "opengl " {
                Keywords { "SHADOWS_SCREEN" "FOG_EXP" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] 2D 1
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
uniform sampler2D _ShadowMapTexture;
uniform vec4 _ScreenParams;
vec3 ShadeSH9(vec4 n) {
    vec3 l1 = vec3(dot(vezod_SHAr, n), dot(vezod_SHAg, n), dot(vezod_SHAb, n));
    vec4 v = n.xyzz * n.yzzx;
    vec3 l2 = vec3(dot(vezod_SHBr, v), dot(vezod_SHBg, v), dot(vezod_SHBb, v));
    return l1 + l2 + vezod_SHC.rgb * (n.x * n.x - n.y * n.y);
}
vec4 Shade(vec2 uv, vec3 worldNormal) {
    vec3 n = normalize(worldNormal);
    vec4 albedo = TEX(_MainTex, uv) * _Color;
    float ndotl = max(0.0, dot(n, _WorldSpaceLightPos0.xyz)) * TEX(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r;
    vec3 lit = albedo.rgb * (_LightColor0.rgb * ndotl + max(vec3(0.0), ShadeSH9(vec4(n, 1.0))));
    return vec4(lit, albedo.a);
}
void main() { gl_FragColor = FogBlend(Shade(uv, worldNormal)); }
#endif
"
            }
SubProgram "opengl " {
                Keywords { "SHADOWS_SCREEN" "FOG_EXP2" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] 2D 1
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
uniform sampler2D _ShadowMapTexture;
uniform vec4 _ScreenParams;
vec3 ShadeSH9(vec4 n) {
    vec3 l1 = vec3(dot(vezod_SHAr, n), dot(vezod_SHAg, n), dot(vezod_SHAb, n));
    vec4 v = n.xyzz * n.yzzx;
    vec3 l2 = vec3(dot(vezod_SHBr, v), dot(vezod_SHBg, v), dot(vezod_SHBb, v));
    return l1 + l2 + vezod_SHC.rgb * (n.x * n.x - n.y * n.y);
}
vec4 Shade(vec2 uv, vec3 worldNormal) {
    vec3 n = normalize(worldNormal);
    vec4 albedo = TEX(_MainTex, uv) * _Color;
    float ndotl = max(0.0, dot(n, _WorldSpaceLightPos0.xyz)) * TEX(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r;
    vec3 lit = albedo.rgb * (_LightColor0.rgb * ndotl + max(vec3(0.0), ShadeSH9(vec4(n, 1.0))));
    return vec4(lit, albedo.a);
}
void main() { gl_FragColor = FogBlend(Shade(uv, worldNormal)); }
#endif
"
            }
SubProgram "glcore " {
                Keywords { "SHADOWS_SCREEN" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] 2D 1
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
uniform sampler2D _ShadowMapTexture;
uniform vec4 _ScreenParams;
vec3 ShadeSH9(vec4 n) {
    vec3 l1 = vec3(dot(vezod_SHAr, n), dot(vezod_SHAg, n), dot(vezod_SHAb, n));
    vec4 v = n.xyzz * n.yzzx;
    vec3 l2 = vec3(dot(vezod_SHBr, v), dot(vezod_SHBg, v), dot(vezod_SHBb, v));
    return l1 + l2 + vezod_SHC.rgb * (n.x * n.x - n.y * n.y);
}
vec4 Shade(vec2 uv, vec3 worldNormal) {
    vec3 n = normalize(worldNormal);
    vec4 albedo = TEX(_MainTex, uv) * _Color;
    float ndotl = max(0.0, dot(n, _WorldSpaceLightPos0.xyz)) * TEX(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r;
    vec3 lit = albedo.rgb * (_LightColor0.rgb * ndotl + max(vec3(0.0), ShadeSH9(vec4(n, 1.0))));
    return vec4(lit, albedo.a);
}
void main() { color = Shade(uv, worldNormal); }
#endif
"
            }
SubProgram "glcore " {
                Keywords { "SHADOWS_SCREEN" "FOG_LINEAR" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] 2D 1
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
uniform sampler2D _ShadowMapTexture;
uniform vec4 _ScreenParams;
vec3 ShadeSH9(vec4 n) {
    vec3 l1 = vec3(dot(vezod_SHAr, n), dot(vezod_SHAg, n), dot(vezod_SHAb, n));
    vec4 v = n.xyzz * n.yzzx;
    vec3 l2 = vec3(dot(vezod_SHBr, v), dot(vezod_SHBg, v), dot(vezod_SHBb, v));
    return l1 + l2 + vezod_SHC.rgb * (n.x * n.x - n.y * n.y);
}
vec4 Shade(vec2 uv, vec3 worldNormal) {
    vec3 n = normalize(worldNormal);
    vec4 albedo = TEX(_MainTex, uv) * _Color;
    float ndotl = max(0.0, dot(n, _WorldSpaceLightPos0.xyz)) * TEX(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r;
    vec3 lit = albedo.rgb * (_LightColor0.rgb * ndotl + max(vec3(0.0), ShadeSH9(vec4(n, 1.0))));
    return vec4(lit, albedo.a);
}
void main() { color = FogBlend(Shade(uv, worldNormal)); }
#endif
"
            }
SubProgram "glcore " {
                Keywords { "SHADOWS_SCREEN" "FOG_EXP" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] 2D 1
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
uniform sampler2D _ShadowMapTexture;
uniform vec4 _ScreenParams;
vec3 ShadeSH9(vec4 n) {
    vec3 l1 = vec3(dot(vezod_SHAr, n), dot(vezod_SHAg, n), dot(vezod_SHAb, n));
    vec4 v = n.xyzz * n.yzzx;
    vec3 l2 = vec3(dot(vezod_SHBr, v), dot(vezod_SHBg, v), dot(vezod_SHBb, v));
    return l1 + l2 + vezod_SHC.rgb * (n.x * n.x - n.y * n.y);
}
vec4 Shade(vec2 uv, vec3 worldNormal) {
    vec3 n = normalize(worldNormal);
    vec4 albedo = TEX(_MainTex, uv) * _Color;
    float ndotl = max(0.0, dot(n, _WorldSpaceLightPos0.xyz)) * TEX(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r;
    vec3 lit = albedo.rgb * (_LightColor0.rgb * ndotl + max(vec3(0.0), ShadeSH9(vec4(n, 1.0))));
    return vec4(lit, albedo.a);
}
void main() { color = FogBlend(Shade(uv, worldNormal)); }
#endif
"
            }
SubProgram "glcore " {
                Keywords { "SHADOWS_SCREEN" "FOG_EXP2" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] 2D 1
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
uniform sampler2D _ShadowMapTexture;
uniform vec4 _ScreenParams;
vec3 ShadeSH9(vec4 n) {
    vec3 l1 = vec3(dot(vezod_SHAr, n), dot(vezod_SHAg, n), dot(vezod_SHAb, n));
    vec4 v = n.xyzz * n.yzzx;
    vec3 l2 = vec3(dot(vezod_SHBr, v), dot(vezod_SHBg, v), dot(vezod_SHBb, v));
    return l1 + l2 + vezod_SHC.rgb * (n.x * n.x - n.y * n.y);
}
vec4 Shade(vec2 uv, vec3 worldNormal) {
    vec3 n = normalize(worldNormal);
    vec4 albedo = TEX(_MainTex, uv) * _Color;
    float ndotl = max(0.0, dot(n, _WorldSpaceLightPos0.xyz)) * TEX(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r;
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
        Blend One One
        ZWrite Off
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
SubProgram "opengl " {
                Keywords { "SHADOWS_DEPTH" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] 2D 1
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
uniform sampler2DShadow _ShadowMapTexture;
uniform vec4 _LightShadowData;
uniform mat4 _World2Shadow;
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
    atten *= mix(_LightShadowData.x, 1.0, shadow2DProj(_ShadowMapTexture, _World2Shadow * vec4(worldPos, 1.0)).r);
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { gl_FragColor = Shade(uv, worldNormal, worldPos); }
#endif
"
            }
SubProgram "opengl " {
                Keywords { "SHADOWS_DEPTH" "FOG_LINEAR" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] 2D 1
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
uniform sampler2DShadow _ShadowMapTexture;
uniform vec4 _LightShadowData;
uniform mat4 _World2Shadow;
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
    atten *= mix(_LightShadowData.x, 1.0, shadow2DProj(_ShadowMapTexture, _World2Shadow * vec4(worldPos, 1.0)).r);
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { gl_FragColor = FogFade(Shade(uv, worldNormal, worldPos)); }
#endif
"
            }
SubProgram "opengl " {
                Keywords { "SHADOWS_DEPTH" "FOG_EXP" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] 2D 1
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
uniform sampler2DShadow _ShadowMapTexture;
uniform vec4 _LightShadowData;
uniform mat4 _World2Shadow;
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
    atten *= mix(_LightShadowData.x, 1.0, shadow2DProj(_ShadowMapTexture, _World2Shadow * vec4(worldPos, 1.0)).r);
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { gl_FragColor = FogFade(Shade(uv, worldNormal, worldPos)); }
#endif
"
            }
SubProgram "opengl " {
                Keywords { "SHADOWS_DEPTH" "FOG_EXP2" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] 2D 1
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
uniform sampler2DShadow _ShadowMapTexture;
uniform vec4 _LightShadowData;
uniform mat4 _World2Shadow;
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
    atten *= mix(_LightShadowData.x, 1.0, shadow2DProj(_ShadowMapTexture, _World2Shadow * vec4(worldPos, 1.0)).r);
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { gl_FragColor = FogFade(Shade(uv, worldNormal, worldPos)); }
#endif
"
            }
SubProgram "glcore " {
                Keywords { "SHADOWS_DEPTH" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] 2D 1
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
uniform sampler2DShadow _ShadowMapTexture;
uniform vec4 _LightShadowData;
uniform mat4 _World2Shadow;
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
    atten *= mix(_LightShadowData.x, 1.0, textureProj(_ShadowMapTexture, _World2Shadow * vec4(worldPos, 1.0)));
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { color = Shade(uv, worldNormal, worldPos); }
#endif
"
            }
SubProgram "glcore " {
                Keywords { "SHADOWS_DEPTH" "FOG_LINEAR" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] 2D 1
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
uniform sampler2DShadow _ShadowMapTexture;
uniform vec4 _LightShadowData;
uniform mat4 _World2Shadow;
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
    atten *= mix(_LightShadowData.x, 1.0, textureProj(_ShadowMapTexture, _World2Shadow * vec4(worldPos, 1.0)));
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { color = FogFade(Shade(uv, worldNormal, worldPos)); }
#endif
"
            }
SubProgram "glcore " {
                Keywords { "SHADOWS_DEPTH" "FOG_EXP" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] 2D 1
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
uniform sampler2DShadow _ShadowMapTexture;
uniform vec4 _LightShadowData;
uniform mat4 _World2Shadow;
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
    atten *= mix(_LightShadowData.x, 1.0, textureProj(_ShadowMapTexture, _World2Shadow * vec4(worldPos, 1.0)));
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { color = FogFade(Shade(uv, worldNormal, worldPos)); }
#endif
"
            }
SubProgram "glcore " {
                Keywords { "SHADOWS_DEPTH" "FOG_EXP2" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] 2D 1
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
uniform sampler2DShadow _ShadowMapTexture;
uniform vec4 _LightShadowData;
uniform mat4 _World2Shadow;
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
    atten *= mix(_LightShadowData.x, 1.0, textureProj(_ShadowMapTexture, _World2Shadow * vec4(worldPos, 1.0)));
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { color = FogFade(Shade(uv, worldNormal, worldPos)); }
#endif
"
            }
SubProgram "opengl " {
                Keywords { "SHADOWS_CUBE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] Cube 1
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
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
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
    atten *= mix(_LightShadowData.x, 1.0, (length(worldPos - _LightPositionRange.xyz) * _LightPositionRange.w * 0.97 < textureCube(_ShadowMapTexture, worldPos - _LightPositionRange.xyz).r ? 1.0 : 0.0));
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { gl_FragColor = Shade(uv, worldNormal, worldPos); }
#endif
"
            }
SubProgram "opengl " {
                Keywords { "SHADOWS_CUBE" "FOG_LINEAR" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] Cube 1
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
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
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
    atten *= mix(_LightShadowData.x, 1.0, (length(worldPos - _LightPositionRange.xyz) * _LightPositionRange.w * 0.97 < textureCube(_ShadowMapTexture, worldPos - _LightPositionRange.xyz).r ? 1.0 : 0.0));
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { gl_FragColor = FogFade(Shade(uv, worldNormal, worldPos)); }
#endif
"
            }
SubProgram "opengl " {
                Keywords { "SHADOWS_CUBE" "FOG_EXP" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] Cube 1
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
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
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
    atten *= mix(_LightShadowData.x, 1.0, (length(worldPos - _LightPositionRange.xyz) * _LightPositionRange.w * 0.97 < textureCube(_ShadowMapTexture, worldPos - _LightPositionRange.xyz).r ? 1.0 : 0.0));
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { gl_FragColor = FogFade(Shade(uv, worldNormal, worldPos)); }
#endif
"
            }
SubProgram "opengl " {
                Keywords { "SHADOWS_CUBE" "FOG_EXP2" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] Cube 1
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
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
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
    atten *= mix(_LightShadowData.x, 1.0, (length(worldPos - _LightPositionRange.xyz) * _LightPositionRange.w * 0.97 < textureCube(_ShadowMapTexture, worldPos - _LightPositionRange.xyz).r ? 1.0 : 0.0));
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { gl_FragColor = FogFade(Shade(uv, worldNormal, worldPos)); }
#endif
"
            }
SubProgram "opengl " {
                Keywords { "SHADOWS_CUBE" "SHADOWS_CUBE_RGBA" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] Cube 1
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
// Distances stored in eight-bit colour: the value's fractions at 1, 255,
// 255^2 and 255^3, each channel less what the next one carries.
vec4 EncodeShadowRGBA(float v) {
    vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * min(v, 0.9999));
    return e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
float DecodeShadowRGBA(vec4 e) { return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)); }
#define TEX texture2D
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform mat4 _LightMatrix0;
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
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
    atten *= mix(_LightShadowData.x, 1.0, (length(worldPos - _LightPositionRange.xyz) * _LightPositionRange.w * 0.97 < DecodeShadowRGBA(textureCube(_ShadowMapTexture, worldPos - _LightPositionRange.xyz)) ? 1.0 : 0.0));
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { gl_FragColor = Shade(uv, worldNormal, worldPos); }
#endif
"
            }
SubProgram "opengl " {
                Keywords { "SHADOWS_CUBE" "SHADOWS_CUBE_RGBA" "FOG_LINEAR" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] Cube 1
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
// Distances stored in eight-bit colour: the value's fractions at 1, 255,
// 255^2 and 255^3, each channel less what the next one carries.
vec4 EncodeShadowRGBA(float v) {
    vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * min(v, 0.9999));
    return e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
float DecodeShadowRGBA(vec4 e) { return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)); }
#define TEX texture2D
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform mat4 _LightMatrix0;
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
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
    atten *= mix(_LightShadowData.x, 1.0, (length(worldPos - _LightPositionRange.xyz) * _LightPositionRange.w * 0.97 < DecodeShadowRGBA(textureCube(_ShadowMapTexture, worldPos - _LightPositionRange.xyz)) ? 1.0 : 0.0));
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { gl_FragColor = FogFade(Shade(uv, worldNormal, worldPos)); }
#endif
"
            }
SubProgram "opengl " {
                Keywords { "SHADOWS_CUBE" "SHADOWS_CUBE_RGBA" "FOG_EXP" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] Cube 1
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
// Distances stored in eight-bit colour: the value's fractions at 1, 255,
// 255^2 and 255^3, each channel less what the next one carries.
vec4 EncodeShadowRGBA(float v) {
    vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * min(v, 0.9999));
    return e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
float DecodeShadowRGBA(vec4 e) { return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)); }
#define TEX texture2D
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform mat4 _LightMatrix0;
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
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
    atten *= mix(_LightShadowData.x, 1.0, (length(worldPos - _LightPositionRange.xyz) * _LightPositionRange.w * 0.97 < DecodeShadowRGBA(textureCube(_ShadowMapTexture, worldPos - _LightPositionRange.xyz)) ? 1.0 : 0.0));
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { gl_FragColor = FogFade(Shade(uv, worldNormal, worldPos)); }
#endif
"
            }
SubProgram "opengl " {
                Keywords { "SHADOWS_CUBE" "SHADOWS_CUBE_RGBA" "FOG_EXP2" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] Cube 1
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
// Distances stored in eight-bit colour: the value's fractions at 1, 255,
// 255^2 and 255^3, each channel less what the next one carries.
vec4 EncodeShadowRGBA(float v) {
    vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * min(v, 0.9999));
    return e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
float DecodeShadowRGBA(vec4 e) { return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)); }
#define TEX texture2D
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform mat4 _LightMatrix0;
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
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
    atten *= mix(_LightShadowData.x, 1.0, (length(worldPos - _LightPositionRange.xyz) * _LightPositionRange.w * 0.97 < DecodeShadowRGBA(textureCube(_ShadowMapTexture, worldPos - _LightPositionRange.xyz)) ? 1.0 : 0.0));
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { gl_FragColor = FogFade(Shade(uv, worldNormal, worldPos)); }
#endif
"
            }
SubProgram "glcore " {
                Keywords { "SHADOWS_CUBE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] Cube 1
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
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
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
    atten *= mix(_LightShadowData.x, 1.0, (length(worldPos - _LightPositionRange.xyz) * _LightPositionRange.w * 0.97 < texture(_ShadowMapTexture, worldPos - _LightPositionRange.xyz).r ? 1.0 : 0.0));
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { color = Shade(uv, worldNormal, worldPos); }
#endif
"
            }
SubProgram "glcore " {
                Keywords { "SHADOWS_CUBE" "FOG_LINEAR" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] Cube 1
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
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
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
    atten *= mix(_LightShadowData.x, 1.0, (length(worldPos - _LightPositionRange.xyz) * _LightPositionRange.w * 0.97 < texture(_ShadowMapTexture, worldPos - _LightPositionRange.xyz).r ? 1.0 : 0.0));
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { color = FogFade(Shade(uv, worldNormal, worldPos)); }
#endif
"
            }
SubProgram "glcore " {
                Keywords { "SHADOWS_CUBE" "FOG_EXP" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] Cube 1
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
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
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
    atten *= mix(_LightShadowData.x, 1.0, (length(worldPos - _LightPositionRange.xyz) * _LightPositionRange.w * 0.97 < texture(_ShadowMapTexture, worldPos - _LightPositionRange.xyz).r ? 1.0 : 0.0));
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { color = FogFade(Shade(uv, worldNormal, worldPos)); }
#endif
"
            }
SubProgram "glcore " {
                Keywords { "SHADOWS_CUBE" "FOG_EXP2" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] Cube 1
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
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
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
    atten *= mix(_LightShadowData.x, 1.0, (length(worldPos - _LightPositionRange.xyz) * _LightPositionRange.w * 0.97 < texture(_ShadowMapTexture, worldPos - _LightPositionRange.xyz).r ? 1.0 : 0.0));
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { color = FogFade(Shade(uv, worldNormal, worldPos)); }
#endif
"
            }
SubProgram "glcore " {
                Keywords { "SHADOWS_CUBE" "SHADOWS_CUBE_RGBA" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] Cube 1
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
// Distances stored in eight-bit colour: the value's fractions at 1, 255,
// 255^2 and 255^3, each channel less what the next one carries.
vec4 EncodeShadowRGBA(float v) {
    vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * min(v, 0.9999));
    return e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
float DecodeShadowRGBA(vec4 e) { return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)); }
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
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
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
    atten *= mix(_LightShadowData.x, 1.0, (length(worldPos - _LightPositionRange.xyz) * _LightPositionRange.w * 0.97 < DecodeShadowRGBA(texture(_ShadowMapTexture, worldPos - _LightPositionRange.xyz)) ? 1.0 : 0.0));
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { color = Shade(uv, worldNormal, worldPos); }
#endif
"
            }
SubProgram "glcore " {
                Keywords { "SHADOWS_CUBE" "SHADOWS_CUBE_RGBA" "FOG_LINEAR" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] Cube 1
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
// Distances stored in eight-bit colour: the value's fractions at 1, 255,
// 255^2 and 255^3, each channel less what the next one carries.
vec4 EncodeShadowRGBA(float v) {
    vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * min(v, 0.9999));
    return e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
float DecodeShadowRGBA(vec4 e) { return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)); }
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
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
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
    atten *= mix(_LightShadowData.x, 1.0, (length(worldPos - _LightPositionRange.xyz) * _LightPositionRange.w * 0.97 < DecodeShadowRGBA(texture(_ShadowMapTexture, worldPos - _LightPositionRange.xyz)) ? 1.0 : 0.0));
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { color = FogFade(Shade(uv, worldNormal, worldPos)); }
#endif
"
            }
SubProgram "glcore " {
                Keywords { "SHADOWS_CUBE" "SHADOWS_CUBE_RGBA" "FOG_EXP" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] Cube 1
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
// Distances stored in eight-bit colour: the value's fractions at 1, 255,
// 255^2 and 255^3, each channel less what the next one carries.
vec4 EncodeShadowRGBA(float v) {
    vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * min(v, 0.9999));
    return e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
float DecodeShadowRGBA(vec4 e) { return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)); }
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
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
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
    atten *= mix(_LightShadowData.x, 1.0, (length(worldPos - _LightPositionRange.xyz) * _LightPositionRange.w * 0.97 < DecodeShadowRGBA(texture(_ShadowMapTexture, worldPos - _LightPositionRange.xyz)) ? 1.0 : 0.0));
    float ndotl = max(0.0, dot(n, normalize(toLight)));
    return vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), albedo.a);
}
void main() { color = FogFade(Shade(uv, worldNormal, worldPos)); }
#endif
"
            }
SubProgram "glcore " {
                Keywords { "SHADOWS_CUBE" "SHADOWS_CUBE_RGBA" "FOG_EXP2" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_ShadowMapTexture] Cube 1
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
// Distances stored in eight-bit colour: the value's fractions at 1, 255,
// 255^2 and 255^3, each channel less what the next one carries.
vec4 EncodeShadowRGBA(float v) {
    vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * min(v, 0.9999));
    return e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
float DecodeShadowRGBA(vec4 e) { return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)); }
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
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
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
    atten *= mix(_LightShadowData.x, 1.0, (length(worldPos - _LightPositionRange.xyz) * _LightPositionRange.w * 0.97 < DecodeShadowRGBA(texture(_ShadowMapTexture, worldPos - _LightPositionRange.xyz)) ? 1.0 : 0.0));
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
    Pass {
        Name "SHADOWCASTER"
        Tags { "LightMode" = "ShadowCaster" }
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                "!!GLSL
#version 120
#ifdef VERTEX
uniform mat4 _Object2World;
uniform mat4 _World2Object;
uniform mat4 vezod_MatrixVP;
uniform vec4 vezod_LightShadowBias;
uniform vec4 _WorldSpaceLightPos0;
// The normal bias (z: the map's world texel size times the light's normal
// bias) insets the caster along its normal, more the more the surface slants
// away from the light, so a lit slope's own depth in the map stays behind it
// across the soft shadow's filter kernel; then the constant bias (x).
void main() {
    vec4 p = gl_ModelViewProjectionMatrix * gl_Vertex;
    if (vezod_LightShadowBias.z != 0.0) {
        vec3 worldPos = (_Object2World * gl_Vertex).xyz;
        vec3 worldNormal = normalize((vec4(gl_Normal, 0.0) * _World2Object).xyz);
        vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos * _WorldSpaceLightPos0.w);
        float cosine = dot(worldNormal, toLight);
        worldPos -= worldNormal * (vezod_LightShadowBias.z * sqrt(max(0.0, 1.0 - cosine * cosine)));
        p = vezod_MatrixVP * vec4(worldPos, 1.0);
    }
    p.z += clamp(vezod_LightShadowBias.x / p.w, 0.0, 1.0);
    gl_Position = p;
}
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(0.0); }
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform mat4 _World2Object;
uniform mat4 vezod_MatrixVP;
uniform vec4 vezod_LightShadowBias;
uniform vec4 _WorldSpaceLightPos0;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
// The normal bias, then the constant bias, as in the legacy program above.
void main() {
    vec4 p = glstate_matrix_mvp * in_POSITION0;
    if (vezod_LightShadowBias.z != 0.0) {
        vec3 worldPos = (_Object2World * in_POSITION0).xyz;
        vec3 worldNormal = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
        vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPos * _WorldSpaceLightPos0.w);
        float cosine = dot(worldNormal, toLight);
        worldPos -= worldNormal * (vezod_LightShadowBias.z * sqrt(max(0.0, 1.0 - cosine * cosine)));
        p = vezod_MatrixVP * vec4(worldPos, 1.0);
    }
    p.z += clamp(vezod_LightShadowBias.x / p.w, 0.0, 1.0);
    gl_Position = p;
}
#endif
#ifdef FRAGMENT
out vec4 color;
void main() { color = vec4(0.0); }
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "SHADOWS_CUBE" }
                Bind "vertex" Vertex
                "!!GLSL
#version 120
varying vec3 worldPos;
#ifdef VERTEX
uniform mat4 _Object2World;
void main() {
    worldPos = (_Object2World * gl_Vertex).xyz;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
#endif
#ifdef FRAGMENT
uniform vec4 _LightPositionRange;
void main() { gl_FragColor = vec4(length(worldPos - _LightPositionRange.xyz) * _LightPositionRange.w); }
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "SHADOWS_CUBE" "SHADOWS_CUBE_RGBA" }
                Bind "vertex" Vertex
                "!!GLSL
#version 120
varying vec3 worldPos;
#ifdef VERTEX
uniform mat4 _Object2World;
void main() {
    worldPos = (_Object2World * gl_Vertex).xyz;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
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
uniform vec4 _LightPositionRange;
void main() { gl_FragColor = EncodeShadowRGBA(length(worldPos - _LightPositionRange.xyz) * _LightPositionRange.w); }
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "SHADOWS_CUBE" }
                Bind "vertex" Vertex
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
in vec4 in_POSITION0;
out vec3 worldPos;
void main() {
    worldPos = (_Object2World * in_POSITION0).xyz;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
uniform vec4 _LightPositionRange;
in vec3 worldPos;
out vec4 color;
void main() { color = vec4(length(worldPos - _LightPositionRange.xyz) * _LightPositionRange.w); }
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "SHADOWS_CUBE" "SHADOWS_CUBE_RGBA" }
                Bind "vertex" Vertex
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
in vec4 in_POSITION0;
out vec3 worldPos;
void main() {
    worldPos = (_Object2World * in_POSITION0).xyz;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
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
uniform vec4 _LightPositionRange;
in vec3 worldPos;
out vec4 color;
void main() { color = EncodeShadowRGBA(length(worldPos - _LightPositionRange.xyz) * _LightPositionRange.w); }
#endif
"
            }
        }
        Program "fp" {
            SubProgram "opengl " { "!!GLSL" }
            SubProgram "glcore " { "!!GL4x" }
        }
    }
    // The deferred shading and light pre-pass passes.
    Pass {
        Name "DEFERRED"
        Tags { "LightMode" = "Deferred" }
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
#ifdef VERTEX
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    worldNormal = normalize((_Object2World * vec4(gl_Normal, 0.0)).xyz);
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform sampler2D _MainTex;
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
void main() {
    vec3 n = normalize(worldNormal);
    vec4 albedo = texture2D(_MainTex, uv) * _Color;
    vec3 ambient = albedo.rgb * max(vec3(0.0), ShadeSH9(vec4(n, 1.0)));
    gl_FragData[0] = vec4(albedo.rgb, 1.0);
    gl_FragData[1] = vec4(0.0);
    gl_FragData[2] = vec4(n * 0.5 + 0.5, 1.0);
#ifdef HDR
    gl_FragData[3] = vec4(ambient, 1.0);
#else
    gl_FragData[3] = vec4(exp2(-ambient), 1.0);
#endif
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "VEZOD_HDR_ON" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 worldNormal;
#ifdef VERTEX
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    worldNormal = normalize((_Object2World * vec4(gl_Normal, 0.0)).xyz);
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
#endif
#ifdef FRAGMENT
#define HDR
uniform vec4 _Color;
uniform sampler2D _MainTex;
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
void main() {
    vec3 n = normalize(worldNormal);
    vec4 albedo = texture2D(_MainTex, uv) * _Color;
    vec3 ambient = albedo.rgb * max(vec3(0.0), ShadeSH9(vec4(n, 1.0)));
    gl_FragData[0] = vec4(albedo.rgb, 1.0);
    gl_FragData[1] = vec4(0.0);
    gl_FragData[2] = vec4(n * 0.5 + 0.5, 1.0);
#ifdef HDR
    gl_FragData[3] = vec4(ambient, 1.0);
#else
    gl_FragData[3] = vec4(exp2(-ambient), 1.0);
#endif
}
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
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 worldNormal;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    worldNormal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
in vec2 uv;
in vec3 worldNormal;
layout(location = 0) out vec4 fragOut0;
layout(location = 1) out vec4 fragOut1;
layout(location = 2) out vec4 fragOut2;
layout(location = 3) out vec4 fragOut3;
uniform vec4 _Color;
uniform sampler2D _MainTex;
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
void main() {
    vec3 n = normalize(worldNormal);
    vec4 albedo = texture(_MainTex, uv) * _Color;
    vec3 ambient = albedo.rgb * max(vec3(0.0), ShadeSH9(vec4(n, 1.0)));
    fragOut0 = vec4(albedo.rgb, 1.0);
    fragOut1 = vec4(0.0);
    fragOut2 = vec4(n * 0.5 + 0.5, 1.0);
#ifdef HDR
    fragOut3 = vec4(ambient, 1.0);
#else
    fragOut3 = vec4(exp2(-ambient), 1.0);
#endif
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "VEZOD_HDR_ON" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 worldNormal;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    worldNormal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
in vec2 uv;
in vec3 worldNormal;
layout(location = 0) out vec4 fragOut0;
layout(location = 1) out vec4 fragOut1;
layout(location = 2) out vec4 fragOut2;
layout(location = 3) out vec4 fragOut3;
#define HDR
uniform vec4 _Color;
uniform sampler2D _MainTex;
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
void main() {
    vec3 n = normalize(worldNormal);
    vec4 albedo = texture(_MainTex, uv) * _Color;
    vec3 ambient = albedo.rgb * max(vec3(0.0), ShadeSH9(vec4(n, 1.0)));
    fragOut0 = vec4(albedo.rgb, 1.0);
    fragOut1 = vec4(0.0);
    fragOut2 = vec4(n * 0.5 + 0.5, 1.0);
#ifdef HDR
    fragOut3 = vec4(ambient, 1.0);
#else
    fragOut3 = vec4(exp2(-ambient), 1.0);
#endif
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
        Name "PREPASS"
        Tags { "LightMode" = "PrePassBase" }
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 worldNormal;
#ifdef VERTEX
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    worldNormal = normalize((_Object2World * vec4(gl_Normal, 0.0)).xyz);
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(normalize(worldNormal) * 0.5 + 0.5, 0.0); }
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 worldNormal;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    worldNormal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
in vec2 uv;
in vec3 worldNormal;
layout(location = 0) out vec4 fragOut0;
void main() { fragOut0 = vec4(normalize(worldNormal) * 0.5 + 0.5, 0.0); }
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
        Name "PREPASSFINAL"
        Tags { "LightMode" = "PrePassFinal" }
        ZWrite Off
        ZTest LEqual
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_LightBuffer] 2D 1
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 worldNormal;
#ifdef VERTEX
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    worldNormal = normalize((_Object2World * vec4(gl_Normal, 0.0)).xyz);
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform sampler2D _LightBuffer;
uniform vec4 _ScreenParams;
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
void main() {
    vec3 n = normalize(worldNormal);
    vec4 albedo = texture2D(_MainTex, uv) * _Color;
    vec4 buffer = texture2D(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy);
#ifdef HDR
    vec3 light = buffer.rgb;
#else
    vec3 light = -log2(buffer.rgb);
#endif
    gl_FragColor = vec4(albedo.rgb * (light + max(vec3(0.0), ShadeSH9(vec4(n, 1.0)))), albedo.a);
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "FOG_LINEAR" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_LightBuffer] 2D 1
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 worldNormal;
#ifdef VERTEX
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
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
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform sampler2D _LightBuffer;
uniform vec4 _ScreenParams;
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
void main() {
    vec3 n = normalize(worldNormal);
    vec4 albedo = texture2D(_MainTex, uv) * _Color;
    vec4 buffer = texture2D(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy);
#ifdef HDR
    vec3 light = buffer.rgb;
#else
    vec3 light = -log2(buffer.rgb);
#endif
    gl_FragColor = FogBlend(vec4(albedo.rgb * (light + max(vec3(0.0), ShadeSH9(vec4(n, 1.0)))), albedo.a));
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "FOG_EXP" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_LightBuffer] 2D 1
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 worldNormal;
#ifdef VERTEX
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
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
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform sampler2D _LightBuffer;
uniform vec4 _ScreenParams;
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
void main() {
    vec3 n = normalize(worldNormal);
    vec4 albedo = texture2D(_MainTex, uv) * _Color;
    vec4 buffer = texture2D(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy);
#ifdef HDR
    vec3 light = buffer.rgb;
#else
    vec3 light = -log2(buffer.rgb);
#endif
    gl_FragColor = FogBlend(vec4(albedo.rgb * (light + max(vec3(0.0), ShadeSH9(vec4(n, 1.0)))), albedo.a));
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "FOG_EXP2" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_LightBuffer] 2D 1
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 worldNormal;
#ifdef VERTEX
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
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
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform sampler2D _LightBuffer;
uniform vec4 _ScreenParams;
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
void main() {
    vec3 n = normalize(worldNormal);
    vec4 albedo = texture2D(_MainTex, uv) * _Color;
    vec4 buffer = texture2D(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy);
#ifdef HDR
    vec3 light = buffer.rgb;
#else
    vec3 light = -log2(buffer.rgb);
#endif
    gl_FragColor = FogBlend(vec4(albedo.rgb * (light + max(vec3(0.0), ShadeSH9(vec4(n, 1.0)))), albedo.a));
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "VEZOD_HDR_ON" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_LightBuffer] 2D 1
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 worldNormal;
#ifdef VERTEX
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    worldNormal = normalize((_Object2World * vec4(gl_Normal, 0.0)).xyz);
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
#endif
#ifdef FRAGMENT
#define HDR
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform sampler2D _LightBuffer;
uniform vec4 _ScreenParams;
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
void main() {
    vec3 n = normalize(worldNormal);
    vec4 albedo = texture2D(_MainTex, uv) * _Color;
    vec4 buffer = texture2D(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy);
#ifdef HDR
    vec3 light = buffer.rgb;
#else
    vec3 light = -log2(buffer.rgb);
#endif
    gl_FragColor = vec4(albedo.rgb * (light + max(vec3(0.0), ShadeSH9(vec4(n, 1.0)))), albedo.a);
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "VEZOD_HDR_ON" "FOG_LINEAR" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_LightBuffer] 2D 1
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 worldNormal;
#ifdef VERTEX
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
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
#define HDR
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform sampler2D _LightBuffer;
uniform vec4 _ScreenParams;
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
void main() {
    vec3 n = normalize(worldNormal);
    vec4 albedo = texture2D(_MainTex, uv) * _Color;
    vec4 buffer = texture2D(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy);
#ifdef HDR
    vec3 light = buffer.rgb;
#else
    vec3 light = -log2(buffer.rgb);
#endif
    gl_FragColor = FogBlend(vec4(albedo.rgb * (light + max(vec3(0.0), ShadeSH9(vec4(n, 1.0)))), albedo.a));
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "VEZOD_HDR_ON" "FOG_EXP" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_LightBuffer] 2D 1
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 worldNormal;
#ifdef VERTEX
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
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
#define HDR
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform sampler2D _LightBuffer;
uniform vec4 _ScreenParams;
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
void main() {
    vec3 n = normalize(worldNormal);
    vec4 albedo = texture2D(_MainTex, uv) * _Color;
    vec4 buffer = texture2D(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy);
#ifdef HDR
    vec3 light = buffer.rgb;
#else
    vec3 light = -log2(buffer.rgb);
#endif
    gl_FragColor = FogBlend(vec4(albedo.rgb * (light + max(vec3(0.0), ShadeSH9(vec4(n, 1.0)))), albedo.a));
}
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "VEZOD_HDR_ON" "FOG_EXP2" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_LightBuffer] 2D 1
                "!!GLSL
#version 120
varying vec2 uv;
varying vec3 worldNormal;
#ifdef VERTEX
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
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
#define HDR
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform sampler2D _LightBuffer;
uniform vec4 _ScreenParams;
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
void main() {
    vec3 n = normalize(worldNormal);
    vec4 albedo = texture2D(_MainTex, uv) * _Color;
    vec4 buffer = texture2D(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy);
#ifdef HDR
    vec3 light = buffer.rgb;
#else
    vec3 light = -log2(buffer.rgb);
#endif
    gl_FragColor = FogBlend(vec4(albedo.rgb * (light + max(vec3(0.0), ShadeSH9(vec4(n, 1.0)))), albedo.a));
}
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_LightBuffer] 2D 1
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 worldNormal;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    worldNormal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
in vec2 uv;
in vec3 worldNormal;
layout(location = 0) out vec4 fragOut0;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform sampler2D _LightBuffer;
uniform vec4 _ScreenParams;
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
void main() {
    vec3 n = normalize(worldNormal);
    vec4 albedo = texture(_MainTex, uv) * _Color;
    vec4 buffer = texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy);
#ifdef HDR
    vec3 light = buffer.rgb;
#else
    vec3 light = -log2(buffer.rgb);
#endif
    fragOut0 = vec4(albedo.rgb * (light + max(vec3(0.0), ShadeSH9(vec4(n, 1.0)))), albedo.a);
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "FOG_LINEAR" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_LightBuffer] 2D 1
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 worldNormal;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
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
in vec2 uv;
in vec3 worldNormal;
layout(location = 0) out vec4 fragOut0;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform sampler2D _LightBuffer;
uniform vec4 _ScreenParams;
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
void main() {
    vec3 n = normalize(worldNormal);
    vec4 albedo = texture(_MainTex, uv) * _Color;
    vec4 buffer = texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy);
#ifdef HDR
    vec3 light = buffer.rgb;
#else
    vec3 light = -log2(buffer.rgb);
#endif
    fragOut0 = FogBlend(vec4(albedo.rgb * (light + max(vec3(0.0), ShadeSH9(vec4(n, 1.0)))), albedo.a));
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "FOG_EXP" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_LightBuffer] 2D 1
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 worldNormal;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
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
in vec2 uv;
in vec3 worldNormal;
layout(location = 0) out vec4 fragOut0;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform sampler2D _LightBuffer;
uniform vec4 _ScreenParams;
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
void main() {
    vec3 n = normalize(worldNormal);
    vec4 albedo = texture(_MainTex, uv) * _Color;
    vec4 buffer = texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy);
#ifdef HDR
    vec3 light = buffer.rgb;
#else
    vec3 light = -log2(buffer.rgb);
#endif
    fragOut0 = FogBlend(vec4(albedo.rgb * (light + max(vec3(0.0), ShadeSH9(vec4(n, 1.0)))), albedo.a));
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "FOG_EXP2" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_LightBuffer] 2D 1
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 worldNormal;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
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
in vec2 uv;
in vec3 worldNormal;
layout(location = 0) out vec4 fragOut0;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform sampler2D _LightBuffer;
uniform vec4 _ScreenParams;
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
void main() {
    vec3 n = normalize(worldNormal);
    vec4 albedo = texture(_MainTex, uv) * _Color;
    vec4 buffer = texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy);
#ifdef HDR
    vec3 light = buffer.rgb;
#else
    vec3 light = -log2(buffer.rgb);
#endif
    fragOut0 = FogBlend(vec4(albedo.rgb * (light + max(vec3(0.0), ShadeSH9(vec4(n, 1.0)))), albedo.a));
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "VEZOD_HDR_ON" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_LightBuffer] 2D 1
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 worldNormal;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    worldNormal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
in vec2 uv;
in vec3 worldNormal;
layout(location = 0) out vec4 fragOut0;
#define HDR
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform sampler2D _LightBuffer;
uniform vec4 _ScreenParams;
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
void main() {
    vec3 n = normalize(worldNormal);
    vec4 albedo = texture(_MainTex, uv) * _Color;
    vec4 buffer = texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy);
#ifdef HDR
    vec3 light = buffer.rgb;
#else
    vec3 light = -log2(buffer.rgb);
#endif
    fragOut0 = vec4(albedo.rgb * (light + max(vec3(0.0), ShadeSH9(vec4(n, 1.0)))), albedo.a);
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "VEZOD_HDR_ON" "FOG_LINEAR" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_LightBuffer] 2D 1
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 worldNormal;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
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
in vec2 uv;
in vec3 worldNormal;
layout(location = 0) out vec4 fragOut0;
#define HDR
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform sampler2D _LightBuffer;
uniform vec4 _ScreenParams;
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
void main() {
    vec3 n = normalize(worldNormal);
    vec4 albedo = texture(_MainTex, uv) * _Color;
    vec4 buffer = texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy);
#ifdef HDR
    vec3 light = buffer.rgb;
#else
    vec3 light = -log2(buffer.rgb);
#endif
    fragOut0 = FogBlend(vec4(albedo.rgb * (light + max(vec3(0.0), ShadeSH9(vec4(n, 1.0)))), albedo.a));
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "VEZOD_HDR_ON" "FOG_EXP" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_LightBuffer] 2D 1
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 worldNormal;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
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
in vec2 uv;
in vec3 worldNormal;
layout(location = 0) out vec4 fragOut0;
#define HDR
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform sampler2D _LightBuffer;
uniform vec4 _ScreenParams;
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
void main() {
    vec3 n = normalize(worldNormal);
    vec4 albedo = texture(_MainTex, uv) * _Color;
    vec4 buffer = texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy);
#ifdef HDR
    vec3 light = buffer.rgb;
#else
    vec3 light = -log2(buffer.rgb);
#endif
    fragOut0 = FogBlend(vec4(albedo.rgb * (light + max(vec3(0.0), ShadeSH9(vec4(n, 1.0)))), albedo.a));
}
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "VEZOD_HDR_ON" "FOG_EXP2" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_LightBuffer] 2D 1
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec2 uv;
out vec3 worldNormal;
uniform mat4 _Object2World;
uniform vec4 _MainTex_ST;
void main() {
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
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
in vec2 uv;
in vec3 worldNormal;
layout(location = 0) out vec4 fragOut0;
#define HDR
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform sampler2D _LightBuffer;
uniform vec4 _ScreenParams;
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
void main() {
    vec3 n = normalize(worldNormal);
    vec4 albedo = texture(_MainTex, uv) * _Color;
    vec4 buffer = texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy);
#ifdef HDR
    vec3 light = buffer.rgb;
#else
    vec3 light = -log2(buffer.rgb);
#endif
    fragOut0 = FogBlend(vec4(albedo.rgb * (light + max(vec3(0.0), ShadeSH9(vec4(n, 1.0)))), albedo.a));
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
    Tags { "RenderType" = "Opaque" }
    Pass {
        Name "VERTEX"
        Tags { "LightMode" = "Vertex" }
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
