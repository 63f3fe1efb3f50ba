/*
 * Writes small property lists into the temporary folder and checks what the plist readers and
 * ApplicationInfo make of them. FixturePath names a file, PlistWith wraps entries in a document,
 * and WritePlist stores it; the tests unlink what they wrote. ApplicationInfo caches what it
 * reads, so the path has to be set before the first getter. The last two tests write no file and
 * cover the setters and the way from an executable to its bundle.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <plist/plist.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Misc/ApplicationInfo.h"

namespace
{
// Only builds a name and creates nothing, which the cases for a missing file rely on. The process
// id keeps test processes running at the same time apart: "Info.plist" in process 42 becomes
// "/tmp/Info.plist-42" when TMPDIR is unset or empty.
std::string FixturePath(const char* name)
{
    const char* folder = getenv("TMPDIR");
    return std::string(folder != nullptr && folder[0] != 0 ? folder : "/tmp") + "/" + name + "-" + std::to_string(getpid());
}

std::string WritePlist(const char* name, const std::string& body)
{
    std::string path = FixturePath(name);
    FILE* file = fopen(path.c_str(), "w");
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a string.
    EXPECT_NE(file, nullptr);
    if (file != nullptr)
    {
        fputs(body.c_str(), file);
        fclose(file);
    }
    return path;
}

std::string PlistWith(const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<plist version=\"1.0\"><dict>" + entries + "</dict></plist>\n";
}
}

TEST(ApplicationInfo, ReadsIdentifierAndVersionFromInfoPlist)
{
    std::string path = WritePlist("Info.plist",
                                  PlistWith("<key>CFBundleIdentifier</key><string>com.example.game</string>"
                                            "<key>CFBundleShortVersionString</key><string>1.2</string>"
                                            "<key>CFBundleVersion</key><string>1.2.345</string>"));
    ApplicationInfo info;
    info.SetInfoPlistPath(path);
    EXPECT_EQ(info.GetBundleIdentifier(), "com.example.game");
    EXPECT_EQ(info.GetVersion(), "1.2.345");
    // With the file gone, the next getter can only answer from the cache.
    unlink(path.c_str());
    EXPECT_EQ(info.GetBundleIdentifier(), "com.example.game") << "read once, then cached";
}

TEST(ApplicationInfo, ShortVersionWhenThereIsNoBundleVersion)
{
    std::string path = WritePlist("Short.plist", PlistWith("<key>CFBundleShortVersionString</key><string>2.0</string>"
                                                           "<key>CFBundleIdentifier</key><integer>5</integer>"));
    BundleInfo bundle;
    EXPECT_TRUE(ReadBundleInfoPlist(path, bundle));
    EXPECT_EQ(bundle.version, "2.0");
    EXPECT_EQ(bundle.identifier, "") << "a value that is no string counts as absent";
    unlink(path.c_str());
}

TEST(ApplicationInfo, MissingOrBrokenPlistGivesEmptyValues)
{
    // The first text stops inside the dictionary and does not parse; the second is well formed but
    // has an array where the dictionary should be.
    std::string broken = WritePlist("Broken.plist", "<plist><dict><key>CFBundleIdentifier</key>");
    std::string array = WritePlist("Array.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>");
    for (const std::string& path : {FixturePath("Missing.plist"), broken, array})
    {
        BundleInfo bundle;
        EXPECT_FALSE(ReadBundleInfoPlist(path, bundle)) << path;
        EXPECT_TRUE(bundle.identifier.empty() && bundle.version.empty());

        // A new object for each path, since one that has read a file keeps its values.
        ApplicationInfo info;
        info.SetInfoPlistPath(path);
        EXPECT_EQ(info.GetBundleIdentifier(), "");
        EXPECT_EQ(info.GetVersion(), "");
    }
    unlink(broken.c_str());
    unlink(array.c_str());
}

TEST(ApplicationInfo, InfoPlistStringsOfTheNamedKeys)
{
    const std::string entries = "<key>Host</key><string>stats.example.org</string><key>Salt</key><string>pepper</string>";
    // Exactly `size` bytes, the entries last: padding between the dictionary's
    // opening tag and its entries, no line break after the closing tag.
    auto PlistOfSize = [&](size_t size) {
        const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
        const std::string tail = entries + "</dict></plist>";
        // The padding is white space between elements, which the parser skips. `size` must be at
        // least head plus tail, or the unsigned subtraction wraps.
        return head + std::string(size - head.size() - tail.size(), '\n') + tail;
    };
    std::string binary;
    {
        plist_t dict = plist_new_dict();
        // The dictionary takes ownership of the string nodes, so the one plist_free below releases
        // them all; the buffer from plist_to_bin is separate and needs its own free.
        plist_dict_set_item(dict, "Host", plist_new_string("binary.example.org"));
        plist_dict_set_item(dict, "Salt", plist_new_string("salt"));
        char* bytes = nullptr;
        uint32_t length = 0;
        plist_to_bin(dict, &bytes, &length);
        ASSERT_NE(bytes, nullptr);
        binary.assign(bytes, length);
        free(bytes);
        plist_free(dict);
    }
    struct Case
    {
        const char* name;
        bool exists;
        std::string contents;
        // Expected return value. It is true once a dictionary was read, even if a key is missing
        // or has another type; then just that key's value is empty.
        bool read;
        const char* host;
        const char* salt;
    };
    const Case cases[] = {
        {"missing file", false, "", false, "", ""},
        {"empty file", true, "", false, "", ""},
        {"missing key", true, PlistWith("<key>Host</key><string>stats.example.org</string>"), true, "stats.example.org", ""},
        {"value that is no string", true, PlistWith("<key>Host</key><integer>7</integer><key>Salt</key><string>s</string>"), true, "", "s"},
        {"value at the end of a file of the largest size", true, PlistOfSize(kMaxInfoPlistBytes), true, "stats.example.org", "pepper"},
        {"file one byte larger", true, PlistOfSize(kMaxInfoPlistBytes + 1), false, "", ""},
        {"binary property list", true, binary, true, "binary.example.org", "salt"},
        {"no dictionary at the top", true, "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>", false, "",
         ""},
    };
    const std::string path = FixturePath("Strings.plist");
    for (const Case& test : cases)
    {
        // Clears the previous case's file, so that the missing-file case really finds nothing.
        unlink(path.c_str());
        if (test.exists)
        {
            FILE* file = fopen(path.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            fwrite(test.contents.data(), 1, test.contents.size(), file);
            fclose(file);
        }
        // The old element must be gone after the call, even a failed one: the result has one entry
        // per key, in the order asked for.
        std::vector<std::string> values = {"left over"};
        EXPECT_EQ(ReadInfoPlistStrings(path, {"Host", "Salt"}, values), test.read) << test.name;
        ASSERT_EQ(values.size(), 2u) << test.name;
        EXPECT_EQ(values[0], test.host) << test.name;
        EXPECT_EQ(values[1], test.salt) << test.name;
    }
    unlink(path.c_str());
}

TEST(ApplicationInfo, SettersSandboxAndInstallMode)
{
    ApplicationInfo info;
    // No file lies at this path, so the values below can only come from the setters.
    info.SetInfoPlistPath(FixturePath("Missing.plist"));
    info.SetBundleIdentifier("com.example.set");
    info.SetVersion("9");
    EXPECT_EQ(info.GetBundleIdentifier(), "com.example.set");
    EXPECT_EQ(info.GetVersion(), "9");
    EXPECT_EQ(info.GetSandboxType(), kSandboxNotSandboxed);
    EXPECT_EQ(info.GetInstallMode(), 0);
}

TEST(ApplicationInfo, BundlePathOfAnExecutable)
{
    EXPECT_EQ(BundlePathForExecutable("/games/Game.app/Contents/MacOS/Game"), "/games/Game.app");
    EXPECT_EQ(BundlePathForExecutable("/build/player"), "/build");
    // MacOSX is not MacOS, so only the file name is cut off.
    EXPECT_EQ(BundlePathForExecutable("/x/Contents/MacOSX/player"), "/x/Contents/MacOSX");
    EXPECT_EQ(BundlePathForExecutable("player"), "");

    // The test binary lies in a build folder, not in <X>/Contents/MacOS: its folder.
    char buffer[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    ASSERT_GT(length, 0);
    std::string exe(buffer, (size_t)length);
    EXPECT_EQ(GetRunningBundlePath(), exe.substr(0, exe.rfind('/')));
    ApplicationInfo info;
    EXPECT_EQ(info.GetInfoPlistPath(), GetRunningBundlePath() + "/Contents/Info.plist");
}
