/*
 * Records log messages through two handlers that are installed while at least one LogCapture is
 * alive. One handler stores each cleaned entry with its type, and the other gathers the raw
 * console text and keeps it from being printed. The records belong to the process and not to an
 * object, so nested captures share them, and Clear on one empties them for the others.
 */
#include "Tests/Support/LogCapture.h"

#include <cstdio>
#include <mutex>

namespace
{
// s_Lock guards what was captured and is taken inside the log's handler calls;
// s_ActiveLock guards installing the handlers and is never held while the log
// calls them, so the two locks are never taken in opposite orders.
std::mutex s_Lock;
std::mutex s_ActiveLock;
std::vector<CapturedLog> s_Entries;
std::string s_Console;
int s_Active = 0;

std::string FormatArgs(const char* format, va_list args)
{
    // Longer messages are cut to 16383 characters and a terminator.
    char buffer[16384];
    vsnprintf(buffer, sizeof(buffer), format, args);
    return buffer;
}

bool CleanHandler(LogType type, const char* format, va_list args)
{
    std::string text = FormatArgs(format, args);
    // Trailing line breaks go, so tests can compare whole messages; the console text keeps them.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::lock_guard<std::mutex> lock(s_Lock);
    s_Entries.push_back({type, text});
    return true;
}

bool EntryHandler(LogType /*type*/, const char* format, va_list args)
{
    std::string text = FormatArgs(format, args);
    std::lock_guard<std::mutex> lock(s_Lock);
    s_Console += text;
    return false;  // keep it off the console
}
}

LogCapture::LogCapture()
{
    std::lock_guard<std::mutex> active(s_ActiveLock);
    if (s_Active++ == 0)
    {
        {
            // Only the outermost capture clears, and it does so before the handlers go in, so no
            // message caught by them is lost.
            std::lock_guard<std::mutex> lock(s_Lock);
            s_Entries.clear();
            s_Console.clear();
        }
        AddCleanLogEntryHandler(CleanHandler);
        SetLogEntryHandler(EntryHandler);
    }
}

LogCapture::~LogCapture()
{
    std::lock_guard<std::mutex> active(s_ActiveLock);
    if (--s_Active == 0)
    {
        RemoveCleanLogEntryHandler(CleanHandler);
        SetLogEntryHandler(nullptr);
    }
}

const std::vector<CapturedLog>& LogCapture::Entries() const { return s_Entries; }

std::vector<std::string> LogCapture::Errors() const
{
    std::lock_guard<std::mutex> lock(s_Lock);
    std::vector<std::string> errors;
    for (const CapturedLog& e : s_Entries)
        if (e.type == LogType_Error || e.type == LogType_Assert || e.type == LogType_Exception)
            errors.push_back(e.message);
    return errors;
}

bool LogCapture::Contains(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(s_Lock);
    for (const CapturedLog& e : s_Entries)
        if (e.message.find(text) != std::string::npos)
            return true;
    // Text that reached only the console handler counts too, though Entries does not list it.
    return s_Console.find(text) != std::string::npos;
}

std::string LogCapture::Console() const
{
    std::lock_guard<std::mutex> lock(s_Lock);
    return s_Console;
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(s_Lock);
    s_Entries.clear();
    s_Console.clear();
}
