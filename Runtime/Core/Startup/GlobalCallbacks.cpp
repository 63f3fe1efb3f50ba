#include "Runtime/Core/Startup/GlobalCallbacks.h"

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Zero-filled static storage: modules may register from their static
// constructors, before any dynamic initialisation of this file.
GlobalCallbacks s_GlobalCallbacks;
}

GlobalCallbacks& GlobalCallbacks::Get() { return s_GlobalCallbacks; }

void ReportCallbackRegistrationFailed()
{
    DebugStringToFile("Callback registration failed. Increase kMaxCallback.", 0, "", 20, 0x11);
}
