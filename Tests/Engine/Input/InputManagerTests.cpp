/*
 * Drives InputManager the way a player loop would and checks what its queries return. Raw state
 * goes in through setters for keys, mouse deltas and joystick positions; ProcessInput turns it
 * into axis values, and InputEndFrame then drops the key edges, deltas and typed text. Button and
 * key queries read the recorded key state directly, so they need no ProcessInput first. The later
 * tests cover the stored form: axes are written by hand as bytes, read in both byte orders,
 * written back, cut short, or read from an older version. Many tests reach a default axis by its
 * index, so they depend on the order of the default list.
 */
#include "Runtime/Engine/Input/InputManager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Tests/Player/Support/PlayerTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const float kFrame = 1.0f / 60.0f;

// Each test gets its own manager, which starts with the 18 default axes, so changes to an axis
// don't reach the next test.
class InputManagerTest : public ::testing::Test
{
protected:
    // One frame as the player loop runs it: key events, the update, and the end
    // of the frame (which leaves the axis values for the next frame).
    void Frame(std::initializer_list<std::pair<const char*, bool>> keys = {})
    {
        for (const auto& key : keys)
            m_Input->SetKeyState(StringToKey(key.first), key.second);
        // The update must come before the end of the frame, because InputEndFrame zeroes the mouse
        // and scroll deltas that the mouse axes read.
        m_Input->ProcessInput(kFrame);
        m_Input->InputEndFrame();
    }

    ScopedManager<InputManager> m_Input;
};
}  // namespace

TEST_F(InputManagerTest, TheDefaultAxes)
{
    struct Row
    {
        const char* name;
        int kind;
        const char *positive, *negative, *altPositive, *altNegative;
        float gravity, dead, sensitivity;
        bool snap, invert;
        int axis;
    };
    // Kind 0 reads keys, 1 the mouse and 2 a joystick axis. Names repeat, so rows are matched by
    // position. Other tests rely on these positions: 0 and 1 are the key axes Horizontal and
    // Vertical, 6 is Mouse X, 9 and 10 are the joystick axes Horizontal and Vertical.
    const Row rows[] = {
        {"Horizontal", 0, "right", "left", "d", "a", 3, 0.001f, 3, true, false, 0},
        {"Vertical", 0, "up", "down", "w", "s", 3, 0.001f, 3, true, false, 0},
        {"Fire1", 0, "left ctrl", "", "mouse 0", "", 1000, 0.001f, 1000, false, false, 0},
        {"Fire2", 0, "left alt", "", "mouse 1", "", 1000, 0.001f, 1000, false, false, 0},
        {"Fire3", 0, "left shift", "", "mouse 2", "", 1000, 0.001f, 1000, false, false, 0},
        {"Jump", 0, "space", "", "", "", 1000, 0.001f, 1000, false, false, 0},
        {"Mouse X", 1, "", "", "", "", 0, 0, 0.1f, false, false, 0},
        {"Mouse Y", 1, "", "", "", "", 0, 0, 0.1f, false, false, 1},
        {"Mouse ScrollWheel", 1, "", "", "", "", 0, 0, 0.1f, false, false, 2},
        {"Horizontal", 2, "", "", "", "", 0, 0.19f, 1, false, false, 0},
        {"Vertical", 2, "", "", "", "", 0, 0.19f, 1, false, true, 1},
        {"Fire1", 0, "joystick button 0", "", "", "", 1000, 0.001f, 1000, false, false, 0},
        {"Fire2", 0, "joystick button 1", "", "", "", 1000, 0.001f, 1000, false, false, 0},
        {"Fire3", 0, "joystick button 2", "", "", "", 1000, 0.001f, 1000, false, false, 0},
        {"Jump", 0, "joystick button 3", "", "", "", 1000, 0.001f, 1000, false, false, 0},
        {"Submit", 0, "return", "", "joystick button 0", "", 1000, 0.001f, 1000, false, false, 0},
        {"Submit", 0, "enter", "", "space", "", 1000, 0.001f, 1000, false, false, 0},
        {"Cancel", 0, "escape", "", "joystick button 1", "", 1000, 0.001f, 1000, false, false, 0},
    };
    // A wrong count has to stop the test here, since the loop below indexes both lists up to 17.
    ASSERT_EQ(m_Input->GetAxisCount(), 18);
    for (int i = 0; i < 18; ++i)
    {
        const InputAxis& axis = m_Input->GetAxisAt(i);
        const Row& row = rows[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(axis.GetName(), row.name);
        EXPECT_EQ(axis.m_Kind, row.kind);
        EXPECT_EQ(KeyToString(axis.m_PositiveButton), row.positive);
        EXPECT_EQ(KeyToString(axis.m_NegativeButton), row.negative);
        EXPECT_EQ(KeyToString(axis.m_AltPositiveButton), row.altPositive);
        EXPECT_EQ(KeyToString(axis.m_AltNegativeButton), row.altNegative);
        EXPECT_EQ(axis.m_Gravity, row.gravity);
        EXPECT_EQ(axis.m_Dead, row.dead);
        EXPECT_EQ(axis.m_Sensitivity, row.sensitivity);
        EXPECT_EQ(axis.m_Snap, row.snap);
        EXPECT_EQ(axis.m_Invert, row.invert);
        EXPECT_EQ(axis.m_Axis, row.axis);
        EXPECT_EQ(axis.m_JoyNum, 0);
        EXPECT_TRUE(axis.m_DescriptiveName.empty());
    }
    // Emptying the list first makes the check meaningful: a Reset that did nothing would otherwise
    // still find 18 axes.
    m_Input->ClearAxes();
    m_Input->Reset();
    EXPECT_EQ(m_Input->GetAxisCount(), 18) << "Reset makes the defaults again";
}

TEST_F(InputManagerTest, HoldingRightRisesTwentyFramesAndGravityBringsItBack)
{
    // Each frame moves the key axis by 3 x 1/60 = 0.05; the joystick axis of the
    // same name stays 0, so GetAxis shows the key axis.
    struct Step
    {
        int frames;
        std::initializer_list<std::pair<const char*, bool>> keys;
        float value;
        float raw;
    };
    // Values add up across the steps: 1 frame gives 0.05, 9 more give 10 x 0.05 = 0.5, and 10 more
    // reach 1. After the release, 1 + 19 frames of gravity take 20 x 0.05 away again. The raw
    // value jumps between 0 and 1 with the key, without smoothing.
    const Step steps[] = {
        {1, {{"right", true}}, 0.05f, 1.0f},
        {9, {}, 0.5f, 1.0f},
        {10, {}, 1.0f, 1.0f},
        {5, {}, 1.0f, 1.0f},  // clamped at 1
        {1, {{"right", false}}, 0.95f, 0.0f},
        {19, {}, 0.0f, 0.0f},  // gravity 3 brings it back at the same rate
        {1, {}, 0.0f, 0.0f},   // and never past 0
    };
    for (const Step& step : steps)
    {
        bool first = true;
        for (int i = 0; i < step.frames; ++i)
        {
            // Keys are sent only in the first frame of a step; a key stays held until its release
            // is sent, so the remaining frames need no events.
            Frame(first ? step.keys : std::initializer_list<std::pair<const char*, bool>>());
            first = false;
        }
        EXPECT_NEAR(m_Input->GetAxis("Horizontal"), step.value, 1e-5f);
        EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), step.raw);
    }
}

