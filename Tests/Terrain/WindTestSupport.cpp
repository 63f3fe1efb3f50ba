/*
 * Starts the engine's classes, messages and managers for the wind tests; the static flag turns
 * every call after the first into a no-op.
 */
#include "Tests/Terrain/WindTestSupport.h"

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"

void EnsureWindEngine()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    s_Ready = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    Vezod::GameObject::InitializeMessageHandlers();
}
