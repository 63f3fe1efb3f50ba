// The Mono headers and our layer over them, for the scripting host's own .cpp
// files. The host's public headers never include this: they name the runtime's
// handles through the forward declarations of Backend/ScriptingTypes.h.
#pragma once

#include "External/MonoVezod/MonoVezod.h"
