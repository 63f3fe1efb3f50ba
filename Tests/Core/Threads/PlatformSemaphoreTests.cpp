/*
 * Checks that the semaphore counts its signals: each one lets a single wait through, whether it
 * comes before or after that wait, and Reset drops the pending ones. A waiter thread records its
 * progress in an atomic that the test thread reads between signals.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Runtime/Core/Threads/PlatformSemaphore.h"

TEST(PlatformSemaphore, EachSignalReleasesOneWaitAcrossThreads)
{
    PlatformSemaphore ready;
    PlatformSemaphore done;
    ready.Create();
    done.Create();
    std::atomic<int> taken{0};
    std::thread waiter([&] {
        for (int i = 0; i < 3; ++i)
        {
            ready.WaitForSignal();
            taken.fetch_add(1);
            done.Signal();
        }
    });
    for (int i = 1; i <= 3; ++i)
    {
        ready.Signal();
        // The waiter increments taken before it signals done, so at this point taken is exactly i:
        // the next increment needs another ready signal.
        done.WaitForSignal();
        EXPECT_EQ(i, taken.load());
    }
    waiter.join();
    ready.Destroy();
    done.Destroy();
}

TEST(PlatformSemaphore, SignalsGivenBeforeTheWaitsAreCounted)
{
    PlatformSemaphore semaphore;
    semaphore.Create();
    semaphore.Signal();
    semaphore.Signal();
    std::atomic<int> taken{0};
    std::thread waiter([&] {
        for (int i = 0; i < 3; ++i)
        {
            semaphore.WaitForSignal();
            taken.fetch_add(1);
        }
    });
    // A bound, not a wait: the loop ends as soon as both signals are taken.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (taken.load() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // The third wait has nothing to take.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(2, taken.load());
    // Lets the third wait through; without it the join below would hang.
    semaphore.Signal();
    waiter.join();
    EXPECT_EQ(3, taken.load());
    semaphore.Destroy();
}

TEST(PlatformSemaphore, ResetLosesSignalsNotYetConsumed)
{
    PlatformSemaphore semaphore;
    semaphore.Create();
    semaphore.Signal();
    semaphore.Signal();
    semaphore.Reset();

    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        semaphore.WaitForSignal();
        woke = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Had either earlier signal survived the reset, the waiter would have passed its wait and set
    // the flag. A slow start of the waiter can hide such a failure but cannot cause a false one.
    EXPECT_FALSE(woke.load());
    // The waiter blocked on the reset semaphore is woken by a new signal.
    semaphore.Signal();
    waiter.join();
    EXPECT_TRUE(woke.load());
    semaphore.Destroy();
}
