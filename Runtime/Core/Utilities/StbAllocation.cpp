/*
 * The context must point to a StbAllocationContext, since it is cast back unchecked; each hook is
 * tested separately, so one may be supplied without the other.
 */
#include "Runtime/Core/Utilities/StbAllocation.h"

void* stbAllocImpl(size_t size, void* context)
{
    StbAllocationContext* hooks = static_cast<StbAllocationContext*>(context);
    if (hooks == nullptr || hooks->allocate == nullptr)
        return nullptr;
    return hooks->allocate(size, hooks->userData);
}

void stbFreeImpl(void* ptr, void* context)
{
    StbAllocationContext* hooks = static_cast<StbAllocationContext*>(context);
    if (hooks == nullptr || hooks->deallocate == nullptr)
        return;
    hooks->deallocate(ptr, hooks->userData);
}
