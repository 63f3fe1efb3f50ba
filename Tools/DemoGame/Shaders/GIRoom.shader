// The GI room's surfaces: lit by realtime GI alone. The forward pass shows
// _Color times _Exposure times the irradiance of the renderer's realtime
// lightmap texel
// (RGBM of range 5, decoded linearly; the UV is kept inside the renderer's
// rectangle and moved to the texel's centre, _AtlasTexels across, so every
// pixel shows one texel of its own surface whatever the filter).
// The meta pass draws the surface into its GI system's albedo image
// (_MainTex times _Color, raised to the albedo boost and limited) or its
// emission image (_EmissionColor, linearised in gamma projects, as RGBM of
// range 97), placed by the realtime lightmap UVs.
Shader "Demo/GIRoom" {
Properties {
    _Color ("Albedo", Color) = (1, 1, 1, 1)
    _MainTex ("Texture", 2D) = "white" {}
    _EmissionColor ("Emission", Color) = (0, 0, 0, 1)
    _AtlasTexels ("Atlas texels across", Float) = 32
    _Exposure ("Exposure", Float) = 1
}
SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
        Name "GI"
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "texcoord2" TexCoord2
                Vector 0 [_Color]
                Float 1 [_AtlasTexels]
                Float 2 [_Exposure]
                SetTexture 0 [vezod_DynamicLightmap] 2D 0
                "!!GLSL
#version 120
varying vec2 vLightmapUV;
#ifdef VERTEX
uniform vec4 vezod_DynamicLightmapST;
void main() {
    vLightmapUV = clamp(gl_MultiTexCoord2.xy, 0.001, 0.999) * vezod_DynamicLightmapST.xy + vezod_DynamicLightmapST.zw;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform float _AtlasTexels;
uniform float _Exposure;
uniform sampler2D vezod_DynamicLightmap;
void main() {
    vec2 uv = (floor(vLightmapUV * _AtlasTexels) + 0.5) / _AtlasTexels;
    vec4 t = texture2D(vezod_DynamicLightmap, uv);
    gl_FragColor = vec4(_Color.rgb * (t.rgb * (t.a * 5.0 * _Exposure)), 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "texcoord2" TexCoord2
                Matrix 0 [glstate_matrix_mvp]
                Vector 4 [_Color]
                Float 5 [_AtlasTexels]
                Float 6 [_Exposure]
                SetTexture 0 [vezod_DynamicLightmap] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform vec4 vezod_DynamicLightmapST;
in vec4 in_POSITION0;
in vec4 in_TEXCOORD2;
out vec2 vLightmapUV;
void main() {
    vLightmapUV = clamp(in_TEXCOORD2.xy, 0.001, 0.999) * vezod_DynamicLightmapST.xy + vezod_DynamicLightmapST.zw;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform float _AtlasTexels;
uniform float _Exposure;
uniform sampler2D vezod_DynamicLightmap;
in vec2 vLightmapUV;
out vec4 color;
void main() {
    vec2 uv = (floor(vLightmapUV * _AtlasTexels) + 0.5) / _AtlasTexels;
    vec4 t = texture(vezod_DynamicLightmap, uv);
    color = vec4(_Color.rgb * (t.rgb * (t.a * 5.0 * _Exposure)), 1.0);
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
        Name "META"
        Tags { "LightMode" = "Meta" }
        Cull Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
                Bind "texcoord1" TexCoord1
                Bind "texcoord2" TexCoord2
                Vector 0 [_Color]
                Vector 1 [_EmissionColor]
                SetTexture 0 [_MainTex] 2D 0
                "!!GLSL
#version 120
varying vec2 vUV;
varying vec4 vEmission;
uniform vec4 vezod_MetaFragmentControl;
uniform float vezod_OneOverOutputBoost;
uniform float vezod_MaxOutputValue;
uniform float vezod_UseLinearSpace;
uniform vec4 _Color;
uniform vec4 _EmissionColor;
#ifdef VERTEX
uniform vec4 vezod_MetaVertexControl;
uniform vec4 vezod_LightmapST;
uniform vec4 vezod_DynamicLightmapST;
uniform vec4 _MainTex_ST;
vec3 ToLinear(vec3 c) {
    vec3 low = c / 12.92;
    vec3 high = pow((c + 0.055) / 1.055, vec3(2.4));
    return mix(high, low, vec3(lessThanEqual(c, vec3(0.04045))));
}
// The emission is one colour over the surface: encoded once a vertex.
vec4 EncodedEmission() {
    vec3 e = max(_EmissionColor.rgb, vec3(0.0));
    if (vezod_UseLinearSpace < 0.5)
        e = ToLinear(e);
    float m = clamp(max(max(e.r, e.g), e.b) / 97.0, 0.0, 1.0);
    m = max(ceil(m * 255.0), 1.0) / 255.0;
    return vec4(e / (m * 97.0), m);
}
void main() {
    vec2 at = vezod_MetaVertexControl.x > 0.5 ? gl_MultiTexCoord1.xy * vezod_LightmapST.xy + vezod_LightmapST.zw
                                              : gl_MultiTexCoord2.xy * vezod_DynamicLightmapST.xy + vezod_DynamicLightmapST.zw;
    vUV = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    vEmission = EncodedEmission();
    gl_Position = gl_ModelViewProjectionMatrix * vec4(at, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
void main() {
    vec3 albedo = (texture2D(_MainTex, vUV) * _Color).rgb;
    // Without a boost (1 / boost is 1) the power is skipped.
    if (vezod_OneOverOutputBoost != 1.0)
        albedo = pow(max(albedo, vec3(0.0)), vec3(vezod_OneOverOutputBoost));
    gl_FragColor = vezod_MetaFragmentControl.x > 0.5 ? vec4(clamp(albedo, 0.0, vezod_MaxOutputValue), 1.0) : vEmission;
}
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
                Bind "texcoord1" TexCoord1
                Bind "texcoord2" TexCoord2
                Matrix 0 [glstate_matrix_mvp]
                Vector 4 [_Color]
                Vector 5 [_EmissionColor]
                SetTexture 0 [_MainTex] 2D 0
                "!!GL4x
#version 410
uniform vec4 vezod_MetaFragmentControl;
uniform float vezod_OneOverOutputBoost;
uniform float vezod_MaxOutputValue;
uniform float vezod_UseLinearSpace;
uniform vec4 _Color;
uniform vec4 _EmissionColor;
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform vec4 vezod_MetaVertexControl;
uniform vec4 vezod_LightmapST;
uniform vec4 vezod_DynamicLightmapST;
uniform vec4 _MainTex_ST;
in vec4 in_POSITION0;
in vec4 in_TEXCOORD0;
in vec4 in_TEXCOORD1;
in vec4 in_TEXCOORD2;
out vec2 vUV;
out vec4 vEmission;
vec3 ToLinear(vec3 c) {
    vec3 low = c / 12.92;
    vec3 high = pow((c + 0.055) / 1.055, vec3(2.4));
    return mix(high, low, vec3(lessThanEqual(c, vec3(0.04045))));
}
// The emission is one colour over the surface: encoded once a vertex.
vec4 EncodedEmission() {
    vec3 e = max(_EmissionColor.rgb, vec3(0.0));
    if (vezod_UseLinearSpace < 0.5)
        e = ToLinear(e);
    float m = clamp(max(max(e.r, e.g), e.b) / 97.0, 0.0, 1.0);
    m = max(ceil(m * 255.0), 1.0) / 255.0;
    return vec4(e / (m * 97.0), m);
}
void main() {
    vec2 at = vezod_MetaVertexControl.x > 0.5 ? in_TEXCOORD1.xy * vezod_LightmapST.xy + vezod_LightmapST.zw
                                              : in_TEXCOORD2.xy * vezod_DynamicLightmapST.xy + vezod_DynamicLightmapST.zw;
    vUV = in_TEXCOORD0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    vEmission = EncodedEmission();
    gl_Position = glstate_matrix_mvp * vec4(at, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
in vec2 vUV;
in vec4 vEmission;
out vec4 color;
void main() {
    vec3 albedo = (texture(_MainTex, vUV) * _Color).rgb;
    // Without a boost (1 / boost is 1) the power is skipped.
    if (vezod_OneOverOutputBoost != 1.0)
        albedo = pow(max(albedo, vec3(0.0)), vec3(vezod_OneOverOutputBoost));
    color = vezod_MetaFragmentControl.x > 0.5 ? vec4(clamp(albedo, 0.0, vezod_MaxOutputValue), 1.0) : vEmission;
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
