// The settings managers of a "mainData" written by the data-folder builder and
// loaded by the player's own manager loading, in both byte orders, with and
// without type trees; and the manager printer over the same file.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Preferences/PlayerPrefs.h"
#include "Runtime/Engine/Settings/BuildSettings.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Tests/Player/Support/PlayerTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/DataFolderBuilder/GlobalManagersWriter.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"
#include "Tools/ManagerPrinter/ManagerPrinter.h"

namespace
{
// One bit per manager slot, the form PlayerLoadGlobalManagers takes. These are the same four slots
// that TearDown empties, so a manager added here needs its slot added there too.
const uint32_t kSettingsSlots = (1u << ManagerContext::kPlayerSettings) | (1u << ManagerContext::kInputManager) |
                                (1u << ManagerContext::kBuildSettings) | (1u << ManagerContext::kQualitySettings);

struct FileCase
{
    bool bigEndian;
    bool typeTrees;
    int version;
};

// gtest accepts only letters, digits and underscores in a parameter name and needs each to be
// unique, so the name is spelled from all three fields: {true, true, 9} gives
// "BigEndianTypeTreesV9".
std::string FileCaseName(const ::testing::TestParamInfo<FileCase>& info)
{
    return std::string(info.param.bigEndian ? "BigEndian" : "LittleEndian") + (info.param.typeTrees ? "TypeTrees" : "NoTypeTrees") +
           "V" + std::to_string(info.param.version);
}

// Each test writes a mainData in the byte order, type tree setting and version of its parameter,
// then reads it back through the player's loading or the printer. The slots, the working
// directory, the preferences and the persistent manager are shared by the process, so SetUp
// prepares them and TearDown puts them back for the next case.
class SettingsLoading : public ::testing::TestWithParam<FileCase>
{
protected:
    void SetUp() override
    {
        EnsurePlayerClasses();
        PlayerPrefs::DeleteAll();
        // The file system outlives a single test, as TearDown does not stop it, so only the first
        // test that finds it unmounted starts it.
        if (!FileSystemIsMounted())
            FileSystem::Start();
        InitializeAsyncReadManager();
        ASSERT_FALSE(m_Scratch.Path().empty());
        m_Folder = m_Scratch.Path();
        // Remembered before the switch so that TearDown can return to it. The tests write to the
        // full path but load the bare name "mainData", which is found only while the scratch
        // folder is current.
        m_PreviousDirectory = File::GetCurrentDirectory();
        File::SetCurrentDirectory(m_Folder);
        InitPathNamePersistentManager();
    }

    void TearDown() override
    {
        for (int slot : {ManagerContext::kPlayerSettings, ManagerContext::kInputManager, ManagerContext::kBuildSettings,
                         ManagerContext::kQualitySettings})
        {
            // A slot may be empty when a test loaded fewer managers, as the truncated case does.
            // After the destruction the slot is set to null, or it would keep a dangling pointer
            // into the next test.
            if (Object* manager = GetManagerFromContext(slot))
                DestroySingleObject(manager);
            SetManagerPtrInContext(slot, nullptr);
        }
        CleanupPersistentManager();
        // m_Scratch is destroyed with the fixture, after TearDown, so the process has left the
        // folder by then.
        File::SetCurrentDirectory(m_PreviousDirectory);
        PlayerPrefs::DeleteAll();
    }

    SerializedFileWriterOptions Options() const
    {
        SerializedFileWriterOptions options;
        options.bigEndian = GetParam().bigEndian;
        options.typeTrees = GetParam().typeTrees;
        options.version = GetParam().version;
        return options;
    }

    // A mainData whose managers differ from the defaults where it shows.
    std::string WriteMainData()
    {
        SerializedFileWriter writer(Options());
        {
            // The set is gone before the file is written and loaded, so the values the tests check
            // come from the file and not from these objects.
            GlobalManagerSet managers;
            managers.Build().m_Scenes = {"Assets/Menu.vezod", "Assets/Levels/Forest.vezod"};
            managers.Build().m_PreloadedPlugins = {"NativeAudio"};
            managers.Player().productName = "Sky Garden";
            managers.Player().defaultScreenWidth = 1280;
            managers.Player().defaultScreenHeight = 720;
            managers.Player().defaultIsFullScreen = false;
            managers.Quality().m_CurrentQuality = 2;
            InputAxis custom("Throttle");
            custom.MakeAnalogKey(StringToKey("page up"), StringToKey("page down"), 0, 0);
            // Appended after the set's own 18 axes, so it is found at index 18 and the count
            // becomes 19.
            managers.Input().AddAxis(custom);
            managers.AddTo(writer, 1);
        }
        std::string path = m_Folder + "/mainData";
        // A fatal ASSERT returns without a value and would not compile in a function that returns
        // a string.
        EXPECT_TRUE(writer.WriteToFile(path));
        return path;
    }

    TemporaryFolder m_Scratch{"vezod-settings"};
    std::string m_Folder;
    std::string m_PreviousDirectory;
};
}  // namespace

