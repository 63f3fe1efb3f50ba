/*
 * Creates, fills, searches and frees registries that map a type and field name to the old names
 * accepted for it. One global registry is made on first use; others belong to their creator.
 * ownsStrings decides whether old names are copied and later freed or kept as the caller's
 * pointers. Every change moves a shared revision on, which lets readers drop remembered answers.
 */
#include "Runtime/Objects/Transfer/AllowNameConversions.h"

#include <atomic>

#include "Runtime/Core/Memory/MemoryMacros.h"

namespace
{
AllowNameConversions* s_GlobalConversions = nullptr;
// Registries are filled at start-up and read by loading threads afterwards.
std::atomic<uint64_t> s_Revision{1};

void Changed()
{
    // Relaxed order keeps the count itself exact but does not publish the map's contents to other
    // threads.
    s_Revision.fetch_add(1, std::memory_order_relaxed);
}
}

uint64_t GetAllowNameConversionsRevision()
{
    return s_Revision.load(std::memory_order_relaxed);
}

AllowNameConversions* CreateAllowNameConversions()
{
    AllowNameConversions* conversions = VEZOD_NEW(AllowNameConversions, kMemSerialization)();
    conversions->ownsStrings = true;
    Changed();
    return conversions;
}

void DestroyAllowNameConversions(AllowNameConversions* conversions)
{
    if (conversions == nullptr)
        return;
    // Another registry may be made at the same address.
    Changed();
    if (conversions->ownsStrings)
    {
        for (auto& entry : conversions->renames)
        {
            // The sets hold these pointers until the registry is deleted below; destroying a set
            // compares no keys, so the freed text is not read.
            for (const char* oldName : entry.second)
                VEZOD_FREE(kMemSerialization, const_cast<char*>(oldName));
        }
    }
    VEZOD_DELETE(conversions, kMemSerialization);
}

AllowNameConversions* GetGlobalAllowNameConversions()
{
    if (s_GlobalConversions == nullptr)
    {
        s_GlobalConversions = VEZOD_NEW(AllowNameConversions, kMemSerialization)();
        Changed();
    }
    return s_GlobalConversions;
}

void CleanupGlobalAllowNameConversions()
{
    DestroyAllowNameConversions(s_GlobalConversions);
    // Clearing the pointer lets the next GetGlobalAllowNameConversions build a new, empty
    // registry.
    s_GlobalConversions = nullptr;
}

void RegisterAllowNameConversion(AllowNameConversions& conversions, const char* typeName, const char* oldName, const char* newName)
{
    const char* stored = oldName;
    if (conversions.ownsStrings)
    {
        size_t length = strlen(oldName) + 1;
        char* copy = static_cast<char*>(VEZOD_MALLOC(kMemSerialization, length));
        if (copy == nullptr)
            return;
        memcpy(copy, oldName, length);
        stored = copy;
    }
    // The set compares text, not addresses, so a second copy of the same old name is refused and
    // has to be freed below. The type name and new name are never copied, even with ownsStrings,
    // and must outlive the registry.
    bool inserted = conversions.renames[std::make_pair(typeName, newName)].insert(stored).second;
    Changed();
    if (!inserted && conversions.ownsStrings)
        VEZOD_FREE(kMemSerialization, const_cast<char*>(stored));
}

void RegisterAllowNameConversion(const char* typeName, const char* oldName, const char* newName)
{
    RegisterAllowNameConversion(*GetGlobalAllowNameConversions(), typeName, oldName, newName);
}

const AllowNameConversions::OldNames* GetAllowNameConversions(const AllowNameConversions* conversions, const char* typeName, const char* newName)
{
    if (conversions == nullptr || typeName == nullptr || newName == nullptr)
        return nullptr;
    auto found = conversions->renames.find(std::make_pair(typeName, newName));
    // The result points into the registry and is valid only as long as the registry exists.
    return found == conversions->renames.end() ? nullptr : &found->second;
}
