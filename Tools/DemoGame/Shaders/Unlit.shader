// The demo's first shader: every surface in one colour, the material's _Color.
// With the scene's fog ("FOG_LINEAR", "FOG_EXP", "FOG_EXP2") the colour
// blends towards the fog colour by the fog factor at the pixel's depth along
// the view.
Shader "Demo/Unlit" {
Properties {
    _Color ("Colour", Color) = (0.2, 0.6, 1, 1)
}
SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
        Name "BASE"
        Cull Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Vector 0 [_Color]
                "!!GLSL
#version 120
#ifdef VERTEX
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
void main() { gl_FragColor = _Color; }
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "FOG_LINEAR" }
                Bind "vertex" Vertex
                Vector 0 [_Color]
                "!!GLSL
#version 120
#ifdef VERTEX
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
uniform vec4 vezod_FogColor;
uniform vec4 vezod_FogParams;
uniform vec4 vezod_OrthoParams;
uniform vec4 _ProjectionParams;
float FogFactor() {
    float d = vezod_OrthoParams.w > 0.5 ? mix(_ProjectionParams.y, _ProjectionParams.z, gl_FragCoord.z) : 1.0 / gl_FragCoord.w;
    return clamp(d * vezod_FogParams.z + vezod_FogParams.w, 0.0, 1.0);
}
vec4 FogBlend(vec4 c) { return vec4(mix(vezod_FogColor.rgb, c.rgb, FogFactor()), c.a); }
uniform vec4 _Color;
void main() { gl_FragColor = FogBlend(_Color); }
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "FOG_EXP" }
                Bind "vertex" Vertex
                Vector 0 [_Color]
                "!!GLSL
#version 120
#ifdef VERTEX
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
uniform vec4 vezod_FogColor;
uniform vec4 vezod_FogParams;
uniform vec4 vezod_OrthoParams;
uniform vec4 _ProjectionParams;
float FogFactor() {
    float d = vezod_OrthoParams.w > 0.5 ? mix(_ProjectionParams.y, _ProjectionParams.z, gl_FragCoord.z) : 1.0 / gl_FragCoord.w;
    return clamp(exp2(-vezod_FogParams.y * d), 0.0, 1.0);
}
vec4 FogBlend(vec4 c) { return vec4(mix(vezod_FogColor.rgb, c.rgb, FogFactor()), c.a); }
uniform vec4 _Color;
void main() { gl_FragColor = FogBlend(_Color); }
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "FOG_EXP2" }
                Bind "vertex" Vertex
                Vector 0 [_Color]
                "!!GLSL
#version 120
#ifdef VERTEX
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
uniform vec4 vezod_FogColor;
uniform vec4 vezod_FogParams;
uniform vec4 vezod_OrthoParams;
uniform vec4 _ProjectionParams;
float FogFactor() {
    float d = vezod_OrthoParams.w > 0.5 ? mix(_ProjectionParams.y, _ProjectionParams.z, gl_FragCoord.z) : 1.0 / gl_FragCoord.w;
    float x = vezod_FogParams.x * d;
    return clamp(exp2(-x * x), 0.0, 1.0);
}
vec4 FogBlend(vec4 c) { return vec4(mix(vezod_FogColor.rgb, c.rgb, FogFactor()), c.a); }
uniform vec4 _Color;
void main() { gl_FragColor = FogBlend(_Color); }
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Matrix 0 [glstate_matrix_mvp]
                Vector 4 [_Color]
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
in vec4 in_POSITION0;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
out vec4 color;
void main() { color = _Color; }
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "FOG_LINEAR" }
                Bind "vertex" Vertex
                Matrix 0 [glstate_matrix_mvp]
                Vector 4 [_Color]
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
in vec4 in_POSITION0;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
uniform vec4 vezod_FogColor;
uniform vec4 vezod_FogParams;
uniform vec4 vezod_OrthoParams;
uniform vec4 _ProjectionParams;
float FogFactor() {
    float d = vezod_OrthoParams.w > 0.5 ? mix(_ProjectionParams.y, _ProjectionParams.z, gl_FragCoord.z) : 1.0 / gl_FragCoord.w;
    return clamp(d * vezod_FogParams.z + vezod_FogParams.w, 0.0, 1.0);
}
vec4 FogBlend(vec4 c) { return vec4(mix(vezod_FogColor.rgb, c.rgb, FogFactor()), c.a); }
uniform vec4 _Color;
out vec4 color;
void main() { color = FogBlend(_Color); }
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "FOG_EXP" }
                Bind "vertex" Vertex
                Matrix 0 [glstate_matrix_mvp]
                Vector 4 [_Color]
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
in vec4 in_POSITION0;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
uniform vec4 vezod_FogColor;
uniform vec4 vezod_FogParams;
uniform vec4 vezod_OrthoParams;
uniform vec4 _ProjectionParams;
float FogFactor() {
    float d = vezod_OrthoParams.w > 0.5 ? mix(_ProjectionParams.y, _ProjectionParams.z, gl_FragCoord.z) : 1.0 / gl_FragCoord.w;
    return clamp(exp2(-vezod_FogParams.y * d), 0.0, 1.0);
}
vec4 FogBlend(vec4 c) { return vec4(mix(vezod_FogColor.rgb, c.rgb, FogFactor()), c.a); }
uniform vec4 _Color;
out vec4 color;
void main() { color = FogBlend(_Color); }
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "FOG_EXP2" }
                Bind "vertex" Vertex
                Matrix 0 [glstate_matrix_mvp]
                Vector 4 [_Color]
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
in vec4 in_POSITION0;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
uniform vec4 vezod_FogColor;
uniform vec4 vezod_FogParams;
uniform vec4 vezod_OrthoParams;
uniform vec4 _ProjectionParams;
float FogFactor() {
    float d = vezod_OrthoParams.w > 0.5 ? mix(_ProjectionParams.y, _ProjectionParams.z, gl_FragCoord.z) : 1.0 / gl_FragCoord.w;
    float x = vezod_FogParams.x * d;
    return clamp(exp2(-x * x), 0.0, 1.0);
}
vec4 FogBlend(vec4 c) { return vec4(mix(vezod_FogColor.rgb, c.rgb, FogFactor()), c.a); }
uniform vec4 _Color;
out vec4 color;
void main() { color = FogBlend(_Color); }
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
