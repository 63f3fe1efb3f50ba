#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <string>

#include "Platform/Linux/Window/KeyTables.h"
#include "Platform/Linux/Window/KeyboardInput.h"
#include "Platform/Linux/Window/WindowInput.h"
#include "Runtime/Engine/Input/GUIEventManager.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Input/KeyNames.h"
#include "Runtime/Objects/GameManager.h"
#include "Tests/Player/Support/PlayerTestSupport.h"

namespace
{
// An input manager in its context slot and an empty GUI queue, as the player has them.
class WindowInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitHIDScancodeToSDL();
        InitCocoaScancodeToSDL(nullptr);
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Input.Get());
        GetGUIEventManager().ClearEvents();
        SDL_SetModState(KMOD_NONE);
    }
    void TearDown() override
    {
        ResetInput();
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        GetGUIEventManager().ClearEvents();
        SDL_SetModState(KMOD_NONE);
    }

    static bool Key(SDL_Scancode scancode, bool down, uint16_t modifiers = KMOD_NONE)
    {
        SDL_Event event = {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        event.key.keysym.mod = modifiers;
        return DidSendEvent(event);
    }
    static bool Text(const char* utf8)
    {
        SDL_Event event = {};
        event.type = SDL_TEXTINPUT;
        SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
        return DidSendEvent(event);
    }
    static void Editing(const char* utf8)
    {
        SDL_Event event = {};
        event.type = SDL_TEXTEDITING;
        SDL_strlcpy(event.edit.text, utf8, sizeof(event.edit.text));
        DidSendEvent(event);
    }
    static void MouseButton(uint8_t button, bool down, int x, int y, uint8_t clicks)
    {
        SDL_Event event = {};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = button;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        event.button.clicks = clicks;
        DidSendEvent(event);
    }
    // The queued events as "type:keycode:character" words.
    static std::string QueuedEvents()
    {
        std::string text;
        GUIEventManager& queue = GetGUIEventManager();
        for (size_t i = 0; i < queue.GetEventCount(); ++i)
        {
            const InputEvent& e = queue.GetEventAtIndex(i);
            text += std::to_string(e.type) + ":" + std::to_string(e.keycode) + ":" + std::to_string(e.character) + " ";
        }
        return text;
    }

    ScopedManager<InputManager> m_Input;
};
}  // namespace

TEST_F(WindowInputTest, APrintableKeyGivesKeyStateKeyEventAndTypedCharacter)
{
    EXPECT_TRUE(Key(SDL_SCANCODE_A, true));
    EXPECT_TRUE(Text("a"));
    EXPECT_TRUE(m_Input->GetKey('a'));
    EXPECT_EQ(m_Input->GetInputString(), "a");
    // The key event carries no character; the character event no key.
    EXPECT_EQ(QueuedEvents(), "4:97:0 4:0:97 ");
    GetGUIEventManager().ClearEvents();
    EXPECT_FALSE(Key(SDL_SCANCODE_A, false));
    EXPECT_FALSE(m_Input->GetKey('a'));
    EXPECT_EQ(QueuedEvents(), "5:97:0 ");
}

TEST_F(WindowInputTest, KeysWithoutTextEvents)
{
    struct Case
    {
        SDL_Scancode scancode;
        const char* events;
        const char* typed;
    };
    const Case cases[] = {
        // Return types a line feed, keypad enter too; backspace is a key only
        // but types a backspace; escape and tab type their control characters.
        {SDL_SCANCODE_RETURN, "4:13:0 4:0:10 ", "\n"},
        {SDL_SCANCODE_KP_ENTER, "4:271:0 4:0:3 ", "\n"},
        {SDL_SCANCODE_BACKSPACE, "4:8:0 ", "\b"},
        {SDL_SCANCODE_TAB, "4:9:0 4:0:9 ", "\t"},
        {SDL_SCANCODE_LEFT, "4:276:0 ", ""},
    };
    for (const Case& c : cases)
    {
        m_Input->SetInputString("");
        GetGUIEventManager().ClearEvents();
        Key(c.scancode, true);
        EXPECT_EQ(QueuedEvents(), c.events) << c.scancode;
        EXPECT_EQ(m_Input->GetInputString(), c.typed) << c.scancode;
        Key(c.scancode, false);
    }
}

