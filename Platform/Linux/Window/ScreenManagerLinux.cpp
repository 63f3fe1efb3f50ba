#include "Platform/Linux/Window/ScreenManagerLinux.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include <cmath>
#include <string>

#include "External/GLContext/GLContextLayer.h"
#include "Platform/Linux/Player/PlayerMain.h"
#include "Platform/Linux/Window/Cursors.h"
#include "Platform/Linux/Window/WindowDestruction.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Loop/PlayerManagerAccess.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/GraphicsDevice/Utilities/FSAALevel.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Legacy/ShellServicesGL.h"

namespace
{
const char* const kDefaultWindowTitle = "Vezod Player";
// The size the desktop is taken to have when a display tells nothing at all.
constexpr int kUnknownDesktopWidth = 640;
constexpr int kUnknownDesktopHeight = 480;
constexpr int kUnknownDesktopRefreshRate = 60;
// A window with room sits this far below the display's top edge.
constexpr int kWindowTopMargin = 50;

// The window's own GL work (the first white picture, the downscaled full-screen
// target and its blit) calls GL through GLEW. The legacy device loads GLEW's
// entry points when it starts; the GL core device has its own loader, so with
// it the pointers would still be null here: they are loaded once, with the
// window's context current. GLEW is built for GLX: with an EGL context it
// answers "no GLX display" after it has loaded every entry point.
bool LoadWindowGLEntryPoints()
{
    static bool s_Loaded = false;
    if (s_Loaded || glBindFramebuffer != nullptr)
        return s_Loaded = true;
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    s_Loaded = (result == GLEW_OK || result == GLEW_ERROR_NO_GLX_DISPLAY) && glBindFramebuffer != nullptr;
    if (!s_Loaded)
        ErrorString(Format("OpenGL entry points of the window could not be loaded: %s", reinterpret_cast<const char*>(glewGetErrorString(result))).c_str());
    return s_Loaded;
}

Resolution ResolutionOfMode(const SDL_DisplayMode& mode)
{
    Resolution resolution;
    resolution.width = mode.w;
    resolution.height = mode.h;
    resolution.refreshRate = mode.refresh_rate;
    return resolution;
}

// The display's modes; a display without a mode list is logged, never fatal
// (virtual X servers often report one mode or none).
DisplayModeTable ReadDisplayModeTable(int display, const Resolution& desktop)
{
    DisplayModeTable table;
    table.current = desktop;
    SDL_DisplayMode current;
    if (SDL_GetCurrentDisplayMode(display, &current) == 0)
        table.current = ResolutionOfMode(current);
    const int count = SDL_GetNumDisplayModes(display);
    if (count <= 0)
    {
        ErrorString(("Display is invalid: no mode list (" + std::string(SDL_GetError()) + "); using the desktop size").c_str());
        return table;
    }
    for (int i = 0; i < count; ++i)
    {
        SDL_DisplayMode mode;
        // Only 32-bit modes, as the back buffer is made with 8 bits a channel.
        if (SDL_GetDisplayMode(display, i, &mode) == 0 && SDL_BITSPERPIXEL(mode.format) >= 24)
            table.modes.push_back(ResolutionOfMode(mode));
    }
    return table;
}

ScreenManagerLinux* s_WindowedScreenManager;

// The windowed screen's down-scaled back buffer, drawn before each present.
class WindowedScreenPreBlit : public IScreenPreBlitGL
{
public:
    void PreBlit() override
    {
        if (s_WindowedScreenManager != nullptr)
            s_WindowedScreenManager->PreBlit();
    }
};
WindowedScreenPreBlit s_WindowedScreenPreBlit;
}  // namespace

ScreenManagerLinux::ScreenManagerLinux()
{
    s_WindowedScreenManager = this;
    SetScreenPreBlitGL(&s_WindowedScreenPreBlit);
    ReadDesktopMode();
}

