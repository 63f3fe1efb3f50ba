// Clears by drawing a screen quad in the vertex colour: pass n clears what the
// flags n name (1 colour, 2 depth, 4 stencil; the stencil is set to 0).
Shader "Hidden/Internal-Clear" {
SubShader {
    Pass {
        Cull Off ZTest Always
        ColorMask 0
        ZWrite Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "color" Color
                "!!GLSL
#version 120
#ifdef VERTEX
varying vec4 vColor;
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; vColor = gl_Color; }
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
    Pass {
        Cull Off ZTest Always
        ColorMask RGBA
        ZWrite Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "color" Color
                "!!GLSL
#version 120
#ifdef VERTEX
varying vec4 vColor;
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; vColor = gl_Color; }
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
    Pass {
        Cull Off ZTest Always
        ColorMask 0
        ZWrite On
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "color" Color
                "!!GLSL
#version 120
#ifdef VERTEX
varying vec4 vColor;
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; vColor = gl_Color; }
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
    Pass {
        Cull Off ZTest Always
        ColorMask RGBA
        ZWrite On
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "color" Color
                "!!GLSL
#version 120
#ifdef VERTEX
varying vec4 vColor;
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; vColor = gl_Color; }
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
    Pass {
        Cull Off ZTest Always
        ColorMask 0
        ZWrite Off
        Stencil { Ref 0 Comp Always Pass Replace }
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "color" Color
                "!!GLSL
#version 120
#ifdef VERTEX
varying vec4 vColor;
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; vColor = gl_Color; }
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
    Pass {
        Cull Off ZTest Always
        ColorMask RGBA
        ZWrite Off
        Stencil { Ref 0 Comp Always Pass Replace }
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "color" Color
                "!!GLSL
#version 120
#ifdef VERTEX
varying vec4 vColor;
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; vColor = gl_Color; }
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
    Pass {
        Cull Off ZTest Always
        ColorMask 0
        ZWrite On
        Stencil { Ref 0 Comp Always Pass Replace }
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "color" Color
                "!!GLSL
#version 120
#ifdef VERTEX
varying vec4 vColor;
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; vColor = gl_Color; }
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
    Pass {
        Cull Off ZTest Always
        ColorMask RGBA
        ZWrite On
        Stencil { Ref 0 Comp Always Pass Replace }
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "color" Color
                "!!GLSL
#version 120
#ifdef VERTEX
varying vec4 vColor;
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; vColor = gl_Color; }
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
