// Free functions over plain byte strings shared by the whole engine: comparisons
// with a fixed ASCII case rule, number <-> text, hexadecimal text, joining,
// trimming and splitting, line-break escapes, version numbers and platform strings.
//
// Text is bytes: nothing here interprets UTF-8. Case-insensitive functions fold
// only 'A'..'Z' (no locale), so results never depend on the user's settings.
// Nothing here keeps state; every function is safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- comparisons (none allocates) ----

inline unsigned char ToLowerAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// The text with 'A'..'Z' lowered; every other byte unchanged.
inline std::string ToLower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(ToLowerAscii(static_cast<unsigned char>(c)));
    return text;
}

// Difference of the first differing bytes (as unsigned bytes), or 0.
int StrCmp(const char* a, const char* b);
int StrICmp(const char* a, const char* b);
// Like StrICmp over at most n bytes.
int StrNICmp(const char* a, const char* b, size_t n);

bool BeginsWith(const char* text, const char* prefix);
bool BeginsWithCaseInsensitive(const char* text, const char* prefix);
bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength);
bool EndsWithCaseInsensitive(const char* text, size_t textLength, const char* suffix, size_t suffixLength);

// ---- number to text (formatted in a 255-byte buffer, so cut at 254 characters) ----

std::string IntToString(int32_t value);
std::string UnsignedIntToString(uint32_t value);
std::string Int64ToString(int64_t value);
std::string UnsignedInt64ToString(uint64_t value);
std::string DoubleToString(double value);
// "NaN", "-Infinity" and "Infinity" regardless of the format; otherwise the value
// (promoted to double) printed with the caller's printf format.
std::string FloatToString(float value, const char* format = "%f");

// ---- text to number ----

long StringToInt(const char* text);
long StringToInt(const std::string& text);
uint64_t StringToUInt64(const char* text);
uint64_t StringToUInt64(const std::string& text);
// A fast parser for plain decimals: optional sign, digits, optional '.' and digits;
// no exponent and no white space. used (when given) receives the characters consumed.
float SimpleStringToFloat(const char* text, int* used = nullptr);
// Optional leading sign, digits, and at most one separator ('.' or ','); at least one digit.
bool IsStringNumber(const char* text);
bool IsStringNumber(const std::string& text);

// ---- hexadecimal text (lower case, high nibble first) ----

// Writes 2 * count characters, without a terminator.
void BytesToHexString(const void* data, size_t count, char* out);
std::string BytesToHexString(const void* data, size_t count);
// Reads 2 * count hexadecimal digits (either case) into count bytes. Text with any
// other character is refused (false, out untouched): a guessed nibble would
// silently corrupt whatever the bytes are used for.
bool HexStringToBytes(const char* text, size_t count, void* out);
std::string SHA1ToString(const unsigned char digest[20]);
std::string MD5ToString(const unsigned char digest[16]);

// ---- joining, trimming, splitting ----

std::string Append(const char* a, const std::string& b);
std::string Append(const char* a, const char* b);
std::string Append(const std::string& a, const char* b);
// a, then the separator only when both a and b are non-empty, then b.
std::string ConcatWithSeparator(const std::string& a, char separator, const std::string& b);
// Drops every leading and trailing byte that occurs in characters.
std::string Trim(const std::string& text, const char* characters);
std::string TrimChars(const std::string& text, const char* characters);
// Appends the non-empty pieces between separators to pieces. A positive maxParts
// bounds the number of pieces appended (the last holds the unsplit rest, separators
// included); 0 or a negative value places no limit.
void Split(const std::string& text, char separator, std::vector<std::string>& pieces, int maxParts = 0);
void Split(const std::string& text, const char* separators, std::vector<std::string>& pieces, int maxParts = 0);

// ---- line-break escapes, in place ("\\" <-> "\\\\", CR <-> "\\r", LF <-> "\\n") ----

void EncodeStringWithNewlines(std::string& text);
void DecodeStringWithNewlines(std::string& text);

// ---- versions ----

// Packs "major[.minor[.revision]][letter[build]]" into eight decimal nibbles
// (major tens and units, minor, revision, release code, build hundreds, tens,
// units) so that versions compare as integers; the release codes order
// d(2) < a(4) < b(6) < f, r and the final release(8) < p(10).
uint32_t GetNumericVersion(const char* text);
uint32_t GetNumericVersion(const std::string& text);

// ---- platform strings ----

// The system's own string objects are plain UTF-8 text on this platform, so the
// conversions copy. A null pointer gives the empty string.
typedef std::string PlatformString;
PlatformString StringToPlatformString(const char* text);
std::string PlatformStringToString(const PlatformString* string);
