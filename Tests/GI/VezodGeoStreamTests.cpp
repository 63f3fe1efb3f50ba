/*
 * Checks a file stream that keeps one 4096-byte page cache for both reading and writing. A read
 * that stays inside a page loads that page and is served from it, while one that crosses a page
 * boundary goes straight to the file. Small writes collect in the cache until one would leave the
 * page or lands beyond the cached bytes, and then the cache is flushed first. The tests tell the
 * two paths apart by looking at the cache's start and length and at the file itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Files/File.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/GI/Enlighten/VezodGeoStream.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
// Neighbouring bytes differ and the sequence repeats only after 256, so a read that is off by
// fewer bytes shows up.
std::string Pattern(size_t n)
{
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i)
        s[i] = char(i * 7 + 3);
    return s;
}

// Members are destroyed in reverse order, so the file accessor goes before the folder that holds
// its file.
struct StreamFile
{
    TemporaryFolder folder{"gi-stream"};
    std::string path = folder.Path("data.bin");
    FileAccessor file;

    explicit StreamFile(const std::string& bytes, FilePermission permission = kFilePermissionRead)
    {
        WriteBytesToFile(bytes.data(), bytes.size(), path);
        EXPECT_TRUE(file.Open(path.c_str(), permission, kFileAutoBehaviorNone));
    }
    // Reads by path rather than through the stream, so bytes still in the write cache do not
    // appear.
    std::string Contents()
    {
        std::string text;
        ReadStringFromFile(text, path);
        return text;
    }
};

TEST(VezodGeoStream, ReadsWithinAPageFillTheCacheAndReadsAcrossAPageBypassIt)
{
    const std::string bytes = Pattern(10000);
    StreamFile f(bytes);
    VezodGeoStream stream(f.file);
    uint8_t eight[8];
    // 4092 + 8 = 4100 crosses the boundary at 4096, so the cache stays empty.
    stream.SetPosition(4092);
    ASSERT_EQ(stream.Read(eight, 8, 1), 1u);
    EXPECT_EQ(std::string((char*)eight, 8), bytes.substr(4092, 8));
    EXPECT_EQ(stream.GetCacheLength(), 0u);
    uint8_t four[4];
    // 4092 + 4 = 4096 ends exactly on the boundary and still counts as inside the page, so the
    // whole of page 0 is loaded.
    stream.SetPosition(4092);
    ASSERT_EQ(stream.Read(four, 4, 1), 1u);
    EXPECT_EQ(stream.GetCacheStart(), 0u);
    EXPECT_EQ(stream.GetCacheLength(), 4096u);
    EXPECT_EQ(stream.GetPosition(), 4096u);
}

TEST(VezodGeoStream, ASecondReadInTheSamePageComesFromTheCache)
{
    const std::string bytes = Pattern(4096);
    StreamFile f(bytes);
    VezodGeoStream stream(f.file);
    uint32_t value = 0;
    stream.SetPosition(100);
    ASSERT_EQ(stream.Read(&value, 4, 1), 1u);
    // Overwrite the file behind the stream: a file read would see the change.
    std::string changed(4096, 'x');
    WriteBytesToFile(changed.data(), changed.size(), f.path);
    // Position 50 lies before the first read at 100, but the cache holds the page from its start.
    stream.SetPosition(50);
    ASSERT_EQ(stream.Read(&value, 4, 1), 1u);
    EXPECT_EQ(memcmp(&value, bytes.data() + 50, 4), 0);
}

TEST(VezodGeoStream, ReadingPastTheEndClearsOkForGood)
{
    StreamFile f(Pattern(10));
    VezodGeoStream stream(f.file);
    uint32_t values[4];
    // Ten bytes hold two whole 4-byte elements; the two bytes left over are not counted.
    EXPECT_EQ(stream.Read(values, 4, 4), 2u);  // whole elements only, from the direct read
    EXPECT_FALSE(stream.IsOk());
    stream.SetPosition(0);
    EXPECT_EQ(stream.Read(values, 4, 1), 1u);
    EXPECT_FALSE(stream.IsOk());
    EXPECT_FALSE(stream.IsEof());
    EXPECT_EQ(stream.GetLength(), 10u);
}

TEST(VezodGeoStream, SmallWritesGatherUntilTheyLeaveThePage)
{
    StreamFile f("", kFilePermissionWrite);
    VezodGeoStream stream(f.file);
    const std::string ten = "0123456789";
    // 409 writes of 10 bytes end at 4090; the 410th would end at 4100.
    for (int i = 0; i < 409; ++i)
        ASSERT_EQ(stream.Write(ten.data(), 10, 1), 1u);
    EXPECT_EQ(stream.GetCacheLength(), 4090u);
    EXPECT_EQ(f.Contents().size(), 0u);
    ASSERT_EQ(stream.Write(ten.data(), 10, 1), 1u);
    // The 4090 gathered bytes are written out first, and the new ten then start a fresh cache at
    // 4090.
    EXPECT_EQ(f.Contents().size(), 4090u);
    EXPECT_EQ(stream.GetCacheStart(), 4090u);
    EXPECT_EQ(stream.GetCacheLength(), 10u);
    EXPECT_TRUE(stream.FlushWriteCache());
    EXPECT_EQ(f.Contents().size(), 4100u);
}

TEST(VezodGeoStream, SeekingBackOverwritesInTheCacheAndSeekingPastFlushes)
{
    StreamFile f("", kFilePermissionWrite);
    VezodGeoStream stream(f.file);
    ASSERT_EQ(stream.Write("abcdef", 6, 1), 1u);
    // Position 2 is inside the six cached bytes, so XY replaces cd without touching the file.
    stream.SetPosition(2);
    ASSERT_EQ(stream.Write("XY", 2, 1), 1u);
    EXPECT_EQ(f.Contents().size(), 0u);
    stream.SetPosition(100);
    ASSERT_EQ(stream.Write("Z", 1, 1), 1u);
    // Only the old cache has been flushed; Z is itself still waiting in the new one.
    EXPECT_EQ(f.Contents(), "abXYef");
    // A write of more than a page goes straight to the file after the flush.
    const std::string big = Pattern(5000);
    stream.SetPosition(200);
    ASSERT_EQ(stream.Write(big.data(), 1, 5000), 5000u);
    std::string contents = f.Contents();
    ASSERT_EQ(contents.size(), 5200u);
    EXPECT_EQ(contents[100], 'Z');
    EXPECT_EQ(contents.substr(200), big);
}
}  // namespace
