/*
 * Checks that build settings survive reading and writing in both byte orders, and how their
 * lookups by scene, class and script answer hits and misses. One hand-written byte image feeds
 * both the round trip and the truncated read; the other tests set the fields they need directly.
 * Scene lookups are tested after AwakeFromLoad, which also turns an empty scene list into one
 * empty path. The last test covers the process-wide callback that hands preloading to an installed
 * function.
 */
#include "Runtime/Engine/Settings/BuildSettings.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Tests/Player/Support/PlayerTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Takes pairs of byte index and value; bytes not named keep what the default constructor gives.
// The index is not checked and must be 0 to 15.
Hash128 HashOfBytes(std::initializer_list<std::pair<int, uint8_t>> bytes)
{
    Hash128 hash;
    for (const auto& byte : bytes)
        hash.hashData.bytes[byte.first] = byte.second;
    return hash;
}

const Hash128 kTransformHash = HashOfBytes({{0, 0x11}, {15, 0x1f}});
const Hash128 kBehaviourHash = HashOfBytes({{3, 0x72}});
const Hash128 kScriptKey = HashOfBytes({{8, 0x01}});
const Hash128 kScriptValue = HashOfBytes({{1, 0xab}, {9, 0xcd}});

// Written field by field from the stored layout of version 2.
std::vector<uint8_t> HandWrittenBuildSettings(bool bigEndian)
{
    StoredFields stored(bigEndian);
    stored.I32(2).Str("Assets/Menu.vezod").Str("Assets/Levels/Forest.vezod");
    stored.I32(1).Str("NativeAudio");
    // reservedBuildFlag1-5, isEmbedded, reservedBuildFlag6-10, dynamic batching,
    // debug build, mouse events, multiple displays, cluster rendering.
    for (bool flag : {true, false, true, false, true, true, false, true, false, true, false, false, false, true, false, true})
        stored.Bool(flag);
    stored.Align();
    stored.Str("2.6.1f3").Str("token");
    stored.I32(2).I32(4).Hash(kTransformHash).I32(114).Hash(kBehaviourHash);
    stored.I32(1).Hash(kScriptKey).Hash(kScriptValue);
    // Count 2, then 17 before 16: the test expects this order back, not a sorted one. These 12
    // bytes end the image, and TruncatedDataKeepsTheDefaults cuts into them.
    stored.I32(2).I32(17).I32(16);
    return stored.Bytes();
}

class BuildSettingsStoredForm : public BothByteOrders
{
};
}  // namespace

TEST_P(BuildSettingsStoredForm, HandWrittenFieldsReadAndWriteBackTheSameBytes)
{
    const bool bigEndian = GetParam();
    const std::vector<uint8_t> bytes = HandWrittenBuildSettings(bigEndian);
    ScopedManager<BuildSettings> settings;
    StreamedReadOutcome outcome = ReadStored(*settings, bytes, bigEndian);
    ASSERT_FALSE(outcome.outOfBounds);
    EXPECT_EQ(outcome.consumed, bytes.size());

    EXPECT_EQ(settings->m_Scenes, (std::vector<std::string>{"Assets/Menu.vezod", "Assets/Levels/Forest.vezod"}));
    EXPECT_EQ(settings->m_PreloadedPlugins, std::vector<std::string>{"NativeAudio"});
    EXPECT_TRUE(settings->m_ReservedBuildFlag1);
    EXPECT_TRUE(settings->m_IsEmbedded);
    EXPECT_FALSE(settings->m_EnableDynamicBatching);
    EXPECT_FALSE(settings->m_IsDebugBuild);
    EXPECT_TRUE(settings->m_UsesOnMouseEvents);
    EXPECT_FALSE(settings->m_EnableMultipleDisplays);
    EXPECT_TRUE(settings->m_HasClusterRendering);
    EXPECT_EQ(settings->GetVersion(), "2.6.1f3");
    EXPECT_EQ(settings->GetAuthToken(), "token");
    EXPECT_EQ(settings->GetHashOfClass(4), kTransformHash);
    EXPECT_EQ(settings->GetHashOfClass(114), kBehaviourHash);
    EXPECT_EQ(settings->GetHashOfScript(kScriptKey), kScriptValue);
    ASSERT_EQ(settings->GetGraphicsAPIs().size(), 2u);
    EXPECT_EQ(settings->GetGraphicsAPIs()[0], 17);
    EXPECT_EQ(settings->GetGraphicsAPIs()[1], 16);

    settings->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(settings->GetNumericVersion(), static_cast<int32_t>(GetNumericVersion("2.6.1f3")));
    // Written after AwakeFromLoad, so equal bytes also show that the call left the stored fields
    // as they were read.
    EXPECT_EQ(WriteStored(*settings, bigEndian), bytes);
}

