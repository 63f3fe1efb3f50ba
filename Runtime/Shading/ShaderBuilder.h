// Turning a parsed shader into its runtime form for the current device: the
// default property values, subshaders, passes with their render states, stage
// programs and their variants, with what the device cannot use dropped.
//
// Main thread only (the parse it follows uses process globals).
#pragma once

#include <string>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

class ShaderErrors;
class Shader;
struct PropertyNamesSet;

namespace Rizuzev
{
    class IntShader;
    class Pass;
    class Program;
    class ShaderState;
    class SubProgram;
    class SubShader;
    struct ParserGrabPass;
    struct ParserPass;
    struct ParserProgram;
    struct ParserShader;
    struct ParserShaderState;
    struct ParserSubProgram;
    struct ParserSubShader;

    // How fallbacks, use passes and dependencies find the runtime shader they
    // name: the shader assets (the dependencies of the shader being parsed,
    // else the name map), which set it at start-up and clear it at shutdown.
    // Null: no named shader is found.
    class IRuntimeShaderFinder
    {
    public:
        virtual ~IRuntimeShaderFinder() {}
        // The runtime shader of that name, or null.
        virtual IntShader* FindRuntimeShader(const std::string& name) = 0;
    };
    IRuntimeShaderFinder* GetRuntimeShaderFinder();
    void SetRuntimeShaderFinder(IRuntimeShaderFinder* finder);

    // Appends copies of the fallback's subshaders (sharing their passes).
    void ResolveFallback(IntShader& runtime);
    // Checks the named dependencies, drops what the device cannot use and
    // collects the properties the render states read.
    void LinkShader(IntShader& runtime);
    IntShader* CreateIntShaderFromParsedShader(const ParserShader& parsed, ShaderErrors& errors, const Shader* shader);
    // Null when a use pass adds no pass.
    SubShader* CreateSubShaderFromParsedSubShader(const ParserSubShader& parsed, ShaderErrors& errors, const Shader* shader);
    // Null for a deferred pass on a device without deferred shading.
    Pass* CreatePassFromParsedPass(const ParserPass& parsed, ShaderErrors& errors, const Shader* shader);
    Pass* CreatePassFromParsedGrabPass(const ParserGrabPass& parsed);
    void ShaderStateFromParsedShaderState(ShaderState& state, const ParserShaderState& parsed, PropertyNamesSet* names);
    Program* CreateProgramFromParsedProgram(const ParserProgram& parsed, ShaderType type, int gpuProgramID, PropertyNamesSet* names,
                                            const Shader* shader);
    SubProgram* CreateSubProgramFromParsedSubProgram(const ParserSubProgram& parsed, PropertyNamesSet* names);
}

// Parses the text for the renderer and builds its runtime shader; null when the
// text has errors or no subshader is left (with the warning, unless the text
// says Fallback Off; a shader object made at run time rather than loaded from a
// file, createdAtRunTime, gets the warning that asks about Material(string)).
// parsedOut receives the parse tree (or null), which the caller destroys.
Rizuzev::IntShader* ParseShader(const char* text, unsigned long length, Rizuzev::ParserShader** parsedOut, ShaderErrors& errors,
                                GfxDeviceRenderer renderer, const Shader* shader, bool createdAtRunTime = false);
