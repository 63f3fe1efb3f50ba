// Every kind of item the language has, once or twice. The expected dumps are
// Complete.renderer0.txt (legacy GL) and Complete.renderer17.txt (GL core).
Shader "Fixtures/Complete" {
Properties {
    [HideInInspector] [Header(Surface)] _Color ("Main Color", Color) = (1, 0.5, 0.25, 1)
    _MainTex ("Base (RGB)", 2D) = "white" { TexGen ObjectLinear }
    [NoScaleOffset] _Cube ("Reflection", Cube) = "" {}
    _Tint ("Tint", Vector) = (0.5, 0.5, 0.5)
    _Scale ("Scale", Float) = 2
    _Packed ("Packed", Float) = (1, 2, 3, 4)
    [Gamma] _Shininess ("Shininess", Range (0.01, 1)) = 0.078125
    _ZTest ("Depth test", Int) = 4
}

/* The category's state reaches both subshaders;
   /* comments nest */ and count their lines. */
Category {
    ZWrite Off
    Tags { "Queue"="Transparent" "RenderType"="Transparent" }

    SubShader {
        Tags { "LightMode"="ForwardBase" }
        LOD 300
        Blend SrcAlpha OneMinusSrcAlpha
        Pass {
            Name "base"
            Tags { "LightMode"="Vertex" "PassFlags"="OnlyDirectional" }
            ZTest [_ZTest]
            Cull Off
            ColorMask RGB
            Offset -1, -1
            AlphaTest Greater 0.5
            Lighting On
            SeparateSpecular On
            Color (1, 1, 1, 1)
            Material { Diffuse [_Color] Ambient (0.2, 0.2, 0.2, 1) Shininess [_Shininess] }
            Fog { Mode Exp2 Density 0.05 Color (0.5, 0.6, 0.7, 1) }
            Stencil { Ref 2 ReadMask 3 Comp Equal Pass Replace ZFailBack DecrWrap }
            BindChannels { Bind "vertex", vertex Bind "texcoord", texcoord0 }
            GpuProgramID 12
            Program "vp" {
                SubProgram "opengl " {
                    Keywords { "DIRECTIONAL" "LIGHTMAP_ON" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Vector 0 [_Color]
                    Matrix 1 [_Object2World]
                    Float 5 [_Scale]
                    "!!GLSL
#ifdef VERTEX
void main() { gl_Position = gl_Vertex; }
#endif
"
                }
                SubProgram "glcore " {
                    Keywords { "DIRECTIONAL" }
                    ConstBuffer "PerDraw" 52
                    Vector 0 [_Color]
                    Matrix 16 [_Object2World] 3
                    BindCB "PerDraw" 0
                    SetTexture 0 [_MainTex] 2D 0
                    SetBuffer 1 [_Lights]
                    "#version 150
void main() {}"
                }
                SubProgram "d3d9 " { Vector 0 [_Color] "vs_2_0" }
            }
            Program "fp" {
                SubProgram "opengl " { "!!GLSL" }
            }
            SetTexture [_MainTex] { ConstantColor [_Color] Combine Texture * Primary Double, Texture }
            SetTexture [_Cube] { Combine Previous Lerp(Texture) Constant Matrix [vezod_LightmapMatrix] }
        }
        BlendOp Add, Max
        Pass {
            Tags { "LightMode"="ShadowCaster" }
            Offset 1, 1
        }
        GrabPass { Name "grab" "_GrabTexture" Tags { "Queue"="Overlay" } }
        UsePass "Fixtures/Other/SHADOWCASTER"
    }

    SubShader {
        Fog { Mode Off }
        ColorMaterial AmbientAndDiffuse
        Pass { Blend Off }
    }
}

CustomEditor "FixtureEditor"
Dependency "BaseMapShader" = "Fixtures/Base"
Fallback "Diffuse"
}