ScreenManagerLinux::~ScreenManagerLinux()
{
    if (m_LockCursor != kCursorNone && SDL_WasInit(SDL_INIT_VIDEO))
        SDL_SetRelativeMouseMode(SDL_FALSE);
    // The window belongs to the main GL context, which the quit path destroys.
    if (s_WindowedScreenManager == this)
    {
        s_WindowedScreenManager = nullptr;
        if (GetScreenPreBlitGL() == &s_WindowedScreenPreBlit)
            SetScreenPreBlitGL(nullptr);
    }
}

ScreenManagerLinux* GetScreenManagerLinux()
{
    return s_WindowedScreenManager;
}

ScreenManager* CreateScreenManagerLinux()
{
    return new ScreenManagerLinux();
}

void ScreenManagerLinux::ReadDesktopMode()
{
    m_Desktop.width = kUnknownDesktopWidth;
    m_Desktop.height = kUnknownDesktopHeight;
    m_Desktop.refreshRate = kUnknownDesktopRefreshRate;
    SDL_DisplayMode mode;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(m_DisplayIndex, &mode) == 0 && mode.w > 0 && mode.h > 0)
        m_Desktop = ResolutionOfMode(mode);
}

void ScreenManagerLinux::SetDisplayIndex(int index)
{
    if (index < 0 || index == m_DisplayIndex)
        return;
    m_DisplayIndex = index;
    SetDisplayID(static_cast<uint32_t>(index));
    ReadDesktopMode();
}

bool ScreenManagerLinux::MustSwitchResolutionForFullscreenMode()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->macFullscreenMode == 0;
}

bool ScreenManagerLinux::AllowResizeableWindow()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->resizableWindow;
}

std::vector<Resolution> ScreenManagerLinux::GetResolutions(int refreshRate, bool upToDesktop)
{
    // Full screen by window never changes the mode, so larger modes are no use.
    const bool limit = upToDesktop || !MustSwitchResolutionForFullscreenMode();
    const DisplayModeTable table = ReadDisplayModeTable(m_DisplayIndex, m_Desktop);
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    std::function<bool(int, int)> supports;
    if (settings != nullptr)
        supports = [settings](int width, int height) { return settings->DoesSupportResolution(width, height); };
    return BuildResolutionList(table, refreshRate, limit, supports);
}

Resolution ScreenManagerLinux::GetCurrentResolution() const
{
    SDL_DisplayMode mode;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetCurrentDisplayMode(m_DisplayIndex, &mode) == 0)
        return ResolutionOfMode(mode);
    return m_Desktop;
}

float ScreenManagerLinux::GetDPI() const
{
    float horizontal = 0.0f;
    if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDisplayDPI(m_DisplayIndex, nullptr, &horizontal, nullptr) != 0)
        return 0.0f;
    return horizontal;
}

uint32_t ScreenManagerLinux::GetWindowID() const
{
    return m_Window != nullptr ? SDL_GetWindowID(m_Window) : 0;
}

Vector2f ScreenManagerLinux::GetMouseScale() const
{
    if (m_Window == nullptr || MustSwitchResolutionForFullscreenMode())
        return Vector2f(1.0f, 1.0f);
    int width = 0, height = 0;
    SDL_GetWindowSize(m_Window, &width, &height);
    if (width <= 0 || height <= 0)
        return Vector2f(1.0f, 1.0f);
    return Vector2f(static_cast<float>(m_Width) / width, static_cast<float>(m_Height) / height);
}

bool ScreenManagerLinux::CreateWindowContext(int width, int height)
{
    int samples = -1;
    GraphicsContextHandle handle = MakeNewContext(GetRequestedDeviceLevel(), width, height, 0, true, false, kDepthFormat24, &samples);
    if (!handle.IsValid())
        return false;
    GraphicsContextGL* record = GetGraphicsContextRecord(handle);
    m_Window = static_cast<SDL_Window*>(glcontext::GetWindow(record->m_CGLContext));
    if (m_Window == nullptr)
    {
        DestroyContextGL(handle);
        return false;
    }
    m_WindowContext = record;
    WatchWindowForDestruction(m_Window);
    if (g_PopUpWindow)
        SDL_SetWindowBordered(m_Window, SDL_FALSE);
    std::string title = PlayerManagers::GetProductName();
    SDL_SetWindowTitle(m_Window, title.empty() ? kDefaultWindowTitle : title.c_str());
    PlaceWindow();
    SDL_ShowWindow(m_Window);
    SDL_RaiseWindow(m_Window);
    return true;
}

