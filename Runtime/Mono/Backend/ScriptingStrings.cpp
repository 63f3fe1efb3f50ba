/*
 * Converts between managed UTF-16 strings and the engine's UTF-8 text. The creating functions
 * other than MonoStringFormat replace a failed conversion with the empty string, and those taking
 * bytes check them in NewFromUTF8 first. In the other direction, MonoStringToCpp copies short
 * ASCII text directly out of the managed object and leaves everything else to the runtime's
 * converter.
 */
#include "Runtime/Mono/Backend/ScriptingStrings.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Runtime/Core/Strings/UTF8.h"
#include "Runtime/Mono/Backend/ScriptingLayout.h"
#include "Runtime/Mono/MonoIncludes.h"

namespace
{
constexpr int kFormatBufferSize = 5120;
constexpr int kFastPathUnits = 256;

MonoString* EmptyString()
{
    return mono_string_new_wrapper("");
}

// The runtime's own test of UTF-8 differs between versions; the engine decides.
MonoString* NewFromUTF8(const char* bytes, int length)
{
    if (bytes == nullptr || !IsStringValidUTF8(bytes, length))
        return EmptyString();
    MonoString* result = mono_string_new_len(mono_domain_get(), bytes, static_cast<unsigned>(length));
    return result != nullptr ? result : EmptyString();
}

const uint16_t* StringUnits(MonoString* text)
{
    // Relies on the measured offset, so InitializeScriptingLayout must have run before text is
    // read this way.
    return reinterpret_cast<const uint16_t*>(reinterpret_cast<const char*>(text) + GetScriptingLayout().stringCharsOffset);
}
}  // namespace

MonoString* MonoStringNew(const std::string& text)
{
    // A 0-terminated string ends at its first NUL, as the runtime's wrapper reads it.
    return NewFromUTF8(text.c_str(), static_cast<int>(strlen(text.c_str())));
}

MonoString* MonoStringNew(const char* text)
{
    return text != nullptr ? NewFromUTF8(text, static_cast<int>(strlen(text))) : EmptyString();
}

MonoString* MonoStringNewUTF16(const uint16_t* units)
{
    MonoString* result = units != nullptr ? mono_string_from_utf16(const_cast<mono_unichar2*>(units)) : nullptr;
    return result != nullptr ? result : EmptyString();
}

MonoString* MonoStringNewLength(const char* bytes, int length)
{
    // Tests the length first, so zero or negative lengths never reach the unsigned cast in
    // NewFromUTF8.
    return length > 0 ? NewFromUTF8(bytes, length) : EmptyString();
}

MonoString* scripting_string_new(const char* text)
{
    return MonoStringNew(text);
}

MonoString* scripting_string_new(const std::string& text)
{
    return MonoStringNew(text);
}

MonoString* scripting_string_new(const uint16_t* units)
{
    return MonoStringNewUTF16(units);
}

MonoString* scripting_string_new(const char* bytes, unsigned length)
{
    // A length above the int range turns negative in this cast and gives the empty string.
    return MonoStringNewLength(bytes, static_cast<int>(length));
}

MonoString* MonoStringFormat(const char* format, ...)
{
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    // The size limit includes the terminating NUL, so long output is cut and the buffer still ends
    // properly.
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return mono_string_new_wrapper(buffer);
}

std::string MonoStringToCpp(MonoString* text)
{
    if (text == nullptr)
        return std::string();
    int length = mono_string_length(text);
    // The buffer needs no room for a terminator because the length is passed on below: 256 units
    // still fit, 257 go to the runtime.
    if (length <= kFastPathUnits)
    {
        char buffer[kFastPathUnits];
        // A unit of 128 or more abandons the partly filled buffer, and the whole string is
        // converted again below.
        if (FastTestAndConvertUtf16ToAscii(buffer, StringUnits(text), length))
            return std::string(buffer, static_cast<size_t>(length));
    }
    char* utf8 = mono_string_to_utf8(text);
    std::string result = utf8 != nullptr ? utf8 : "";
    // The runtime allocated this text, so it is released with mono_free, and only after the copy
    // has been made.
    mono_free(utf8);
    return result;
}

std::string scripting_cpp_string_for(MonoString* text)
{
    return MonoStringToCpp(text);
}

std::string MonoStringToCppChecked(MonoObject* object)
{
    if (object == nullptr)
        return std::string();
    MonoClass* klass = mono_object_get_class(object);
    // The cast to MonoString below is valid only for a real string object, so other types leave
    // here.
    if (mono_type_get_type(mono_class_get_type(klass)) != MONO_TYPE_STRING)
        return std::string();
    char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(object));
    std::string result = utf8 != nullptr ? utf8 : "";
    mono_free(utf8);
    return result;
}

bool IsUtf16InAsciiRange(const uint16_t* units, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (units[i] >= 128)
            return false;
    }
    return true;
}

bool FastTestAndConvertUtf16ToAscii(char* output, const uint16_t* units, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (units[i] >= 128)
            return false;
        output[i] = static_cast<char>(units[i]);
    }
    return true;
}

void fastUtf16ToAscii(char* output, const uint16_t* units, int count)
{
    // Units above 255 lose their high byte: 0x0141 becomes 0x41, the letter A. Test the text first
    // if that matters.
    for (int i = 0; i < count; ++i)
        output[i] = static_cast<char>(units[i] & 0xFF);
}
