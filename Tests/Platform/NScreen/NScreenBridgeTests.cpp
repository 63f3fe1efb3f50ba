// The remote-screen bridge against a segment the test owns as a host would:
// the frame written at the screen's size with opaque alpha, the size request
// that writes no frame, keys, the mouse and its GUI events, the reset, and
// hostile host values held to what the player can take.
#include "Platform/Linux/NScreen/NScreenBridge.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <cstring>
#include <vector>

#include "Runtime/Engine/Input/GUIEventManager.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Input/KeyNames.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/HeadlessScreenManager.h"
#include "Runtime/Engine/SystemInfo/CPUInfo.h"
#include "Runtime/Objects/GameManager.h"
#include "Tests/Platform/Player/PlayerProcessSupport.h"
#include "Tests/Player/Support/PlayerTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// A display of 1280 x 1024 without a window.
class BridgeTestScreen : public HeadlessScreenManager
{
public:
    Resolution GetSystemResolution() const override
    {
        Resolution display;
        display.width = 1280;
        display.height = 1024;
        return display;
    }
};

// A back buffer whose pixel (x, y) is (x, y, x ^ y, 7): the alpha of 7 must
// not reach the host.
class BridgeTestDevice : public PlayerGfxDevice
{
public:
    bool IsValidState() override { return m_Valid; }
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba) override
    {
        ++m_Captures;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                uint8_t* pixel = rgba + (size_t(y) * width + x) * 4;
                pixel[0] = uint8_t(left + x);
                pixel[1] = uint8_t(bottom + y);
                pixel[2] = uint8_t((left + x) ^ (bottom + y));
                pixel[3] = 7;
            }
        return true;
    }
    bool m_Valid = true;
    int m_Captures = 0;
};

class NScreenBridgeTest : public ::testing::Test
{
protected:
    NScreenBridgeTest() : m_Host(NScreenSegmentName(m_Id), kNScreenFrameBytes, true)
    {
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Input.Get());
        GetGUIEventManager().ClearEvents();
    }
    ~NScreenBridgeTest() override
    {
        GetGUIEventManager().ClearEvents();
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
    }
    void SetUp() override
    {
        ASSERT_TRUE(m_Host.Init());
        m_Header = m_Host.Header();
        m_Header->mouseButtonState = NScreenHeader::kButtonNothing;
        m_Screen.SetResolutionImmediate(320, 240, false, 0);
        Request(320, 240);
        ASSERT_TRUE(m_Bridge->InitClient(m_Id));
    }

    static int NextId()
    {
        static int s_Next = 0;
        return 100000 + (getpid() % 100000) * 10 + (s_Next++ % 10);
    }
    void Request(int width, int height)
    {
        m_Header->requestedWidth = width;
        m_Header->requestedHeight = height;
    }
    // One frame's exchange, then the input manager's end of frame is left to the test.
    void Exchange() { ASSERT_TRUE(m_Bridge->UpdateClient(m_Screen, *m_Input, &m_Device)); }
    void Keys(std::initializer_list<std::pair<int, int>> events)
    {
        int count = 0;
        for (const auto& event : events)
        {
            m_Header->keyCodes[count] = event.first;
            m_Header->keyEventTypes[count] = event.second;
            ++count;
        }
        m_Header->keyEventCount = count;
    }
    std::vector<InputEvent> TakeGUIEvents()
    {
        std::vector<InputEvent> events;
        InputEvent event;
        while (GetGUIEventManager().PopEvent(event))
            events.push_back(event);
        return events;
    }

    int m_Id = NextId();
    NScreenSharedMem m_Host;
    NScreenHeader* m_Header = nullptr;
    ScopedManager<InputManager> m_Input;
    ScopedManager<NScreenBridge> m_Bridge;
    BridgeTestScreen m_Screen;
    BridgeTestDevice m_Device;
};
}  // namespace

