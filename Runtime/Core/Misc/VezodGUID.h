// The engine's GUID: four 32-bit words; all zero means no GUID. Its text form (32
// lower-case hexadecimal characters, each word lowest nibble first) is stored in
// asset metadata and serialized references, so it must not change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct VezodGUID
{
    uint32_t data[4];

    VezodGUID() : data{0, 0, 0, 0} {}
    VezodGUID(uint32_t a, uint32_t b, uint32_t c, uint32_t d) : data{a, b, c, d} {}

    // A new random GUID from the platform's UUID generator.
    void Init();
    bool IsValid() const { return (data[0] | data[1] | data[2] | data[3]) != 0; }

    bool operator==(const VezodGUID& o) const
    {
        return data[0] == o.data[0] && data[1] == o.data[1] && data[2] == o.data[2] && data[3] == o.data[3];
    }
    bool operator!=(const VezodGUID& o) const { return !(*this == o); }
};

// Writes the 32 characters without a terminator.
void GUIDToString(const VezodGUID& guid, char* out32);
std::string GUIDToString(const VezodGUID& guid);
// Exactly 32 hexadecimal characters, or the all-zero GUID.
VezodGUID StringToGUID(const char* text, size_t length);
VezodGUID StringToGUID(const std::string& text);
// Orders by the text forms, character by character.
bool CompareGUIDStringLess(const VezodGUID& a, const VezodGUID& b);
