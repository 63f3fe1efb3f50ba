// Registers the scripting host behind the interfaces the object model and
// bundle loading call (component scripting, the script behaviours' awake order,
// destruction state and cloned scripts, the managed types that bundle assets are
// loaded by, the unused-asset collection's managed-liveness walk), and clears
// them again. The script behaviour class does both with its class
// initialisation, so the object model sees scripts exactly while the class is
// registered.
#pragma once

void RegisterScriptingHost();
void UnregisterScriptingHost();