// The frame at the screen's size, opaque, and nothing written past it.
TEST_F(NScreenBridgeTest, TheFrameIsTheScreenWithOpaqueAlpha)
{
    memset(m_Host.Frame(), 0xAB, m_Host.FrameBytes());
    Exchange();
    ASSERT_EQ(m_Device.m_Captures, 1);
    const uint8_t* frame = m_Host.Frame();
    for (int y : {0, 100, 239})
        for (int x : {0, 17, 319})
        {
            const uint8_t* pixel = frame + (size_t(y) * 320 + x) * 4;
            EXPECT_EQ(pixel[0], uint8_t(x));
            EXPECT_EQ(pixel[1], uint8_t(y));
            EXPECT_EQ(pixel[2], uint8_t(x ^ y));
            EXPECT_EQ(pixel[3], 255) << x << "," << y;
        }
    EXPECT_EQ(frame[320 * 240 * 4], 0xAB);
    // A device that cannot read back leaves the frame as it was.
    m_Device.m_Valid = false;
    Exchange();
    EXPECT_EQ(m_Device.m_Captures, 1);
}

// A new size is applied at once and writes no frame; the next exchange
// writes one of the new size. A screen larger than the frame area is not
// captured.
TEST_F(NScreenBridgeTest, ASizeRequestSwitchesAndWritesTheNextFrame)
{
    m_Screen.SetResolutionImmediate(1024, 768, false, 0);
    Request(800, 600);
    Exchange();
    EXPECT_EQ(m_Screen.GetWidth(), 800);
    EXPECT_EQ(m_Screen.GetHeight(), 600);
    EXPECT_EQ(m_Device.m_Captures, 0);
    Exchange();
    EXPECT_EQ(m_Device.m_Captures, 1);
    EXPECT_EQ(m_Host.Frame()[(size_t(599) * 800 + 799) * 4 + 3], 255);

    Request(1280, 1024);
    Exchange();
    Exchange();
    EXPECT_EQ(m_Screen.GetWidth(), 1280);
    EXPECT_EQ(m_Device.m_Captures, 1) << "1280 x 1024 does not fit the frame area";
}

// Every pixel's alpha becomes 255 and nothing else changes, whatever the
// count (the vector steps and the pixels after the last whole step), on the
// AVX2 path where the processor has it and on the SSE2 path.
TEST(NScreenBridge, ForcingOpaqueAlphaTouchesOnlyTheAlpha)
{
    const bool hasAVX2 = CPUInfo::m_IsAVX2Supported;
    struct RestoreDetection
    {
        bool avx2;
        ~RestoreDetection() { CPUInfo::m_IsAVX2Supported = avx2; }
    } restore{hasAVX2};
    std::vector<bool> paths = {false};
    if (hasAVX2)
        paths.push_back(true);
    for (bool avx2 : paths)
    for (size_t pixels : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(7), size_t(8), size_t(9), size_t(33), size_t(1280 * 3 + 5)})
    {
        CPUInfo::m_IsAVX2Supported = avx2;
        // One pixel more than the count, which must stay as it is.
        std::vector<uint8_t> rgba((pixels + 1) * 4);
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = static_cast<uint8_t>(i * 37 + (i % 7 == 3 ? 255 : 0));
        const std::vector<uint8_t> before = rgba;
        ForceOpaqueAlpha(rgba.data(), pixels);
        for (size_t i = 0; i < pixels * 4; ++i)
            ASSERT_EQ(rgba[i], i % 4 == 3 ? 255 : before[i]) << pixels << " pixels, byte " << i;
        for (size_t i = pixels * 4; i < rgba.size(); ++i)
            ASSERT_EQ(rgba[i], before[i]) << pixels << " pixels: the byte after them changed";
    }
}

// Sizes, counts, buttons, key codes and positions a faulty host writes are
// held to what the player can take.
TEST_F(NScreenBridgeTest, HostileSizesAreHeldToTheDisplay)
{
    struct Case
    {
        int requestedWidth, requestedHeight, width, height;
    };
    const Case cases[] = {
        {100000, 100000, 1280, 1024},
        {-3, 0, 1, 1},
        {INT32_MAX, 600, 1280, 600},
        {640, INT32_MIN, 640, 1},
    };
    for (const Case& c : cases)
    {
        Request(c.requestedWidth, c.requestedHeight);
        Exchange();
        EXPECT_EQ(m_Screen.GetWidth(), c.width) << c.requestedWidth;
        EXPECT_EQ(m_Screen.GetHeight(), c.height) << c.requestedHeight;
    }
}

