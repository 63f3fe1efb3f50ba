#include "Platform/Linux/Preferences/PlayerPrefsFileStore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Core/Misc/ApplicationInfo.h"
#include "Runtime/Core/Misc/PreferencesFile.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
std::string ReadWholeFile(const std::string& path)
{
    std::string text;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), file)) > 0;)
        text.append(buffer, n);
    fclose(file);
    return text;
}

void WriteWholeFile(const std::string& path, const std::string& text)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

int CountEntries(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return -1;
    int count = 0;
    for (dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir))
        count += entry->d_name[0] != '.' ? 1 : 0;
    closedir(dir);
    return count;
}

// Each test has a folder of its own and a store on a file in it, installed as
// the process's store for the test.
class PlayerPrefsFileStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Scratch.Path().empty());
        m_Folder = m_Scratch.Path();
        m_Path = m_Folder + "/config/org.vezod.tests";
        Reopen();
    }
    void TearDown() override
    {
        SetPlayerPrefsStore(m_Previous);
        m_Store.reset();
        SetPreferencesFileWriteObserver(nullptr);
    }

    // A new store on the same file, as the next run of the player makes.
    void Reopen()
    {
        IPlayerPrefsStore* previous = SetPlayerPrefsStore(nullptr);
        if (m_Store == nullptr)
            m_Previous = previous;
        m_Store.reset(new PlayerPrefsFileStore(m_Path));
        SetPlayerPrefsStore(m_Store.get());
    }

    TemporaryFolder m_Scratch{"player-prefs"};
    std::string m_Folder;
    std::string m_Path;
    std::unique_ptr<PlayerPrefsFileStore> m_Store;
    IPlayerPrefsStore* m_Previous = nullptr;
};
}  // namespace

TEST(PlayerPrefsProcessStore, IsInstalledAtStartUp)
{
    EXPECT_NE(dynamic_cast<PlayerPrefsFileStore*>(GetPlayerPrefsStore()), nullptr);
}

TEST_F(PlayerPrefsFileStoreTest, AtSignsInKeysAreUnderscores)
{
    EXPECT_EQ(GetPreferencesKey("a@b@@c"), "a_b__c");
    ASSERT_TRUE(PlayerPrefs::SetInt("player@1 score", 250));
    EXPECT_EQ(PlayerPrefs::GetInt("player_1 score", 0), 250);
    EXPECT_TRUE(PlayerPrefs::HasKey("player_1 score"));
    PlayerPrefs::SetInt("player_1 score", 7);
    EXPECT_EQ(PlayerPrefs::GetInt("player@1 score", 0), 7) << "both keys are one entry";
}

TEST_F(PlayerPrefsFileStoreTest, GettersAreStrictAboutTheStoredType)
{
    struct Case
    {
        const char* what;
        void (*set)();
        int intResult;
        float floatResult;
        const char* stringResult;
    };
    const Case cases[] = {
        {"int", [] { PlayerPrefs::SetInt("k", 3); }, 3, -1.0f, "default"},
        {"float", [] { PlayerPrefs::SetFloat("k", 2.5f); }, -1, 2.5f, "default"},
        {"string", [] { PlayerPrefs::SetString("k", "4"); }, -1, -1.0f, "4"},
    };
    for (const Case& c : cases)
    {
        c.set();
        EXPECT_EQ(PlayerPrefs::GetInt("k", -1), c.intResult) << c.what;
        EXPECT_EQ(PlayerPrefs::GetFloat("k", -1.0f), c.floatResult) << c.what;
        EXPECT_EQ(PlayerPrefs::GetString("k", "default"), c.stringResult) << c.what;
        EXPECT_TRUE(PlayerPrefs::HasKey("k")) << c.what;
    }
    EXPECT_FALSE(PlayerPrefs::HasKey("K")) << "keys are case-sensitive";
    EXPECT_EQ(PlayerPrefs::GetInt("missing", 12), 12);
    PlayerPrefs::DeleteKey("k");
    EXPECT_FALSE(PlayerPrefs::HasKey("k"));
}

