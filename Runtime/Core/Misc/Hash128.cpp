#include "Runtime/Core/Misc/Hash128.h"

namespace
{
const char kHexDigits[] = "0123456789abcdef";

int DigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}
}

std::string Hash128ToString(const Hash128& hash)
{
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i)
    {
        text[2 * i] = kHexDigits[hash.hashData.bytes[i] >> 4];
        text[2 * i + 1] = kHexDigits[hash.hashData.bytes[i] & 15];
    }
    return text;
}

std::string Hash128ToString(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
{
    Hash128 hash;
    const uint32_t words[4] = {w0, w1, w2, w3};
    for (int i = 0; i < 16; ++i)
        hash.hashData.bytes[i] = (uint8_t)(words[i / 4] >> (8 * (i % 4)));
    return Hash128ToString(hash);
}

Hash128 StringToHash128(const char* text, size_t length)
{
    Hash128 hash;
    size_t count = length / 2 < 16 ? length / 2 : 16;
    for (size_t k = 0; k < count; ++k)
        hash.hashData.bytes[k] = (uint8_t)(16 * DigitValue(text[2 * k]) + DigitValue(text[2 * k + 1]));
    return hash;
}

Hash128 StringToHash128(const std::string& text)
{
    return StringToHash128(text.c_str(), text.size());
}
