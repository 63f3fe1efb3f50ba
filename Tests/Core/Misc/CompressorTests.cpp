/*
 * Checks the LZ4 and LZMA codecs against the LZ4 library and the xz and lz4 command-line tools,
 * and then with cut and damaged input. The helpers make repeatable sample data, run a tool over it
 * through temporary files, and strip the tool's container down to the bare block the decompressors
 * take. Sizes are passed by reference: a call gets the available bytes or capacity and leaves the
 * bytes used or written, so the tests set them again before reusing them. The tests that run a
 * tool need it on the search path.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <lz4.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/Compressor.h"

namespace
{
typedef std::vector<unsigned char> Bytes;

// Text-like data: compressible, but not trivially.
Bytes MakeSample(size_t size, unsigned seed)
{
    static const char* const kWords[] = {"vertex ", "shader ", "texture ", "mesh ", "light ", "camera ", "0.25 ", "\n"};
    // A fixed seed gives the same bytes for the same arguments, so a failure can be repeated.
    std::mt19937 random(seed);
    Bytes data;
    while (data.size() < size)
    {
        const char* word = kWords[random() % 8];
        data.insert(data.end(), word, word + strlen(word));
        if (random() % 5 == 0)
            data.push_back((unsigned char)random());
    }
    // The loop ends at or beyond the wanted size, so the last word may be cut here.
    data.resize(size);
    return data;
}

std::string TempFolder()
{
    const char* folder = getenv("TMPDIR");
    return folder != nullptr && folder[0] != 0 ? folder : "/tmp";
}

bool WriteFile(const std::string& path, const Bytes& data)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = fwrite(data.data(), 1, data.size(), file) == data.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts too, since buffered bytes may only fail to reach the disk at this point.
    return fclose(file) == 0 && ok;
}

Bytes ReadFile(const std::string& path)
{
    Bytes data;
    FILE* file = fopen(path.c_str(), "rb");
    // A file that cannot be opened gives the same empty result as an empty file; callers notice it
    // by the size.
    if (file == nullptr)
        return data;
    unsigned char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0)
        data.insert(data.end(), chunk, chunk + n);
    fclose(file);
    return data;
}

// Runs a command-line compressor over the data and returns what it wrote.
Bytes RunTool(const std::string& command, const Bytes& input)
{
    std::string base = TempFolder() + "/compressor-fixture-" + std::to_string(getpid());
    std::string in = base + ".in", out = base + ".out";
    EXPECT_TRUE(WriteFile(in, input));
    // The single quotes keep a temporary folder with spaces in its name in one piece for the
    // shell.
    std::string line = command + " < '" + in + "' > '" + out + "'";
    // A tool that is not installed also ends up here, as the shell then returns a non-zero status.
    EXPECT_EQ(system(line.c_str()), 0) << line;
    Bytes result = ReadFile(out);
    unlink(in.c_str());
    unlink(out.c_str());
    return result;
}

// The block form the decompressor reads: the 5 property bytes of an .lzma file, then
// the data after its 8-byte size field.
Bytes LzmaBlockFromTool(const Bytes& input)
{
    Bytes file = RunTool("xz --format=lzma -6 -c", input);
    EXPECT_GT(file.size(), 13u);
    // Bytes 0 to 4 are kept, 5 to 12 (the size field) are dropped, and the data follows from byte
    // 13.
    Bytes block(file.begin(), file.begin() + 5);
    block.insert(block.end(), file.begin() + 13, file.end());
    return block;
}

uint32_t ReadLE32(const unsigned char* p)
{
    // The top byte is cast before the shift because it would otherwise be shifted as a signed int,
    // where a value of 0x80 or more does not fit. The bytes 04 22 4D 18 give 0x184D2204.
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}

// The compressed blocks of an LZ4 frame made with independent blocks.
std::vector<Bytes> Lz4BlocksFromFrame(const Bytes& frame, bool& allCompressed)
{
    std::vector<Bytes> blocks;
    // Stays true when no block is found at all, so a caller has to check the number of blocks as
    // well.
    allCompressed = true;
    if (frame.size() < 7 || ReadLE32(frame.data()) != 0x184D2204u)
        return blocks;
    unsigned char flags = frame[4];
    // Finds the first block: 4 bytes of magic number and 2 of descriptor, then 8 for the content
    // size and 4 for the dictionary id if their flags are set, then 1 checksum byte. Flags of 0x60
    // give 7, and 0x68 gives 15.
    size_t at = 6 + ((flags & 0x08) ? 8 : 0) + ((flags & 0x01) ? 4 : 0) + 1;
    while (at + 4 <= frame.size())
    {
        uint32_t size = ReadLE32(&frame[at]);
        at += 4;
        // A size of zero is the end mark of the frame.
        if (size == 0)
            break;
        // The top bit marks a block stored as is; the other 31 bits are its length. Such a block
        // is still returned, but a block decoder could not read it, hence the flag for the caller.
        bool uncompressed = (size & 0x80000000u) != 0;
        size &= 0x7FFFFFFFu;
        if (at + size > frame.size())
            break;
        allCompressed = allCompressed && !uncompressed;
        blocks.emplace_back(frame.begin() + at, frame.begin() + at + size);
        // Steps over the block's checksum too, if the frame has them.
        at += size + ((flags & 0x10) ? 4 : 0);
    }
    return blocks;
}

// Owns a decompressor for the length of a scope, so that it is freed even when an ASSERT leaves
// the test early. The label given to VEZOD_DELETE must be the one used to create the object.
struct DecompressorHolder
{
    explicit DecompressorHolder(CompressionType type) : object(CreateDecompressor(type, kMemTempAlloc)) {}
    ~DecompressorHolder() { VEZOD_DELETE(object, kMemTempAlloc); }
    Decompressor* object;
};
}

TEST(Compressor, FactoriesByType)
{
    Compressor* lz4 = CreateCompressor(kCompressionLz4, kMemDefault);
    ASSERT_NE(lz4, nullptr);
    EXPECT_EQ(lz4->GetType(), kCompressionLz4);
    VEZOD_DELETE(lz4, kMemDefault);
    // LZ4 is the one type here that has a compressor; the others, and numbers that are no type,
    // give null.
    EXPECT_EQ(CreateCompressor(kCompressionNone, kMemDefault), nullptr);
    EXPECT_EQ(CreateCompressor(kCompressionLzma, kMemDefault), nullptr);
    EXPECT_EQ(CreateCompressor(kCompressionLz4HC, kMemDefault), nullptr);
    EXPECT_EQ(CreateCompressor((CompressionType)7, kMemDefault), nullptr);

    const struct
    {
        CompressionType requested;
        // What GetType reports, which is not always the requested type: LZ4HC blocks have the LZ4
        // format, so the same decoder serves both and answers 2.
        int type;
    } decoders[] = {{kCompressionLzma, 1}, {kCompressionLz4, 2}, {kCompressionLz4HC, 2}};
    for (const auto& c : decoders)
    {
        DecompressorHolder holder(c.requested);
        ASSERT_NE(holder.object, nullptr);
        EXPECT_EQ(holder.object->GetType(), c.type);
    }
    EXPECT_EQ(CreateDecompressor(kCompressionNone, kMemDefault), nullptr);
    EXPECT_EQ(CreateDecompressor((CompressionType)4, kMemDefault), nullptr);
}

TEST(Lz4, BlocksMatchTheLibraryBothWays)
{
    Lz4Compressor compressor;
    Lz4Decompressor decompressor;
    for (size_t size : {size_t(1), size_t(100), size_t(65536), size_t(300000)})
    {
        Bytes data = MakeSample(size, (unsigned)size);
        uint32_t bound = compressor.CalculateCompressedBufferSize((uint32_t)size);
        EXPECT_EQ(bound, (uint32_t)LZ4_compressBound((int)size));
        Bytes ours(bound), theirs(bound);
        // In: the capacity of the buffer. Out: the compressed size.
        uint32_t oursSize = bound;
        ASSERT_TRUE(compressor.CompressMemory(data.data(), (uint32_t)size, ours.data(), oursSize, kCompressionLevelHigh));
        int theirsSize = LZ4_compress_default((const char*)data.data(), (char*)theirs.data(), (int)size, (int)bound);
        // Must stop the test if it fails, because the comparison below reads oursSize bytes from
        // both buffers.
        ASSERT_EQ(oursSize, (uint32_t)theirsSize);
        EXPECT_EQ(memcmp(ours.data(), theirs.data(), oursSize), 0) << "same block format and bytes";

        Bytes decoded(size);
        uint32_t sourceSize = oursSize, decodedSize = (uint32_t)size;
        ASSERT_TRUE(decompressor.DecompressMemory(ours.data(), sourceSize, decoded.data(), decodedSize));
        EXPECT_EQ(sourceSize, oursSize) << "the source size is not changed";
        EXPECT_EQ(decodedSize, size);
        EXPECT_EQ(decoded, data);
    }
}

TEST(Lz4, DecodesBlocksMadeByTheCommandLineTool)
{
    Bytes data = MakeSample(200000, 3);
    // -B4 selects 64 KB blocks and -BI makes them independent. Each block is decoded on its own
    // below, so none may refer back to data of an earlier one.
    Bytes frame = RunTool("lz4 -B4 -BI -1 -c", data);
    bool allCompressed;
    std::vector<Bytes> blocks = Lz4BlocksFromFrame(frame, allCompressed);
    ASSERT_EQ(blocks.size(), 4u) << "four independent 64 KB blocks";
    ASSERT_TRUE(allCompressed);

    DecompressorHolder holder(kCompressionLz4HC);
    Bytes decoded;
    for (const Bytes& block : blocks)
    {
        // Has room for a full block. The last one is shorter: 200000 - 3 * 65536 = 3392 bytes, and
        // `size` tells how many to append.
        Bytes piece(65536);
        uint32_t sourceSize = (uint32_t)block.size(), size = (uint32_t)piece.size();
        ASSERT_TRUE(holder.object->DecompressMemory(block.data(), sourceSize, piece.data(), size));
        decoded.insert(decoded.end(), piece.begin(), piece.begin() + size);
    }
    EXPECT_EQ(decoded, data);
}

TEST(Lz4, RefusesSmallDestinationsHugeSizesAndStreams)
{
    Lz4Compressor compressor;
    Bytes data = MakeSample(10000, 4);
    Bytes small(100);
    uint32_t size = (uint32_t)small.size();
    EXPECT_FALSE(compressor.CompressMemory(data.data(), (uint32_t)data.size(), small.data(), size, kCompressionLevelNormal));
    // From here on a size of 0x7FFFFFFF is refused for its value alone, first as the capacity,
    // then as the source length. The largest size accepted is one less.
    size = 0x7FFFFFFFu;
    EXPECT_FALSE(compressor.CompressMemory(data.data(), (uint32_t)data.size(), small.data(), size, kCompressionLevelNormal));
    size = 100;
    EXPECT_FALSE(compressor.CompressMemory(data.data(), 0x7FFFFFFFu, small.data(), size, kCompressionLevelNormal));
    EXPECT_TRUE(Lz4Decompressor::ValidateBufferSize(0x7FFFFFFEu));
    EXPECT_FALSE(Lz4Decompressor::ValidateBufferSize(0x7FFFFFFFu));

    Lz4Decompressor decompressor;
    uint32_t sourceSize = 0x7FFFFFFFu, destinationSize = 100;
    EXPECT_FALSE(decompressor.DecompressMemory(data.data(), sourceSize, small.data(), destinationSize));
    sourceSize = 100;
    destinationSize = 0x7FFFFFFFu;
    EXPECT_FALSE(decompressor.DecompressMemory(data.data(), sourceSize, small.data(), destinationSize));

    // The stream calls are not supported and leave their arguments alone.
    void* context = &size;
    uint32_t in = 5, out = 6;
    EXPECT_FALSE(compressor.CompressStreamInit(context, kCompressionLevelNormal));
    EXPECT_FALSE(compressor.CompressStream(context, data.data(), in, small.data(), out, true));
    EXPECT_FALSE(decompressor.DecompressStreamInit(context));
    EXPECT_FALSE(decompressor.DecompressStream(context, data.data(), in, small.data(), out, true));
    compressor.CompressStreamDeinit(context);
    decompressor.DecompressStreamDeinit(context);
    EXPECT_EQ(context, &size);
    EXPECT_EQ(in, 5u);
    EXPECT_EQ(out, 6u);
}

// Corrupt or cut blocks must fail or decode within the destination, never read or
// write outside the buffers they were given.
TEST(Lz4, CorruptAndTruncatedBlocksStayInBounds)
{
    Lz4Compressor compressor;
    Lz4Decompressor decompressor;
    Bytes data = MakeSample(20000, 5);
    Bytes block(compressor.CalculateCompressedBufferSize((uint32_t)data.size()));
    uint32_t blockSize = (uint32_t)block.size();
    ASSERT_TRUE(compressor.CompressMemory(data.data(), (uint32_t)data.size(), block.data(), blockSize, kCompressionLevelNormal));
    // Cut to the bytes really written, so that the damage below hits the block and not unused
    // space behind it.
    block.resize(blockSize);

    const size_t kGuard = 64;
    std::mt19937 random(11);
    int failures = 0;
    for (int trial = 0; trial < 2000; ++trial)
    {
        Bytes corrupt = block;
        // Every third trial cuts the block, possibly to nothing. The others overwrite one to four
        // bytes, and a random byte may equal the old one, so not every trial has to fail.
        if (trial % 3 == 0)
            corrupt.resize(random() % corrupt.size());
        else
            for (int flips = 1 + random() % 4; flips > 0; --flips)
                corrupt[random() % corrupt.size()] = (unsigned char)random();
        Bytes source(corrupt.begin(), corrupt.end());  // exactly sized, so reads past it are caught by sanitizers
        // The decoder is told of data.size() bytes only; the 64 bytes behind them keep the value
        // 0xEE unless it writes too far.
        Bytes destination(data.size() + kGuard, 0xEE);
        uint32_t sourceSize = (uint32_t)source.size(), size = (uint32_t)data.size();
        bool ok = decompressor.DecompressMemory(source.data(), sourceSize, destination.data(), size);
        failures += ok ? 0 : 1;
        ASSERT_LE(size, data.size());
        for (size_t i = data.size(); i < destination.size(); ++i)
            ASSERT_EQ(destination[i], 0xEE) << "written past the destination, trial " << trial;
    }
    EXPECT_GT(failures, 500) << "most damaged blocks are detected";
}

TEST(Lzma, DecodesWholeBlocksMadeByXz)
{
    Bytes data = MakeSample(300000, 6);
    Bytes block = LzmaBlockFromTool(data);
    DecompressorHolder holder(kCompressionLzma);

    Bytes decoded(data.size());
    uint32_t sourceSize = (uint32_t)block.size(), size = (uint32_t)decoded.size();
    ASSERT_TRUE(holder.object->DecompressMemory(block.data(), sourceSize, decoded.data(), size));
    EXPECT_EQ(size, data.size());
    EXPECT_EQ(decoded, data);
    EXPECT_LE(sourceSize, block.size());
    // Decoding stops when the destination is full, so a few bytes at the end, such as the end
    // mark, may be left unread.
    EXPECT_GT(sourceSize, block.size() - 16) << "consumed counts the 5 property bytes";

    // A destination shorter than the data: decoding stops there (no end mark needed).
    Bytes part(1000);
    // Both sizes were changed by the call above and have to be set again.
    sourceSize = (uint32_t)block.size();
    size = (uint32_t)part.size();
    ASSERT_TRUE(holder.object->DecompressMemory(block.data(), sourceSize, part.data(), size));
    EXPECT_EQ(size, 1000u);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), data.begin()));
}

TEST(Lzma, ShortOrCutBlocksFail)
{
    Bytes data = MakeSample(50000, 7);
    Bytes block = LzmaBlockFromTool(data);
    DecompressorHolder holder(kCompressionLzma);
    Bytes decoded(data.size());
    // 0 and 4 bytes are too few for the properties, 5 leaves no data after them, 6 leaves a single
    // byte, and half a block ends long before the destination is full.
    for (uint32_t cut : {0u, 4u, 5u, 6u, (uint32_t)block.size() / 2})
    {
        uint32_t sourceSize = cut, size = (uint32_t)decoded.size();
        EXPECT_FALSE(holder.object->DecompressMemory(block.data(), sourceSize, decoded.data(), size)) << "cut at " << cut;
    }
    Bytes badProperties = block;
    // The three settings are packed into one byte as (pb * 5 + lp) * 9 + lc, which is 224 at most,
    // so 255 cannot be valid.
    badProperties[0] = 0xFF;  // lc/lp/pb out of range
    uint32_t sourceSize = (uint32_t)badProperties.size(), size = (uint32_t)decoded.size();
    EXPECT_FALSE(holder.object->DecompressMemory(badProperties.data(), sourceSize, decoded.data(), size));
}

TEST(Lzma, StreamsInPiecesGiveTheData)
{
    Bytes data = MakeSample(120000, 8);
    Bytes block = LzmaBlockFromTool(data);
    DecompressorHolder holder(kCompressionLzma);
    const Decompressor& lzma = *holder.object;

    void* context = nullptr;
    ASSERT_TRUE(lzma.DecompressStreamInit(context));
    ASSERT_NE(context, nullptr);
    for (size_t piece : {size_t(1), size_t(777), size_t(65536)})
    {
        SCOPED_TRACE(piece);
        // The first round uses the context as it was just created; the later ones reset the same
        // context instead of making another.
        if (piece != 1)
        {
            ASSERT_TRUE(lzma.DecompressStreamInit(context)) << "re-initialising resets for a new stream";
        }
        Bytes decoded;
        size_t at = 0;
        // Bounds the loop, so that a decoder that stops making progress fails the test and does
        // not hang it.
        int calls = 0;
        while (decoded.size() < data.size() && calls++ < 2000000)
        {
            // The first call needs all 5 property bytes at once, so 5 are added to each piece: a
            // piece of 1 offers 6 bytes. Near the end only what is left is offered.
            uint32_t sourceSize = (uint32_t)std::min(piece + 5, block.size() - at);
            unsigned char out[4096];
            uint32_t size = sizeof(out);
            // Not "finished": the output piece may end before the stream does.
            ASSERT_TRUE(lzma.DecompressStream(context, block.data() + at, sourceSize, out, size, false));
            // Advances by what was consumed, not by what was offered; unread bytes are offered
            // again in the next call.
            at += sourceSize;
            decoded.insert(decoded.end(), out, out + size);
            // Nothing read and nothing written means no further progress; the comparison below
            // then reports the missing data.
            if (sourceSize == 0 && size == 0)
                break;
        }
        EXPECT_EQ(decoded, data);
    }
    lzma.DecompressStreamDeinit(context);
    lzma.DecompressStreamDeinit(nullptr);  // ignored
}

TEST(Lzma, StreamHeaderAndWholeStreamCalls)
{
    Bytes data = MakeSample(40000, 9);
    Bytes block = LzmaBlockFromTool(data);
    LzmaDecompressor lzma;
    uint32_t sourceSize = 4, size = 100;
    unsigned char out[100];
    EXPECT_FALSE(lzma.DecompressStream(nullptr, block.data(), sourceSize, out, size, false)) << "no context";

    void* context = nullptr;
    ASSERT_TRUE(lzma.DecompressStreamInit(context));
    // The refused call does not use up the header: the same context takes the whole stream below
    // without a new init.
    EXPECT_FALSE(lzma.DecompressStream(context, block.data(), sourceSize, out, size, false)) << "4 header bytes";

    Bytes decoded(data.size());
    sourceSize = (uint32_t)block.size();
    size = (uint32_t)decoded.size();
    ASSERT_TRUE(lzma.DecompressStream(context, block.data(), sourceSize, decoded.data(), size, true));
    // With `finished` set the stream is read to its very end, unlike DecompressMemory, which may
    // stop before the end mark.
    EXPECT_EQ(sourceSize, block.size()) << "the whole stream, header and end mark included";
    EXPECT_EQ(size, data.size());
    EXPECT_EQ(decoded, data);
    lzma.DecompressStreamDeinit(context);
}

TEST(Lzma, CorruptStreamsFailWithoutCrashing)
{
    Bytes data = MakeSample(30000, 10);
    Bytes block = LzmaBlockFromTool(data);
    LzmaDecompressor lzma;
    std::mt19937 random(12);
    const size_t kGuard = 64;
    int failures = 0;
    for (int trial = 0; trial < 300; ++trial)
    {
        Bytes corrupt = block;
        if (trial % 3 == 0)
            corrupt.resize(5 + random() % (corrupt.size() - 5));
        else
            for (int flips = 1 + random() % 4; flips > 0; --flips)
                corrupt[5 + random() % (corrupt.size() - 5)] = (unsigned char)random();
        Bytes destination(data.size() + kGuard, 0xEE);
        uint32_t sourceSize = (uint32_t)corrupt.size(), size = (uint32_t)data.size();
        bool ok = lzma.DecompressMemory(corrupt.data(), sourceSize, destination.data(), size);
        failures += ok ? 0 : 1;
        ASSERT_LE(size, data.size());
        ASSERT_LE(sourceSize, corrupt.size());
        for (size_t i = data.size(); i < destination.size(); ++i)
            ASSERT_EQ(destination[i], 0xEE) << "written past the destination, trial " << trial;

        // The same bytes go through the stream calls as well. Their result is not checked, since
        // damaged data may still decode; what counts is that the reported size stays within the
        // destination.
        void* context = nullptr;
        ASSERT_TRUE(lzma.DecompressStreamInit(context));
        sourceSize = (uint32_t)corrupt.size();
        size = (uint32_t)data.size();
        lzma.DecompressStream(context, corrupt.data(), sourceSize, destination.data(), size, true);
        ASSERT_LE(size, data.size());
        // The context is released after a failed stream too.
        lzma.DecompressStreamDeinit(context);
    }
    // Of the 300 trials 100 are cuts, so some of the overwritten blocks have to be detected as
    // well.
    EXPECT_GT(failures, 100);
}
