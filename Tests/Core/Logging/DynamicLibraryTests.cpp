/*
 * Loads a small library named by the build and checks the handles, symbol lookups, log messages
 * and unloading of the dynamic library functions. Loaded libraries are remembered by path for the
 * whole process, so the fixture unloads the test library after each of its tests. Whether it is
 * really loaded is asked of the system loader, not of the code under test.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "Runtime/Core/Startup/DynamicLibrary.h"
#include "Tests/Support/LogCapture.h"

#ifndef VEZOD_LOG_TEST_LIBRARY
#error "the build names the test library"
#endif

namespace
{
const std::string kLibrary = VEZOD_LOG_TEST_LIBRARY;

bool IsLoaded(const std::string& path)
{
    // RTLD_NOLOAD gives a handle only if the library is already loaded, but that success still
    // adds a reference. Without the dlclose below, the probe itself would keep the library loaded.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

class DynamicLibraryTest : public ::testing::Test
{
protected:
    // Also runs after tests that have unloaded the library themselves; a path that is not loaded
    // is ignored.
    void TearDown() override { UnloadDynamicLibrary(kLibrary); }
};

TEST_F(DynamicLibraryTest, LoadsOncePerPathAndFindsSymbols)
{
    void* handle = LoadDynamicLibrary(kLibrary);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(LoadDynamicLibrary(kLibrary), handle);

    typedef int (*Answer)();
    Answer answer = reinterpret_cast<Answer>(LookupSymbol(handle, "VezodTestLibraryAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    int* value = static_cast<int*>(LoadAndLookupSymbol(kLibrary, "VezodTestLibraryValue"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 7);
}

TEST_F(DynamicLibraryTest, MissingSymbolIsLoggedMissingLibraryIsNot)
{
    LogCapture log;
    EXPECT_EQ(LoadAndLookupSymbol(kLibrary, "VezodTestMissing"), nullptr);
    ASSERT_EQ(log.Errors().size(), 1u);
    // Only the first part is the engine's own text; the reason behind the colon is the system
    // loader's.
    EXPECT_EQ(log.Errors()[0].rfind("Could not load symbol VezodTestMissing : ", 0), 0u) << log.Errors()[0];
    EXPECT_NE(log.Errors()[0].find("undefined symbol: VezodTestMissing"), std::string::npos) << log.Errors()[0];
    // The message ends in a line feed, so the console uses the several-lines form.
    EXPECT_NE(log.Console().find("VezodTestMissing\n \n(Filename: "), std::string::npos) << log.Console();

    log.Clear();
    EXPECT_EQ(LoadDynamicLibrary(kLibrary + ".missing"), nullptr);
    EXPECT_EQ(LoadAndLookupSymbol(kLibrary + ".missing", "VezodTestLibraryAnswer"), nullptr);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(DynamicLibraryTest, NullHandleNeverSearchesEveryLibrary)
{
    LogCapture log;
    // On Linux dlsym takes a null handle as "search every loaded library" and would find malloc,
    // so a null result shows that the handle was checked first.
    EXPECT_EQ(LookupSymbol(nullptr, "malloc"), nullptr);
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(DynamicLibraryTest, LoadAndLookupSymbolsStopsAtTheFirstMissingSymbol)
{
    void* answer = nullptr;
    // Made-up start values tell a pointer that was set to null from one that was never touched.
    // They are only compared, not followed.
    void* missing = reinterpret_cast<void*>(1);
    void* value = reinterpret_cast<void*>(2);
    LogCapture log;
    // The names and the addresses to fill come in pairs, and a null name ends the list.
    EXPECT_FALSE(LoadAndLookupSymbols(kLibrary.c_str(), "VezodTestLibraryAnswer", &answer, "VezodTestMissing", &missing,
                                      "VezodTestLibraryValue", &value, nullptr));
    EXPECT_NE(answer, nullptr);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(value, reinterpret_cast<void*>(2));  // never reached

    EXPECT_TRUE(LoadAndLookupSymbols(kLibrary.c_str(), "VezodTestLibraryAnswer", &answer, "VezodTestLibraryValue", &value, nullptr));
    EXPECT_EQ(*static_cast<int*>(value), 7);
}

TEST_F(DynamicLibraryTest, UnloadByHandleOrPathClosesTheLibrary)
{
    void* handle = LoadDynamicLibrary(kLibrary);
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(IsLoaded(kLibrary));
    int unknown = 0;
    // The address of a local variable cannot equal a loaded library's handle.
    UnloadDynamicLibrary(static_cast<void*>(&unknown));  // not ours: nothing happens
    EXPECT_TRUE(IsLoaded(kLibrary));
    UnloadDynamicLibrary(handle);
    EXPECT_FALSE(IsLoaded(kLibrary));

    ASSERT_NE(LoadDynamicLibrary(kLibrary), nullptr);
    UnloadDynamicLibrary(kLibrary);
    EXPECT_FALSE(IsLoaded(kLibrary));
    UnloadDynamicLibrary(kLibrary);  // no longer in the map
}

TEST(DynamicLibraryPath, PlatformExtension)
{
    EXPECT_EQ(GetPathWithPlatformSpecificDllExtension("Plugins/libfoo"), "Plugins/libfoo.so");
}
}