TEST_F(InputManagerTest, SnapAndOppositeKeys)
{
    // "d" is the alternative positive key and must act just like "right". Sending it again in each
    // frame changes nothing, so eight frames give 8 x 0.05 = 0.4.
    for (int i = 0; i < 8; ++i)
        Frame({{"d", true}});
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), 0.4f, 1e-5f);
    // Both directions: the value stays where it was, raw is 0.
    Frame({{"left", true}});
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), 0.4f, 1e-5f);
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), 0.0f);
    // Only left, while positive: snaps to 0 first, then falls.
    Frame({{"d", false}});
    // The snap uses up this frame: the value ends at exactly 0, and the first -0.05 comes with the
    // next one.
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), -1.0f);
    Frame();
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), -0.05f, 1e-6f);

    // Without snap the opposite key first undoes the value, with gravity helping.
    InputAxis& key = m_Input->GetAxisAt(0);
    key.m_Snap = false;
    key.m_Value = -0.5f;
    // "left" is still held from above. Without this release both directions would be down and the
    // value would stay at -0.5.
    m_Input->SetKeyState(StringToKey("left"), false);
    m_Input->SetKeyState(StringToKey("right"), true);
    // A step of 0.1 s moves the value by 3 x 0.1 for sensitivity and another 3 x 0.1 for gravity,
    // from -0.5 to 0.1.
    m_Input->ProcessInput(0.1f);
    EXPECT_NEAR(key.GetValue(), -0.5f + 0.3f + 0.3f, 1e-6f);
}

