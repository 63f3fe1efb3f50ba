/*
 * Checks string and yes/no preferences that are kept in one file below the folder named by
 * XDG_CONFIG_HOME. The fixture points that variable at a new temporary folder, so a test starts
 * without a file and the first write has to create both folder and file. Later tests look past the
 * accessors at the disk: the file mode, leftover files, a folder that cannot be made, and a
 * damaged file that is moved aside.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Core/Misc/GlobalPreferences.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"

namespace
{
// Each test writes into a folder of its own, set as the config folder.
class GlobalPreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = getenv("TMPDIR");
        std::string base = std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/global-prefs-XXXXXX";
        // mkdtemp overwrites the six X characters in place, so it needs the string's own buffer,
        // and the folder name can be taken only afterwards.
        ASSERT_NE(mkdtemp(&base[0]), nullptr);
        m_Folder = base;
        m_Config = m_Folder + "/config";  // made by the first write
        m_ConfigHome = std::make_unique<ScopedEnvironmentVariable>("XDG_CONFIG_HOME", m_Config);
    }
    void TearDown() override
    {
        // The test framework calls TearDown even when the assertion in SetUp failed; the folder
        // name is then empty and the pointer below null. The quotes keep a path with spaces in one
        // piece.
        std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
        m_ConfigHome.reset();
    }

    std::string m_Folder, m_Config;
    std::unique_ptr<ScopedEnvironmentVariable> m_ConfigHome;
};
}

TEST_F(GlobalPreferencesTest, ValuesRoundTripThroughTheFile)
{
    EXPECT_EQ(GetGlobalPreference("missing"), "");
    ASSERT_TRUE(SetGlobalPreference("Language", "English"));
    ASSERT_TRUE(SetGlobalPreference("odd=key\\", "line one\nline two = yes"));
    ASSERT_TRUE(SetGlobalPreference("Language", "Deutsch"));
    EXPECT_EQ(GetGlobalPreference("Language"), "Deutsch");
    EXPECT_EQ(GetGlobalPreference("odd=key\\"), "line one\nline two = yes");
    // Were the '=' in the stored key not escaped, the line would split there and a key "odd" would
    // appear.
    EXPECT_EQ(GetGlobalPreference("odd"), "");
    EXPECT_EQ(GetGlobalPreferencesPath(), m_Config + "/" + kGlobalPreferencesIdentifier);
}

TEST_F(GlobalPreferencesTest, BoolValuesAreExactlyYesOrNo)
{
    EXPECT_TRUE(GetGlobalBoolPreference("flag", true));
    EXPECT_FALSE(GetGlobalBoolPreference("flag", false));
    ASSERT_TRUE(SetGlobalBoolPreference("flag", true));
    EXPECT_EQ(GetGlobalPreference("flag"), "yes");
    EXPECT_TRUE(GetGlobalBoolPreference("flag", false));
    ASSERT_TRUE(SetGlobalBoolPreference("flag", false));
    EXPECT_FALSE(GetGlobalBoolPreference("flag", true));
    ASSERT_TRUE(SetGlobalPreference("flag", "YES"));
    // A value that is neither "yes" nor "no" counts as unset. Asking with both defaults shows that
    // the answer comes from the default.
    EXPECT_FALSE(GetGlobalBoolPreference("flag", false)) << "the comparison is exact";
    EXPECT_TRUE(GetGlobalBoolPreference("flag", true));
}

TEST_F(GlobalPreferencesTest, FileIsPrivateAndNoTemporaryIsLeft)
{
    ASSERT_TRUE(SetGlobalPreference("a", "1"));
    // The second write meets an existing file, so the mode is checked after a replacement and not
    // just after a creation.
    ASSERT_TRUE(SetGlobalPreference("b", "2"));
    struct stat info;
    ASSERT_EQ(stat(GetGlobalPreferencesPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    DIR* dir = opendir(m_Config.c_str());
    ASSERT_NE(dir, nullptr);
    int files = 0;
    for (dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir))
        if (entry->d_name[0] != '.')
            ++files;
    closedir(dir);
    EXPECT_EQ(files, 1);
}

TEST_F(GlobalPreferencesTest, UnwritableFolderFailsWithAnError)
{
    // The config folder would have to be made inside a regular file.
    std::string file = m_Folder + "/plain-file";
    FILE* plain = fopen(file.c_str(), "w");
    ASSERT_NE(plain, nullptr);
    fclose(plain);
    setenv("XDG_CONFIG_HOME", (file + "/config").c_str(), 1);
    LogCapture log;
    EXPECT_FALSE(SetGlobalPreference("key", "value"));
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_TRUE(log.Contains("Could not save the global preferences"));
    EXPECT_EQ(GetGlobalPreference("key"), "");
}

TEST_F(GlobalPreferencesTest, ADamagedFileIsSetAsideAndTheValuesStartEmpty)
{
    ASSERT_TRUE(SetGlobalPreference("StandaloneStatsDone", "yes"));
    std::string path = GetGlobalPreferencesPath();
    FILE* file = fopen(path.c_str(), "ab");
    ASSERT_NE(file, nullptr);
    // The earlier bytes stay intact and still contain the "yes", yet it must not be returned: a
    // file is accepted whole or not at all.
    fputs("half a line", file);
    fclose(file);

    LogCapture log;
    EXPECT_EQ(GetGlobalPreference("StandaloneStatsDone"), "");
    EXPECT_TRUE(log.Contains("damaged or incomplete"));
    struct stat info;
    EXPECT_EQ(stat((path + ".corrupt").c_str(), &info), 0) << "the damaged bytes are kept beside it";
    EXPECT_NE(stat(path.c_str(), &info), 0);
    ASSERT_TRUE(SetGlobalPreference("StandaloneStatsDone", "no"));
    // The default is true, so false can come only from the "no" stored in the new file.
    EXPECT_FALSE(GetGlobalBoolPreference("StandaloneStatsDone", true));
}