INSTANTIATE_TEST_SUITE_P(Player, BuildSettingsStoredForm, ::testing::Bool(), ByteOrderName);

TEST(BuildSettings, ScenesAreFoundByShortNameIgnoringCase)
{
    ScopedManager<BuildSettings> settings;
    // Two scenes share a short name apart from case, so index 1 for "forest" shows that the first
    // match wins over the exact spelling at index 2.
    settings->m_Scenes = {"Assets/Menu.vezod", "Assets/Levels/Forest.vezod", "Other/forest.vezod"};
    settings->AwakeFromLoad(kDidLoadFromDisk);

    struct Case
    {
        const char* name;
        int index;
    };
    const Case cases[] = {
        {"forest", 1},                       // case ignored; the first of two equal short names
        {"Forest.vezod", -1},                // an extension never matches
        {"Assets/Levels/Forest", -1},        // nor a folder path
        {"menu", 0},
        {"", -1},
        {"Missing", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings->GetSceneIndex(c.name), c.index) << c.name;

    // File names run one behind the scenes: index 0 is mainData and index n is level(n-1), so
    // scene 2 is level1. An index below 0 or at the count, 3 here, gives an empty string.
    EXPECT_EQ(settings->GetScenePathName(0), "mainData");
    EXPECT_EQ(settings->GetScenePathName(1), "level0");
    EXPECT_EQ(settings->GetScenePathName(2), "level1");
    EXPECT_EQ(settings->GetScenePathName(3), "");
    EXPECT_EQ(settings->GetScenePathName(-1), "");
    EXPECT_EQ(settings->GetScenePathName("FOREST"), "level0");
    EXPECT_EQ(settings->GetScenePathName("Forest.vezod"), "");
    EXPECT_EQ(settings->GetSceneName(1), "Forest");
    EXPECT_EQ(settings->GetSceneName(3), "");
    EXPECT_EQ(settings->GetSceneName(-2), "");
}

TEST(BuildSettings, CheckedLookupOfAMissingSceneLogsTheError)
{
    ScopedManager<BuildSettings> settings;
    settings->m_Scenes = {"Assets/Menu.vezod"};
    settings->AwakeFromLoad(kDidLoadFromDisk);
    LogCapture log;
    EXPECT_EQ(settings->GetSceneIndexChecked("Menu"), 0);
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(settings->GetSceneIndexChecked("Forest"), -1);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0],
              "Level Forest couldn't be found because it has not been added to the build settings.\n"
              "To add a level to the build settings use the menu File->Build Settings...");
}

TEST(BuildSettings, NoScenesGivesOneEmptyPathStoredInMainData)
{
    ScopedManager<BuildSettings> settings;
    // The defaults already agree before any load: the numeric version matches the text without
    // AwakeFromLoad.
    EXPECT_EQ(settings->GetVersion(), "1.6.0");
    EXPECT_EQ(settings->GetNumericVersion(), static_cast<int32_t>(GetNumericVersion("1.6.0")));
    settings->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(settings->m_Scenes, std::vector<std::string>{""});
    EXPECT_EQ(settings->GetScenePathName(0), "mainData");
    EXPECT_EQ(settings->GetSceneCount(), 1);
}

TEST(BuildSettings, UnknownClassesAndScriptsGiveTheZeroHash)
{
    ScopedManager<BuildSettings> settings;
    settings->m_RuntimeClassHashes = {{10, kTransformHash}, {20, kBehaviourHash}};
    // Below, between and above the stored IDs, and negative. A search that stopped at the next
    // larger entry without comparing IDs would return the hash of 20 for 15.
    for (int classID : {5, 15, 25, -1})
        EXPECT_EQ(settings->GetHashOfClass(classID), Hash128()) << classID;
    EXPECT_EQ(settings->GetHashOfClass(20), kBehaviourHash);
    EXPECT_EQ(settings->GetHashOfScript(kScriptKey), Hash128());
}