TEST_F(NScreenBridgeTest, HostileInputValuesAreSkipped)
{
    // A count of 1,000 reads the 32 events of the layout and not the words
    // after them, here every one a key-down of key 4.
    uint32_t* frameWords = reinterpret_cast<uint32_t*>(m_Host.Frame());
    for (size_t i = 0; i < 4096; ++i)
        frameWords[i] = 4;
    for (int i = 0; i < NScreenHeader::kMaxKeyEvents; ++i)
    {
        m_Header->keyCodes[i] = 'a' + (i % 26);
        m_Header->keyEventTypes[i] = NScreenHeader::kKeyDown;
    }
    m_Header->keyEventCount = 1000;
    // Key codes outside the key set, and the types the player does not know.
    m_Header->keyCodes[3] = 9999;
    m_Header->keyCodes[4] = -5;
    m_Header->keyCodes[5] = kKeyCount;
    m_Header->keyCodes[6] = '0';
    m_Header->keyEventTypes[6] = 77;
    // A mouse button beyond the seven mouse keys: 323 + 99 would be a joystick button.
    m_Header->mouseButton = 99;
    m_Header->mouseButtonState = NScreenHeader::kButtonPressed;
    m_Header->mouseX = 1000000000;
    m_Header->mouseY = -1000000000;
    Exchange();

    EXPECT_FALSE(m_Input->GetKey(4));
    EXPECT_TRUE(m_Input->GetKey('a'));
    EXPECT_TRUE(m_Input->GetKey('h')) << "the 8th event";
    EXPECT_FALSE(m_Input->GetKey('0')) << "a type of 77 is skipped";
    EXPECT_FALSE(m_Input->GetKey(kKeyMouse0 + 99));
    for (int key = kKeyJoystickButton0; key < kKeyCount; ++key)
        ASSERT_FALSE(m_Input->GetKey(key)) << key;
    EXPECT_EQ(m_Header->keyEventCount, 0);
    EXPECT_FLOAT_EQ(m_Input->GetMousePosition().x, 320.0f);
    EXPECT_FLOAT_EQ(m_Input->GetMousePosition().y, 0.0f);
}

// Two events of one key in one exchange: down this frame, up this frame, not held.
TEST_F(NScreenBridgeTest, KeyDownAndUpInOneExchange)
{
    Keys({{'a', NScreenHeader::kKeyDown}, {'a', NScreenHeader::kKeyUp}});
    Exchange();
    EXPECT_FALSE(m_Input->GetKey('a'));
    EXPECT_TRUE(m_Input->GetKeyDown('a'));
    EXPECT_TRUE(m_Input->GetKeyUp('a'));
    EXPECT_EQ(m_Header->keyEventCount, 0);
}

// Moving queues a move; moving with the left button held since the last
// exchange a drag; releasing a mouse up, then one at the largest float.
TEST_F(NScreenBridgeTest, TheMouseMakesGUIEvents)
{
    m_Header->mouseX = 10;
    m_Header->mouseY = 40;
    Exchange();
    std::vector<InputEvent> events = TakeGUIEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, InputEvent::kMouseMove);
    // Top-left origin for the GUI: 240 - 40.
    EXPECT_FLOAT_EQ(events[0].mousePosition.x, 10.0f);
    EXPECT_FLOAT_EQ(events[0].mousePosition.y, 200.0f);
    EXPECT_FLOAT_EQ(events[0].delta.x, 10.0f);

    m_Input->InputEndFrame();
    m_Header->mouseButton = 0;
    m_Header->mouseButtonState = NScreenHeader::kButtonPressed;
    Exchange();
    events = TakeGUIEvents();
    ASSERT_EQ(events.size(), 1u) << "no movement: only the press";
    EXPECT_EQ(events[0].type, InputEvent::kMouseDown);
    EXPECT_EQ(events[0].button, 0);
    EXPECT_TRUE(m_Input->GetKey(kKeyMouse0));

    m_Input->InputEndFrame();
    m_Header->mouseX = 30;
    Exchange();
    events = TakeGUIEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, InputEvent::kMouseDrag);
    EXPECT_FLOAT_EQ(events[0].delta.x, 20.0f);

    m_Input->InputEndFrame();
    m_Header->mouseButtonState = NScreenHeader::kButtonReleased;
    Exchange();
    events = TakeGUIEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, InputEvent::kMouseUp);
    EXPECT_FLOAT_EQ(events[0].mousePosition.x, 30.0f);
    EXPECT_EQ(events[1].type, InputEvent::kMouseUp);
    EXPECT_EQ(events[1].mousePosition.x, FLT_MAX);
    EXPECT_EQ(events[1].mousePosition.y, FLT_MAX);
    EXPECT_FALSE(m_Input->GetKey(kKeyMouse0));
}

