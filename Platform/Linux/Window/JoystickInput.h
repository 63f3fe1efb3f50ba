// Joysticks and game pads through SDL's joystick API: the device list
// (rebuilt on the main thread whenever a device comes or goes, with joystick
// numbers 1, 2, ... in device order), buttons as key states, axes and hats as
// the input manager's joystick positions. Main thread only. No SDL header here.
#pragma once

#include <string>
#include <vector>

union SDL_Event;

void InputInitJoysticks();
void InputShutdownJoysticks();
// Device arrivals and removals, buttons, axes and hats; false for other events.
bool DidSendJoystickEvent(const SDL_Event& event);
// Per frame, before the player loop: a reset after the device list changed,
// then the releases of buttons pressed and released within the last frame
// (a button is down for at least one frame).
void InputReadJoysticks();

// The names of the connected joysticks, in joystick-number order.
void GetJoystickNames(std::vector<std::string>& names);
// The input configuration's names. SDL names no element of a device, so an
// element is named by its kind and number ("axis 3", "button 5") before the
// device's name. Without such an element: "joystick %d axis %d" (or
// "joystick axis %d" for joystick 0, any joystick).
std::string GetJoystickAxisName(int joystick, int axis);
// "Left Mouse", "Right Mouse", "Middle Mouse"; a button of a connected
// joystick by its element and device; every other key by its key name.
std::string GetNiceKeyname(int key);
// The number the axis of a hat direction starts at is the count of plain axes;
// each hat takes two axis numbers while they stay below 20.
int JoystickHatAxis(int axisCount, int hat);
// An SDL hat bitmask as (x, y): up is y -1, right is x 1; centred is (0, 0).
void JoystickHatToAxes(int hatMask, float& x, float& y);
// An SDL axis value (-32768 to 32767) as -1 to 1.
float JoystickAxisPosition(int value);
