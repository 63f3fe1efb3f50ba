#include <gtest/gtest.h>

#include "Platform/Linux/Window/DisplayManager.h"

TEST(DisplayTable, RecordsAtMostEightScreens)
{
    struct Case
    {
        int screens;
        int recorded;
    };
    // Eight screens are all kept (no wrap to none), a ninth is ignored.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {8, 8}, {9, 8}, {12, 8}};
    for (const Case& c : cases)
    {
        std::vector<DisplayBounds> screens;
        for (int i = 0; i < c.screens; ++i)
            screens.push_back(DisplayBounds{1280 * i, 0, 1280 + i, 1024 - i});
        DisplayDevice table[kMaxDisplayDevices];
        ASSERT_EQ(BuildDisplayTable(screens, table), c.recorded) << c.screens;
        for (int i = 0; i < c.recorded; ++i)
        {
            EXPECT_EQ(table[i].index, i);
            EXPECT_EQ(table[i].x, 1280 * i);
            EXPECT_EQ(table[i].systemWidth, 1280 + i);
            EXPECT_EQ(table[i].renderingHeight, 1024 - i);
            EXPECT_TRUE(table[i].available);
            // Only the first screen is the main one, and only it starts active.
            EXPECT_EQ(table[i].main, i == 0);
            EXPECT_EQ(table[i].active, i == 0);
        }
    }
}

TEST(DisplayTable, QueriesOutsideTheTableAnswerNothing)
{
    // Without a window system the table is empty.
    ASSERT_TRUE(VezodDisplayManager_Initialize());
    const int count = VezodDisplayManager_DisplayCount();
    EXPECT_EQ(VezodDisplayManager_GetDisplayDeviceAt(-1), nullptr);
    EXPECT_EQ(VezodDisplayManager_GetDisplayDeviceAt(count), nullptr);
    EXPECT_FALSE(VezodDisplayManager_DisplayAvailable(count));
    EXPECT_FALSE(VezodDisplayManager_ActivateDisplay(count, 0, 0, 0));
    EXPECT_FALSE(VezodDisplayManager_ActivateDisplay(-1, 0, 0, 0));
    float x = 5.0f, y = 5.0f;
    EXPECT_EQ(VezodDisplayManager_RelativeMouseAt(100.0f, 100.0f, &x, &y), 0);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
}
