// The ICMP echo request the ping sends and the check of what comes back.
#pragma once

#include <cstddef>
#include <cstdint>

// A raw socket's reply carries the IP header (up to 60 bytes) before the 64-byte echo.
enum { kPingPacketSize = 64, kPingReplyBufferSize = 128 };

// The RFC 1071 Internet checksum over length bytes.
uint16_t makeChecksum(const uint16_t* words, int length);

// 64 bytes: type 8, code 0, checksum, identifier 0, sequence 0, then 'X' bytes and a
// final 0.
void BuildEchoRequest(uint8_t* request);
// True for an echo reply (type 0, code 0) with our identifier and sequence. A raw
// socket's data starts with the IP header, whose length is read from it; an ICMP
// datagram socket's starts at the ICMP header, and the system has already matched the
// identifier it assigned.
bool IsEchoReply(const uint8_t* data, size_t length, bool raw);
