#include "Runtime/Mono/Backend/ScriptingThreads.h"

#include "Runtime/Core/Threads/BlockingRegion.h"
#include "Runtime/Mono/MonoIncludes.h"

MonoDomain* scripting_domain_get()
{
    return mono_domain_get();
}

MonoThread* scripting_thread_current()
{
    return mono_vezod_thread_current();
}

MonoThread* scripting_thread_attach(MonoDomain* domain)
{
    return mono_vezod_thread_attach_gc_safe(domain);
}

void scripting_thread_detach(MonoThread* thread)
{
    mono_vezod_thread_detach_fully(thread);
}

bool scripting_is_debugger_attached()
{
    return mono_is_debugger_attached() != 0;
}

namespace
{
class RuntimeBlockingRegionHost : public IBlockingRegionHost
{
public:
    void* EnterBlockingRegion() override { return mono_vezod_enter_blocking_region(); }
    void LeaveBlockingRegion(void* cookie) override { mono_vezod_leave_blocking_region(cookie); }
};
// Never destroyed: a thread still running while the process exits (the
// runtime's own threads, one that logs or waits on a lock) may enter or leave
// a blocking region after the static objects are gone, and must not call
// through a destroyed object.
RuntimeBlockingRegionHost& RuntimeHost()
{
    static RuntimeBlockingRegionHost* const host = new RuntimeBlockingRegionHost;
    return *host;
}
}  // namespace

void InstallScriptingBlockingRegionHost()
{
    SetBlockingRegionHost(&RuntimeHost());
}

void UninstallScriptingBlockingRegionHost()
{
    SetBlockingRegionHost(nullptr);
}
