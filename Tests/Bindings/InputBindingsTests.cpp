// Input as scripts see it in batch mode: the input manager's state written the
// way the window layer writes it, read back through the engine assembly; the
// device services of a handheld answer "no device".
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The test bodies further down pass numbers to probes through this helper, because CallProbe is
// given its arguments as managed objects.
MonoObject* InputBoxedInt(int value)
{
    // Boxing copies the integer out of the address it is given, so pointing at the by-value
    // parameter is fine: the box does not depend on it after the return.
    return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value);
}

MonoObject* InputText(const char* text)
{
    // A managed string is itself a managed object, so the cast changes only the static type. The
    // text is read as UTF-8.
    return reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text));
}
}  // namespace

// The input manager is shared by all these tests, so whatever a test writes stays until something
// puts it back. The fixture clears keys, axes and text; a test that changes other settings
// restores them itself.
class InputBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }

    void SetUp() override
    {
        InputManager& input = GetInputManager();
        // Axes are reset and a frame is closed first, so a key edge recorded before this test
        // cannot show up as its own down or up.
        input.ResetInputAxes();
        input.InputEndFrame();
    }

    void TearDown() override
    {
        InputManager& input = GetInputManager();
        // Keys are released before the frame ends, because releasing a held key records an up that
        // the frame end then drops. In the other order those ups would outlive the test. The loop
        // starts at 1 because code 0 is no key.
        for (int key = 1; key < kKeyCount; ++key)
            input.SetKeyState(key, false);
        input.InputEndFrame();
        input.ResetInputAxes();
        input.SetInputString("");
        input.SetCompositionString("");
    }
};

TEST_F(InputBindings, KeyCodesOutsideTheTableRaiseAndCodeZeroIsNoKey)
{
    // The three answers are held, down and up. Code 569 is the last one accepted and 570 the first
    // refused. Code 0 lies inside the range and simply reads as not pressed.
    const struct
    {
        int code;
        const char* answer;
    } cases[] = {
        {0, "False,False,False"},
        {1, "False,False,False"},
        {569, "False,False,False"},
        {570, "ArgumentException:Invalid KeyCode enum."},
        {-1, "ArgumentException:Invalid KeyCode enum."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.answer, CallProbe("InputKeys", InputBoxedInt(c.code))) << c.code;
}

TEST_F(InputBindings, AKeyPressedAndReleasedWithinAFrameIsHeldDownAndUp)
{
    InputManager& input = GetInputManager();
    input.SetKeyState(kKeySpace, true);
    // The release does not cancel the press within the same frame: held stays true until
    // InputEndFrame, so a quick tap between two frames is still seen by a script that only asks
    // whether the key is held.
    input.SetKeyState(kKeySpace, false);
    EXPECT_EQ("True,True,True", CallProbe("InputKeys", InputBoxedInt(kKeySpace)));
    EXPECT_EQ("True|True|True", CallProbe("InputNamedKeys", InputText("space")));
    input.InputEndFrame();
    EXPECT_EQ("False,False,False", CallProbe("InputKeys", InputBoxedInt(kKeySpace)));

    // Held over a frame boundary: held, no longer down.
    input.SetKeyState('a', true);
    // Letter keys use their lower-case character code, so 'a' can be passed as the key code
    // directly.
    EXPECT_EQ("True,True,False", CallProbe("InputKeys", InputBoxedInt('a')));
    input.InputEndFrame();
    EXPECT_EQ("True,False,False", CallProbe("InputKeys", InputBoxedInt('a')));
    EXPECT_EQ("True|False|False", CallProbe("InputNamedKeys", InputText("a")));
}

TEST_F(InputBindings, UnknownKeyNamesRaiseWithTheName)
{
    // The named probe asks held, down and up separately and each question raises on its own, which
    // is why the message is expected three times, joined by bars.
    const char* unknown = "ArgumentException:Input Key named: no such key is unknown";
    EXPECT_EQ(std::string(unknown) + "|" + unknown + "|" + unknown, CallProbe("InputNamedKeys", InputText("no such key")));
    // Names match exactly: the table's names are lower case.
    EXPECT_NE(std::string::npos, CallProbe("InputNamedKeys", InputText("Space")).find("Input Key named: Space is unknown"));
    // An empty name is not taken as "no key": it raises too, with nothing between the two spaces
    // of the message.
    EXPECT_NE(std::string::npos, CallProbe("InputNamedKeys", InputText("")).find("Input Key named:  is unknown"));
}

TEST_F(InputBindings, MouseButtonsAreKeyCodesFrom323AndOnlySevenExist)
{
    InputManager& input = GetInputManager();
    input.SetKeyState(kKeyMouse0, true);
    // Button n reads key code kKeyMouse0 + n, so this presses button 6, the last one.
    input.SetKeyState(kKeyMouse0 + 6, true);
    // Button 7 would be code 330, which is still inside the key table, so its refusal comes from a
    // range check on the button index itself.
    const struct
    {
        int button;
        const char* answer;
    } cases[] = {
        {0, "True,True,False"},
        {1, "False,False,False"},
        {6, "True,True,False"},
        {7, "ArgumentException:Invalid mouse button index."},
        {-1, "ArgumentException:Invalid mouse button index."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.answer, CallProbe("InputMouseButtons", InputBoxedInt(c.button))) << c.button;
    EXPECT_EQ("True,True,False", CallProbe("InputKeys", InputBoxedInt(kKeyMouse0)));
}

TEST_F(InputBindings, AxesAndButtonsByNameReadTheManagersAxes)
{
    InputManager& input = GetInputManager();
    input.SetKeyState(kKeyRight, true);
    // A single short step moves the smoothed axis part of the way, which lets the checks below
    // tell it from the raw value.
    input.ProcessInput(0.05f);
    std::string horizontal = CallProbe("InputAxes", InputText("Horizontal"));
    // The raw value snaps to the key; the smoothed one is the manager's, on its way to 1.
    size_t comma = horizontal.find(',');
    // Without a comma the substr call below would throw, so the test stops here and prints the
    // whole answer.
    ASSERT_NE(std::string::npos, comma) << horizontal;
    float smoothed = std::stof(horizontal.substr(0, comma));
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), smoothed);
    EXPECT_GT(smoothed, 0.0f);
    EXPECT_LT(smoothed, 1.0f);
    EXPECT_EQ(",1,True,True,False", horizontal.substr(comma)) << horizontal;
    // Unlike an unknown key name, an unknown axis name raises nothing and reads as zero and not
    // pressed.
    EXPECT_EQ("0,0,False,False,False", CallProbe("InputAxes", InputText("No Such Axis")));
    input.InputEndFrame();
    input.SetKeyState(kKeyRight, false);
    std::string released = CallProbe("InputAxes", InputText("Horizontal"));
    // The nested find skips to the second comma, so only held, down and up are compared. The axis
    // values are left out because ProcessInput has not run since the release.
    EXPECT_EQ(",False,False,True", released.substr(released.find(",", released.find(",") + 1))) << released;
    EXPECT_EQ("0,0", CallProbe("InputResets"));
}

