#include <array>
#include <utility>

#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassTable.h"
#include "Runtime/Objects/Object.h"

// Filled by static constructors, so it must need no constructor itself: a
// zero-filled array of function pointers is ready before any of them runs.
static ClassCallbackFunction s_CoreClassRegistrations[kLargestClassID];

CoreClassRegistration::CoreClassRegistration(ClassIDType classID, ClassCallbackFunction registerClassCallbacks)
{
    if (classID >= 0 && classID < kLargestClassID)
        s_CoreClassRegistrations[classID] = registerClassCallbacks;
}

ClassCallbackFunction GetCoreClassRegistration(int classID)
{
    return classID >= 0 && classID < kLargestClassID ? s_CoreClassRegistrations[classID] : nullptr;
}

// ---------------------------------------------------------------------------
// Known but not producible classes

static void RegisterKnownClass(int classID);

// A base is registered through its own register function when its class is
// linked, so its record gets the real factory and size.
static void RegisterBaseOfKnownClass(int baseClassID)
{
    if (baseClassID == kUndefinedClassID || Object::ClassIDToRTTI(baseClassID) != nullptr)
        return;
    if (baseClassID == kObjectClassID)
    {
        Object::RegisterClass();
        return;
    }
    const RegisterClassCallbackStruct* slot = GetRegisterClassCallbacks(baseClassID);
    if (slot != nullptr && slot->registerClass != nullptr)
        slot->registerClass();
    else
        RegisterKnownClass(baseClassID);
}

static void RegisterKnownClass(int classID)
{
    const ClassTableEntry* entry = FindClassTableEntry(classID);
    if (entry == nullptr || Object::ClassIDToRTTI(classID) != nullptr)
        return;
    RegisterBaseOfKnownClass(entry->baseClassID);
    Object::RegisterClass(entry->classID, entry->baseClassID, entry->name, 0, nullptr,
                          (entry->flags & kObjectClassAbstract) != 0, (entry->flags & kObjectClassSealed) != 0);
}

// The callback table holds functions without arguments, so every class ID gets
// its own tiny register function.
template<int kClassID>
static void RegisterKnownClassOfID()
{
    RegisterKnownClass(kClassID);
}

template<int... kClassIDs>
static constexpr std::array<ClassCallbackFunction, sizeof...(kClassIDs)> MakeKnownClassRegisterFunctions(std::integer_sequence<int, kClassIDs...>)
{
    return {{&RegisterKnownClassOfID<kClassIDs>...}};
}

static const std::array<ClassCallbackFunction, kLargestClassID> s_KnownClassRegisterFunctions =
    MakeKnownClassRegisterFunctions(std::make_integer_sequence<int, kLargestClassID>());

static void RegisterKnownClassCallbacks(int classID)
{
    RegisterInitializeClassCallback(classID, s_KnownClassRegisterFunctions[classID], nullptr, nullptr, nullptr);
}

static bool HasRegisterFunction(int classID)
{
    const RegisterClassCallbackStruct* slot = GetRegisterClassCallbacks(classID);
    return slot != nullptr && slot->registerClass != nullptr;
}

// ---------------------------------------------------------------------------

void RegisterAllClasses()
{
    const ClassTableEntry* table = GetClassTable();
    for (int i = 0; i < kClassTableSize; ++i)
    {
        if (table[i].registeredBy != kRegisteredByCore)
            continue;
        ClassCallbackFunction registerClassCallbacks = GetCoreClassRegistration(table[i].classID);
        if (registerClassCallbacks != nullptr)
            registerClassCallbacks();
        else
            RegisterKnownClassCallbacks(table[i].classID);
    }

    ModuleManager& modules = ModuleManager::Get();
    modules.Load();
    ClassRegistrationContext context;
    modules.GetClassRegistrationList().Invoke(context);

    // Module classes that no linked module registered.
    for (int i = 0; i < kClassTableSize; ++i)
    {
        if (table[i].registeredBy >= 0 && !HasRegisterFunction(table[i].classID))
            RegisterKnownClassCallbacks(table[i].classID);
    }
}
