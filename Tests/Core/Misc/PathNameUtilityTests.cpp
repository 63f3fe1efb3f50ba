/*
 * Checks helpers that join, split, clean, compare and encode path names as plain text. They work
 * on the characters alone, with '/' as the separator, and most tests run a table of inputs and
 * expected results. Several functions take a pointer and a length and return a pointer into the
 * caller's text, so those checks compare addresses.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Core/Misc/PathNameUtility.h"

namespace
{
struct TwoArgumentCase
{
    const char* a;
    const char* b;
    const char* expected;
};

struct OneArgumentCase
{
    const char* path;
    const char* expected;
};
}

TEST(PathNameUtility, AppendPathNameJoinsWithOneSeparator)
{
    // An empty side adds no separator, and separators on both sides collapse into one, even for
    // "/" with "/".
    const TwoArgumentCase cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"", "b", "b"}, {"a", "", "a"},
        {"a/", "b", "a/b"},  {"a", "/b", "a/b"}, {"/", "/", "/"},
    };
    for (const TwoArgumentCase& c : cases)
    {
        EXPECT_EQ(AppendPathName(c.a, c.b), c.expected) << c.a << " + " << c.b;
        EXPECT_EQ(PlatformAppendPathName(c.a, c.b), c.expected);
    }
    EXPECT_EQ(AppendPathNameExtension("file", "txt"), "file.txt");
    EXPECT_EQ(AppendPathNameExtension("file", ""), "file");
}

TEST(PathNameUtility, ExtensionsBelongToTheLastComponent)
{
    // Only a dot after the last separator counts, so "dir.d/file" has no extension. A leading dot
    // does count, which makes "hidden" the extension of ".hidden".
    const OneArgumentCase extensions[] = {
        {"dir.d/file", ""}, {"dir/file.tar.gz", "gz"}, {"file", ""}, {"file.", ""}, {".hidden", "hidden"}, {"", ""},
    };
    for (const OneArgumentCase& c : extensions)
        EXPECT_EQ(GetPathNameExtension(c.path), c.expected) << c.path;

    const char* text = "a/b.png";
    // Three characters cover just "a/b". Finding no dot, the scan returns the end of that range,
    // which here points at ".png" and not at a terminator.
    EXPECT_EQ(GetPathNameExtension(text, 3), text + 3) << "the length bounds the scan";
    EXPECT_STREQ(GetPathNameExtension(text, strlen(text)), "png");

    const OneArgumentCase deletions[] = {
        {"dir.d/file", "dir.d/file"}, {"dir/file.tar.gz", "dir/file.tar"}, {"file", "file"}, {".hidden", ""},
    };
    for (const OneArgumentCase& c : deletions)
        EXPECT_EQ(DeletePathNameExtension(c.path), c.expected) << c.path;
}

TEST(PathNameUtility, ComponentsSplitAtTheSeparator)
{
    EXPECT_EQ(DeleteLastPathNameComponent("a/b/c"), "a/b");
    EXPECT_EQ(DeleteLastPathNameComponent("c"), "");
    EXPECT_EQ(PlatformDeleteLastPathNameComponent("/c"), "");
    EXPECT_EQ(GetLastPathNameComponent("a/b/c"), "c");
    EXPECT_EQ(GetLastPathNameComponent("c"), "c");
    EXPECT_EQ(GetLastPathNameComponent("a/"), "");
    EXPECT_EQ(PlatformGetLastPathNameComponent("x/y"), "y");
    EXPECT_EQ(DeleteFirstPathNameComponent("a/b/c"), "b/c");
    // Without a separator the only component is the first one, so nothing is left.
    EXPECT_EQ(DeleteFirstPathNameComponent("abc"), "");
    const char* text = "dir/file";
    EXPECT_EQ(GetLastPathNameComponent(text, 3), text) << "no separator within the length";

    std::string pieces = "//a//b/c/";
    // Leading, doubled and trailing separators yield no empty pieces.
    EXPECT_EQ(FindSeparatedPathComponents(pieces.c_str(), pieces.size(), '/'), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(FindSeparatedPathComponents("", 0, '/').empty());
}

TEST(PathNameUtility, StandardizeVisibleAndSeparators)
{
    EXPECT_EQ(StandardizePathName("/abc"), "abc");
    EXPECT_EQ(StandardizePathName("/"), "/");
    // Just a single leading slash is dropped; a doubled one, as in a network path, and a lone "/"
    // stay.
    EXPECT_EQ(StandardizePathName("//net"), "//net");
    EXPECT_EQ(StandardizePathName("abc"), "abc");

    EXPECT_FALSE(IsPathNameVisible(""));
    EXPECT_FALSE(IsPathNameVisible(".git/config"));
    // One component with a leading dot hides the whole path, wherever it stands.
    EXPECT_FALSE(IsPathNameVisible("Assets/.cache/x"));
    EXPECT_TRUE(IsPathNameVisible("Assets/file.txt"));

    std::string path = "C:\\dir\\file";
    ConvertSeparatorsToVezod(path);
    EXPECT_EQ(path, "C:/dir/file");
    char text[] = "a\\b";
    ConvertSeparatorsToVezod(text);
    EXPECT_STREQ(text, "a/b");
}

TEST(PathNameUtility, SkipPathPrefix)
{
    EXPECT_STREQ(SkipPathPrefix("Assets//Foo", "Assets", 6, true), "Foo");
    EXPECT_STREQ(SkipPathPrefix("Other/Assets/Foo", "Assets", 6, true), "Other/Assets/Foo");
    // The last argument ties the match to the start of the path. Without it a later "Assets" is
    // found too, and everything up to it is skipped.
    EXPECT_STREQ(SkipPathPrefix("Other/Assets/Foo", "Assets", 6, false), "Foo");
    // The prefix is not found, but the leading separator is still skipped.
    EXPECT_STREQ(SkipPathPrefix("/Foo", "Bar", 3, false), "Foo");
}

TEST(PathNameUtility, StartsWithPathMatchesWholeComponents)
{
    struct Case
    {
        const char* path;
        const char* prefix;
        bool expected;
    } cases[] = {
        {"Assets/Foo", "assets", true}, {"AssetsX", "Assets", false}, {"Assets", "ASSETS", true},
        {"Assets/Foo", "Assets/", true}, {"As", "Assets", false},     {"anything", "", true},
    };
    // Case is ignored, and a match must end at a separator or at the end of the path, which rules
    // out "AssetsX".
    for (const Case& c : cases)
        EXPECT_EQ(StartsWithPath(c.path, c.prefix), c.expected) << c.path << " / " << c.prefix;
}

TEST(PathNameUtility, RemoveMountpointDropsDrivesMountsAndPrefixes)
{
    const OneArgumentCase cases[] = {
        {"C:\\dir\\file", "/dir/file"},
        {"//server/share/dir", "/dir"},
        {"//?/C:/rest", "/rest"},
        {"//?/UNC/server/share/rest", "/rest"},
        {"//./device/rest", "/rest"},
        {"archive:/a/b", "/a/b"},
        {"relative/path", "relative/path"},
        {"//server", "server"},
        {"//?/", ""},
        {"", ""},
    };
    for (const OneArgumentCase& c : cases)
        EXPECT_EQ(RemoveMountpoint(c.path), c.expected) << c.path;
}

TEST(PathNameUtility, FlattenResolvesDotsAndRoot)
{
    struct Case
    {
        const char* path;
        bool stripRoot;
        const char* expected;
    } cases[] = {
        {"archive:/a/./b/../c//d/", false, "/a/c/d/"},
        {"archive:/a/./b/../c//d/", true, "a/c/d/"},
        {"../x", true, "x"},
        {"../x", false, "../x"},
        {"a/b/../../..", true, ""},
        {"./.", false, ""},
        {"", false, ""},
        // Two levels up stay two levels up: the second ".." must not eat the first.
        {"../../x", false, "../../x"},
    };
    // In the first row the mount name goes, "." vanishes, ".." cancels "b" and "//" shrinks to
    // one, leaving "/a/c/d/" with its last slash. With the root stripped, a ".." that has nothing
    // left to cancel is dropped; otherwise it is kept.
    for (const Case& c : cases)
        EXPECT_EQ(FlattenRelativePathAndRemoveMountpoint(c.path, c.stripRoot), c.expected)
            << c.path << (c.stripRoot ? " (strip root)" : "");
}

TEST(PathNameUtility, EncodeAndDecodePath)
{
    const OneArgumentCase encodings[] = {
        {"Web://Host/A%2Fb?q=1", "web_3a-host-a-b"},
        {"a b", "a b"},
        {"%41%7e", "a_7e"},
        {"50%", "50_25"},
        {"%zz", "_25zz"},
        {"\xC3\xA9", "_c3_a9"},
        {"?everything dropped", ""},
    };
    // In the first row letters become lower case, ':' becomes _3a, "//" becomes one '-', %2F is
    // decoded to a slash and then also becomes '-', and the text from '?' on is dropped. A '%'
    // without two hex digits is taken literally and becomes _25.
    for (const OneArgumentCase& c : encodings)
        EXPECT_EQ(EncodePath(c.path), c.expected) << c.path;

    // The '-' stays as it is, so decoding does not bring back slashes, upper case or the query.
    EXPECT_EQ(DecodePath("web_3a-host"), "web:-host");
    EXPECT_EQ(DecodePath("_c3_a9"), "\xC3\xA9");
    EXPECT_EQ(DecodePath("_zzx"), " x") << "unreadable digits give a space";
    EXPECT_EQ(DecodePath("end_4"), "end_4") << "too short to decode";
}
