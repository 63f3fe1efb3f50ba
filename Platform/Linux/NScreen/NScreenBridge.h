// The remote-screen bridge: with the option "-nscreenid N" the player attaches
// to the segment a host process created (NScreenSharedMem) and, once a frame
// under the segment's mutex, takes the host's screen size, mouse, mouse
// button, key events and reset request, feeds them to the input manager and
// the GUI event queue, and writes its screen into the segment.
//
// Every value from the host is held to what the player can take: at most 32
// key events, mouse buttons 0-6 and key codes 1-569 (others are skipped),
// mouse positions on the screen, and screen sizes of 1 to the display's size.
// The object is hidden and never saved. Main thread only.
#pragma once

#include <memory>

#include "Platform/Linux/NScreen/NScreenSharedMem.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/Object.h"

class InputManager;
class PlayerGfxDevice;
class ScreenManager;

class NScreenBridge : public Object
{
    VEZOD_DECLARE_OBJECT_CLASS(NScreenBridge, Object)

public:
    // Hidden and never saved.
    static constexpr int kHideFlags = 61;
    // The longest the frame waits for the host's hold on the mutex.
    static constexpr int kLockTimeoutMilliseconds = 100;

    NScreenBridge(MemLabelId label, ObjectCreationMode mode);
    ~NScreenBridge() override;

    // Opens the host's segment for the id; false (reported, the bridge
    // inactive) when there is none to open.
    bool InitClient(int id);
    // The frame's exchange, while active.
    void Update();
    void Shutdown();
    // Nothing runs on other threads.
    void ThreadedCleanup() {}

    bool IsActive() const { return m_ClientID >= 0; }
    int GetClientID() const { return m_ClientID; }
    NScreenSharedMem* GetSharedMem() const { return m_SharedMem.get(); }

    // The exchange with the given screen, input and device (Update passes the
    // player's own); false when the mutex was not had.
    bool UpdateClient(ScreenManager& screen, InputManager& input, PlayerGfxDevice* device);

    // Mouse buttons 0-2 follow the active touches, the position the first
    // touch, when the input manager simulates the mouse with touches.
    static void SimulateMouseInput(InputManager& input, int activeTouches, const Vector2f& firstTouch);
    // Puts a saved mouse position and the three buttons' states back.
    static void RestoreMouseState(InputManager& input, const Vector2f& position, const bool buttons[3]);

private:
    void WriteFrame(int width, int height, PlayerGfxDevice* device);
    void SendGUIEvents(const InputManager& input, int screenHeight);

    int m_ClientID;
    std::unique_ptr<NScreenSharedMem> m_SharedMem;
    // The host's previous mouse position, and the last states of the left and
    // right buttons the GUI heard of.
    Vector2f m_PreviousMouse;
    bool m_LastLeft;
    bool m_LastRight;
};

// Sets the alpha byte of every RGBA pixel to 255.
void ForceOpaqueAlpha(uint8_t* rgba, size_t pixels);

// The bridge of this process, or null.
NScreenBridge* GetNScreenBridge();
void RegisterClass_NScreenBridge();
