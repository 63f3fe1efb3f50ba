// The demo's sky: drawn over the sky sphere, blue overhead fading to a pale
// horizon and a dark ground, by the direction of each point of the sphere.
Shader "Demo/Sky" {
SubShader {
    Tags { "Queue" = "Background" "RenderType" = "Background" }
    Pass {
        Cull Off ZWrite Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
                "!!GLSL
#version 120
#ifdef VERTEX
varying vec3 dir;
void main() { dir = gl_MultiTexCoord0.xyz; gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
varying vec3 dir;
void main()
{
    float y = normalize(dir).y;
    vec3 sky = mix(vec3(0.75, 0.8, 0.85), vec3(0.2, 0.4, 0.8), clamp(y, 0.0, 1.0));
    vec3 ground = mix(vec3(0.75, 0.8, 0.85), vec3(0.15, 0.13, 0.1), clamp(-y * 4.0, 0.0, 1.0));
    gl_FragColor = vec4(y >= 0.0 ? sky : ground, 1.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
                Matrix 0 [glstate_matrix_mvp]
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
in vec4 in_POSITION0;
in vec4 in_TEXCOORD0;
out vec3 dir;
void main() { dir = in_TEXCOORD0.xyz; gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
in vec3 dir;
out vec4 color;
void main()
{
    float y = normalize(dir).y;
    vec3 sky = mix(vec3(0.75, 0.8, 0.85), vec3(0.2, 0.4, 0.8), clamp(y, 0.0, 1.0));
    vec3 ground = mix(vec3(0.75, 0.8, 0.85), vec3(0.15, 0.13, 0.1), clamp(-y * 4.0, 0.0, 1.0));
    color = vec4(y >= 0.0 ? sky : ground, 1.0);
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
