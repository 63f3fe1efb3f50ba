#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/Core/Allocator/StackAllocator.h"
#include "Runtime/Core/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Core/Allocator/TLSAllocator.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Tests/Support/LogCapture.h"

namespace
{
constexpr size_t kMB = 1024 * 1024;

// Runs body on a thread of its own: the thread-local slot is process-wide, and the
// main thread's slot may belong to the memory manager's temporary allocator.
template<class Body>
void RunOnNewThread(Body body)
{
    std::thread thread(body);
    thread.join();
}

StackAllocator* NewStack(size_t blockSize, BaseAllocator* overflow)
{
    // The TLS allocator frees the stacks it cleans up under label Manager.
    return VEZOD_NEW(StackAllocator, kMemManager)(blockSize, "ALLOC_TEMP_THREAD", overflow);
}

// Lets the test thread look at the statistics while the workers still hold memory.
class Gate
{
public:
    void Arrive()
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Arrived++;
        m_Changed.notify_all();
        m_Changed.wait(lock, [this] { return m_Open; });
    }
    void WaitFor(int count)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Changed.wait(lock, [&] { return m_Arrived >= count; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Open = true;
        m_Changed.notify_all();
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    int m_Arrived = 0;
    bool m_Open = false;
};

// The memory manager may already hold an instance, which makes every test
// instance log the one-instance error: keep it off the console.
struct TLSAllocatorTest : ::testing::Test
{
    LogCapture log;
    ThreadsafeLinearAllocator overflow{kMB, 2, "TEST_TEMP_JOB"};
    TLSAllocator tls{"ALLOC_TEMP_THREAD"};
};

TEST_F(TLSAllocatorTest, SecondInstanceLogsAndStillWorks)
{
    log.Clear();
    TLSAllocator second("ALLOC_TEMP_THREAD");
    EXPECT_TRUE(log.Contains("Only one instance of the TLS allocator is allowed because of TLS implementation"));
    ASSERT_EQ(log.Errors().size(), 1u);
}

TEST_F(TLSAllocatorTest, ForwardsToTheCallingThreadsStack)
{
    RunOnNewThread([&] {
        EXPECT_FALSE(tls.IsAssigned());
        StackAllocator* stack = NewStack(64 * 1024, &overflow);
        tls.ThreadInitialize(stack);
        EXPECT_EQ(tls.GetCurrentAllocator(), stack);
        EXPECT_TRUE(tls.IsAssigned());

        char* p = (char*)tls.Allocate(100, 16);
        EXPECT_EQ(p, stack->GetBlock() + 16);
        EXPECT_TRUE(tls.Contains(p));
        EXPECT_EQ(tls.GetPtrSize(p), 100u);
        p = (char*)tls.Reallocate(p, 300, 16);
        EXPECT_EQ(stack->GetPtrSize(p), 300u);

        // Overflow blocks are sized by the overflow allocator's header.
        void* big = tls.Allocate(100000, 16);
        EXPECT_FALSE(stack->InBlock(big));
        EXPECT_TRUE(tls.Contains(big));
        EXPECT_EQ(tls.GetPtrSize(big), 100000u);
        EXPECT_TRUE(tls.TryDeallocate(big));
        tls.Deallocate(p);
        EXPECT_TRUE(stack->IsEmpty());

        // Maintenance reaches the thread's stack: it regrows after the spill.
        tls.FrameMaintenance(false);
        EXPECT_EQ(stack->GetBlockSize(), 262144u);

        tls.ThreadCleanup();
        EXPECT_EQ(tls.GetCurrentAllocator(), nullptr);
        EXPECT_EQ(tls.GetReservedMemorySize(), 0u);
    });
}

TEST_F(TLSAllocatorTest, ThreadWithoutStackGetsNothing)
{
    int local = 0;
    RunOnNewThread([&] {
        EXPECT_EQ(tls.GetCurrentAllocator(), nullptr);
        EXPECT_FALSE(tls.IsAssigned());
        EXPECT_EQ(tls.Allocate(16, 16), nullptr);
        EXPECT_EQ(tls.Reallocate(nullptr, 16, 16), nullptr);
        EXPECT_FALSE(tls.TryDeallocate(&local));
        EXPECT_FALSE(tls.Contains(&local));
        tls.FrameMaintenance(false);
        tls.ThreadCleanup();
    });
}

TEST_F(TLSAllocatorTest, BindingIsPerThread)
{
    Gate gate;
    StackAllocator* stacks[2] = {};
    std::thread bound([&] {
        stacks[0] = NewStack(64 * 1024, &overflow);
        tls.ThreadInitialize(stacks[0]);
        gate.Arrive();
        tls.ThreadCleanup();
    });
    gate.WaitFor(1);
    std::thread other([&] {
        // Another thread's binding is invisible here.
        EXPECT_EQ(tls.GetCurrentAllocator(), nullptr);
        EXPECT_EQ(tls.Allocate(16, 16), nullptr);
        stacks[1] = NewStack(64 * 1024, &overflow);
        tls.ThreadInitialize(stacks[1]);
        EXPECT_EQ(tls.GetCurrentAllocator(), stacks[1]);
        tls.ThreadCleanup();
    });
    other.join();
    gate.Open();
    bound.join();
    EXPECT_NE(stacks[0], stacks[1]);
}

TEST_F(TLSAllocatorTest, StatisticsSumOverEveryThread)
{
    const size_t sizes[] = {64 * 1024, 512 * 1024, 256 * 1024};
    const int count = 3;
    Gate gate;
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
    {
        threads.emplace_back([&, i] {
            tls.ThreadInitialize(NewStack(sizes[i], &overflow));
            void* a = tls.Allocate(1000 * (i + 1), 16);
            void* b = tls.Allocate(10, 16);
            gate.Arrive();
            tls.Deallocate(b);
            tls.Deallocate(a);
            tls.ThreadCleanup();
        });
    }
    gate.WaitFor(count);
    EXPECT_EQ(tls.GetReservedMemorySize(), (64u + 512u + 256u) * 1024);
    EXPECT_EQ(tls.GetAllocatedMemorySize(), 1000u + 2000u + 3000u + 3 * 10u);
    // Six live block allocations, 16 header bytes each on 64-bit.
    EXPECT_EQ(tls.GetBookKeepingMemorySize(), 6u * 16);
    gate.Open();
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(tls.GetReservedMemorySize(), 0u);
    EXPECT_EQ(tls.GetAllocatedMemorySize(), 0u);
}

TEST_F(TLSAllocatorTest, StacksBeyondTheTableWorkButAreNotCounted)
{
    RunOnNewThread([&] {
        std::vector<StackAllocator*> recorded;
        for (int i = 0; i < TLSAllocator::kMaxThreadAllocators; ++i)
        {
            recorded.push_back(NewStack(1024, &overflow));
            tls.ThreadInitialize(recorded.back());
        }
        StackAllocator* extra = NewStack(4096, &overflow);
        tls.ThreadInitialize(extra);
        EXPECT_EQ(tls.GetCurrentAllocator(), extra);
        void* p = tls.Allocate(100, 16);
        EXPECT_TRUE(extra->InBlock(p));
        EXPECT_EQ(tls.GetReservedMemorySize(), 128u * 1024);
        tls.Deallocate(p);
        tls.ThreadCleanup();  // destroys the extra stack
        EXPECT_EQ(tls.GetReservedMemorySize(), 128u * 1024);
        // The recorded ones were rebound over and over; bind each once more to
        // clean it up through the table.
        for (StackAllocator* stack : recorded)
        {
            tls.ThreadInitialize(stack);
            tls.ThreadCleanup();
        }
        EXPECT_EQ(tls.GetReservedMemorySize(), 0u);
    });
}
}
