// Keyboard state, read by the input configuration dialog while it waits for a
// key, from two sources: the keyboards' own values (SDL's key events carry the
// key's USB HID usage, so each event is one keyboard value, queued until the
// read) and SDL's key map of the moment. The first disagreement, a key down in
// the key map that the values never reported, switches the read to the key
// map alone until the next input reset. Also the desktop's answers for touch,
// multi-touch and acceleration: there are none. Main thread only. No SDL
// header here.
#pragma once

#include "Runtime/Core/Math/Vector3.h"

// One keyboard value: the usage (scancode) down or up. Queued by the window
// event routing for every key event.
void InputQueueKeyboardValue(int usage, bool down);
// Values since the last read, then the key map (not while a focused text
// field eats key presses: then the keys are left alone).
void InputReadKeyboardState();
// The key map is the only source until the next reset.
bool InputIsHIDKeyboardUnreliable();
// Drops queued values and pressed latches, and trusts the values again.
void ResetKeyboardInput();

// The desktop has no motion sensors or touch screen.
struct Touch;
Vector3f GetAcceleration();
int GetTouchCount();
bool GetTouch(int index, Touch& touch);
bool IsMultiTouchEnabled();
void SetMultiTouchEnabled(bool enabled);
bool GetMousePresent();
