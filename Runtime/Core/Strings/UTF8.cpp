/*
 * Converts text between UTF-8, UTF-16 and UTF-32 in two layers. The cores move a source and a
 * target cursor forward one character at a time and stop with a result code when the input is bad
 * or cut short or the output is full. The wrappers size the output for the worst case, run a core
 * in lenient mode and turn the final cursor into a length. The validity test at the end stands
 * apart and applies its own, looser rules.
 */
#include "Runtime/Core/Strings/UTF8.h"

#include <climits>

namespace
{
constexpr UTF32 kReplacementChar = 0xFFFD;
constexpr UTF32 kMaxBMP = 0xFFFF;
constexpr UTF32 kMaxUTF32 = 0x10FFFF;
// The high and low ranges adjoin, so one test from the high start to the low end covers every
// surrogate.
constexpr UTF32 kSurrogateHighStart = 0xD800;
constexpr UTF32 kSurrogateHighEnd = 0xDBFF;
constexpr UTF32 kSurrogateLowStart = 0xDC00;
constexpr UTF32 kSurrogateLowEnd = 0xDFFF;

// The number of trailing bytes after a lead byte (4 and 5 only for illegal leads).
inline int TrailingBytes(UTF8 lead)
{
    // Stray trailing bytes 0x80-0xBF also give 0, so they reach IsLegalUTF8 as a one-byte sequence
    // and are refused there by their lead.
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    if (lead < 0xFC) return 4;
    return 5;
}

// What the lead and trailing bytes add beyond the code point's bits, per sequence length.
constexpr UTF32 kOffsetsFromUTF8[6] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u};
// Indexed by the sequence length: the marker bits that WriteUTF8 puts into the first byte. Entry 0
// is a filler, and a single byte needs no marker.
constexpr UTF8 kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

// The legality test of one sequence of `length` bytes: trailing bytes 0x80-0xBF, the
// ranges of the second byte after E0, ED, F0 and F4, no lead 0x80-0xC1 or above 0xF4,
// and no sequence longer than four bytes.
bool IsLegalUTF8(const UTF8* source, int length)
{
    if (length < 1 || length > 4)
        return false;
    // Starts at the third byte, because the limits of the second depend on the lead and are tested
    // below.
    for (int i = 2; i < length; ++i)
        if (source[i] < 0x80 || source[i] > 0xBF)
            return false;
    if (length >= 2)
    {
        UTF8 second = source[1];
        if (second > 0xBF)
            return false;
        // E0 with a second byte below A0, or F0 with one below 90, would spell a value that fits a
        // shorter sequence. ED above 9F would give a surrogate, and F4 above 8F would pass
        // U+10FFFF.
        switch (source[0])
        {
        case 0xE0: if (second < 0xA0) return false; break;
        case 0xED: if (second > 0x9F) return false; break;
        case 0xF0: if (second < 0x90) return false; break;
        case 0xF4: if (second > 0x8F) return false; break;
        default: if (second < 0x80) return false; break;
        }
    }
    // 0x80-0xBF cannot start a sequence, and C0 and C1 could only spell values below 0x80, which
    // belong in one byte.
    if (source[0] >= 0x80 && source[0] < 0xC2)
        return false;
    return source[0] <= 0xF4;
}

// Reads one sequence at *source. Returns kConversionOK with the code point and its
// length, or the result that stops the conversion.
ConversionResult ReadUTF8(const UTF8* source, const UTF8* sourceEnd, UTF32& codePoint, int& length)
{
    int extra = TrailingBytes(*source);
    // This must come before the legality test, which reads all extra + 1 bytes and knows nothing
    // of sourceEnd.
    if (extra >= sourceEnd - source)
        return kSourceExhausted;
    if (!IsLegalUTF8(source, extra + 1))
        return kSourceIllegal;
    // Whole bytes are summed, marker bits included, and the offset then removes all markers at
    // once. For C3 A9 the sum is 0x30C0 + 0xA9 = 0x3169, and less 0x3080 that is 0xE9.
    UTF32 ch = 0;
    for (int i = 0; i <= extra; ++i)
        ch = (ch << 6) + source[i];
    codePoint = ch - kOffsetsFromUTF8[extra];
    length = extra + 1;
    return kConversionOK;
}

