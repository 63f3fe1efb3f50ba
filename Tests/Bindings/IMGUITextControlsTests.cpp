// The managed text controls and scroll views run by the GUI manager on events
// queued as the window system queues them (a key's event, then its
// character's): typing and the editing keys in fields, areas and password
// fields with explicit rectangles and through the automatic layout, the
// length limit, and scroll views moved by their bars and the wheel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Engine/Input/GUIEventManager.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/GameObject.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Bindings/IMGUITestSupport.h"

namespace
{
// Key codes of the engine's key table.
struct Keys
{
    static constexpr uint16_t backspace = 8, enter = 13, del = 127, up = 273, down = 274, right = 275, left = 276, home = 278, end = 279;
};

class IMGUITextControls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_OwnScreen = StartGUIRuntime();
        m_Object = &NewGameObject("text controls");
        ASSERT_NE(nullptr, MonoAddComponentWithType(*m_Object, TypeObjectOf(ProbeClass("TextControlProbe"))));
        // Its first GUI event makes it the probe the calls read.
        Frame({});
    }

    void TearDown() override
    {
        CallProbe("TextControlFocusNone");
        Scripting::DestroyObjectFromScriptingImmediate(m_Object);
        GetGUIManager().GetMasterGUIState().Reset();
        GetGUIEventManager().ClearEvents();
        if (m_OwnScreen)
            ReleaseScreenManager();
    }

    static MonoObject* Int(int value) { return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value); }

    static void SetMode(int mode, int maxLength = -1)
    {
        CallProbe("TextControlFocusNone");
        ASSERT_EQ("", CallProbe("TextControlSetMode", Int(mode), Int(maxLength)));
    }

    // Text, scroll position, click and the recorded rectangle, split at "|".
    static std::vector<std::string> State()
    {
        std::string all = CallProbe("TextControlState");
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t bar = all.find('|'); bar != std::string::npos; bar = all.find('|', start))
        {
            parts.push_back(all.substr(start, bar - start));
            start = bar + 1;
        }
        parts.push_back(all.substr(start));
        return parts;
    }
    static std::string Text() { return State()[0]; }

    static InputEvent Mouse(int type, float x, float y) { return GUIMouseEvent(type, x, y); }

    // A key without a character, as the window system queues it.
    static InputEvent KeyCode(uint16_t key, int modifiers = 0)
    {
        InputEvent event;
        event.type = InputEvent::kKeyDown;
        event.keycode = key;
        event.modifiers = modifiers;
        return event;
    }

    // A typed character: the key's own event, then the character's.
    static void Type(std::vector<InputEvent>& events, const std::string& text)
    {
        for (char c : text)
        {
            events.push_back(KeyCode(static_cast<uint16_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c)));
            InputEvent character;
            character.type = InputEvent::kKeyDown;
            character.character = static_cast<uint16_t>(c);
            events.push_back(character);
        }
    }

    static void Frame(const std::vector<InputEvent>& events)
    {
        for (const InputEvent& event : events)
            GetGUIEventManager().QueueEvent(event);
        GetGUIManager().SendQueuedEvents();
        GetGUIManager().Repaint();
        GetGUIEventManager().ClearEvents();
    }

    // Notches over (50, 50); the view moves in the next frame.
    static void TurnWheel(float notches)
    {
        InputEvent wheel = Mouse(InputEvent::kScrollWheel, 50, 50);
        wheel.delta = Vector2f(0, notches);
        Frame({wheel});
        Frame({});
    }

    static void Click(float x, float y)
    {
        Frame({Mouse(InputEvent::kMouseDown, x, y), Mouse(InputEvent::kMouseUp, x, y)});
    }

    Vezod::GameObject* m_Object = nullptr;
    bool m_OwnScreen = false;
};

// A step of a case: text to type, or one key.
struct Step
{
    const char* typed;
    uint16_t key;
    int modifiers;
};

Step T(const char* text) { return Step{text, 0, 0}; }
Step K(uint16_t key, int modifiers = 0) { return Step{nullptr, key, modifiers}; }
}  // namespace

