/*
 * Finds, stores and drops the recorded display lists of one shader pass. FindEntry walks slots and
 * recency bytes in step, which works because insertions fill the slots from 0 upwards and valid
 * bytes stay ahead of the others.
 */
#include "Runtime/Shading/MaterialPassCache.h"

#include "Runtime/GraphicsDevice/Threaded/ThreadedDisplayList.h"

namespace Vezod
{
    void CachedShaderEntry::Release()
    {
        if (m_DisplayList != nullptr)
            m_DisplayList->Release();
        m_DisplayList = nullptr;
        m_Channels = nullptr;
    }

    CachedShaderEntry* CachedShaderPass::FindEntry(const ShaderKeywordSet& keywords)
    {
        for (int k = 0; k < kSlots; ++k)
        {
            // After two insertions the bytes are 0x81, 0x80, 3, 2: slots 0 and 1 are compared and
            // position 2 ends the search.
            if (!IsValid(k))
                return nullptr;
            if (m_Entries[k].m_Keywords != keywords)
                continue;
            if (k > 0)
            {
                const uint8_t moved = m_MRUIndices[k];
                for (int i = k; i > 0; --i)
                    m_MRUIndices[i] = m_MRUIndices[i - 1];
                m_MRUIndices[0] = moved;
            }
            return &m_Entries[k];
        }
        return nullptr;
    }

    void CachedShaderPass::InsertEntry(const CachedShaderEntry& entry)
    {
        const int slot = SlotAt(kSlots - 1);
        m_Entries[slot].Release();
        m_Entries[slot] = entry;
        for (int i = kSlots - 1; i > 0; --i)
            m_MRUIndices[i] = m_MRUIndices[i - 1];
        m_MRUIndices[0] = static_cast<uint8_t>(slot | kValid);
    }

    void CachedShaderPass::ReleaseAll()
    {
        for (CachedShaderEntry& entry : m_Entries)
            entry.Release();
        // Released entries keep their keywords, so with the valid bits left set a look-up could
        // return an entry whose list is null.
        ResetMRUIndices();
    }

    void CachedShaderPass::ResetMRUIndices()
    {
        for (int i = 0; i < kSlots; ++i)
            m_MRUIndices[i] = static_cast<uint8_t>(kSlots - 1 - i);
    }
}
