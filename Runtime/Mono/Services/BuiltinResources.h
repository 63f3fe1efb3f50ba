// Scripts' requests for the built-in resources (the objects of the resources
// file that ships with the player), by managed type and name.
#pragma once

#include "Runtime/Mono/Backend/ICallString.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"

class BuiltinResourceManager;

// The wrapper of the manager's resource of that name and of the type's engine
// class, when the object is of the type (or derives from it); else null. An
// empty (or null) name raises the managed argument exception "Invalid path",
// so it is called from internal calls only.
MonoObject* GetScriptingBuiltinResourceFromManager(BuiltinResourceManager& manager, MonoObject* systemType, ICallString name);
// The same against the player's built-in resources; null without them.
MonoObject* GetScriptingBuiltinResource(MonoObject* systemType, ICallString name);
