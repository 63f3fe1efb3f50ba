// What a message carries: a type code, one data word and a managed object.
//
// Senders fill it on their stack and handlers read it during the call only. The
// data word holds an integer, a bool, a float's bits or a pointer; it is as wide
// as a pointer because 64-bit pointers travel in it.
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Objects/MessageIdentifier.h"

typedef struct _MonoObject MonoObject;

struct MessageData
{
    int32_t type = kMessageParameterNone;
    intptr_t data = 0;
    MonoObject* scriptingObject = nullptr;

    MessageData() = default;

    void SetInt(int value) { type = kMessageParameterInt; data = value; }
    void SetBool(bool value) { type = kMessageParameterBool; data = value ? 1 : 0; }
    void SetFloat(float value)
    {
        type = kMessageParameterFloat;
        uint32_t bits;
        memcpy(&bits, &value, sizeof(bits));
        data = static_cast<intptr_t>(bits);
    }
    // An object pointer or a record; the type is a class ID or one of the record codes.
    void SetPointer(const void* pointer, int typeCode)
    {
        type = typeCode;
        data = reinterpret_cast<intptr_t>(pointer);
    }
    void SetScriptingObject(MonoObject* object)
    {
        type = kMessageParameterScriptingObject;
        scriptingObject = object;
    }

    int GetInt() const { return static_cast<int>(data); }
    bool GetBool() const { return data != 0; }
    float GetFloat() const
    {
        uint32_t bits = static_cast<uint32_t>(data);
        float value;
        memcpy(&value, &bits, sizeof(value));
        return value;
    }
    template<class T>
    T* GetPointer() const { return reinterpret_cast<T*>(data); }
};
