// The scripting host's side of the object model's wrapper interface: GC handles
// and the two words of every engine-object wrapper.
#pragma once

// Installed when the runtime starts, removed when it stops.
void InstallScriptingWrapperHost();
void UninstallScriptingWrapperHost();
