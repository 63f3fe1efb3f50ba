/*
 * Pushes whole archives through ArchiveStorageConverter in pieces and checks the result with
 * ArchiveStorageReader. The inputs are the two legacy forms and the current one, all carrying the
 * same two files, so every output must return the same bytes. The helper runs Initialize,
 * ProcessData for each piece and Finalize in that order, and reports failure at any step as one
 * false. Truncated, foreign and empty inputs must end in that false.
 */
#include <gtest/gtest.h>

#include "Runtime/Files/Archives/ArchiveStorageConverter.h"
#include "Runtime/Files/Archives/ArchiveStorageCreator.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Tests/Files/Archives/ArchiveTestSupport.h"
#include "Tests/Files/FilesTestSupport.h"

using namespace ArchiveStorageHeader;

namespace
{
class ArchiveConverterTest : public testing::Test
{
protected:
    void SetUp() override { StartFileSystemForTests(); }

    // Feeds the input in pieces of the given size and finalises.
    bool Convert(const Bytes& input, size_t piece, const std::string& output, CompressionType type, bool metadataFirst)
    {
        ArchiveStorageConverter converter;
        if (!converter.Initialize(output, metadataFirst, type, 64 * 1024))
            return false;
        for (size_t at = 0; at < input.size(); at += piece)
        {
            // The last piece may be shorter. A piece size above the input size hands everything
            // over at once, and an empty input skips the loop and goes straight to Finalize.
            if (converter.ProcessData(input.data() + at, std::min(piece, input.size() - at)) != 0)
                return false;
        }
        return converter.Finalize();
    }

    ScratchFolder m_Folder;
};
}

TEST_F(ArchiveConverterTest, LegacyAndCurrentFormsBecomeVezodFS)
{
    Bytes x = PatternBytes(250 * 1000, 31);
    Bytes y = NoiseBytes(3000, 32);
    Bytes payload = BuildLegacyPayload({{"CAB-c/CAB-c", x}, {"CAB-c/CAB-c.resS", y}});
    std::string fsInput = m_Folder / "input.fs";
    {
        ArchiveStorageCreator creator;
        ASSERT_TRUE(creator.Initialize(fsInput, false));
        ASSERT_TRUE(creator.BeginBlock(kCompressionLz4, kCompressionLevelFast, 50000));
        // The payload ends with the contents of x and y, so what remains in front is the legacy
        // directory. Writing it as plain data keeps the whole payload in the block, and the nodes
        // start behind it: x at directory.size(), y another 250000 bytes on.
        Bytes directory(payload.begin(), payload.end() - x.size() - y.size());
        ASSERT_TRUE(creator.AppendRawData(directory.data(), directory.size()));
        ASSERT_TRUE(creator.AppendRawNode("CAB-c/CAB-c", 0, directory.size(), x.size()));
        ASSERT_TRUE(creator.AppendRawNode("CAB-c/CAB-c.resS", 0, directory.size() + x.size(), y.size()));
        ASSERT_TRUE(creator.AppendRawData(x.data(), x.size()));
        ASSERT_TRUE(creator.AppendRawData(y.data(), y.size()));
        ASSERT_TRUE(creator.Finalize());
    }
    // The cases vary the input form, the piece size, the output compression and the place of the
    // metadata together. Pieces of 4093 bytes make borders in the input fall inside a piece, and 1
    // << 30 gives the input in a single call.
    struct Case
    {
        const char* name;
        Bytes input;
        size_t piece;
        CompressionType type;
        bool metadataFirst;
    } cases[] = {
        {"raw-in-small-pieces", BuildLegacy("VezodRaw", 3, payload, uint32_t(payload.size())), 4093, kCompressionLz4, true},
        {"raw-at-once", BuildLegacy("VezodRaw", 1, payload, uint32_t(payload.size())), 1 << 30, kCompressionNone, false},
        {"web", BuildLegacy("VezodWeb", 2, XzLzmaAlone(payload), uint32_t(payload.size())), 10000, kCompressionLz4, true},
        {"fs-metadata-at-end", ReadBytes(fsInput), 30000, kCompressionLz4, false},
    };
    for (Case& c : cases)
    {
        std::string output = m_Folder / (std::string(c.name) + ".out");
        ASSERT_TRUE(Convert(c.input, c.piece, output, c.type, c.metadataFirst)) << c.name;
        ArchiveStorageReader reader;
        ASSERT_EQ(0, reader.Initialize(output.c_str())) << c.name;
        // The output carries the current signature whichever form went in.
        EXPECT_EQ(std::string(kSignature), reader.GetHeader().signature);
        EXPECT_EQ(x, ReadWholeNode(reader, "CAB-c/CAB-c")) << c.name;
        EXPECT_EQ(y, ReadWholeNode(reader, "CAB-c/CAB-c.resS")) << c.name;
        // The block's flags are masked because they can hold more than the compression type.
        EXPECT_EQ(c.type, reader.GetBlocksInfo().blocks[0].flags & kBlockCompressionMask) << c.name;
    }
}

TEST_F(ArchiveConverterTest, IncompleteOrForeignInputFailsToFinalize)
{
    Bytes payload = BuildLegacyPayload({{"f", PatternBytes(100000, 1)}});
    Bytes input = BuildLegacy("VezodRaw", 2, payload, uint32_t(payload.size()));
    // Half of the input still has a valid start, so conversion begins normally and must fail for
    // want of the rest.
    Bytes half(input.begin(), input.begin() + input.size() / 2);
    EXPECT_FALSE(Convert(half, 1000, m_Folder / "half", kCompressionLz4, true));
    EXPECT_FALSE(Convert(Bytes(5000, 'z'), 1000, m_Folder / "foreign", kCompressionLz4, true));
    EXPECT_FALSE(Convert(Bytes(), 1, m_Folder / "empty", kCompressionLz4, true));
}
