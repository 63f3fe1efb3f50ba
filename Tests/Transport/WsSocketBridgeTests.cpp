// The client stream guard of the WebSocket host, on bytes laid out by hand:
// frames pass whole or in pieces up to the first one that is not masked.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Transport/WsSocketBridge.h"

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST(WsClientFrameGuard, PassesMaskedFramesAndStopsAtTheFirstUnmaskedOne)
{
    const Bytes request = Text("GET / HTTP/1.1\r\nUpgrade: websocket\r\n\r\n");
    // FIN binary, masked, 3 bytes; a masked 126-length frame of 200 bytes whose
    // payload holds a blank line and bytes that look like an unmasked header.
    const Bytes small = {0x82, 0x83, 1, 2, 3, 4, 9, 9, 9};
    Bytes extended = {0x82, 0x80 | 126, 0x00, 200, 5, 6, 7, 8};
    Bytes payload(200, 0x82);
    payload[10] = '\r', payload[11] = '\n', payload[12] = '\r', payload[13] = '\n', payload[14] = 0x02;
    extended.insert(extended.end(), payload.begin(), payload.end());
    const Bytes empty = {0x8A, 0x80, 1, 2, 3, 4};  // a masked pong without payload
    const Bytes unmasked = {0x82, 0x02, 0x41, 0x42};
    const Bytes later = {0x82, 0x81, 1, 2, 3, 4, 7};
    const Bytes stream = Concat({request, small, extended, empty, unmasked, later});
    const Bytes allowed = Concat({request, small, extended, empty});

    struct Case
    {
        const char* name;
        size_t piece;  // bytes per call
    };
    for (const Case& c : {Case{"whole", stream.size()}, Case{"a byte a time", 1}, Case{"seven at a time", 7}})
    {
        SCOPED_TRACE(c.name);
        VNET::WsClientFrameGuard guard;
        Bytes out;
        bool open = true;
        for (size_t at = 0; at < stream.size() && open; at += c.piece)
            open = guard.Accept(stream.data() + at, std::min(c.piece, stream.size() - at), out);
        EXPECT_FALSE(open);
        EXPECT_TRUE(guard.Violated());
        EXPECT_EQ(out, allowed);
        // Nothing more is taken afterwards.
        EXPECT_FALSE(guard.Accept(later.data(), later.size(), out));
        EXPECT_EQ(out, allowed);
    }
}

TEST(WsClientFrameGuard, AFirstByteWaitsForItsMaskBit)
{
    VNET::WsClientFrameGuard guard;
    Bytes out;
    const Bytes request = Text("GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(guard.Accept(request.data(), request.size(), out));
    const uint8_t first = 0x82;
    ASSERT_TRUE(guard.Accept(&first, 1, out));
    EXPECT_EQ(out, request);
    // A 64-bit length: the header is passed on once the mask bit is seen.
    const Bytes rest = {0x80 | 127, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 3, 4, 0x55};
    ASSERT_TRUE(guard.Accept(rest.data(), rest.size(), out));
    EXPECT_EQ(out, Concat({request, {first}, rest}));
    EXPECT_FALSE(guard.Violated());
}
}  // namespace