// Centred across, its top 50 pixels below the display's top when there is room.
void ScreenManagerLinux::PlaceWindow()
{
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(m_DisplayIndex, &bounds) != 0)
        return;
    int width = 0, height = 0;
    SDL_GetWindowSize(m_Window, &width, &height);
    const int x = bounds.x + (bounds.w - width) / 2;
    const int room = bounds.h - height;
    const int y = bounds.y + (room > 60 ? kWindowTopMargin : std::max(room, 0) / 2);
    SDL_SetWindowPosition(m_Window, x, y);
}

bool ScreenManagerLinux::SetFullscreenResolutionRobustly(int& width, int& height, int refreshRate)
{
    std::vector<Resolution> list = GetResolutions(refreshRate, false);
    for (;;)
    {
        const int index = FindClosestResolution(list, width, height);
        if (index < 0)
            return false;
        const Resolution& choice = list[index];
        printf_console("Switching to %dx%d fullscreen\n", choice.width, choice.height);
        SDL_DisplayMode wanted = {};
        wanted.w = choice.width;
        wanted.h = choice.height;
        wanted.refresh_rate = choice.refreshRate;
        SDL_DisplayMode mode;
        if (SDL_GetClosestDisplayMode(m_DisplayIndex, &wanted, &mode) != nullptr && mode.w == choice.width && mode.h == choice.height &&
            SDL_SetWindowDisplayMode(m_Window, &mode) == 0 && SDL_SetWindowFullscreen(m_Window, SDL_WINDOW_FULLSCREEN) == 0)
        {
            width = choice.width;
            height = choice.height;
            return true;
        }
        if (SDL_GetClosestDisplayMode(m_DisplayIndex, &wanted, &mode) == nullptr)
            ErrorString("Could not find requested mode.\n");
        printf_console("Switching to %d x%d failed! Trying second best guess.\n", width, height);
        list.erase(list.begin() + index);
    }
}

// Full screen by window: a borderless window over the whole display at the
// desktop's mode, kept above other windows. This works with and without a
// window manager (the window-manager full-screen state needs one, and a bare
// X server leaves the window as it was). The player keeps rendering at the
// size asked for (the display's when none); another size than the display's
// is scaled onto it at each present.
bool ScreenManagerLinux::CoverDisplay(int& width, int& height)
{
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(m_DisplayIndex, &bounds) != 0)
        return false;
    if (SDL_GetWindowFlags(m_Window) & SDL_WINDOW_FULLSCREEN)
        SDL_SetWindowFullscreen(m_Window, 0);
    m_CoversDisplay = true;
    SDL_SetWindowBordered(m_Window, SDL_FALSE);
    SDL_SetWindowResizable(m_Window, SDL_FALSE);
    SDL_SetWindowAlwaysOnTop(m_Window, SDL_TRUE);
    SDL_SetWindowPosition(m_Window, bounds.x, bounds.y);
    SDL_SetWindowSize(m_Window, bounds.w, bounds.h);
    SDL_RaiseWindow(m_Window);
    if (width <= 0 || height <= 0 || width > bounds.w || height > bounds.h)
    {
        width = bounds.w;
        height = bounds.h;
    }
    return true;
}

