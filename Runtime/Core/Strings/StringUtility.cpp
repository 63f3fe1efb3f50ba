/*
 * Compares, converts, joins, splits and escapes text, and packs version texts into integers that
 * can be compared. The public functions are mostly thin: number output goes through FormatNumber,
 * digests through BytesToHexString, Append through Join, and both Split forms through SplitImpl.
 * The functions share no changing state and work on the caller's arguments alone. Functions taking
 * a bare char pointer expect a terminated, non-null text unless they test for null themselves.
 */
#include "Runtime/Core/Strings/StringUtility.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
const char kHexDigits[] = "0123456789abcdef";

// Number texts are formatted in a 255-byte stack buffer: never an allocation for
// the working space, and a hostile format is cut at 254 characters.
constexpr size_t kNumberBufferSize = 255;

// The format must hold one conversion that suits T, because snprintf takes the value as a variadic
// argument and cannot check it. A failed conversion gives an empty string.
template<class T>
std::string FormatNumber(const char* format, T value)
{
    char buffer[kNumberBufferSize];
    int written = snprintf(buffer, sizeof(buffer), format, value);
    if (written < 0)
        return std::string();
    return std::string(buffer);
}

// The value 0 to 15 of a hexadecimal digit in either case, or -1, which HexStringToBytes uses to
// reject the text.
int HexValue(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool BytesEqualFolded(const char* a, const char* b, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (ToLowerAscii(static_cast<unsigned char>(a[i])) != ToLowerAscii(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Accepts an optional sign, then digits with at most one '.' or ',' among them. "-1,5" and "5."
// pass; "+" and "." fail for want of a digit, and "1e5" fails at the letter.
bool IsStringNumber(const char* text, size_t length)
{
    size_t i = 0;
    if (length > 0 && (text[0] == '+' || text[0] == '-'))
        i = 1;
    bool digit = false;
    bool separator = false;
    for (; i < length; ++i)
    {
        char c = text[i];
        if (IsDigit(c))
            digit = true;
        else if ((c == '.' || c == ',') && !separator)
            separator = true;
        else
            return false;
    }
    return digit;
}

// Appends the non-empty pieces to whatever the vector already holds; runs of separators yield no
// empty pieces. The loop ends when the allowance reaches 1, and the rest then becomes the last
// piece with its separators intact: "a,b,c" with maxParts 2 gives "a" and "b,c". A maxParts of 1
// keeps the whole text, while 0 or a negative value sets no limit.
template<class IsSeparator>
void SplitImpl(const std::string& text, IsSeparator isSeparator, std::vector<std::string>& pieces, int maxParts)
{
    size_t position = 0;
    int allowance = maxParts;
    while (allowance != 1)
    {
        size_t next = position;
        while (next < text.size() && !isSeparator(text[next]))
            ++next;
        if (next >= text.size())
            break;
        if (next > position)
        {
            pieces.push_back(text.substr(position, next - position));
            --allowance;
        }
        position = next + 1;
    }
    if (position < text.size())
        pieces.push_back(text.substr(position));
}

// The codes rise in the order d, a, b, f or r, p, so packed versions that differ only in this
// letter compare in that order. An unknown letter gives 0.
int ReleaseTypeCode(char letter)
{
    switch (ToLowerAscii(static_cast<unsigned char>(letter)))
    {
        case 'a': return 4;
        case 'b': return 6;
        case 'd': return 2;
        case 'f':
        case 'r': return 8;
        case 'p': return 10;
        default: return 0;
    }
}

// Digit positions are not checked: each contributes its value minus '0'. The
// nibble mask keeps a stray character from spilling into its neighbours.
uint32_t Nibble(int value) { return static_cast<uint32_t>(value) & 0xF; }
}

// ---- comparisons ----

int StrCmp(const char* a, const char* b)
{
    // Bytes compare as unsigned, so 0x80 and above sort after ASCII whether or not plain char is
    // signed. If b is shorter, its terminator differs from the byte in a and ends the loop.
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    for (; *x; ++x, ++y)
        if (*x != *y)
            return *x - *y;
    return *x - *y;
}

int StrICmp(const char* a, const char* b)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    for (; *x; ++x, ++y)
        if (ToLowerAscii(*x) != ToLowerAscii(*y))
            return ToLowerAscii(*x) - ToLowerAscii(*y);
    return ToLowerAscii(*x) - ToLowerAscii(*y);
}

int StrNICmp(const char* a, const char* b, size_t n)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    for (size_t i = 0; i < n; ++i)
    {
        int difference = ToLowerAscii(x[i]) - ToLowerAscii(y[i]);
        // Equal bytes that are both zero end the comparison, so neither text is read past its
        // terminator even when n is larger.
        if (difference != 0 || x[i] == 0)
            return difference;
    }
    return 0;
}

bool BeginsWith(const char* text, const char* prefix)
{
    // A text shorter than the prefix fails at its own terminator, so its length need not be known.
    // An empty prefix matches every text.
    for (; *prefix; ++text, ++prefix)
        if (*text != *prefix)
            return false;
    return true;
}

bool BeginsWithCaseInsensitive(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix)
        if (ToLowerAscii(static_cast<unsigned char>(*text)) != ToLowerAscii(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    // Tested first because the unsigned subtraction below would wrap round for a suffix longer
    // than the text.
    if (suffixLength > textLength)
        return false;
    return memcmp(text + textLength - suffixLength, suffix, suffixLength) == 0;
}

bool EndsWithCaseInsensitive(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    if (suffixLength > textLength)
        return false;
    return BytesEqualFolded(text + textLength - suffixLength, suffix, suffixLength);
}

// ---- number to text ----

std::string IntToString(int32_t value) { return FormatNumber("%i", value); }
std::string UnsignedIntToString(uint32_t value) { return FormatNumber("%u", value); }
// int64_t may be long on some platforms; the cast makes the argument match "%lli".
std::string Int64ToString(int64_t value) { return FormatNumber("%lli", static_cast<long long>(value)); }
std::string UnsignedInt64ToString(uint64_t value) { return FormatNumber("%llu", static_cast<unsigned long long>(value)); }
std::string DoubleToString(double value) { return FormatNumber("%f", value); }

std::string FloatToString(float value, const char* format)
{
    // NaN is tested on its own because it fails both comparisons below. These fixed spellings
    // ignore the format and do not depend on the C library's.
    if (std::isnan(value))
        return "NaN";
    if (value <= -INFINITY)
        return "-Infinity";
    if (value >= INFINITY)
        return "Infinity";
    return FormatNumber(format, static_cast<double>(value));
}

// ---- text to number ----

long StringToInt(const char* text) { return strtol(text, nullptr, 10); }
long StringToInt(const std::string& text) { return StringToInt(text.c_str()); }
// strtoull skips leading white space, stops at the first character that is not a digit and gives 0
// when it finds none. It also accepts a minus sign and wraps, so "-1" gives the largest value.
uint64_t StringToUInt64(const char* text) { return strtoull(text, nullptr, 10); }
uint64_t StringToUInt64(const std::string& text) { return StringToUInt64(text.c_str()); }

// Reads a sign, digits and a fraction with '.', whatever the locale, and reports the characters
// consumed. "12.5x" builds 12, adds 5 * 0.1 and sets used to 4. Exponents are not read: "1e5"
// gives 1 with used 1. Without a sign the text must start with a digit, so ".5" gives 0 with used
// 0.
float SimpleStringToFloat(const char* text, int* used)
{
    int i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-')
    {
        negative = text[0] == '-';
        i = 1;
    }
    else if (!IsDigit(text[0]))
    {
        if (used)
            *used = 0;
        return 0.0f;
    }

    double value = 0.0;
    for (; IsDigit(text[i]); ++i)
        value = value * 10.0 + (text[i] - '0');
    if (text[i] == '.')
    {
        ++i;
        double factor = 0.1;
        for (; IsDigit(text[i]); ++i)
        {
            value += (text[i] - '0') * factor;
            factor *= 0.1;
        }
    }
    if (used)
        *used = i;
    return static_cast<float>(negative ? -value : value);
}

bool IsStringNumber(const char* text) { return IsStringNumber(text, strlen(text)); }
bool IsStringNumber(const std::string& text) { return IsStringNumber(text.data(), text.size()); }

// ---- hexadecimal text ----

void BytesToHexString(const void* data, size_t count, char* out)
{
    // Writes exactly 2 * count characters, high half of each byte first, and no terminator: 0xAF
    // becomes "af".
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < count; ++i)
    {
        out[2 * i] = kHexDigits[bytes[i] >> 4];
        out[2 * i + 1] = kHexDigits[bytes[i] & 0xF];
    }
}

std::string BytesToHexString(const void* data, size_t count)
{
    std::string text(2 * count, '\0');
    BytesToHexString(data, count, &text[0]);
    return text;
}

bool HexStringToBytes(const char* text, size_t count, void* out)
{
    // All digits are checked before the first byte is written, so a failure leaves out untouched.
    // A text that is too short fails at its terminator, whose HexValue is -1.
    for (size_t i = 0; i < 2 * count; ++i)
        if (HexValue(static_cast<unsigned char>(text[i])) < 0)
            return false;
    unsigned char* bytes = static_cast<unsigned char*>(out);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>(HexValue(text[2 * i]) * 16 + HexValue(text[2 * i + 1]));
    return true;
}

std::string SHA1ToString(const unsigned char digest[20]) { return BytesToHexString(digest, 20); }
std::string MD5ToString(const unsigned char digest[16]) { return BytesToHexString(digest, 16); }

// ---- joining, trimming, splitting ----

namespace
{
std::string Join(const char* a, size_t aLength, const char* b, size_t bLength)
{
    std::string result;
    result.reserve(aLength + bLength);
    result.append(a, aLength);
    result.append(b, bLength);
    return result;
}
}

std::string Append(const char* a, const std::string& b) { return Join(a, strlen(a), b.data(), b.size()); }
std::string Append(const char* a, const char* b) { return Join(a, strlen(a), b, strlen(b)); }
std::string Append(const std::string& a, const char* b) { return Join(a.data(), a.size(), b, strlen(b)); }

std::string ConcatWithSeparator(const std::string& a, char separator, const std::string& b)
{
    std::string result;
    result.reserve(a.size() + 1 + b.size());
    result = a;
    // The separator goes only between two non-empty parts: "a" and "b" with '/' give "a/b", while
    // an empty a gives just "b".
    if (!a.empty() && !b.empty())
        result += separator;
    result += b;
    return result;
}

std::string Trim(const std::string& text, const char* characters)
{
    // characters is a set, not a sequence. For "  ab " and a space, first is 2 and last is 3, so
    // two characters are kept.
    size_t first = text.find_first_not_of(characters);
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

std::string TrimChars(const std::string& text, const char* characters) { return Trim(text, characters); }

void Split(const std::string& text, char separator, std::vector<std::string>& pieces, int maxParts)
{
    SplitImpl(text, [separator](char c) { return c == separator; }, pieces, maxParts);
}

void Split(const std::string& text, const char* separators, std::vector<std::string>& pieces, int maxParts)
{
    // strchr also finds the terminator of separators, so without the first test a zero byte in the
    // text would split it.
    SplitImpl(text, [separators](char c) { return c != '\0' && strchr(separators, c) != nullptr; }, pieces, maxParts);
}

// ---- line-break escapes ----

void EncodeStringWithNewlines(std::string& text)
{
    // Backslashes are escaped along with line breaks; otherwise a backslash followed by 'n' in the
    // text would decode as a line break.
    if (text.find_first_of("\\\r\n") == std::string::npos)
        return;
    std::string encoded;
    encoded.reserve(text.size() + text.size() / 16);
    for (char c : text)
    {
        if (c == '\\') encoded += "\\\\";
        else if (c == '\r') encoded += "\\r";
        else if (c == '\n') encoded += "\\n";
        else encoded += c;
    }
    text.swap(encoded);
}

void DecodeStringWithNewlines(std::string& text)
{
    if (text.find('\\') == std::string::npos)
        return;
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        // A backslash at the end, or before a zero byte, has nothing to escape and is kept as it
        // is.
        if (c != '\\' || i + 1 >= text.size() || text[i + 1] == '\0')
        {
            decoded += c;
            continue;
        }
        char next = text[++i];
        if (next == 'n') decoded += '\n';
        else if (next == 'r') decoded += '\r';
        else decoded += next;  // "\\\\" gives one backslash; an unknown escape keeps its byte
    }
    text.swap(decoded);
}

// ---- versions ----

uint32_t GetNumericVersion(const char* text)
{
    // Packs one digit per hexadecimal place: two for major, then minor, revision, release code and
    // three for build. "5.6.3p1" gives 0x0563A001 and "5.6.3b2" gives 0x05636002, so plain integer
    // comparison puts the second first.
    if (text[0] == '\0')
        return 0;

    int major = text[0] - '0';
    size_t i = 1;
    if (text[1] >= '0' && text[1] <= '8')
    {
        major = major * 10 + (text[1] - '0');
        i = 2;
    }
    major %= 100;
    int parts[2] = {0, 0};  // minor, revision
    bool ended = false;
    for (int part = 0; part < 2 && !ended; ++part)
    {
        if (text[i] != '.')
            break;
        // A dot at the very end closes the version. Without the flag, that dot would be read below
        // as a release letter with code 0 instead of leaving the default of 8.
        if (text[i + 1] == '\0')
        {
            ended = true;
            break;
        }
        parts[part] = text[i + 1] - '0';
        i += 2;
    }

    // A version without a letter counts like 'f' with build 0: "5.6.3" gives 0x05638000.
    int release = 8;
    int build = 0;
    if (!ended && text[i] != '\0')
    {
        release = ReleaseTypeCode(text[i]);
        ++i;
        // At most three build digits are read, as the packed word has three places for them; later
        // characters are ignored.
        for (int digits = 0; digits < 3 && text[i] != '\0'; ++digits, ++i)
            build = build * 10 + (text[i] - '0');
    }

    return (Nibble(major / 10) << 28) | (Nibble(major % 10) << 24) | (Nibble(parts[0]) << 20) |
           (Nibble(parts[1]) << 16) | (Nibble(release) << 12) | (Nibble(build / 100 % 10) << 8) |
           (Nibble(build / 10 % 10) << 4) | Nibble(build % 10);
}

uint32_t GetNumericVersion(const std::string& text) { return GetNumericVersion(text.c_str()); }

// ---- platform strings ----

PlatformString StringToPlatformString(const char* text) { return text ? PlatformString(text) : PlatformString(); }
// A null pointer gives an empty string, as a null text does in the other direction.
std::string PlatformStringToString(const PlatformString* string) { return string ? *string : std::string(); }
