#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Misc/GrowableBuffer.h"

TEST(GrowableBuffer, GrowsByTheLargerOfStepAndShortfall)
{
    struct Case
    {
        size_t growStep, used, needed, capacity;
    } cases[] = {
        {64, 100, 120, 192},  // the step is larger than the 20 bytes missing
        {8, 100, 120, 148},   // the 20 bytes missing are larger than the step
        {8, 120, 100, 136},   // nothing missing: the step
    };
    for (const Case& c : cases)
    {
        GrowableBuffer buffer(128, c.growStep);
        ASSERT_NE(buffer.m_Data, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.m_Data) % 64, 0u);
        memset(buffer.m_Data, 0x5A, 128);
        buffer.EnlargeBuffer(c.used, c.needed);
        EXPECT_EQ(buffer.m_Capacity, c.capacity) << "step " << c.growStep;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.m_Data) % 64, 0u);
        EXPECT_EQ((unsigned char)buffer.m_Data[127], 0x5A) << "contents kept";
    }
}
