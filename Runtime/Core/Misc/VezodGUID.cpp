#include "Runtime/Core/Misc/VezodGUID.h"

#include <cstring>
#include <uuid/uuid.h>

namespace
{
const char kHexDigits[] = "0123456789abcdef";
constexpr int8_t kInvalidNibble = -1;

// Built at compile time, so concurrent first parses share nothing mutable.
struct NibbleTable
{
    int8_t value[256];
};

constexpr NibbleTable MakeNibbleTable()
{
    NibbleTable t{};
    for (int i = 0; i < 256; ++i)
        t.value[i] = kInvalidNibble;
    for (int i = 0; i < 10; ++i)
        t.value['0' + i] = (int8_t)i;
    for (int i = 0; i < 6; ++i)
    {
        t.value['a' + i] = (int8_t)(10 + i);
        t.value['A' + i] = (int8_t)(10 + i);
    }
    return t;
}

constexpr NibbleTable kNibbles = MakeNibbleTable();
}

void VezodGUID::Init()
{
    uuid_t uuid;
    uuid_generate_random(uuid);
    memcpy(data, uuid, sizeof(data));
}

void GUIDToString(const VezodGUID& guid, char* out32)
{
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 8; ++k)
            out32[8 * i + k] = kHexDigits[(guid.data[i] >> (4 * k)) & 15];
}

std::string GUIDToString(const VezodGUID& guid)
{
    char text[32];
    GUIDToString(guid, text);
    return std::string(text, 32);
}

VezodGUID StringToGUID(const char* text, size_t length)
{
    VezodGUID guid;
    if (length != 32)
        return guid;
    for (int i = 0; i < 4; ++i)
    {
        uint32_t word = 0;
        for (int k = 0; k < 8; ++k)
        {
            int8_t nibble = kNibbles.value[(unsigned char)text[8 * i + k]];
            if (nibble == kInvalidNibble)
                return VezodGUID();
            word |= (uint32_t)nibble << (4 * k);
        }
        guid.data[i] = word;
    }
    return guid;
}

VezodGUID StringToGUID(const std::string& text)
{
    return StringToGUID(text.c_str(), text.size());
}

bool CompareGUIDStringLess(const VezodGUID& a, const VezodGUID& b)
{
    char ta[32], tb[32];
    GUIDToString(a, ta);
    GUIDToString(b, tb);
    return memcmp(ta, tb, 32) < 0;
}
