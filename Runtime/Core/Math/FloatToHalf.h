// Float to half conversion by table lookup: the float's biased exponent selects a
// base and a mantissa shift; the sign is handled outside the tables. Mantissa bits
// that do not fit are dropped (truncation, no rounding), so values just below the
// largest half do not become infinity.
#pragma once

#include <cstdint>
#include <cstring>

struct FloatToHalfConverter
{
    uint16_t m_Base[256];
    uint8_t m_Shift[256];
    uint8_t m_Initialized;

    void InitializePrecomputeTables();

    // The tables must be filled first.
    uint16_t Convert(float f) const
    {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof(bits));
        uint32_t exponent = (bits >> 23) & 255;
        return (uint16_t)(((bits >> 16) & 0x8000) | m_Base[exponent] | ((bits & 0x7FFFFF) >> m_Shift[exponent]));
    }

    // Fills the tables when they are still empty. Not locked: the first fill must
    // happen before two threads convert at once (start-up fills them).
    void EnsureInitialized()
    {
        if (m_Initialized == 0)
            InitializePrecomputeTables();
    }
};

// Zero at load; each user fills it on first use.
extern FloatToHalfConverter g_FloatToHalf;
