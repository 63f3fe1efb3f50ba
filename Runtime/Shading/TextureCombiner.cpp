/*
 * Splits a packed texture stage word into operation, sources, operands and scale by shifting and
 * masking, with bit 15 choosing between the two-argument and the three-argument layout.
 */
#include "Runtime/Shading/TextureCombiner.h"

namespace combiner
{
    void DecodeTextureCombinerDescriptor(uint32_t descriptor, int& operation, int sources[3], int operands[3], int& scale)
    {
        sources[1] = static_cast<int>(descriptor & 3u);
        operands[1] = static_cast<int>((descriptor >> 2) & 0x3Fu);
        if (descriptor & 0x8000u)
        {
            sources[2] = static_cast<int>((descriptor >> 8) & 3u);
            // Bits 11 and 12 supply bits 1 and 2 and bit 0 is forced on, so the operand is 1, 3, 5
            // or 7.
            operands[2] = static_cast<int>(((descriptor >> 10) & 6u) | 1u);
            operation = (descriptor & 0x6000u) ? 8 : 5;
        }
        else
        {
            sources[2] = 0;
            operands[2] = 0;
            operation = static_cast<int>((descriptor >> 8) & 0xFFu);
        }
        sources[0] = static_cast<int>((descriptor >> 16) & 3u);
        operands[0] = static_cast<int>((descriptor >> 18) & 0x3Fu);
        scale = static_cast<int>(descriptor >> 24);
    }
}
