// The allocation hooks handed to the image-resize library: its context
// argument carries the functions to call and the value to give them.
#pragma once

#include <cstddef>

struct StbAllocationContext
{
    void* (*allocate)(size_t size, void* userData);
    void (*deallocate)(void* ptr, void* userData);
    void* userData;
};

// A null context (or a missing function) allocates nothing and frees nothing.
void* stbAllocImpl(size_t size, void* context);
void stbFreeImpl(void* ptr, void* context);
