/*
 * Checks how an application's data, cache and plug-in paths are built from its names, its
 * identifier and the folders that exist on disk. Two fixtures work on a scratch folder: one points
 * the environment variables for the user folders into it and installs a host that supplies names,
 * the other builds an application bundle in it. The paths are asked for through free functions
 * that read process-wide state, so each fixture saves what it changes and puts it back in
 * TearDown. Files and folders are made before the question is put, because the answer depends on
 * what exists at that moment.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Misc/ApplicationInfo.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/FileSystem.h"
#include "Tests/Files/FilesTestSupport.h"

namespace
{
TEST(LegalPathNames, BrokenConversionIsReproducedByteForByte)
{
    // The broken conversion keeps an illegal character and overwrites the one after it, so the dot
    // in "My.Company" stays and the C becomes an underscore. An illegal last character has no
    // successor and leaves the string unchanged, as in "x/". The decision uses the input
    // characters, not those already replaced: in "a..b" the second dot is overwritten yet still
    // costs the b, giving "a.__". Bytes of a UTF-8 sequence count one by one, and a tab passes
    // both conversions.
    const struct
    {
        const char* name;
        const char* broken;
        const char* correct;
    } cases[] = {
        {"My.Company", "My._ompany", "My_Company"},
        {"a.b", "a._", "a_b"},
        {".", ".", "_"},
        {"ab", "ab", "ab"},
        {"a..b", "a.__", "a__b"},
        {"x/", "x/", "x_"},
        {"", "", ""},
        {"caf\xc3\xa9s", "caf\xc3__", "caf__s"},
        {"tab\there", "tab\there", "tab\there"},
    };
    for (const auto& c : cases)
    {
        std::string broken = c.name;
        ConvertToLegalPathNameBroken(broken);
        EXPECT_EQ(c.broken, broken) << c.name;
        std::string correct = c.name;
        ConvertToLegalPathNameCorrectly(correct);
        EXPECT_EQ(c.correct, correct) << c.name;
    }
}

// The members are constructed before SetUp runs, so the environment already points into the
// scratch folder when the file system starts. scratch must stay declared ahead of the four
// variables, because their initialisers build paths from it.
class DataPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartFileSystemForTests();
        previousIdentifier = GetApplicationInfo().GetBundleIdentifier();
        GetApplicationInfo().SetBundleIdentifier("com.example.game");
        SetApplicationFolderHost(&host);
    }
    void TearDown() override
    {
        GetApplicationInfo().SetBundleIdentifier(previousIdentifier);
        // The host is a member of the fixture and dies with it, so the global pointer to it has to
        // be cleared here.
        SetApplicationFolderHost(nullptr);
    }

    struct NamedHost : IApplicationFolderHost
    {
        std::string GetCompanyName() override { return "My.Company"; }
        std::string GetProductName() override { return "Game"; }
        std::string SelectDataFolder() override { return "/bundle/Contents/Resources/Data"; }
    } host;

    ScratchFolder scratch;
    ScopedEnvironmentVariable home{"HOME", (scratch / "home").c_str()};
    ScopedEnvironmentVariable data{"XDG_DATA_HOME", (scratch / "data").c_str()};
    ScopedEnvironmentVariable cache{"XDG_CACHE_HOME", (scratch / "cache").c_str()};
    ScopedEnvironmentVariable temporary{"TMPDIR", (scratch / "tmp").c_str()};
    std::string previousIdentifier;
};

// With true the appendix is company and product, each put through the broken conversion; with
// false it is the bundle identifier alone. The streaming assets path is built on the folder that
// the host selects.
TEST_F(DataPathTest, AppendixUsesTheBrokenConversionOrTheIdentifier)
{
    EXPECT_EQ("My._ompany/Game", GetApplicationSpecificDataPathAppendix(true));
    EXPECT_EQ("com.example.game", GetApplicationSpecificDataPathAppendix(false));
    EXPECT_EQ("/bundle/Contents/Resources/Data/StreamingAssets", GetStreamingAssetsPath());
}

TEST_F(DataPathTest, PersistentPathPrefersTheOlderLocationAndOtherwiseCreatesTheIdentifierFolder)
{
    // At most one folder exists in each case, so the table shows that every older location is
    // found on its own, not which of them would win over another. With none present the identifier
    // folder below data is the answer.
    struct Case
    {
        const char* existing;  // below the scratch folder, made before asking
        const char* answer;
    };
    const Case cases[] = {
        {nullptr, "data/com.example.game"},
        {"data/My._ompany/Game", "data/My._ompany/Game"},
        {"cache/com.example.game", "cache/com.example.game"},
        {"cache/My._ompany/Game", "cache/My._ompany/Game"},
    };
    for (const Case& c : cases)
    {
        // The previous case leaves its answer on disk, where it would count as an existing
        // location for the next one.
        RawRemoveTree(scratch / "data");
        RawRemoveTree(scratch / "cache");
        if (c.existing)
        {
            ASSERT_TRUE(RawMakeFolderChain(scratch / c.existing));
        }
        EXPECT_EQ(scratch / c.answer, GetPersistentDataPathApplicationSpecific()) << (c.existing ? c.existing : "none");
        // The returned folder has to exist, whether it was found or had to be made by the call.
        EXPECT_TRUE(RawIsDirectory(scratch / c.answer));
        if (c.existing && std::string(c.existing).compare(0, 5, "cache") == 0)
        {
            EXPECT_FALSE(RawExists(scratch / "data")) << "nothing is made below the data folder";
        }
    }
}

TEST_F(DataPathTest, TemporaryCachePathLivesBelowTmpdir)
{
    // Without a company and product folder the identifier names the cache folder. Once
    // "My._ompany/Game" exists below tmp, the same question is answered with that folder instead.
    EXPECT_EQ(scratch / "tmp/com.example.game", GetTemporaryCachePathApplicationSpecific());
    RawMakeFolder(scratch / "tmp/My._ompany");
    RawMakeFolder(scratch / "tmp/My._ompany/Game");
    EXPECT_EQ(scratch / "tmp/My._ompany/Game", GetTemporaryCachePathApplicationSpecific());
}

// An application without names and identifier must not be handed a whole user folder.
TEST_F(DataPathTest, WithoutNamesOrIdentifierThereIsNoApplicationFolder)
{
    // Both sources of an appendix are taken away. The cache and data folders are then made on
    // purpose: joined with an empty appendix, the path would name one of these existing folders
    // and look like a valid find.
    GetApplicationInfo().SetBundleIdentifier("");
    SetApplicationFolderHost(nullptr);
    RawMakeFolder(scratch / "cache");
    RawMakeFolder(scratch / "data");
    EXPECT_EQ("", GetPersistentDataPathApplicationSpecific());
    EXPECT_EQ("", GetTemporaryCachePathApplicationSpecific());
}

TEST_F(DataPathTest, PersistentPathIsEmptyWhenItCannotBeCreated)
{
    // A plain file holds the name of the data folder, so nothing can be created below it. The
    // caller gets an empty string and not a path that it could not use.
    WriteRawFile(scratch / "data", "a file where the folder should be");
    EXPECT_EQ("", GetPersistentDataPathApplicationSpecific());
}

TEST_F(DataPathTest, AppDataPathIsTheBundleContents)
{
    // The application path is global to the process, so it is read first and restored at the end.
    // The path given here need not exist, as both answers come from the text alone.
    std::string previous = GetFileSystem().GetApplicationPath();
    SetApplicationPath("/games/Game.app");
    EXPECT_EQ("/games/Game.app/Contents", GetAppDataPath());
    EXPECT_EQ("/games", GetApplicationFolder());
    SetApplicationPath(previous);
}
}

namespace
{
// This fixture installs no folder host, so the data folder has to be found by searching around the
// bundle in the scratch folder.
class ExecutableAndPluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartFileSystemForTests();
        previous = GetFileSystem().GetApplicationPath();
        bundle = scratch / "Game.app";
        RawMakeFolderChain(bundle + "/Contents/Plugins");
        SetApplicationPath(bundle);
    }
    void TearDown() override { SetApplicationPath(previous); }

    ScratchFolder scratch;
    std::string bundle;
    std::string previous;
};

TEST_F(ExecutableAndPluginTest, DataFolderCandidatesAndTheDefaultDataFolder)
{
    // The order is the search order: two places inside the bundle, then a Data folder beside it.
    std::vector<std::string> expected = {bundle + "/Contents/Resources/Data", bundle + "/Contents/Data", scratch / "Data"};
    EXPECT_EQ(expected, GetDataFolderCandidates(bundle));
    RawMakeFolder(scratch / "Data");
    // An empty mainData file is enough for the candidate to be chosen. At first only the folder
    // beside the bundle has one; after the bundle's own Contents/Data gets one too, that earlier
    // candidate wins.
    WriteRawFile(scratch / "Data/mainData", "");
    EXPECT_EQ(scratch / "Data/StreamingAssets", GetStreamingAssetsPath());
    RawMakeFolderChain(bundle + "/Contents/Data");
    WriteRawFile(bundle + "/Contents/Data/mainData", "");
    EXPECT_EQ(bundle + "/Contents/Data/StreamingAssets", GetStreamingAssetsPath()) << "the bundle's own data comes first";
}

TEST_F(ExecutableAndPluginTest, ExecutableAndLibrarySizes)
{
    std::string executable = GetApplicationExecutablePath();
    ASSERT_FALSE(executable.empty());
    EXPECT_EQ(uint64_t(GetFileSize(executable)), GetApplicationExecutableFileSize());
    // A missing file is reported as -1, so the size is signed and is cast before the unsigned
    // comparison above.
    EXPECT_EQ(-1, GetFileSize(scratch / "missing"));
    std::vector<std::string> libraries = GetLoadedDylibs();
    bool hasC = false;
    for (const std::string& library : libraries)
    {
        // The executable must not appear among its own libraries, or its size would be counted
        // with theirs.
        EXPECT_NE(executable, library);
        hasC = hasC || library.find("libc.so") != std::string::npos;
    }
    EXPECT_TRUE(hasC);
    EXPECT_GT(GetLoadedDylibFileSize(), 0u);
}

TEST_F(ExecutableAndPluginTest, PluginsResolveInsideTheBundleOnly)
{
    // Each entry covers one way a name can resolve. Foo is a bundle folder with a library named
    // after it inside, Plain is a bundle that is itself a file, and Bar has only a lib file. Empty
    // is a folder without a library and yields nothing. Names with a slash and the empty name also
    // yield nothing.
    std::string plugins = bundle + "/Contents/Plugins";
    RawMakeFolder(plugins + "/Foo.bundle");
    WriteRawFile(plugins + "/Foo.bundle/libFoo.so", "elf");
    WriteRawFile(plugins + "/Plain.bundle", "elf");
    WriteRawFile(plugins + "/libBar.so", "elf");
    RawMakeFolder(plugins + "/Empty.bundle");
    WriteRawFile(scratch / "libEscape.so", "elf");

    struct Case
    {
        const char* name;
        std::string found;
    };
    const Case cases[] = {
        {"Foo", plugins + "/Foo.bundle/libFoo.so"},
        {"Plain", plugins + "/Plain.bundle"},
        {"Bar", plugins + "/libBar.so"},
        {"Empty", ""},
        {"Missing", ""},
        {"../../Escape", ""},
        {"sub/Foo", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, FindPluginExecutable(c.name)) << c.name;

    // This function takes a full path and not a plug-in name: a plain file is returned unchanged,
    // even outside the plug-in folder.
    EXPECT_EQ(scratch / "libEscape.so", BundlePathToExecutablePath(scratch / "libEscape.so"));
    EXPECT_EQ("", BundlePathToExecutablePath(scratch.Path())) << "a folder that is no plug-in";
}
}