// A reset clears the input state and the request; the game's own axes stay.
TEST_F(NScreenBridgeTest, AResetClearsTheInputButKeepsTheAxes)
{
    InputAxis custom("Custom");
    custom.MakeButton(StringToKey("q"), 0);
    m_Input->AddAxis(custom);
    const int axes = m_Input->GetAxisCount();
    Keys({{'b', NScreenHeader::kKeyDown}});
    m_Header->mouseButton = 1;
    m_Header->mouseButtonState = NScreenHeader::kButtonPressed;
    Exchange();
    ASSERT_TRUE(m_Input->GetKey('b'));
    m_Input->InputEndFrame();

    m_Header->resetRequest = 1;
    m_Header->mouseButtonState = NScreenHeader::kButtonNothing;
    Exchange();
    EXPECT_FALSE(m_Input->GetKey('b'));
    EXPECT_FALSE(m_Input->GetKey(kKeyMouse0 + 1));
    EXPECT_EQ(m_Header->resetRequest, 0);
    EXPECT_EQ(m_Header->mouseButtonState, NScreenHeader::kButtonNothing);
    EXPECT_EQ(m_Header->keyEventCount, 0);
    EXPECT_EQ(m_Input->GetAxisCount(), axes);
    EXPECT_TRUE(m_Input->HasAxisOrButton("Custom"));
}

// A host that died holding the mutex leaves it usable.
TEST_F(NScreenBridgeTest, AHostThatDiedHoldingTheMutexDoesNotStopTheExchange)
{
    const pid_t child = fork();
    if (child == 0)
    {
        NScreenSharedMem attached(m_Host.Name(), kNScreenFrameBytes, false);
        _exit(attached.Init() && attached.Lock(1000) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Keys({{'c', NScreenHeader::kKeyDown}});
    Exchange();
    EXPECT_TRUE(m_Input->GetKey('c'));
}

// Without the host's segment, or with one too small for the layout, the
// bridge reports it and stays inactive: nothing is mapped that a first
// access could fault on.
TEST(NScreenBridge, NoSegmentOrASmallOneLeavesTheBridgeInactive)
{
    ScopedManager<NScreenBridge> bridge;
    LogCapture log;
    EXPECT_FALSE(bridge->InitClient(999991));
    EXPECT_FALSE(bridge->IsActive());
    EXPECT_NE(log.Console().find("NScreenSharedMem: Unable to open shared memory: -1, errno: No such file or directory"), std::string::npos)
        << log.Console();
    // The player creates nothing.
    EXPECT_LT(shm_open(NScreenSegmentName(999991).c_str(), O_RDONLY, 0), 0);

    const std::string name = NScreenSegmentName(999992);
    shm_unlink(name.c_str());
    const int descriptor = shm_open(name.c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(ftruncate(descriptor, 100), 0);
    EXPECT_FALSE(bridge->InitClient(999992));
    EXPECT_FALSE(bridge->IsActive());
    EXPECT_NE(log.Console().find("not the 3686736 of the remote screen"), std::string::npos) << log.Console();
    bridge->Update();
    close(descriptor);
    shm_unlink(name.c_str());
}

// The player with "-nscreenid" and no host runs as without the option.
TEST(NScreenBridge, ThePlayerWithoutAHostRunsNormally)
{
    PlayerBundle bundle("NoHost");
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data");
    PlayerProcess player(bundle, {"-batchmode", "-nscreenid", "999993", "-logfile"});
    ASSERT_TRUE(player.Started());
    ASSERT_TRUE(player.WaitForOutput(kPlayerFrameRan, kPlayerRunTimeout)) << EndOfOutputFirst(player.Output());
    player.Signal(SIGTERM);
    ASSERT_TRUE(player.WaitForExit(kPlayerRunTimeout)) << EndOfOutputFirst(player.Output());
    EXPECT_EQ(player.TermSignal(), 0) << EndOfOutputFirst(player.Output());
    EXPECT_EQ(player.ExitCode(), 0) << EndOfOutputFirst(player.Output());
    EXPECT_NE(player.Output().find("NScreenSharedMem: Unable to open shared memory: -1, errno: No such file or directory"), std::string::npos)
        << player.Output();
}
