/*
 * Turns the arguments of a remote procedure call into bits and back, driven by a kind for each
 * parameter. Single values and arrays pass through a BitstreamPacker, strings through RakNet's
 * string compressor on the same stream. When reading, value kinds land in the caller's linear
 * allocator, strings and arrays in objects from the factory, and the argument table receives
 * pointers to them. No kind is written to the stream, so both ends must use the same parameter
 * list in the same order.
 */
#include "Runtime/Networking/NetworkRPCArguments.h"

#include <cstring>
#include <new>

#include "External/RakNet/BitStream.h"
#include "External/RakNet/StringCompressor.h"
#include "Runtime/Networking/BitstreamPacker.h"
#include "Runtime/Networking/ForwardLinearAllocator.h"
#include "Runtime/Networking/NetworkMessageInfo.h"

// Array elements travel as they lie in memory, so the layouts are the wire's.
static_assert(sizeof(Vector3f) == 12 && sizeof(Quaternionf) == 16 && sizeof(NetworkViewID) == 12, "array elements keep their wire sizes");
static_assert(offsetof(Quaternionf, x) == 0 && offsetof(Quaternionf, w) == 12, "quaternion elements travel x, y, z, w");

// Serves both as the allocation size for single values and as the element stride for arrays.
// Strings, arrays and unsupported kinds yield 0, so a caller has to rule those out before
// multiplying by it.
size_t RPCArgumentSize(RPCArgumentKind kind)
{
    switch (kind)
    {
    case RPCArgumentKind::kBool:
    case RPCArgumentKind::kByte: return 1;
    case RPCArgumentKind::kInt:
    case RPCArgumentKind::kFloat:
    case RPCArgumentKind::kNetworkPlayer: return 4;
    case RPCArgumentKind::kNetworkViewID:
    case RPCArgumentKind::kVector3: return 12;
    case RPCArgumentKind::kQuaternion: return 16;
    case RPCArgumentKind::kMessageInfo: return sizeof(NetworkMessageInfo);
    default: return 0;
    }
}

// kByte is accepted here although it has no encoding as a single argument: WriteRPCValue writes
// nothing for it and ReadRPCArguments refuses it.
bool IsRPCArrayElement(RPCArgumentKind kind)
{
    switch (kind)
    {
    case RPCArgumentKind::kBool:
    case RPCArgumentKind::kByte:
    case RPCArgumentKind::kInt:
    case RPCArgumentKind::kFloat:
    case RPCArgumentKind::kNetworkPlayer:
    case RPCArgumentKind::kNetworkViewID:
    case RPCArgumentKind::kVector3:
    case RPCArgumentKind::kQuaternion: return true;
    default: return false;
    }
}

// The value is not const because the packer's Serialize takes references and serves reading as
// well as writing. Kinds without a case write nothing: strings and arrays have writers of their
// own, and the message information is supplied by the receiver.
void WriteRPCValue(BitstreamPacker& packer, RPCArgumentKind kind, void* value)
{
    switch (kind)
    {
    case RPCArgumentKind::kBool:
    {
        // Any nonzero byte counts as true and becomes a single bit, whereas a bool inside an array
        // takes a whole byte.
        bool flag = *static_cast<uint8_t*>(value) != 0;
        packer.Serialize(flag);
        break;
    }
    case RPCArgumentKind::kInt:
    case RPCArgumentKind::kNetworkPlayer: packer.Serialize(*static_cast<uint32_t*>(value)); break;
    case RPCArgumentKind::kFloat: packer.Serialize(*static_cast<float*>(value), 0.0f); break;
    case RPCArgumentKind::kNetworkViewID: packer.Serialize(*static_cast<NetworkViewID*>(value)); break;
    case RPCArgumentKind::kVector3: packer.Serialize(*static_cast<Vector3f*>(value), 0.0f); break;
    case RPCArgumentKind::kQuaternion: packer.Serialize(*static_cast<Quaternionf*>(value), 0.0f); break;
    default: break;
    }
}

void WriteRPCArray(BitstreamPacker& packer, RPCArgumentKind element, void* elements, uint32_t count)
{
    packer.Serialize(count);
    // The elements go as one raw block: three Vector3 make 4 bytes of count and 3 * 12 = 36 bytes
    // of data.
    packer.Serialize(static_cast<uint8_t*>(elements), size_t(count) * RPCArgumentSize(element));
}

void WriteRPCString(RakNet::BitStream& stream, const std::string& text)
{
    // The limit given here has to equal the one in ReadRPCString, since encoder and decoder both
    // work from it.
    RakNet::StringCompressor::Instance().EncodeString(text, kNetworkStringCharacterLimit, &stream);
}

bool ReadRPCString(RakNet::BitStream& stream, std::string& text)
{
    return RakNet::StringCompressor::Instance().DecodeString(text, kNetworkStringCharacterLimit, &stream);
}

