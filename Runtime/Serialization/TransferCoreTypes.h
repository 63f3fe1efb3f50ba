// Stored forms of Core value types that carry no transfer of their own.
//
// - Hash128: sixteen "UInt8" fields "bytes[0]" to "bytes[15]" in memory order
//   (16 bytes, no padding), so a hash reads the same in either byte order.
//
// A class transfers such a member directly (transfer.Transfer(m_Hash, "hash")).
// The vectors' stored forms are the math types' own, from MathSerialization.h:
// one definition for every file that transfers them.
#pragma once

#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/SerializeTraits.h"

template<>
struct SerializeTraits<Hash128> : SerializeTraitsBase<Hash128>
{
    static constexpr bool kIsPlainMemory = true;
    static constexpr size_t kMinimumStreamedSize = 16;
    static const char* GetTypeString(const void* = nullptr) { return "Hash128"; }

    template<class TransferFunction>
    static void Transfer(Hash128& data, TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",
                                               "bytes[6]",  "bytes[7]",  "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(data.hashData.bytes[i], kNames[i]);
    }
};

