// A realtime-GI debug view: the mesh in its vertex colours.
Shader "Hidden/GIDebug/VertexColors" {
SubShader {
    Pass {
        Cull Off Fog { Mode Off }
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "color" Color
                "!!GLSL
#version 120
varying vec4 vColor;
#ifdef VERTEX
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; vColor = gl_Color; }
#endif
#ifdef FRAGMENT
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
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; vColor = in_COLOR0; }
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
