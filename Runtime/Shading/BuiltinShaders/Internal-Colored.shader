// Lines and shapes drawn in immediate mode by scripts: the vertex colour tinted
// by the material's _Color, blended over what is behind, both sides drawn.
Shader "Hidden/Internal-Colored" {
Properties {
    _Color ("Color", Color) = (1, 1, 1, 1)
}
SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
    Pass {
        ZWrite Off Cull Off Fog { Mode Off }
        Blend SrcAlpha OneMinusSrcAlpha
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "color" Color
                Vector 0 [_Color]
                "!!GLSL
#version 120
#ifdef VERTEX
varying vec4 vColor;
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; vColor = gl_Color; }
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
varying vec4 vColor;
void main() { gl_FragColor = vColor * _Color; }
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "color" Color
                Matrix 0 [glstate_matrix_mvp]
                Vector 4 [_Color]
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
uniform vec4 _Color;
in vec4 vColor;
out vec4 color;
void main() { color = vColor * _Color; }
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
