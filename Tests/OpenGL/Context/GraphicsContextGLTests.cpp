#include <gtest/gtest.h>

#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Tests/OpenGL/Support/GLTestDevice.h"

TEST(GraphicsContextGLTest, Placeholder)
{
    EXPECT_EQ(TranslateProfile(kGfxLevelLegacy), 0x1000);
}
