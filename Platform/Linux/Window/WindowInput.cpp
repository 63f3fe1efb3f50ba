/*
 * Feeds SDL input to two consumers at once: GUI events go into the GUI event queue, while key
 * state, typed text, composition and mouse values go into the input manager. DidSendEvent picks a
 * Route function by event type, and its result tells the window handling whether the event was
 * consumed. Mouse motion does not reach the input manager directly; it gathers in file-level
 * totals until InputReadMouseState hands them over and zeroes them. Typed text comes from two
 * sources that must not overlap: RouteKey supplies control characters and text shortcuts, and
 * RouteTextInput supplies the rest.
 */
#include "Platform/Linux/Window/WindowInput.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <string>

#include "Platform/Linux/Window/KeyTables.h"
#include "Platform/Linux/Window/KeyboardInput.h"
#include "Platform/Linux/Window/ScreenManagerLinux.h"
#include "Runtime/Core/Strings/UTF8.h"
#include "Runtime/Engine/Input/GUIEventManager.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Input/KeyNames.h"

namespace
{
// Window-event mouse motion is scaled as the axes' sensitivities expect.
constexpr float kMouseMoveScale = 0.25f;
// Buttons 0 to 6 have a key code counted from kKeyMouse0; higher ones reach the GUI queue but set
// no key state.
constexpr int kMouseButtonKeys = 7;
// The candidate window opens this far below the GUI's text cursor.
constexpr float kCandidateWindowBelowCursor = 15.0f;

// Scaled motion summed since the last InputReadMouseState, with y already turned to point upwards.
float s_MouseMoveX;
float s_MouseMoveY;
// The engine key of the last key press, carried by the key event that opens
// text committed by an input method.
int s_LastKeyCode;

uint32_t PlayerWindowID()
{
    // 0 stands for "no window known", which IsForOtherWindow relies on.
    ScreenManagerLinux* screen = GetScreenManagerLinux();
    return screen != nullptr ? screen->GetWindowID() : 0;
}

// Events of another window (a secondary display's) are not the player's.
bool IsForOtherWindow(uint32_t windowID)
{
    // An unknown id on either side counts as the player's window, so an event with window 0, such
    // as the one ResetUnicodeInput builds, still gets through.
    const uint32_t player = PlayerWindowID();
    return player != 0 && windowID != 0 && windowID != player;
}

void QueueGUIEvent(const InputEvent& event)
{
    GetGUIEventManager().QueueEvent(event);
}

Vector2f CurrentMousePositionTopDown()
{
    // The input manager keeps y from the bottom and GUI events want it from the top: with a height
    // of 600, a stored y of 450 becomes 150.
    InputManager* input = GetInputManagerPtr();
    ScreenManager* screen = GetScreenManagerPtr();
    if (input == nullptr)
        return Vector2f(0.0f, 0.0f);
    const float height = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
    return Vector2f(input->GetMousePosition().x, height - input->GetMousePosition().y);
}

void AppendTypedUnit(InputManager& input, uint16_t unit)
{
    // Normalised as a UTF-16 unit first, then converted; a unit that cannot be converted adds
    // nothing.
    const uint16_t normalized = NormalizeInputCharacter(unit);
    std::string utf8;
    if (ConvertUTF16toUTF8(&normalized, 1, utf8))
        input.GetInputString() += utf8;
}

// One key event and, for a key that types a character, one character event,
// as the GUI expects them.
void QueueKeyAndCharacter(InputEvent& event)
{
    // Return, for instance, arrives with keycode 13 and character 13 and leaves as (13, 0)
    // followed by (0, 13). With the command modifier set there is no split, and the code below
    // drops the character, so a shortcut reaches the GUI as a key alone.
    if (event.character != 0 && event.keycode != 0 && event.type == InputEvent::kKeyDown && (event.modifiers & InputEvent::kCommand) == 0)
    {
        InputEvent keyOnly = event;
        keyOnly.character = 0;
        QueueGUIEvent(keyOnly);
        // This changes the caller's event, so its keycode and character must not be read after
        // this call.
        event.keycode = 0;
        QueueGUIEvent(event);
        return;
    }
    if (event.keycode != 0)
        event.character = 0;
    QueueGUIEvent(event);
}

// The characters the window system gives keys that produce no text event.
uint16_t ControlCharacterOfKey(int key)
{
    switch (key)
    {
    case 8: return 8;      // backspace
    case 9: return 9;      // tab
    case 13: return 13;    // return
    case 27: return 27;    // escape
    case 271: return 3;    // keypad enter
    default: return 0;
    }
}

InputEvent MouseEvent(int type, float x, float y, int button, uint16_t modifiers)
{
    InputEvent event;
    event.type = type;
    // Pixel centres: positions are whole pixels, top-left origin.
    event.mousePosition = Vector2f(std::floor(x + 0.5f), std::floor(y + 0.5f));
    event.button = button;
    event.modifiers = ConvertSDLModifierFlags(modifiers);
    event.pressure = 1.0f;
    return event;
}

bool RouteMouseButton(const SDL_MouseButtonEvent& button)
{
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    // Committing the composition before the press is queued puts its text ahead of the click in
    // the GUI queue.
    if (down)
        ResetUnicodeInput();
    const int engineButton = ConvertSDLMouseButton(button.button);
    InputEvent event = MouseEvent(down ? InputEvent::kMouseDown : InputEvent::kMouseUp, static_cast<float>(button.x),
                                  static_cast<float>(button.y), engineButton, static_cast<uint16_t>(SDL_GetModState()));
    // SDL's click count is passed on for a press only; a release reports 1.
    event.clickCount = down ? button.clicks : 1;
    QueueGUIEvent(event);
    InputManager* input = GetInputManagerPtr();
    // The GUI event above is queued for whichever window was clicked, but key state belongs to the
    // player's window. The range test also keeps out -1, the value for no button, which would
    // otherwise index the key before kKeyMouse0.
    if (input != nullptr && !IsForOtherWindow(button.windowID) && engineButton >= 0 && engineButton < kMouseButtonKeys)
        input->SetKeyState(kKeyMouse0 + engineButton, down);
    return false;
}

bool RouteMouseMotion(const SDL_MouseMotionEvent& motion)
{
    // The state is SDL's mask of held buttons, so motion with a button down is a drag.
    const int type = motion.state != 0 ? InputEvent::kMouseDrag : InputEvent::kMouseMove;
    InputEvent event = MouseEvent(type, static_cast<float>(motion.x), static_cast<float>(motion.y), 0, static_cast<uint16_t>(SDL_GetModState()));
    event.delta = Vector2f(static_cast<float>(motion.xrel), static_cast<float>(motion.yrel));
    QueueGUIEvent(event);
    InputProcessMouseMove(static_cast<float>(motion.xrel), static_cast<float>(motion.yrel));
    return false;
}

bool RouteMouseWheel(const SDL_MouseWheelEvent& wheel)
{
    float dx = wheel.preciseX;
    float dy = wheel.preciseY;
    // SDL reports flipped wheels with reversed signs; negating them gives the same direction as a
    // normal wheel.
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
        dx = -dx, dy = -dy;
    InputEvent event;
    event.modifiers = ConvertSDLModifierFlags(static_cast<uint16_t>(SDL_GetModState()));
    event.mousePosition = CurrentMousePositionTopDown();
    // The GUI scrolls content down for a positive y.
    event.delta = Vector2f(dx, -dy);
    // A wheel event without movement is still queued, but as kIgnore, so the GUI does not see a
    // scroll of zero.
    event.type = std::fabs(dx) <= 1e-6f && std::fabs(dy) <= 1e-6f ? InputEvent::kIgnore : InputEvent::kScrollWheel;
    QueueGUIEvent(event);
    if (InputManager* input = GetInputManagerPtr())
    {
        // Added to the stored value, not written over it: two events of 1 raise it by 2. The sign
        // here is SDL's, opposite to the GUI delta above.
        Vector2f scroll = input->GetMouseScrollDelta();
        input->SetMouseScrollDelta(Vector2f(scroll.x + dx, scroll.y + dy));
    }
    return false;
}

bool IsTextShortcut(int key)
{
    return key == 'a' || key == 'c' || key == 'v';
}

bool RouteKey(const SDL_KeyboardEvent& keyEvent)
{
    InputManager* input = GetInputManagerPtr();
    const bool down = keyEvent.type == SDL_KEYDOWN;
    const int key = MapScancodeToKey(keyEvent.keysym.scancode);
    const bool textField = input != nullptr && input->GetTextFieldInput();
    // When the focused text field eats key presses, the key state is left alone, but the GUI event
    // below is still queued because the field itself needs it.
    const bool eat = textField && input->GetEatKeyPressOnTextFieldFocus();
    if (input != nullptr && !eat && keyEvent.repeat == 0)
        input->SetKeyState(key, down);
    // This queue takes the raw scancode and is not held back by a text field. Auto-repeats are
    // left out, so a held key is reported once.
    if (keyEvent.repeat == 0 && !IsForOtherWindow(keyEvent.windowID))
        InputQueueKeyboardValue(keyEvent.keysym.scancode, down);

    InputEvent event;
    event.type = down ? InputEvent::kKeyDown : InputEvent::kKeyUp;
    event.mousePosition = CurrentMousePositionTopDown();
    event.modifiers = ConvertSDLModifierFlags(keyEvent.keysym.mod);
    event.keycode = static_cast<uint16_t>(key);
    const bool control = (keyEvent.keysym.mod & KMOD_CTRL) != 0;
    // Ctrl stands for the other desktop's command key in text fields:
    // select all, copy and paste.
    const bool shortcut = control && textField && IsTextShortcut(key);
    if (shortcut)
        event.modifiers |= InputEvent::kCommand;
    // An ordinary letter gets character 0 here, because its text arrives in a separate SDL text
    // event; filling it in would type the letter twice.
    event.character = down ? (shortcut ? static_cast<uint16_t>(key) : ControlCharacterOfKey(key)) : 0;
    SanitizeKeyEvent(event);
    // Kept for RouteTextInput, whose SDL event names no key.
    if (down)
        s_LastKeyCode = key;
    QueueKeyAndCharacter(event);

    if (!down || input == nullptr)
        return false;
    // Other Ctrl combinations type nothing and are reported as not consumed, so the window
    // handling can still use them.
    if (control && !shortcut)
        return false;
    if (IsForOtherWindow(keyEvent.windowID))
        return true;
    // Worked out again from the key, since QueueKeyAndCharacter may have cleared the event's
    // character.
    const uint16_t typed = shortcut ? static_cast<uint16_t>(key) : ControlCharacterOfKey(key);
    if (typed != 0)
        AppendTypedUnit(*input, typed);
    return true;
}

bool RouteTextInput(const SDL_TextInputEvent& text)
{
    InputManager* input = GetInputManagerPtr();
    if (IsForOtherWindow(text.windowID))
        return true;
    dynamic_array<UTF16> units;
    // Text that is not valid UTF-8 is consumed without queuing or typing anything.
    if (!ConvertUTF8toUTF16(std::string(text.text), units))
        return true;
    // Read before the string is cleared below. It is true only with an input manager present,
    // which is why that branch uses the pointer unchecked.
    const bool composed = input != nullptr && !input->GetCompositionString().empty();
    InputEvent event;
    event.type = InputEvent::kKeyDown;
    event.mousePosition = CurrentMousePositionTopDown();
    if (composed)
    {
        // Text of an input method: one key event, then its characters.
        event.keycode = static_cast<uint16_t>(s_LastKeyCode);
        QueueGUIEvent(event);
        event.keycode = 0;
        input->SetCompositionString(std::string());
    }
    for (UTF16 unit : units)
    {
        event.character = unit;
        QueueGUIEvent(event);
    }
    // The typed text keeps SDL's UTF-8 as it is (the GUI's units stand for a
    // character beyond the first plane with a replacement character); only the
    // control characters are normalised, which are single bytes in UTF-8.
    if (input != nullptr)
    {
        std::string typed(text.text);
        // Bytes of 128 and above belong to multi-byte characters and must stay untouched.
        for (char& byte : typed)
            if (static_cast<unsigned char>(byte) < 128)
                byte = static_cast<char>(NormalizeInputCharacter(static_cast<unsigned char>(byte)));
        input->GetInputString() += typed;
    }
    return true;
}

bool RouteTextEditing(const SDL_TextEditingEvent& editing)
{
    // Each editing event replaces the whole composition; an empty one ends it.
    if (InputManager* input = GetInputManagerPtr())
        input->SetCompositionString(editing.text);
    return true;
}
}  // namespace

