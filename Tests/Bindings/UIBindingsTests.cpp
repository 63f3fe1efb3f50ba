// The canvas classes through scripts compiled by mcs: the canvas's
// properties, the renderer's colour, clipping and counts, the group's
// flags, and the rect utility's null arguments.
#include <gtest/gtest.h>

#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"

// The sorting order travels as a 16-bit order: 40000 reads back as -25536;
// a root canvas keeps override sorting off.
TEST(UIBindings, CanvasProperties)
{
    EXPECT_EQ("True 2 50 7 -25536 0 True True False", CallProbe("UICanvasProperties"));
}

// A negative material count is refused with the renderer's message and the
// count stays; after the object is gone only the mask accessors still answer.
TEST(UIBindings, CanvasRendererThroughScripts)
{
    LogCapture log;
    EXPECT_EQ("0.25,0.5,0.75,0.5 0.5 True False 2 True -1 -1 True False NRE:", CallProbe("UICanvasRenderer"));
    EXPECT_TRUE(log.Contains("Failed setting material. Index is out of bounds."));
}

TEST(UIBindings, CanvasGroupFlags)
{
    EXPECT_EQ("0.25 False False True 1", CallProbe("UICanvasGroup"));
}

// Without a camera world units are pixels: a 20 x 10 rectangle centred on the
// origin holds x = 10 (its border) but not 10.5.
TEST(UIBindings, RectUtilityNullsAndOverlayHits)
{
    EXPECT_EQ("NRE 1.25,2.5 0 True False", CallProbe("UIRectUtilityNulls"));
}
