// The fixed class table: every class of the player with its ID, registered name,
// base, flags, the module that registers it and the callbacks it passes.
//
// Classes whose code has not landed yet are registered from this table as known
// but not producible (PendingClassRegistrations.cpp), so files that name them are
// understood and derivation tests answer correctly.
#pragma once

#include "Runtime/Objects/ClassIDs.h"

enum ClassTableCallbacks
{
    kClassCallbacksNone = 0,
    kClassCallbackInitialize = 1,
    kClassCallbackPostInitialize = 2,
    kClassCallbackCleanup = 4
};

// Who registers a class: the core list, a module (a StaticModule value), or
// nobody (Object is registered on demand as the root of every base chain).
constexpr int kRegisteredByCore = -1;
constexpr int kRegisteredOnDemand = -2;

struct ClassTableEntry
{
    ClassIDType classID;
    const char* name;
    ClassIDType baseClassID;
    int flags;          // ObjectClassFlags
    int registeredBy;   // kRegisteredByCore, kRegisteredOnDemand or a StaticModule
    int callbacks;      // ClassTableCallbacks
};

// The table in ascending class ID; kClassTableSize entries.
const ClassTableEntry* GetClassTable();
// The entry of a class ID, or null.
const ClassTableEntry* FindClassTableEntry(int classID);
