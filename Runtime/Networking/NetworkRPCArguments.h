// The arguments of a script's remote procedure call as they travel: one
// encoding per declared parameter, in declaration order, bit after bit without
// alignment, written by a packer without delta mode.
//
//   bool 1 bit; int, float and NetworkPlayer (its player ID) 32 bits; a string
//   through the string compressor (at most 4,095 bytes); NetworkViewID its 16-
//   or 32-bit form; Vector3 and Quaternion 3 and 4 floats; a one-dimensional
//   array of bool, byte, int, float, NetworkPlayer, NetworkViewID, Vector3 or
//   Quaternion its element count (32 bits) and then its elements exactly as
//   they lie in memory (little-endian numbers, a bool one byte); a last
//   NetworkMessageInfo nothing (the receiver fills it in).
//
// The managed side (which types a method declares, the managed values) is
// NetworkViewRPC.cpp's; this file holds the wire form alone, so that it can be
// checked and fuzzed without the runtime.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class BitstreamPacker;
class ForwardLinearAllocator;
struct NetworkMessageInfo;
namespace RakNet
{
class BitStream;
}

enum class RPCArgumentKind : uint8_t
{
    kBool,
    kByte,
    kInt,
    kFloat,
    kString,
    kNetworkPlayer,
    kNetworkViewID,
    kVector3,
    kQuaternion,
    kArray,
    kMessageInfo,
    kUnsupported
};

struct RPCArgumentType
{
    RPCArgumentKind kind = RPCArgumentKind::kUnsupported;
    // For arrays: the element's kind (never kString, kArray or kMessageInfo).
    RPCArgumentKind element = RPCArgumentKind::kUnsupported;
};

// The bytes a value of the kind takes in memory (as an argument or an array
// element): 1, 1, 4, 4, -, 4, 12, 12, 16.
size_t RPCArgumentSize(RPCArgumentKind kind);
// The element kinds an array may have.
bool IsRPCArrayElement(RPCArgumentKind kind);

// Writes one argument from its value in memory (for arrays: the elements and
// their count; for strings: the text).
void WriteRPCValue(BitstreamPacker& packer, RPCArgumentKind kind, void* value);
void WriteRPCArray(BitstreamPacker& packer, RPCArgumentKind element, void* elements, uint32_t count);
// Cut to 4,095 bytes by the compressor.
void WriteRPCString(RakNet::BitStream& stream, const std::string& text);
bool ReadRPCString(RakNet::BitStream& stream, std::string& text);

// Where decoded strings and arrays go: the runtime's objects for a call, plain
// memory for tests and the fuzzer. Each returns what the method receives in the
// argument's slot (the object reference itself).
class RPCArgumentFactory
{
public:
    // A null text for a string that did not decode.
    virtual void* NewString(const std::string* text) = 0;
    // A new array of count elements, and where its element bytes start; null
    // when it cannot be made.
    virtual void* NewArray(RPCArgumentKind element, uint32_t count, uint8_t*& elements) = 0;

protected:
    ~RPCArgumentFactory() = default;
};

// Fills arguments[i] for every declared parameter: the address of its value in
// the allocator (value kinds, the message information), or the factory's object
// (strings, arrays). False when a kind is not supported, a value is cut short or
// an array claims more elements than the stream's remaining bits hold (checked
// before anything is allocated).
bool ReadRPCArguments(RakNet::BitStream& stream, const RPCArgumentType* types, size_t count, const NetworkMessageInfo& info, ForwardLinearAllocator& values,
                      RPCArgumentFactory& factory, void** arguments);
