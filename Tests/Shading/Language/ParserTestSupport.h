// Parsing shader texts in the front end's tests: the tree as an owning
// pointer, and the messages of the parse.
#pragma once

#include <memory>
#include <string>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Shading/Language/ParserRecords.h"
#include "Runtime/Shading/Language/ShaderErrors.h"
#include "Runtime/Shading/Language/ShaderParser.h"

struct ParsedShaderDeleter
{
    void operator()(Rizuzev::ParserShader* shader) const { VEZOD_DELETE(shader, kMemShader); }
};
typedef std::unique_ptr<Rizuzev::ParserShader, ParsedShaderDeleter> ParsedShaderPtr;

inline ParsedShaderPtr ParseShaderText(const std::string& text, ShaderErrors& errors, GfxDeviceRenderer renderer = kGfxRendererOpenGL)
{
    return ParsedShaderPtr(PreParseShader(text.data(), text.size(), renderer, errors));
}

// The messages as "error|warning <line>: <text>" lines, in the list's order.
inline std::string DescribeMessages(const ShaderErrors& errors)
{
    std::string text;
    for (const ShaderErrors::ShaderError& error : errors.GetErrors())
        text += std::string(error.warning ? "warning " : "error ") + std::to_string(error.line) + ": " + error.message + "\n";
    return text;
}

// The first pass of the first subshader, which most grammar tests look at.
inline const Rizuzev::ParserPass& FirstPass(const Rizuzev::ParserShader& shader)
{
    return static_cast<const Rizuzev::ParserPass&>(*shader.m_SubShaders.at(0)->m_Passes.at(0));
}
