/*
 * Checks that one ArchiveStorageReader can serve reads from eight threads at once. Both tests
 * build an archive in a scratch folder, open it once and hand the reader to a shared helper, which
 * counts the pieces that fail, come back short or differ from the source data. One archive holds
 * 48 separately compressed LZ4 chunks, the other a single streamed LZMA block, so both layouts are
 * read concurrently.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Files/Archives/ArchiveStorageCreator.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Tests/Files/Archives/ArchiveTestSupport.h"
#include "Tests/Files/FilesTestSupport.h"

using namespace ArchiveStorageHeader;

namespace
{
const int kThreads = 8;

// Every thread reads the whole data space in pieces that straddle chunk borders,
// starting at a different chunk, and compares what it got.
int ReadEverythingFromManyThreads(ArchiveStorageReader& reader, const Bytes& data, uint64_t piece)
{
    std::atomic<int> mismatches(0);
    std::atomic<int> ready(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t]() {
            ready.fetch_add(1);
            // Holds each thread until all eight have started, so that their reads overlap; without
            // it an early thread could finish before the last one begins.
            while (ready.load() < kThreads)
                std::this_thread::yield();
            Bytes out(piece);
            uint64_t count = (data.size() + piece - 1) / piece;
            for (uint64_t i = 0; i < count; ++i)
            {
                // Thread t starts t eighths of the way round and wraps. 3,145,728 bytes in pieces
                // of 40,000 make 79 pieces, so thread 1 starts at piece 9, and piece 78, the last,
                // is only 25,728 bytes long.
                uint64_t offset = ((i + uint64_t(t) * count / kThreads) % count) * piece;
                uint64_t want = std::min<uint64_t>(piece, data.size() - offset);
                uint64_t got = 0;
                if (!reader.Read(offset, want, out.data(), &got) || got != want || memcmp(out.data(), data.data() + offset, want) != 0)
                    mismatches.fetch_add(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return mismatches.load();
}
}

TEST(ArchiveReaderThreads, EightThreadsShareEachChunkDecodedOnce)
{
    StartFileSystemForTests();
    ScratchFolder folder;
    Bytes data = PatternBytes(48 * 64 * 1024, 21);
    std::string path = folder / "chunks";
    {
        ArchiveStorageCreator creator;
        ASSERT_TRUE(creator.Initialize(path, true));
        ASSERT_TRUE(creator.BeginBlock(kCompressionLz4, kCompressionLevelFast, 64 * 1024));
        ASSERT_TRUE(creator.AppendData("all", 0, data.data(), data.size()));
        ASSERT_TRUE(creator.Finalize());
    }
    ArchiveStorageReader reader;
    ASSERT_EQ(0, reader.Initialize(path.c_str()));
    ASSERT_EQ(48u, reader.GetBlocksInfo().blocks.size());
    // Entries stay with their chunks for the whole test, however slowly it runs.
    reader.SetCacheRecycleAge(1e9);
    EXPECT_EQ(0, ReadEverythingFromManyThreads(reader, data, 40000));
    // The threads together ask for each chunk many times, so a count above 48 would mean that one
    // was decoded again instead of shared.
    EXPECT_EQ(48u, reader.GetDecodedChunkCount());
}

TEST(ArchiveReaderThreads, EightThreadsReadOneStreamedBlock)
{
    StartFileSystemForTests();
    ScratchFolder folder;
    Bytes data = PatternBytes(600 * 1000, 22);
    Bytes stream = XzLzmaAlone(data, "-1");
    // Stops here when xz produced nothing: the erase below needs at least 13 bytes.
    ASSERT_GT(stream.size(), 13u);
    stream.erase(stream.begin() + 5, stream.begin() + 13);
    std::vector<TestBlock> blocks = {{uint32_t(data.size()), stream, uint16_t(kCompressionLzma | kBlockStreamed)}};
    std::vector<TestNode> nodes = {{0, data.size(), 0, "s"}};
    std::string path = folder / "stream";
    ASSERT_TRUE(WriteBytes(path, BuildFsContainer(blocks, nodes, false)));
    ArchiveStorageReader reader;
    ASSERT_EQ(0, reader.Initialize(path.c_str()));
    EXPECT_EQ(0, ReadEverythingFromManyThreads(reader, data, 100000));
}
