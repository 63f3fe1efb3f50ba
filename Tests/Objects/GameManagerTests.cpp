#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Objects/GameManager.h"
#include "Tests/Objects/ManagerTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const char* const kMainData = "mainData";

// Every global manager in the file except those of the listed slots.
void FillMainData(FakeManagerFiles& files, std::initializer_list<int> missingSlots)
{
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        if (std::find(missingSlots.begin(), missingSlots.end(), slot) == missingSlots.end())
            files.AddObject(kMainData, slot + 1, kManagerSlotTable[slot].classID);
    }
}

class GameManagerTests : public ManagerTestFixture
{
protected:
    void InstallFiles()
    {
        SetManagerPersistence(&m_Files);
        SetPersistentManagerInterface(&m_Files);
    }
};

TEST_F(GameManagerTests, InitializeClassesFindsEverySlotClassByName)
{
    const ManagerContext& context = GetManagerContext();
    for (const ManagerSlotCase& slot : kManagerSlotTable)
    {
        EXPECT_STREQ(slot.className, ManagerContext::GetSlotClassName(slot.slot));
        EXPECT_EQ(slot.classID, context.m_ManagerClassIDs[slot.slot]) << slot.className;
        EXPECT_EQ(slot.global, slot.slot < ManagerContext::kGlobalManagerCount);
    }
    EXPECT_EQ(nullptr, ManagerContext::GetSlotClassName(25));
    EXPECT_EQ(nullptr, ManagerContext::GetSlotClassName(-1));
}

TEST_F(GameManagerTests, SlotAccessorsIgnoreIndicesOutsideTheTable)
{
    Object* manager = MakeManager(ManagerContext::kTimeManager);
    SetManagerPtrInContext(ManagerContext::kTimeManager, manager);
    SetManagerPtrInContext(25, manager);
    SetManagerPtrInContext(-1, manager);
    EXPECT_EQ(manager, GetManagerFromContext(ManagerContext::kTimeManager));
    EXPECT_EQ(manager, GetGameManagerIfExists(ManagerContext::kTimeManager));
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(25));
    EXPECT_FALSE(IsManagerContextAvailable(-1));
}

TEST_F(GameManagerTests, DestroyingAManagerClearsItsSlot)
{
    Object* manager = MakeManager(ManagerContext::kTimeManager);
    SetManagerPtrInContext(ManagerContext::kTimeManager, manager);
    ASSERT_TRUE(IsManagerContextAvailable(ManagerContext::kTimeManager));
    DestroySingleObject(manager);
    EXPECT_FALSE(IsManagerContextAvailable(ManagerContext::kTimeManager));
}

TEST_F(GameManagerTests, ManagersAreNamedAfterTheirClass)
{
    EXPECT_STREQ("RenderSettings", MakeManager(ManagerContext::kRenderSettings)->GetName());
    EXPECT_STREQ("InputManager", MakeManager(ManagerContext::kInputManager)->GetName());
}

TEST_F(GameManagerTests, ExtractGlobalManagersKeepsGlobalManagersSortedUnderTheLock)
{
    m_Files.AddObject(kMainData, 7, kManagerSlotTable[ManagerContext::kPlayerSettings].classID);  // 129
    m_Files.AddObject(kMainData, 3, kManagerSlotTable[ManagerContext::kTimeManager].classID);     // 5
    m_Files.AddObject(kMainData, 4, kManagerSlotTable[ManagerContext::kRenderSettings].classID);  // level
    m_Files.AddObject(kMainData, 9, kManagerSlotTable[ManagerContext::kTimeManager].classID);     // second time manager
    InstallFiles();

    dynamic_array<ManagerClassAndInstance> managers(kMemManager);
    ExtractGlobalManagers(kMainData, managers);
    ASSERT_EQ(3u, managers.size());
    EXPECT_EQ(5, managers[0].classID);
    EXPECT_EQ(FakeManagerFiles::InstanceIDFor(3), managers[0].instanceID);
    EXPECT_EQ(5, managers[1].classID);
    EXPECT_EQ(129, managers[2].classID);
    EXPECT_TRUE(m_Files.m_TableReadUnderLock);
    EXPECT_EQ(0, m_Files.m_LockDepth);
}

