/*
 * Holds the slot through which skinning reaches the animation module, and builds its tasks in job
 * memory with null pointers and zero counts for the caller to fill.
 */
#include "Runtime/Meshes/Skinning/AnimatorSkinMatricesTask.h"

#include <new>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"

VEZOD_INTERFACE_SLOT(IAnimatorSkinMatrices, s_AnimatorSkinMatrices, GetAnimatorSkinMatrices, SetAnimatorSkinMatrices);

CalculateSkinMatricesTask* AllocateCalculateSkinMatricesTask()
{
    void* memory = VEZOD_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(CalculateSkinMatricesTask), 16);
    return new (memory) CalculateSkinMatricesTask{nullptr, nullptr, 0, 0, nullptr, nullptr};
}
