/*
 * Checks that WeakPtrSharedData counts references correctly across threads and destroys itself
 * once, on the last release. A subclass counts its destructor calls in an atomic.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Core/Misc/WeakPtrSharedData.h"

namespace
{
std::atomic<int> s_Destroyed{0};

class TestWeakData : public WeakPtrSharedData
{
public:
    TestWeakData(MemLabelId label, void* target) : WeakPtrSharedData(label), m_Target(target) {}
    ~TestWeakData() override { ++s_Destroyed; }
    void* GetRawPtr() const override { return m_Target; }
    void* m_Target;
};
}

TEST(WeakPtrSharedData, LastReleaseOnAnyThreadDestroysOnce)
{
    // The counter is static, so it is cleared to keep repeated runs independent.
    s_Destroyed = 0;
    int object = 0;
    TestWeakData* data = VEZOD_NEW(TestWeakData, kMemDefault)(kMemDefault, &object);
    EXPECT_EQ(data->GetRefCount(), 1);
    EXPECT_EQ(data->GetMemoryLabel(), kMemDefault);
    EXPECT_EQ(data->GetRawPtr(), &object);

    const int kThreads = 4, kCopies = 10000;
    // The main thread adds 40,000 references to the initial one. Each loop pass below adds one and
    // releases two, so the threads together give back exactly 40,000 and one remains.
    for (int i = 0; i < kThreads * kCopies; ++i)
        data->AddRef();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([data] {
            for (int i = 0; i < kCopies; ++i)
            {
                data->AddRef();
                data->Release();
                data->Release();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(s_Destroyed.load(), 0);
    EXPECT_EQ(data->GetRefCount(), 1);
    data->Release();
    EXPECT_EQ(s_Destroyed.load(), 1);
}
