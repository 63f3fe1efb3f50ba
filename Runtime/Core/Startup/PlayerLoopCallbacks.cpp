#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"

// Constant-initialised (every slot null) before any static constructor runs.
PlayerLookCallbacks gPlayerLoopCallbacks;
