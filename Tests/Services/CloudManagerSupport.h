// The cloud web services manager for tests and benchmarks that run without a
// loaded data folder: made as the player makes a global manager its data
// folder lacks, and put into its context slot. The classes must be registered.
#pragma once

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Services/Cloud/CloudServiceHandler.h"

namespace cloudtest
{
inline void EnsureClassesRegistered()
{
    static bool s_Registered = false;
    if (s_Registered || Object::ClassIDToRTTI(kCloudWebServicesManagerClassID) != nullptr)
        return;
    s_Registered = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
}

// The manager in the slot, made when there is none.
inline CloudWebServicesManager& MakeManager()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        return *manager;
    EnsureClassesRegistered();
    Object* object = Object::Produce(kCloudWebServicesManagerClassID, 0, kMemBaseObject, kCreateObjectDefault);
    CloudWebServicesManager* manager = static_cast<CloudWebServicesManager*>(object);
    manager->Reset();
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    SetManagerPtrInContext(ManagerContext::kCloudWebServicesManager, manager);
    return *manager;
}

// Destroys the slot's manager (closing its services) and empties the slot.
inline void DropManager()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        DestroySingleObject(manager);
}
}  // namespace cloudtest