TEST_F(InputManagerTest, JoystickDeadZone)
{
    struct Case
    {
        float position;
        float sensitivity;
        float value;
    };
    // The position is multiplied by the sensitivity, the dead zone of 0.19 is taken off, and the
    // rest is divided by 0.81 so that full deflection still gives 1. For 0.595 that is 0.405 /
    // 0.81 = 0.5. For 0.75 at sensitivity 2 it is 1.31 / 0.81, about 1.62, clamped to 1. A
    // position of exactly 0.19 still counts as dead.
    const Case cases[] = {
        {0.1f, 1.0f, 0.0f}, {0.595f, 1.0f, 0.5f}, {-0.595f, 1.0f, -0.5f}, {0.75f, 2.0f, 1.0f},
        {-0.75f, 2.0f, -1.0f}, {0.19f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f},
    };
    // Reading the axis by index keeps the key axis of the same name out of the result.
    InputAxis& joystick = m_Input->GetAxisAt(9);
    for (const Case& c : cases)
    {
        joystick.m_Sensitivity = c.sensitivity;
        m_Input->SetJoystickPosition(1, 0, c.position);
        m_Input->ProcessInput(kFrame);
        EXPECT_NEAR(joystick.GetValue(), c.value, 1e-5f) << c.position << " x " << c.sensitivity;
        EXPECT_EQ(joystick.GetValueRaw(), joystick.GetValue()) << "raw is the value for joystick axes";
    }
}

TEST_F(InputManagerTest, JoysticksMergeByLargestMagnitude)
{
    m_Input->SetJoystickPosition(1, 0, -0.8f);
    m_Input->SetJoystickPosition(2, 0, 0.5f);
    m_Input->SetJoystickPosition(3, 1, 0.3f);
    m_Input->SetJoystickPosition(4, 1, -0.3f);
    m_Input->ProcessInput(kFrame);
    // Joystick 0 is the merged view that axes with m_JoyNum 0 read. It keeps the sign of the
    // winner: -0.8 beats 0.5 because only magnitudes are compared.
    EXPECT_EQ(m_Input->GetJoystickPosition(0, 0), -0.8f);
    EXPECT_EQ(m_Input->GetJoystickPosition(0, 1), 0.3f) << "the lower-numbered joystick keeps a tie";
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), -(0.8f - 0.19f) / 0.81f, 1e-5f);
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), -0.753f, 1e-3f);

    // The keyboard axis at 0.3 and the joystick at -0.5: the larger magnitude.
    m_Input->SetJoystickPosition(1, 0, -0.595f);
    m_Input->SetJoystickPosition(2, 0, 0.0f);
    m_Input->GetAxisAt(0).m_Value = 0.3f;
    // No key is held, so the default gravity of 3 would pull the value from 0.3 to 0.25 during the
    // update.
    m_Input->GetAxisAt(0).m_Gravity = 0.0f;
    m_Input->ProcessInput(kFrame);
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), -0.5f, 1e-5f);
}

TEST_F(InputManagerTest, InvertedVerticalIsTheNegation)
{
    m_Input->SetJoystickPosition(1, 1, 0.595f);
    m_Input->ProcessInput(kFrame);
    const float inverted = m_Input->GetAxis("Vertical");
    const float invertedRaw = m_Input->GetAxisRaw("Vertical");
    // Only the flag changes between the two updates; the joystick position stays, so the results
    // can be compared for exact negation.
    m_Input->GetAxisAt(10).m_Invert = false;
    m_Input->ProcessInput(kFrame);
    EXPECT_NEAR(inverted, -0.5f, 1e-5f);
    EXPECT_EQ(inverted, -m_Input->GetAxis("Vertical"));
    EXPECT_EQ(invertedRaw, -m_Input->GetAxisRaw("Vertical"));

    // The smoothing of an inverted key axis works on the uninverted value.
    InputAxis& key = m_Input->GetAxisAt(1);
    key.m_Invert = true;
    // Two frames must build up 0.1 inside and show -0.1 outside. Smoothing that worked on the
    // negated value would see -0.05 against a positive key in the second frame and snap to 0.
    Frame({{"up", true}});
    Frame();
    EXPECT_NEAR(key.GetValue(), -0.1f, 1e-6f);
    EXPECT_EQ(key.GetValueRaw(), -1.0f);
}

