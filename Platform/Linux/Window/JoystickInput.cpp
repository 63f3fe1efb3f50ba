/*
 * Turns SDL joystick events into engine key states and joystick positions. DidSendJoystickEvent
 * takes events as they arrive: device changes rebuild the list, axes and hats write positions at
 * once, and buttons go through per-device latches. InputReadJoysticks, called once per frame,
 * advances those latches, so a quick tap is still seen as down for a frame. The naming functions
 * share the device list but look devices up by joystick number, where events use SDL's instance
 * id.
 */
#include "Platform/Linux/Window/JoystickInput.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <cstdio>

#include "Platform/Linux/Window/WindowInput.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Input/KeyNames.h"

namespace
{
constexpr int kJoystickAxisCount = 20;

struct JoystickDevice
{
    SDL_Joystick* joystick = nullptr;
    // SDL's id for this connection, carried by button, axis and hat events; it is not the index
    // used to open the device.
    SDL_JoystickID instance = -1;
    int number = 0;
    int axisCount = 0;
    // Per button: pressed since the last read; released while pressed since
    // the last read; that release, held back for one frame.
    bool latched[kMaxJoystickButtons] = {};
    bool pendingRelease[kMaxJoystickButtons] = {};
    bool armedRelease[kMaxJoystickButtons] = {};
};

std::vector<JoystickDevice> s_Joysticks;
bool s_InputForceReset;

void CloseJoysticks()
{
    for (JoystickDevice& device : s_Joysticks)
        if (device.joystick != nullptr)
            SDL_JoystickClose(device.joystick);
    s_Joysticks.clear();
}

// Pointers into the list die here and joystick numbers can change: if the first of two joysticks
// is unplugged, the second becomes joystick 1. Latches and held-back releases go with the old
// records.
void RebuildJoystickList()
{
    CloseJoysticks();
    if (!SDL_WasInit(SDL_INIT_JOYSTICK))
        return;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count && static_cast<int>(s_Joysticks.size()) < kMaxJoysticks; ++i)
    {
        SDL_Joystick* joystick = SDL_JoystickOpen(i);
        if (joystick == nullptr)
            continue;
        JoystickDevice device;
        device.joystick = joystick;
        device.instance = SDL_JoystickInstanceID(joystick);
        // Counted from the devices that opened, so a failed open leaves no gap in the numbers.
        device.number = static_cast<int>(s_Joysticks.size()) + 1;
        device.axisCount = SDL_JoystickNumAxes(joystick);
        s_Joysticks.push_back(device);
    }
    // The main thread resets input before the next frame.
    s_InputForceReset = true;
}

JoystickDevice* FindJoystick(SDL_JoystickID instance)
{
    for (JoystickDevice& device : s_Joysticks)
        if (device.instance == instance)
            return &device;
    return nullptr;
}

// Writes two keys: the joystick's own and that of joystick 0, which stands for any joystick.
void SetButtonKeys(const JoystickDevice& device, int button, bool down)
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    input->SetKeyState(JoystickButtonToKey(device.number, button), down);
    input->SetKeyState(JoystickButtonToKey(0, button), down);
}

// A release in the same frame as its press is only noted; one that comes after InputReadJoysticks
// has cleared the latch goes to the key at once.
void OnButton(const SDL_JoyButtonEvent& event)
{
    JoystickDevice* device = FindJoystick(event.which);
    // Buttons past the twentieth have no key.
    if (device == nullptr || event.button >= kMaxJoystickButtons)
        return;
    const int button = event.button;
    if (event.state == SDL_PRESSED)
    {
        device->latched[button] = true;
        // A new press cancels a release still held back, so the earlier tap cannot lift the button
        // while it is down again.
        device->pendingRelease[button] = false;
        device->armedRelease[button] = false;
        SetButtonKeys(*device, button, true);
    }
    else if (device->latched[button])
        device->pendingRelease[button] = true;
    else
        SetButtonKeys(*device, button, false);
}

void SetPosition(const JoystickDevice& device, int axis, float value)
{
    if (axis >= kJoystickAxisCount)
        return;
    if (InputManager* input = GetInputManagerPtr())
        input->SetJoystickPosition(device.number, axis, value);
}

void OnHat(const SDL_JoyHatEvent& event)
{
    JoystickDevice* device = FindJoystick(event.which);
    if (device == nullptr)
        return;
    const int axis = JoystickHatAxis(device->axisCount, event.hat);
    if (axis < 0)
        return;
    float x = 0.0f, y = 0.0f;
    JoystickHatToAxes(event.value, x, y);
    SetPosition(*device, axis, x);
    SetPosition(*device, axis + 1, y);
}
}  // namespace

int JoystickHatAxis(int axisCount, int hat)
{
    // Both axes of the hat must fit. With 6 plain axes, hat 0 takes 6 and 7 and hat 6 takes 18 and
    // 19; hat 7 would start at 20, so the answer is -1.
    const int first = axisCount + 2 * hat;
    return first + 1 < kJoystickAxisCount ? first : -1;
}

