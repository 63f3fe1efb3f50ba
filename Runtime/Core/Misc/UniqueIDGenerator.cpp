#include "Runtime/Core/Misc/UniqueIDGenerator.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"

namespace
{
// Slot 0 is reserved so that 0 is never a valid ID.
constexpr uint32_t kReservedEntry = 0x00FFFFFFu;
constexpr uint32_t kCleanedUpHead = 0xFFFFFFFFu;

void ReportBadID(const char* what, uint32_t value)
{
    ErrorString(Format("UniqueIDGenerator: %s 0x%08x is not alive; it is not freed.", what, value).c_str());
}
}

UniqueIDGenerator::UniqueIDGenerator(MemLabelId label) : m_Table(label), m_FreeHead(1)
{
    m_Table.push_back(kReservedEntry);
}

UniqueSmallID UniqueIDGenerator::CreateID()
{
    if (m_FreeHead > m_Table.size())
    {
        ErrorString("UniqueIDGenerator: CreateID on a generator that was cleaned up.");
        return 0;
    }
    if (m_FreeHead == m_Table.size())
    {
        // The new slot's entry holds index + 1, which must fit in 24 bits.
        if (m_Table.size() >= kMaxSlots)
        {
            ErrorString("UniqueIDGenerator: all 16,777,215 slots are in use.");
            return 0;
        }
        // A new slot points past the end, so taking it leaves no free slot.
        m_Table.push_back((uint32_t)m_Table.size() + 1);
    }
    uint32_t index = m_FreeHead;
    uint32_t entry = m_Table[index];
    m_FreeHead = entry & kIndexMask;
    uint32_t generation = ((entry >> 24) + 1) & 0xFF;
    UniqueSmallID id = (generation << 24) | index;
    m_Table[index] = id;
    return id;
}

void UniqueIDGenerator::FreeSlot(uint32_t index)
{
    m_Table[index] = (m_Table[index] & ~kIndexMask) | m_FreeHead;
    m_FreeHead = index;
}

void UniqueIDGenerator::DestroyID(UniqueSmallID id)
{
    if (!Exists(id))
    {
        ReportBadID("DestroyID of", id);
        return;
    }
    FreeSlot(id & kIndexMask);
}

void UniqueIDGenerator::DestroyPureIndex(uint32_t index)
{
    if (index == 0 || index >= m_Table.size() || (m_Table[index] & kIndexMask) != index)
    {
        ReportBadID("DestroyPureIndex of", index);
        return;
    }
    FreeSlot(index);
}

void UniqueIDGenerator::DestroyAllIndices()
{
    for (uint32_t index = 1; index < m_Table.size(); ++index)
        if ((m_Table[index] & kIndexMask) == index)
            FreeSlot(index);
}

bool UniqueIDGenerator::Exists(UniqueSmallID id) const
{
    uint32_t index = id & kIndexMask;
    // Slot 0 holds the reserved entry, which no ID equals.
    return index < m_Table.size() && m_Table[index] == id;
}

void UniqueIDGenerator::Cleanup()
{
    m_Table.clear_dealloc();
    m_FreeHead = kCleanedUpHead;
}