TEST(BuildSettings, ScriptHashesAreStoredInLittleEndianWordOrder)
{
    // Byte for byte, low first would put the second key first; as little-endian
    // words the first key (2) is below the second (1 << 56).
    const Hash128 first = HashOfBytes({{0, 0x02}});
    const Hash128 second = HashOfBytes({{7, 0x01}});
    ScopedManager<BuildSettings> settings;
    // Inserted in reverse, so the order in the bytes must come from comparing keys, not from
    // insertion.
    settings->m_ScriptHashes[second] = kScriptValue;
    settings->m_ScriptHashes[first] = kTransformHash;
    std::vector<uint8_t> bytes = WriteStored(*settings, false);
    // The map is the second-to-last field; the graphics interfaces (empty) follow.
    const size_t mapStart = bytes.size() - 4 - (4 + 2 * 32);
    // The empty list at the end takes 4 bytes and the map 4 + 2 * 32 = 68, so the map starts 72
    // bytes before the end. Its count comes first, low byte first, then entries of 16 key and 16
    // value bytes, which puts the keys at +4 and +36.
    ASSERT_EQ(bytes[mapStart], 2);
    EXPECT_EQ(Hash128(&bytes[mapStart + 4], 16), first);
    EXPECT_EQ(Hash128(&bytes[mapStart + 36], 16), second);
    EXPECT_EQ(settings->GetHashOfScript(second), kScriptValue);
}

TEST(BuildSettings, TruncatedDataKeepsTheDefaults)
{
    for (bool bigEndian : {false, true})
    {
        std::vector<uint8_t> bytes = HandWrittenBuildSettings(bigEndian);
        // Six bytes less cuts through the last list: its count and half of the 17 remain, while
        // the fields before it are complete.
        bytes.resize(bytes.size() - 6);
        ScopedManager<BuildSettings> settings;
        LogCapture log;
        EXPECT_TRUE(ReadStored(*settings, bytes, bigEndian).outOfBounds);
        // The scenes were whole in the data and are dropped all the same. The batching flag below
        // shows it too: stored as false, it still reads as its default, true.
        EXPECT_TRUE(settings->m_Scenes.empty());
        EXPECT_EQ(settings->GetVersion(), "1.6.0");
        EXPECT_TRUE(settings->m_EnableDynamicBatching);
        EXPECT_TRUE(settings->GetGraphicsAPIs().empty());
    }
}

TEST(BuildSettings, VersionOneDataIsReadWithTheSameFields)
{
    ScopedManager<BuildSettings> written;
    written->m_Scenes = {"Assets/Old.vezod"};
    written->m_Version = "1.5.0";
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(*written, tree);
    // Only the version in the type tree changes; the bytes keep the current layout. The reader
    // thus meets data marked as version 1 with the same fields.
    tree.GetNode(tree.Root()).m_Version = 1;
    ScopedManager<BuildSettings> read;
    ReadStoredTolerantly(*read, WriteStored(*written, false), tree, false);
    EXPECT_EQ(read->m_Scenes, std::vector<std::string>{"Assets/Old.vezod"});
    EXPECT_EQ(read->GetVersion(), "1.5.0");
}

TEST(BuildSettings, ThePreloadedPluginCallbackIsRegisteredOnceAndCallsTheLoader)
{
    static int s_Loads = 0;
    // The initialiser above runs once per process, so a repeated run of the test needs this reset.
    // The counter is static so that a lambda without captures can reach it.
    s_Loads = 0;
    ScopedManager<BuildSettings> first;
    // Counted with one object alive, so the registration is already included; if a second object
    // added another, one Invoke would call the loader twice.
    const int registered = GlobalCallbacks::Get().initializedPreloadedPlugins.Count();
    {
        ScopedManager<BuildSettings> second;
        EXPECT_EQ(GlobalCallbacks::Get().initializedPreloadedPlugins.Count(), registered);
    }
    GlobalCallbacks::Get().initializedPreloadedPlugins.Invoke();
    EXPECT_EQ(s_Loads, 0) << "no loader installed yet";
    SetPreloadedPluginsInitializer([] { ++s_Loads; });
    GlobalCallbacks::Get().initializedPreloadedPlugins.Invoke();
    // Taken out again so that a later test invoking the callbacks does not run this lambda.
    SetPreloadedPluginsInitializer(nullptr);
    EXPECT_EQ(s_Loads, 1);
}
