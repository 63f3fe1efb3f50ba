// A lazily created process-wide object whose creation and destruction are an
// ordered static initialise and cleanup pair (order 0).
//
// Declare it as a static object; its constructor only registers. With
// initializeAtStartup the instance is made by runtime start-up; otherwise it is
// made on first use through GetOrCreate. Either way the runtime cleanup destroys
// it and frees it under the same label.
#pragma once

#include <new>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"

template<class T>
class RuntimeStatic
{
public:
    static constexpr int kAlignment = 16;

    // areaName (up to 32 characters) goes with the allocation to the memory
    // manager, so an out-of-memory report names the singleton.
    explicit RuntimeStatic(MemLabelId label, const char* areaName = "RuntimeStatic", bool initializeAtStartup = true)
        : m_Instance(nullptr), m_Label(label), m_AreaName(areaName)
    {
        RegisterRuntimeInitializeAndCleanup::Register(initializeAtStartup ? StaticInitialize : nullptr, StaticDestroy, 0, this);
    }
    RuntimeStatic(const RuntimeStatic&) = delete;
    RuntimeStatic& operator=(const RuntimeStatic&) = delete;

    // Null before creation and after the cleanup.
    T* Get() const { return m_Instance; }
    T* operator->() const { return m_Instance; }
    bool IsCreated() const { return m_Instance != nullptr; }
    // Creates the instance when it does not exist; null only when memory is short.
    T* GetOrCreate()
    {
        if (!m_Instance)
            Create();
        return m_Instance;
    }

    static void StaticInitialize(void* self) { static_cast<RuntimeStatic*>(self)->Create(); }
    static void StaticDestroy(void* self) { static_cast<RuntimeStatic*>(self)->Destroy(); }

private:
    void Create()
    {
        if (m_Instance)
            return;
        void* memory = malloc_internal(sizeof(T), kAlignment, m_Label, kAllocateOptionNone, m_AreaName, 0);
        if (memory)
            m_Instance = new (memory) T();
    }

    void Destroy()
    {
        if (!m_Instance)
            return;
        T* instance = m_Instance;
        m_Instance = nullptr;
        instance->~T();
        free_alloc_internal(instance, m_Label);
    }

    T* m_Instance;
    MemLabelId m_Label;
    const char* m_AreaName;
};
