/*
 * Checks how InputEvent copies and clears itself, how SanitizeKeyEvent rewrites raw key events,
 * what Debug logs, and how the global GUI event queue stores and returns events. Two small
 * builders supply the input: one fills the key fields, the other sets a click count that serves as
 * a label. The queue tests share one global manager, so their fixture empties it before and after
 * each test. Events enter through QueueEvent, which drops some types, and leave oldest first
 * through PopEvent, which reports an empty queue by returning false.
 */
#include "Runtime/Engine/Input/GUIEventManager.h"
#include "Runtime/Engine/Input/InputEvent.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Tests/Support/LogCapture.h"

namespace
{
InputEvent KeyEvent(int key, uint16_t character, int modifiers)
{
    InputEvent event;
    event.type = InputEvent::kKeyDown;
    event.keycode = static_cast<uint16_t>(key);
    event.character = character;
    event.modifiers = modifiers;
    return event;
}

// The mouse-down type gets the event past the queue's filter, and the click count tells one event
// from another after a removal or a pop.
InputEvent Tagged(int clickCount)
{
    InputEvent event;
    event.type = InputEvent::kMouseDown;
    event.clickCount = clickCount;
    return event;
}

class GUIEventQueue : public ::testing::Test
{
protected:
    void SetUp() override { GetGUIEventManager().ClearEvents(); }
    void TearDown() override { GetGUIEventManager().ClearEvents(); }
};
}  // namespace

TEST(InputEvent, InitClearsEverything)
{
    InputEvent event;
    EXPECT_EQ(event.type, InputEvent::kIgnore);
    EXPECT_EQ(event.mousePosition, Vector2f(0.0f, 0.0f));
    EXPECT_EQ(event.delta, Vector2f(0.0f, 0.0f));
    EXPECT_EQ(event.button, 0);
    EXPECT_EQ(event.modifiers, 0);
    EXPECT_EQ(event.pressure, 0.0f);
    EXPECT_EQ(event.clickCount, 0);
    EXPECT_EQ(event.character, 0);
    EXPECT_EQ(event.keycode, 0);
    EXPECT_EQ(event.commandString, nullptr);
}

TEST(InputEvent, CommandEventsOwnTheirName)
{
    InputEvent validate = InputEvent::CommandStringEvent("Copy", false);
    EXPECT_EQ(validate.type, 13);
    ASSERT_NE(validate.commandString, nullptr);
    EXPECT_STREQ(validate.commandString, "Copy");
    InputEvent execute = InputEvent::CommandStringEvent("Copy", true);
    EXPECT_EQ(execute.type, 14);

    InputEvent copy(validate);
    // Different pointers with equal text prove a deep copy. If both events shared one buffer,
    // destroying or reassigning one would affect the other's name.
    EXPECT_NE(copy.commandString, validate.commandString);
    EXPECT_STREQ(copy.commandString, "Copy");
    InputEvent assigned = InputEvent::CommandStringEvent("Paste", true);
    assigned = validate;
    EXPECT_STREQ(assigned.commandString, "Copy");
    EXPECT_EQ(assigned.type, 13);
    // Self-assignment must keep the name; an operator that released its own string before copying
    // from the source would lose it here.
    assigned = assigned;
    EXPECT_STREQ(assigned.commandString, "Copy");
    InputEvent plain;
    // Assigning an event without a command must also drop the name held so far, not just skip the
    // copy.
    assigned = plain;
    EXPECT_EQ(assigned.commandString, nullptr);
}

TEST(InputEvent, SanitizeKeyEvent)
{
    struct Case
    {
        const char* what;
        int key;
        uint16_t character;
        int modifiers;
        uint16_t expectedCharacter;
        int expectedModifiers;
    };
    const int fkey = InputEvent::kFunctionKey;
    const int control = InputEvent::kControl;
    // Control turns the character into 0, even for return, which otherwise becomes 10. Arrows,
    // backspace, delete, f15 and home lose their character and gain the function-key flag. Keypad
    // keys go the other way: they keep the character and lose that flag, while the numeric flag
    // stays. Insert is left as it came.
    const Case cases[] = {
        {"control c", 'c', 'c', control, 0, control},
        {"left arrow", 276, 0xF702, 0, 0, fkey},
        {"backspace", 8, 8, 0, 0, fkey},
        {"delete", 127, 127, 0, 0, fkey},
        {"f15", 296, 0xF712, 0, 0, fkey},
        {"home", 278, 0xF729, 0, 0, fkey},
        {"keypad 5", 261, '5', fkey | InputEvent::kNumeric, '5', InputEvent::kNumeric},
        {"keypad equals", 272, '=', fkey, '=', 0},
        {"return", 13, 13, 0, 10, 0},
        {"insert keeps its character", 277, 0xF727, 0, 0xF727, 0},
        {"control return", 13, 13, control, 0, control},
        {"plain a", 'a', 'a', InputEvent::kShift, 'a', InputEvent::kShift},
    };
    for (const Case& c : cases)
    {
        InputEvent event = KeyEvent(c.key, c.character, c.modifiers);
        SanitizeKeyEvent(event);
        EXPECT_EQ(event.keycode, c.key) << c.what;
        EXPECT_EQ(event.character, c.expectedCharacter) << c.what;
        EXPECT_EQ(event.modifiers, c.expectedModifiers) << c.what;
    }
}

