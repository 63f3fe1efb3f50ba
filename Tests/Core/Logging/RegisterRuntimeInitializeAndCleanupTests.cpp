/*
 * Exercises ordered start-up and cleanup callbacks, first on private tables and then through the
 * process-wide one. The callbacks append to a shared list of calls, which the tests that read it
 * clear first and then compare in full, so both order and number of runs are checked. The
 * RuntimeStatic tests use two file-level instances, one made by the start-up initialisers and one
 * on first use, and destroy them through StaticDestroy.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Startup/RuntimeStatic.h"

namespace
{
std::vector<std::string> s_Calls;

// Passed to the callbacks as their user pointer, so it must outlive the table calls that use it.
struct Named
{
    const char* name;
    // Set just for the callback that registers another entry while the table is being walked.
    OrderedCallbackTable* table = nullptr;
};

void Initialize(void* user) { s_Calls.push_back(std::string("init ") + static_cast<Named*>(user)->name); }
void Cleanup(void* user) { s_Calls.push_back(std::string("cleanup ") + static_cast<Named*>(user)->name); }

// A zero-filled table, like the process-wide one before the first static constructor.
std::unique_ptr<OrderedCallbackTable> NewTable()
{
    // The empty parentheses value-initialise the table; without them its members could start out
    // indeterminate.
    std::unique_ptr<OrderedCallbackTable> table(new OrderedCallbackTable());
    return table;
}

TEST(RuntimeInitializeAndCleanup, RunsInOrderAndCleansUpInReverse)
{
    s_Calls.clear();
    auto table = NewTable();
    Named two{"2"}, minusOne{"-1"}, zero{"0"};
    table->Register(Initialize, Cleanup, 2, &two);
    table->Register(Initialize, Cleanup, -1, &minusOne);
    table->Register(Initialize, Cleanup, 0, &zero);
    table->ExecuteInitializations();
    table->ExecuteCleanup();
    // Registered as 2, -1, 0: initialisation sorts by ascending order, and cleanup walks that same
    // order backwards.
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"init -1", "init 0", "init 2", "cleanup 2", "cleanup 0", "cleanup -1"}));
}

void InitializeAndRegister(void* user)
{
    Named* named = static_cast<Named*>(user);
    Initialize(user);
    // Static because the table calls back with this address after this function has returned.
    static Named late{"late"};
    // Lower order than everything, yet it lands at the end and still runs now.
    named->table->Register(Initialize, Cleanup, -100, &late);
}

TEST(RuntimeInitializeAndCleanup, EntriesRegisteredDuringTheWalkRunInTheSameCall)
{
    s_Calls.clear();
    auto table = NewTable();
    Named first{"first", table.get()};
    Named last{"last"};
    table->Register(InitializeAndRegister, nullptr, 0, &first);
    table->Register(Initialize, nullptr, 1, &last);
    table->ExecuteInitializations();
    // Order -100 doesn't bring "late" ahead of "last": an entry added during the walk isn't sorted
    // into the part still to run.
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"init first", "init last", "init late"}));

    // A second call runs only what has not run yet.
    Named added{"added"};
    table->Register(Initialize, nullptr, 5, &added);
    s_Calls.clear();
    table->ExecuteInitializations();
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"init added"}));
}

TEST(RuntimeInitializeAndCleanup, CleanupRunsWithoutItsInitializer)
{
    s_Calls.clear();
    auto table = NewTable();
    Named lazy{"lazy"}, plain{"plain"};
    table->Register(nullptr, Cleanup, 0, &lazy);
    table->Register(Initialize, Cleanup, 0, &plain);
    // Never initialised: the cleanups run all the same, last entry first.
    table->ExecuteCleanup();
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"cleanup plain", "cleanup lazy"}));
    // The table is left unchanged.
    EXPECT_EQ(table->count, 2);
}

// Entries with two null functions still take up a slot, so 350 of them fill the table. The death
// test makes the extra call in a child process, which exits with 255 while this process goes on.
TEST(RuntimeInitializeAndCleanupDeathTest, The351stRegistrationEndsTheProcess)
{
    auto table = NewTable();
    for (int i = 0; i < OrderedCallbackTable::kMaxCallbacks; ++i)
        table->Register(nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(table->count, 350);
    EXPECT_EXIT(table->Register(nullptr, nullptr, 0, nullptr), ::testing::ExitedWithCode(255), "");
}

// ---- the process-wide table and RuntimeStatic ----

struct Counted
{
    // Counts live instances, so the tests can tell that a destructor really ran and ran once.
    static int s_Alive;
    int value = 5;
    Counted() { ++s_Alive; }
    ~Counted() { --s_Alive; }
};
int Counted::s_Alive = 0;

RuntimeStatic<Counted> s_AtStartup(kMemUtility, "TestAtStartup");
RuntimeStatic<Counted> s_OnFirstUse(kMemUtility, "TestOnFirstUse", false);

TEST(RuntimeStatic, StartupInstanceIsMadeByTheInitializersAndFreedByItsCleanup)
{
    // Entries that have already run are skipped, so it does no harm if another test in this
    // process made the same call earlier.
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    ASSERT_TRUE(s_AtStartup.IsCreated());
    EXPECT_EQ(s_AtStartup->value, 5);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s_AtStartup.Get()) % 16, 0u);
    // The lazy one waits for its first use.
    EXPECT_FALSE(s_OnFirstUse.IsCreated());

    // Compared relative to this value, because other Counted instances may be alive.
    int alive = Counted::s_Alive;
    RuntimeStatic<Counted>::StaticDestroy(&s_AtStartup);
    EXPECT_EQ(s_AtStartup.Get(), nullptr);
    EXPECT_EQ(Counted::s_Alive, alive - 1);
    RuntimeStatic<Counted>::StaticDestroy(&s_AtStartup);  // a second cleanup does nothing
    EXPECT_EQ(Counted::s_Alive, alive - 1);
}

TEST(RuntimeStatic, LazyInstanceIsMadeOnceOnFirstUse)
{
    Counted* made = s_OnFirstUse.GetOrCreate();
    ASSERT_NE(made, nullptr);
    // The same pointer shows that the second call returned the existing instance and didn't build
    // another.
    EXPECT_EQ(s_OnFirstUse.GetOrCreate(), made);
    RuntimeStatic<Counted>::StaticDestroy(&s_OnFirstUse);
    EXPECT_FALSE(s_OnFirstUse.IsCreated());
}
}
