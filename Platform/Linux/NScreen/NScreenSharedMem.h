// The remote-screen segment: a POSIX shared-memory object through which a host
// process on the same machine shows the player's screen and drives its input.
//
// The host creates it as its owner (sizes it, initialises the process-shared
// mutex inside it, unlinks it at the end); the player only opens an existing
// one, after checking that it is as large as the layout, so a missing or short
// segment is an error reported at start and never a fault at the first access.
// The layout is an interface with the host: 32-bit little-endian integers at
// fixed offsets, the mutex at offset 292 (it need not be 8-byte aligned on
// x86-64, where glibc's lock word is its first 4 bytes), the frame from 336.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <string>

struct NScreenHeader
{
    static constexpr int kMaxKeyEvents = 32;
    // Key event types the player applies; others are skipped.
    static constexpr int32_t kKeyDown = 4;
    static constexpr int32_t kKeyUp = 5;
    // Mouse button states.
    static constexpr int32_t kButtonPressed = 0;
    static constexpr int32_t kButtonReleased = 1;
    static constexpr int32_t kButtonNothing = 2;

    int32_t requestedWidth;    // host
    int32_t requestedHeight;   // host
    int32_t reserved;          // not read by the player
    int32_t resetRequest;      // host; the player writes 0
    int32_t mouseX;            // host, pixels
    int32_t mouseY;            // host, pixels, bottom-left origin
    int32_t mouseButton;       // host: 0 left, 1 right, 2 middle ...
    int32_t mouseButtonState;  // host: 0 pressed, 1 released, 2 nothing; the player writes 2 on reset
    int32_t keyEventCount;     // host, 0-32; the player writes 0 after reading
    int32_t keyCodes[kMaxKeyEvents];
    int32_t keyEventTypes[kMaxKeyEvents];
    unsigned char mutex[44];   // a process-shared pthread_mutex_t, initialised by the owner
};

static_assert(offsetof(NScreenHeader, keyEventCount) == 32, "the host's layout");
static_assert(offsetof(NScreenHeader, keyCodes) == 36, "the host's layout");
static_assert(offsetof(NScreenHeader, keyEventTypes) == 164, "the host's layout");
static_assert(offsetof(NScreenHeader, mutex) == 292, "the host's layout");
static_assert(sizeof(NScreenHeader) == 336, "the host's layout");
static_assert(sizeof(pthread_mutex_t) <= sizeof(NScreenHeader::mutex), "the platform's mutex must fit the layout's 44 bytes");

constexpr int kNScreenMaxWidth = 1280;
constexpr int kNScreenMaxHeight = 720;
constexpr size_t kNScreenFrameBytes = size_t(kNScreenMaxWidth) * kNScreenMaxHeight * 4;
constexpr size_t kNScreenHeaderBytes = sizeof(NScreenHeader);

// "/VezodRemoteGameNScreen" followed by the decimal id.
std::string NScreenSegmentName(int id);

class NScreenSharedMem
{
public:
    // size: the frame area's bytes; the mapping is the header and that.
    // name: without the leading "/". owner: the host side.
    NScreenSharedMem(const std::string& name, size_t size, bool owner);
    ~NScreenSharedMem();
    NScreenSharedMem(const NScreenSharedMem&) = delete;
    NScreenSharedMem& operator=(const NScreenSharedMem&) = delete;

    // The owner creates and sizes the segment and initialises its mutex; any
    // other side opens the existing one, and refuses one smaller than the
    // mapping. False, with the failure on the console, when it cannot be had.
    bool Init();
    // The owner destroys the mutex and unlinks the name; both sides unmap and close.
    void Close();
    bool IsOpen() const { return m_Mapping != nullptr; }

    // The header's mutex, process-shared and robust: a side that died holding
    // it leaves it usable. Lock waits at most timeoutMilliseconds; false when
    // it did not get the mutex.
    bool InitializeMutex();
    void ShutdownMutex();
    bool Lock(int timeoutMilliseconds);
    void Unlock();

    NScreenHeader* Header() const { return static_cast<NScreenHeader*>(m_Mapping); }
    uint8_t* Frame() const { return m_Frame; }
    size_t FrameBytes() const { return m_Length - kNScreenHeaderBytes; }
    const std::string& Name() const { return m_Name; }

private:
    pthread_mutex_t* Mutex() const { return reinterpret_cast<pthread_mutex_t*>(Header()->mutex); }

    int m_FileDescriptor;
    size_t m_Length;
    std::string m_Name;
    bool m_Owner;
    void* m_Mapping;
    uint8_t* m_Frame;
};
