/*
 * Checks which member of a handler chain answers an operation. The table of handler operations
 * first runs through a chain of one, then chains with no member and with two pin down the chain's
 * own rules: the member added last is asked first, one that lacks the path is passed over, and a
 * listing visits the members in turn. The members are in-memory file systems that claim the same
 * prefix, so order and contents alone decide who answers. The chain holds pointers to them, and
 * each test declares its members before the chain so that they outlive it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/HandlerChain.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Tests/Files/HandlerOperationCases.h"

namespace
{
// A memory handler that counts how often it is asked whether a path exists.
class CountingMemoryHandler : public MemoryFileSystem
{
public:
    CountingMemoryHandler() : MemoryFileSystem("mem:/") {}
    bool Exists(FileEntryData& entry) override
    {
        // Counted before forwarding, so a question answered with false counts as well.
        ++existsCalls;
        return MemoryFileSystem::Exists(entry);
    }
    int existsCalls = 0;
};

// The entry is bound to the member itself, so the item lands in exactly that member and no chain
// takes part in the setup.
bool Make(MemoryFileSystem& fs, const char* path, bool folder)
{
    FileSystemEntry entry(path, &fs);
    return folder ? fs.CreateAsDir(entry) : fs.CreateAsFile(entry);
}

// Keeps the order of the list and does not sort, so a comparison also checks in which order the
// members were listed.
std::vector<std::string> Paths(const FileEntryList& list)
{
    std::vector<std::string> paths;
    for (const FileEntryInfo& info : list)
        paths.push_back(info.path);
    return paths;
}
}

TEST(HandlerChainTest, ChainOfOneRoutesEveryOperationAsTabled)
{
    for (size_t i = 0; i < kHandlerOperationCaseCount; ++i)
    {
        const HandlerOperationCase& c = kHandlerOperationCases[i];
        SCOPED_TRACE(c.name);
        // Built anew for each case, because some cases create, move or delete items and would
        // otherwise change the answers of later ones.
        HandlerOperationFixture fixture;
        HandlerChain chain;
        chain.PushHandler(&fixture.memory);
        FileSystemEntry entry(c.path, &chain);
        EXPECT_EQ(&chain, entry.Handler());
        EXPECT_EQ(c.chainAnswer, c.run(chain, entry, fixture.memory));
    }
}

TEST(HandlerChainTest, EmptyChainAnswersNothing)
{
    HandlerChain chain;
    FileSystemEntry entry("mem:/x", &chain);
    char bytes[4];
    // Starts at 7 so that the 0 expected after the failed Read shows that the chain resets the
    // count.
    uint64_t count = 7;
    std::string parent;
    Hash128 hash;
    FileSystemEntry target;
    FileEntryList list;
    void* state = nullptr;

    EXPECT_FALSE(chain.CanHandle("mem:/x"));
    EXPECT_FALSE(chain.IsAbsoluteFilePath("/x"));
    // With no member to resolve it the path comes back unchanged, whereas a chain around the
    // memory handler turns "a/b" into "mem:/a/b".
    EXPECT_EQ("some/path", chain.ToAbsolute("some/path"));
    EXPECT_FALSE(chain.Exists(entry));
    EXPECT_FALSE(chain.IsDir(entry));
    EXPECT_FALSE(chain.IsHidden(entry));
    EXPECT_FALSE(chain.IsSymLink(entry));
    EXPECT_TRUE(chain.LastModified(entry) == DateTime());
    EXPECT_FALSE(chain.IsLocked(entry));
    EXPECT_FALSE(chain.Parent(entry, parent));
    EXPECT_EQ(nullptr, chain.Filename(entry));
    EXPECT_FALSE(chain.CreateAsFile(entry));
    EXPECT_FALSE(chain.CreateAsDir(entry));
    EXPECT_FALSE(chain.Delete(entry, true));
    EXPECT_FALSE(chain.MoveToTrash(entry));
    EXPECT_FALSE(chain.HasFastHash(entry, hash));
    EXPECT_FALSE(chain.Target(entry, target));
    EXPECT_FALSE(chain.Lock(entry, kFileLockShared));
    EXPECT_FALSE(chain.Enumerate("mem:/", list, true, state, kFileEnumerateAll));
    EXPECT_FALSE(chain.Open(entry, kFilePermissionRead, kFileAutoBehaviorNone));
    EXPECT_FALSE(chain.Read(entry, 0, 4, bytes, count));
    EXPECT_EQ(0u, count);
    EXPECT_FALSE(chain.Write(entry, 4, bytes, count));
    EXPECT_FALSE(chain.Seek(entry, 0, kFileOriginBegin));
    EXPECT_EQ(0u, chain.Position(entry));
    EXPECT_EQ(0u, chain.Size(entry));
    EXPECT_TRUE(chain.Close(entry));
    EXPECT_STREQ("Chain", chain.Name());
}

TEST(HandlerChainTest, TheHandlerAddedLastIsAskedFirst)
{
    CountingMemoryHandler a, b;
    ASSERT_TRUE(Make(a, "mem:/both", false));
    ASSERT_TRUE(Make(b, "mem:/both", false));
    HandlerChain chain;
    chain.PushHandler(&a);
    chain.Then(&b);

    FileSystemEntry entry("mem:/both", &chain);
    EXPECT_TRUE(chain.Exists(entry));
    // Both members have the path, so the yes from b ends the search and a is not asked.
    EXPECT_EQ(1, b.existsCalls);
    EXPECT_EQ(0, a.existsCalls);
}

TEST(HandlerChainTest, KindQuestionsGoToTheMemberThatHasThePath)
{
    MemoryFileSystem a("mem:/"), b("mem:/");
    ASSERT_TRUE(Make(a, "mem:/dir", true));
    HandlerChain chain;
    // First starts the list over with a, and Then adds b behind it.
    chain.First(&a).Then(&b);
    FileSystemEntry entry("mem:/dir", &chain);
    // B is asked first but does not have the path, so its answer is not used.
    EXPECT_TRUE(chain.IsDir(entry));
}

TEST(HandlerChainTest, EnumerateListsEveryMemberInTurn)
{
    MemoryFileSystem a("mem:/"), b("mem:/");
    ASSERT_TRUE(Make(a, "mem:/dir", true));
    ASSERT_TRUE(Make(a, "mem:/dir/from-a", false));
    ASSERT_TRUE(Make(b, "mem:/dir", true));
    ASSERT_TRUE(Make(b, "mem:/dir/from-b", false));
    HandlerChain chain;
    chain.PushHandler(&a);
    chain.PushHandler(&b);

    FileEntryList list;
    void* state = nullptr;
    // Answered true: a walker that stops at a failed listing must still enter a chain.
    EXPECT_TRUE(chain.Enumerate("mem:/dir", list, false, state, kFileEnumerateAll));
    EXPECT_EQ((std::vector<std::string>{"mem:/dir/from-b", "mem:/dir/from-a"}), Paths(list));
}

TEST(HandlerChainTest, AnOpenedEntryBelongsToTheMemberThatOpenedIt)
{
    MemoryFileSystem a("mem:/"), b("mem:/");
    HandlerChain chain;
    chain.PushHandler(&a);
    chain.PushHandler(&b);

    FileAccessor writer;
    uint64_t count = 0;
    // Neither member has the file yet, so it is created in the member asked first, which is b.
    ASSERT_TRUE(writer.Open(FileSystemEntry("mem:/new.txt", &chain), kFilePermissionWrite, kFileAutoBehaviorNone));
    // The entry was bound to the chain; opening rebinds it to b, which then serves the bytes.
    EXPECT_EQ(&b, writer.Entry().m_Handler);
    EXPECT_EQ(&b, writer.Entry().m_AccessorHandler);
    ASSERT_TRUE(writer.Write(3, "abc", count));
    ASSERT_TRUE(writer.Close());

    FileSystemEntry inB("mem:/new.txt", &b), inA("mem:/new.txt", &a);
    EXPECT_EQ(3u, b.Size(inB));
    EXPECT_FALSE(a.Exists(inA));
}

TEST(HandlerChainTest, ListMaintenance)
{
    MemoryFileSystem a("mem:/"), b("mem:/");
    HandlerChain chain;
    chain.PushHandler(&a);
    chain.PushHandler(&b);
    chain.PushHandler(&a);
    // The list holds a twice here, and a single PopHandler removes both.
    chain.PopHandler(&a);
    EXPECT_EQ(std::vector<FileSystemHandler*>{&b}, chain.Links());
    // First drops the earlier content, so b is gone.
    chain.First(&a);
    EXPECT_EQ(std::vector<FileSystemHandler*>{&a}, chain.Links());
    chain.ClearHandlers();
    EXPECT_TRUE(chain.Links().empty());
}
