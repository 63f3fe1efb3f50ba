// What is drawn in place of a shader that cannot be used on this device, or
// whose programs failed: every surface in solid magenta.
Shader "Hidden/InternalErrorShader" {
SubShader {
    Pass {
        Cull Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                "!!GLSL
#version 120
#ifdef VERTEX
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Matrix 0 [glstate_matrix_mvp]
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
in vec4 in_POSITION0;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
out vec4 color;
void main() { color = vec4(1.0, 0.0, 1.0, 1.0); }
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
