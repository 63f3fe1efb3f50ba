#include "Runtime/Core/Math/FloatToHalf.h"

FloatToHalfConverter g_FloatToHalf;

void FloatToHalfConverter::InitializePrecomputeTables()
{
    for (int i = 0; i < 256; ++i)
    {
        int e = i - 127;
        if (e <= -25)
        {
            // Too small even for a half denormal.
            m_Base[i] = 0;
            m_Shift[i] = 24;
        }
        else if (e <= -15)
        {
            // Half denormals: the implicit one moves into the mantissa.
            m_Base[i] = (uint16_t)(0x0400 >> (-e - 14));
            m_Shift[i] = (uint8_t)(-e - 1);
        }
        else if (e <= 15)
        {
            m_Base[i] = (uint16_t)((e + 15) << 10);
            m_Shift[i] = 13;
        }
        else if (e <= 127)
        {
            // Overflow to infinity.
            m_Base[i] = 0x7C00;
            m_Shift[i] = 24;
        }
        else
        {
            // Infinity and NaN keep their top mantissa bits.
            m_Base[i] = 0x7C00;
            m_Shift[i] = 13;
        }
    }
    m_Initialized = 1;
}
