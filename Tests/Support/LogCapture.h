// Captures what the engine logs while a test runs, and keeps expected errors
// off the console.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"

struct CapturedLog
{
    LogType type;
    std::string message;  // the cleaned text, without file and line
};

// While alive, every logged message is recorded instead of printed.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<CapturedLog>& Entries() const;
    // Messages of the error, assert and exception types.
    std::vector<std::string> Errors() const;
    // True when some captured message contains the text.
    bool Contains(const std::string& text) const;
    // Everything printed to the console (printf_console included) while
    // capturing, copied under the capture's lock: threads may still be printing.
    std::string Console() const;
    void Clear();
};
