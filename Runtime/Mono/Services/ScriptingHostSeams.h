// Installs the scripting host behind the interfaces the object model, the
// script registry and bundle loading call (component scripting, runtime script
// queries, the high-level destruction behind delayed destroys, the managed types
// that bundle assets are loaded by, the unused-asset collection's
// managed-liveness walk), and removes it again. The script behaviour class does
// both with its class initialisation, so the object model sees scripts exactly
// while the class is registered.
#pragma once

void InstallScriptingHostSeams();
void UninstallScriptingHostSeams();
