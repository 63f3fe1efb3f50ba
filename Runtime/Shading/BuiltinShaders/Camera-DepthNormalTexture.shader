// The camera's depth-normals texture: for opaque objects, the view-space
// normal in red and green (stereographic, scaled by 1 / 1.7777) and the
// linear depth from 0 at the camera to 1 at the far plane in blue and alpha
// (two 8-bit halves).
Shader "Hidden/Camera-DepthNormalTexture" {
SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                "!!GLSL
#version 120
varying vec4 normalDepth;
#ifdef VERTEX
uniform vec4 _ProjectionParams;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    normalDepth.xyz = normalize(gl_NormalMatrix * gl_Normal);
    normalDepth.w = -(gl_ModelViewMatrix * gl_Vertex).z * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
vec4 EncodeDepthNormal(float depth, vec3 n) {
    vec2 e = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    vec2 d = fract(vec2(1.0, 255.0) * depth);
    d.x -= d.y / 255.0;
    return vec4(e, d);
}
void main() { gl_FragColor = EncodeDepthNormal(normalDepth.w, normalize(normalDepth.xyz)); }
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
uniform mat4 glstate_matrix_modelview0;
uniform mat4 glstate_matrix_invtrans_modelview0;
uniform vec4 _ProjectionParams;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
out vec4 normalDepth;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normalDepth.xyz = normalize((glstate_matrix_invtrans_modelview0 * vec4(in_NORMAL0, 0.0)).xyz);
    normalDepth.w = -(glstate_matrix_modelview0 * in_POSITION0).z * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
in vec4 normalDepth;
out vec4 color;
vec4 EncodeDepthNormal(float depth, vec3 n) {
    vec2 e = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    vec2 d = fract(vec2(1.0, 255.0) * depth);
    d.x -= d.y / 255.0;
    return vec4(e, d);
}
void main() { color = EncodeDepthNormal(normalDepth.w, normalize(normalDepth.xyz)); }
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