TEST_F(WindowInputTest, CtrlShortcutsTypeOnlyInTextFields)
{
    Key(SDL_SCANCODE_C, true, KMOD_LCTRL);
    EXPECT_EQ(m_Input->GetInputString(), "");
    EXPECT_TRUE(m_Input->GetKey('c'));
    Key(SDL_SCANCODE_C, false, KMOD_LCTRL);

    m_Input->SetTextFieldInput(true);
    GetGUIEventManager().ClearEvents();
    Key(SDL_SCANCODE_V, true, KMOD_LCTRL);
    EXPECT_EQ(m_Input->GetInputString(), "v");
    // The GUI sees the command bit it copies and pastes with, and no split.
    ASSERT_EQ(GetGUIEventManager().GetEventCount(), 1u);
    const InputEvent& event = GetGUIEventManager().GetEventAtIndex(0);
    EXPECT_NE(event.modifiers & InputEvent::kCommand, 0);
    EXPECT_NE(event.modifiers & InputEvent::kControl, 0);
    // Other Ctrl keys type nothing, even in a text field.
    Key(SDL_SCANCODE_Q, true, KMOD_LCTRL);
    EXPECT_EQ(m_Input->GetInputString(), "v");
    m_Input->SetTextFieldInput(false);
}

TEST_F(WindowInputTest, AFocusedTextFieldThatEatsKeysLeavesKeyStatesAlone)
{
    m_Input->SetTextFieldInput(true);
    m_Input->SetEatKeyPressOnTextFieldFocus(true);
    Key(SDL_SCANCODE_W, true);
    EXPECT_FALSE(m_Input->GetKey('w'));
    EXPECT_EQ(QueuedEvents(), "4:119:0 ");
    m_Input->SetTextFieldInput(false);
    m_Input->SetEatKeyPressOnTextFieldFocus(false);
}

TEST_F(WindowInputTest, TextBeyondTheFirstPlaneIsTypedWhole)
{
    Text("\xC3\xA9\xF0\x9F\x98\x80");  // é and an emoji (two UTF-16 units)
    EXPECT_EQ(m_Input->GetInputString(), "\xC3\xA9\xF0\x9F\x98\x80");
    // The GUI gets one unit per character, a replacement character beyond the first plane.
    ASSERT_EQ(GetGUIEventManager().GetEventCount(), 2u);
    EXPECT_EQ(GetGUIEventManager().GetEventAtIndex(1).character, 0xFFFD);
}

TEST_F(WindowInputTest, ACompositionIsCommittedWhenTheMouseIsPressed)
{
    Key(SDL_SCANCODE_K, true);
    GetGUIEventManager().ClearEvents();
    Editing("ka");
    EXPECT_EQ(m_Input->GetCompositionString(), "ka");
    InputGetKeyboardIMEMode();
    EXPECT_TRUE(m_Input->GetIMEIsSelected());
    MouseButton(SDL_BUTTON_LEFT, true, 10, 10, 1);
    EXPECT_EQ(m_Input->GetCompositionString(), "");
    EXPECT_EQ(m_Input->GetInputString(), "ka");
    // One key event (the key that opened the composition), then the characters, then the click.
    EXPECT_EQ(QueuedEvents(), "4:107:0 4:0:107 4:0:97 0:0:0 ");
    InputGetKeyboardIMEMode();
    EXPECT_FALSE(m_Input->GetIMEIsSelected());
}

