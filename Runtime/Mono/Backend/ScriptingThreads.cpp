#include "Runtime/Mono/Backend/ScriptingThreads.h"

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
    return mono_thread_attach(domain);
}

void scripting_thread_detach(MonoThread* thread)
{
    mono_thread_detach(thread);
}

bool scripting_is_debugger_attached()
{
    return mono_is_debugger_attached() != 0;
}
