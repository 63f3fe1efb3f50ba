// The current domain, thread attachment and the debugger query.
#pragma once

#include "Runtime/Mono/Backend/ScriptingTypes.h"

MonoDomain* scripting_domain_get();
// Null when the calling thread is not attached to the runtime.
MonoThread* scripting_thread_current();
MonoThread* scripting_thread_attach(MonoDomain* domain);
void scripting_thread_detach(MonoThread* thread);
bool scripting_is_debugger_attached();