TEST_F(InputManagerTest, MouseAxesFollowTheDeltas)
{
    // Each delta is scaled by the sensitivity of 0.1 and not by the frame time: 4 gives 0.4 and -2
    // gives -0.2. The default wheel axis is number 2 and takes the vertical part, 3, while number
    // 3 takes the horizontal part, 7.
    m_Input->SetMouseDelta(Vector2f(4.0f, -2.0f));
    m_Input->SetMouseScrollDelta(Vector2f(7.0f, 3.0f));
    m_Input->ProcessInput(kFrame);
    EXPECT_NEAR(m_Input->GetAxis("Mouse X"), 0.4f, 1e-6f);
    EXPECT_NEAR(m_Input->GetAxis("Mouse Y"), -0.2f, 1e-6f);
    EXPECT_NEAR(m_Input->GetAxis("Mouse ScrollWheel"), 0.3f, 1e-6f);
    EXPECT_EQ(m_Input->GetAxisRaw("Mouse X"), 0.4f) << "raw is the value for mouse axes";
    InputAxis scrollX("Scroll X");
    scrollX.MakeMouse(3);
    m_Input->AddAxis(scrollX);
    // The deltas are still in place because the frame has not ended, so the axis just added sees
    // the same scroll of 7.
    m_Input->ProcessInput(kFrame);
    EXPECT_NEAR(m_Input->GetAxis("Scroll X"), 0.7f, 1e-6f);
    m_Input->InputEndFrame();
    // With the deltas zeroed by the end of the frame, the axis falls to 0 at once; mouse axes
    // neither accumulate nor decay.
    m_Input->ProcessInput(kFrame);
    EXPECT_EQ(m_Input->GetAxis("Mouse X"), 0.0f);
}

TEST_F(InputManagerTest, AKeyPressedAndReleasedWithinOneFrame)
{
    const int space = StringToKey("space");
    m_Input->SetKeyState(space, true);
    m_Input->SetKeyState(space, false);
    EXPECT_FALSE(m_Input->GetKey(space));
    // A button counts as pressed if its key is held or went down in this frame. Otherwise a tap
    // that starts and ends between two updates would be missed by code that polls GetButton.
    EXPECT_TRUE(m_Input->GetButton("Jump"));
    EXPECT_TRUE(m_Input->GetButtonDown("Jump"));
    EXPECT_TRUE(m_Input->GetButtonUp("Jump"));
    EXPECT_TRUE(m_Input->GetButtonDown("Submit")) << "space is the second Submit's alternative";
    EXPECT_TRUE(m_Input->GetAnyKey());
    EXPECT_TRUE(m_Input->GetAnyKeyThisFrame());
    m_Input->InputEndFrame();
    EXPECT_FALSE(m_Input->GetButton("Jump"));
    EXPECT_FALSE(m_Input->GetButtonUp("Jump"));
    EXPECT_FALSE(m_Input->GetAnyKey());
}

TEST_F(InputManagerTest, KeyStatesRecordEdgesOnce)
{
    const int a = StringToKey("a");
    m_Input->SetKeyState(a, false);
    EXPECT_FALSE(m_Input->GetKeyUp(a)) << "an up for a key that is not held is no event";
    m_Input->SetKeyState(a, true);
    // This drops the edge of the first press, so a down reported below could only come from the
    // repeated call.
    m_Input->InputEndFrame();
    m_Input->SetKeyState(a, true);
    EXPECT_FALSE(m_Input->GetKeyDown(a)) << "a repeated down while held is no second event";
    EXPECT_TRUE(m_Input->GetKey(a));
    EXPECT_TRUE(m_Input->GetAnyKey());
    EXPECT_FALSE(m_Input->GetAnyKeyThisFrame());
    // "a" is the alternative negative key of Horizontal, so negative keys drive a button too.
    EXPECT_TRUE(m_Input->GetButton("Horizontal"));
    EXPECT_FALSE(m_Input->GetButtonDown("Horizontal"));

    // Code 0 never counts, whatever is recorded under it; codes past the table
    // are never recorded.
    m_Input->SetKeyState(0, true);
    EXPECT_FALSE(m_Input->IsKeyHeldOrDown(0));
    // Mouse X has no keys, so its four key fields are 0. If code 0 counted once recorded, each
    // axis with an unused key slot would appear pressed.
    EXPECT_FALSE(m_Input->GetButton("Mouse X"));
    // kKeyCount is the first code past the table; the others lie further out or below 0. Both the
    // write and the queries must ignore them.
    for (int code : {kKeyCount, 600, -1, 1 << 20})
    {
        m_Input->SetKeyState(code, true);
        EXPECT_FALSE(m_Input->GetKey(code));
        EXPECT_FALSE(m_Input->GetKeyDown(code));
    }
    // "a" is still held at this point, so the reset has to clear held keys as well as axis values.
    m_Input->ResetInputAxes();
    EXPECT_FALSE(m_Input->GetAnyKey());
}

