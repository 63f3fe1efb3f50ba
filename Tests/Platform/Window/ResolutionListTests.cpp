#include <gtest/gtest.h>

#include "Platform/Linux/Window/ResolutionList.h"

namespace
{
Resolution ResolutionListMode(int width, int height, int rate)
{
    Resolution resolution;
    resolution.width = width;
    resolution.height = height;
    resolution.refreshRate = rate;
    return resolution;
}

DisplayModeTable ResolutionListTable(std::vector<Resolution> modes, Resolution desktop)
{
    DisplayModeTable table;
    table.modes = std::move(modes);
    table.current = desktop;
    return table;
}

std::string ResolutionListText(const std::vector<Resolution>& list)
{
    std::string text;
    for (const Resolution& r : list)
        text += std::to_string(r.width) + "x" + std::to_string(r.height) + "@" + std::to_string(r.refreshRate) + " ";
    return text;
}
}  // namespace

TEST(ResolutionList, ModesOfOneSizeMergeByThePreferredRate)
{
    struct Case
    {
        std::vector<Resolution> modes;
        int preferred;
        const char* expected;
    };
    const Resolution desktop = ResolutionListMode(1440, 900, 60);
    const Case cases[] = {
        // Without a preference the larger rate stays.
        {{ResolutionListMode(1024, 768, 60), ResolutionListMode(1024, 768, 75)}, 0, "1024x768@75 1440x900@60 "},
        // With one, the entry takes it when a mode of exactly that rate is met...
        {{ResolutionListMode(1024, 768, 75), ResolutionListMode(1024, 768, 60)}, 60, "1024x768@60 1440x900@60 "},
        // ... and otherwise keeps the first rate seen.
        {{ResolutionListMode(1024, 768, 75), ResolutionListMode(1024, 768, 85)}, 60, "1024x768@75 1440x900@60 "},
        // Sorted by width, then height; the desktop keeps its own rate.
        {{ResolutionListMode(1024, 768, 60), ResolutionListMode(800, 600, 60), ResolutionListMode(1024, 640, 60), ResolutionListMode(1440, 900, 50)}, 0,
         "800x600@60 1024x640@60 1024x768@60 1440x900@60 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolutionListText(BuildResolutionList(ResolutionListTable(c.modes, desktop), c.preferred, false, nullptr)), c.expected);
}

TEST(ResolutionList, FiltersByDesktopAndAspect)
{
    const DisplayModeTable table = ResolutionListTable(
        {ResolutionListMode(800, 600, 60), ResolutionListMode(1280, 720, 60), ResolutionListMode(1920, 1080, 60), ResolutionListMode(1280, 1024, 120)},
        ResolutionListMode(1280, 1024, 60));
    EXPECT_EQ(ResolutionListText(BuildResolutionList(table, 0, true, nullptr)), "800x600@60 1280x720@60 1280x1024@60 ");
    // Only 4:3 sizes: the 5:4 desktop is left out while others remain.
    auto fourThree = [](int w, int h) { return w * 3 == h * 4; };
    EXPECT_EQ(ResolutionListText(BuildResolutionList(table, 0, false, fourThree)), "800x600@60 ");
}

TEST(ResolutionList, ADisplayWithoutModesOffersItsDesktop)
{
    // Virtual X servers may report no modes: the desktop mode is the list,
    // even when the aspect filter refuses it.
    const DisplayModeTable table = ResolutionListTable({}, ResolutionListMode(1280, 1024, 0));
    auto none = [](int, int) { return false; };
    EXPECT_EQ(ResolutionListText(BuildResolutionList(table, 60, true, none)), "1280x1024@0 ");
    // Zero-sized modes are dropped rather than offered.
    const DisplayModeTable broken = ResolutionListTable({ResolutionListMode(0, 0, 60)}, ResolutionListMode(0, 0, 0));
    EXPECT_TRUE(BuildResolutionList(broken, 0, false, nullptr).empty());
}
