/*
 * Checks a callback list with 32 slots, and the struct that holds many such lists. The registered
 * functions append their own number and the argument to the shared s_Called, which a test clears
 * before Invoke and then compares, so both the set of calls and their order are visible.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Tests/Support/LogCapture.h"

namespace
{
std::vector<int> s_Called;

// Function 7 called with 101 records 7101; arguments below 1000 keep the two parts apart.
template<int N>
void Record(int value) { s_Called.push_back(N * 1000 + value); }

typedef CallbackArray<int>::FunctionType Function;

// 40 distinct functions.
template<int... N>
std::vector<Function> Make(std::integer_sequence<int, N...>) { return {&Record<N>...}; }
// Separate instantiations give separate addresses, so 32 entries can fill a list and eight are
// left over.
const std::vector<Function> kFunctions = Make(std::make_integer_sequence<int, 40>());

TEST(CallbackArray, The33rdRegistrationIsRefusedAndLogged)
{
    CallbackArray<int> list{};
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(list.Register(kFunctions[i]));
    LogCapture log;
    EXPECT_FALSE(list.Register(kFunctions[32]));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].type, LogType_Error);
    EXPECT_EQ(log.Entries()[0].message, "Callback registration failed. Increase kMaxCallback.");
    EXPECT_EQ(log.Console(), "Callback registration failed. Increase kMaxCallback. (Filename:  Line: 20)\n");

    s_Called.clear();
    list.Invoke(3);
    ASSERT_EQ(s_Called.size(), 32u);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(s_Called[i], i * 1000 + 3);
}

TEST(CallbackArray, UnregisterKeepsTheOthersInOrder)
{
    CallbackArray<int> list{};
    list.Register(kFunctions[0]);
    list.Register(kFunctions[1]);
    list.Register(kFunctions[2]);
    list.Unregister(kFunctions[1]);
    list.Unregister(kFunctions[7]);  // not registered: nothing changes
    s_Called.clear();
    list.Invoke(0);
    EXPECT_EQ(s_Called, (std::vector<int>{0, 2000}));

    // A function registered twice loses only its first slot.
    list.Register(kFunctions[0]);
    list.Unregister(kFunctions[0]);
    s_Called.clear();
    list.Invoke(1);
    // The list was 0, 2, 0; dropping the first slot leaves 2, 0, which record 2001 and 1.
    EXPECT_EQ(s_Called, (std::vector<int>{2001, 1}));

    // After a removal a full list has room again.
    for (int i = 3; list.Count() < 32; ++i)
        list.Register(kFunctions[i]);
    // The loop added functions 3 to 32, so 5 is present and 39 is not.
    list.Unregister(kFunctions[5]);
    EXPECT_TRUE(list.Register(kFunctions[39]));
}

TEST(GlobalCallbacks, ThirtySixListsInTheirFixedPositions)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    EXPECT_EQ(&callbacks, &GlobalCallbacks::Get());
    const size_t list = sizeof(CallbackArray<>);
    // An inserted, removed or reordered list shifts the offsets after it. Positions count from 0,
    // so 35 is the thirty-sixth list.
    EXPECT_EQ(offsetof(GlobalCallbacks, sceneUnloaded), 2 * list);
    EXPECT_EQ(offsetof(GlobalCallbacks, cleanupAfterLoad), 7 * list);
    EXPECT_EQ(offsetof(GlobalCallbacks, playerQuit), 17 * list);
    EXPECT_EQ(offsetof(GlobalCallbacks, beforeCameraRender), 21 * list);
    EXPECT_EQ(offsetof(GlobalCallbacks, rendererTypeCulled), 24 * list);
    EXPECT_EQ(offsetof(GlobalCallbacks, gfxDeviceEvent), 35 * list);

    s_Called.clear();
    callbacks.sceneUnloaded.Register(Record<7>);
    callbacks.sceneUnloaded.Invoke(101);
    // The object is shared by the whole process, so the callback must not stay behind.
    callbacks.sceneUnloaded.Unregister(Record<7>);
    callbacks.sceneUnloaded.Invoke(102);
    EXPECT_EQ(s_Called, (std::vector<int>{7101}));
}
}