void ScreenManagerLinux::UncoverDisplay()
{
    m_CoversDisplay = false;
    SDL_SetWindowAlwaysOnTop(m_Window, SDL_FALSE);
    SDL_SetWindowBordered(m_Window, g_PopUpWindow ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowResizable(m_Window, AllowResizeableWindow() ? SDL_TRUE : SDL_FALSE);
}

bool ScreenManagerLinux::SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate)
{
    PlayerGraphicsServices& graphics = GetPlayerGraphicsServices();
    if (PlayerGfxDevice* device = graphics.GetGfxDevice())
        device->FinishRendering();
    if (graphics.IsGraphicsBatchMode() || width <= 0 || height <= 0)
        return false;
    // The window and its context are made once: SDL resizes a window's GL
    // drawable with the window, so a mode change needs no new context (and
    // the objects every context shares stay where they are).
    if (m_Window == nullptr && !CreateWindowContext(width, height))
        return false;
    ReleaseDownscaledFullscreenFBO();
    if (!m_CoversDisplay)
        SDL_SetWindowResizable(m_Window, AllowResizeableWindow() ? SDL_TRUE : SDL_FALSE);

    if (fullScreen && MustSwitchResolutionForFullscreenMode())
    {
        if (m_CoversDisplay)
            UncoverDisplay();
        if (!SetFullscreenResolutionRobustly(width, height, refreshRate))
            fullScreen = false;
    }
    else if (fullScreen)
    {
        if (!CoverDisplay(width, height))
        {
            ErrorString(("Full screen failed: " + std::string(SDL_GetError())).c_str());
            fullScreen = false;
        }
    }
    if (!fullScreen)
    {
        if (SDL_GetWindowFlags(m_Window) & SDL_WINDOW_FULLSCREEN)
            SDL_SetWindowFullscreen(m_Window, 0);
        const bool wasCovering = m_CoversDisplay;
        if (m_CoversDisplay)
            UncoverDisplay();
        int currentWidth = 0, currentHeight = 0;
        SDL_GetWindowSize(m_Window, &currentWidth, &currentHeight);
        if (currentWidth != width || currentHeight != height)
            SDL_SetWindowSize(m_Window, width, height);
        if (wasCovering)
            PlaceWindow();
        SDL_GetWindowSize(m_Window, &width, &height);
    }

    GraphicsContextHandle handle;
    handle.object = m_WindowContext;
    if (GetMainGraphicsContext().object != m_WindowContext)
    {
        // The device starts on the master context; the window's takes over.
        DestroyMainContextGL();
        ActivateGraphicsContext(handle, false, 0);
        SetMainGraphicsContext(handle);
    }
    SetSyncToVBL(handle, PlayerManagers::GetVSyncCount());
    PlayerManagers::SetPreferenceInt("Screenmanager Resolution Width", width);
    PlayerManagers::SetPreferenceInt("Screenmanager Resolution Height", height);
    PlayerManagers::SetPreferenceInt("Screenmanager Is Fullscreen mode", fullScreen ? 1 : 0);
    DidChangeScreenMode(width, height, fullScreen);
    SDL_Rect bounds;
    if (m_CoversDisplay && SDL_GetDisplayBounds(m_DisplayIndex, &bounds) == 0 && (bounds.w != width || bounds.h != height))
        SetupDownscaledFullscreenFBO(width, height);
    return true;
}

// Bound while the device owns the window's context: runs on the main thread
// with a render thread letting go of the context meanwhile.
class ScopedWindowContextGL
{
public:
    explicit ScopedWindowContextGL(void* record) : m_Device(GetPlayerGraphicsServices().GetGfxDevice())
    {
        if (m_Device != nullptr)
            m_Device->AcquireThreadOwnership();
        if (record != nullptr)
            ActivateGraphicsContextGL(*static_cast<GraphicsContextGL*>(record), 0);
        m_Loaded = LoadWindowGLEntryPoints();
    }
    bool Loaded() const { return m_Loaded; }
    ~ScopedWindowContextGL()
    {
        // Finished before the render thread uses the objects.
        glFinish();
        if (m_Device != nullptr)
            m_Device->ReleaseThreadOwnership();
    }
    ScopedWindowContextGL(const ScopedWindowContextGL&) = delete;
    ScopedWindowContextGL& operator=(const ScopedWindowContextGL&) = delete;

private:
    PlayerGfxDevice* m_Device;
    bool m_Loaded;
};

