/*
 * Gives cachers that lack one contiguous buffer a fallback which logs and yields null.
 */
#include "Runtime/Objects/Transfer/CacheReaderBase.h"

#include "Runtime/Core/Logging/LogAssert.h"

const void* CacheReaderBase::GetAddressOfMemory() const
{
    DebugStringToFile("GetAddressOfMemory called on CacheReaderBase which does not support it", 0, "", 0, kError);
    return nullptr;
}