TEST_F(InputBindings, MouseTextAndCompositionStateRoundTrip)
{
    InputManager& input = GetInputManager();
    input.SetMousePosition(Vector2f(12.5f, 40.0f));
    input.SetMouseScrollDelta(Vector2f(0.0f, -3.0f));
    // The two escaped bytes are one character in UTF-8; getting the same bytes back shows the text
    // survives the trip through managed strings.
    input.SetInputString("h\xC3\xA9");
    input.SetCompositionString("ka");
    input.SetKeyState('q', true);
    // The probe changes these three settings and TearDown does not restore them, so they are saved
    // before the call and written back at the end.
    bool eat = input.GetEatKeyPressOnTextFieldFocus();
    int mode = input.GetIMECompositionMode();
    bool simulate = input.GetSimulateMouseWithTouches();
    EXPECT_EQ("12.5,40,0,0,-3,h\xC3\xA9,ka,True,True,False,True|On,3.5,-2,False,True,False,False|0,Unknown", CallProbe("InputState"));
    EXPECT_EQ(InputManager::kIMECompositionOn, input.GetIMECompositionMode());
    EXPECT_TRUE(input.GetSimulateMouseWithTouches());
    input.SetEatKeyPressOnTextFieldFocus(eat);
    input.SetIMECompositionMode(mode);
    input.SetSimulateMouseWithTouches(simulate);
    input.SetMousePosition(Vector2f(0.0f, 0.0f));
    input.SetMouseScrollDelta(Vector2f(0.0f, 0.0f));
}

TEST_F(InputBindings, TheDesktopHasNoTouchesSensorsOrLocation)
{
    // The capture must exist before the probe runs, or the location hint would be missed.
    LogCapture capture;
    // Counts and readings come back as zeros, while asking for a touch or sensor event by index
    // raises, since no index is valid in an empty list.
    EXPECT_EQ("0,0,ArgumentException:Index out of bounds.,ArgumentException:Index out of bounds.|"
              "0,0,ArgumentException:Index out of bounds.,0|"
              "False,False,0,0 0 0 1,0|"
              "True,Stopped,0,0|"
              "False,0,0,0",
              CallProbe("InputDevices"));
    EXPECT_NE(std::string::npos,
              capture.Console().find("Location service updates are not enabled. Check LocationService.status before querying last location.\n"));
    EXPECT_TRUE(capture.Errors().empty()) << "the location hint is a console line, not an error";
}
