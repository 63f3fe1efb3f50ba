#include <gtest/gtest.h>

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
    mutex.Unlock();
    mutex.Unlock();
    std::thread after([&] { lockedFromOther = mutex.IsLocked(); });
    after.join();
    EXPECT_FALSE(lockedFromOther);
}