TEST_P(SettingsLoading, TheManagersComeBackIntoTheirSlots)
{
    std::string path = WriteMainData();
    LogCapture log;
    // An empty string means that the load as a whole succeeded. Trouble with a single object goes
    // to the log instead, so both are checked.
    EXPECT_EQ(PlayerLoadGlobalManagers("mainData", kSettingsSlots), "");
    EXPECT_TRUE(log.Errors().empty()) << (log.Errors().empty() ? "" : log.Errors()[0]);

    // Fatal checks, since the getters below go through these pointers.
    ASSERT_NE(GetBuildSettingsPtr(), nullptr);
    ASSERT_NE(GetPlayerSettingsPtr(), nullptr);
    ASSERT_NE(GetQualitySettingsPtr(), nullptr);
    ASSERT_NE(GetInputManagerPtr(), nullptr);
    // The scene is found by its bare name in another case, without folder or extension: "forest"
    // matches "Assets/Levels/Forest.vezod".
    EXPECT_EQ(GetBuildSettings().GetSceneIndex("forest"), 1);
    EXPECT_EQ(GetBuildSettings().GetScenePathName(1), "level0") << "awoken by the load";
    EXPECT_EQ(GetBuildSettings().GetPreloadedPlugins(), std::vector<std::string>{"NativeAudio"});
    EXPECT_EQ(GetPlayerSettings().productName, "Sky Garden");
    EXPECT_EQ(GetPlayerSettings().defaultScreenWidth, 1280);
    EXPECT_FALSE(GetPlayerSettings().defaultIsFullScreen);
    EXPECT_EQ(GetQualitySettings().GetCurrentIndex(), 2);
    EXPECT_EQ(GetQualitySettings().GetCurrent().name, "Simple");
    EXPECT_EQ(GetInputManager().GetAxisCount(), 19);
    EXPECT_EQ(GetInputManager().GetAxisAt(18).GetName(), "Throttle");
    EXPECT_EQ(GetInputManager().GetAxisAt(18).m_NegativeButton, StringToKey("page down"));
}

// The builder's set holds every global manager the player loads (but the
// scripting host's two, which carry the game's assemblies): loading them all
// makes none from code.
TEST_P(SettingsLoading, TheBuildersSetLeavesNoManagerToMakeFromCode)
{
    WriteMainData();
    uint32_t slots = 0;
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
        if (slot != ManagerContext::kMonoManager && slot != ManagerContext::kRuntimeInitializeOnLoadManager)
            slots |= 1u << slot;
    LogCapture log;
    EXPECT_EQ(PlayerLoadGlobalManagers("mainData", slots), "");
    // A manager made from code would fill its slot as well, so the slot checks below could not
    // tell it from a loaded one; the console text can.
    EXPECT_EQ(log.Console().find("creating from code"), std::string::npos) << log.Console();
    EXPECT_TRUE(log.Errors().empty()) << (log.Errors().empty() ? "" : log.Errors()[0]);
    for (int slot : {ManagerContext::kTagManager, ManagerContext::kTimeManager, ManagerContext::kDelayedCallManager})
        EXPECT_TRUE(IsManagerContextAvailable(slot)) << slot;
}

TEST_P(SettingsLoading, ThePrinterShowsScenesLevelsScreenAndAxes)
{
    std::string path = WriteMainData();
    std::string text, error;
    ASSERT_TRUE(DescribeGlobalManagersInFile(path, text, error)) << error;
    for (const char* expected : {"1 \"Assets/Levels/Forest.vezod\" name \"Forest\" file level0", "current 2 of 6",
                                 "5 \"Fantastic\": pixel lights 4", "default screen 1280x720, full screen no",
                                 "InputManager: 19 axes", "18 \"Throttle\" key + \"page up\" - \"page down\"",
                                 "10 \"Vertical\" joystick axis 1 joystick 0, gravity 0 dead 0.19 sensitivity 1 invert"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_FALSE(DescribeGlobalManagersInFile(m_Folder + "/missing", text, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

TEST_P(SettingsLoading, ATruncatedManagerKeepsItsDefaults)
{
    SerializedFileWriter writer(Options());
    {
        GlobalManagerSet managers;
        managers.Player().defaultScreenWidth = 1280;
        managers.Player().productName = "Cut Short";
        std::vector<uint8_t> bytes;
        WriteObjectData(managers.Player(), GetParam().bigEndian, kNoTransferInstructionFlags, bytes);
        // Cuts the serialized settings to their first 40 bytes, so the reader runs out of data
        // partway through the object.
        bytes.resize(40);
        if (GetParam().typeTrees)
        {
            // The tree is generated from the whole object and so describes more fields than the
            // cut bytes hold.
            TypeTree tree(kMemTypeTree);
            GenerateTypeTree(managers.Player(), tree);
            writer.AddType(kPlayerSettingsClassID, &tree);
        }
        else
            writer.AddType(kPlayerSettingsClassID, nullptr);
        writer.AddObjectBytes(1, kPlayerSettingsClassID, kPlayerSettingsClassID, bytes.data(), bytes.size());
    }
    ASSERT_TRUE(writer.WriteToFile(m_Folder + "/mainData"));
    LogCapture log;
    // One unreadable object does not fail the load: the result is still empty and the manager
    // still exists, with the error only in the log.
    EXPECT_EQ(PlayerLoadGlobalManagers("mainData", 1u << ManagerContext::kPlayerSettings), "");
    EXPECT_FALSE(log.Errors().empty()) << "the short object is reported";
    ASSERT_NE(GetPlayerSettingsPtr(), nullptr);
    // Both changed fields are back at their defaults, 1024 and an empty name, so nothing of the
    // partly read object is kept.
    EXPECT_EQ(GetPlayerSettings().defaultScreenWidth, 1024);
    EXPECT_EQ(GetPlayerSettings().productName, "");
    EXPECT_EQ(GetPlayerSettings().defaultScreenHeight, 768);
}

// A chosen four of the possible combinations, each run by all four tests, which makes 16 runs. The
// case without type trees is little-endian only, and version 9 is covered big-endian with trees.
INSTANTIATE_TEST_SUITE_P(Player, SettingsLoading,
                         ::testing::Values(FileCase{false, true, 15}, FileCase{true, true, 15}, FileCase{false, false, 15},
                                           FileCase{true, true, 9}),
                         FileCaseName);
