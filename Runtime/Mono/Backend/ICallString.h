// The managed string argument of an internal call: the raw reference the
// caller passed (null allowed). It owns nothing.
#pragma once

#include <string>

#include "Runtime/Mono/Backend/ScriptingTypes.h"

class ICallString
{
public:
    explicit ICallString(MonoString* text = nullptr) : m_String(text) {}

    // UTF-16 units; the string must not be null.
    int Length() const;
    bool IsNull() const { return m_String == nullptr; }
    // UTF-8; empty for null.
    std::string AsUTF8() const;
    operator std::string() const { return AsUTF8(); }

    MonoString* GetScriptingString() const { return m_String; }
    void SetScriptingString(MonoString* text) { m_String = text; }
    // Holds a new empty managed string and returns it.
    MonoString* Clear();

private:
    MonoString* m_String;
};
