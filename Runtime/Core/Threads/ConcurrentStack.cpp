/*
 * Creates the stack under the Thread label with 16-byte alignment, and deletes it under that
 * label.
 */
#include "Runtime/Core/Threads/ConcurrentStack.h"

#include "Runtime/Core/Memory/MemoryMacros.h"

ConcurrentStack* CreateConcurrentStack()
{
    return VEZOD_NEW_ALIGNED(ConcurrentStack, kMemThread, 16)();
}

void DestroyConcurrentStack(ConcurrentStack* stack)
{
    VEZOD_DELETE(stack, kMemThread);
}
