// Which program texts the running device can use, and the factory that turns a
// usable text into a program of the matching device family.
//
// A shader pass carries one program text per API and feature level, each
// beginning with a prefix ("!!GLSL", "!!GLES3", "!!GL4x", "vs_3_0" ...). The
// prefix is compared over its own length, in a fixed order: "!!GLES31AEP" before
// "!!GLES31", before "!!GLES3", before "!!GLES".
#pragma once

#include <string>

class ChannelAssigns;
class GpuProgram;
class GpuProgramParameters;
struct PropertyNamesSet;

// The in/out record of one program creation. The caller sets the property-name
// set and the shader name; the program's constructor creates the parameters and
// channel assigns, which the record owns until it is destroyed.
struct CreateGpuProgramOutput
{
    CreateGpuProgramOutput() = default;
    ~CreateGpuProgramOutput();
    CreateGpuProgramOutput(const CreateGpuProgramOutput&) = delete;
    CreateGpuProgramOutput& operator=(const CreateGpuProgramOutput&) = delete;

    GpuProgramParameters* CreateParams();
    ChannelAssigns* CreateChannelAssigns();

    GpuProgramParameters* params = nullptr;
    ChannelAssigns* channelAssigns = nullptr;
    PropertyNamesSet* propertyNames = nullptr;   // not owned
    const char* shaderName = nullptr;            // not owned; "<unknown>" in messages when null
};

// The constructors of the device families' programs, installed by the device
// code that defines them (the OpenGL devices); a family without one creates
// nothing.
typedef GpuProgram* (*GpuProgramConstructor)(const char* source, CreateGpuProgramOutput& output);
struct GpuProgramFactories
{
    GpuProgramConstructor legacyGLSL = nullptr;   // "!!GLSL" on renderer 0
    GpuProgramConstructor glesGLSL = nullptr;     // the ES and GL core texts on renderers 8, 11 and 17
};
GpuProgramFactories& GetGpuProgramFactories();

// 0 when the text is to be created on the main-thread device, 1 when it belongs
// to another API or level and is skipped silently.
int CheckGpuProgramUsable(const char* source);
// The program for the text on the real device, or null (with a console line or a
// warning for texts it cannot serve). A program that failed to compile is still
// returned: callers test IsSupported.
GpuProgram* CreateGpuProgram(const std::string& source, CreateGpuProgramOutput& output);

namespace glsl
{
    // The text of every "#ifdef <name>" block (name followed by whitespace) up to
    // its own "#endif", concatenated; the rest (when asked for) receives the source
    // without those blocks. An unterminated block is not extracted.
    std::string ExtractDefineBlock(const std::string& defineName, const std::string& source, std::string* outRemainder);
}
