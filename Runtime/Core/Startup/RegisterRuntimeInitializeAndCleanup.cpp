#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "Runtime/Core/Logging/Debugger.h"

namespace
{
// Constant-initialised (zero): valid before the first static constructor runs.
OrderedCallbackTable s_Table;
}

void OrderedCallbackTable::Register(RuntimeCallback initialize, RuntimeCallback cleanup, int order, void* userData)
{
    if (count >= kMaxCallbacks)
    {
        if (IsDebuggerPresent())
            raise(SIGTRAP);
        exit(-1);
    }
    OrderedCallback& entry = entries[count++];
    entry.order = order;
    entry.userData = userData;
    entry.initialize = initialize;
    entry.cleanup = cleanup;
    entry.initialized = false;
}

void OrderedCallbackTable::ExecuteInitializations()
{
    std::sort(entries, entries + count, [](const OrderedCallback& a, const OrderedCallback& b) { return a.order < b.order; });
    // count is re-read on every step: an initialiser may register further entries,
    // which land at the end and run in this same walk.
    for (int i = 0; i < count; ++i)
    {
        OrderedCallback& entry = entries[i];
        if (entry.initialize && !entry.initialized)
        {
            entry.initialized = true;
            entry.initialize(entry.userData);
        }
    }
}

void OrderedCallbackTable::ExecuteCleanup()
{
    for (int i = count - 1; i >= 0; --i)
        if (entries[i].cleanup)
            entries[i].cleanup(entries[i].userData);
}

RegisterRuntimeInitializeAndCleanup::RegisterRuntimeInitializeAndCleanup(RuntimeCallback initialize, RuntimeCallback cleanup, int order, void* userData)
{
    s_Table.Register(initialize, cleanup, order, userData);
}

void RegisterRuntimeInitializeAndCleanup::Register(RuntimeCallback initialize, RuntimeCallback cleanup, int order, void* userData)
{
    s_Table.Register(initialize, cleanup, order, userData);
}

void RegisterRuntimeInitializeAndCleanup::ExecuteInitializations() { s_Table.ExecuteInitializations(); }
void RegisterRuntimeInitializeAndCleanup::ExecuteCleanup() { s_Table.ExecuteCleanup(); }
OrderedCallbackTable& RegisterRuntimeInitializeAndCleanup::GetTable() { return s_Table; }
