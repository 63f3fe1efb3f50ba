// Conversions between UTF-8, UTF-16 and UTF-32 text, and a UTF-8 validity test.
//
// The converters follow the classic reference conversion routines with these rules of
// the engine: every UTF-8 sequence yields exactly one UTF-16 unit (code points above
// U+FFFF become U+FFFD, so callers size UTF-16 buffers by the UTF-8 byte count); lone
// surrogates in UTF-16 are encoded unchanged in lenient mode; every converter stops at
// the target's end (result kTargetExhausted) instead of writing past it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"

typedef uint8_t UTF8;
typedef uint16_t UTF16;
typedef uint32_t UTF32;

enum ConversionResult
{
    kConversionOK = 0,
    kSourceExhausted = 1,  // the source ends inside a sequence, which is left unconverted
    kTargetExhausted = 2,
    kSourceIllegal = 3,    // malformed UTF-8, or a strict-mode error
};

enum ConversionFlags
{
    kStrictConversion = 0,
    kLenientConversion = 1,
};

// The cores: the cursors end just after the last complete conversion (for
// kSourceIllegal, at the offending sequence).
ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart, UTF16* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart, UTF32* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart, UTF8* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF32toUTF8(const UTF32** sourceStart, const UTF32* sourceEnd, UTF8** targetStart, UTF8* targetEnd, ConversionFlags flags);

// The wrappers: lenient, failing only for malformed UTF-8 (then the output length is 0);
// a sequence cut at the end of the source is dropped.
// `units` holds at least byteCount units.
bool ConvertUTF8toUTF16(const char* bytes, int byteCount, UTF16* units, int& outCount);
bool ConvertUTF8toUTF16(const std::string& text, dynamic_array<UTF16>& out);
bool ConvertUTF8toUTF32(const char* bytes, int byteCount, UTF32* units, int& outCount);
bool ConvertUTF8toUTF32(const std::string& text, dynamic_array<UTF32>& out);
// `bytes` holds at least count * 4 bytes.
bool ConvertUTF16toUTF8(const UTF16* units, int count, char* bytes, int& outCount);
bool ConvertUTF16toUTF8(const UTF16* units, int count, std::string& out);
bool ConvertUTF16toUTF8(const dynamic_array<UTF16>& units, std::string& out);
// Encodes unit by unit while the next character fits in count * 4 bytes; always succeeds.
bool ConvertUTF32toUTF8(const UTF32* units, int count, char* bytes, int& outCount);
bool ConvertUTF32toUTF8(const dynamic_array<UTF32>& units, std::string& out);

// Well-formed UTF-8: correct lead and trailing bytes, no overlong forms. Surrogate
// values and values above U+10FFFF are not rejected. A length of 0 or less is valid.
bool IsStringValidUTF8(const char* bytes, int length);
