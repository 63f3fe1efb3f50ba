// The form of a remote procedure call by name as it travels in a packet:
// optionally ID_TIMESTAMP and the sender's 64-bit time, then ID_RPC, the
// function's name (StringCompressor), the argument length in bits (a compressed
// 32-bit count) and the argument bits. Only our peers speak it, so the layout is
// ours; what the engine puts in the arguments is fixed by its own messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "External/RakNet/BitStream.h"

namespace RakNet
{
// Names longer than this are refused when registered and when received.
constexpr size_t kMaxRPCNameLength = 255;

struct RPCMessage
{
    std::string name;
    bool hasTimestamp = false;
    uint64_t timestamp = 0;
    // The argument bits, from the first byte's highest bit on.
    std::vector<unsigned char> arguments;
    size_t argumentBits = 0;
};

// Appends the call; bits past argumentBits in the last byte are ignored.
void WriteRPCMessage(BitStream& out, const std::string& name, const unsigned char* arguments, size_t argumentBits, const uint64_t* timestamp);
// False, with why in error, for a packet that is not a whole call: a missing ID,
// a name that does not decode or is empty or too long, or a bit count beyond the
// packet.
bool ReadRPCMessage(const unsigned char* data, size_t length, RPCMessage& out, std::string& error);
}  // namespace RakNet