TEST_F(InputManagerTest, MouseAndJoystickButtonsDriveButtonsOfEveryKind)
{
    m_Input->SetKeyState(StringToKey("mouse 0"), true);
    EXPECT_TRUE(m_Input->GetButton("Fire1"));
    // A mouse axis holding a key: GetButton looks at axes of every kind,
    // the edge queries only at key axes.
    m_Input->GetAxisAt(6).m_PositiveButton = StringToKey("b");
    m_Input->SetKeyState(StringToKey("b"), true);
    EXPECT_TRUE(m_Input->GetButton("Mouse X"));
    EXPECT_FALSE(m_Input->GetButtonDown("Mouse X"));
    EXPECT_FALSE(m_Input->GetButton("fire1")) << "names are case-sensitive";
    EXPECT_FALSE(m_Input->GetButton("Unknown"));
    EXPECT_EQ(m_Input->GetAxis("Unknown"), 0.0f);
    EXPECT_TRUE(m_Input->HasAxisOrButton("Cancel"));
    EXPECT_FALSE(m_Input->HasAxisOrButton("cancel"));
}

TEST_F(InputManagerTest, ConfigureButtonOffersOnlyButtonsOfOneJoystick)
{
    // -1 is a marker no key uses: when nothing can be offered, the argument must come back
    // unchanged.
    int key = -1;
    EXPECT_FALSE(m_Input->ConfigureButton(key));
    EXPECT_EQ(key, -1);
    m_Input->SetKeyState(StringToKey("joystick button 4"), true);
    EXPECT_FALSE(m_Input->ConfigureButton(key)) << "any-joystick codes are never offered";
    m_Input->SetKeyState(StringToKey("joystick 1 button 4"), true);
    ASSERT_TRUE(m_Input->ConfigureButton(key));
    // This code and the 391 for "joystick 3 button 1" further down both fit 350 + 20 x (joystick -
    // 1) + button: 350 + 0 + 4 and 350 + 40 + 1.
    EXPECT_EQ(key, 354);
    // The joystick button stays held, so two candidates compete. The choice goes by code and not
    // by the time of the press.
    m_Input->SetKeyState(StringToKey("x"), true);
    ASSERT_TRUE(m_Input->ConfigureButton(key));
    EXPECT_EQ(key, StringToKey("x")) << "the lowest code below 330 first";
}

TEST_F(InputManagerTest, EndOfFrameClearsOnlyWhatBelongsToTheFrame)
{
    m_Input->SetKeyState(StringToKey("w"), true);
    m_Input->SetMouseDelta(Vector2f(1.0f, 2.0f));
    m_Input->SetMouseScrollDelta(Vector2f(3.0f, 4.0f));
    m_Input->SetMousePosition(Vector2f(100.0f, 50.0f));
    m_Input->SetJoystickPosition(2, 3, 0.25f);
    m_Input->SetInputString("hi");
    m_Input->InputEndFrame();
    EXPECT_FALSE(m_Input->GetKeyDown(StringToKey("w")));
    EXPECT_TRUE(m_Input->GetKey(StringToKey("w")));
    EXPECT_EQ(m_Input->GetMouseDelta(), Vector2f(0.0f, 0.0f));
    EXPECT_EQ(m_Input->GetMouseScrollDelta(), Vector2f(0.0f, 0.0f));
    EXPECT_EQ(m_Input->GetMousePosition(), Vector2f(100.0f, 50.0f));
    EXPECT_EQ(m_Input->GetJoystickPosition(2, 3), 0.25f);
    EXPECT_EQ(m_Input->GetInputString(), "");

    m_Input->GetAxisAt(0).m_Value = 0.7f;
    // Goes further than the end of a frame: axis values, held keys and joystick positions are
    // cleared too, and only the mouse position is kept.
    m_Input->CheckConsistency();
    EXPECT_EQ(m_Input->GetAxisAt(0).GetValue(), 0.0f);
    EXPECT_FALSE(m_Input->GetKey(StringToKey("w")));
    EXPECT_EQ(m_Input->GetJoystickPosition(2, 3), 0.0f);
    EXPECT_EQ(m_Input->GetMousePosition(), Vector2f(100.0f, 50.0f));
}

