#include "Runtime/Core/Utilities/MemoryUtility.h"

#include <cstring>

void memset32(void* destination, uint32_t value, size_t byteCount)
{
    if (byteCount == 0)
        return;
    unsigned char* bytes = static_cast<unsigned char*>(destination);
    size_t words = byteCount / 4;
    // The destination need not be 4-byte aligned: copy each word bytewise.
    for (size_t i = 0; i < words; ++i)
        memcpy(bytes + i * 4, &value, 4);
    memcpy(bytes + words * 4, &value, byteCount % 4);
}
