// Window-system input: SDL's mouse, wheel, key, text and composition events
// turned into the input manager's key and mouse state, its typed text and its
// composition string, and into GUI events (GUIEventManager); the per-frame
// mouse reads. Main thread only. No SDL header here.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Math/Vector2.h"

union SDL_Event;

// Routes one event (called for every event before the window handling): true
// when it was consumed. Events of other kinds are left alone (false).
bool DidSendEvent(const SDL_Event& event);

// Mouse motion between frames (window pixels, y downwards).
void InputProcessMouseMove(float dx, float dy);
// Per frame, before the player loop: the mouse delta, then the position
// (bottom-left origin, in screen-manager pixels).
void InputReadMouseState();
void InputReadMousePosition();
// Whether an input method is composing: the input manager's IME flag; the
// input method's candidate window is moved to the GUI's text cursor.
void InputGetKeyboardIMEMode();

// Where the candidate window goes for the GUI's text cursor (screen-manager
// pixels, top-left origin): window pixels, an empty rectangle.
struct CandidateWindowRect
{
    int x, y, width, height;
};
CandidateWindowRect GetCandidateWindowRect(const Vector2f& cursor, const Vector2f& mouseScale);

// The GUI's system copy buffer: the clipboard's text as UTF-8 (empty when it
// holds none), and replacing it with text.
std::string GetCopyBuffer();
void SetCopyBuffer(const std::string& text);

// Commits a composition in progress as typed text and clears it.
void ResetUnicodeInput();
// Clears every accumulated input and the input manager's axes (after a
// resolution switch, focus loss, pause and scene loads).
void ResetInput();

// The engine's modifier bits of SDL's modifier state.
int ConvertSDLModifierFlags(uint16_t modifiers);
// The engine's mouse button of an SDL button (1 left -> 0, 3 right -> 1,
// 2 middle -> 2, then 4 -> 3 and up); -1 for none.
int ConvertSDLMouseButton(uint8_t button);
