// Billboards: each vertex sits at its instance's position and is pushed out
// along the camera's tangent and world up by its cut-out vertex, the slot's
// size and the instance's scales; the image is picked from the slot's images
// by the camera's angle about the billboard's yaw, and texels below _Cutoff
// are cut away.
Shader "Demo/Billboard" {
Properties {
    _MainTex ("Images", 2D) = "white" {}
    _Cutoff ("Alpha cut-off", Float) = 0.5
    // Filled per batch; declared so that the batch materials carry them.
    _TreeInfo0 ("Slot 0 images", Vector) = (0, 0, 0, 0)
    _TreeInfo1 ("Slot 1 images", Vector) = (0, 0, 0, 0)
    _TreeInfo2 ("Slot 2 images", Vector) = (0, 0, 0, 0)
    _TreeInfo3 ("Slot 3 images", Vector) = (0, 0, 0, 0)
    _TreeSize0 ("Slot 0 size", Vector) = (0, 0, 0, 0)
    _TreeSize1 ("Slot 1 size", Vector) = (0, 0, 0, 0)
    _TreeSize2 ("Slot 2 size", Vector) = (0, 0, 0, 0)
    _TreeSize3 ("Slot 3 size", Vector) = (0, 0, 0, 0)
    _ImageTexCoords0 ("Image 0", Vector) = (0, 0, 0, 0)
    _ImageTexCoords1 ("Image 1", Vector) = (0, 0, 0, 0)
    _ImageTexCoords2 ("Image 2", Vector) = (0, 0, 0, 0)
    _ImageTexCoords3 ("Image 3", Vector) = (0, 0, 0, 0)
    _ImageTexCoords4 ("Image 4", Vector) = (0, 0, 0, 0)
    _ImageTexCoords5 ("Image 5", Vector) = (0, 0, 0, 0)
    _ImageTexCoords6 ("Image 6", Vector) = (0, 0, 0, 0)
    _ImageTexCoords7 ("Image 7", Vector) = (0, 0, 0, 0)
    _ImageTexCoords8 ("Image 8", Vector) = (0, 0, 0, 0)
    _ImageTexCoords9 ("Image 9", Vector) = (0, 0, 0, 0)
    _ImageTexCoords10 ("Image 10", Vector) = (0, 0, 0, 0)
    _ImageTexCoords11 ("Image 11", Vector) = (0, 0, 0, 0)
    _ImageTexCoords12 ("Image 12", Vector) = (0, 0, 0, 0)
    _ImageTexCoords13 ("Image 13", Vector) = (0, 0, 0, 0)
    _ImageTexCoords14 ("Image 14", Vector) = (0, 0, 0, 0)
    _ImageTexCoords15 ("Image 15", Vector) = (0, 0, 0, 0)
    _ImageTexCoords16 ("Image 16", Vector) = (0, 0, 0, 0)
    _ImageTexCoords17 ("Image 17", Vector) = (0, 0, 0, 0)
    _ImageTexCoords18 ("Image 18", Vector) = (0, 0, 0, 0)
    _ImageTexCoords19 ("Image 19", Vector) = (0, 0, 0, 0)
    _ImageTexCoords20 ("Image 20", Vector) = (0, 0, 0, 0)
    _ImageTexCoords21 ("Image 21", Vector) = (0, 0, 0, 0)
    _ImageTexCoords22 ("Image 22", Vector) = (0, 0, 0, 0)
    _ImageTexCoords23 ("Image 23", Vector) = (0, 0, 0, 0)
    _ImageTexCoords24 ("Image 24", Vector) = (0, 0, 0, 0)
    _ImageTexCoords25 ("Image 25", Vector) = (0, 0, 0, 0)
    _ImageTexCoords26 ("Image 26", Vector) = (0, 0, 0, 0)
    _ImageTexCoords27 ("Image 27", Vector) = (0, 0, 0, 0)
    _ImageTexCoords28 ("Image 28", Vector) = (0, 0, 0, 0)
    _ImageTexCoords29 ("Image 29", Vector) = (0, 0, 0, 0)
    _ImageTexCoords30 ("Image 30", Vector) = (0, 0, 0, 0)
    _ImageTexCoords31 ("Image 31", Vector) = (0, 0, 0, 0)
}
SubShader {
    Tags { "Queue" = "AlphaTest" "RenderType" = "TransparentCutout" }
    Pass {
        Cull Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "texcoord" TexCoord0
                Bind "texcoord1" TexCoord1
                Float 0 [_Cutoff]
                SetTexture 0 [_MainTex] 2D 0
                "!!GLSL
#version 120
#ifdef VERTEX
uniform vec4 _BillboardTangent;
uniform float _CameraXZAngle;
uniform vec4 _TreeInfo[4];
uniform vec4 _TreeSize[4];
uniform vec4 _ImageTexCoords[32];
vec3 BillboardOffset(vec2 cut, vec4 inst, vec4 size) {
    // Across the view along the camera's tangent, up along world y; the
    // instance scales both (single draws carry the scale in the object matrix
    // and pass 1).
    return _BillboardTangent.xyz * ((cut.x - 0.5) * size.x * inst.x) + vec3(0.0, (cut.y * size.y + size.z) * inst.y, 0.0);
}
vec2 BillboardUV(vec2 cut, vec4 inst, vec4 info) {
    // The image nearest the camera's angle about the billboard's own yaw;
    // info.y is images per radian, info.z the slot's first image.
    float image = mod(floor((_CameraXZAngle - inst.z) * info.y + 0.5), info.x);
    vec4 rect = _ImageTexCoords[int(info.z + image + 0.5)];
    // A rotated image (negated z and w) is stored turned a quarter.
    return rect.z < 0.0 ? vec2(rect.x - rect.z * cut.y, rect.y - rect.w * cut.x) : vec2(rect.x + rect.z * cut.x, rect.y + rect.w * cut.y);
}
varying vec2 vUV;
void main() {
    // The slot travels in the colour's alpha byte.
    int slot = int(gl_Color.a * 255.0 + 0.5);
    vec4 inst = gl_MultiTexCoord1;
    gl_Position = gl_ModelViewProjectionMatrix * vec4(gl_Vertex.xyz + BillboardOffset(gl_MultiTexCoord0.xy, inst, _TreeSize[slot]), 1.0);
    vUV = BillboardUV(gl_MultiTexCoord0.xy, inst, _TreeInfo[slot]);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform float _Cutoff;
varying vec2 vUV;
void main() {
    vec4 c = texture2D(_MainTex, vUV);
    if (c.a < _Cutoff)
        discard;
    gl_FragColor = c;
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
                Float 4 [_Cutoff]
                SetTexture 0 [_MainTex] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform vec4 _BillboardTangent;
uniform float _CameraXZAngle;
uniform vec4 _TreeInfo[4];
uniform vec4 _TreeSize[4];
uniform vec4 _ImageTexCoords[32];
vec3 BillboardOffset(vec2 cut, vec4 inst, vec4 size) {
    // Across the view along the camera's tangent, up along world y; the
    // instance scales both (single draws carry the scale in the object matrix
    // and pass 1).
    return _BillboardTangent.xyz * ((cut.x - 0.5) * size.x * inst.x) + vec3(0.0, (cut.y * size.y + size.z) * inst.y, 0.0);
}
vec2 BillboardUV(vec2 cut, vec4 inst, vec4 info) {
    // The image nearest the camera's angle about the billboard's own yaw;
    // info.y is images per radian, info.z the slot's first image.
    float image = mod(floor((_CameraXZAngle - inst.z) * info.y + 0.5), info.x);
    vec4 rect = _ImageTexCoords[int(info.z + image + 0.5)];
    // A rotated image (negated z and w) is stored turned a quarter.
    return rect.z < 0.0 ? vec2(rect.x - rect.z * cut.y, rect.y - rect.w * cut.x) : vec2(rect.x + rect.z * cut.x, rect.y + rect.w * cut.y);
}
in vec4 in_POSITION0;
in vec4 in_COLOR0;
in vec4 in_TEXCOORD0;
in vec4 in_TEXCOORD1;
out vec2 vUV;
void main() {
    int slot = int(in_COLOR0.a * 255.0 + 0.5);
    gl_Position = glstate_matrix_mvp * vec4(in_POSITION0.xyz + BillboardOffset(in_TEXCOORD0.xy, in_TEXCOORD1, _TreeSize[slot]), 1.0);
    vUV = BillboardUV(in_TEXCOORD0.xy, in_TEXCOORD1, _TreeInfo[slot]);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform float _Cutoff;
in vec2 vUV;
out vec4 color;
void main() {
    vec4 c = texture(_MainTex, vUV);
    if (c.a < _Cutoff)
        discard;
    color = c;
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
