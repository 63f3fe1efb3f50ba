/*
 * Checks DecodeTextureCombinerDescriptor against a table of 32-bit descriptors and the operation,
 * sources, operands and scale each must unpack to.
 */
#include <gtest/gtest.h>

#include "Runtime/Shading/TextureCombiner.h"

TEST(TextureCombiner, DescriptorsSplitIntoTheirTwoAndThreeArgumentForms)
{
    struct Case
    {
        uint32_t descriptor;
        int operation, sources[3], operands[3], scale;
    };
    // Bit 15 picks the three-argument form. In 0x02160305 argument 0 comes from 0x16 (source 2,
    // operand 5), argument 1 from 0x05 (source 1, operand 1) and the scale from the top byte.
    const Case cases[] = {
        // Two arguments: bits 8-15 are the operation, argument 2 stays 0.
        {0x00000000u, 0, {0, 0, 0}, {0, 0, 0}, 0},
        {0x02160305u, 3, {2, 1, 0}, {5, 1, 0}, 2},
        {0xFF007FFFu, 0x7F, {0, 3, 0}, {0, 0x3F, 0}, 255},
        // Three arguments: argument 2 from bits 8-12, the operation from bits 13-14.
        {0x01008000u | (1u << 8) | (1u << 11), 5, {0, 0, 1}, {0, 0, 3}, 1},
        {0x04008000u | (3u << 8) | (3u << 11) | (1u << 13), 8, {0, 0, 3}, {0, 0, 7}, 4},
        {0x00008000u | (1u << 14) | (1u << 10), 8, {0, 0, 0}, {0, 0, 1}, 0},
    };
    for (const Case& c : cases)
    {
        // The -1 seeds make an output the decoder leaves unwritten fail, even where 0 is expected.
        int operation = -1, sources[3] = {-1, -1, -1}, operands[3] = {-1, -1, -1}, scale = -1;
        combiner::DecodeTextureCombinerDescriptor(c.descriptor, operation, sources, operands, scale);
        SCOPED_TRACE(c.descriptor);
        EXPECT_EQ(c.operation, operation);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(c.sources[i], sources[i]) << "source " << i;
            EXPECT_EQ(c.operands[i], operands[i]) << "operand " << i;
        }
        EXPECT_EQ(c.scale, scale);
    }
}
