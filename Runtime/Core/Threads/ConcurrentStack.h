// A mutex-guarded stack head; only creation and destruction exist.
#pragma once

#include "Runtime/Core/Threads/AtomicNode.h"
#include "Runtime/Core/Threads/Mutex.h"

struct ConcurrentStack
{
    AtomicNode* m_Head = nullptr;
    Mutex m_Mutex;
};

ConcurrentStack* CreateConcurrentStack();
void DestroyConcurrentStack(ConcurrentStack* stack);
