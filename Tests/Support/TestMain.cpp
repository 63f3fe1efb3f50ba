// Entry point of every test binary: sets the engine's runtime up the way the
// player's start-up does (main thread, memory manager), then runs the tests.
#include <gtest/gtest.h>

#include "Tests/Support/TestRuntime.h"

int main(int argc, char** argv)
{
    InitializeTestRuntime();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
