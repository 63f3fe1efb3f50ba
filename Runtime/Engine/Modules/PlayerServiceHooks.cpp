#include "Runtime/Engine/Modules/PlayerServiceHooks.h"

namespace
{
// Zero-filled before any static constructor runs.
PlayerServiceHooks s_Hooks;
}

PlayerServiceHooks& GetPlayerServiceHooks()
{
    return s_Hooks;
}
