// Text forms of what the shader language front end produces: the token stream
// with line numbers, the parser tree with every field, a compiled program
// blob's record, and the ordered messages. The dump tool prints them and the
// front end's tests compare them with expected files, so the form is stable:
// names rather than run-dependent IDs, sorted where the records are unordered.
#pragma once

#include <string>
#include <vector>

class ShaderErrors;

namespace Rizuzev
{
    struct ParserShader;
    struct ParserSubProgram;
    struct ScannedToken;
}

// "line N: NAME value" per token; single characters as 'c' or their code.
std::string DumpTokens(const std::vector<Rizuzev::ScannedToken>& tokens);
// The whole tree, two blanks of indentation per level.
std::string DumpParsedShader(const Rizuzev::ParserShader& shader);
std::string DumpSubProgram(const Rizuzev::ParserSubProgram& subProgram, int indent);
// "error|warning line N: message" in the list's order.
std::string DumpMessages(const ShaderErrors& errors);
