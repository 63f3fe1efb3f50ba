// A layer mask as script fields and engine components hold it: one 32-bit word
// of bits, laid out like the managed LayerMask. Stored as version 2 with the
// single member "m_Bits".
#pragma once

#include <cstdint>

#include "Runtime/Objects/Transfer/SerializeTraits.h"
#include "Runtime/Objects/Transfer/TransferMetaFlags.h"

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
        // A mask written before there were 32 layers (version 1) whose bit 5 is
        // set meant every layer above it too.
        if (transfer.IsOldVersion(1) && (m_Bits & 0x20u) != 0)
            m_Bits |= 0xFFFF0000u;
    }
};

static_assert(sizeof(BitField) == 4, "the managed LayerMask is one 32-bit word");
