// The one serializer of legacy network values: state messages of network views,
// remote procedure call arguments, the network instantiation payload and the
// scripts' BitStream. The same sequence of Serialize calls writes a message or
// reads it back into the caller's variables.
//
// In delta mode the packer also keeps a state record: every value of the message
// in serialization order, in its native little-endian bytes, with no headers.
// Each value is compared with its predecessor in the previous record: an
// unchanged value costs one bit, a changed one a bit and the value, and a float
// counts as unchanged while it stays within its maximum delta of the value last
// sent (the record keeps the value sent, so slow drift adds up until it passes).
//
// Reading never trusts the stream: a read that runs out of bits clears the
// no-errors flag and leaves the caller's variable as it was (in delta mode: the
// previous value), so a cut message cannot make the packer read past its end.
// Lengths are never taken from the stream here; callers that read a count bound
// it by the bits that remain before they allocate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Networking/NetworkViewID.h"

namespace RakNet
{
class BitStream;
}

// RakNet's string compressor limit: at most 4,095 bytes of a text travel.
constexpr int kNetworkStringCharacterLimit = 4096;

class BitstreamPacker
{
public:
    // Delta mode exactly when newState is given; the previous state may be empty.
    BitstreamPacker(RakNet::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previousState, size_t previousLength, bool reading);
    BitstreamPacker(RakNet::BitStream& stream, bool reading);
    void Init(RakNet::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previousState, size_t previousLength, bool reading);

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool IsDeltaMode() const { return m_NewState != nullptr; }
    bool HasChanged() const { return m_Changed; }
    bool HasNoErrors() const { return m_NoErrors; }
    RakNet::BitStream& GetBitStream() { return *m_Stream; }
    size_t GetWritePosition() const { return m_WritePosition; }

    void Serialize(bool& value);
    void Serialize(uint8_t& value);
    void Serialize(int16_t& value);
    void Serialize(uint32_t& value);
    void Serialize(float& value, float maxDelta);
    void Serialize(Vector3f& value, float maxDelta);
    void Serialize(Quaternionf& value, float maxDelta);
    void Serialize(NetworkViewID& value);
    void Serialize(std::string& value);
    // Exactly length bytes, never compared with a previous state: byte arrays
    // travel only in remote procedure call arguments, without delta mode.
    void Serialize(uint8_t* data, size_t length);

    // The state record, value by value at the read and write positions (past the
    // previous state's end a value reads as its default; the quaternion's
    // default is the identity).
    bool ReadPackState(bool& value);
    bool ReadPackState(uint8_t& value);
    bool ReadPackState(int16_t& value);
    bool ReadPackState(uint32_t& value);
    bool ReadPackState(float& value);
    bool ReadPackState(Quaternionf& value);
    bool ReadPackState(NetworkViewID& value);
    bool ReadPackState(std::string& value);
    void WritePackState(bool value);
    void WritePackState(uint8_t value);
    void WritePackState(int16_t value);
    void WritePackState(uint32_t value);
    void WritePackState(float value);
    void WritePackState(const Quaternionf& value);
    void WritePackState(const NetworkViewID& value);
    void WritePackState(const std::string& value);

private:
    template<class T>
    bool ReadRaw(T& value);
    template<class T>
    void WriteRaw(const T& value);
    void WriteBytes(const void* data, size_t size);
    template<class T>
    void SerializeNumber(T& value);
    void SerializeFloat(float& value, float maxDelta);
    bool ReadFull(NetworkViewID& value);
    void WriteFull(const NetworkViewID& value);

    RakNet::BitStream* m_Stream;
    bool m_Reading;
    const uint8_t* m_PreviousState;
    size_t m_PreviousLength;
    size_t m_ReadPosition;
    std::vector<uint8_t>* m_NewState;
    size_t m_WritePosition;
    bool m_Changed;
    bool m_NoErrors;
};
