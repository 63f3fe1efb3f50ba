// A fixed list of up to 32 plain functions, called in registration order.
//
// Registrations happen from static constructors and module start-up, so the list
// never allocates, and a zero-filled list is a valid empty one (no constructor:
// lists in static storage are ready before any static constructor runs).
#pragma once

#include <cstdint>

// Logs "Callback registration failed. Increase kMaxCallback." for a full list.
void ReportCallbackRegistrationFailed();

template<class... Args>
struct CallbackArray
{
    typedef void (*FunctionType)(Args...);
    static constexpr int kMaxCallback = 32;

    FunctionType callbacks[kMaxCallback];
    uint32_t count;

    // A full list logs the failure and drops the function.
    bool Register(FunctionType function)
    {
        if (count >= kMaxCallback)
        {
            ReportCallbackRegistrationFailed();
            return false;
        }
        callbacks[count++] = function;
        return true;
    }

    // Removes the first slot holding the function; later slots keep their order.
    void Unregister(FunctionType function)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            if (callbacks[i] != function)
                continue;
            for (uint32_t j = i + 1; j < count; ++j)
                callbacks[j - 1] = callbacks[j];
            callbacks[--count] = nullptr;
            return;
        }
    }

    void Invoke(Args... args) const
    {
        for (uint32_t i = 0; i < count; ++i)
            callbacks[i](args...);
    }

    bool IsEmpty() const { return count == 0; }
    int Count() const { return static_cast<int>(count); }
};
