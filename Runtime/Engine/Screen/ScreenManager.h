// The engine's one object for "the screen": the current resolution and full-screen
// state, requests to change them that are applied once per frame at a safe point,
// the resolution list, the cursor's visibility and lock, focus, DPI and
// orientation. Platforms derive their screen manager from this base; the process
// owns exactly one, created while the engine starts without graphics.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Vector2.h"

class Object;

struct Resolution
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;  // Hz, 0 when unknown

    // Width first, then height; the refresh rate is not compared.
    bool operator<(const Resolution& other) const
    {
        return width != other.width ? width < other.width : height < other.height;
    }
};

enum CursorLockMode
{
    kCursorNone = 0,
    kCursorLocked = 1,
    kCursorConfined = 2
};

enum ScreenOrientation
{
    kScreenOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
};

// Bits of the orientations auto-rotation may use.
enum EnabledOrientation
{
    kAutorotateToPortrait = 1,
    kAutorotateToPortraitUpsideDown = 2,
    kAutorotateToLandscapeLeft = 4,
    kAutorotateToLandscapeRight = 8,
};

class ScreenManager
{
public:
    typedef void (*DidSwitchResolutions)();

    ScreenManager();
    virtual ~ScreenManager();
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    virtual void RequestResolution(int width, int height, bool fullScreen, int refreshRate);
    // Applies the pending requests merged field by field; false when none is pending.
    virtual bool SetRequestedResolution();
    virtual bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate);
    virtual std::vector<Resolution> GetResolutions(int refreshRate, bool upToDesktop);
    virtual Resolution GetSystemResolution() const;
    virtual Resolution GetCurrentResolution() const;
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool) {}
    virtual CursorLockMode GetLockCursor() const { return kCursorNone; }
    virtual void SetLockCursor(CursorLockMode) {}
    // A script's cursor image (null: the default cursor again), its hot spot in
    // texture pixels and its mode (0 hardware when possible, 1 software). The
    // headless player has no cursor to change.
    virtual void SetCursor(Object* /*texture*/, const Vector2f& /*hotSpot*/, int /*mode*/) {}
    virtual bool GetAllowLayeredRendering() const { return true; }
    virtual void SetAllowLayeredRendering(bool) {}
    virtual int GetScreenTimeout() const { return -1; }
    virtual void SetScreenTimeout(int) {}
    virtual bool GetIsFocused() const { return true; }
    virtual void SetIsFocused(bool) {}
    virtual bool GetCursorInsideWindow() const { return m_CursorInWindow; }
    // Stores it and re-applies the cursor's visibility.
    virtual void SetCursorInsideWindow(bool inside);
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual float GetDPI() const { return 0.0f; }
    virtual bool IsFullScreen() const { return m_IsFullscreen; }
    virtual bool IsStereoscopic() const { return false; }
    virtual bool IsMultiDisplayEnabled() const { return false; }
    virtual void RequestOrientation(ScreenOrientation orientation) { m_RequestedOrientation = orientation; }
    virtual ScreenOrientation GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(ScreenOrientation orientation) { m_ScreenOrientation = orientation; }
    virtual void SetIsOrientationEnabled(EnabledOrientation orientation, bool enabled);
    // The batch-mode screen of the platform (no window); false where the
    // platform's manager has none.
    virtual bool SwitchToBatchmode() { return false; }

    // Requests the pending (else the current) mode again, so that the next
    // application recreates the back buffer.
    void RequestCurrentModeAgain();
    void RequestSetFullscreen(bool fullScreen) { m_ResolutionRequest.fullScreen = fullScreen ? 1 : 0; }
    bool HasFullscreenRequested() const { return m_ResolutionRequest.fullScreen == 1; }
    // The pending full-screen request: -1 none, 1 full screen, else windowed.
    int GetRequestedFullscreen() const { return m_ResolutionRequest.fullScreen; }
    void SetIsFullScreenImmediate(bool fullScreen);
    // Index of the entry nearest by |dw| + |dh| (the first on a tie); -1 for none.
    static int FindClosestResolution(const std::vector<Resolution>& resolutions, int width, int height);
    // One callback; the last registered wins.
    void RegisterDidSwitchResolutions(DidSwitchResolutions callback) { m_DidSwitchResolutions = callback; }
    void SetAllowCursorHide(bool allow);
    bool GetAllowCursorHide() const { return m_AllowCursorHide; }
    void SetAllowCursorLock(bool allow);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    int GetEnabledOrientations() const { return m_EnabledOrientations; }
    ScreenOrientation GetRequestedOrientation() const { return m_RequestedOrientation; }
    // The player settings' four auto-rotation flags in their stored order.
    void EnableOrientations(const bool autorotate[4]);
    // Player-settings orientations 0 to 3 map to screen orientations 1, 2, 4, 3;
    // other values do nothing.
    void SetConcreteOrientationFromPlayerSettings(int orientation);
    void RequestConcreteOrientationFromPlayerSettings(int orientation);

    // The lower-resolution blit source and its material exist only where a
    // graphics device presents through a blit; they come from the graphics
    // services (none in batch mode, where these answer false and null).
    bool HasBlitTexture() const;
    // The channel assignments of the prepared blit pass, or null.
    const void* SetBlitMaterial();

protected:
    void CallDidSwitchResolutions()
    {
        if (m_DidSwitchResolutions != nullptr)
            m_DidSwitchResolutions();
    }

    struct ResolutionRequest
    {
        int width = -1;
        int height = -1;
        int fullScreen = -1;  // -1 none, 0 windowed, 1 full screen
        int refreshRate = -1;
    };
    ResolutionRequest m_ResolutionRequest;
    DidSwitchResolutions m_DidSwitchResolutions = nullptr;
    bool m_AllowCursorHide = true;
    bool m_AllowCursorLock = true;
    bool m_CursorInWindow = false;
    bool m_IsFullscreen = false;
    int m_EnabledOrientations = 0;
    ScreenOrientation m_ScreenOrientation = kPortrait;
    ScreenOrientation m_RequestedOrientation = kScreenOrientationUnknown;
};

// Creates the platform's screen manager (the installed factory's, else the
// headless one); ReleaseScreenManager destroys it.
void InitScreenManager();
void ReleaseScreenManager();
// Only valid between the two.
ScreenManager& GetScreenManager();
ScreenManager* GetScreenManagerPtr();

// How the platform shell supplies its screen manager; null restores the headless one.
typedef ScreenManager* (*ScreenManagerFactory)();
void SetScreenManagerFactory(ScreenManagerFactory factory);
