// The windowed player's screen manager: one SDL window that carries the main
// GL context, the resolution list of the display it sits on, full screen
// (a window covering the display, or a changed display mode when the player
// settings ask for mode switching), the cursor's visibility and lock, DPI and
// the mouse scale. Main thread only. No SDL header here.
#pragma once

#include <cstdint>

#include "Platform/Linux/Window/ResolutionList.h"
#include "Runtime/Core/Math/Vector2.h"

struct SDL_Window;

class ScreenManagerLinux : public ScreenManager
{
public:
    ScreenManagerLinux();
    ~ScreenManagerLinux() override;

    bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override;
    std::vector<Resolution> GetResolutions(int refreshRate, bool upToDesktop) override;
    Resolution GetSystemResolution() const override { return m_Desktop; }
    Resolution GetCurrentResolution() const override;
    bool GetShowCursor() const override { return m_ShowCursor; }
    void SetShowCursor(bool show) override;
    CursorLockMode GetLockCursor() const override { return m_LockCursor; }
    void SetLockCursor(CursorLockMode mode) override;
    void SetCursor(Object* texture, const Vector2f& hotSpot, int mode) override;
    bool GetIsFocused() const override { return m_IsFocused; }
    void SetIsFocused(bool focused) override { m_IsFocused = focused; }
    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    float GetDPI() const override;
    bool IsMultiDisplayEnabled() const override { return m_MultiDisplayEnabled; }
    bool SwitchToBatchmode() override;

    // Full screen changes the display's mode (player settings' full-screen
    // mode 0) rather than covering it with a window at the desktop's mode.
    static bool MustSwitchResolutionForFullscreenMode();
    // The player settings allow resizing the window.
    static bool AllowResizeableWindow();

    // The SDL display the player uses: where new windows, the mode list and
    // full screen go. A window moved to another display updates it.
    int GetDisplayIndex() const { return m_DisplayIndex; }
    void SetDisplayIndex(int index);
    SDL_Window* GetWindow() const { return m_Window; }
    uint32_t GetWindowID() const;
    // Window pixels per mouse unit (1, 1 without a window or when full screen
    // switches modes).
    Vector2f GetMouseScale() const;
    // Until it has worked once, switches to full screen at the desktop's size.
    bool ActivateMultiDisplay();
    // What the window-system events drive: the window's close button, resizes.
    void OnWindowResized(int width, int height);
    // Before each present: a picture rendered at a size other than the
    // display's (full screen by window) is scaled onto the window.
    void PreBlit();
    // The off-screen framebuffer the player renders into then (0 for none).
    uint32_t GetDownscaledFramebuffer() const { return m_DownscaledFramebuffer; }

private:
    void ReadDesktopMode();
    bool CreateWindowContext(int width, int height);
    void PlaceWindow();
    bool CoverDisplay(int& width, int& height);
    void UncoverDisplay();
    bool SetFullscreenResolutionRobustly(int& width, int& height, int refreshRate);
    void DidChangeScreenMode(int width, int height, bool fullScreen);
    void ApplyCursorVisibility();
    void SetupDownscaledFullscreenFBO(int width, int height);
    void ReleaseDownscaledFullscreenFBO();

    SDL_Window* m_Window = nullptr;
    void* m_WindowContext = nullptr;  // the GraphicsContextGL record of the window's context
    int m_DisplayIndex = 0;
    bool m_ShowCursor = true;
    CursorLockMode m_LockCursor = kCursorNone;
    bool m_IsFocused = true;
    Resolution m_Desktop;
    int m_Width = 64;
    int m_Height = 64;
    bool m_MultiDisplayEnabled = false;
    bool m_CoversDisplay = false;
    // The downscaled full-screen target: colour texture, its framebuffer, and
    // with anti-aliasing the multisampled framebuffer rendered into; the
    // depth-stencil buffer of the one rendered into.
    uint32_t m_BlitTexture = 0;
    uint32_t m_DownscaledFramebuffer = 0;
    uint32_t m_MultisampleColorBuffer = 0;
    uint32_t m_MultisampleFramebuffer = 0;
    uint32_t m_DepthStencilBuffer = 0;
};

// The installed screen manager when it is the windowed one, else null.
ScreenManagerLinux* GetScreenManagerLinux();
ScreenManager* CreateScreenManagerLinux();