bool ReadRPCArguments(RakNet::BitStream& stream, const RPCArgumentType* types, size_t count, const NetworkMessageInfo& info, ForwardLinearAllocator& values,
                      RPCArgumentFactory& factory, void** arguments)
{
    // The packer reads from the same stream that ReadRPCString and the unread-bits check use
    // directly, so all of them share one read position.
    BitstreamPacker packer(stream, true);
    for (size_t i = 0; i < count; ++i)
    {
        // If the read fails at this parameter, later entries of the table have not been written,
        // so a caller must not use the table after false.
        arguments[i] = nullptr;
        const RPCArgumentKind kind = types[i].kind;
        switch (kind)
        {
        case RPCArgumentKind::kBool:
        {
            uint8_t* value = static_cast<uint8_t*>(values.allocate(1, 4));
            if (value == nullptr)
                return false;
            bool flag = false;
            packer.Serialize(flag);
            *value = flag ? 1 : 0;
            arguments[i] = value;
            break;
        }
        case RPCArgumentKind::kInt:
        case RPCArgumentKind::kFloat:
        case RPCArgumentKind::kNetworkPlayer:
        case RPCArgumentKind::kNetworkViewID:
        case RPCArgumentKind::kVector3:
        case RPCArgumentKind::kQuaternion:
        {
            void* value = values.allocate(RPCArgumentSize(kind), 4);
            if (value == nullptr)
                return false;
            std::memset(value, 0, RPCArgumentSize(kind));
            // These two get a constructed object in the raw memory before Serialize receives a
            // reference to it.
            if (kind == RPCArgumentKind::kNetworkViewID)
                new (value) NetworkViewID();
            else if (kind == RPCArgumentKind::kQuaternion)
                new (value) Quaternionf(0, 0, 0, 0);
            if (kind == RPCArgumentKind::kInt || kind == RPCArgumentKind::kNetworkPlayer)
                packer.Serialize(*static_cast<uint32_t*>(value));
            else if (kind == RPCArgumentKind::kFloat)
                packer.Serialize(*static_cast<float*>(value), 0.0f);
            else if (kind == RPCArgumentKind::kNetworkViewID)
                packer.Serialize(*static_cast<NetworkViewID*>(value));
            else if (kind == RPCArgumentKind::kVector3)
                packer.Serialize(*static_cast<Vector3f*>(value), 0.0f);
            else
                packer.Serialize(*static_cast<Quaternionf*>(value), 0.0f);
            arguments[i] = value;
            break;
        }
        case RPCArgumentKind::kString:
        {
            std::string text;
            // A string that does not decode does not end the call by itself: the factory is given
            // null and chooses what the method receives.
            arguments[i] = ReadRPCString(stream, text) ? factory.NewString(&text) : factory.NewString(nullptr);
            break;
        }
        case RPCArgumentKind::kMessageInfo:
        {
            // Takes no bits from the stream. The alignment is 8 because the structure starts with
            // a double; the other values need only 4.
            void* value = values.allocate(sizeof(NetworkMessageInfo), 8);
            if (value == nullptr)
                return false;
            arguments[i] = new (value) NetworkMessageInfo(info);
            break;
        }
        case RPCArgumentKind::kArray:
        {
            const RPCArgumentKind element = types[i].element;
            // Has to come before the size check: a kind of size 0 would make every count come to 0
            // bytes and pass it.
            if (!IsRPCArrayElement(element))
                return false;
            uint32_t elements = 0;
            packer.Serialize(elements);
            // The count comes from the wire: believed only as far as the bits
            // that remain hold that many elements.
            const uint64_t bytes = uint64_t(elements) * RPCArgumentSize(element);
            // The error test comes first, so a count that was cut off is not used. In 64 bits even
            // the largest count times 16 bytes times 8 fits; three Vector3 need 36 * 8 = 288
            // remaining bits.
            if (!packer.HasNoErrors() || bytes * 8 > stream.GetNumberOfUnreadBits())
                return false;
            uint8_t* data = nullptr;
            void* array = factory.NewArray(element, elements, data);
            // An empty array may come without a data pointer, but with elements to fill a null one
            // is a failure.
            if (array == nullptr || (elements != 0 && data == nullptr))
                return false;
            packer.Serialize(data, size_t(bytes));
            // A managed bool is 0 or 1; any other byte is read as true.
            if (element == RPCArgumentKind::kBool)
                for (uint32_t e = 0; e < elements; ++e)
                    data[e] = data[e] != 0 ? 1 : 0;
            arguments[i] = array;
            break;
        }
        default: return false;
        }
        // One check after the switch covers the reads of all kinds above, so a truncated value
        // ends the loop before the next parameter is read from a wrong position.
        if (!packer.HasNoErrors())
            return false;
    }
    return true;
}
