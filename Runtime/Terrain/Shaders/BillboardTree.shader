// The far images of mesh trees: each tree's four vertices sit at its root and
// the vertex program spreads them into a quad facing the camera. The first
// texture coordinate holds the horizontal coordinate in the imposter texture
// and the signed half height of the quad's square (its sign picks the bottom
// or top row of the texture), the second the corner's horizontal offset and
// its height above the root. The tree renderer's billboard block gives every
// draw "_TreeBillboardCameraRight" and "_TreeBillboardCameraUp" (the imposter
// camera's axes, the flattening factor in up.w), "_TreeBillboardCameraFront",
// "_TreeBillboardCameraPos" (the viewing camera) and "_TreeBillboardDistances"
// (the squared tree distance in x); trees beyond it are cut away, as are
// texels below "_Cutoff". The vertex colour tints the image.
Shader "Hidden/TerrainEngine/BillboardTree" {
Properties {
    _MainTex ("Imposter", 2D) = "white" {}
    _Cutoff ("Alpha cut-off", Float) = 0.3
}
SubShader {
    Tags { "Queue" = "Transparent-100" "IgnoreProjector" = "True" "RenderType" = "TreeBillboard" }
    Pass {
        Cull Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "texcoord" TexCoord0
                Bind "texcoord1" TexCoord1
                Vector 0 [_TreeBillboardCameraRight]
                Vector 1 [_TreeBillboardCameraUp]
                Vector 2 [_TreeBillboardCameraPos]
                Vector 3 [_TreeBillboardDistances]
                Float 4 [_Cutoff]
                SetTexture 0 [_MainTex] 2D 0
                "!!GLSL
#version 120
varying vec2 uv;
varying vec4 tint;
#ifdef VERTEX
uniform vec4 _TreeBillboardCameraRight;
uniform vec4 _TreeBillboardCameraUp;
uniform vec4 _TreeBillboardCameraPos;
uniform vec4 _TreeBillboardDistances;
void main() {
    vec4 p = gl_Vertex;
    vec2 square = gl_MultiTexCoord0.xy;
    vec2 corner = gl_MultiTexCoord1.xy;
    vec2 away = p.xz - _TreeBillboardCameraPos.xz;
    float inside = dot(away, away) < _TreeBillboardDistances.x ? 1.0 : 0.0;
    p.xyz += _TreeBillboardCameraRight.xyz * corner.x + _TreeBillboardCameraUp.xyz * corner.y;
    uv = vec2(square.x, square.y < 0.0 ? 0.0 : 1.0);
    tint = vec4(gl_Color.rgb, gl_Color.a * inside);
    gl_Position = gl_ModelViewProjectionMatrix * p;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform float _Cutoff;
void main() {
    vec4 c = texture2D(_MainTex, uv) * tint;
    if (c.a < _Cutoff) discard;
    gl_FragColor = vec4(c.rgb, 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "texcoord" TexCoord0
                Bind "texcoord1" TexCoord1
                Matrix 0 [glstate_matrix_mvp]
                Vector 4 [_TreeBillboardCameraRight]
                Vector 5 [_TreeBillboardCameraUp]
                Vector 6 [_TreeBillboardCameraPos]
                Vector 7 [_TreeBillboardDistances]
                Float 8 [_Cutoff]
                SetTexture 0 [_MainTex] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform vec4 _TreeBillboardCameraRight;
uniform vec4 _TreeBillboardCameraUp;
uniform vec4 _TreeBillboardCameraPos;
uniform vec4 _TreeBillboardDistances;
in vec4 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
in vec2 in_TEXCOORD1;
out vec2 uv;
out vec4 tint;
void main() {
    vec4 p = in_POSITION0;
    vec2 away = p.xz - _TreeBillboardCameraPos.xz;
    float inside = dot(away, away) < _TreeBillboardDistances.x ? 1.0 : 0.0;
    p.xyz += _TreeBillboardCameraRight.xyz * in_TEXCOORD1.x + _TreeBillboardCameraUp.xyz * in_TEXCOORD1.y;
    uv = vec2(in_TEXCOORD0.x, in_TEXCOORD0.y < 0.0 ? 0.0 : 1.0);
    tint = vec4(in_COLOR0.rgb, in_COLOR0.a * inside);
    gl_Position = glstate_matrix_mvp * p;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform float _Cutoff;
in vec2 uv;
in vec4 tint;
out vec4 color;
void main() {
    vec4 c = texture(_MainTex, uv) * tint;
    if (c.a < _Cutoff) discard;
    color = vec4(c.rgb, 1.0);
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
