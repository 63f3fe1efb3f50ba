#include <gtest/gtest.h>

#include "Runtime/Core/Misc/FNVHash.h"

TEST(FNVHash, AvalanchedFnv1aOverSignedBytes)
{
    EXPECT_EQ(FNVHash(""), 0x5902879Eu) << "the avalanche of the offset basis 2166136261";
    EXPECT_EQ(FNVHash("Horizontal"), 0xF9FFCCC3u);
    EXPECT_EQ(FNVHash("Mouse X"), 0xE5073768u);
    // 0xE9 enters as 0xFFFFFFE9; with an unsigned byte the key would be 0xBE1402CF.
    EXPECT_EQ(FNVHash("\xE9"), 0xF0A9D8ECu);
}
