#include "Platform/Linux/NScreen/NScreenBridge.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Player/Input/GUIEventManager.h"
#include "Runtime/Player/Input/InputEvent.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Input/KeyNames.h"
#include "Runtime/Player/Screen/ScreenManager.h"
#include "Runtime/Player/Services/PlayerGraphicsServices.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(NScreenBridge, kObjectClassFlagsNone)

namespace
{
constexpr int kBridgeMouseButtons = 7;
constexpr float kBridgeMovementEpsilon = 1e-6f;

int ClampHostValue(int value, int low, int high)
{
    return std::min(std::max(value, low), high);
}

bool IsBridgeLeftPressed(const InputManager& input)
{
    return input.GetKey(kKeyMouse0) || input.GetKeyDown(kKeyMouse0);
}

bool IsBridgeRightPressed(const InputManager& input)
{
    return input.GetKey(kKeyMouse0 + 1) || input.GetKeyDown(kKeyMouse0 + 1);
}

InputEvent CaptureEventMousePosition(const InputManager& input, int screenHeight)
{
    InputEvent event;
    event.Init();
    const Vector2f& mouse = input.GetMousePosition();
    event.mousePosition = Vector2f(mouse.x, static_cast<float>(screenHeight) - mouse.y);
    event.delta = input.GetMouseDelta();
    event.pressure = 1.0f;
    event.clickCount = 1;
    return event;
}

void GenerateAndSendInputDownUpEvent(const InputManager& input, int screenHeight, int button, bool pressed)
{
    InputEvent event = CaptureEventMousePosition(input, screenHeight);
    event.button = button;
    event.type = pressed ? InputEvent::kMouseDown : InputEvent::kMouseUp;
    GetGUIEventManager().QueueEvent(event);
    if (pressed)
        return;
    // A release far away, so that no control stays active under a stale position.
    InputEvent away;
    away.Init();
    away.type = InputEvent::kMouseUp;
    away.mousePosition = Vector2f(FLT_MAX, FLT_MAX);
    GetGUIEventManager().QueueEvent(away);
}
}  // namespace

NScreenBridge::NScreenBridge(MemLabelId label, ObjectCreationMode mode)
    : Object(label, mode), m_ClientID(-1), m_PreviousMouse(0.0f, 0.0f), m_LastLeft(false), m_LastRight(false)
{
}

NScreenBridge::~NScreenBridge()
{
    Shutdown();
}

void RegisterClass_NScreenBridge()
{
    RegisterInitializeClassCallback(kNScreenBridgeClassID, &NScreenBridge::RegisterClass, nullptr, nullptr, nullptr);
}

bool NScreenBridge::InitClient(int id)
{
    m_ClientID = id;
    m_SharedMem.reset(new NScreenSharedMem(NScreenSegmentName(id), kNScreenFrameBytes, false));
    if (id >= 0 && m_SharedMem->Init())
        return true;
    // Without the host's segment the player runs on as if no id was given.
    m_ClientID = -1;
    m_SharedMem.reset();
    return false;
}

void NScreenBridge::Update()
{
    if (m_ClientID < 0)
        return;
    ScreenManager* screen = GetScreenManagerPtr();
    InputManager* input = GetInputManagerPtr();
    if (screen == nullptr || input == nullptr)
        return;
    UpdateClient(*screen, *input, GetPlayerGraphicsServices().GetGfxDevice());
}

void NScreenBridge::Shutdown()
{
    m_ClientID = -1;
    m_SharedMem.reset();
}

