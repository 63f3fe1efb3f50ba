// The process the stored-form tests run in: every class registered and
// initialised as start-up does, and the managed runtime with the engine
// assembly and the tests' own scripts (mcs-compiled), once per process.
#pragma once

#include "Runtime/Mono/Backend/ScriptingTypes.h"

namespace StoredForm
{
void StartRuntime();
// A class of the tests' scripts (namespace "StoredForms").
MonoClass* ScriptClass(const char* name);
}  // namespace StoredForm
