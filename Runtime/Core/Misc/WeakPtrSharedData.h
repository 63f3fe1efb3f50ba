// The control block of the engine's weak pointers. Weak pointers are copied and
// released on any thread; the block lives until the last of them releases it.
#pragma once

#include "Runtime/Core/Misc/ThreadSharedObject.h"

class WeakPtrSharedData : public ThreadSharedObject
{
public:
    explicit WeakPtrSharedData(MemLabelId label) : ThreadSharedObject(label) {}
    // The object pointed to, or null once it is gone.
    virtual void* GetRawPtr() const = 0;
};
