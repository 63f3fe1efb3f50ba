#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Support/LogCapture.h"

namespace
{
std::vector<std::string> s_Calls;

template<StaticModule M>
struct FakeModule
{
    static void Note(const char* what) { s_Calls.push_back(std::string(what) + " " + GetStaticModuleName(M)); }
    static void Classes(ClassRegistrationContext&) { Note("classes"); }
    static void ICalls() { Note("icalls"); }
    static void Initialize() { Note("initialize"); }
    static void Cleanup() { Note("cleanup"); }
    static void StaticInit(void*) { Note("static"); }
    static void Register()
    {
        Note("register");
        ModuleManager::Get().AddModule(Classes, ICalls, Initialize, Cleanup);
        // A module's own start-up singleton, run by the same Load().
        RegisterRuntimeInitializeAndCleanup::Register(StaticInit, nullptr);
    }
};

int s_InitCallbacks = 0;
void CountInit(ModuleManager& manager)
{
    if (&manager == &ModuleManager::Get())
        ++s_InitCallbacks;
}

// Runs in a child process: it fills the process-wide module manager.
bool LoadFakeModules()
{
    // Set out of order; registration follows the fixed module order.
    SetStaticModuleRegistration(kModuleVR, FakeModule<kModuleVR>::Register);
    SetStaticModuleRegistration(kModuleUI, FakeModule<kModuleUI>::Register);
    SetStaticModuleRegistration(kModulePhysics, FakeModule<kModulePhysics>::Register);

    ModuleManager& manager = ModuleManager::Get();
    manager.AddInitCallback(CountInit);
    manager.Load();
    manager.Load();  // once only
    if (!manager.IsLoaded() || s_InitCallbacks != 1)
        return false;

    long dummy = 0;
    manager.GetClassRegistrationList().Invoke(*reinterpret_cast<ClassRegistrationContext*>(&dummy));
    manager.GetICallRegistrationList().Invoke();
    manager.GetInitializeModuleList().Invoke();
    manager.GetCleanupModuleList().Invoke();

    const std::vector<std::string> expected = {
        "register UI", "register Physics", "register VR",
        "static UI", "static Physics", "static VR",
        "classes UI", "classes Physics", "classes VR",
        "icalls UI", "icalls Physics", "icalls VR",
        "initialize UI", "initialize Physics", "initialize VR",
        "cleanup UI", "cleanup Physics", "cleanup VR",
    };
    // The static initialisers of equal order run in no defined order: compare them as a set.
    std::vector<std::string> calls = s_Calls;
    if (calls.size() != expected.size())
        return false;
    std::sort(calls.begin() + 3, calls.begin() + 6);
    std::vector<std::string> sortedExpected = expected;
    std::sort(sortedExpected.begin() + 3, sortedExpected.begin() + 6);
    return calls == sortedExpected;
}

TEST(ModuleManagerDeathTest, LoadRegistersLinkedModulesInTheFixedOrder)
{
    // The child starts afresh, with an empty module manager.
    std::string style = ::testing::FLAGS_gtest_death_test_style;
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(_exit(LoadFakeModules() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    ::testing::FLAGS_gtest_death_test_style = style;
}

// The lists are called without a test: a module with a null function is
// refused whole, with an error naming the function, and the lists stay as
// they were; a complete module is added to all four.
TEST(ModuleManager, AModuleWithANullFunctionIsRefused)
{
    typedef FakeModule<kModuleAudio> M;
    struct Case
    {
        ModuleManager::ClassRegistrationFunction classes;
        ModuleManager::ModuleFunction icalls, initialize, cleanup;
        const char* named;
    };
    const Case cases[] = {
        {nullptr, M::ICalls, M::Initialize, M::Cleanup, "class registration"},
        {M::Classes, nullptr, M::Initialize, M::Cleanup, "internal-call registration"},
        {M::Classes, M::ICalls, nullptr, M::Cleanup, "initialise"},
        {M::Classes, M::ICalls, M::Initialize, nullptr, "cleanup"},
    };
    ModuleManager manager{};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.named);
        LogCapture log;
        manager.AddModule(c.classes, c.icalls, c.initialize, c.cleanup);
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(log.Errors()[0], std::string("ModuleManager::AddModule: the module's ") + c.named + " function is null; the module is not added.");
        EXPECT_EQ(manager.GetClassRegistrationList().Count(), 0);
        EXPECT_EQ(manager.GetICallRegistrationList().Count(), 0);
        EXPECT_EQ(manager.GetInitializeModuleList().Count(), 0);
        EXPECT_EQ(manager.GetCleanupModuleList().Count(), 0);
    }
    LogCapture log;
    manager.AddModule(M::Classes, M::ICalls, M::Initialize, M::Cleanup);
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(manager.GetClassRegistrationList().Count(), 1);
    EXPECT_EQ(manager.GetICallRegistrationList().Count(), 1);
    EXPECT_EQ(manager.GetInitializeModuleList().Count(), 1);
    EXPECT_EQ(manager.GetCleanupModuleList().Count(), 1);
}

TEST(ModuleManager, TheFixedModuleOrder)
{
    const char* const order[] = {"UI", "VNET", "NScreen", "VezodWebRequest", "Animation", "ParticleSystem",
                                 "ParticlesLegacy", "Terrain", "AI", "TerrainPhysics", "Physics", "Physics2D",
                                 "VezodAds", "CloudWebServices", "VezodAnalytics", "Audio", "TextRendering",
                                 "Umbra", "VR", "IMGUI"};
    ASSERT_EQ(sizeof(order) / sizeof(order[0]), static_cast<size_t>(kStaticModuleCount));
    for (int i = 0; i < kStaticModuleCount; ++i)
        EXPECT_STREQ(GetStaticModuleName(static_cast<StaticModule>(i)), order[i]);
    EXPECT_STREQ(GetStaticModuleName(kStaticModuleCount), "");
    // Nothing is linked yet: every slot is empty, and a bad slot is ignored.
    SetStaticModuleRegistration(static_cast<StaticModule>(-1), FakeModule<kModuleUI>::Register);
    for (int i = 0; i < kStaticModuleCount; ++i)
        EXPECT_EQ(GetStaticModuleRegistration(static_cast<StaticModule>(i)), nullptr);
}
}