void ScreenManagerLinux::SetupDownscaledFullscreenFBO(int width, int height)
{
    ScopedWindowContextGL bound(m_WindowContext);
    if (!bound.Loaded())
        return;
    const QualitySettings* quality = GetQualitySettingsPtr();
    const int antiAliasing = quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
    const int samples = ChooseSuitableFSAALevel(width, height, 4, 4, 1, antiAliasing);
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    const bool linear = settings != nullptr && settings->GetValidatedColorSpace() == kLinearColorSpace;
    const GLenum format = linear ? GL_SRGB8_ALPHA8 : GL_RGBA8;

    glGenTextures(1, &m_BlitTexture);
    glBindTexture(GL_TEXTURE_2D, m_BlitTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);

    glGenFramebuffers(1, &m_DownscaledFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_DownscaledFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_BlitTexture, 0);
    gDefaultFBOGL = m_DownscaledFramebuffer;
    if (samples > 1)
    {
        glGenRenderbuffers(1, &m_MultisampleColorBuffer);
        glGenFramebuffers(1, &m_MultisampleFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_MultisampleFramebuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_MultisampleColorBuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_MultisampleColorBuffer);
        gDefaultFBOGL = m_MultisampleFramebuffer;
    }
    glGenRenderbuffers(1, &m_DepthStencilBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_DepthStencilBuffer);
    if (samples >= 2)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_DepthStencilBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_DepthStencilBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        ErrorString("The downscaled full-screen framebuffer is incomplete: rendering at the display's size");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        ReleaseDownscaledFullscreenFBO();
        return;
    }
    // Like the window's own, the first picture of the new mode is white.
    glViewport(0, 0, width, height);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (m_MultisampleFramebuffer != 0)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_DownscaledFramebuffer);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, gDefaultFBOGL);
}

void ScreenManagerLinux::ReleaseDownscaledFullscreenFBO()
{
    if (m_BlitTexture == 0 && m_DownscaledFramebuffer == 0 && m_MultisampleFramebuffer == 0 && m_MultisampleColorBuffer == 0 &&
        m_DepthStencilBuffer == 0)
        return;
    ScopedWindowContextGL bound(m_WindowContext);
    gDefaultFBOGL = 0;
    if (!bound.Loaded())
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (m_DownscaledFramebuffer != 0)
        glDeleteFramebuffers(1, &m_DownscaledFramebuffer);
    if (m_MultisampleFramebuffer != 0)
        glDeleteFramebuffers(1, &m_MultisampleFramebuffer);
    if (m_MultisampleColorBuffer != 0)
        glDeleteRenderbuffers(1, &m_MultisampleColorBuffer);
    if (m_DepthStencilBuffer != 0)
        glDeleteRenderbuffers(1, &m_DepthStencilBuffer);
    if (m_BlitTexture != 0)
        glDeleteTextures(1, &m_BlitTexture);
    m_DownscaledFramebuffer = m_MultisampleFramebuffer = m_MultisampleColorBuffer = m_DepthStencilBuffer = m_BlitTexture = 0;
}

void ScreenManagerLinux::PreBlit()
{
    if (gDefaultFBOGL == 0 || m_DownscaledFramebuffer == 0)
        return;
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(m_DisplayIndex, &bounds) != 0)
        return;
    const uint32_t rendered = gDefaultFBOGL;
    // Blits are clipped by the scissor the frame may have left on.
    const bool scissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    if (scissor)
        glDisable(GL_SCISSOR_TEST);
    if (m_MultisampleFramebuffer != 0)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_MultisampleFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_DownscaledFramebuffer);
        glBlitFramebuffer(0, 0, m_Width, m_Height, 0, 0, m_Width, m_Height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // The picture scaled over the whole display, filtered.
    gDefaultFBOGL = 0;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_DownscaledFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, m_Width, m_Height, 0, 0, bounds.w, bounds.h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, rendered);
    gDefaultFBOGL = rendered;
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}

