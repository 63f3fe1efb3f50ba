// The class registry for the settings tests, made once per process.
#pragma once

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Object.h"

namespace settingstest
{
inline void EnsureClassesRegistered()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
}
}  // namespace settingstest