// Holds for values below 0x200000 only; the UTF-32 core replaces larger ones before it asks.
inline int EncodedLength(UTF32 ch)
{
    if (ch < 0x80) return 1;
    if (ch < 0x800) return 2;
    if (ch < 0x10000) return 3;
    return 4;
}

// Writes ch (below 0x200000) in `count` bytes.
inline void WriteUTF8(UTF32 ch, int count, UTF8* target)
{
    // Fills from the last byte back, six bits at a time, so that what remains of ch belongs to the
    // first byte. 0xE9 in two bytes stores A9, shifts down to 3 and ends with 3 | C0 = C3.
    for (int i = count - 1; i > 0; --i)
    {
        target[i] = (UTF8)((ch | 0x80) & 0xBF);
        ch >>= 6;
    }
    target[0] = (UTF8)(ch | kFirstByteMark[count]);
}

// Callers multiply in 64 bits before the call, so the product cannot wrap before it is compared.
bool HasRoomFor(int64_t count, int64_t limit)
{
    return count >= 0 && count <= limit;
}
}

ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart, UTF16* targetEnd, ConversionFlags flags)
{
    ConversionResult result = kConversionOK;
    const UTF8* source = *sourceStart;
    UTF16* target = *targetStart;
    while (source < sourceEnd)
    {
        UTF32 ch;
        int length;
        result = ReadUTF8(source, sourceEnd, ch, length);
        if (result != kConversionOK)
            break;
        // Tested after decoding but before either cursor moves, so a caller can resume at this
        // same sequence with a fresh target. Bad input is therefore reported ahead of a full
        // target.
        if (target >= targetEnd)
        {
            result = kTargetExhausted;
            break;
        }
        // Surrogate code points and code points beyond U+10FFFF are errors only in
        // strict mode. Every sequence gives one unit: code points beyond the BMP become
        // U+FFFD instead of a surrogate pair.
        bool surrogate = ch >= kSurrogateHighStart && ch <= kSurrogateLowEnd;
        if ((surrogate || ch > kMaxUTF32) && flags == kStrictConversion)
        {
            result = kSourceIllegal;
            break;
        }
        *target++ = (ch <= kMaxBMP && !surrogate) ? (UTF16)ch : (UTF16)kReplacementChar;
        source += length;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

// Takes the same path as the UTF-16 core, but a unit holds any decoded code point, so nothing is
// replaced and the flags have no effect.
ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart, UTF32* targetEnd, ConversionFlags)
{
    ConversionResult result = kConversionOK;
    const UTF8* source = *sourceStart;
    UTF32* target = *targetStart;
    while (source < sourceEnd)
    {
        UTF32 ch;
        int length;
        result = ReadUTF8(source, sourceEnd, ch, length);
        if (result != kConversionOK)
            break;
        if (target >= targetEnd)
        {
            result = kTargetExhausted;
            break;
        }
        *target++ = ch;
        source += length;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart, UTF8* targetEnd, ConversionFlags flags)
{
    ConversionResult result = kConversionOK;
    const UTF16* source = *sourceStart;
    UTF8* target = *targetStart;
    while (source < sourceEnd)
    {
        UTF32 ch = *source;
        int consumed = 1;
        // The bound on source + 1 protects the read of the second unit. A high surrogate in last
        // place skips this branch and is not an error even in strict mode.
        if (ch >= kSurrogateHighStart && ch <= kSurrogateHighEnd && source + 1 < sourceEnd)
        {
            UTF32 low = source[1];
            if (low >= kSurrogateLowStart && low <= kSurrogateLowEnd)
            {
                // Each half carries ten bits above the base 0x10000. D83D DE00 gives (0x3D << 10)
                // + 0x200 + 0x10000 = 0x1F600.
                ch = ((ch - kSurrogateHighStart) << 10) + (low - kSurrogateLowStart) + 0x10000;
                consumed = 2;
            }
            else if (flags == kStrictConversion)
            {
                result = kSourceIllegal;
                break;
            }
        }
        else if (ch >= kSurrogateLowStart && ch <= kSurrogateLowEnd && flags == kStrictConversion)
        {
            result = kSourceIllegal;
            break;
        }
        // A high surrogate that ends the source, and lone surrogates in lenient mode,
        // are encoded unchanged.
        int count = EncodedLength(ch);
        // Room is checked for the whole character, so no partial sequence is written. If a pair
        // does not fit, the source cursor stays on its high half.
        if (count > targetEnd - target)
        {
            result = kTargetExhausted;
            break;
        }
        WriteUTF8(ch, count, target);
        target += count;
        source += consumed;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF32toUTF8(const UTF32** sourceStart, const UTF32* sourceEnd, UTF8** targetStart, UTF8* targetEnd, ConversionFlags)
{
    ConversionResult result = kConversionOK;
    const UTF32* source = *sourceStart;
    UTF8* target = *targetStart;
    while (source < sourceEnd)
    {
        UTF32 ch = *source;
        // Values up to 0x1FFFFF fit the 4-byte form and are written without complaint.
        if (ch >= 0x200000)
            ch = kReplacementChar;
        // Measured after the replacement, so an oversized value counts as the three bytes of
        // U+FFFD.
        int count = EncodedLength(ch);
        if (count > targetEnd - target)
        {
            result = kTargetExhausted;
            break;
        }
        WriteUTF8(ch, count, target);
        target += count;
        ++source;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

namespace
{
// The UTF-16 and UTF-32 targets share one front end; these pick the decoder.
inline ConversionResult ConvertUTF8(const UTF8** source, const UTF8* sourceEnd, UTF16** target, UTF16* targetEnd)
{
    return ConvertUTF8toUTF16(source, sourceEnd, target, targetEnd, kLenientConversion);
}
// Both overloads must stand above the template that calls them: their parameters are pointers to
// built-in integers, so argument-dependent lookup would not find later declarations.
inline ConversionResult ConvertUTF8(const UTF8** source, const UTF8* sourceEnd, UTF32** target, UTF32* targetEnd)
{
    return ConvertUTF8toUTF32(source, sourceEnd, target, targetEnd, kLenientConversion);
}

// One unit per UTF-8 sequence at most, so byteCount units always suffice.
template<class Unit>
bool ConvertUTF8ToUnits(const char* bytes, int byteCount, Unit* units, int& outCount)
{
    outCount = 0;
    if (byteCount <= 0)
        return true;
    const UTF8* source = reinterpret_cast<const UTF8*>(bytes);
    Unit* target = units;
    // Only malformed input fails. A sequence cut off at the end stops the core too, but the units
    // before it are kept and the call succeeds.
    if (ConvertUTF8(&source, source + byteCount, &target, units + byteCount) == kSourceIllegal)
        return false;
    outCount = (int)(target - units);
    return true;
}

template<class Unit>
bool ConvertUTF8ToUnits(const std::string& text, dynamic_array<Unit>& out)
{
    // The size test keeps the later cast to int exact, and either failure leaves the output empty.
    if (text.size() > (size_t)INT_MAX || !out.resize_uninitialized(text.size()))
    {
        out.resize_uninitialized(0);
        return false;
    }
    int written = 0;
    bool ok = ConvertUTF8ToUnits(text.data(), (int)text.size(), out.data(), written);
    // Shrinks from the worst case to what was written. After malformed text written is 0, so no
    // partial result remains.
    out.resize_uninitialized((size_t)written);
    return ok;
}
}

bool ConvertUTF8toUTF16(const char* bytes, int byteCount, UTF16* units, int& outCount)
{
    return ConvertUTF8ToUnits(bytes, byteCount, units, outCount);
}

bool ConvertUTF8toUTF16(const std::string& text, dynamic_array<UTF16>& out)
{
    return ConvertUTF8ToUnits(text, out);
}

bool ConvertUTF8toUTF32(const char* bytes, int byteCount, UTF32* units, int& outCount)
{
    return ConvertUTF8ToUnits(bytes, byteCount, units, outCount);
}

bool ConvertUTF8toUTF32(const std::string& text, dynamic_array<UTF32>& out)
{
    return ConvertUTF8ToUnits(text, out);
}

bool ConvertUTF16toUTF8(const UTF16* units, int count, char* bytes, int& outCount)
{
    outCount = 0;
    // No units is a success with no output, while a count whose worst case exceeds INT_MAX fails.
    // The largest count accepted is 536870911.
    if (count <= 0 || !HasRoomFor((int64_t)count * 4, INT_MAX))
        return count <= 0;
    const UTF16* source = units;
    UTF8* target = reinterpret_cast<UTF8*>(bytes);
    // Four bytes per unit cannot run out: a single unit needs at most three, and a surrogate pair
    // needs four for two units.
    ConversionResult result = ConvertUTF16toUTF8(&source, units + count, &target, target + (size_t)count * 4, kLenientConversion);
    if (result == kSourceIllegal)
        return false;
    outCount = (int)(target - reinterpret_cast<UTF8*>(bytes));
    return true;
}

bool ConvertUTF16toUTF8(const UTF16* units, int count, std::string& out)
{
    if (count <= 0 || !HasRoomFor((int64_t)count * 4, INT_MAX))
    {
        out.clear();
        return count <= 0;
    }
    // The count is positive here, so the string is not empty and &out[0] points at writable
    // storage for the worst case.
    out.resize((size_t)count * 4);
    int written = 0;
    bool ok = ConvertUTF16toUTF8(units, count, &out[0], written);
    out.resize((size_t)written);
    return ok;
}

bool ConvertUTF16toUTF8(const dynamic_array<UTF16>& units, std::string& out)
{
    // Guards the narrowing to int; the tighter limit on four bytes per unit is applied by the
    // overload called below.
    if (units.size() > (size_t)INT_MAX)
    {
        out.clear();
        return false;
    }
    return ConvertUTF16toUTF8(units.data(), (int)units.size(), out);
}

bool ConvertUTF32toUTF8(const UTF32* units, int count, char* bytes, int& outCount)
{
    outCount = 0;
    if (count <= 0 || !HasRoomFor((int64_t)count * 4, INT_MAX))
        return true;
    const UTF32* source = units;
    UTF8* target = reinterpret_cast<UTF8*>(bytes);
    // The result can be ignored: this core stops early only for a full target, and no value takes
    // more than four bytes.
    ConvertUTF32toUTF8(&source, units + count, &target, target + (size_t)count * 4, kLenientConversion);
    outCount = (int)(target - reinterpret_cast<UTF8*>(bytes));
    return true;
}

bool ConvertUTF32toUTF8(const dynamic_array<UTF32>& units, std::string& out)
{
    if (units.empty() || units.size() > (size_t)INT_MAX / 4)
    {
        out.clear();
        return true;
    }
    out.resize(units.size() * 4);
    int written = 0;
    ConvertUTF32toUTF8(units.data(), (int)units.size(), &out[0], written);
    out.resize((size_t)written);
    return true;
}

// Decodes each sequence itself instead of using IsLegalUTF8, so the two differ: ED A0 80 (0xD800)
// is accepted here but refused by the converters.
bool IsStringValidUTF8(const char* bytes, int length)
{
    const UTF8* p = reinterpret_cast<const UTF8*>(bytes);
    int i = 0;
    while (i < length)
    {
        UTF8 lead = p[i];
        int count;
        UTF32 minimum;
        if (lead < 0x80) { ++i; continue; }
        if ((lead & 0xE0) == 0xC0) { count = 2; minimum = 0x80; }
        else if ((lead & 0xF0) == 0xE0) { count = 3; minimum = 0x800; }
        else if ((lead & 0xF8) == 0xF0) { count = 4; minimum = 0x10000; }
        else return false;
        // Compared before the trailing bytes are read, so a sequence cut off at the end makes the
        // text invalid, whereas the converting wrappers just drop it.
        if (count > length - i)
            return false;
        // The shift leaves the lead's payload bits: 0x1F for two bytes, 0x0F for three and 0x07
        // for four.
        UTF32 value = lead & (0x7F >> count);
        for (int k = 1; k < count; ++k)
        {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (p[i + k] & 0x3F);
        }
        // Catches overlong forms by value: C0 80 decodes to 0, below the two-byte minimum of 0x80.
        if (value < minimum)
            return false;
        i += count;
    }
    return true;
}
