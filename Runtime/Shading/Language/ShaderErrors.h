// The messages that reading a shader text produces: the scanner's directives
// and errors, the grammar's warnings and errors, and later the building and
// linking messages. The shader asset keeps one list and hands it to every parse.
//
// The list is an ordered set: errors before warnings, then by file, line,
// platform and message, so it prints in the same order however the messages
// arrived, and a message reported twice (a directive inside a block that the
// parser reads twice, a linking step that runs per pass) is kept once.
#pragma once

#include <set>
#include <string>

class Object;

class ShaderErrors
{
public:
    struct ShaderError
    {
        std::string message;
        std::string messageDetails;   // empty unless a caller fills it
        std::string file;             // empty for messages of the text itself
        int platform = -1;
        int line = 0;                 // -1 or 0 for messages about the shader as a whole
        bool warning = false;
        bool programError = false;    // from GPU program creation rather than from the text

        // Errors first, then file (byte order, a prefix first), line, platform
        // and message. Records equal under this order are one record.
        bool operator<(const ShaderError& other) const;
    };
    typedef std::set<ShaderError> ErrorSet;

    // Inserts a record with empty details and file and platform -1, unless an
    // identical one is present.
    void AddShaderError(const std::string& message, int line, bool warning, bool programError);
    // Drops every record that does not come from GPU program creation: a new
    // parse of the text reports those again, program errors it would not.
    void ClearNonProgramErrors();
    // True when some record is not a warning.
    bool HasErrors() const;
    // Each record, in the set's order, as "Shader <error|warning> in '<shader>':
    // <message>" with its line and details, through the central log with the
    // shader message modes; instanceID names the shader object (0 for none).
    // The context object is carried for the log's callers and not read.
    void LogErrors(const char* shaderName, const char* file, Object* context, int instanceID) const;

    const ErrorSet& GetErrors() const { return m_Errors; }
    bool IsEmpty() const { return m_Errors.empty(); }

private:
    ErrorSet m_Errors;
};
