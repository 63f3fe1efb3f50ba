// Managed strings and the engine's 8-bit (UTF-8) strings.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Mono/Backend/ScriptingTypes.h"

// New managed strings in the current domain. Never null: text that is not valid
// UTF-8 (or that the runtime refuses) gives the empty managed string, so a
// binding that returns text never returns null because of bad bytes.
MonoString* MonoStringNew(const std::string& text);
MonoString* MonoStringNew(const char* text);
// 0-terminated UTF-16 units.
MonoString* MonoStringNewUTF16(const uint16_t* units);
MonoString* MonoStringNewLength(const char* bytes, int length);
MonoString* scripting_string_new(const char* text);
MonoString* scripting_string_new(const std::string& text);
MonoString* scripting_string_new(const uint16_t* units);
MonoString* scripting_string_new(const char* bytes, unsigned length);

// Formats into a 5,120-byte buffer (text beyond 5,119 bytes is cut); unlike the
// functions above it may return null.
MonoString* MonoStringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// UTF-8 text of a managed string; empty for null. Strings of at most 256 units
// that are all ASCII convert without calling into the runtime.
std::string MonoStringToCpp(MonoString* text);
std::string scripting_cpp_string_for(MonoString* text);
// The text when the object is a string; empty for null or any other object.
std::string MonoStringToCppChecked(MonoObject* object);

// Every unit below 128 (true for count 0).
bool IsUtf16InAsciiRange(const uint16_t* units, int count);
// Copies units while they are below 128; false at the first unit of 128 or more,
// the bytes before it already written. True for count 0.
bool FastTestAndConvertUtf16ToAscii(char* output, const uint16_t* units, int count);
// The low byte of every unit, without any test.
void fastUtf16ToAscii(char* output, const uint16_t* units, int count);
