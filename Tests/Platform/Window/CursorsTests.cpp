// The cursors on a real X server: what the server shows (read back through
// XFixes) is the texture's picture the right way up, with its hot spot.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Linux/Window/Cursors.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Tests/Platform/Window/WindowTestSupport.h"
#include "Tests/Support/VirtualXServer.h"

namespace
{
// Stands in for a texture until the texture classes answer the cursor
// interface: RGBA pixels, rows bottom first, as textures hold them.
class CursorTestTexture : public CursorTexture
{
public:
    CursorTestTexture(int instanceID, uint32_t textureID, int width, int height) : m_InstanceID(instanceID), m_TextureID(textureID), m_Width(width), m_Height(height)
    {
        m_Pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    }
    // Row 0 is the bottom row.
    void SetPixel(int x, int row, uint32_t rgba)
    {
        uint8_t* p = &m_Pixels[(static_cast<size_t>(row) * m_Width + x) * 4];
        p[0] = rgba >> 24, p[1] = (rgba >> 16) & 0xFF, p[2] = (rgba >> 8) & 0xFF, p[3] = rgba & 0xFF;
    }
    void FillRow(int row, uint32_t rgba)
    {
        for (int x = 0; x < m_Width; ++x)
            SetPixel(x, row, rgba);
    }

    int GetGLWidth() const override { return m_Width; }
    int GetGLHeight() const override { return m_Height; }
    int GetInstanceID() const override { return m_InstanceID; }
    TextureID GetTextureID() const override { return TextureID(m_TextureID); }
    bool ExtractImage(ImageReference& image, int mipLevel) const override
    {
        ++m_Extractions;
        if (!m_Readable || mipLevel != 0 || image.GetWidth() != m_Width || image.GetHeight() != m_Height)
            return false;
        for (int row = 0; row < m_Height; ++row)
            memcpy(image.GetRowPtr(row), &m_Pixels[static_cast<size_t>(row) * m_Width * 4], static_cast<size_t>(m_Width) * 4);
        return true;
    }

    bool m_Readable = true;
    mutable int m_Extractions = 0;

private:
    int m_InstanceID;
    uint32_t m_TextureID;
    int m_Width, m_Height;
    std::vector<uint8_t> m_Pixels;
};

// The loaded textures the cursors can find by instance ID.
std::map<int, CursorTestTexture*> s_LoadedCursorTextures;

// Finds the test textures that are "loaded"; no object is one of them.
struct LoadedCursorTextures : ICursorTextureHost
{
    CursorTexture* FindTexture(int instanceID) override
    {
        auto found = s_LoadedCursorTextures.find(instanceID);
        return found != s_LoadedCursorTextures.end() ? found->second : nullptr;
    }
    CursorTexture* TextureOfObject(Object*) override { return nullptr; }
} s_LoadedCursorTextureHost;

// What the X server shows: size, hot spot and ARGB pixels, top row first.
struct ShownCursor
{
    int width = 0, height = 0, hotX = -1, hotY = -1;
    std::vector<uint32_t> argb;
    uint32_t At(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

class CursorTest : public ::testing::Test
{
protected:
    // One connection for the whole suite.
    static void SetUpTestSuite()
    {
        s_Server = new VirtualXServer();
        s_X = ConnectToXServer(*s_Server);
    }
    static void TearDownTestSuite()
    {
        StopXServer(s_X, s_Server);
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_Server->Started()) << s_Server->Error();
        m_DisplayEnv.reset(new ScopedEnvironmentVariable("DISPLAY", s_Server->DisplayName()));
        m_DriverEnv.reset(new ScopedEnvironmentVariable("SDL_VIDEODRIVER", "x11"));
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        m_Window = SDL_CreateWindow("cursor test", 0, 0, 96, 96, SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
        ASSERT_NE(m_Window, nullptr) << SDL_GetError();
        ASSERT_NE(s_X, nullptr) << "the virtual X server refused the connection";
        m_X = s_X;
        int eventBase = 0, errorBase = 0;
        ASSERT_TRUE(XFixesQueryExtension(m_X, &eventBase, &errorBase));
        // The pointer over the window, so the server shows the window's cursor.
        XWarpPointer(m_X, 0, DefaultRootWindow(m_X), 0, 0, 0, 0, 40, 40);
        XSync(m_X, False);
        SDL_PumpEvents();
        SetCursorTextureHost(&s_LoadedCursorTextureHost);
    }
    void TearDown() override
    {
        Cursors::CleanupCursors();
        SetCursorTextureHost(m_PreviousTextureHost);
        s_LoadedCursorTextures.clear();
        if (m_Window != nullptr)
            SDL_DestroyWindow(m_Window);
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_DriverEnv.reset();
        m_DisplayEnv.reset();
    }

    ShownCursor ReadShownCursor()
    {
        ShownCursor shown;
        XSync(m_X, False);
        XFixesCursorImage* image = XFixesGetCursorImage(m_X);
        if (image == nullptr)
            return shown;
        shown.width = image->width;
        shown.height = image->height;
        shown.hotX = image->xhot;
        shown.hotY = image->yhot;
        for (int i = 0; i < image->width * image->height; ++i)
            shown.argb.push_back(static_cast<uint32_t>(image->pixels[i]));
        XFree(image);
        return shown;
    }
    // SDL's requests reach the server on their own connection: waits until the
    // server shows a cursor of that size (and that hot spot, when one is given:
    // the cursor before may have the same size). The bound only keeps a broken
    // cursor from hanging the test; a loaded machine takes a while.
    ShownCursor WaitForShownCursor(int width, int height, int hotX = -1, int hotY = -1)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        auto matches = [&](const ShownCursor& shown) {
            return shown.width == width && shown.height == height && (hotX < 0 || shown.hotX == hotX) && (hotY < 0 || shown.hotY == hotY);
        };
        ShownCursor shown = ReadShownCursor();
        while (!matches(shown) && std::chrono::steady_clock::now() < end)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            shown = ReadShownCursor();
        }
        return shown;
    }

