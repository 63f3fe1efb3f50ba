// The state of the one parse that may run at a time: what the scanner and the
// grammar's actions read and fill. PreParseShader sets it up around each parse
// under the parse lock and clears it afterwards; nothing else may touch it.
//
// Kept global, not passed through the generated scanner and parser, because
// their interfaces are fixed by the generators; the lock (GetParserLock) is what
// makes that safe.
#pragma once

#include <string>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/Shading/Language/ParserRecords.h"

class ShaderErrors;
class StackAllocator;
class Mutex;

namespace Rizuzev
{
    // Serialises every parse and every token scan of the process.
    Mutex& GetParserLock();
}

extern Rizuzev::ParserShader* g_ParserCurrentShader;
extern ShaderErrors* g_ParserCurrentErrors;
extern GfxDeviceRenderer g_ParserCurrentRendererType;
// The strings of the scanner's tokens; every action returns them.
extern StackAllocator* g_ParserAllocator;
// The programs of the pass being read, by ShaderType (slot 0 unused).
extern Rizuzev::ParserProgram* g_CurrentPrograms[kShaderTypeCount];
// Set while a sub-program for another platform is read: its lines are consumed
// and nothing is built.
extern bool s_IgnoreCurrentSubProgram;
// The name of the shader most recently started; kept after the parse.
extern std::string g_LastParsedShaderName;

namespace Rizuzev
{
    // Token strings: a NUL-terminated copy of length bytes in the string pool, and
    // its return (null is ignored).
    char* AllocateParserString(const char* text, size_t length);
    void FreeParserString(char* text);
    // Destroys the pending programs of the pass being read.
    void ClearPendingPrograms();

    struct ScannedToken;
    // yylex with the token's value copied out of the value union (its string
    // returned to the pool); the code, 0 at the end of the stream.
    int ReadNextToken(ScannedToken& token);
}
