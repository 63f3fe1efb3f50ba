/*
 * Serializes values to or from a bit stream through the same calls in both directions, either in
 * full or as differences from a previous state record. In delta mode a value is read from the
 * previous record, compared or replaced, and put into the new record, so both records advance in
 * step and the new one can serve as the previous one next time. Raw byte blocks bypass the
 * records. Neither stream nor record names its values, so reader and writer must make the same
 * calls in the same order.
 */
#include "Runtime/Networking/BitstreamPacker.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "External/RakNet/BitStream.h"
#include "External/RakNet/StringCompressor.h"

// The record holds every value in its native bytes; peers exchange only the bits
// of the stream, but both sides must lay the record out alike, and so they do on
// every little-endian machine this player runs on.
static_assert(sizeof(float) == 4 && sizeof(uint32_t) == 4 && sizeof(int16_t) == 2, "the state record's value sizes");

// The stream, the new record and the previous state are kept as pointers and must outlive the
// packer. The previous state must not lie inside newState, whose storage can move as it grows.
BitstreamPacker::BitstreamPacker(RakNet::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previousState, size_t previousLength, bool reading)
{
    Init(stream, newState, previousState, previousLength, reading);
}

BitstreamPacker::BitstreamPacker(RakNet::BitStream& stream, bool reading)
{
    Init(stream, nullptr, nullptr, 0, reading);
}

void BitstreamPacker::Init(RakNet::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previousState, size_t previousLength, bool reading)
{
    m_Stream = &stream;
    m_Reading = reading;
    m_PreviousState = previousState;
    // Without a previous state the length is forced to 0, so every read from the record fails its
    // bounds test before the null pointer is used.
    m_PreviousLength = previousState != nullptr ? previousLength : 0;
    m_ReadPosition = 0;
    m_NewState = newState;
    m_WritePosition = 0;
    m_Changed = false;
    m_NoErrors = true;
}

// --- The state record

template<class T>
bool BitstreamPacker::ReadRaw(T& value)
{
    const size_t at = m_ReadPosition;
    // The position moves on even when the read fails. Once a value runs past the end, those after
    // it fail too instead of picking up leftover bytes as something else.
    m_ReadPosition += sizeof(T);
    if (at + sizeof(T) > m_PreviousLength)
    {
        // A missing value reads as zero, which is then what the delta is taken against. Both sides
        // have to start from the same default.
        value = T();
        return false;
    }
    std::memcpy(&value, m_PreviousState + at, sizeof(T));
    return true;
}

void BitstreamPacker::WriteBytes(const void* data, size_t size)
{
    if (m_NewState == nullptr || size == 0)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Over what the record holds already, then appended: the record is written
    // from the front whatever it started with.
    const size_t held = m_NewState->size() > m_WritePosition ? m_NewState->size() - m_WritePosition : 0;
    // With 10 bytes held, the position at 8 and 4 bytes to write, 2 replace bytes 8 and 9, 2 are
    // appended, and the position becomes 12.
    const size_t over = held < size ? held : size;
    if (over != 0)
        std::memcpy(m_NewState->data() + m_WritePosition, bytes, over);
    if (over < size)
        m_NewState->insert(m_NewState->end(), bytes + over, bytes + size);
    m_WritePosition += size;
}

template<class T>
void BitstreamPacker::WriteRaw(const T& value)
{
    WriteBytes(&value, sizeof(T));
}

bool BitstreamPacker::ReadPackState(bool& value)
{
    uint8_t byte = 0;
    const bool present = ReadRaw(byte);
    value = byte != 0;
    return present;
}
bool BitstreamPacker::ReadPackState(uint8_t& value) { return ReadRaw(value); }
bool BitstreamPacker::ReadPackState(int16_t& value) { return ReadRaw(value); }
bool BitstreamPacker::ReadPackState(uint32_t& value) { return ReadRaw(value); }
bool BitstreamPacker::ReadPackState(float& value) { return ReadRaw(value); }

// All four components or none: a partly present record gives the identity rotation, not a mix of
// stored and zero values.
bool BitstreamPacker::ReadPackState(Quaternionf& value)
{
    float q[4];
    bool present = true;
    // The read stands left of the && so that it always runs; the other way round, the first
    // failure would keep the position from moving past the remaining components.
    for (float& component : q)
        present = ReadRaw(component) && present;
    value = present ? Quaternionf(q[0], q[1], q[2], q[3]) : Quaternionf(0, 0, 0, 1);
    return present;
}

bool BitstreamPacker::ReadPackState(NetworkViewID& value)
{
    uint32_t fields[3];
    bool present = true;
    for (uint32_t& field : fields)
        present = ReadRaw(field) && present;
    value = present ? NetworkViewID(fields[0], fields[1], fields[2]) : NetworkViewID();
    return present;
}