bool NScreenBridge::UpdateClient(ScreenManager& screen, InputManager& input, PlayerGfxDevice* device)
{
    if (m_SharedMem == nullptr || !m_SharedMem->IsOpen())
        return false;
    const int width = screen.GetWidth(), height = screen.GetHeight();
    if (!m_SharedMem->Lock(kLockTimeoutMilliseconds))
        return false;
    // One copy of what the host wrote, read once: a host that writes while the
    // player reads (without the mutex) cannot change a value between its check
    // and its use.
    NScreenHeader* shared = m_SharedMem->Header();
    NScreenHeader host;
    std::memcpy(&host, shared, offsetof(NScreenHeader, mutex));

    // Screen size, held to the display; a change takes this exchange's frame.
    Resolution display = screen.GetSystemResolution();
    const int maxWidth = display.width > 0 ? display.width : kNScreenMaxWidth;
    const int maxHeight = display.height > 0 ? display.height : kNScreenMaxHeight;
    const int wantedWidth = ClampHostValue(host.requestedWidth, 1, maxWidth);
    const int wantedHeight = ClampHostValue(host.requestedHeight, 1, maxHeight);
    if (wantedWidth != width || wantedHeight != height)
        screen.SetResolutionImmediate(wantedWidth, wantedHeight, false, 0);
    else
        WriteFrame(width, height, device);

    // The mouse button, as one of the seven mouse keys.
    if (host.mouseButton >= 0 && host.mouseButton < kBridgeMouseButtons)
    {
        if (host.mouseButtonState == NScreenHeader::kButtonReleased)
            input.SetKeyState(kKeyMouse0 + host.mouseButton, false);
        else if (host.mouseButtonState == NScreenHeader::kButtonPressed)
            input.SetKeyState(kKeyMouse0 + host.mouseButton, true);
    }

    // Key events, at most the layout's 32, of codes of the key set.
    const int count = ClampHostValue(host.keyEventCount, 0, NScreenHeader::kMaxKeyEvents);
    for (int i = 0; i < count; ++i)
    {
        const int key = host.keyCodes[i];
        if (key <= kKeyNone || key >= kKeyCount)
            continue;
        if (host.keyEventTypes[i] == NScreenHeader::kKeyDown)
            input.SetKeyState(key, true);
        else if (host.keyEventTypes[i] == NScreenHeader::kKeyUp)
            input.SetKeyState(key, false);
    }
    shared->keyEventCount = 0;

    // The mouse, on the screen.
    const Vector2f mouse(static_cast<float>(ClampHostValue(host.mouseX, 0, width)), static_cast<float>(ClampHostValue(host.mouseY, 0, height)));
    input.SetMousePosition(mouse);
    input.SetMouseDelta(Vector2f(mouse.x - m_PreviousMouse.x, mouse.y - m_PreviousMouse.y));
    input.SetMouseScrollDelta(Vector2f(0.0f, 0.0f));
    m_PreviousMouse = mouse;

    // A reset clears every input state; the game's axes stay as they are.
    if (host.resetRequest != 0)
    {
        input.ResetInputAxes();
        shared->mouseButtonState = NScreenHeader::kButtonNothing;
        shared->keyEventCount = 0;
        shared->resetRequest = 0;
    }

    SendGUIEvents(input, height);
    m_SharedMem->Unlock();
    return true;
}

void NScreenBridge::WriteFrame(int width, int height, PlayerGfxDevice* device)
{
    if (device == nullptr || !device->IsValidState() || width <= 0 || height <= 0)
        return;
    const size_t pixels = size_t(width) * size_t(height);
    if (pixels * 4 > m_SharedMem->FrameBytes())
        return;
    uint8_t* frame = m_SharedMem->Frame();
    if (!device->CaptureScreenshot(0, 0, width, height, frame))
        return;
    // Opaque, whatever the back buffer's alpha holds: the frame area starts 16-byte
    // aligned, and the alpha byte is the high byte of each little-endian pixel word.
    uint32_t* words = reinterpret_cast<uint32_t*>(frame);
    for (size_t i = 0; i < pixels; ++i)
        words[i] |= 0xFF000000u;
}

void NScreenBridge::SendGUIEvents(const InputManager& input, int screenHeight)
{
    const bool left = IsBridgeLeftPressed(input), right = IsBridgeRightPressed(input);
    const Vector2f& delta = input.GetMouseDelta();
    const Vector2f& scroll = input.GetMouseScrollDelta();
    if (delta.x * delta.x + delta.y * delta.y + scroll.x * scroll.x + scroll.y * scroll.y > kBridgeMovementEpsilon)
    {
        InputEvent event = CaptureEventMousePosition(input, screenHeight);
        event.type = InputEvent::kMouseMove;
        event.button = 0;
        if (left && m_LastLeft)
            event.type = InputEvent::kMouseDrag;
        if (right && m_LastRight)
        {
            event.type = InputEvent::kMouseDrag;
            event.button = 1;
        }
        GetGUIEventManager().QueueEvent(event);
    }
    if (left != m_LastLeft)
    {
        GenerateAndSendInputDownUpEvent(input, screenHeight, 0, left);
        m_LastLeft = left;
    }
    if (right != m_LastRight)
    {
        GenerateAndSendInputDownUpEvent(input, screenHeight, 1, right);
        m_LastRight = right;
    }
}

void NScreenBridge::SimulateMouseInput(InputManager& input, int activeTouches, const Vector2f& firstTouch)
{
    if (!input.GetSimulateMouseWithTouches())
        return;
    for (int button = 0; button < 3; ++button)
        input.SetKeyState(kKeyMouse0 + button, activeTouches > button);
    if (activeTouches > 0)
        input.SetMousePosition(firstTouch);
}

void NScreenBridge::RestoreMouseState(InputManager& input, const Vector2f& position, const bool buttons[3])
{
    input.SetMousePosition(position);
    for (int button = 0; button < 3; ++button)
        input.SetKeyState(kKeyMouse0 + button, buttons[button]);
}