TEST_F(GameManagerTests, PreloadFillsTheSettingsSlotsInOrder)
{
    FillMainData(m_Files, {});
    InstallFiles();
    EXPECT_EQ("", PlayerLoadSettingsAndInput(kMainData));
    const int expectedOrder[] = {0, 1, 10, 6, 11, 18};
    ASSERT_EQ(6u, m_Files.m_ReadInstanceIDs.size());
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(FakeManagerFiles::InstanceIDFor(expectedOrder[i] + 1), m_Files.m_ReadInstanceIDs[i]);
        EXPECT_TRUE(IsManagerContextAvailable(expectedOrder[i]));
    }
    EXPECT_FALSE(IsManagerContextAvailable(ManagerContext::kTimeManager));
}

TEST_F(GameManagerTests, PreloadStopsAtTheFirstMissingSettingsManager)
{
    // The message names the file and says what is wrong with it: the reason
    // it could not be opened, or the manager it lacks.
    struct Case
    {
        int missingSlot;
        const char* loadError;
        const char* message;
    };
    const Case cases[] = {
        {ManagerContext::kInputManager, "",
         "Could..... not preload global game manager #1   i=1: the file 'mainData' holds no readable InputManager."},
        {ManagerContext::kQualitySettings, "",
         "Could..... not preload global game manager #11   i=4: the file 'mainData' holds no readable QualitySettings."},
        {ManagerContext::kRuntimeInitializeOnLoadManager, "",
         "Could..... not preload global game manager #18   i=5: the file 'mainData' holds no readable RuntimeInitializeOnLoadManager."},
        {ManagerContext::kPlayerSettings, "Unknown error occurred while loading 'mainData'.",
         "Could..... not preload global game manager #0   i=0: Unknown error occurred while loading 'mainData'."},
    };
    for (const Case& c : cases)
    {
        RegisterManagerClasses({});
        FakeManagerFiles files;
        files.m_LoadError = c.loadError;
        FillMainData(files, {c.missingSlot});
        SetManagerPersistence(&files);
        SetPersistentManagerInterface(&files);
        EXPECT_EQ(c.message, PlayerLoadSettingsAndInput(kMainData));
        EXPECT_FALSE(IsManagerContextAvailable(c.missingSlot));
        DestroyAllManagers();
        SetManagerPersistence(nullptr);
        SetPersistentManagerInterface(nullptr);
    }
}

