// Set-up of the tests of the frame, time, shutdown and start-up: the engine's
// classes, message identifiers and file system built once per process the way
// engine start-up builds them, a clock the tests drive, and managers placed in
// their context slots for the length of a test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Platform/Linux/Preferences/PlayerPrefsFileStore.h"
#include "Runtime/Objects/GameManager.h"

// The raw clock the start-up clock reads while a ManualClock lives: time moves
// only when the test advances it.
class ManualClock
{
public:
    ManualClock();
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void Advance(double seconds);
};

// Produces a manager of the class, resets and awakes it as code-made managers
// are, and puts it in the slot; destroys it (which empties the slot) at the end
// of its scope.
template<class T>
class ContextManager
{
public:
    explicit ContextManager(int slot)
    {
        m_Manager = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Manager->Reset();
        m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
        SetManagerPtrInContext(slot, m_Manager);
    }
    ~ContextManager() { DestroySingleObject(m_Manager); }
    ContextManager(const ContextManager&) = delete;
    ContextManager& operator=(const ContextManager&) = delete;

    T* operator->() const { return m_Manager; }
    T& operator*() const { return *m_Manager; }
    T* Get() const { return m_Manager; }

private:
    T* m_Manager;
};

// Empty preferences for the length of a test, registered defaults included: the
// process's own store is put back afterwards. Nothing is written to disk.
class ScratchPreferences
{
public:
    ScratchPreferences();
    ~ScratchPreferences();
    ScratchPreferences(const ScratchPreferences&) = delete;
    ScratchPreferences& operator=(const ScratchPreferences&) = delete;

private:
    PlayerPrefsFileStore m_Store;
    IPlayerPrefsStore* m_Previous;
};