void ScreenManagerLinux::DidChangeScreenMode(int width, int height, bool fullScreen)
{
    GraphicsContextHandle handle;
    handle.object = m_WindowContext;
    // Tells the device (and its render thread, when it has one) which context
    // it draws with from now on.
    ActivateGraphicsContext(handle, false, 0);
    m_IsFullscreen = fullScreen;
    m_Width = width;
    m_Height = height;
    PlayerGraphicsServices& graphics = GetPlayerGraphicsServices();
    graphics.OnWindowSizeHasChanged();

    // The GL work below runs here, on the main thread: a render thread lets go
    // of the context meanwhile.
    PlayerGfxDevice* device = graphics.GetGfxDevice();
    if (device != nullptr)
        device->AcquireThreadOwnership();
    ActivateGraphicsContextGL(*GetGraphicsContextRecord(handle), 0);
    GLint samples = 0;
    if (LoadWindowGLEntryPoints())
    {
        glGetIntegerv(GL_SAMPLES, &samples);
        // The first picture of a new mode is white until the game draws.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClearDepth(1.0);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // Finished before the render thread presents the buffer.
        glFinish();
    }
    if (device != nullptr)
        device->ReleaseThreadOwnership();

    graphics.SetScreenParams(width, height, 4, 4, 4, samples);
    SetShowCursor(m_ShowCursor);
    CallDidSwitchResolutions();
}

bool ScreenManagerLinux::SwitchToBatchmode()
{
    m_IsFullscreen = false;
    m_Width = 640;
    m_Height = 480;
    PlayerGraphicsServices& graphics = GetPlayerGraphicsServices();
    graphics.OnWindowSizeHasChanged();
    graphics.SetScreenParams(640, 480, 4, 4, 4, 0);
    CallDidSwitchResolutions();
    return true;
}

void ScreenManagerLinux::OnWindowResized(int width, int height)
{
    // A full-screen window is sized by the full-screen switch itself.
    if (m_Window == nullptr || m_CoversDisplay || (SDL_GetWindowFlags(m_Window) & SDL_WINDOW_FULLSCREEN) != 0)
        return;
    if (width == m_Width && height == m_Height)
        return;
    RequestResolution(width, height, IsFullScreen(), 0);
}

void ScreenManagerLinux::ApplyCursorVisibility()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    const bool visible = m_LockCursor != kCursorLocked && (m_ShowCursor || !GetAllowCursorHide());
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void ScreenManagerLinux::SetShowCursor(bool show)
{
    m_ShowCursor = show;
    ApplyCursorVisibility();
}

void ScreenManagerLinux::SetCursor(Object* texture, const Vector2f& hotSpot, int mode)
{
    // An object that is no texture (or no texture classes yet) restores the default.
    CursorTexture* cursor = CursorTextureOfObject(texture);
    Cursors::SetCursor(cursor, hotSpot, mode == kCursorModeForceSoftware ? kCursorModeForceSoftware : kCursorModeAuto);
}

void ScreenManagerLinux::SetLockCursor(CursorLockMode mode)
{
    if (!GetAllowCursorLock())
        mode = kCursorNone;
    if (mode == m_LockCursor)
        return;
    m_LockCursor = mode;
    if (SDL_WasInit(SDL_INIT_VIDEO))
    {
        if (mode == kCursorLocked && m_Window != nullptr)
        {
            int width = 0, height = 0;
            SDL_GetWindowSize(m_Window, &width, &height);
            SDL_WarpMouseInWindow(m_Window, width / 2, height / 2);
        }
        // Relative mode detaches the pointer from the mouse: it stays where it
        // was put while the motion events keep coming.
        SDL_SetRelativeMouseMode(mode == kCursorLocked ? SDL_TRUE : SDL_FALSE);
        if (m_Window != nullptr)
            SDL_SetWindowGrab(m_Window, mode == kCursorConfined ? SDL_TRUE : SDL_FALSE);
    }
    ApplyCursorVisibility();
}

bool ScreenManagerLinux::ActivateMultiDisplay()
{
    if (!m_MultiDisplayEnabled)
        m_MultiDisplayEnabled = SetResolutionImmediate(m_Desktop.width, m_Desktop.height, true, 0);
    return m_MultiDisplayEnabled;
}