// Each case clicks into its control (the cursor goes to the end of the empty
// text) and plays its keys; the control's returned text is the script's.
TEST_F(IMGUITextControls, EditingKeysChangeTheTextAsAUserExpects)
{
    const int shift = InputEvent::kShift;
    const struct Case
    {
        const char* name;
        int mode;
        int maxLength;
        std::vector<Step> steps;
        const char* expected;
    } cases[] = {
        {"typing", 0, -1, {T("abc")}, "abc"},
        {"backspace", 0, -1, {T("abc"), K(Keys::backspace)}, "ab"},
        {"delete after two lefts", 0, -1, {T("abc"), K(Keys::left), K(Keys::left), K(Keys::del)}, "ac"},
        {"home and end", 0, -1, {T("abc"), K(Keys::home), T("x"), K(Keys::end), T("y")}, "xabcy"},
        {"shift selects, typing replaces", 0, -1, {T("abc"), K(Keys::left, shift), K(Keys::left, shift), T("Z")}, "aZ"},
        {"a left over a selection lands on its start", 0, -1, {T("abc"), K(Keys::left, shift), K(Keys::left, shift), K(Keys::left), T("_")}, "a_bc"},
        {"backspace takes the selection", 0, -1, {T("abcd"), K(Keys::home), K(Keys::right, shift), K(Keys::right, shift), K(Keys::backspace)}, "cd"},
        {"select all and type", 0, -1, {T("abc"), K('a', InputEvent::kCommand), T("q")}, "q"},
        {"the length limit", 0, 3, {T("abcd")}, "abc"},
        {"return ends no line in a field", 0, -1, {T("ab"), K(Keys::enter), T("c")}, "abc"},
        {"return breaks the line in an area", 1, -1, {T("ab"), K(Keys::enter), T("c")}, "ab\nc"},
        {"up and down keep the column", 1, -1, {T("abc"), K(Keys::enter), T("de"), K(Keys::up), T("X"), K(Keys::down), T("Y")}, "abXc\ndeY"},
        {"home in an area goes to the line's start", 1, -1, {T("ab"), K(Keys::enter), T("cd"), K(Keys::home), T("_")}, "ab\n_cd"},
        {"a password field keeps the real text", 2, -1, {T("pw1"), K(Keys::backspace), T("2")}, "pw2"},
        {"a layout field", 3, -1, {T("abc"), K(Keys::left), K(Keys::backspace)}, "ac"},
        {"a layout area", 4, -1, {T("a"), K(Keys::enter), T("b")}, "a\nb"},
        {"a layout password field", 5, 2, {T("xyz")}, "xy"},
    };
    for (const Case& c : cases)
    {
        SetMode(c.mode, c.maxLength);
        // The layout needs a first frame to place its controls.
        Frame({});
        float x = 100, y = 20;
        if (c.mode >= 3)
        {
            const std::string rect = State()[3];
            float rx = 0, ry = 0, rw = 0, rh = 0;
            ASSERT_EQ(4, std::sscanf(rect.c_str(), "%f,%f,%f,%f", &rx, &ry, &rw, &rh)) << c.name << ": " << rect;
            EXPECT_EQ(200.0f, rw) << c.name << ": the field is as wide as its area";
            x = 10 + rx + rw / 2;
            y = 10 + ry + rh / 2;
        }
        Click(x, y);
        std::vector<InputEvent> events;
        for (const Step& step : c.steps)
        {
            if (step.typed != nullptr)
                Type(events, step.typed);
            else
                events.push_back(KeyCode(step.key, step.modifiers));
        }
        Frame(events);
        EXPECT_EQ(c.expected, Text()) << c.name;
    }
}

// Keys reach only the control that has the keyboard: before the click
// nothing is typed, after a click elsewhere nothing more. A focused field
// raises the input manager's text-field flag in its repaint.
TEST_F(IMGUITextControls, KeysReachOnlyTheFocusedControl)
{
    SetMode(0);
    std::vector<InputEvent> typed;
    Type(typed, "ab");
    Frame(typed);
    EXPECT_EQ("", Text());
    Click(100, 20);
    Frame(typed);
    EXPECT_EQ("ab", Text());
    if (InputManager* input = GetInputManagerPtr())
    {
        EXPECT_TRUE(input->GetTextFieldInput());
    }
    Click(400, 300);
    Frame(typed);
    EXPECT_EQ("ab", Text());
}

// The view (0, 0, 80, 300) in a 100 x 100 box at (10, 10): the vertical bar
// (15 wide by the skin) takes the right edge. A wheel notch moves the view 20
// pixels, the bar's lower button 10 more; a press on the track below the thumb
// pages by the visible height. The button at 250 of the view is then pressed
// where it shows on screen.
TEST_F(IMGUITextControls, AScrollViewMovesByItsBarAndTheWheel)
{
    SetMode(6);
    Frame({});
    EXPECT_EQ("0,0", State()[1]);
    TurnWheel(1);
    EXPECT_EQ("0,20", State()[1]) << "the wheel's notch";
    Click(10 + 100 - 5, 10 + 100 - 5);
    EXPECT_EQ("0,30", State()[1]) << "the lower button's step";
    // Far down the track, below the thumb: a page of 100.
    Click(10 + 100 - 5, 10 + 100 - 25);
    EXPECT_EQ("0,130", State()[1]) << "a page down the track";
    // The button at y 250 of the view shows at 10 + 250 - 130 = 130: outside
    // the box, so a press there misses it; one more page brings it in.
    Click(50, 10 + 250 - 130 + 5);
    EXPECT_EQ("", State()[2]);
    Click(10 + 100 - 5, 10 + 100 - 25);
    EXPECT_EQ("0,200", State()[1]) << "the page stops at the view's end (300 - 100)";
    Click(50, 10 + 250 - 200 + 5);
    EXPECT_EQ("deep", State()[2]);
}

// A layout scroll view fills its 120 x 100 area; its ten 20-pixel buttons make
// a 200-pixel view (with their margins), so the wheel moves it, and a press
// lands on the row that shows there.
TEST_F(IMGUITextControls, ALayoutScrollViewHoldsItsContents)
{
    SetMode(7);
    Frame({});
    Frame({});
    EXPECT_EQ("0,0,120,100", State()[3]);
    TurnWheel(3);
    EXPECT_EQ("0,60", State()[1]);
    Click(40, 15);
    const std::string clicked = State()[2];
    ASSERT_EQ(0u, clicked.rfind("row", 0)) << clicked;
    EXPECT_GE(std::stoi(clicked.substr(3)), 2) << "the rows above the view's top have scrolled away";
}
