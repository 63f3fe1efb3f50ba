Shader "Fixtures/SyntaxError" {
SubShader {
    Pass {
        #warning seen before the error
        Cull Sideways
    }
}
}
