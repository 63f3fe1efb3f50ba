/*
 * Looks at a recursive mutex from both sides of ownership: one thread holds or releases it while
 * another asks for its state. A helper that reports through a plain bool is joined before that
 * bool is read, so it needs no atomic.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Runtime/Core/Threads/Mutex.h"

TEST(Mutex, IsLockedAnswersFalseForTheHolderAndTrueForOthers)
{
    Mutex mutex;
    EXPECT_FALSE(mutex.IsLocked());
    mutex.Lock();
    mutex.Lock();  // recursive
    EXPECT_FALSE(mutex.IsLocked());
    bool lockedFromOther = false;
    std::thread other([&] { lockedFromOther = mutex.IsLocked(); });
    other.join();
    EXPECT_TRUE(lockedFromOther);
    // Two unlocks pair with the two locks above; after one alone the mutex would still be held and
    // the next thread would see it locked.
    mutex.Unlock();
    mutex.Unlock();
    std::thread after([&] { lockedFromOther = mutex.IsLocked(); });
    after.join();
    EXPECT_FALSE(lockedFromOther);
}

TEST(Mutex, BlockUntilUnlockedWaitsForTheHolderToLetGo)
{
    Mutex mutex;
    std::atomic<bool> held{false};
    std::atomic<bool> released{false};
    std::thread holder([&] {
        AutoLock lock(mutex);
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // Set while the lock is still held, so it must read true once BlockUntilUnlocked returns.
        released = true;
    });
    while (!held)
        std::this_thread::yield();
    mutex.BlockUntilUnlocked();
    EXPECT_TRUE(released);
    EXPECT_FALSE(mutex.IsLocked());
    holder.join();
}

TEST(Mutex, TryLockFailsOnlyWhileAnotherThreadHoldsIt)
{
    Mutex mutex;
    bool acquiredWhileHeld = true;
    {
        AutoLock lock(mutex);
        std::thread other([&] { acquiredWhileHeld = mutex.TryLock(); });
        other.join();
    }
    EXPECT_FALSE(acquiredWhileHeld);
    bool acquiredAfter = false;
    std::thread other([&] {
        acquiredAfter = mutex.TryLock();
        if (acquiredAfter)
            mutex.Unlock();
    });
    other.join();
    EXPECT_TRUE(acquiredAfter);
}
