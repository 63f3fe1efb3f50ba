// The resolution dialog of the windowed player, in an SDL window of its own
// before any graphics start: the display's resolutions, a windowed box, the
// quality levels, a box for showing the dialog only while Alt is held, the
// input bindings (a cell clicked asks for a key, a button or a joystick axis
// in a small window of its own), and the buttons Play!, Save and Quit, and
// Quit. Play! stores the choices and lets the start go on; Save and Quit,
// Quit, closing the window and a quit signal end the process with exit code 1.
// Main thread only.
#pragma once

#include <string>

// Runs the dialog modally; returns only after Play!.
void ShowScreenSelector(const char* title);

// Asks for a key for the named binding: the first key code that goes down
// after the window opened (escape and mouse buttons included; a key already
// held counts only once every key held then was let go), or -1 when the window
// was closed.
int GetConfigureButton(const std::string& name);
// Asks for a joystick axis: true, with the joystick and axis, when one moved
// by more than 0.3; false when escape or the left mouse button was pressed or
// the window was closed.
bool GetConfigureJoyAxis(const std::string& name, int& joystick, int& axis);

// Whether either Alt key is held now, asked of the X server (the player has no
// window with the keyboard's focus yet), else of SDL.
bool IsAltKeyHeld();

// The small window's title.
extern const char* const kKeyConfigTitle;  // "Input Configuration"