    static VirtualXServer* s_Server;
    static Display* s_X;
    SDL_Window* m_Window = nullptr;
    Display* m_X = nullptr;
    ICursorTextureHost* m_PreviousTextureHost = GetCursorTextureHost();
    std::unique_ptr<ScopedEnvironmentVariable> m_DisplayEnv, m_DriverEnv;
};

VirtualXServer* CursorTest::s_Server = nullptr;
Display* CursorTest::s_X = nullptr;

constexpr uint32_t kCursorRed = 0xFF0000FF;    // RGBA
constexpr uint32_t kCursorBlue = 0x0000FFFF;
constexpr uint32_t kCursorShownRed = 0xFFFF0000;   // ARGB as the server shows it
constexpr uint32_t kCursorShownBlue = 0xFF0000FF;
}  // namespace

TEST_F(CursorTest, AHardwareCursorShowsTheTextureTopRowFirstWithItsHotSpot)
{
    CursorTestTexture texture(-2, 7, 12, 10);
    texture.FillRow(9, kCursorRed);    // the top row of the picture
    texture.FillRow(0, kCursorBlue);   // the bottom row
    Cursors::SetCursor(&texture, Vector2f(3.0f, 4.0f), kCursorModeAuto);

    EXPECT_EQ(SDL_GetCursor(), Cursors::GetHardwareCursor());
    EXPECT_EQ(Cursors::GetSoftwareCursor(), nullptr);
    const ShownCursor shown = WaitForShownCursor(12, 10);
    ASSERT_EQ(shown.width, 12);
    ASSERT_EQ(shown.height, 10);
    EXPECT_EQ(shown.hotX, 3);
    EXPECT_EQ(shown.hotY, 4);
    EXPECT_EQ(shown.At(0, 0), kCursorShownRed);
    EXPECT_EQ(shown.At(11, 9), kCursorShownBlue);
    EXPECT_EQ(shown.At(5, 5) >> 24, 0u);  // untouched pixels stay clear
}

