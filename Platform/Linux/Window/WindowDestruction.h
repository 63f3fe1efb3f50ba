// A window destroyed from outside the player (another X client's
// XDestroyWindow, as "xdotool windowclose" does) is a quit request.
//
// Xlib's default answer to a request on a window that no longer exists ends
// the process with exit code 1, before the game's scripts could hear of the
// quit. While a window is watched, X errors about it are noted instead of
// ending the process, as is its DestroyNotify; the shell takes the note after
// its wait for events and quits the normal way. Errors about anything else go
// to the handler that was there before. Only on SDL's X11 driver; elsewhere
// watching does nothing.
#pragma once

#include <cstdint>

struct SDL_Window;
union SDL_Event;

// Puts the error handler in place; before SDL's video starts, so that SDL's
// own handler hands errors on to it and SDL puts it back when it quits (the
// windows SDL destroys then are the last requests that fail).
void InstallWindowDestructionHandler();
// Watches the window (replacing the one watched before); null stops watching.
// Main thread, after the window was made.
void WatchWindowForDestruction(SDL_Window* window);
// An event of the window system (SDL_SYSWMEVENT): notes the destruction of the
// watched window. False for every other event.
bool NoteWindowDestroyedEvent(const SDL_Event& event);
// Main thread: true once after the watched window was found destroyed.
bool TakeWindowDestroyed();
