// What stands between a WebSocket client's TCP connection and libwebsockets.
//
// A client must mask every frame it sends, and a server must close a
// connection on the first frame that is not masked (RFC 6455, 5.1), with the
// status 1002 (protocol error). libwebsockets takes unmasked frames from a
// client as they are and tells its user nothing about masks, so the host
// reads the client's stream itself: the bridge owns the TCP socket and hands
// libwebsockets one end of a socket pair, passing the client's bytes on only
// up to the first unmasked frame, and libwebsockets' bytes back unchanged.
// Each direction passes what the other end takes and no more, so a slow
// client or a paused connection still holds the other side back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VNET
{
// Follows the frames of a client's stream after its opening handshake.
class WsClientFrameGuard
{
public:
    // Appends to out the bytes that may go on: all of them, except the first
    // byte of a frame whose second has not come yet (its mask bit is there)
    // and everything from the first frame that is not masked on. False once
    // such a frame came; nothing more is taken then.
    bool Accept(const uint8_t* data, size_t size, std::vector<uint8_t>& out);
    bool Violated() const { return m_State == State::kViolated; }

private:
    enum class State
    {
        kHandshake,  // the request, up to its empty line
        kHeader,
        kPayload,
        kViolated,
    };
    State m_State = State::kHandshake;
    uint32_t m_LineEnd = 0;  // bytes of "\r\n\r\n" matched so far
    uint8_t m_Header[14] = {};
    uint32_t m_HeaderHave = 0;
    uint64_t m_PayloadLeft = 0;
};

class WsSocketBridge
{
public:
    // Takes the accepted client socket; Valid is false when no socket pair
    // could be made (the client socket is then closed).
    explicit WsSocketBridge(int clientSocket);
    ~WsSocketBridge();
    WsSocketBridge(const WsSocketBridge&) = delete;
    WsSocketBridge& operator=(const WsSocketBridge&) = delete;

    bool Valid() const { return m_Client >= 0 && m_Ours >= 0 && m_Theirs >= 0; }
    // The end for libwebsockets; it owns it from then on (Handed).
    int LibraryEnd() const { return m_Theirs; }
    void Handed() { m_Theirs = -1; }
    int ClientSocket() const { return m_Client; }
    int OurEnd() const { return m_Ours; }

    // The client's bytes towards libwebsockets, and libwebsockets' bytes
    // towards the client, as far as each side takes them now. PumpOutbound
    // is true when it took bytes from libwebsockets' end, which leaves room
    // for libwebsockets to write more.
    void PumpInbound();
    bool PumpOutbound();
    // The client sent an unmasked frame: nothing of it reached libwebsockets.
    bool Violated() const { return m_Guard.Violated(); }
    // Both ends are done: libwebsockets closed its end and every byte it
    // wrote reached the client (or the client is gone).
    bool Finished() const { return m_Client < 0; }
    // Ends the client's side at once, for a connection libwebsockets never took.
    void Close();
    // The host has acted on the violation.
    bool violationHandled = false;

private:
    static constexpr size_t kChunk = 64 * 1024;
    void CloseClient();

    int m_Client = -1;
    int m_Ours = -1;
    int m_Theirs = -1;
    WsClientFrameGuard m_Guard;
    std::vector<uint8_t> m_Inbound;   // read from the client, not yet taken by libwebsockets
    std::vector<uint8_t> m_Outbound;  // read from libwebsockets, not yet taken by the client
    bool m_ClientEnded = false;       // the client closed its sending side
    bool m_LibraryEnded = false;      // libwebsockets closed its end
};
}  // namespace VNET