TEST_F(CursorTest, HotSpotsOutsideThePictureSitOnItsEdge)
{
    struct Case
    {
        Vector2f hotSpot;
        int x, y;
    };
    // Each picture a size of its own (8 by 8, 9 by 8, 10 by 8), so the server
    // is seen to show the new one.
    const Case cases[] = {{Vector2f(-5.0f, 2.5f), 0, 2}, {Vector2f(40.0f, 99.0f), 8, 7}, {Vector2f(9.9f, 0.0f), 9, 0}};
    uint32_t id = 100;
    int width = 8;
    for (const Case& c : cases)
    {
        CursorTestTexture texture(-static_cast<int>(id), id, width, 8);
        texture.FillRow(0, kCursorRed);
        ++id;
        Cursors::SetCursor(&texture, c.hotSpot, kCursorModeAuto);
        ASSERT_NE(Cursors::GetHardwareCursor(), nullptr);
        const ShownCursor shown = WaitForShownCursor(width, 8);
        ++width;
        EXPECT_EQ(shown.hotX, c.x) << c.hotSpot.x;
        EXPECT_EQ(shown.hotY, c.y) << c.hotSpot.y;
        // The requested hot spot is what the engine draws a software cursor with.
        EXPECT_EQ(Cursors::GetCursorHotspot().x, c.hotSpot.x);
        Cursors::CleanupCursors();
    }
}

TEST_F(CursorTest, TheCacheMakesOneCursorPerTextureHotSpotAndMode)
{
    CursorTestTexture texture(-4, 9, 16, 16);
    s_LoadedCursorTextures[-4] = &texture;

    Cursors::SetCursor(&texture, Vector2f(1.0f, 1.0f), kCursorModeAuto);
    SDL_Cursor* first = Cursors::GetHardwareCursor();
    Cursors::SetCursor(&texture, Vector2f(1.0f, 1.0f + 1e-7f), kCursorModeAuto);
    EXPECT_EQ(Cursors::GetHardwareCursor(), first);
    EXPECT_EQ(texture.m_Extractions, 1);
    EXPECT_EQ(Cursors::GetCursorManager().cache.size(), 1u);

    // Another hot spot replaces the entry (its cursor is freed).
    Cursors::SetCursor(&texture, Vector2f(5.0f, 6.0f), kCursorModeAuto);
    EXPECT_EQ(texture.m_Extractions, 2);
    EXPECT_EQ(Cursors::GetCursorManager().cache.size(), 1u);
    EXPECT_EQ(SDL_GetCursor(), Cursors::GetHardwareCursor());
    const ShownCursor moved = WaitForShownCursor(16, 16, 5, 6);
    EXPECT_EQ(moved.hotX, 5);
    EXPECT_EQ(moved.hotY, 6);

    // Software: the engine draws the texture, the server shows a clear placeholder.
    Cursors::SetCursor(&texture, Vector2f(5.0f, 6.0f), kCursorModeForceSoftware);
    EXPECT_EQ(Cursors::GetSoftwareCursor(), &texture);
    EXPECT_EQ(Cursors::GetCursorHotspot().y, 6.0f);
    EXPECT_EQ(texture.m_Extractions, 2);
    const ShownCursor placeholder = WaitForShownCursor(4, 4);
    ASSERT_EQ(placeholder.width, 4);
    for (uint32_t pixel : placeholder.argb)
        EXPECT_EQ(pixel >> 24, 0u);
    Cursors::SetCursor(&texture, Vector2f(5.0f, 6.0f), kCursorModeForceSoftware);
    EXPECT_EQ(SDL_GetCursor(), Cursors::GetHardwareCursor());

    // Back to hardware at the same hot spot: a cursor of the texture again, not
    // the placeholder drawn over by the engine.
    Cursors::SetCursor(&texture, Vector2f(5.0f, 6.0f), kCursorModeAuto);
    EXPECT_EQ(Cursors::GetSoftwareCursor(), nullptr);
    EXPECT_EQ(texture.m_Extractions, 3);
    EXPECT_EQ(WaitForShownCursor(16, 16, 5, 6).width, 16);
}

