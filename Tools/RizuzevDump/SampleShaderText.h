// Shader texts of a chosen size for measurements and their tests: one shader
// whose subshaders repeat a pass with every kind of command until the text is
// at least the size asked for.
#pragma once

#include <cstddef>
#include <string>

enum class SampleShaderKind
{
    // Passes with two sub-programs each, most bytes in their program texts, as
    // in compiled shader assets.
    kProgramHeavy,
    // Passes of render-state commands and texture stages only: a token every few bytes.
    kTokenDense
};

std::string MakeSampleShaderText(size_t minimumBytes, SampleShaderKind kind);
