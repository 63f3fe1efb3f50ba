/*
 * Drives the redirect that serves "archive:/" paths, using small containers and files built on the
 * spot. A path mapped with AddPath is rewritten to its real path when a FileSystemEntry is built,
 * while an unmapped one goes to the archive file system and is found by mount prefix plus node
 * name. The redirect mounts itself in the global file system as paths and archives are added, so
 * the order of adding and removing decides whether it stays mounted. The remaining tests cover
 * path rules, the length limit of real paths, the path hash and the shared instance.
 */
#include <gtest/gtest.h>

#include "Runtime/Files/Archives/ArchiveFileSystem.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleFileSystem.h"
#include "Tests/Files/Archives/ArchiveTestSupport.h"
#include "Tests/Files/FilesTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace ArchiveStorageHeader;

namespace
{
class BundleFileSystemTest : public testing::Test
{
protected:
    void SetUp() override { StartFileSystemForTests(); }
    ScratchFolder m_Folder;
};

// The container has one uncompressed block and one node that starts at offset 0 and spans the
// whole block, so the node's size is the length of the text.
Bytes OneNodeContainer(const std::string& path, const std::string& text)
{
    Bytes data(text.begin(), text.end());
    std::vector<TestBlock> blocks = {{uint32_t(data.size()), data, kCompressionNone}};
    std::vector<TestNode> nodes = {{0, data.size(), 0, path}};
    return BuildFsContainer(blocks, nodes, false);
}
}

TEST_F(BundleFileSystemTest, MappedPathRebindsToTheMemoryHandler)
{
    AssetBundleFileSystem redirect(kAssetBundleRootPath);
    GetFileSystem().MountMemoryFileSystem();
    static char bytes[] = "resource bytes";
    // The size leaves out the terminating zero: 14 bytes for "resource bytes", which is also the
    // count the read below has to report.
    ASSERT_TRUE(GetFileSystem().GetMemoryFileSystem()->CreateFileFromData("mem:/CAB-1.resS", bytes, sizeof(bytes) - 1, false));
    ASSERT_TRUE(redirect.AddPath("archive:/CAB-1/CAB-1.resS", "mem:/CAB-1.resS"));
    FileSystemEntry entry("archive:/CAB-1/CAB-1.resS");
    EXPECT_STREQ("mem:/CAB-1.resS", entry.Path());
    EXPECT_EQ(GetFileSystem().GetMemoryFileSystemHandler(), entry.Handler());
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry, kFilePermissionRead, kFileAutoBehaviorNone));
    char out[32] = {};
    uint64_t got = 0;
    // Asking for 32 bytes of a 14-byte file succeeds; the short count comes back in got.
    ASSERT_TRUE(accessor.Read(sizeof(out), out, got));
    EXPECT_EQ(std::string(bytes), std::string(out, size_t(got)));
    accessor.Close();

    // The second mapping of a path replaces the first.
    ASSERT_TRUE(redirect.AddPath("archive:/CAB-1/CAB-1.resS", m_Folder / "real"));
    FileSystemEntry again("archive:/CAB-1/CAB-1.resS");
    EXPECT_EQ(m_Folder / "real", again.Path());
    EXPECT_EQ(GetFileSystem().LocalFileSystem(), again.Handler());
    // The archive path now leads to the scratch folder, so the memory file has to be deleted by
    // its own "mem:" path.
    FileSystemEntry removed("mem:/CAB-1.resS");
    removed.Delete(false);
}

TEST_F(BundleFileSystemTest, UnmappedPathGoesToTheArchiveMountedWithItsPrefix)
{
    AssetBundleFileSystem redirect(kAssetBundleRootPath);
    std::string path = m_Folder / "bundle";
    ASSERT_TRUE(WriteBytes(path, OneNodeContainer("CAB-2", "serialized file")));
    ArchiveStorageReader reader;
    ASSERT_EQ(0, reader.Initialize(path.c_str()));
    // The prefix is put in front of the node name: "CAB-2/" and node "CAB-2" give
    // "archive:/CAB-2/CAB-2".
    reader.SetMountPrefix("CAB-2/");
    ASSERT_TRUE(redirect.AddArchive(&reader));
    FileSystemEntry entry("archive:/CAB-2/CAB-2");
    EXPECT_STREQ("archive:/CAB-2/CAB-2", entry.Path());
    EXPECT_EQ(redirect.GetArchiveFileSystem(), entry.Handler());
    EXPECT_TRUE(entry.Exists());
    EXPECT_EQ(15u, entry.Size());
    FileSystemEntry missing("archive:/CAB-2/other");
    EXPECT_FALSE(missing.Exists());
    // The reader is declared after the redirect and so is destroyed before it; it is taken out
    // while it still exists. With no archive and no mapped path left, the redirect unmounts.
    redirect.RemoveArchive(&reader);
    EXPECT_FALSE(redirect.IsMountedInFileSystem());
}