int ConvertSDLModifierFlags(uint16_t modifiers)
{
    int result = 0;
    // Each KMOD mask covers the left and right key, so either one sets the engine's bit.
    if (modifiers & KMOD_SHIFT)
        result |= InputEvent::kShift;
    if (modifiers & KMOD_CTRL)
        result |= InputEvent::kControl;
    if (modifiers & KMOD_ALT)
        result |= InputEvent::kAlt;
    if (modifiers & KMOD_GUI)
        result |= InputEvent::kCommand;
    if (modifiers & KMOD_CAPS)
        result |= InputEvent::kCapsLock;
    return result;
}

int ConvertSDLMouseButton(uint8_t button)
{
    switch (button)
    {
    case 0: return -1;
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return button - 1;
    }
}

bool DidSendEvent(const SDL_Event& event)
{
    // Mouse events are always passed on as not consumed, text and composition events always as
    // consumed, and key events depend on RouteKey.
    switch (event.type)
    {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return RouteMouseButton(event.button);
    case SDL_MOUSEMOTION: return RouteMouseMotion(event.motion);
    case SDL_MOUSEWHEEL: return RouteMouseWheel(event.wheel);
    case SDL_KEYDOWN:
    case SDL_KEYUP: return RouteKey(event.key);
    case SDL_TEXTINPUT: return RouteTextInput(event.text);
    case SDL_TEXTEDITING: return RouteTextEditing(event.edit);
    default: return false;
    }
}

