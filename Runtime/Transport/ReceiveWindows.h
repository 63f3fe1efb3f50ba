// The receive-side windows a connection keeps against a peer's packet and
// message IDs: the packet replay window, the reliable-message window whose
// mask is sent back as acknowledgements, and the reorder ring of sequenced
// reliable channels. They only decide; the host prints and counts.
#pragma once

#include <cstdint>

namespace VNET
{
class ReplayProtector
{
public:
    struct Result
    {
        bool accepted;
        uint16_t gap;  // packets skipped since the newest accepted one
    };
    // Starts the window at a request's packet ID with every bit set; the next
    // packet carrying that same ID (the one confirming the connection) passes once.
    void InitPacketId(uint16_t packetId);
    // Uninitialised: everything passes with gap 0. Newer by 1 to 32: the window
    // moves. Newer by more: the window restarts there, so later packets are not
    // compared with a stale newest ID. Older by 1 to 31: a replay when already
    // seen. Older than the window, or the newest again: refused.
    Result Check(uint16_t packetId);
    void Reset();
    bool Initialised() const { return m_Initialised; }
    uint16_t Newest() const { return m_Newest; }
    uint32_t Mask() const { return m_Mask; }

private:
    uint32_t m_Mask = 0xFFFFFFFFu;
    uint16_t m_Newest = 0;
    bool m_Initialised = false;
    bool m_NewestMayRepeat = false;
};

enum class ReliableVerdict
{
    kAccepted,
    kDuplicate,        // silent
    kTooNew,           // "younger than window"
    kUnacknowledgedOld,  // would push unreceived messages out of the window
    kTooOld,           // "older then window"
};

// Newest received reliable ID and the mask of the window (32 or 64 wide);
// bit j: message (newest - j) received.
class ReliableReceiveWindow
{
public:
    explicit ReliableReceiveWindow(uint32_t width = 32) { Reset(width); }
    void Reset(uint32_t width);
    // Sets owedAcks to 3 whenever the message lies inside the window.
    ReliableVerdict Receive(uint16_t id, uint8_t& owedAcks);
    uint16_t Newest() const { return m_Newest; }
    uint64_t Mask() const { return m_Mask; }
    uint32_t Width() const { return m_Width; }

private:
    uint64_t WidthMask() const { return m_Width >= 64 ? ~uint64_t(0) : (uint64_t(1) << m_Width) - 1; }
    uint64_t m_Mask;
    uint16_t m_Newest;
    uint32_t m_Width;
};

// Holds sequenced reliable messages that arrive early and releases them in
// sequence order.
class ReorderRing
{
public:
    static constexpr uint32_t kSize = 64;
    void Init();
    // Sets the number the next message must carry to leave the ring.
    void Expect(uint8_t sequence)
    {
        m_Expected = sequence;
        m_HasExpected = true;
    }
    // False when the message is dropped (64 or more ahead, or its slot taken).
    bool Insert(uint8_t sequence, void* event);
    // The next in-order event, taken off the ring, or null.
    void* PopReady();
    // Any held event, taken off the ring, or null (emptying a closed connection's ring).
    void* TakeAny();
    bool HasExpected() const { return m_HasExpected; }
    uint8_t Expected() const { return m_Expected; }

private:
    void* m_Slots[kSize] = {};
    uint8_t m_Head = 0;
    uint8_t m_Expected = 0;
    // Kept apart from the expected number, which wraps through 0.
    bool m_HasExpected = false;
};
}  // namespace VNET
