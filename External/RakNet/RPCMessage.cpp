/*
 * Packs a named call into a bit stream and unpacks it again, with the reader checking each part
 * before it relies on it. The two functions must keep the same field order, since nothing in the
 * stream marks where a field begins.
 */
#include "External/RakNet/RPCMessage.h"

#include "External/RakNet/MessageIdentifiers.h"
#include "External/RakNet/StringCompressor.h"

namespace RakNet
{
void WriteRPCMessage(BitStream& out, const std::string& name, const unsigned char* arguments, size_t argumentBits, const uint64_t* timestamp)
{
    if (timestamp != nullptr)
    {
        out.Write(uint8_t(ID_TIMESTAMP));
        out.Write(*timestamp);
    }
    out.Write(uint8_t(ID_RPC));
    // The limit counts one place beyond the characters, so 256 here admits a full 255-character
    // name.
    StringCompressor::Instance().EncodeString(name, int(kMaxRPCNameLength + 1), &out);
    out.WriteCompressed(uint32_t(argumentBits));
    if (argumentBits > 0 && arguments != nullptr)
        out.WriteBits(arguments, argumentBits, false);
}

bool ReadRPCMessage(const unsigned char* data, size_t length, RPCMessage& out, std::string& error)
{
    if (data == nullptr || length == 0)
    {
        error = "Internal RPC error. Empty RPC packet.";
        return false;
    }
    BitStream stream(data, length);
    RPCMessage message;
    uint8_t id = 0;
    stream.Read(id);
    if (id == ID_TIMESTAMP)
    {
        message.hasTimestamp = true;
        // The ID read first was only the timestamp's; the second read replaces it with the one
        // that must be ID_RPC.
        if (!stream.Read(message.timestamp) || !stream.Read(id))
        {
            error = "Internal RPC error. Truncated timestamp.";
            return false;
        }
    }
    if (id != ID_RPC)
    {
        error = "Internal RPC error. Not an RPC packet.";
        return false;
    }
    // One character more than allowed is read, so an overlong name is told apart
    // from one that just fits.
    if (!StringCompressor::Instance().DecodeString(message.name, int(kMaxRPCNameLength + 2), &stream) || message.name.empty() ||
        message.name.size() > kMaxRPCNameLength)
    {
        error = "Internal RPC error. Invalid RPC name.";
        return false;
    }
    uint32_t bits = 0;
    // Checked before the buffer is sized, so a false count cannot cause an allocation larger than
    // the packet justifies.
    if (!stream.ReadCompressed(bits) || bits > stream.GetNumberOfUnreadBits())
    {
        error = "Internal RPC error. Argument length beyond the packet.";
        return false;
    }
    message.argumentBits = bits;
    // Rounds up to whole bytes: 13 bits need (13 + 7) / 8 = 2. The zero fill leaves the unused
    // bits of the last byte defined.
    message.arguments.assign((size_t(bits) + 7) / 8, 0);
    if (bits > 0)
        stream.ReadBits(message.arguments.data(), bits, false);
    // Reached only when the whole call was read; on failure out keeps its old content and only
    // error is set.
    out = std::move(message);
    return true;
}
}  // namespace RakNet