TEST_F(WindowInputTest, MouseButtonsAndClicks)
{
    struct Case
    {
        uint8_t sdlButton;
        const char* key;
        int engineButton;
    };
    const Case cases[] = {
        {SDL_BUTTON_LEFT, "mouse 0", 0}, {SDL_BUTTON_RIGHT, "mouse 1", 1}, {SDL_BUTTON_MIDDLE, "mouse 2", 2}, {SDL_BUTTON_X2, "mouse 4", 4},
    };
    for (const Case& c : cases)
    {
        GetGUIEventManager().ClearEvents();
        MouseButton(c.sdlButton, true, 100, 40, 2);
        EXPECT_TRUE(m_Input->GetKey(StringToKey(c.key))) << c.key;
        ASSERT_EQ(GetGUIEventManager().GetEventCount(), 1u);
        const InputEvent& down = GetGUIEventManager().GetEventAtIndex(0);
        EXPECT_EQ(down.type, InputEvent::kMouseDown);
        EXPECT_EQ(down.button, c.engineButton);
        EXPECT_EQ(down.clickCount, 2);
        EXPECT_EQ(down.mousePosition.x, 100.0f);
        EXPECT_EQ(down.mousePosition.y, 40.0f);
        MouseButton(c.sdlButton, false, 100, 40, 2);
        EXPECT_FALSE(m_Input->GetKey(StringToKey(c.key))) << c.key;
        EXPECT_EQ(GetGUIEventManager().GetEventAtIndex(1).clickCount, 1);
    }
    // Buttons past the seventh have no key code; nothing else is touched.
    m_Input->ResetInputAxes();
    MouseButton(12, true, 0, 0, 1);
    EXPECT_FALSE(m_Input->GetAnyKey());
}

TEST_F(WindowInputTest, MouseMotionAndWheelAccumulateUntilTheFrameReads)
{
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 8;
    motion.motion.yrel = 4;
    DidSendEvent(motion);
    DidSendEvent(motion);
    SDL_Event wheel = {};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = 1.5f;
    DidSendEvent(wheel);
    DidSendEvent(wheel);
    InputReadMouseState();
    // Window pixels a quarter each, y upwards.
    EXPECT_FLOAT_EQ(m_Input->GetMouseDelta().x, 4.0f);
    EXPECT_FLOAT_EQ(m_Input->GetMouseDelta().y, -2.0f);
    EXPECT_FLOAT_EQ(m_Input->GetMouseScrollDelta().y, 3.0f);
    InputReadMouseState();
    EXPECT_FLOAT_EQ(m_Input->GetMouseDelta().x, 0.0f);
    // A wheel event without movement is queued as ignored (the queue drops it).
    const size_t queued = GetGUIEventManager().GetEventCount();
    SDL_Event still = {};
    still.type = SDL_MOUSEWHEEL;
    DidSendEvent(still);
    EXPECT_EQ(GetGUIEventManager().GetEventCount(), queued);
}

TEST_F(WindowInputTest, TheGUIScrollEventFlipsTheWindowsVerticalDelta)
{
    // The window's wheel counts up for scrolling up; the GUI scrolls its content
    // down for a positive y. A flipped wheel (natural scrolling) is turned back first.
    const struct
    {
        float x, y;
        uint32_t direction;
        float guiX, guiY;
    } cases[] = {
        {0, 2, SDL_MOUSEWHEEL_NORMAL, 0, -2},
        {0, -1.5f, SDL_MOUSEWHEEL_NORMAL, 0, 1.5f},
        {3, 0, SDL_MOUSEWHEEL_NORMAL, 3, 0},
        {0, 2, SDL_MOUSEWHEEL_FLIPPED, 0, 2},
    };
    for (const auto& c : cases)
    {
        GetGUIEventManager().ClearEvents();
        SDL_Event wheel = {};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.preciseX = c.x;
        wheel.wheel.preciseY = c.y;
        wheel.wheel.direction = c.direction;
        DidSendEvent(wheel);
        ASSERT_EQ(GetGUIEventManager().GetEventCount(), 1u) << c.y;
        const InputEvent& event = GetGUIEventManager().GetEventAtIndex(0);
        EXPECT_EQ(event.type, InputEvent::kScrollWheel);
        EXPECT_FLOAT_EQ(event.delta.x, c.guiX) << c.x << " " << c.y;
        EXPECT_FLOAT_EQ(event.delta.y, c.guiY) << c.x << " " << c.y;
    }
}

