// A layer mask as script fields hold it: one 32-bit word of bits, laid out like
// the managed LayerMask. Stored as version 2 with the single member "m_Bits".
#pragma once

#include <cstdint>

#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferMetaFlags.h"

struct BitField
{
    uint32_t m_Bits = 0;

    static constexpr bool AllowTransferOptimization() { return true; }
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", static_cast<TransferMetaFlags>(0x400001));
    }
};

static_assert(sizeof(BitField) == 4, "the managed LayerMask is one 32-bit word");
