// Ordered start-up and shutdown of process-wide singletons.
//
// A source file's static constructor only records an (initialise, cleanup) pair;
// runtime start-up runs every initialiser in order and runtime shutdown every
// cleanup in reverse. This keeps singleton creation out of the undefined order of
// static constructors across translation units.
//
// The sort is not stable: entries of equal order (almost all are 0) run in no
// defined relative order, so singletons of the same order must not depend on each
// other.
#pragma once

#include <cstdint>

typedef void (*RuntimeCallback)(void* userData);

struct OrderedCallback
{
    int32_t order;
    void* userData;
    RuntimeCallback initialize;
    RuntimeCallback cleanup;
    bool initialized;
};

// A fixed table: registrations happen in static constructors, before the memory
// manager may exist, so the table never allocates. A zero-filled table is a valid
// empty one, so it needs no constructor and is ready before any static constructor.
struct OrderedCallbackTable
{
    static constexpr int kMaxCallbacks = 350;

    OrderedCallback entries[kMaxCallbacks];
    int count;

    // The 351st registration is a programming error that would silently lose a
    // singleton: it breaks into an attached debugger and ends the process (status -1).
    void Register(RuntimeCallback initialize, RuntimeCallback cleanup, int order, void* userData);
    void ExecuteInitializations();
    void ExecuteCleanup();
};

class RegisterRuntimeInitializeAndCleanup
{
public:
    RegisterRuntimeInitializeAndCleanup(RuntimeCallback initialize, RuntimeCallback cleanup, int order = 0, void* userData = nullptr);

    static void Register(RuntimeCallback initialize, RuntimeCallback cleanup, int order = 0, void* userData = nullptr);
    // Sorts by order and runs every initialiser that has not run. Entries registered
    // by an initialiser run in the same call; a second call runs only new entries.
    static void ExecuteInitializations();
    // Runs every cleanup, last entry first, whether or not its initialiser ran.
    static void ExecuteCleanup();
    static OrderedCallbackTable& GetTable();
};