TEST(BundleFileSystem, PathRules)
{
    AssetBundleFileSystem redirect(kAssetBundleRootPath);
    EXPECT_TRUE(redirect.CanHandle("archive:/x"));
    EXPECT_FALSE(redirect.CanHandle("Archive:/x"));
    EXPECT_FALSE(redirect.CanHandle("archive:x"));
    EXPECT_EQ("archive:/CAB-1/CAB-1", redirect.ToAbsolute("CAB-1/CAB-1"));
    EXPECT_EQ("archive:/CAB-1/CAB-1", redirect.ToAbsolute("archive:/CAB-1/CAB-1"));
    // Both slashes after the colon are dropped, and a path without the scheme loses its leading
    // slash in the same way.
    EXPECT_EQ("CAB-1/x", redirect.GetRelativeFileSystemPath("archive://CAB-1/x"));
    EXPECT_EQ("other/x", redirect.GetRelativeFileSystemPath("/other/x"));
    EXPECT_STREQ("ArchiveRedirect", redirect.Name());
}

TEST_F(BundleFileSystemTest, MountLifetime)
{
    StartFileSystemForTests();
    {
        // Without an archive file system the handler stays once a path was added.
        AssetBundleFileSystem redirect(kAssetBundleRootPath);
        ASSERT_TRUE(redirect.AddPath("archive:/A/a", m_Folder / "a"));
        EXPECT_TRUE(GetFileSystem().IsMounted(&redirect));
        redirect.RemovePath("archive:/A/a");
        EXPECT_TRUE(GetFileSystem().IsMounted(&redirect));
    }
    // A new redirect, since the one in the block is gone. This one gets an archive first, and from
    // then on removing the last path or archive unmounts it.
    AssetBundleFileSystem redirect(kAssetBundleRootPath);
    std::string path = m_Folder / "b";
    ASSERT_TRUE(WriteBytes(path, OneNodeContainer("b", "b")));
    ASSERT_TRUE(redirect.AddArchive(path));
    EXPECT_TRUE(GetFileSystem().IsMounted(&redirect));
    // The mapped path keeps the redirect mounted after the archive is removed; removing the path
    // as well ends the mount.
    ASSERT_TRUE(redirect.AddPath("archive:/B/b", m_Folder / "b"));
    EXPECT_TRUE(redirect.RemoveArchive(path));
    EXPECT_TRUE(GetFileSystem().IsMounted(&redirect));
    redirect.RemovePath("archive:/B/b");
    EXPECT_FALSE(GetFileSystem().IsMounted(&redirect));
    // A first archive that fails to mount leaves nothing behind.
    LogCapture log;
    EXPECT_FALSE(redirect.AddArchive(m_Folder / "missing"));
    EXPECT_FALSE(GetFileSystem().IsMounted(&redirect));
}

TEST_F(BundleFileSystemTest, RealPathsAnEntryCannotHoldAreRefused)
{
    LogCapture log;
    AssetBundleFileSystem redirect(kAssetBundleRootPath);
    // The slash and 1038 letters make 1039 characters, the longest real path accepted; one more
    // letter is refused.
    std::string longest = "/" + std::string(1038, 'p');
    EXPECT_TRUE(redirect.AddPath("archive:/L/fits", longest));
    EXPECT_FALSE(redirect.AddPath("archive:/L/too-long", longest + "p"));
    FileSystemEntry fits("archive:/L/fits");
    EXPECT_EQ(longest, fits.Path());
    // The refused mapping left no shortened entry behind, so the path stays as it was given.
    FileSystemEntry unmapped("archive:/L/too-long");
    EXPECT_STREQ("archive:/L/too-long", unmapped.Path());
}

TEST(BundleFileSystem, Djb2HashOfSignedBytes)
{
    // Each step multiplies by 33 and then XORs the byte: 5381 * 33 = 177573, and XOR 97 for 'a'
    // gives 177604. The byte 0xFF is widened to -1 and flips all 32 bits, where an unsigned 255
    // would flip just the low eight.
    djb2_hash_t hash;
    EXPECT_EQ(5381u, hash(""));
    EXPECT_EQ(uint32_t(5381u * 33u ^ 'a'), hash("a"));
    // Bytes above 0x7F count as negative.
    EXPECT_EQ(uint32_t((5381u * 33u) ^ uint32_t(int32_t(-1))), hash("\xFF"));
}

TEST(BundleFileSystem, ProcessWideInstance)
{
    AssetBundleFileSystem* instance = GetAssetBundleFileSystem();
    ASSERT_NE(nullptr, instance);
    EXPECT_EQ(instance, GetAssetBundleFileSystem());
    EXPECT_TRUE(instance->CanHandle("archive:/"));
}
