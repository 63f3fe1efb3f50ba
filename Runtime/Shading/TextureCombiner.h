// The 32-bit descriptor of a fixed-function texture stage, split into its fields.
#pragma once

#include <cstdint>

namespace combiner
{
    // Bits 0-1 source and 2-7 operand of argument 1; bits 16-17 source and 18-23
    // operand of argument 0; bits 24-31 the scale. Bit 15 clear: bits 8-15 are
    // the operation and argument 2 is source 0, operand 0. Bit 15 set (three
    // arguments): bits 8-9 are argument 2's source, its operand is
    // ((descriptor >> 10) & 6) | 1, and the operation is 8 when bit 13 or 14 is
    // set, else 5. Sources and operands are indexed by argument (0, 1, 2).
    void DecodeTextureCombinerDescriptor(uint32_t descriptor, int& operation, int sources[3], int operands[3], int& scale);
}