TEST_F(GameManagerTests, LoadGlobalManagersCreatesAMissingOneFromCode)
{
    FillMainData(m_Files, {ManagerContext::kTimeManager});
    InstallFiles();
    LogCapture log;
    EXPECT_EQ("", PlayerLoadGlobalManagers(kMainData, 0xffffffffu));

    EXPECT_NE(std::string::npos, log.Console().find("Loading manager failed, creating from code 5\n"));
    Object* time = GetManagerFromContext(ManagerContext::kTimeManager);
    ASSERT_NE(nullptr, time);
    EXPECT_EQ(5, time->GetClassID());
    EXPECT_FALSE(time->IsPersistent());
    EXPECT_EQ(1, g_FakeManagerResets);
    EXPECT_EQ(1, g_FakeManagerAwakes);
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
        EXPECT_TRUE(IsManagerContextAvailable(slot)) << slot;
    EXPECT_EQ(1, m_Files.m_DoneLoadingManagersCount);
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(GameManagerTests, AnUnregisteredSlotClassStaysEmptyWithoutError)
{
    RegisterManagerClasses({ManagerContext::kPhysics2DSettings});
    EXPECT_EQ(-1, GetManagerContext().m_ManagerClassIDs[ManagerContext::kPhysics2DSettings]);
    FillMainData(m_Files, {ManagerContext::kPhysics2DSettings});
    InstallFiles();
    LogCapture log;
    EXPECT_EQ("", PlayerLoadGlobalManagers(kMainData, 0xffffffffu));
    EXPECT_FALSE(IsManagerContextAvailable(ManagerContext::kPhysics2DSettings));
    EXPECT_EQ(std::string::npos, log.Console().find("creating from code"));
    EXPECT_TRUE(log.Errors().empty());
}

// A settings class the player is built without (here the input manager) is
// absent, not missing: the preload passes over its slot and goes on.
TEST_F(GameManagerTests, PreloadPassesOverASettingsClassThePlayerLacks)
{
    RegisterManagerClasses({ManagerContext::kInputManager});
    FillMainData(m_Files, {ManagerContext::kInputManager});
    InstallFiles();
    EXPECT_EQ("", PlayerLoadSettingsAndInput(kMainData));
    EXPECT_FALSE(IsManagerContextAvailable(ManagerContext::kInputManager));
    EXPECT_TRUE(IsManagerContextAvailable(ManagerContext::kQualitySettings));
    EXPECT_TRUE(IsManagerContextAvailable(ManagerContext::kRuntimeInitializeOnLoadManager));
}

TEST_F(GameManagerTests, LoadGlobalManagersHonoursTheSlotMask)
{
    InstallFiles();
    uint32_t mask = (1u << ManagerContext::kTimeManager) | (1u << ManagerContext::kTagManager);
    LogCapture log;
    EXPECT_EQ("", PlayerLoadGlobalManagers(kMainData, mask));
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_EQ((mask >> slot) & 1u, IsManagerContextAvailable(slot) ? 1u : 0u) << slot;
}

TEST_F(GameManagerTests, ResetFromLoadedReportsMissingAndDuplicatedGlobalManagers)
{
    MakeManager(ManagerContext::kTimeManager);
    MakeManager(ManagerContext::kTimeManager);
    MakeManager(ManagerContext::kRenderSettings);
    uint32_t mask = (1u << ManagerContext::kTimeManager) | (1u << ManagerContext::kInputManager) |
                    (1u << ManagerContext::kRenderSettings) | (1u << ManagerContext::kSceneSettings);
    EXPECT_EQ(" Missing InputManager Too many instances of TimeManager", ResetManagerContextFromLoaded(mask));
    EXPECT_FALSE(IsManagerContextAvailable(ManagerContext::kTimeManager));
    EXPECT_TRUE(IsManagerContextAvailable(ManagerContext::kRenderSettings));
    // Level slots are filled when possible but never reported.
    EXPECT_FALSE(IsManagerContextAvailable(ManagerContext::kSceneSettings));
}

TEST_F(GameManagerTests, LoadGlobalManagersFailsOnADuplicate)
{
    FillMainData(m_Files, {});
    InstallFiles();
    MakeManager(ManagerContext::kAudioManager);
    EXPECT_EQ("PlayerLoadGlobalManagers:  Too many instances of AudioManager\n",
              PlayerLoadGlobalManagers(kMainData, 0xffffffffu));
    EXPECT_EQ(0, m_Files.m_DoneLoadingManagersCount);
}

class RecordingAwakeQueue : public IManagerAwakeQueue
{
public:
    void PersistentManagerAwakeFromLoad(int group, AwakeFromLoadMode mode) override
    {
        m_Calls.push_back("awake " + std::to_string(group) + " mode " + std::to_string(mode));
    }
    void ClearQueue(int group) override { m_Calls.push_back("clear " + std::to_string(group)); }
    std::vector<std::string> m_Calls;
};

TEST_F(GameManagerTests, LoadManagersAwakesTheQueueAndFillsEverySlot)
{
    Object* render = MakeManager(ManagerContext::kRenderSettings);
    RecordingAwakeQueue queue;
    LogCapture log;
    LoadManagers(&queue);
    EXPECT_EQ((std::vector<std::string>{"awake 0 mode 3", "clear 0"}), queue.m_Calls);
    EXPECT_EQ(render, GetManagerFromContext(ManagerContext::kRenderSettings));
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_TRUE(IsManagerContextAvailable(slot)) << slot;
    // Created silently: only the global load prints its console line.
    EXPECT_EQ(std::string::npos, log.Console().find("creating from code"));
}

TEST_F(GameManagerTests, LoadManagersKeepsTheLowestAddressOfDuplicates)
{
    Object* a = MakeManager(ManagerContext::kRenderSettings);
    Object* b = MakeManager(ManagerContext::kRenderSettings);
    LogCapture log;
    LoadManagers(nullptr);
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_EQ("Multiple managers are loaded of type: RenderSettings", log.Errors()[0]);
    EXPECT_EQ(std::min(a, b, std::less<Object*>()), GetManagerFromContext(ManagerContext::kRenderSettings));
}

TEST_F(GameManagerTests, CollectLevelGameManagersInSlotOrder)
{
    LoadManagers(nullptr);
    dynamic_array<int> all(kMemManager);
    CollectLevelGameManagers(all, false);
    ASSERT_EQ(4u, all.size());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GetManagerFromContext(ManagerContext::kSceneSettings + i)->GetInstanceID(), all[i]);

    dynamic_array<int> forBuild(kMemManager);
    CollectLevelGameManagers(forBuild, true);
    EXPECT_EQ(3u, forBuild.size());
}

