// The far image of the terrain's trees: the material's _Color lit from a
// fixed direction in the tree's own space (the imposter camera draws each
// tree unturned at the origin), so that the faces of a plain trunk tell
// apart in its picture.
Shader "Demo/TreeBillboard" {
Properties {
    _Color ("Colour", Color) = (0.35, 0.25, 0.15, 1)
    _Cutoff ("Alpha cut-off", Float) = 0.5
}
SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
        Cull Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Vector 0 [_Color]
                "!!GLSL
#version 120
varying vec3 normal;
#ifdef VERTEX
void main() { normal = gl_Normal; gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
void main() {
    float light = 0.55 + 0.45 * max(dot(normalize(normal), normalize(vec3(-0.8, 0.5, 0.3))), 0.0);
    gl_FragColor = vec4(_Color.rgb * light, _Color.a);
}
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Matrix 0 [glstate_matrix_mvp]
                Vector 4 [_Color]
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
out vec3 normal;
void main() { normal = in_NORMAL0; gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
in vec3 normal;
out vec4 color;
void main() {
    float light = 0.55 + 0.45 * max(dot(normalize(normal), normalize(vec3(-0.8, 0.5, 0.3))), 0.0);
    color = vec4(_Color.rgb * light, _Color.a);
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
