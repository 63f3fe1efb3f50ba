// The engine's side of the native plug-in interface table: a registry of
// interfaces keyed by 128-bit GUIDs, and the graphics interface registered in
// it (the active renderer and the device-event callbacks).
//
// The tables keep the layout of Interfaces/IVezodInterface.h and
// Interfaces/IVezodGraphics.h, which plug-ins compile against.
#pragma once

#include "Runtime/Engine/Plugins/Interfaces/IVezodGraphics.h"

// The table handed to every plug-in's load entry point. Its registry is made by
// the runtime's ordered start-up; before it (and after shutdown) look-ups find
// nothing and registrations are dropped.
IVezodInterfaces* GetVezodInterfaces();

// The registry's order: by the high half, then the low half, both unsigned.
bool VezodInterfaceGUIDLess(const VezodInterfaceGUID& a, const VezodInterfaceGUID& b);
