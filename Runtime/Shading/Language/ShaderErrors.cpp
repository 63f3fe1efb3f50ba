#include "Runtime/Shading/Language/ShaderErrors.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"

namespace
{
    // The log modes of shader messages: a warning or an error that the console
    // and the cleaned log both show, marked as coming from shader compilation.
    constexpr int kShaderWarningLogMode = 0x40084;
    constexpr int kShaderErrorLogMode = 0x40044;
}

bool ShaderErrors::ShaderError::operator<(const ShaderError& other) const
{
    if (warning != other.warning)
        return !warning;
    // std::string compares bytes as unsigned char, a prefix before the longer text.
    const int fileOrder = file.compare(other.file);
    if (fileOrder != 0)
        return fileOrder < 0;
    if (line != other.line)
        return line < other.line;
    if (platform != other.platform)
        return platform < other.platform;
    return message.compare(other.message) < 0;
}

void ShaderErrors::AddShaderError(const std::string& message, int line, bool warning, bool programError)
{
    ShaderError error;
    error.message = message;
    error.line = line;
    error.warning = warning;
    error.programError = programError;
    m_Errors.insert(error);
}

void ShaderErrors::ClearNonProgramErrors()
{
    for (ErrorSet::iterator it = m_Errors.begin(); it != m_Errors.end();)
    {
        if (it->programError)
            ++it;
        else
            it = m_Errors.erase(it);
    }
}

bool ShaderErrors::HasErrors() const
{
    // Errors sort first: the first record tells.
    return !m_Errors.empty() && !m_Errors.begin()->warning;
}

void ShaderErrors::LogErrors(const char* shaderName, const char* file, Object*, int instanceID) const
{
    for (const ShaderError& error : m_Errors)
    {
        // Joined rather than formatted: a directive's message may be longer than
        // the formatter's buffer.
        std::string text = std::string("Shader ") + (error.warning ? "warning" : "error") + " in '" + (shaderName ? shaderName : "") + "': ";
        text += error.message;
        if (error.line > 0)
        {
            if (!error.file.empty())
                text += " at " + error.file + Format("(%i)", error.line);
            else
                text += Format(" at line %i", error.line);
        }
        if (!error.messageDetails.empty())
        {
            text += "\n\n";
            text += error.messageDetails;
        }
        const char* logFile = !error.file.empty() ? error.file.c_str() : (file ? file : "");
        DebugStringToFile(text.c_str(), 0, logFile, error.line, error.warning ? kShaderWarningLogMode : kShaderErrorLogMode, instanceID,
                          instanceID);
    }
}
