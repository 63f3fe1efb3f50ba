/*
 * Holds one process-wide host pointer. A scope reads it once on entry and hands the cookie back to
 * that same host on exit.
 */
#include "Runtime/Core/Threads/BlockingRegion.h"

#include "Runtime/Core/Utilities/InterfaceSlot.h"

VEZOD_ATOMIC_INTERFACE_SLOT(IBlockingRegionHost, s_Host, GetBlockingRegionHost, SetBlockingRegionHost);

ScopedBlockingRegion::ScopedBlockingRegion() : m_Host(GetBlockingRegionHost()), m_Cookie(nullptr)
{
    if (m_Host != nullptr)
        m_Cookie = m_Host->EnterBlockingRegion();
}

ScopedBlockingRegion::~ScopedBlockingRegion()
{
    if (m_Host != nullptr)
        m_Host->LeaveBlockingRegion(m_Cookie);
}
