// A WebSocket client of the tests' own, written from RFC 6455 and
// independent of libwebsockets: the opening handshake with the RFC's sample
// key, masked frames of any opcode (split or whole, written in pieces), and
// the server's frames read back by hand. Pings are answered, or not.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace TransportTest
{
class WebSocketTestClient
{
public:
    struct Frame
    {
        bool fin = false;
        uint8_t opcode = 0;
        std::vector<uint8_t> payload;
    };

    WebSocketTestClient() = default;
    ~WebSocketTestClient();
    WebSocketTestClient(const WebSocketTestClient&) = delete;
    WebSocketTestClient& operator=(const WebSocketTestClient&) = delete;

    // Connects to 127.0.0.1 and upgrades; pump runs between reads. False
    // when no "101" answer came within the time.
    bool Connect(uint16_t port, const std::function<void()>& pump, const std::string& protocol = "vornagame", int timeoutMs = 5000);
    const std::string& Response() const { return m_Response; }

    // A masked frame (as a client must send it, unless told otherwise); FIN
    // set unless fin is false.
    static std::vector<uint8_t> EncodeFrame(uint8_t opcode, const std::vector<uint8_t>& payload, bool fin = true, bool masked = true);
    bool SendFrame(uint8_t opcode, const std::vector<uint8_t>& payload, bool fin = true);
    bool SendRaw(const std::vector<uint8_t>& bytes);

    // The next data or close frame from the server (pings are answered on the
    // way unless told otherwise, and counted). False on time-out or when the
    // server closed the connection.
    bool ReadFrame(Frame& frame, const std::function<void()>& pump, int timeoutMs = 5000);
    // Pumps until the server closes the connection (a close frame or the end of the stream).
    bool WaitForClose(const std::function<void()>& pump, int timeoutMs = 5000);
    // Reads what arrived without waiting; pings are handled as in ReadFrame.
    void Poll();
    bool IsClosed() const { return m_Closed; }
    void Close();

    // The server's close frame, once one came: its status code and reason.
    bool closeFrameSeen = false;
    std::vector<uint8_t> closePayload;
    bool answerPings = true;
    int pingsSeen = 0;
    std::function<void()> onPing;

private:
    bool ParseFrame(Frame& frame);
    bool Fill(int waitMs);

    int m_Fd = -1;
    std::string m_Response;
    std::vector<uint8_t> m_Input;
    std::vector<Frame> m_Frames;
    bool m_Closed = false;
};
}  // namespace TransportTest
