Shader "Fixtures/Tokens" {
// SubShader subshader SUBSHADER SubShaderX
SubShader subshader SUBSHADER SubShaderX
1.5.3 1e5 -.5 --1 +1
[_MainTex] [_A B] [1a]
#LINE 120
ColorMask RGB ColorMask 0 ColorMask A
ZTest [_ZTest] SetTexture Less SetTexture [_T] { Combine Texture * Primary, Previous  Alpha }
ColorMaterial

 Emission "two
lines" x
#warning check this
/* /* nested */ */ End