bool BitstreamPacker::ReadPackState(std::string& value)
{
    value.clear();
    uint32_t length = 0;
    if (!ReadRaw(length))
        return false;
    // A length past the record's end reads as the empty text.
    const size_t at = m_ReadPosition;
    // The length was just read successfully, so the position is not past the end and the
    // subtraction cannot wrap. Adding the length to the position instead could overflow where
    // size_t has 32 bits.
    if (length > m_PreviousLength - at)
    {
        // Moves to the end, so that later reads fail as well rather than take part of this text
        // for their values.
        m_ReadPosition = m_PreviousLength;
        return false;
    }
    value.assign(reinterpret_cast<const char*>(m_PreviousState + at), length);
    m_ReadPosition += length;
    return true;
}

// Stored as one byte of 0 or 1, so the record does not depend on how the compiler represents a
// bool.
void BitstreamPacker::WritePackState(bool value) { WriteRaw(uint8_t(value ? 1 : 0)); }
void BitstreamPacker::WritePackState(uint8_t value) { WriteRaw(value); }
void BitstreamPacker::WritePackState(int16_t value) { WriteRaw(value); }
void BitstreamPacker::WritePackState(uint32_t value) { WriteRaw(value); }
void BitstreamPacker::WritePackState(float value) { WriteRaw(value); }

void BitstreamPacker::WritePackState(const Quaternionf& value)
{
    // The order must match the constructor arguments in the ReadPackState overload for
    // quaternions.
    WriteRaw(value.x);
    WriteRaw(value.y);
    WriteRaw(value.z);
    WriteRaw(value.w);
}

void BitstreamPacker::WritePackState(const NetworkViewID& value)
{
    WriteRaw(value.GetPrefix());
    WriteRaw(value.GetIDNumber());
    WriteRaw(value.GetType());
}

void BitstreamPacker::WritePackState(const std::string& value)
{
    // The length goes first and no terminator follows: "abc" takes 4 + 3 = 7 bytes, an empty text
    // 4.
    WriteRaw(uint32_t(value.size()));
    WriteBytes(value.data(), value.size());
}

// --- Values

bool BitstreamPacker::ReadFull(NetworkViewID& value)
{
    if (value.Read(*m_Stream))
        return true;
    // Never set back by a later successful read; in this file only Init does that, so one test
    // after a series of calls covers them all.
    m_NoErrors = false;
    return false;
}

void BitstreamPacker::WriteFull(const NetworkViewID& value)
{
    // An ID the wire form cannot hold is logged by Write; the zero ID takes its
    // place so the values after it stay where the reader expects them.
    if (!value.Write(*m_Stream))
        NetworkViewID().Write(*m_Stream);
}

// In full mode the bare value is sent. In delta mode one bit tells whether the value follows, so
// an unchanged uint32_t costs 1 bit and a changed one 33.
template<class T>
void BitstreamPacker::SerializeNumber(T& value)
{
    if (!IsDeltaMode())
    {
        if (m_Reading)
        {
            // Read into a local, so that a failed read leaves the caller's value as it was.
            T read;
            if (m_Stream->Read(read))
                value = read;
            else
                m_NoErrors = false;
        }
        else
        {
            m_Stream->Write(value);
            m_Changed = true;
        }
        return;
    }
    T previous;
    // Must run whichever way the value goes, since it also moves the read position on to the next
    // value.
    ReadPackState(previous);
    if (m_Reading)
    {
        bool changed = false;
        value = previous;
        if (!m_Stream->ReadBit(changed))
            m_NoErrors = false;
        else if (changed)
        {
            T read;
            if (m_Stream->Read(read))
                value = read;
            else
                m_NoErrors = false;
        }
        // Recorded even after a failed read, when it is the previous value; leaving it out would
        // shift everything behind it in the record.
        WritePackState(value);
        return;
    }
    if (value == previous)
    {
        m_Stream->Write0();
        WritePackState(previous);
        return;
    }
    m_Stream->Write1();
    m_Stream->Write(value);
    WritePackState(value);
    m_Changed = true;
}

void BitstreamPacker::Serialize(uint8_t& value) { SerializeNumber(value); }
void BitstreamPacker::Serialize(int16_t& value) { SerializeNumber(value); }
void BitstreamPacker::Serialize(uint32_t& value) { SerializeNumber(value); }

void BitstreamPacker::SerializeFloat(float& value, float maxDelta)
{
    // The tolerance concerns the delta writer alone. A reader takes whatever was sent, and full
    // mode always sends the value.
    if (!IsDeltaMode() || m_Reading)
    {
        SerializeNumber(value);
        return;
    }
    float previous;
    ReadPackState(previous);
    // A difference that is not a number fails the test and is sent.
    if (maxDelta >= std::fabs(value - previous))
    {
        m_Stream->Write0();
        // Records what the other side still holds, not the current value, so small steps cannot
        // add up unseen. With a tolerance of 0.5 and 1.0 recorded, 1.4 is held back and 1.0 stays;
        // a later 1.6 differs by 0.6 and is sent.
        WritePackState(previous);
        return;
    }
    // The changed bit and the float's 32 bits in one write.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // The set bit 32 is the changed flag, above the float's own bits. The result has to match what
    // SerializeNumber reads back: one bit, then the float.
    m_Stream->WriteNumberBits((uint64_t(1) << 32) | bits, 33);
    WritePackState(value);
    m_Changed = true;
}