TEST(InputEvent, DebugDescribesTheEvent)
{
    InputEvent key = KeyEvent('c', 'c', InputEvent::kShift | InputEvent::kFunctionKey);
    InputEvent mouse;
    mouse.type = InputEvent::kMouseDrag;
    mouse.mousePosition = Vector2f(1.5f, 2.0f);
    mouse.button = 1;
    mouse.clickCount = 2;
    InputEvent unknown;
    unknown.type = 16;
    // The capture has to exist before the Debug calls, since their output is what gets searched
    // below.
    LogCapture log;
    key.Debug();
    mouse.Debug();
    unknown.Debug();
    const std::string& console = log.Console();
    EXPECT_NE(console.find("Event: kKeyDown\n  character: 'c'\n  keycode: '99'\n  Mod: shift fkey \n"), std::string::npos) << console;
    EXPECT_NE(console.find("Event: kMouseDrag\n  Pos (1.500000, 2.000000) \t   Delta: (0.000000, 0.000000)\n  Button: 1  Click count: 2  Mod: none \n"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("Event: <unknown>\n  Mod: none \n"), std::string::npos) << console;
}

TEST_F(GUIEventQueue, IgnoredEventsNeverEnter)
{
    GUIEventManager& queue = GetGUIEventManager();
    InputEvent ignored;
    queue.QueueEvent(ignored);
    // Type 16 is the value that Debug prints as <unknown>; the queue drops it just like kIgnore.
    ignored.type = 16;
    queue.QueueEvent(ignored);
    EXPECT_EQ(queue.GetEventCount(), 0u);
    InputEvent repaint;
    repaint.type = InputEvent::kRepaint;
    queue.QueueEvent(repaint);
    EXPECT_EQ(queue.GetEventCount(), 1u);
}

TEST_F(GUIEventQueue, RemovalKeepsTheOrderAndPopTakesTheOldest)
{
    GUIEventManager& queue = GetGUIEventManager();
    for (int tag : {1, 2, 3})
        queue.QueueEvent(Tagged(tag));
    // Removing the middle of 1, 2, 3 must leave 1, 3. Filling the gap with the last element would
    // give the same result here, so this checks the order of what remains for three entries only.
    queue.RemoveEventAtIndex(1);
    ASSERT_EQ(queue.GetEventCount(), 2u);
    EXPECT_EQ(queue.GetEventAtIndex(0).clickCount, 1);
    EXPECT_EQ(queue.GetEventAtIndex(1).clickCount, 3);
    InputEvent popped;
    ASSERT_TRUE(queue.PopEvent(popped));
    EXPECT_EQ(popped.clickCount, 1);
    EXPECT_EQ(queue.GetEventCount(), 1u);
    ASSERT_TRUE(queue.PopEvent(popped));
    EXPECT_EQ(popped.clickCount, 3);

    // 77 matches no queued tag, so a failed pop that wrote to its argument would show.
    popped.clickCount = 77;
    EXPECT_FALSE(queue.PopEvent(popped));
    EXPECT_EQ(popped.clickCount, 77) << "an empty queue leaves the argument unchanged";
}

TEST_F(GUIEventQueue, APoppedCommandNameOutlivesTheQueue)
{
    GUIEventManager& queue = GetGUIEventManager();
    queue.QueueEvent(InputEvent::CommandStringEvent("SelectAll", true));
    queue.QueueEvent(InputEvent::CommandStringEvent("Cut", false));
    InputEvent popped;
    ASSERT_TRUE(queue.PopEvent(popped));
    // Clearing while "Cut" is still queued releases the queue's own events; the popped event must
    // hold its own string to survive this.
    queue.ClearEvents();
    EXPECT_EQ(queue.GetEventCount(), 0u);
    ASSERT_NE(popped.commandString, nullptr);
    EXPECT_STREQ(popped.commandString, "SelectAll");
    EXPECT_EQ(popped.type, InputEvent::kExecuteCommand);
}