void InputProcessMouseMove(float dx, float dy)
{
    // SDL's y grows downwards, so it is subtracted: a motion of (8, 4) adds 2 to x and takes 1
    // from y.
    s_MouseMoveX = static_cast<float>(s_MouseMoveX + static_cast<double>(dx) * kMouseMoveScale);
    s_MouseMoveY = static_cast<float>(s_MouseMoveY - static_cast<double>(dy) * kMouseMoveScale);
}

void InputReadMouseState()
{
    InputManager* input = GetInputManagerPtr();
    if (input != nullptr)
        input->SetMouseDelta(Vector2f(s_MouseMoveX, s_MouseMoveY));
    // Cleared even without an input manager, so old motion cannot turn up later as a jump. A
    // second call in the same frame would set the delta to zero.
    s_MouseMoveX = 0.0f;
    s_MouseMoveY = 0.0f;
}

void InputReadMousePosition()
{
    InputManager* input = GetInputManagerPtr();
    ScreenManagerLinux* screen = GetScreenManagerLinux();
    // On this early return the input manager keeps its previous position.
    if (input == nullptr || screen == nullptr || !SDL_WasInit(SDL_INIT_VIDEO))
        return;
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    // Window pixels are scaled before the flip: y = 100 at scale 1.5 and height 900 gives 900 -
    // 150 = 750.
    const Vector2f scale = screen->GetMouseScale();
    input->SetMousePosition(Vector2f(x * scale.x, screen->GetHeight() - y * scale.y));
}

