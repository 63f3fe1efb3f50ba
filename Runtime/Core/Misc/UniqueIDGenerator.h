// Compact 32-bit IDs: a slot index in bits 0-23 and a generation in bits 24-31, so a
// stale ID (its slot freed or reused) is detected. Not locked: one thread at a time.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

typedef uint32_t UniqueSmallID;

class UniqueIDGenerator
{
public:
    static constexpr uint32_t kIndexMask = 0x00FFFFFFu;
    static constexpr uint32_t kMaxSlots = 0x00FFFFFFu;

    explicit UniqueIDGenerator(MemLabelId label);

    // 0 (with an error) when every slot is in use or the generator was cleaned up.
    UniqueSmallID CreateID();
    uint32_t CreatePureIndex() { return CreateID() & kIndexMask; }
    // A dead or foreign ID is refused with an error: freeing it would put a slot on
    // the free list twice and later hand one slot to two owners.
    void DestroyID(UniqueSmallID id);
    void DestroyPureIndex(uint32_t index);
    void DestroyAllIndices();
    bool Exists(UniqueSmallID id) const;
    // Frees the table; the generator must be constructed again before use.
    void Cleanup();

    size_t GetSlotCount() const { return m_Table.size(); }

private:
    void FreeSlot(uint32_t index);

    dynamic_array<uint32_t> m_Table;
    uint32_t m_FreeHead;
};
