/*
 * Reads the wrapped managed string through the runtime; Clear swaps the held reference and leaves
 * the caller's string unchanged.
 */
#include "Runtime/Mono/Backend/ICallString.h"

#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/MonoIncludes.h"

int ICallString::Length() const
{
    return mono_string_length(m_String);
}

std::string ICallString::AsUTF8() const
{
    return scripting_cpp_string_for(m_String);
}

MonoString* ICallString::Clear()
{
    m_String = scripting_string_new("");
    return m_String;
}
