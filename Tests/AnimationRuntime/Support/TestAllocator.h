// An allocator for the runtime's tests: real aligned blocks, each one counted,
// so a test can see that every Create is undone by its Destroy, and an
// optional budget after which it fails like a full heap.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>

#include "Runtime/Serialization/KinetraAllocator.h"

namespace kinetratest
{
class TestAllocator : public kinetra::memory::Allocator
{
public:
    ~TestAllocator() override { EXPECT_TRUE(m_Live.empty()) << m_Live.size() << " blocks leaked"; }

    void* Allocate(unsigned long size, unsigned long alignment) override
    {
        if (m_Budget == 0)
            return nullptr;
        if (m_Budget > 0)
            --m_Budget;
        if (alignment < sizeof(void*))
            alignment = sizeof(void*);
        const unsigned long rounded = (size + alignment - 1) / alignment * alignment;
        void* block = std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
        m_Live.insert(block);
        return block;
    }
    void Deallocate(void* block) override
    {
        if (block == nullptr)
            return;
        EXPECT_EQ(m_Live.erase(block), 1u) << "a block this allocator did not hand out";
        std::free(block);
    }

    size_t LiveBlocks() const { return m_Live.size(); }
    // Allocations left before the allocator returns null; -1 for no limit.
    void SetBudget(long budget) { m_Budget = budget; }

private:
    std::set<void*> m_Live;
    long m_Budget = -1;
};
}  // namespace kinetratest
