// A shader that parses with every warning and error the grammar and the
// directives report that does not stop a parse.
Shader "Fixtures/Messages" {
Properties {
    _MainTex ("t", 2D) = "black" { Matrix [_TexMatrix] TexGen SphereMap }
}
#warning this text is only a fixture
SubShader {
    Pass {
        BindChannels { Bind "normal", color Bind "color", color }
        Program "vp" { SubProgram { "first" } }
        Program "vp" { SubProgram { "second" } }
        Program "xp" { SubProgram { "lost" } }
        SetTexture [_MainTex] { Combine Texture +- Primary Matrix [_Other] }
        SetTexture [_MainTex] { Combine Texture * Primary +- Previous }
        SetTexture [_MainTex] { Combine Texture * Primary - Previous, Texture Dot3 Primary }
        SetTexture [_MainTex] { Combine Texture Dot3rgba Primary }
    }
}
#LINE 500
#error the error of the directive
Fallback Off
}
