// Camera-facing strips (lines and trails): the vertex colour blended over
// what is drawn by its alpha, unlit and unfogged, both sides drawn. A trail's
// tail fades out through its colours' alpha.
Shader "Demo/Strip" {
Properties {
}
SubShader {
    Tags { "Queue" = "Transparent" "RenderType" = "Transparent" }
    Pass {
        Cull Off
        ZWrite Off
        Blend SrcAlpha OneMinusSrcAlpha
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "color" Color
                "!!GLSL
#version 120
#ifdef VERTEX
varying vec4 vColor;
void main() { vColor = gl_Color; gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
varying vec4 vColor;
void main() { gl_FragColor = vColor; }
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "color" Color
                Matrix 0 [glstate_matrix_mvp]
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
in vec4 in_POSITION0;
in vec4 in_COLOR0;
out vec4 vColor;
void main() { vColor = in_COLOR0; gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
in vec4 vColor;
out vec4 color;
void main() { color = vColor; }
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
