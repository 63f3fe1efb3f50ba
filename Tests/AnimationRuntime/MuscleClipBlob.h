// A clip's stored blob on its own, for the tests, the fuzzer and the
// benchmarks: the size field, the root and the chained allocator that holds
// it, transferred the way the clip transfers them (the allocator installed as
// the transfer's user data around TransferBlobSerialize).
#pragma once

#include <cstdint>

#include "Runtime/AnimationRuntime/Blob/TransferBlobSerialize.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscleConstant.h"
#include "Runtime/AnimationRuntime/Memory/ChainedAllocator.h"

struct MuscleClipBlob
{
    kinetra::memory::ChainedAllocator allocator{4096};
    kinetra::animation::ClipMuscleConstant* root = nullptr;
    uint32_t size = 0;

    static const char* GetTypeString() { return "AnimationClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        void* userData = transfer.GetUserData();
        transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&allocator));
        TransferBlobSerialize(root, "m_MuscleClip", size, "m_MuscleClipSize", transfer);
        transfer.SetUserData(userData);
    }
};
