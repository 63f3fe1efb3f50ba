// A material's recordings of one shader pass: up to four display lists, each
// keyed by the keyword set it was recorded with, replayed instead of applying
// the pass again.
//
// Four recency bytes (position 0 the most recently inserted) decide which slot
// the next insertion overwrites: bits 0-6 name a slot, bit 7 marks the byte
// valid. A look-up compares slot k at position k while byte k is valid, and a
// hit at position k moves byte k to the front. After hits the bytes no longer
// follow the slots, so the slot overwritten next may be a recently used one;
// every filled slot is still compared, so this costs recordings, never a wrong
// replay.
#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/Properties/ShaderKeywordSet.h"

class ChannelAssigns;
class GfxDisplayList;

namespace Vezod
{
    struct CachedShaderEntry
    {
        GfxDisplayList* m_DisplayList = nullptr;   // holds one reference; null when empty
        const ChannelAssigns* m_Channels = nullptr;
        ShaderKeywordSet m_Keywords;

        // Drops the list's reference and empties the entry (keywords stay).
        void Release();
    };

    struct CachedShaderPass
    {
        static constexpr int kSlots = 4;
        static constexpr uint8_t kValid = 0x80;

        CachedShaderEntry m_Entries[kSlots];
        uint8_t m_MRUIndices[kSlots] = {3, 2, 1, 0};

        // The entry recorded with exactly these keywords, or null.
        CachedShaderEntry* FindEntry(const ShaderKeywordSet& keywords);
        // Stores the entry, taking over its list's reference, in the slot recency
        // byte 3 names (releasing what was there), and makes it the most recent.
        void InsertEntry(const CachedShaderEntry& entry);
        void ReleaseAll();
        void ResetMRUIndices();
        bool IsValid(int position) const { return (m_MRUIndices[position] & kValid) != 0; }
        int SlotAt(int position) const { return m_MRUIndices[position] & 0x7F; }
    };
}