TEST_F(WindowInputTest, KeyboardValuesAreLatchedUntilTheNextRead)
{
    // Pressed and released between two reads: down for one read, up at the next.
    InputQueueKeyboardValue(SDL_SCANCODE_A, true);
    InputQueueKeyboardValue(SDL_SCANCODE_A, false);
    InputReadKeyboardState();
    EXPECT_TRUE(m_Input->GetKey('a'));
    InputReadKeyboardState();
    EXPECT_FALSE(m_Input->GetKey('a'));

    // Held: down until a release is read.
    InputQueueKeyboardValue(SDL_SCANCODE_LEFT, true);
    InputReadKeyboardState();
    InputReadKeyboardState();
    EXPECT_TRUE(m_Input->GetKey(StringToKey("left")));
    InputQueueKeyboardValue(SDL_SCANCODE_LEFT, false);
    InputReadKeyboardState();
    InputReadKeyboardState();
    EXPECT_FALSE(m_Input->GetKey(StringToKey("left")));

    // Usages beyond the tables are no keys; the values around them still are.
    InputQueueKeyboardValue(300, true);
    InputQueueKeyboardValue(-1, true);
    InputQueueKeyboardValue(SDL_SCANCODE_B, true);
    InputReadKeyboardState();
    EXPECT_TRUE(m_Input->GetKey('b'));
    EXPECT_FALSE(InputIsHIDKeyboardUnreliable());
}

TEST_F(WindowInputTest, KeyboardValuesLeaveKeysAloneWhileATextFieldEatsThem)
{
    m_Input->SetTextFieldInput(true);
    m_Input->SetEatKeyPressOnTextFieldFocus(true);
    InputQueueKeyboardValue(SDL_SCANCODE_W, true);
    InputReadKeyboardState();
    EXPECT_FALSE(m_Input->GetKey('w'));
    m_Input->SetTextFieldInput(false);
    m_Input->SetEatKeyPressOnTextFieldFocus(false);
    // The press was taken while the field had it: it is not replayed later.
    InputReadKeyboardState();
    EXPECT_FALSE(m_Input->GetKey('w'));
}

TEST_F(WindowInputTest, TheKeyboardQueueKeepsItsNewestValues)
{
    // Nothing reads the queue while frames run: it never grows past its depth.
    InputQueueKeyboardValue(SDL_SCANCODE_Q, true);
    for (int i = 0; i < 128; ++i)
        InputQueueKeyboardValue(SDL_SCANCODE_Z, (i % 2) == 0);
    InputReadKeyboardState();
    EXPECT_FALSE(m_Input->GetKey('q'));
    EXPECT_TRUE(m_Input->GetKey('z'));
    // A reset drops what is queued and the latches.
    InputQueueKeyboardValue(SDL_SCANCODE_Q, true);
    ResetInput();
    InputReadKeyboardState();
    EXPECT_FALSE(m_Input->GetKey('q'));
}

TEST_F(WindowInputTest, TheCandidateWindowOpensBelowTheTextCursorInWindowPixels)
{
    struct Case
    {
        Vector2f cursor, scale;
        int x, y;
    };
    const Case cases[] = {
        {Vector2f(100.0f, 40.0f), Vector2f(1.0f, 1.0f), 100, 55},
        // A window showing a smaller picture scaled up: window pixels.
        {Vector2f(100.0f, 40.0f), Vector2f(0.5f, 0.5f), 200, 110},
        {Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), 0, 15},
    };
    for (const Case& c : cases)
    {
        const CandidateWindowRect rect = GetCandidateWindowRect(c.cursor, c.scale);
        EXPECT_EQ(rect.x, c.x);
        EXPECT_EQ(rect.y, c.y);
        EXPECT_EQ(rect.width, 0);
        EXPECT_EQ(rect.height, 0);
    }
}
