/*
 * Empties the scene list first, then destroys the world's objects through DestroyWorld, and logs
 * the time both steps took together.
 */
#include "Runtime/Player/Services/SceneUnloading.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Timebase.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/SceneManager.h"
#include "Runtime/Player/Startup/PlayerStartup.h"

void UnloadGameScene()
{
    uint64_t start = GetAbsoluteTime();
    GetSceneManager().UnloadAllScenesWithoutDestroyingGameObjects();
    DestroyWorld();
    // The profile time is scaled as nanoseconds: 25,000,000 becomes 0.025 seconds and is printed
    // as 25 ms.
    float seconds = static_cast<float>(GetProfileTime(GetAbsoluteTime() - start) * 1e-9);
    printf_console("UnloadTime: %f ms\n", seconds * 1000.0f);
}
