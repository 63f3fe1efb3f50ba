#include <gtest/gtest.h>

#include <cfenv>

#include "Runtime/Core/Math/FloatExceptions.h"

TEST(FloatExceptions, StartUpHookLeavesTrapsDisabled)
{
    InitFloatExceptions();
    EXPECT_EQ(0, fegetexcept());
    // Division by zero must stay quiet and give infinity.
    volatile float zero = 0.0f;
    EXPECT_TRUE(1.0f / zero > 1e38f);
}
