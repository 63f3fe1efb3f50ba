/*
 * Supplies fallbacks for the optional operations, so that a target overrides just those it can
 * honour.
 */
#include "Runtime/Objects/Transfer/CacheWriterBase.h"

#include "Runtime/Core/Logging/LogAssert.h"

bool CacheWriterBase::WriteHeaderAndCloseFile(const void*, size_t, size_t)
{
    return false;
}

void* CacheWriterBase::GetAddressOfMemory()
{
    DebugStringToFile("GetAddressOfMemory called on CacheWriterBase which does not support it", 0, "", 0, kError);
    return nullptr;
}
