// The factory and registration of a class declared with VEZOD_DECLARE_OBJECT_CLASS.
// Include it in the class's .cpp only.
#pragma once

#include <new>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/Object.h"

// Objects are allocated under the label they are produced with (aligned to 16)
// and freed under the label kept in their packed word.
template<class T, bool kAbstract>
Object* ProduceObjectOfClass(MemLabelId label, ObjectCreationMode mode)
{
    if constexpr (kAbstract)
    {
        (void)label;
        (void)mode;
        return nullptr;
    }
    else
    {
        void* memory = VEZOD_MALLOC_ALIGNED(label, sizeof(T), alignof(T) > 16 ? static_cast<int>(alignof(T)) : 16);
        if (memory == nullptr)
            return nullptr;
        return new (memory) T(label, mode);
    }
}

// Registers the base first when it is not registered yet, then the class.
template<class T>
void RegisterObjectClass(int flags)
{
    if (Object::ClassIDToRTTI(T::Super::kClassID) == nullptr)
        T::Super::RegisterClass();
    Object::RegisterClass(T::kClassID, T::Super::kClassID, T::GetClassStringStatic(), static_cast<int>(sizeof(T)),
                          &T::PRODUCE, (flags & kObjectClassAbstract) != 0, (flags & kObjectClassSealed) != 0);
}

#define VEZOD_IMPLEMENT_OBJECT_CLASS(ClassName, flags)                                        \
    Object* ClassName::PRODUCE(MemLabelId label, ObjectCreationMode mode)                     \
    {                                                                                         \
        return ProduceObjectOfClass<ClassName, ((flags) & kObjectClassAbstract) != 0>(label, mode); \
    }                                                                                         \
    void ClassName::RegisterClass() { RegisterObjectClass<ClassName>(flags); }