void BitstreamPacker::Serialize(float& value, float maxDelta) { SerializeFloat(value, maxDelta); }

// Each component has its own changed bit and is held to the tolerance by itself, not by the
// distance moved. In delta mode the vector costs 3 bits when still and 99 when all three change.
void BitstreamPacker::Serialize(Vector3f& value, float maxDelta)
{
    SerializeFloat(value.x, maxDelta);
    SerializeFloat(value.y, maxDelta);
    SerializeFloat(value.z, maxDelta);
}

// Handled as four separate floats. With no previous state they are compared with 0 each, not with
// the identity rotation that the quaternion overload of ReadPackState would give.
void BitstreamPacker::Serialize(Quaternionf& value, float maxDelta)
{
    SerializeFloat(value.x, maxDelta);
    SerializeFloat(value.y, maxDelta);
    SerializeFloat(value.z, maxDelta);
    SerializeFloat(value.w, maxDelta);
}

void BitstreamPacker::Serialize(bool& value)
{
    if (!IsDeltaMode())
    {
        if (m_Reading)
        {
            bool read = false;
            if (m_Stream->ReadBit(read))
                value = read;
            else
                m_NoErrors = false;
        }
        else
        {
            m_Stream->WriteBit(value);
            m_Changed = true;
        }
        return;
    }
    bool previous;
    // The previous value does not shape what is sent, but it must be read to keep the record
    // position in step and to decide m_Changed.
    ReadPackState(previous);
    if (m_Reading)
    {
        bool read = false;
        if (m_Stream->ReadBit(read))
            value = read;
        else
            m_NoErrors = false;
        WritePackState(value);
        return;
    }
    // The value is its own single bit in delta mode too, as a changed flag in front of it would
    // only add to the cost.
    m_Stream->WriteBit(value);
    WritePackState(value);
    if (value != previous)
        m_Changed = true;
}

void BitstreamPacker::Serialize(NetworkViewID& value)
{
    if (!IsDeltaMode())
    {
        if (m_Reading)
            ReadFull(value);
        else
        {
            WriteFull(value);
            m_Changed = true;
        }
        return;
    }
    NetworkViewID previous;
    ReadPackState(previous);
    if (m_Reading)
    {
        bool changed = false;
        // Set before the stream is read, so that an unchanged ID needs nothing further.
        value = previous;
        if (!m_Stream->ReadBit(changed))
            m_NoErrors = false;
        else if (changed)
            ReadFull(value);
        WritePackState(value);
        return;
    }
    if (value == previous)
    {
        m_Stream->Write0();
        WritePackState(previous);
        return;
    }
    m_Stream->Write1();
    WriteFull(value);
    WritePackState(value);
    m_Changed = true;
}

void BitstreamPacker::Serialize(std::string& value)
{
    RakNet::StringCompressor& compressor = RakNet::StringCompressor::Instance();
    if (!IsDeltaMode())
    {
        if (m_Reading)
        {
            if (!compressor.DecodeString(value, kNetworkStringCharacterLimit, m_Stream))
            {
                // A text that fails to decode becomes empty, whereas a number that fails to read
                // keeps the caller's value.
                value.clear();
                m_NoErrors = false;
            }
        }
        else
        {
            compressor.EncodeString(value, kNetworkStringCharacterLimit, m_Stream);
            m_Changed = true;
        }
        return;
    }
    std::string previous;
    ReadPackState(previous);
    if (m_Reading)
    {
        bool changed = false;
        // Decoded into a separate string, so that a partial result of a failed decode never
        // reaches the value; the previous text is used instead.
        std::string decoded;
        if (m_Stream->ReadBit(changed) && changed && compressor.DecodeString(decoded, kNetworkStringCharacterLimit, m_Stream))
            value = decoded;
        else
            value = previous;
        WritePackState(value);
        return;
    }
    // The record keeps the whole text even where the wire carries less, so a
    // long text is not sent again until it changes.
    if (value == previous)
        m_Stream->Write0();
    else
    {
        m_Stream->Write1();
        compressor.EncodeString(value, kNetworkStringCharacterLimit, m_Stream);
        m_Changed = true;
    }
    WritePackState(value);
}

// The length is not sent, so both sides must already agree on it. The block has no changed bit and
// no place in the record, so it is sent whole each time, even in delta mode.
void BitstreamPacker::Serialize(uint8_t* data, size_t length)
{
    if (m_Reading)
    {
        // Compared in whole bytes and before the multiplication, so an oversized length is refused
        // before length * 8 could overflow. With 20 unread bits, 2 bytes pass and 3 do not.
        if (length > m_Stream->GetNumberOfUnreadBits() / 8 || !m_Stream->ReadBits(data, length * 8))
            m_NoErrors = false;
        return;
    }
    if (length != 0)
        m_Stream->WriteBits(data, length * 8);
    // Set even for an empty block, which writes no bits.
    m_Changed = true;
}
