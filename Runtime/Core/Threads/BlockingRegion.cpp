#include "Runtime/Core/Threads/BlockingRegion.h"

#include <atomic>

namespace
{
std::atomic<const BlockingRegionHooks*> s_Hooks{nullptr};
}

void SetBlockingRegionHooks(const BlockingRegionHooks* hooks)
{
    s_Hooks.store(hooks, std::memory_order_release);
}

ScopedBlockingRegion::ScopedBlockingRegion() : m_Hooks(s_Hooks.load(std::memory_order_acquire)), m_Cookie(nullptr)
{
    if (m_Hooks != nullptr)
        m_Cookie = m_Hooks->enter();
}

ScopedBlockingRegion::~ScopedBlockingRegion()
{
    if (m_Hooks != nullptr)
        m_Hooks->leave(m_Cookie);
}