TEST_F(PlayerPrefsFileStoreTest, ValuesPersistAcrossRunsOnlyAfterSync)
{
    PlayerPrefs::SetInt("Screenmanager Resolution Width", 1280);
    PlayerPrefs::SetFloat("volume", 0.3f);
    PlayerPrefs::SetString("name\n=odd\\", std::string("line one\nline two\0!", 19));
    Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("volume")) << "nothing reaches the disk before Sync";

    PlayerPrefs::SetInt("Screenmanager Resolution Width", 1280);
    PlayerPrefs::SetFloat("volume", 0.3f);
    PlayerPrefs::SetString("name\n=odd\\", std::string("line one\nline two\0!", 19));
    PlayerPrefs::Sync();
    EXPECT_FALSE(m_Store->HasUnsavedChanges());
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width", 0), 1280);
    EXPECT_EQ(PlayerPrefs::GetFloat("volume", 0.0f), 0.3f);
    EXPECT_EQ(PlayerPrefs::GetString("name\n=odd\\", ""), std::string("line one\nline two\0!", 19));

    struct stat info;
    ASSERT_EQ(stat(m_Path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((m_Folder + "/config").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(CountEntries(m_Folder + "/config"), 1) << "no temporary file is left";
}

TEST_F(PlayerPrefsFileStoreTest, RegisteredDefaultsAreVisibleButNeverSaved)
{
    PlayerPrefs::RegisterDefaultInt("Screenmanager Is Fullscreen mode", 1);
    PlayerPrefs::RegisterDefaultString("greeting", "hello");
    EXPECT_TRUE(PlayerPrefs::HasKey("Screenmanager Is Fullscreen mode"));
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", 0), 1);
    EXPECT_EQ(PlayerPrefs::GetFloat("Screenmanager Is Fullscreen mode", 5.0f), 5.0f) << "defaults are typed too";
    PlayerPrefs::SetInt("Screenmanager Is Fullscreen mode", 0);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", 7), 0) << "a stored value covers the default";
    PlayerPrefs::DeleteKey("Screenmanager Is Fullscreen mode");
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", 7), 1) << "deleting uncovers it again";

    PlayerPrefs::SetInt("score", 3);
    PlayerPrefs::Sync();
    EXPECT_EQ(ReadWholeFile(m_Path).find("greeting"), std::string::npos);
    Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("greeting"));
    EXPECT_FALSE(PlayerPrefs::HasKey("Screenmanager Is Fullscreen mode"));
    EXPECT_TRUE(PlayerPrefs::HasKey("score"));
}

TEST_F(PlayerPrefsFileStoreTest, DeleteAllRemovesEveryStoredKey)
{
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetFloat("b", 2.0f);
    PlayerPrefs::SetString("c", "3");
    PlayerPrefs::Sync();
    Reopen();
    PlayerPrefs::RegisterDefaultInt("registered", 4);
    PlayerPrefs::DeleteAll();
    for (const char* key : {"a", "b", "c"})
        EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
    EXPECT_TRUE(PlayerPrefs::HasKey("registered")) << "registered defaults are not stored values";
    PlayerPrefs::Sync();
    Reopen();
    for (const char* key : {"a", "b", "c"})
        EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
}

TEST_F(PlayerPrefsFileStoreTest, ACrashBetweenWriteAndRenameLeavesTheOldFileWhole)
{
    PlayerPrefs::SetInt("level", 1);
    PlayerPrefs::SetString("name", "first");
    PlayerPrefs::Sync();
    const std::string before = ReadWholeFile(m_Path);

    // A child process changes the values and dies once the new file is
    // written and flushed, before it replaces the old one.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        struct DieBeforeRename : IPreferencesFileWriteObserver
        {
            void BeforeRename(const std::string&) override { _exit(42); }
        };
        static DieBeforeRename s_Die;
        SetPreferencesFileWriteObserver(&s_Die);
        PlayerPrefs::SetInt("level", 2);
        PlayerPrefs::SetString("name", "second");
        PlayerPrefs::Sync();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 42) << "the child died before the rename";

    EXPECT_EQ(ReadWholeFile(m_Path), before);
    EXPECT_EQ(CountEntries(m_Folder + "/config"), 2) << "the abandoned temporary file stays beside it";
    Reopen();
    LogCapture log;
    EXPECT_EQ(PlayerPrefs::GetInt("level", 0), 1);
    EXPECT_EQ(PlayerPrefs::GetString("name", ""), "first");
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(PlayerPrefsFileStoreTest, ADamagedFileIsSetAsideAndTheStoreStartsEmpty)
{
    PlayerPrefs::SetInt("level", 5);
    PlayerPrefs::SetString("name", "kept");
    PlayerPrefs::Sync();
    std::string whole = ReadWholeFile(m_Path);
    struct Case
    {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"half written", whole.substr(0, whole.size() / 2)},
        {"not a preferences file", "level=5\n"},
        {"a byte changed", whole.substr(0, 25) + "X" + whole.substr(26)},
    };
    for (const Case& c : cases)
    {
        WriteWholeFile(m_Path, c.text);
        Reopen();
        LogCapture log;
        EXPECT_FALSE(PlayerPrefs::HasKey("level")) << c.what;
        EXPECT_TRUE(log.Contains("damaged or incomplete")) << c.what;
        EXPECT_EQ(ReadWholeFile(m_Path + ".corrupt"), c.text) << c.what << ": the damaged bytes are kept";
        PlayerPrefs::SetInt("after", 1);
        PlayerPrefs::Sync();
        Reopen();
        EXPECT_EQ(PlayerPrefs::GetInt("after", 0), 1) << c.what;
        remove((m_Path + ".corrupt").c_str());
    }
}

