#include "Runtime/Core/Logging/LogOnce.h"

#include <cstring>
#include <set>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Startup/RuntimeStatic.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace
{
struct RepeatingLogMessage
{
    std::string message;
    int mode;
    int instanceID;

    bool operator<(const RepeatingLogMessage& other) const
    {
        if (instanceID != other.instanceID)
            return instanceID < other.instanceID;
        if (mode != other.mode)
            return mode < other.mode;
        return message < other.message;  // byte order
    }
};

typedef std::set<RepeatingLogMessage> RepeatingLogMessages;
RuntimeStatic<RepeatingLogMessages> s_RepeatingLogMessages(kMemUtility, "LogMessages");

// Loading threads log once too; the set is not safe for concurrent inserts. The
// lock outlives static destruction, as the log's own locks do.
struct RepeatingLogMessagesLockTag;
Mutex& RepeatingLogMessagesLock()
{
    return ImmortalMutex<RepeatingLogMessagesLockTag>();
}

// True when the triple is new (or there is no set to remember it in).
bool RememberMessage(const char* message, int mode, int instanceID)
{
    AutoLock lock(RepeatingLogMessagesLock());
    RepeatingLogMessages* messages = s_RepeatingLogMessages.Get();
    return !messages || messages->insert(RepeatingLogMessage{message, mode, instanceID}).second;
}
}

void LogRepeatingStringWithFlags(const char* message, int mode, int instanceID)
{
    if (!message)
        message = "";
    // Without the set (before start-up, after cleanup) every message is logged.
    // The lock is released before logging: a log callback may log once itself.
    if (!RememberMessage(message, mode, instanceID))
        return;
    DebugStringToFile(message, 0, "", 0, mode, instanceID);
}

void ClearRepeatingLogMessageState()
{
    AutoLock lock(RepeatingLogMessagesLock());
    if (RepeatingLogMessages* messages = s_RepeatingLogMessages.Get())
        messages->clear();
}