TEST_F(InputManagerTest, JoystickTableBounds)
{
    // The table covers joysticks 0 to 11 and axes 0 to 19, and each pair is just outside on one
    // side. With unchecked row-by-row indexing, (1, 20) would land on axis 0 of joystick 2.
    for (const auto& cell : {std::make_pair(-1, 0), std::make_pair(12, 0), std::make_pair(0, -1), std::make_pair(1, 20)})
    {
        m_Input->SetJoystickPosition(cell.first, cell.second, 5.0f);
        EXPECT_EQ(m_Input->GetJoystickPosition(cell.first, cell.second), 0.0f) << cell.first << ", " << cell.second;
    }
    m_Input->SetJoystickPosition(11, 19, 0.5f);
    EXPECT_EQ(m_Input->GetJoystickPosition(11, 19), 0.5f);
    EXPECT_EQ(GetOrientation(), 0);
    EXPECT_EQ(GetAccelerationCount(), 0);
}

TEST(InputAxis, DescriptiveNames)
{
    struct Case
    {
        const char* descriptive;
        const char* negativeDescriptive;
        bool hasNegativeKey;
        const char* positive;
        const char* negative;
    };
    // The negative text falls back to the positive description, or to the axis name, with "(-)"
    // added. The positive text gets "(+)" only when a negative key exists and at least one of the
    // two descriptions is missing; with "Faster" and "Slower" both set, neither needs a mark.
    const Case cases[] = {
        {"", "", false, "Speed", "Speed (-)"},
        {"", "", true, "Speed (+)", "Speed (-)"},
        {"Faster", "", false, "Faster", "Faster (-)"},
        {"Faster", "", true, "Faster (+)", "Faster (-)"},
        {"Faster", "Slower", true, "Faster", "Slower"},
        {"", "Slower", true, "Speed (+)", "Slower"},
    };
    for (const Case& c : cases)
    {
        InputAxis axis("Speed");
        axis.m_DescriptiveName = c.descriptive;
        axis.m_DescriptiveNegativeName = c.negativeDescriptive;
        axis.m_NegativeButton = c.hasNegativeKey ? StringToKey("s") : 0;
        EXPECT_EQ(axis.GetDescriptiveName(false), c.positive);
        EXPECT_EQ(axis.GetDescriptiveName(true), c.negative);
    }
}

TEST_F(InputManagerTest, CompositionFollowsTheTextFieldInAutomaticMode)
{
    struct Case
    {
        int mode;
        bool textField;
        bool enabled;
    };
    // Mode 0 follows the text field, 1 is on even without one, and 2 is off even with one. An
    // unknown mode such as 7 behaves like 2.
    const Case cases[] = {{0, false, false}, {0, true, true}, {1, false, true}, {2, true, false}, {7, true, false}};
    for (const Case& c : cases)
    {
        m_Input->SetIMECompositionMode(c.mode);
        m_Input->SetTextFieldInput(c.textField);
        EXPECT_EQ(m_Input->GetEnableIMEComposition(), c.enabled) << c.mode << " " << c.textField;
    }
    EXPECT_TRUE(m_Input->GetEatKeyPressOnTextFieldFocus());
    EXPECT_TRUE(m_Input->GetSimulateMouseWithTouches());
    EXPECT_FALSE(m_Input->GetShouldQuit());
}

// ---------------------------------------------------------------------------
// Stored form

namespace
{
// Here the negative key comes before the positive one, as in the stored bytes; the default-axis
// table above has them the other way round, so rows can't be copied between the two.
struct StoredAxis
{
    const char* name;
    const char *negative, *positive, *altNegative, *altPositive;
    float gravity, dead, sensitivity;
    bool snap, invert;
    int kind, axis, joystick;
};

// The order of these calls is the stored layout itself. Keys are stored as names and not as codes,
// and one field moved or left out shifts all that follow.
void AppendAxis(StoredFields& stored, const StoredAxis& axis)
{
    stored.Str(axis.name).Str("").Str("");
    stored.Str(axis.negative).Str(axis.positive).Str(axis.altNegative).Str(axis.altPositive);
    // The two bools take two bytes, so the padding after them is part of the format and must be
    // there before the integers.
    stored.F32(axis.gravity).F32(axis.dead).F32(axis.sensitivity).Bool(axis.snap).Bool(axis.invert).Align();
    stored.I32(axis.kind).I32(axis.axis).I32(axis.joystick);
}

// One key axis and one joystick axis, with numbers that differ from the defaults, so a field that
// was skipped or swapped during reading shows up.
const StoredAxis kStoredAxes[] = {
    {"Steer", "left", "right", "", "joystick 3 button 1", 2.5f, 0.01f, 4.0f, true, false, 0, 0, 0},
    {"Pedal", "", "", "", "", 0.0f, 0.2f, 1.5f, false, true, 2, 5, 3},
};

std::vector<uint8_t> HandWrittenInputManager(bool bigEndian)
{
    StoredFields stored(bigEndian);
    // The element count comes first and must match the number of entries in kStoredAxes.
    stored.I32(2);
    for (const StoredAxis& axis : kStoredAxes)
        AppendAxis(stored, axis);
    return stored.Bytes();
}

// The parameter is true for big-endian data. The instantiation below supplies both values, so each
// test of this suite runs twice.
class InputManagerStoredForm : public BothByteOrders
{
};
}  // namespace