TEST_F(PlayerPrefsFileStoreTest, AFileThatCannotBeReadIsNeverOverwritten)
{
    ASSERT_EQ(mkdir((m_Folder + "/config").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(m_Path.c_str(), 0700), 0);
    Reopen();
    LogCapture log;
    PlayerPrefs::SetInt("score", 9);
    EXPECT_EQ(PlayerPrefs::GetInt("score", 0), 9) << "the running player still sees its values";
    EXPECT_FALSE(m_Store->Sync());
    EXPECT_FALSE(m_Store->Sync());
    EXPECT_EQ(log.Errors().size(), 1u) << "reported once";
    struct stat info;
    ASSERT_EQ(stat(m_Path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(PlayerPrefsFileStoreTest, AnUnwritableFolderFailsWithOneError)
{
    WriteWholeFile(m_Folder + "/plain", "x");
    m_Path = m_Folder + "/plain/inside/org.vezod.tests";
    Reopen();
    LogCapture log;
    PlayerPrefs::SetInt("score", 1);
    EXPECT_FALSE(m_Store->Sync());
    PlayerPrefs::Sync();
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("Could not save the player preferences"), std::string::npos);
    EXPECT_TRUE(m_Store->HasUnsavedChanges());
}

TEST_F(PlayerPrefsFileStoreTest, SyncWithoutChangesWritesNothing)
{
    EXPECT_TRUE(m_Store->Sync());
    EXPECT_EQ(CountEntries(m_Folder + "/config"), -1) << "no folder, no file";
    PlayerPrefs::SetInt("same", 1);
    PlayerPrefs::Sync();
    PlayerPrefs::SetInt("same", 1);
    EXPECT_FALSE(m_Store->HasUnsavedChanges()) << "storing the value it holds changes nothing";
}

TEST(PlayerPrefsIdentifier, OnlyIdentifiersThatStayInTheConfigFolderAreUsed)
{
    struct Case
    {
        std::string identifier;
        bool usable;
    };
    const Case cases[] = {
        {"com.vezod.game", true}, {"", false}, {".", false}, {"..", false}, {"../escape", false}, {"a/b", false},
        {std::string("a\0b", 3), false}, {std::string(255, 'x'), true}, {std::string(256, 'x'), false}, {"..hidden", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsUsablePlayerPrefsIdentifier(c.identifier), c.usable) << c.identifier;

    ApplicationInfo& info = GetApplicationInfo();
    const std::string previous = info.GetBundleIdentifier();
    info.SetBundleIdentifier("../../outside");
    EXPECT_EQ(GetPlayerPrefsIdentifier(), "com.Company.ProductName");
    info.SetBundleIdentifier("org.vezod.sky");
    EXPECT_EQ(GetPlayerPrefsIdentifier(), "org.vezod.sky");
    EXPECT_EQ(GetPlayerPrefsPath(), GetXDGConfigFolder() + "/org.vezod.sky");
    info.SetBundleIdentifier(previous);
}
