// The stored form of a VezodGUID: "GUID" with the four unsigned words
// "data[0]" to "data[3]", each in the file's byte order.
#pragma once

#include "Runtime/Core/Misc/VezodGUID.h"
#include "Runtime/Objects/Transfer/SerializeTraits.h"

template<>
struct SerializeTraits<VezodGUID> : SerializeTraitsBase<VezodGUID>
{
    static constexpr size_t kMinimumStreamedSize = 16;
    static const char* GetTypeString(const void* = nullptr) { return "GUID"; }
    template<class TransferFunction>
    static void Transfer(VezodGUID& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.data[0], "data[0]");
        transfer.Transfer(data.data[1], "data[1]");
        transfer.Transfer(data.data[2], "data[2]");
        transfer.Transfer(data.data[3], "data[3]");
    }
};
