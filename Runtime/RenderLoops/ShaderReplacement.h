// Shader replacement: which subshader of a replacement shader draws an
// object, by the value of the replacement tag on the object's shader.
#pragma once

class Shader;

// Without a replacement: the shader's active subshader. With one and no tag
// (negative ID): 0. Otherwise the replacement's first subshader whose tag has
// the object's value (tagValue, or the shader's own when tagValue is
// negative), or -1 when none has it or the object's shader has no value.
int CalculateSubShaderIndexToUse(Shader* shader, Shader* replacement, int tagID, int tagValue);
