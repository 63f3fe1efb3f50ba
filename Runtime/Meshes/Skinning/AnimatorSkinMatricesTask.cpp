#include "Runtime/Meshes/Skinning/AnimatorSkinMatricesTask.h"

#include <new>

#include "Runtime/Core/Memory/MemoryMacros.h"

namespace
{
IAnimatorSkinMatrices* s_AnimatorSkinMatrices = nullptr;
}

IAnimatorSkinMatrices* GetAnimatorSkinMatrices()
{
    return s_AnimatorSkinMatrices;
}

void SetAnimatorSkinMatrices(IAnimatorSkinMatrices* matrices)
{
    s_AnimatorSkinMatrices = matrices;
}

CalculateSkinMatricesTask* AllocateCalculateSkinMatricesTask()
{
    void* memory = VEZOD_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(CalculateSkinMatricesTask), 16);
    return new (memory) CalculateSkinMatricesTask{nullptr, nullptr, 0, 0, nullptr, nullptr};
}
