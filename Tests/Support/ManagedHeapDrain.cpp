// Linked into the test binaries that host the managed runtime. The runtime
// stays up until the process ends (it cannot start twice), so managed objects
// that own engine objects (asynchronous operations, requests) are still
// waiting for their finalisers when the tests are over, and the leak checker,
// which cannot see into the managed heap, would report what they own. After
// the last test the heap is collected and the finalisers run, as a player's
// shutdown does.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Runtime/Mono/Host/MonoRuntime.h"
#include "Runtime/Mono/MonoIncludes.h"

namespace
{
class ManagedHeapDrain : public ::testing::Environment
{
public:
    void TearDown() override
    {
        if (!IsMonoRunning())
            return;
        // A finaliser may release the last reference to an object whose own
        // wrapper then becomes garbage: a few rounds.
        for (int round = 0; round < 3; ++round)
        {
            mono_gc_collect(mono_gc_max_generation());
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (mono_gc_pending_finalizers() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

::testing::Environment* const s_Drain = ::testing::AddGlobalTestEnvironment(new ManagedHeapDrain);
}  // namespace