TEST_F(CursorTest, ANullTextureRestoresTheDefaultCursor)
{
    CursorTestTexture texture(-6, 11, 8, 8);
    Cursors::InitializeCursors(nullptr, Vector2f(0.0f, 0.0f));
    EXPECT_EQ(Cursors::GetHardwareCursor(), SDL_GetDefaultCursor());
    Cursors::SetCursor(&texture, Vector2f(0.0f, 0.0f), kCursorModeAuto);
    Cursors::SetCursor(nullptr, Vector2f(0.0f, 0.0f), kCursorModeAuto);
    EXPECT_EQ(Cursors::GetHardwareCursor(), SDL_GetDefaultCursor());
    EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());

    // The player settings' own cursor is the default from then on.
    CursorTestTexture settings(-8, 12, 10, 6);
    settings.FillRow(5, kCursorBlue);
    Cursors::InitializeCursors(&settings, Vector2f(2.0f, 1.0f));
    Cursors::SetCursor(&texture, Vector2f(0.0f, 0.0f), kCursorModeAuto);
    Cursors::SetCursor(nullptr, Vector2f(0.0f, 0.0f), kCursorModeAuto);
    EXPECT_EQ(Cursors::GetCursorHotspot().x, 2.0f);
    const ShownCursor shown = WaitForShownCursor(10, 6);
    ASSERT_EQ(shown.width, 10);
    EXPECT_EQ(shown.At(0, 0), kCursorShownBlue);
}

TEST_F(CursorTest, TexturesThatFailGiveClearOrNoCursors)
{
    // Pixels that cannot be read: a cursor of the texture's size, all clear.
    CursorTestTexture unreadable(-10, 20, 6, 6);
    unreadable.FillRow(0, kCursorRed);
    unreadable.m_Readable = false;
    Cursors::SetCursor(&unreadable, Vector2f(0.0f, 0.0f), kCursorModeAuto);
    ASSERT_NE(Cursors::GetHardwareCursor(), nullptr);
    const ShownCursor shown = WaitForShownCursor(6, 6);
    ASSERT_EQ(shown.width, 6);
    for (uint32_t pixel : shown.argb)
        EXPECT_EQ(pixel >> 24, 0u);

    // No cursor can be made of an empty texture: the shown cursor stays.
    SDL_Cursor* before = SDL_GetCursor();
    CursorTestTexture empty(-12, 21, 0, 0);
    Cursors::SetCursor(&empty, Vector2f(0.0f, 0.0f), kCursorModeAuto);
    EXPECT_EQ(Cursors::GetHardwareCursor(), nullptr);
    EXPECT_EQ(SDL_GetCursor(), before);
}

TEST_F(CursorTest, ASoftwareCursorWhoseTextureIsGoneAndCleanupAnswerNull)
{
    CursorTestTexture texture(-14, 30, 8, 8);
    s_LoadedCursorTextures[-14] = &texture;
    Cursors::SetCursor(&texture, Vector2f(1.0f, 2.0f), kCursorModeForceSoftware);
    EXPECT_EQ(Cursors::GetSoftwareCursor(), &texture);
    s_LoadedCursorTextures.erase(-14);
    EXPECT_EQ(Cursors::GetSoftwareCursor(), nullptr);
    s_LoadedCursorTextures[-14] = &texture;
    Cursors::CleanupCursors();
    EXPECT_EQ(Cursors::GetSoftwareCursor(), nullptr);
    EXPECT_TRUE(Cursors::GetCursorManager().cache.empty());
}

TEST_F(CursorTest, CleanupAfterTheWindowSystemClosedFreesNothingTwice)
{
    // SDL frees its cursors when video closes; the cache only forgets them then.
    CursorTestTexture texture(-16, 40, 8, 8);
    Cursors::InitializeCursors(&texture, Vector2f(0.0f, 0.0f));
    Cursors::SetCursor(&texture, Vector2f(1.0f, 1.0f), kCursorModeAuto);
    SDL_DestroyWindow(m_Window);
    m_Window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    Cursors::CleanupCursors();
    EXPECT_EQ(Cursors::GetSoftwareCursor(), nullptr);
    EXPECT_TRUE(Cursors::GetCursorManager().cache.empty());
}

TEST_F(CursorTest, TheFrameShowsTheCurrentCursorAgain)
{
    CursorTestTexture texture(-18, 50, 8, 8);
    Cursors::SetCursor(&texture, Vector2f(0.0f, 0.0f), kCursorModeAuto);
    SDL_SetCursor(SDL_GetDefaultCursor());
    Cursors::ResetCursor();
    EXPECT_EQ(SDL_GetCursor(), Cursors::GetHardwareCursor());
    EXPECT_EQ(WaitForShownCursor(8, 8).width, 8);
}
