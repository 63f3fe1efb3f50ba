// A controller's stored blob on its own, for the tests and the fuzzer: the
// size field, the root and the chained allocator that holds it, transferred
// the way the controller asset transfers them (the allocator installed as the
// transfer's user data around TransferBlobSerialize).
#pragma once

#include <cstdint>

#include "Runtime/AnimationRuntime/Blob/TransferBlobSerialize.h"
#include "Runtime/AnimationRuntime/Memory/ChainedAllocator.h"
#include "Runtime/Animator/Assets/ControllerBlobTransfer.h"

struct ControllerBlob
{
    kinetra::memory::ChainedAllocator allocator{4096};
    kinetra::animation::ControllerConstant* root = nullptr;
    uint32_t size = 0;

    static const char* GetTypeString() { return "AnimatorController"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        void* userData = transfer.GetUserData();
        transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&allocator));
        TransferBlobSerialize(root, "m_Controller", size, "m_ControllerSize", transfer);
        transfer.SetUserData(userData);
    }
};
