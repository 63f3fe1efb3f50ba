/*
 * Runs the engine's class set-up in a fixed order behind a static flag, raised before the work so
 * that later or nested calls return at once.
 */
#include "Tools/SceneClasses/SceneClasses.h"

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"

void EnsureSceneClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
}
