// The scene's filter answers per shape pair, asked for every pair of every step:
// an open-addressing table keyed by the two creation serials (the lower in the
// high half). Serials start at 1, so key 0 marks an empty slot. Linear probing,
// at most half full; erasing shifts the following run back, so no tombstones.
// A slot holds its key and its answer together: one cache line per look-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "External/PxBullet/PxBullet.h"

namespace physx
{
namespace bt
{
struct PairFilter
{
    bool collide;
    PxPairFlags flags;
};

class PairFilterCache
{
public:
    static uint64_t KeyOf(uint32_t serialA, uint32_t serialB)
    {
        return serialA < serialB ? (static_cast<uint64_t>(serialA) << 32 | serialB) : (static_cast<uint64_t>(serialB) << 32 | serialA);
    }

    // The entry of the key, or null.
    const PairFilter* Find(uint64_t key) const
    {
        if (m_Count == 0)
            return nullptr;
        for (size_t slot = SlotOf(key);; slot = (slot + 1) & m_Mask)
        {
            if (m_Slots[slot].key == key)
                return &m_Slots[slot].value;
            if (m_Slots[slot].key == 0)
                return nullptr;
        }
    }

    void Insert(uint64_t key, const PairFilter& value)
    {
        if ((m_Count + 1) * 2 > m_Slots.size())
            Grow();
        size_t slot = SlotOf(key);
        while (m_Slots[slot].key != 0 && m_Slots[slot].key != key)
            slot = (slot + 1) & m_Mask;
        if (m_Slots[slot].key == 0)
            ++m_Count;
        m_Slots[slot] = Slot{key, value};
    }

    // Drops every pair that holds the serial.
    void EraseSerial(uint32_t serial)
    {
        if (m_Count == 0)
            return;
        std::vector<uint64_t> doomed;
        for (const Slot& entry : m_Slots)
        {
            const uint64_t key = entry.key;
            if (key != 0 && (static_cast<uint32_t>(key >> 32) == serial || static_cast<uint32_t>(key) == serial))
                doomed.push_back(key);
        }
        for (uint64_t key : doomed)
            Erase(key);
    }

    size_t Size() const { return m_Count; }

private:
    size_t SlotOf(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> m_Shift); }

    void Erase(uint64_t key)
    {
        size_t slot = SlotOf(key);
        while (m_Slots[slot].key != key)
        {
            if (m_Slots[slot].key == 0)
                return;
            slot = (slot + 1) & m_Mask;
        }
        // Backward shift: each later entry of the run whose home lies at or
        // before the hole moves into it.
        size_t hole = slot;
        for (size_t next = (hole + 1) & m_Mask; m_Slots[next].key != 0; next = (next + 1) & m_Mask)
        {
            const size_t home = SlotOf(m_Slots[next].key);
            const bool movable = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
            if (movable)
            {
                m_Slots[hole] = m_Slots[next];
                hole = next;
            }
        }
        m_Slots[hole].key = 0;
        --m_Count;
    }

    void Grow()
    {
        std::vector<Slot> old;
        old.swap(m_Slots);
        const size_t capacity = old.empty() ? 64 : old.size() * 2;
        m_Slots.assign(capacity, Slot{0, PairFilter{false, 0}});
        m_Mask = capacity - 1;
        m_Shift = 64;
        for (size_t c = capacity; c > 1; c >>= 1)
            --m_Shift;
        m_Count = 0;
        for (const Slot& entry : old)
        {
            if (entry.key != 0)
                Insert(entry.key, entry.value);
        }
    }

    struct Slot
    {
        uint64_t key;
        PairFilter value;
    };
    std::vector<Slot> m_Slots;
    size_t m_Mask = 0;
    unsigned m_Shift = 64;
    size_t m_Count = 0;
};
}  // namespace bt
}  // namespace physx
