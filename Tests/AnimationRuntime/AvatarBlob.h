// An avatar constant or a controller memory stored on its own, for the tests,
// the fuzzer and the benchmarks: a size field, the root and the chained
// allocator that holds it, transferred the way the avatar asset transfers its
// blob (the allocator installed as the transfer's user data around
// TransferBlobSerialize).
#pragma once

#include <cstdint>

#include "Runtime/AnimationRuntime/Avatar/AvatarConstant.h"
#include "Runtime/AnimationRuntime/Blob/TransferBlobSerialize.h"
#include "Runtime/AnimationRuntime/Controller/ControllerMemory.h"
#include "Runtime/AnimationRuntime/Memory/ChainedAllocator.h"

template<class T>
struct StoredBlob
{
    kinetra::memory::ChainedAllocator allocator{4096};
    T* root = nullptr;
    uint32_t size = 0;

    static const char* GetTypeString() { return "StoredBlob"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        void* userData = transfer.GetUserData();
        transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&allocator));
        TransferBlobSerialize(root, "m_Root", size, "m_Size", transfer);
        transfer.SetUserData(userData);
    }
};

using AvatarBlob = StoredBlob<kinetra::animation::AvatarConstant>;
using ControllerMemoryBlob = StoredBlob<kinetra::animation::ControllerMemory>;
