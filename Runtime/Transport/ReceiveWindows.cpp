/*
 * Judges packet and message IDs against sliding bit masks and puts early sequenced messages back
 * in order. Distances are taken in wrapping unsigned arithmetic, so the numbers may run through
 * zero; bit 0 of a mask stands for the newest ID. The ring holds event pointers without freeing
 * them, so TakeAny has to empty it before Init clears the slots.
 */
#include "Runtime/Transport/ReceiveWindows.h"

namespace VNET
{
void ReplayProtector::InitPacketId(uint16_t packetId)
{
    m_Newest = packetId;
    m_Mask = 0xFFFFFFFFu;
    m_Initialised = true;
    m_NewestMayRepeat = true;
}

void ReplayProtector::Reset()
{
    m_Initialised = false;
    m_Newest = 0;
    m_Mask = 0xFFFFFFFFu;
    m_NewestMayRepeat = false;
}

ReplayProtector::Result ReplayProtector::Check(uint16_t packetId)
{
    if (!m_Initialised)
        return {true, 0};
    const uint16_t d = uint16_t(packetId - m_Newest);
    if (d == 0)
    {
        const bool pass = m_NewestMayRepeat;
        m_NewestMayRepeat = false;
        return {pass, 0};
    }
    if (d <= 32766)
    {
        // Shifting 32 bits by 32 or more is undefined, hence the restart. From newest 10, packet
        // 13 gives d = 3 and a gap of 2.
        m_Mask = d >= 32 ? 1u : (m_Mask << d) | 1u;
        m_Newest = packetId;
        m_NewestMayRepeat = false;
        return {true, uint16_t(d - 1)};
    }
    // Distance behind the newest: with newest 10, packet 8 gives d = 65534 and k = 2.
    const uint32_t k = 65536u - d;
    if (k >= 32 || (m_Mask >> k) & 1u)
        return {false, 0};
    m_Mask |= 1u << k;
    return {true, 0};
}

void ReliableReceiveWindow::Reset(uint32_t width)
{
    m_Width = width > 32 ? 64 : 32;
    // All bits set means nothing before the start counts as missing, so the window can advance at
    // once.
    m_Mask = WidthMask();
    m_Newest = 0;
}

ReliableVerdict ReliableReceiveWindow::Receive(uint16_t id, uint8_t& owedAcks)
{
    const uint16_t back = uint16_t(m_Newest - id);
    if (back > 32766)
    {
        const uint32_t k = uint16_t(id - m_Newest);
        if (k > m_Width)
            return ReliableVerdict::kTooNew;
        owedAcks = 3;
        // The k oldest bits are the messages that would leave the window.
        const uint64_t leaving = k >= m_Width ? WidthMask() : (WidthMask() >> (m_Width - k)) << (m_Width - k);
        // With width 32 and k = 2, bits 31 and 30 must be set. Otherwise the window stays where it
        // is.
        if ((m_Mask & leaving) != leaving)
            return ReliableVerdict::kUnacknowledgedOld;
        m_Mask = k >= m_Width ? 1u : ((m_Mask << k) | 1u) & WidthMask();
        m_Newest = id;
        return ReliableVerdict::kAccepted;
    }
    if (back >= m_Width)
        return ReliableVerdict::kTooOld;
    owedAcks = 3;
    const uint64_t bit = uint64_t(1) << back;
    if (m_Mask & bit)
        return ReliableVerdict::kDuplicate;
    m_Mask |= bit;
    return ReliableVerdict::kAccepted;
}

void ReorderRing::Init()
{
    for (void*& slot : m_Slots)
        slot = nullptr;
    m_Head = 0;
    m_Expected = 0;
    m_HasExpected = false;
}

bool ReorderRing::Insert(uint8_t sequence, void* event)
{
    if (!m_HasExpected)
    {
        m_Expected = sequence;
        m_HasExpected = true;
        if (m_Slots[m_Head] != nullptr)
            return false;
        m_Slots[m_Head] = event;
        return true;
    }
    const uint8_t d = uint8_t(sequence - m_Expected);
    if (d >= kSize)
        return false;
    void*& slot = m_Slots[(m_Head + d) % kSize];
    if (slot != nullptr)
        return false;
    slot = event;
    return true;
}

void* ReorderRing::PopReady()
{
    void* event = m_Slots[m_Head];
    if (event == nullptr)
        return nullptr;
    m_Slots[m_Head] = nullptr;
    // Moves together with m_Head, so that the head slot keeps matching the expected number.
    ++m_Expected;
    m_Head = uint8_t((m_Head + 1) % kSize);
    return event;
}
void* ReorderRing::TakeAny()
{
    for (void*& slot : m_Slots)
        if (slot != nullptr)
        {
            void* event = slot;
            slot = nullptr;
            return event;
        }
    return nullptr;
}
}  // namespace VNET
