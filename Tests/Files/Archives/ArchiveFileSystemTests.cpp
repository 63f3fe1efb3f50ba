/*
 * Mounts small containers into an ArchiveFileSystem, from disk or from memory, and reads their
 * nodes back through the file interface. A node's content is its own path, optionally with a tag
 * in front, so the text that comes back shows which node of which archive answered. Most tests use
 * a local file system object and pass it to each entry; the last one registers it with the global
 * file system. The cases cover path handling, the order of mounts, enumeration, prefixes and
 * sizes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Files/Archives/ArchiveFileSystem.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Tests/Files/Archives/ArchiveTestSupport.h"
#include "Tests/Files/FilesTestSupport.h"

using namespace ArchiveStorageHeader;

namespace
{
// A raw container whose nodes each hold their own path's text.
Bytes ContainerOf(const std::vector<std::string>& paths, const std::string& tag = "", uint32_t flags = 0)
{
    Bytes data;
    std::vector<TestNode> nodes;
    for (const std::string& path : paths)
    {
        std::string text = tag + path;
        // The node is recorded before its text is appended, since data.size() is its offset only
        // until then. For "shared" and "only-first" with the tag "1:", the first node is 8 bytes
        // at 0 and the second 12 bytes at 8.
        nodes.push_back({data.size(), text.size(), flags, path});
        data.insert(data.end(), text.begin(), text.end());
    }
    // One uncompressed block holds all the nodes, so the stored and the unpacked size are the
    // same.
    std::vector<TestBlock> blocks = {{uint32_t(data.size()), data, kCompressionNone}};
    return BuildFsContainer(blocks, nodes, false);
}

class ArchiveFileSystemTest : public testing::Test
{
protected:
    void SetUp() override { StartFileSystemForTests(); }

    std::string Write(const std::string& name, const Bytes& bytes)
    {
        std::string path = m_Folder / name;
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }

    static std::string ReadThrough(ArchiveFileSystem& fs, const std::string& path)
    {
        FileSystemEntry entry(path.c_str(), &fs);
        FileAccessor accessor;
        if (!accessor.Open(entry, kFilePermissionRead, kFileAutoBehaviorNone))
            return "<none>";
        std::string text(size_t(accessor.Size()), '\0');
        uint64_t got = 0;
        if (!accessor.Read(text.size(), &text[0], got))
            return "<failed>";
        // Cutting the buffer to the bytes delivered makes a short read show up as a different
        // text.
        text.resize(size_t(got));
        return text;
    }

    static std::vector<std::string> List(ArchiveFileSystem& fs, const char* path, bool recursive)
    {
        FileEntryList list;
        void* state = nullptr;
        std::vector<std::string> out;
        // A refused enumeration adds a marker, which tells it apart from a successful one that
        // found nothing.
        if (!fs.Enumerate(path, list, recursive, state, kFileEnumerateAll))
            out.push_back("<false>");
        for (const FileEntryInfo& info : list)
            out.push_back(info.path);
        return out;
    }

    ScratchFolder m_Folder;
};
}

TEST_F(ArchiveFileSystemTest, RootAndLocalPaths)
{
    // The root is given with a slash but kept without it. A local path is what follows the root,
    // even when other text comes before it, so "somewhere/archive:/a/b.bytes" gives "a/b.bytes". A
    // path without the root only loses its leading slash.
    ArchiveFileSystem fs("archive:/");
    EXPECT_EQ("archive:", fs.GetRoot());
    EXPECT_EQ("a/b.bytes", fs.GetLocalPath("archive:/a/b.bytes"));
    EXPECT_EQ("a/b.bytes", fs.GetLocalPath("somewhere/archive:/a/b.bytes"));
    EXPECT_EQ("x/y", fs.GetLocalPath("/x/y"));
    ASSERT_TRUE(fs.MountArchive(Write("one", ContainerOf({"a/b.bytes"})).c_str(), nullptr));
    EXPECT_EQ("a/b.bytes", ReadThrough(fs, "archive:/a/b.bytes"));
    EXPECT_EQ("a/b.bytes", ReadThrough(fs, "elsewhere/archive:/a/b.bytes"));
    EXPECT_TRUE(fs.CanHandle("archive:/a"));
    EXPECT_FALSE(fs.CanHandle("mem:/a"));
    EXPECT_EQ("archive:/q", fs.ToAbsolute("q"));
}

TEST_F(ArchiveFileSystemTest, LaterMountWinsAndUnmountingLeavesTheOther)
{
    ArchiveFileSystem fs("archive:/");
    // Both archives hold "shared", and the tags tell the copies apart.
    std::string first = Write("first", ContainerOf({"shared", "only-first"}, "1:"));
    std::string second = Write("second", ContainerOf({"shared"}, "2:"));
    ASSERT_TRUE(fs.MountArchive(first.c_str(), nullptr));
    ASSERT_TRUE(fs.MountArchive(second.c_str(), nullptr));
    // The same archive cannot be mounted twice under its path.
    EXPECT_FALSE(fs.MountArchive(second.c_str(), nullptr));
    EXPECT_EQ("2:shared", ReadThrough(fs, "archive:/shared"));

    // The earlier archive goes: the later one keeps the key.
    ASSERT_TRUE(fs.UnmountArchive(first.c_str()));
    EXPECT_EQ("2:shared", ReadThrough(fs, "archive:/shared"));
    EXPECT_EQ("<none>", ReadThrough(fs, "archive:/only-first"));

    // The other order: unmounting the later one gives the key back to the earlier one.
    ASSERT_TRUE(fs.MountArchive(first.c_str(), nullptr));
    // Mounted again, the first archive is now the later one, so its copy hides the other until it
    // is unmounted.
    EXPECT_EQ("1:shared", ReadThrough(fs, "archive:/shared"));
    ASSERT_TRUE(fs.UnmountArchive(first.c_str()));
    EXPECT_EQ("2:shared", ReadThrough(fs, "archive:/shared"));
    EXPECT_FALSE(fs.UnmountArchive(first.c_str()));
    ASSERT_TRUE(fs.UnmountArchive(second.c_str()));
    EXPECT_FALSE(fs.HasMountedArchives());
}

TEST_F(ArchiveFileSystemTest, MemoryArchivesAreNumberedAndDeleted)
{
    ArchiveFileSystem fs("archive:/");
    // The data pointer identifies a memory archive when it is unmounted. The vector is not changed
    // after this, so the pointers keep their values.
    std::vector<Bytes> containers = {ContainerOf({"m0"}), ContainerOf({"m1"}), ContainerOf({"m2"}), ContainerOf({"m3"})};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(fs.MountArchiveFromMemory(containers[i].data(), containers[i].size(), false));
    EXPECT_FALSE(fs.MountArchiveFromMemory(containers[0].data(), containers[0].size(), false));
    EXPECT_EQ("m1", ReadThrough(fs, "archive:/m1"));
    ASSERT_TRUE(fs.UnmountArchiveFromMemory(containers[1].data()));
    EXPECT_FALSE(fs.UnmountArchiveFromMemory(containers[1].data()));
    EXPECT_EQ("<none>", ReadThrough(fs, "archive:/m1"));
    // A new archive is mounted after one from the middle has gone. Two are left, so a number taken
    // from the current count could repeat one still in use; both m3 and m2 must stay readable.
    ASSERT_TRUE(fs.MountArchiveFromMemory(containers[3].data(), containers[3].size(), false));
    EXPECT_EQ("m3", ReadThrough(fs, "archive:/m3"));
    EXPECT_EQ("m2", ReadThrough(fs, "archive:/m2"));
}

TEST_F(ArchiveFileSystemTest, EnumerateListsTheItemsBelowAFolder)
{
    ArchiveFileSystem fs("archive:/");
    // "a/b" is a node and also the folder of others, and "a/bc" shares its first characters
    // without lying below it. Listing "a/b" must therefore stop at the slash and leave "a/bc" out.
    ASSERT_TRUE(fs.MountArchive(Write("tree", ContainerOf({"a/b", "a/b/c", "a/b/c/d", "a/bc", "z"})).c_str(), nullptr));
    EXPECT_EQ(std::vector<std::string>({"a/b/c"}), List(fs, "a/b", false));
    EXPECT_EQ(std::vector<std::string>({"a/b/c", "a/b/c/d"}), List(fs, "a/b/", true));
    // Results keep the form of the question: with the root in the query, the root is in each path.
    EXPECT_EQ(std::vector<std::string>({"archive:/a/b/c"}), List(fs, "archive:/a/b", false));
    EXPECT_EQ(std::vector<std::string>({"z"}), List(fs, "", false));
    EXPECT_EQ(5u, List(fs, "", true).size());
    // No node is named "a", there are only nodes below it. Asking for it returns false with no
    // entries, unlike the empty path.
    EXPECT_EQ(std::vector<std::string>({"<false>"}), List(fs, "a", false));
}

TEST_F(ArchiveFileSystemTest, HandlerQueries)
{
    ArchiveFileSystem fs("archive:/");
    // The prefix becomes part of every node's path, so "dir/file" is reached as "P/dir/file" and
    // no longer without the prefix, as the last check shows.
    ASSERT_TRUE(fs.MountArchive(Write("q", ContainerOf({"dir", "dir/file"})).c_str(), "P/"));
    FileSystemEntry file("archive:/P/dir/file", &fs);
    EXPECT_TRUE(file.Exists());
    EXPECT_EQ(strlen("dir/file"), file.Size());
    EXPECT_FALSE(file.IsDir());
    std::string parent;
    EXPECT_TRUE(fs.Parent(file, parent));
    EXPECT_EQ("archive:/P/dir", parent);
    FileAccessor writer;
    EXPECT_FALSE(writer.Open(file, kFilePermissionWrite, kFileAutoBehaviorNone));
    EXPECT_FALSE(FileSystemEntry("archive:/dir/file", &fs).Exists());
}

TEST_F(ArchiveFileSystemTest, ClosedEntrySizeComesFromTheNode)
{
    ArchiveFileSystem fs("archive:/");
    std::string hundred(100, 'h');
    Bytes data(hundred.begin(), hundred.end());
    std::vector<TestBlock> blocks = {{100, data, kCompressionNone}};
    std::vector<TestNode> nodes = {{0, 100, 0, "h"}};
    ASSERT_TRUE(fs.MountArchive(Write("h", BuildFsContainer(blocks, nodes, false)).c_str(), nullptr));
    FileSystemEntry entry("archive:/h", &fs);
    // No accessor has been opened, so the size has to come from the archive's node list.
    EXPECT_EQ(100u, fs.Size(entry));
}

TEST_F(ArchiveFileSystemTest, MountedInTheFileSystemNodesReadLikeFiles)
{
    ArchiveFileSystem fs("arch-test:/");
    ASSERT_TRUE(fs.MountArchive(Write("g", ContainerOf({"x/y.txt"})).c_str(), nullptr));
    GetFileSystem().MountHandler(&fs);
    // The entry is given no handler. The global file system finds it by the path, so the handler
    // must be mounted before this line.
    FileSystemEntry entry("arch-test:/x/y.txt");
    EXPECT_EQ(&fs, entry.Handler());
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry, kFilePermissionRead, kFileAutoBehaviorNone));
    char text[16] = {};
    uint64_t got = 0;
    // Reading 5 bytes from offset 2 of the content "x/y.txt" skips "x/".
    ASSERT_TRUE(accessor.Read(2, 5, text, got));
    EXPECT_EQ(std::string("y.txt"), std::string(text, size_t(got)));
    accessor.Close();
    // The global file system must let go of the handler before the local object ends, and the
    // accessor is closed before that.
    GetFileSystem().UnmountHandler(&fs);
}
