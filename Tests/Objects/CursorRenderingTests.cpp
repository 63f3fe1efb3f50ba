/*
 * Tests the software cursor against a fake host that supplies the texture, hotspot, mouse position
 * and visibility and records the device calls it receives. The fixture registers the host before a
 * test and unregisters it afterwards. One render call reads the host's state and, if there is
 * something to show, saves the matrices, switches to pixel coordinates, draws and restores. The
 * rectangle arithmetic is also tested on its own, without a host.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/CursorRendering.h"

namespace
{
class FakeCursorTexture : public ISoftwareCursorTexture
{
public:
    FakeCursorTexture(int width, int height) : m_Width(width), m_Height(height) {}
    int GetGLWidth() const override { return m_Width; }
    int GetGLHeight() const override { return m_Height; }

private:
    int m_Width;
    int m_Height;
};

// Records every device call in order.
class FakeCursorHost : public ISoftwareCursorHost
{
public:
    // The getters leave no entry in calls, so an empty list means that no matrix or draw call was
    // made, not that the host was never asked.
    ISoftwareCursorTexture* GetSoftwareCursor() override { return texture; }
    Vector2f GetCursorHotspot() override { return hotspot; }
    bool GetShowCursor() override { return showCursor; }
    Vector2f GetMousePosition() override { return mouse; }
    void SaveMVPMatrices() override { calls.push_back("save"); }
    void RestoreMVPMatrices() override { calls.push_back("restore"); }
    void SetupPixelCorrectCoordinates() override { calls.push_back("pixel"); }
    void DrawGUITexture(const Rectf& rect, ISoftwareCursorTexture& drawn, ColorRGBA32 color) override
    {
        calls.push_back("draw");
        drawnRect = rect;
        drawnTexture = &drawn;
        drawnColor = color;
    }

    ISoftwareCursorTexture* texture = nullptr;
    Vector2f hotspot = Vector2f(0, 0);
    Vector2f mouse = Vector2f(0, 0);
    bool showCursor = true;
    std::vector<std::string> calls;
    Rectf drawnRect;
    ISoftwareCursorTexture* drawnTexture = nullptr;
    ColorRGBA32 drawnColor = ColorRGBA32(0, 0, 0, 0);
};

class SoftwareCursorTest : public ::testing::Test
{
protected:
    void SetUp() override { SetSoftwareCursorHost(&host); }
    // The host is a member of the fixture and dies with it, so the registration has to go first.
    void TearDown() override { SetSoftwareCursorHost(nullptr); }
    FakeCursorHost host;
    FakeCursorTexture texture{32, 16};
};
}  // namespace

TEST_F(SoftwareCursorTest, DrawsTextureBelowMousePositionWithNeutralTintBetweenSavedMatrices)
{
    host.texture = &texture;
    host.mouse = Vector2f(100.7f, 50.2f);
    host.hotspot = Vector2f(4, 4);
    Cursors::RenderSoftwareCursor();

    EXPECT_EQ(host.calls, (std::vector<std::string>{"save", "pixel", "draw", "restore"}));
    // 100.7 - 4 = 96.7 becomes 96 and 50.2 + 4 = 54.2 becomes 54: the hotspot is subtracted in x
    // but added in y. The height is negated, so the rectangle runs from 54 to 38.
    EXPECT_EQ(host.drawnRect, Rectf(96, 54, 32, -16));
    EXPECT_EQ(host.drawnTexture, &texture);
    EXPECT_EQ(host.drawnColor, ColorRGBA32(0x80, 0x80, 0x80, 0x80));
}

TEST_F(SoftwareCursorTest, NoCursorOrHiddenCursorDrawsNothingAndLeavesMatricesAlone)
{
    host.texture = nullptr;
    Cursors::RenderSoftwareCursor();
    EXPECT_TRUE(host.calls.empty());

    host.texture = &texture;
    host.showCursor = false;
    Cursors::RenderSoftwareCursor();
    EXPECT_TRUE(host.calls.empty());

    SetSoftwareCursorHost(nullptr);
    Cursors::RenderSoftwareCursor();
    EXPECT_TRUE(host.calls.empty());
}

TEST(SoftwareCursorRect, OriginTruncatesTowardZeroWhateverTheTextureSize)
{
    struct Case
    {
        Vector2f mouse, hotspot;
        int width, height;
        Rectf expected;
    };
    // In the third row 1.5 - 4 = -2.5 gives -2 and -9.5 + 2 = -7.5 gives -7, where rounding down
    // would give -3 and -8. In the last row -0.9 and 0.9 both become 0, and an empty texture gives
    // an empty rectangle.
    const Case cases[] = {
        {Vector2f(100.7f, 50.2f), Vector2f(4, 4), 1, 1, Rectf(96, 54, 1, -1)},
        {Vector2f(100.7f, 50.2f), Vector2f(4, 4), 128, 64, Rectf(96, 54, 128, -64)},
        // Left of the screen the origin moves toward zero, not down.
        {Vector2f(1.5f, -9.5f), Vector2f(4, 2), 8, 8, Rectf(-2, -7, 8, -8)},
        {Vector2f(0, 0), Vector2f(0.9f, 0.9f), 0, 0, Rectf(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        Rectf rect = Cursors::CalculateSoftwareCursorRect(c.mouse, c.hotspot, c.width, c.height);
        EXPECT_EQ(rect, c.expected) << c.mouse.x << "," << c.mouse.y;
    }
}
