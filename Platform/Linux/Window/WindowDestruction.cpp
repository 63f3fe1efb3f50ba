#include "Platform/Linux/Window/WindowDestruction.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

namespace
{
// Read by the error handler, which may run on any thread that talks to the X
// server (the render thread too).
std::atomic<unsigned long> s_WatchedWindow{0};
// Sticky while the window is watched: the window is gone.
std::atomic<bool> s_Gone{false};
// Not yet taken by the shell.
std::atomic<bool> s_QuitPending{false};
XErrorHandler s_PreviousHandler = nullptr;

void NoteGone()
{
    if (!s_Gone.exchange(true))
        s_QuitPending.store(true);
}

int HandleXError(Display* display, XErrorEvent* error)
{
    unsigned long watched = s_WatchedWindow.load();
    if (watched != 0 && error->resourceid == watched)
    {
        NoteGone();
        return 0;
    }
    // Once it is gone, requests on it fail until the quit goes through, and so
    // do requests that use what a failed one would have answered (a parent
    // window from a failed tree query, for one): no window error ends the
    // process then.
    if (s_Gone.load() && (error->error_code == BadWindow || error->error_code == BadDrawable))
        return 0;
    return s_PreviousHandler != nullptr ? s_PreviousHandler(display, error) : 0;
}

unsigned long X11WindowOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}
}  // namespace

void InstallWindowDestructionHandler()
{
    static bool s_Installed = false;
    if (s_Installed)
        return;
    s_Installed = true;
    s_PreviousHandler = XSetErrorHandler(&HandleXError);
}

void WatchWindowForDestruction(SDL_Window* window)
{
    unsigned long id = X11WindowOf(window);
    s_Gone.store(false);
    s_QuitPending.store(false);
    s_WatchedWindow.store(id);
    if (id != 0)
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool NoteWindowDestroyedEvent(const SDL_Event& event)
{
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& xevent = event.syswm.msg->msg.x11.event;
    unsigned long watched = s_WatchedWindow.load();
    if (xevent.type != DestroyNotify || watched == 0 || xevent.xdestroywindow.window != watched)
        return false;
    NoteGone();
    return true;
}

bool TakeWindowDestroyed()
{
    return s_QuitPending.exchange(false);
}
