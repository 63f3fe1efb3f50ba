#include "Runtime/Meshes/Skinning/AnimatorSkinMatricesTask.h"

#include <new>

#include "Runtime/Core/Memory/MemoryMacros.h"

CalculateAnimatorSkinMatricesFunc gCalculateAnimatorSkinMatricesFunc = nullptr;

CalculateSkinMatricesTask* AllocateCalculateSkinMatricesTask()
{
    void* memory = VEZOD_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(CalculateSkinMatricesTask), 16);
    return new (memory) CalculateSkinMatricesTask{nullptr, nullptr, 0, 0, nullptr, nullptr};
}
