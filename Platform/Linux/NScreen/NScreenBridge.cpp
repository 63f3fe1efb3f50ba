#include "Platform/Linux/NScreen/NScreenBridge.h"

#include <immintrin.h>

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "Runtime/Engine/Input/GUIEventManager.h"
#include "Runtime/Engine/Input/InputEvent.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Input/KeyNames.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Engine/SystemInfo/CPUInfo.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"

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
    ForceOpaqueAlpha(frame, pixels);
}

// A second pass over the 3.6 MB the capture has just written would cost as
// much memory traffic as the capture itself. Back buffers are mostly opaque
// already, so the pass reads, and writes only the blocks that hold a pixel
// whose alpha is not 255: 32 bytes a step with AVX2 where the processor has
// it, 16 with SSE2 (which every x86-64 has).
namespace
{
__attribute__((target("avx2"))) void ForceOpaqueAlphaAVX2(uint8_t* rgba, size_t pixels)
{
    const __m256i alpha = _mm256_set1_epi32(int32_t(0xFF000000u));
    size_t i = 0;
    for (; i + 8 <= pixels; i += 8)
    {
        __m256i* block = reinterpret_cast<__m256i*>(rgba + i * 4);
        const __m256i value = _mm256_loadu_si256(block);
        const __m256i opaque = _mm256_or_si256(value, alpha);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(value, opaque)) != -1)
            _mm256_storeu_si256(block, opaque);
    }
    for (; i < pixels; ++i)
        rgba[i * 4 + 3] = 255;
}

void ForceOpaqueAlphaSSE2(uint8_t* rgba, size_t pixels)
{
    const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
    size_t i = 0;
    for (; i + 4 <= pixels; i += 4)
    {
        __m128i* block = reinterpret_cast<__m128i*>(rgba + i * 4);
        const __m128i value = _mm_loadu_si128(block);
        const __m128i opaque = _mm_or_si128(value, alpha);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(value, opaque)) != 0xFFFF)
            _mm_storeu_si128(block, opaque);
    }
    for (; i < pixels; ++i)
        rgba[i * 4 + 3] = 255;
}
}  // namespace

void ForceOpaqueAlpha(uint8_t* rgba, size_t pixels)
{
    if (CPUInfo::m_IsAVX2Supported)
        ForceOpaqueAlphaAVX2(rgba, pixels);
    else
        ForceOpaqueAlphaSSE2(rgba, pixels);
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
