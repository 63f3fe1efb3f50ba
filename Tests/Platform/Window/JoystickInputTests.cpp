/*
 * Plays a virtual SDL game pad and checks what the input manager then reports for its buttons,
 * axes, hat and names. A test sets a value on the pad, Pump turns it into SDL events and hands
 * them to the joystick code, and the test queries the manager. InputReadJoysticks stands for the
 * start of a frame, so where a test calls it decides which frame a press or release belongs to.
 * The fixture registers its manager globally before the pad is attached and clears that pointer
 * again at the end. The hat numbering test is plain arithmetic and needs no device.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "Platform/Linux/Window/JoystickInput.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Input/KeyNames.h"
#include "Runtime/Objects/GameManager.h"
#include "Tests/Player/Support/PlayerTestSupport.h"

namespace
{
constexpr int kJoystickTestAxes = 2;
// Two more than the twenty buttons that have keys, so a test can press buttons 20 and 21.
constexpr int kJoystickTestButtons = 22;

// One virtual game pad (2 axes, 22 buttons, 1 hat) seen through SDL's own
// joystick layer, its events routed as the application loop routes them.
class JoystickInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS), 0) << SDL_GetError();
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Input.Get());
        m_DeviceIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, kJoystickTestAxes, kJoystickTestButtons, 1);
        ASSERT_GE(m_DeviceIndex, 0) << SDL_GetError();
        InputInitJoysticks();
        Pump();
        m_Handle = SDL_JoystickOpen(m_DeviceIndex);
        ASSERT_NE(m_Handle, nullptr);
        InputReadJoysticks();
    }
    void TearDown() override
    {
        InputShutdownJoysticks();
        // Null when SetUp stopped early or when a test has closed the pad itself; closing it twice
        // would be invalid.
        if (m_Handle != nullptr)
            SDL_JoystickClose(m_Handle);
        SDL_JoystickDetachVirtual(m_DeviceIndex);
        SDL_Event event;
        // Discards what is still queued, such as the events of the detach, without routing it to
        // the joystick code.
        while (SDL_PollEvent(&event))
        {
        }
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS);
    }

    static void Pump()
    {
        // SDL holds the values set on a virtual pad until this update, which queues them as
        // events; without it the loop below would find no change.
        SDL_JoystickUpdate();
        SDL_Event event;
        while (SDL_PollEvent(&event))
            DidSendJoystickEvent(event);
    }
    void Button(int button, bool down)
    {
        SDL_JoystickSetVirtualButton(m_Handle, button, down ? SDL_PRESSED : SDL_RELEASED);
        Pump();
    }
    bool ButtonKey(int joystick, int button) const { return m_Input->GetKey(JoystickButtonToKey(joystick, button)); }

    ScopedManager<InputManager> m_Input;
    int m_DeviceIndex = -1;
    SDL_Joystick* m_Handle = nullptr;
};
}  // namespace

TEST_F(JoystickInputTest, ButtonsAreKeysOfTheJoystickAndOfAnyJoystick)
{
    Button(3, true);
    EXPECT_TRUE(ButtonKey(1, 3));
    EXPECT_TRUE(ButtonKey(0, 3));
    // Starts a new frame between press and release. Within one frame the key would still read as
    // down after the release.
    InputReadJoysticks();
    Button(3, false);
    EXPECT_FALSE(ButtonKey(1, 3));
    EXPECT_FALSE(ButtonKey(0, 3));
}

TEST_F(JoystickInputTest, APressReleasedWithinAFrameIsDownForThatFrame)
{
    Button(0, true);
    Button(0, false);
    InputReadJoysticks();  // before the frame: still down for it
    EXPECT_TRUE(ButtonKey(1, 0));
    InputReadJoysticks();  // before the next frame: released
    EXPECT_FALSE(ButtonKey(1, 0));
}

TEST_F(JoystickInputTest, ButtonsPastTheTwentiethHaveNoKey)
{
    Button(20, true);
    Button(21, true);
    // Asks for any key at all, because these buttons have no key code to query.
    EXPECT_FALSE(m_Input->GetAnyKey());
}

TEST_F(JoystickInputTest, AxesAndHats)
{
    struct AxisCase
    {
        int16_t value;
        float position;
    };
    // The expected positions fit (value + 0.5) / 32767.5, which maps both ends exactly to 1 and
    // -1: 16384.5 / 32767.5 = 0.50002289.
    const AxisCase axes[] = {{32767, 1.0f}, {-32768, -1.0f}, {16384, 0.50002289f}};
    for (const AxisCase& c : axes)
    {
        SDL_JoystickSetVirtualAxis(m_Handle, 1, c.value);
        Pump();
        EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(1, 1), c.position) << c.value;
    }
    struct HatCase
    {
        // Direction bits that can combine: SDL_HAT_RIGHTDOWN moves both axes at once, to x 1 and y
        // 1. Up is negative y.
        uint8_t mask;
        float x, y;
    };
    // The hat takes the two axis numbers after the plain axes.
    const HatCase hats[] = {{SDL_HAT_UP, 0, -1}, {SDL_HAT_RIGHTDOWN, 1, 1}, {SDL_HAT_LEFT, -1, 0}, {SDL_HAT_CENTERED, 0, 0}};
    for (const HatCase& c : hats)
    {
        SDL_JoystickSetVirtualHat(m_Handle, 0, c.mask);
        Pump();
        EXPECT_EQ(m_Input->GetJoystickPosition(1, 2), c.x) << int(c.mask);
        EXPECT_EQ(m_Input->GetJoystickPosition(1, 3), c.y) << int(c.mask);
    }
}

TEST_F(JoystickInputTest, UnpluggingMidFrameResetsInputBeforeTheNextFrame)
{
    Button(5, true);
    std::vector<std::string> names;
    GetJoystickNames(names);
    ASSERT_EQ(names.size(), 1u);
    SDL_JoystickClose(m_Handle);
    // Keeps TearDown from closing the handle a second time.
    m_Handle = nullptr;
    SDL_JoystickDetachVirtual(m_DeviceIndex);
    // Routing the removal empties the name list at once, while the held button waits for the next
    // read.
    Pump();
    GetJoystickNames(names);
    EXPECT_TRUE(names.empty());
    // Held until the frame's read resets input.
    EXPECT_TRUE(ButtonKey(1, 5));
    InputReadJoysticks();
    EXPECT_FALSE(ButtonKey(1, 5));
}

TEST(JoystickHats, AxisNumbersStayBelowTwenty)
{
    // A hat takes two axis numbers, starting at plain axes + 2 * hat: 4 + 2 * 1 = 6. Both must
    // stay below 20, so 18 fits (18 and 19), while 19 (19 and 20) and 10 + 2 * 5 = 20 give -1.
    EXPECT_EQ(JoystickHatAxis(4, 0), 4);
    EXPECT_EQ(JoystickHatAxis(4, 1), 6);
    EXPECT_EQ(JoystickHatAxis(18, 0), 18);
    EXPECT_EQ(JoystickHatAxis(19, 0), -1);
    EXPECT_EQ(JoystickHatAxis(10, 5), -1);
}

TEST_F(JoystickInputTest, NamesOfJoysticksAxesAndButtons)
{
    std::vector<std::string> names;
    GetJoystickNames(names);
    ASSERT_EQ(names.size(), 1u);
    // Taken from the list instead of written out, since SDL chooses the virtual pad's name.
    const std::string product = names[0];
    struct Case
    {
        // Joysticks count from 1, with 0 for any of them, while axes count from 0. An axis the pad
        // lacks, or a joystick that is not attached, falls back to a generic name.
        int joystick, axis;
        std::string name;
    };
    // Two plain axes, then the hat's two: four axis numbers in all.
    const Case axes[] = {
        {1, 0, "axis 0 " + product}, {1, 3, "axis 3 " + product}, {1, 4, "joystick 1 axis 4"},
        {0, 3, "joystick axis 3"},   {2, 1, "joystick 2 axis 1"},
    };
    for (const Case& c : axes)
        EXPECT_EQ(GetJoystickAxisName(c.joystick, c.axis), c.name) << c.joystick << " " << c.axis;

    const struct
    {
        int key;
        std::string name;
    } keys[] = {
        {StringToKey("mouse 0"), "Left Mouse"},
        {StringToKey("mouse 1"), "Right Mouse"},
        {StringToKey("mouse 2"), "Middle Mouse"},
        {StringToKey("mouse 3"), "mouse 3"},
        // Any joystick has no device: the key's own name.
        {JoystickButtonToKey(0, 0), "joystick button 0"},
        {JoystickButtonToKey(1, 5), "button 5 " + product},
        {JoystickButtonToKey(1, 19), "button 19 " + product},
        {JoystickButtonToKey(2, 5), "joystick 2 button 5"},
        {StringToKey("a"), "a"},
    };
    for (const auto& c : keys)
        EXPECT_EQ(GetNiceKeyname(c.key), c.name) << c.key;
}
