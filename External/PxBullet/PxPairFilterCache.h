// The scene's filter answers per shape pair, asked for every pair of every step:
// an open-addressing table keyed by the two creation serials (the lower in the
// high half). Serials start at 1, so key 0 marks an empty slot. Linear probing,
// at most half full; erasing shifts the following run back, so no tombstones.
// A slot holds its key and its answer together: one cache line per look-up.
//
// Each serial also lists the keys inserted with it, so forgetting a shape
// costs its own pairs rather than a walk of the whole table: a level that
// unloads thousands of colliders one by one would otherwise pay the table's
// size for every one of them. The lists live off the look-up path; only an
// insert (a pair met for the first time) touches them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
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
        if (Place(key, value))
        {
            const uint32_t high = static_cast<uint32_t>(key >> 32), low = static_cast<uint32_t>(key);
            Link(high, key);
            if (low != high)
                Link(low, key);
        }
    }

    // Drops every pair that holds the serial. The other serial of each pair
    // keeps the key in its list; such a stale key is dropped when that list
    // is compacted or its serial erased, and erasing an absent key is a probe.
    void EraseSerial(uint32_t serial)
    {
        if (m_Count == 0)
        {
            // Nothing is live, so every list is stale.
            m_Links.clear();
            return;
        }
        const auto found = m_Links.find(serial);
        if (found == m_Links.end())
            return;
        for (uint64_t key : found->second.keys)
            Erase(key);
        m_Links.erase(found);
    }

    size_t Size() const { return m_Count; }

private:
    // A list is compacted when it doubles past its last live length, so a
    // serial that stays while its partners come and go (a floor under boxes
    // that are refiltered or replaced) keeps a list bounded by its live pairs.
    static constexpr size_t kMinimumCompaction = 16;
    struct Links
    {
        std::vector<uint64_t> keys;
        size_t compactAt = kMinimumCompaction;
    };

    size_t SlotOf(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> m_Shift); }

    // Stores the entry; true when the key was not in the table.
    bool Place(uint64_t key, const PairFilter& value)
    {
        size_t slot = SlotOf(key);
        while (m_Slots[slot].key != 0 && m_Slots[slot].key != key)
            slot = (slot + 1) & m_Mask;
        const bool added = m_Slots[slot].key == 0;
        if (added)
            ++m_Count;
        m_Slots[slot] = Slot{key, value};
        return added;
    }

    void Link(uint32_t serial, uint64_t key)
    {
        Links& links = m_Links[serial];
        links.keys.push_back(key);
        if (links.keys.size() < links.compactAt)
            return;
        // A pair erased through its partner and met again is listed twice;
        // one listed whose pair is gone is stale.
        std::sort(links.keys.begin(), links.keys.end());
        links.keys.erase(std::unique(links.keys.begin(), links.keys.end()), links.keys.end());
        links.keys.erase(std::remove_if(links.keys.begin(), links.keys.end(), [this](uint64_t listed) { return Find(listed) == nullptr; }),
                         links.keys.end());
        links.compactAt = std::max(kMinimumCompaction, links.keys.size() * 2);
    }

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
        // The keys move, the lists stay as they are.
        for (const Slot& entry : old)
        {
            if (entry.key != 0)
                Place(entry.key, entry.value);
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
    std::unordered_map<uint32_t, Links> m_Links;
};
}  // namespace bt
}  // namespace physx