void InputGetKeyboardIMEMode()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    input->SetIMEIsSelected(!input->GetCompositionString().empty());
    // The input method's candidate window follows the GUI's text cursor.
    ScreenManagerLinux* screen = GetScreenManagerLinux();
    if (screen == nullptr || screen->GetWindow() == nullptr)
        return;
    const CandidateWindowRect rect = GetCandidateWindowRect(input->GetCompositionCursorPos(), screen->GetMouseScale());
    // Remembers the rectangle last given to SDL, so SDL is called only when the position changes;
    // the size is always 0 and needs no comparison.
    static CandidateWindowRect s_Applied = {-1, -1, -1, -1};
    if (rect.x == s_Applied.x && rect.y == s_Applied.y)
        return;
    s_Applied = rect;
    SDL_Rect area = {rect.x, rect.y, rect.width, rect.height};
    SDL_SetTextInputRect(&area);
}

CandidateWindowRect GetCandidateWindowRect(const Vector2f& cursor, const Vector2f& mouseScale)
{
    // Just below the text line the cursor stands on, in window pixels.
    const float scaleX = mouseScale.x > 0.0f ? mouseScale.x : 1.0f;
    const float scaleY = mouseScale.y > 0.0f ? mouseScale.y : 1.0f;
    CandidateWindowRect rect;
    // Dividing undoes the scaling of InputReadMousePosition: cursor (300, 185) at scale 2 gives
    // (150, 100), as 185 + 15 = 200. The cast cuts off fractions.
    rect.x = static_cast<int>(cursor.x / scaleX);
    rect.y = static_cast<int>((cursor.y + kCandidateWindowBelowCursor) / scaleY);
    rect.width = 0;
    rect.height = 0;
    return rect;
}

std::string GetCopyBuffer()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return std::string();
    // Text only: a clipboard holding something else gives the empty string.
    char* text = SDL_GetClipboardText();
    std::string result = text != nullptr ? text : "";
    // SDL allocated this buffer, so SDL must free it, after the copy above has been made.
    SDL_free(text);
    return result;
}

void SetCopyBuffer(const std::string& text)
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_SetClipboardText(text.c_str());
}

void ResetUnicodeInput()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr || input->GetCompositionString().empty())
        return;
    // The composition so far is committed as typed text.
    SDL_Event commit = {};
    // The zeroed event has window id 0 and so counts as the player's. As the composition is not
    // empty yet, RouteTextInput takes its input-method path and clears the string itself.
    commit.type = SDL_TEXTINPUT;
    const std::string& text = input->GetCompositionString();
    SDL_strlcpy(commit.text.text, text.c_str(), sizeof(commit.text.text));
    RouteTextInput(commit.text);
}

void ResetInput()
{
    // Comes first, while the composition still exists to be committed.
    ResetUnicodeInput();
    ResetKeyboardInput();
    s_MouseMoveX = 0.0f;
    s_MouseMoveY = 0.0f;
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputAxes();
}
