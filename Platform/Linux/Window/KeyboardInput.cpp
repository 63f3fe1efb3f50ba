#include "Platform/Linux/Window/KeyboardInput.h"

#include <SDL2/SDL.h>

#include <vector>

#include "Platform/Linux/Window/KeyTables.h"
#include "Runtime/Engine/Input/InputManager.h"

namespace
{
constexpr int kKeyboardUsages = 256;
// The queue's depth, as a device queue has one: values past it push the
// oldest out (nothing reads the queue while the player runs its frames).
constexpr size_t kKeyboardQueueDepth = 128;

struct KeyboardElement
{
    // Set once a value of the key was handled since its last release; while it
    // is set, further values only update the last value.
    bool pressedLatch = false;
    int lastValue = 0;
};

struct KeyboardValue
{
    int usage;
    int value;
};

KeyboardElement s_KeyboardElements[kKeyboardUsages];
std::vector<KeyboardValue> s_KeyboardQueue;
bool s_HIDKeyboardIsUnreliable;
const unsigned char* ReadKeyMap(int* count)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
    {
        *count = 0;
        return nullptr;
    }
    return SDL_GetKeyboardState(count);
}

// Keys whose disagreement proves the values wrong: printable keys and the
// keypad, arrows and navigation keys.
bool SwitchesToTheKeyMap(int key)
{
    return (key >= 9 && key <= 127) || (key >= 256 && key <= 276);
}

void ReadKeyboardValues(InputManager& input, bool swallow)
{
    for (int usage = 0; usage < kKeyboardUsages; ++usage)
    {
        KeyboardElement& element = s_KeyboardElements[usage];
        if (!element.pressedLatch || element.lastValue != 0)
            continue;
        element.pressedLatch = false;
        const int key = MapHIDScancodeToSDL(usage);
        if (!swallow && key != 0)
            input.SetKeyState(key, false);
    }
    for (const KeyboardValue& value : s_KeyboardQueue)
    {
        KeyboardElement& element = s_KeyboardElements[value.usage];
        element.lastValue = value.value;
        const int key = MapHIDScancodeToSDL(value.usage);
        if (!element.pressedLatch && key != 0 && !swallow)
            input.SetKeyState(key, value.value != 0);
        element.pressedLatch = true;
    }
}
}  // namespace

void InputQueueKeyboardValue(int usage, bool down)
{
    // Usages past the table's are no keys of the tables.
    if (usage <= 0 || usage >= kKeyboardUsages)
        return;
    if (s_KeyboardQueue.size() >= kKeyboardQueueDepth)
        s_KeyboardQueue.erase(s_KeyboardQueue.begin());
    s_KeyboardQueue.push_back(KeyboardValue{usage, down ? 1 : 0});
}

void InputReadKeyboardState()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
    {
        s_KeyboardQueue.clear();
        return;
    }
    const bool swallow = input->GetTextFieldInput() && input->GetEatKeyPressOnTextFieldFocus();
    int count = 0;
    const unsigned char* keyMap = ReadKeyMap(&count);
    if (!s_HIDKeyboardIsUnreliable)
        ReadKeyboardValues(*input, swallow);
    s_KeyboardQueue.clear();
    if (swallow || keyMap == nullptr)
        return;
    if (count > kKeyboardUsages)
        count = kKeyboardUsages;
    for (int scancode = 0; scancode < count; ++scancode)
    {
        const int key = MapScancodeToKey(scancode);
        if (key == 0)
            continue;
        const bool down = keyMap[scancode] != 0;
        if (s_HIDKeyboardIsUnreliable)
            input->SetKeyState(key, down);
        else if (down && !input->IsKeyHeldOrDown(key) && SwitchesToTheKeyMap(key))
        {
            // From now on, every frame, the key map alone.
            s_HIDKeyboardIsUnreliable = true;
            input->SetKeyState(key, true);
        }
        // Other keys (modifiers, function keys) down only in the key map do
        // not switch the source; the scan goes on with the next key.
    }
}

bool InputIsHIDKeyboardUnreliable()
{
    return s_HIDKeyboardIsUnreliable;
}

void ResetKeyboardInput()
{
    s_KeyboardQueue.clear();
    for (KeyboardElement& element : s_KeyboardElements)
        element = KeyboardElement();
    s_HIDKeyboardIsUnreliable = false;
}

Vector3f GetAcceleration()
{
    return Vector3f(0.0f, 0.0f, 0.0f);
}

int GetTouchCount()
{
    return 0;
}

bool GetTouch(int, Touch&)
{
    return false;
}

bool IsMultiTouchEnabled()
{
    return false;
}

void SetMultiTouchEnabled(bool)
{
}

bool GetMousePresent()
{
    return true;
}
