// The current domain, thread attachment and the debugger query.
#pragma once

#include "Runtime/Mono/Backend/ScriptingTypes.h"

MonoDomain* scripting_domain_get();
// Null when the calling thread is not attached to the runtime.
MonoThread* scripting_thread_current();
// Attaches the calling thread and leaves it in the GC-safe state in which the
// engine runs its native code (see External/MonoVezod/MonoVezodThreadStates.h).
MonoThread* scripting_thread_attach(MonoDomain* domain);
// Detaches the calling thread and takes it off the runtime's thread list.
void scripting_thread_detach(MonoThread* thread);
bool scripting_is_debugger_attached();

// The engine's waits (Runtime/Core/Threads/BlockingRegion.h) tell the runtime
// that a thread it knows may be stopped from outside while it waits. Installed
// once the runtime runs, removed before it stops.
void InstallScriptingBlockingRegionHost();
void UninstallScriptingBlockingRegionHost();