TEST_P(InputManagerStoredForm, HandWrittenAxesReadByKeyNameAndWriteBackTheSameBytes)
{
    const bool bigEndian = GetParam();
    const std::vector<uint8_t> bytes = HandWrittenInputManager(bigEndian);
    ScopedManager<InputManager> input;
    StreamedReadOutcome outcome = ReadStored(*input, bytes, bigEndian);
    ASSERT_FALSE(outcome.outOfBounds);
    // Reading too little would leave bytes over without any bounds error, so the consumed size is
    // checked separately.
    EXPECT_EQ(outcome.consumed, bytes.size());
    ASSERT_EQ(input->GetAxisCount(), 2) << "the stored list replaces the defaults";
    const InputAxis& steer = input->GetAxisAt(0);
    EXPECT_EQ(steer.GetName(), "Steer");
    EXPECT_EQ(steer.m_NegativeButton, StringToKey("left"));
    EXPECT_EQ(steer.m_PositiveButton, StringToKey("right"));
    EXPECT_EQ(steer.m_AltNegativeButton, 0);
    EXPECT_EQ(steer.m_AltPositiveButton, 391);
    EXPECT_EQ(steer.m_Gravity, 2.5f);
    EXPECT_TRUE(steer.m_Snap);
    const InputAxis& pedal = input->GetAxisAt(1);
    EXPECT_EQ(pedal.m_Kind, InputAxis::kKindJoystickAxis);
    EXPECT_EQ(pedal.m_Axis, 5);
    EXPECT_EQ(pedal.m_JoyNum, 3);
    EXPECT_TRUE(pedal.m_Invert);
    EXPECT_EQ(pedal.m_Dead, 0.2f);

    input->SetJoystickPosition(3, 5, 0.6f);
    input->ProcessInput(kFrame);
    // The stored sensitivity is applied before the dead zone: 0.6 x 1.5 = 0.9, then 0.7 / 0.8 =
    // 0.875, negated because the axis is inverted.
    EXPECT_NEAR(input->GetAxis("Pedal"), -(0.9f - 0.2f) / 0.8f, 1e-5f) << "the name hash was read with the name";
    // The update above changed the axis value, yet the bytes still match: the current value is not
    // part of the stored form.
    EXPECT_EQ(WriteStored(*input, bigEndian), bytes);
}

INSTANTIATE_TEST_SUITE_P(Player, InputManagerStoredForm, ::testing::Bool(), ByteOrderName);

TEST(InputManagerStored, UnknownKeyNamesReadAsNoKeyWithAWarning)
{
    StoredFields stored(false);
    stored.I32(1);
    // Key names are case-sensitive, so "Space" is not "space". The valid "left shift" between the
    // bad names shows that one unknown name doesn't spoil the others.
    AppendAxis(stored, {"Odd", "Space", "", "left shift", "mouse 9", 1.0f, 0.1f, 1.0f, false, false, 0, 0, 0});
    ScopedManager<InputManager> input;
    LogCapture log;
    ReadStored(*input, stored.Bytes(), false);
    ASSERT_EQ(input->GetAxisCount(), 1);
    const InputAxis& odd = input->GetAxisAt(0);
    EXPECT_EQ(odd.m_NegativeButton, 0);
    EXPECT_EQ(odd.m_PositiveButton, 0);
    EXPECT_EQ(odd.m_AltNegativeButton, StringToKey("left shift"));
    EXPECT_EQ(odd.m_AltPositiveButton, 0);
    int warnings = 0;
    for (const CapturedLog& entry : log.Entries())
        warnings += entry.type == LogType_Warning ? 1 : 0;
    EXPECT_EQ(warnings, 2) << "\"Space\" and \"mouse 9\"; empty names are no key without a word";
    EXPECT_TRUE(log.Contains("\"Space\""));
}

