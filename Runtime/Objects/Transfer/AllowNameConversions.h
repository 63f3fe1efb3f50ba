// The registry of allowed field renames for the tolerant reader.
//
// A rename (type name, old name, new name) lets data stored under the old field
// name be read into the field the class now calls by the new name. It is keyed
// by (type name, new name): the type name is the one under which the enclosing
// field was requested, so an object's own fields are keyed by its class's name.
// The global registry keeps the pointers it is given (callers pass strings that
// live for the whole run); a registry made by CreateAllowNameConversions copies
// the old names and frees them when destroyed.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Objects/LabelAllocator.h"

struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};
struct CStringPairLess
{
    bool operator()(const std::pair<const char*, const char*>& a, const std::pair<const char*, const char*>& b) const
    {
        int first = strcmp(a.first, b.first);
        return first != 0 ? first < 0 : strcmp(a.second, b.second) < 0;
    }
};

struct AllowNameConversions
{
    typedef std::set<const char*, CStringLess, LabelAllocator<const char*, kMemSerializationId> > OldNames;
    typedef std::pair<const char*, const char*> TypeAndName;
    typedef std::map<TypeAndName, OldNames, CStringPairLess, LabelAllocator<std::pair<const TypeAndName, OldNames>, kMemSerializationId> > Map;

    Map renames;
    bool ownsStrings = false;
    // Whether the player's own renames are in: kept with the registry, so a
    // registry rebuilt after a shutdown in the same process gets them again.
    bool hasBuiltinRenames = false;
};

AllowNameConversions* CreateAllowNameConversions();
void DestroyAllowNameConversions(AllowNameConversions* conversions);
// Created on first use; freed at runtime shutdown.
AllowNameConversions* GetGlobalAllowNameConversions();
void CleanupGlobalAllowNameConversions();

void RegisterAllowNameConversion(const char* typeName, const char* oldName, const char* newName);
void RegisterAllowNameConversion(AllowNameConversions& conversions, const char* typeName, const char* oldName, const char* newName);
// Under every non-abstract class derived from the named class, and the class itself.
void RegisterAllowNameConversionInDerivedTypes(const char* className, const char* oldName, const char* newName);
// Changes whenever a rename is entered or a registry is made or freed: a
// reader that found a field with no rename allowed for it answers the same
// request alike while this stays the same.
uint64_t GetAllowNameConversionsRevision();

// The old names allowed for (type name, new name), or null.
const AllowNameConversions::OldNames* GetAllowNameConversions(const AllowNameConversions* conversions, const char* typeName, const char* newName);

// The renames of the player's classes, entered once into each global registry
// (later calls do nothing until the registry is freed and made again). Renames of a base class whose objects are always of
// derived classes go in under the derived classes the class registry knows.
void RegisterBuiltinAllowNameConversions();
