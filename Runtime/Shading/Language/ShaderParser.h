// Driving a parse of a shader text: the parser tree of one text for one
// renderer, the root render state every parse starts from, and the platform
// check of named sub-programs. The conversion of the tree into runtime shaders
// builds on these.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

class ShaderErrors;

namespace Rizuzev
{
    struct ParserShader;
    struct ParserShaderState;
}

// Scans and parses the text (a leading UTF-8 byte-order mark is skipped) for the
// renderer. Every message goes to errors (existing entries stay). Returns the
// tree, which the caller destroys with VEZOD_DELETE(tree, kMemShader), or null
// after a syntax error or an exhausted parse stack. Parses are serialised by
// one lock: the scanner and the grammar keep process-wide state.
Rizuzev::ParserShader* PreParseShader(const char* text, unsigned long length, GfxDeviceRenderer renderer, ShaderErrors& errors);

// The root values: depth test LEqual with writes, cull back, blend One Zero for
// colour and alpha with Add, colour mask RGBA, stencil always/keep with masks
// 255, fog from the global fog properties, no GPU program ID.
void CreateDefaultShaderState(Rizuzev::ParserShaderState& state);

// True when a sub-program for the named platform is to be skipped on the
// renderer. Null names are never skipped; renderers 0-3, 6 and 12-14 need their
// API's name in it, the GL ES and GL core renderers one of the program tags the
// device recorded; every other renderer keeps every sub-program.
bool ComputeIgnoreCurrentSubProgram(GfxDeviceRenderer renderer, const char* platformName);

namespace Rizuzev
{
    // One token as the scanner returned it, for inspection.
    struct ScannedToken
    {
        int code = 0;        // a token code from 258, or a single character
        int line = 0;        // the scanner's line once the token was read
        int value = 0;       // value tokens
        float number = 0.0f; // NUMBER
        std::string text;    // IDENTIFIER, STRING, PROPREF
    };

    // Scans the text as a parse would (same lock, byte-order mark and messages)
    // and appends every token up to the end of the token stream.
    void ScanShaderTokens(const char* text, unsigned long length, std::vector<ScannedToken>& tokens, ShaderErrors& errors);

    // "SHADER" to "STENCILOP" for the codes 258 to 359; null for any other code.
    const char* GetTokenName(int code);
}
