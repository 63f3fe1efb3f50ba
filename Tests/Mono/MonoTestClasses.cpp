/*
 * Sets up the test component's engine class and puts it in the class registry under its own ID.
 */
#include "Tests/Mono/MonoTestClasses.h"

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(MonoTestComponent, kObjectClassFlagsNone)

void RegisterMonoTestClasses()
{
    RegisterInitializeClassCallback(kMonoTestComponentClassID, &MonoTestComponent::RegisterClass, nullptr, nullptr, nullptr);
}
