// The readers of network views' data as peers' packets hand them over: the
// state packer (with and without a previous state), remote call arguments of
// any declared kinds, and the network instantiation payload. One binary, the
// first input byte choosing the reader.
//
// Whatever the bytes, nothing is read past the input or allocated beyond what
// its bits can hold; a packer's record holds exactly the values read; what was
// read in full writes back to the same values; an instantiation payload never
// holds more view IDs than its bits could carry.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "External/RakNet/BitStream.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Networking/BitstreamPacker.h"
#include "Runtime/Networking/ForwardLinearAllocator.h"
#include "Runtime/Networking/NetworkInstantiationPayload.h"
#include "Runtime/Networking/NetworkMessageInfo.h"
#include "Runtime/Networking/NetworkRPCArguments.h"

namespace
{
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "FuzzNetworkViewReads: %s\n", what);
    std::abort();
}

bool Same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, 4) == 0; }

// Every kind of value a view's state may hold, in one order.
struct State
{
    bool flag = false;
    uint8_t byte = 0;
    int16_t small = 0;
    uint32_t number = 0;
    float real = 0;
    Vector3f vector = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    NetworkViewID id;
    std::string text;
    void Serialize(BitstreamPacker& packer)
    {
        packer.Serialize(flag);
        packer.Serialize(byte);
        packer.Serialize(small);
        packer.Serialize(number);
        packer.Serialize(real, 0.01f);
        packer.Serialize(vector, 0.01f);
        packer.Serialize(rotation, 0.01f);
        packer.Serialize(id);
        packer.Serialize(text);
    }
    // The record's bytes for these values.
    size_t RecordSize() const { return 1 + 1 + 2 + 4 + 4 + 12 + 16 + 12 + 4 + text.size(); }
};

void FuzzPacker(const uint8_t* data, size_t size)
{
    if (size < 2)
        return;
    const bool delta = (data[0] & 1) != 0;
    const size_t previousLength = delta ? size_t(data[1]) % (size - 1) : 0;
    const uint8_t* previous = data + 2;
    const size_t previousAvailable = size - 2 < previousLength ? size - 2 : previousLength;
    RakNet::BitStream stream(data + 2 + previousAvailable, size - 2 - previousAvailable);
    State state;
    std::vector<uint8_t> record;
    BitstreamPacker reader(stream, delta ? &record : nullptr, previous, previousAvailable, true);
    state.Serialize(reader);
    if (delta && record.size() != state.RecordSize())
        Fail("the record does not hold exactly the values read");
    if (delta || !reader.HasNoErrors())
        return;
    // Read in full, so written in full it reads back the same.
    RakNet::BitStream again;
    State copy = state;
    BitstreamPacker writer(again, false);
    copy.Serialize(writer);
    State reread;
    BitstreamPacker rereader(again, true);
    reread.Serialize(rereader);
    if (!rereader.HasNoErrors() || reread.number != state.number || reread.small != state.small || reread.byte != state.byte || reread.flag != state.flag ||
        !Same(reread.real, state.real) || !Same(reread.vector.x, state.vector.x) || !Same(reread.rotation.w, state.rotation.w) || reread.text != state.text)
        Fail("values read in full do not write back to themselves");
}

struct CountingFactory : RPCArgumentFactory
{
    uint64_t arrayBytes = 0;
    std::vector<std::vector<uint8_t>> arrays;
    std::vector<std::string> strings;
    CountingFactory()
    {
        arrays.reserve(16);
        strings.reserve(16);
    }
    void* NewString(const std::string* text) override
    {
        if (text == nullptr)
            return nullptr;
        if (text->size() > 4095)
            Fail("a string longer than the limit was decoded");
        strings.push_back(*text);
        return &strings.back();
    }
    void* NewArray(RPCArgumentKind element, uint32_t count, uint8_t*& elements) override
    {
        arrayBytes += uint64_t(count) * RPCArgumentSize(element);
        arrays.emplace_back(size_t(count) * RPCArgumentSize(element) + 1);
        elements = arrays.back().data();
        return &arrays.back();
    }
};

void FuzzArguments(const uint8_t* data, size_t size)
{
    if (size < 2)
        return;
    // The declaration: up to 12 parameters, one kind a byte (arrays take their
    // element kind from the byte's high half).
    const size_t count = data[0] % 13;
    if (size < 1 + count)
        return;
    std::vector<RPCArgumentType> types(count);
    for (size_t i = 0; i < count; ++i)
    {
        types[i].kind = RPCArgumentKind(data[1 + i] % 12);
        types[i].element = RPCArgumentKind((data[1 + i] >> 4) % 12);
    }
    const size_t offset = 1 + count;
    RakNet::BitStream stream(data + offset, size - offset);
    ForwardLinearAllocator values(1024, kMemNetwork);
    CountingFactory factory;
    std::vector<void*> arguments(count);
    NetworkMessageInfo info;
    const bool read = ReadRPCArguments(stream, types.data(), count, info, values, factory, arguments.data());
    if (factory.arrayBytes > size - offset)
        Fail("arrays were made larger than the input holds");
    if (!read)
        return;
    for (size_t i = 0; i < count; ++i)
        if (arguments[i] == nullptr && types[i].kind != RPCArgumentKind::kString)
            Fail("a decoded argument has no value");
}

void FuzzInstantiation(const uint8_t* data, size_t size)
{
    RakNet::BitStream stream(data, size);
    NetworkInstantiation payload;
    const char* error = nullptr;
    if (!ReadNetworkInstantiation(stream, payload, error))
        return;
    if (payload.viewIDs.size() * NetworkViewID::kShortFormBits > size * 8)
        Fail("more view IDs than the payload's bits can carry");
    if (!std::isfinite(payload.position.x) || !std::isfinite(payload.rotation.w))
        Fail("a position that is no finite number was taken");
    RakNet::BitStream again;
    WriteNetworkInstantiation(again, payload);
    NetworkInstantiation reread;
    if (!ReadNetworkInstantiation(again, reread, error) || reread.viewIDs != payload.viewIDs || reread.componentIndex != payload.componentIndex ||
        reread.group != payload.group)
        Fail("a payload read does not write back to itself");
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    switch (data[0] % 3)
    {
    case 0: FuzzPacker(data + 1, size - 1); break;
    case 1: FuzzArguments(data + 1, size - 1); break;
    default: FuzzInstantiation(data + 1, size - 1); break;
    }
    return 0;
}

extern "C" const char* __lsan_default_suppressions() { return "leak:BucketAllocator::AddLargeBlock\n"; }