TEST(InputManagerStored, KeyCodesOutsideTheTableAreWrittenAsNoKey)
{
    ScopedManager<InputManager> input;
    input->ClearAxes();
    InputAxis axis("Wide");
    // Neither 600 nor -5 has a name in the key table, and only names are stored, so both come back
    // as 0. The valid f3 next to them must survive the round trip.
    axis.m_PositiveButton = 600;
    axis.m_NegativeButton = -5;
    axis.m_AltPositiveButton = StringToKey("f3");
    input->AddAxis(axis);
    ScopedManager<InputManager> read;
    ReadStored(*read, WriteStored(*input, false), false);
    ASSERT_EQ(read->GetAxisCount(), 1);
    EXPECT_EQ(read->GetAxisAt(0).m_PositiveButton, 0);
    EXPECT_EQ(read->GetAxisAt(0).m_NegativeButton, 0);
    EXPECT_EQ(read->GetAxisAt(0).m_AltPositiveButton, StringToKey("f3"));
}

TEST(InputManagerStored, TruncatedDataKeepsTheDefaultAxes)
{
    std::vector<uint8_t> bytes = HandWrittenInputManager(true);
    // The data ends with three 4-byte integers, so cutting 5 bytes removes the joystick number and
    // part of the axis number of the second axis. The first axis is complete but is not taken over
    // either: a failed read leaves all 18 defaults in place.
    bytes.resize(bytes.size() - 5);
    ScopedManager<InputManager> input;
    LogCapture log;
    EXPECT_TRUE(ReadStored(*input, bytes, true).outOfBounds);
    EXPECT_EQ(input->GetAxisCount(), 18);
    EXPECT_EQ(input->GetAxisAt(0).GetName(), "Horizontal");
}

namespace
{
// The axis list under a chosen manager version.
template<int kVersion>
struct InputManagerLayout
{
    std::vector<InputAxis> axes;
    // Stands in for the manager when older data is written: it gives the chosen version and then
    // the list, under the same "m_Axes" name that the manager's type tree uses.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kVersion);
        transfer.Transfer(axes, "m_Axes");
    }
};

}  // namespace

TEST_P(InputManagerStoredForm, VersionOneGetsTheGUIAxesAppended)
{
    InputAxis boost("Boost");
    boost.MakeButton(StringToKey("b"), 0);
    InputManagerLayout<1> versionOne;
    versionOne.axes = {boost};
    ScopedManager<InputManager> old;
    // Version 1 data gets the two Submit axes and Cancel added behind the stored ones, so one
    // stored axis becomes 1 + 3 = 4 and keeps index 0.
    ReadOlderLayout(*old, versionOne, "InputManager", GetParam());
    ASSERT_EQ(old->GetAxisCount(), 4);
    EXPECT_EQ(old->GetAxisAt(0).GetName(), "Boost");
    EXPECT_EQ(old->GetAxisAt(0).m_PositiveButton, StringToKey("b"));
    EXPECT_EQ(old->GetAxisAt(1).GetName(), "Submit");
    EXPECT_EQ(old->GetAxisAt(2).GetName(), "Submit");
    EXPECT_EQ(old->GetAxisAt(3).GetName(), "Cancel");

    // The same single axis under version 2 must stay alone. Appending here as well would add the
    // three axes again each time a project without them is loaded.
    InputManagerLayout<2> versionTwo;
    versionTwo.axes = {boost};
    ScopedManager<InputManager> current;
    ReadOlderLayout(*current, versionTwo, "InputManager", GetParam());
    ASSERT_EQ(current->GetAxisCount(), 1) << "version 2 is taken as stored";
}

TEST(InputManagerTypeTree, FlagsOfTheStoredFields)
{
    ScopedManager<InputManager> input;
    // Only the FindTypeTreeNode calls are given this tree to work with, so the root version at the
    // end can be read only after them.
    TypeTree tree(kMemTypeTree);
    struct Case
    {
        const char* path;
        bool flagged;
    };
    const Case cases[] = {
        {"m_Axes", true},
        {"m_Axes.Array.data.positiveButton", true},
        {"m_Axes.Array.data.altNegativeButton", true},
        {"m_Axes.Array.data.sensitivity", true},
        {"m_Axes.Array.data.type", true},
    };
    for (const Case& c : cases)
    {
        const TypeTreeNode* node = FindTypeTreeNode(*input, c.path, tree);
        ASSERT_NE(node, nullptr) << c.path;
        EXPECT_EQ((node->m_MetaFlag & 0x800u) != 0, c.flagged) << c.path;
    }
    const TypeTreeNode* axis = FindTypeTreeNode(*input, "m_Axes.Array.data", tree);
    ASSERT_NE(axis, nullptr);
    // The axis and the manager carry separate versions. The manager's 2 is what decides whether
    // the extra axes are appended on reading, so changing it affects how stored lists are treated.
    EXPECT_EQ(axis->m_Version, 3);
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 2);
}