TEST_F(GameManagerTests, DestroyLevelManagersEmptiesOnlyTheLevelSlots)
{
    LoadManagers(nullptr);
    dynamic_array<int> level(kMemManager);
    CollectLevelGameManagers(level, false);
    std::vector<int> levelClasses;
    for (int instanceID : level)
        levelClasses.push_back(Object::IDToPointer(instanceID)->GetClassID());
    EXPECT_EQ((std::vector<int>{29, 104, 157, 196}), levelClasses);
    DestroyLevelManagers();
    for (int instanceID : level)
        EXPECT_EQ(nullptr, Object::IDToPointer(instanceID)) << instanceID;
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_EQ(slot < ManagerContext::kGlobalManagerCount, IsManagerContextAvailable(slot)) << slot;
}

TEST_F(GameManagerTests, RemoveDuplicateGameManagersDestroysWhatIsNotInTheContext)
{
    LoadManagers(nullptr);
    Object* duplicate = MakeManager(ManagerContext::kTimeManager);
    int duplicateID = duplicate->GetInstanceID();
    LogCapture log;
    RemoveDuplicateGameManagers();
    EXPECT_EQ(nullptr, Object::IDToPointer(duplicateID));
    EXPECT_EQ((std::vector<std::string>{"Removing duplicate game manager (TimeManager)!"}), log.Errors());

    // With a slot left empty the count check speaks.
    log.Clear();
    SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
    RemoveDuplicateGameManagers();
    EXPECT_EQ((std::vector<std::string>{"Removing duplicate game manager (AudioManager)!",
                                        "managers.size () != ManagerContext::kManagerCount"}),
              log.Errors());
}

TEST_F(GameManagerTests, RemovingAPersistentDuplicateReportsIt)
{
    LoadManagers(nullptr);
    Object* duplicate = MakeManager(ManagerContext::kTimeManager);
    duplicate->SetIsPersistent(true);
    LogCapture log;
    RemoveDuplicateGameManagers();
    EXPECT_EQ((std::vector<std::string>{"obj->IsPersistent ()", "Removing duplicate game manager (TimeManager)!",
                                        "PPtr<Object> (managers[m])->IsPersistent ()"}),
              log.Errors());
}

TEST(WorldPlaying, StartsTrueAndFollowsTheSetter)
{
    EXPECT_TRUE(IsWorldPlaying());
    SetIsWorldPlaying(false);
    EXPECT_FALSE(IsWorldPlaying());
    SetIsWorldPlaying(true);
}
}  // namespace