void JoystickHatToAxes(int hatMask, float& x, float& y)
{
    x = (hatMask & SDL_HAT_RIGHT) ? 1.0f : (hatMask & SDL_HAT_LEFT) ? -1.0f : 0.0f;
    y = (hatMask & SDL_HAT_DOWN) ? 1.0f : (hatMask & SDL_HAT_UP) ? -1.0f : 0.0f;
    // Opposite directions at once are no direction on that axis.
    if ((hatMask & SDL_HAT_LEFT) && (hatMask & SDL_HAT_RIGHT))
        x = 0.0f;
    if ((hatMask & SDL_HAT_UP) && (hatMask & SDL_HAT_DOWN))
        y = 0.0f;
}

float JoystickAxisPosition(int value)
{
    const float minimum = -32768.0f;
    const float maximum = 32767.0f;
    // Scales over the full 65535 steps so that both ends are reached: -32768 gives -1 and 32767
    // gives 1. The range is lopsided, so 0 gives about 0.000015 rather than exactly 0.
    return (static_cast<float>(value) - minimum) / (maximum - minimum) * 2.0f - 1.0f;
}

void InputInitJoysticks()
{
    RebuildJoystickList();
}

void InputShutdownJoysticks()
{
    CloseJoysticks();
    s_InputForceReset = false;
}

bool DidSendJoystickEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    // The event's device field is not needed: SDL puts a device index there for an arrival and an
    // instance id for a removal, and the whole list is rebuilt either way.
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED: RebuildJoystickList(); return true;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: OnButton(event.jbutton); return true;
    case SDL_JOYHATMOTION: OnHat(event.jhat); return true;
    case SDL_JOYAXISMOTION:
        if (JoystickDevice* device = FindJoystick(event.jaxis.which))
            SetPosition(*device, event.jaxis.axis, JoystickAxisPosition(event.jaxis.value));
        return true;
    default: return false;
    }
}

void InputReadJoysticks()
{
    if (s_InputForceReset)
    {
        ResetInput();
        s_InputForceReset = false;
    }
    for (JoystickDevice& device : s_Joysticks)
        for (int button = 0; button < kMaxJoystickButtons; ++button)
        {
            // The order matters: releases armed by the previous call are sent before new ones are
            // armed. For a tap between calls 1 and 2, call 2 arms the release and leaves the key
            // down, and call 3 lifts it. Arming first would lift it in call 2.
            if (device.armedRelease[button])
                SetButtonKeys(device, button, false);
            device.armedRelease[button] = device.pendingRelease[button];
            device.pendingRelease[button] = false;
            device.latched[button] = false;
        }
}

void GetJoystickNames(std::vector<std::string>& names)
{
    names.clear();
    for (const JoystickDevice& device : s_Joysticks)
    {
        const char* name = SDL_JoystickName(device.joystick);
        names.push_back(name != nullptr ? name : "");
    }
}

namespace
{
const JoystickDevice* FindJoystickNumber(int number)
{
    for (const JoystickDevice& device : s_Joysticks)
        if (device.number == number)
            return &device;
    return nullptr;
}

std::string ProductName(const JoystickDevice& device)
{
    const char* name = SDL_JoystickName(device.joystick);
    return name != nullptr ? name : "";
}
}  // namespace

std::string GetJoystickAxisName(int joystick, int axis)
{
    char text[64];
    if (const JoystickDevice* device = FindJoystickNumber(joystick))
    {
        // Plain axes first, then two per hat while they stay below 20.
        const int hats = SDL_JoystickNumHats(device->joystick);
        int axes = device->axisCount;
        // A device with 6 plain axes and 2 hats ends with axes at 10, so axis 9 gets an element
        // name and axis 10 the generic one.
        for (int hat = 0; hat < hats && JoystickHatAxis(device->axisCount, hat) >= 0; ++hat)
            axes = JoystickHatAxis(device->axisCount, hat) + 2;
        if (axis >= 0 && axis < axes && axis < kJoystickAxisCount)
        {
            snprintf(text, sizeof(text), "axis %d", axis);
            return std::string(text) + " " + ProductName(*device);
        }
    }
    if (joystick == 0)
        snprintf(text, sizeof(text), "joystick axis %d", axis);
    else
        snprintf(text, sizeof(text), "joystick %d axis %d", joystick, axis);
    return text;
}

std::string GetNiceKeyname(int key)
{
    switch (key)
    {
    case kKeyMouse0: return "Left Mouse";
    case kKeyMouse0 + 1: return "Right Mouse";
    case kKeyMouse0 + 2: return "Middle Mouse";
    default: break;
    }
    const int firstJoystickButton = JoystickButtonToKey(0, 0);
    const int lastJoystickButton = JoystickButtonToKey(kMaxJoysticks, kMaxJoystickButtons - 1);
    if (key >= firstJoystickButton && key <= lastJoystickButton)
    {
        // Relies on the keys running joystick by joystick, with joystick 0 first. At 20 buttons
        // each, offset 45 is joystick 2, button 5. Joystick 0 matches no device, so its buttons
        // fall through to the key name.
        const int joystick = (key - firstJoystickButton) / kMaxJoystickButtons;
        const int button = (key - firstJoystickButton) % kMaxJoystickButtons;
        const JoystickDevice* device = FindJoystickNumber(joystick);
        if (device != nullptr && button < SDL_JoystickNumButtons(device->joystick))
        {
            char text[32];
            snprintf(text, sizeof(text), "button %d", button);
            return std::string(text) + " " + ProductName(*device);
        }
    }
    return KeyToString(key);
}
