#include "Runtime/Core/Threads/BlockingRegion.h"

#include <atomic>

namespace
{
std::atomic<IBlockingRegionHost*> s_Host{nullptr};
}

IBlockingRegionHost* GetBlockingRegionHost()
{
    return s_Host.load(std::memory_order_acquire);
}

void SetBlockingRegionHost(IBlockingRegionHost* host)
{
    s_Host.store(host, std::memory_order_release);
}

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
