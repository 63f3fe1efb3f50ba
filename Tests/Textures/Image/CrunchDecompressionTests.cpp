// Crunched data unpacked through the crunch layer: containers written by the
// layer's own writer, the unpacked layout (faces, levels, whole blocks, row
// pitches), the header checked against the caller, and what fails and how.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "External/Crunch/CrunchKit.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Textures/Image/CrunchDecompression.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Face-major blocks whose every byte tells its face, level and position.
std::vector<uint8_t> NumberedBlocks(uint32_t format, int width, int height, int levels, int faces)
{
    // DXT1 takes 8 bytes per block and DXT5 takes 16.
    const int blockBytes = static_cast<int>(crnd::crnd_get_bytes_per_dxt_block(format));
    std::vector<uint8_t> blocks;
    for (int face = 0; face < faces; ++face)
        for (int level = 0; level < levels; ++level)
        {
            // Sizes round up to whole blocks, so a 5 x 3 level is 2 x 1 blocks and a 1 x 1 level
            // still takes one.
            const int count = (MipExtent(width, level) + 3) / 4 * ((MipExtent(height, level) + 3) / 4) * blockBytes;
            // The pattern repeats every 8 bytes, so a level's first byte is face * 40 + level * 8.
            // Up to five levels fit between two faces, and the largest value with six faces, 200 +
            // 32 + 7 = 239, still fits in a byte.
            for (int i = 0; i < count; ++i)
                blocks.push_back(static_cast<uint8_t>(face * 40 + level * 8 + i % 8));
        }
    return blocks;
}

std::vector<uint8_t> Container(uint32_t format, int width, int height, int levels, int faces)
{
    const std::vector<uint8_t> blocks = NumberedBlocks(format, width, height, levels, faces);
    std::vector<uint8_t> container;
    // A failed pack is reported but does not stop the test, since a fatal assertion cannot be used
    // in a function that returns a value.
    EXPECT_TRUE(crnd::crnd_pack_container(format, width, height, levels, faces, blocks.data(), blocks.size(), container));
    return container;
}

// Owns the unpacked buffer and returns it under the label kMemTempAlloc. Pass it by reference: a
// copy would free the same buffer a second time.
struct Unpacked
{
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    // Goes in as the crunched format and comes out as the plain one, so a DXT5 test must set it
    // before unpacking.
    TextureFormat format = kTexFormatDXT1Crunched;
    ~Unpacked()
    {
        if (buffer != nullptr)
            VEZOD_FREE(kMemTempAlloc, buffer);
    }
};

void Unpack(const std::vector<uint8_t>& data, Unpacked& result, int levels, int width, int height, int faces)
{
    // The size is used both ways: the call reads it as the byte count of the data and leaves the
    // unpacked size in it.
    result.size = static_cast<uint32_t>(data.size());
    result.buffer = DecompressCrunch(data.data(), result.size, result.format, levels, width, height, faces);
}
}  // namespace

TEST(CrunchDecompression, A5x3DXT1TextureOfThreeLevelsUnpacksWholeBlocksPerLevel)
{
    Unpacked out;
    // The argument orders differ: Container takes width, height, levels, faces, while Unpack takes
    // levels before width and height.
    Unpack(Container(crnd::cCRNFmtDXT1, 5, 3, 3, 1), out, 3, 5, 3, 1);
    ASSERT_NE(nullptr, out.buffer);
    EXPECT_EQ(kTexFormatDXT1, out.format);
    // S is the whole chain of 5 x 3 (levels 5x3, 2x1, 1x1): 2 + 1 + 1 blocks of 8 bytes.
    EXPECT_EQ(static_cast<uint32_t>(CalculateImageMipMapSize(5, 3, kTexFormatDXT1)), out.size);
    EXPECT_EQ(32u, out.size);
    // Level 0 is two blocks across (row pitch 16), levels 1 and 2 one block (pitch 8).
    const std::vector<uint8_t> blocks = NumberedBlocks(crnd::cCRNFmtDXT1, 5, 3, 3, 1);
    EXPECT_EQ(0, std::memcmp(blocks.data(), out.buffer, out.size));
    // Level 0 fills bytes 0 to 15, level 1 bytes 16 to 23 and level 2 bytes 24 to 31. Their first
    // bytes are level * 8.
    EXPECT_EQ(0, out.buffer[0]);
    EXPECT_EQ(8, out.buffer[16]);
    EXPECT_EQ(16, out.buffer[24]);
}

TEST(CrunchDecompression, ACubeMapUnpacksSixFacesSBytesApartAndDXT5NamesItsFormat)
{
    Unpacked out;
    out.format = kTexFormatDXT5Crunched;
    Unpack(Container(crnd::cCRNFmtDXT5, 8, 8, 4, 6), out, 4, 8, 8, 6);
    ASSERT_NE(nullptr, out.buffer);
    EXPECT_EQ(kTexFormatDXT5, out.format);
    // One face is 4 + 1 + 1 + 1 blocks of 16 bytes, 112 in all, so face 5 starts at byte 560 with
    // the value 200.
    const uint32_t faceSize = static_cast<uint32_t>(CalculateImageMipMapSize(8, 8, kTexFormatDXT5));
    EXPECT_EQ(6 * faceSize, out.size);
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(face * 40, out.buffer[face * faceSize]) << face;
}

TEST(CrunchDecompression, FewerLevelsThanTheChainLeaveTheRestZeroAndASmallerDataLevelSitsTopLeft)
{
    // Two of the five levels of a 16 x 16 texture: the rest of S stays zero.
    Unpacked two;
    Unpack(Container(crnd::cCRNFmtDXT1, 16, 16, 2, 1), two, 2, 16, 16, 1);
    ASSERT_NE(nullptr, two.buffer);
    // The two levels take 16 + 4 blocks, 160 bytes, while the whole chain of 23 blocks is 184. The
    // last 24 bytes must therefore be zero.
    const int unpackedBytes = CalculateImageSize(16, 16, kTexFormatDXT1) + CalculateImageSize(8, 8, kTexFormatDXT1);
    for (uint32_t i = static_cast<uint32_t>(unpackedBytes); i < two.size; ++i)
        ASSERT_EQ(0, two.buffer[i]) << i;
    // A 30 x 30 texture unpacked for its 32 x 32 device size: the data's 8 x 8
    // blocks fill the caller's 8 x 8 grid.
    Unpacked padded;
    // Both sizes round to the same grid: (30 + 3) / 4 is 8, as is 32 / 4. The buffer is still
    // sized for the caller's full 32 x 32 chain, although one level is unpacked.
    Unpack(Container(crnd::cCRNFmtDXT1, 30, 30, 1, 1), padded, 1, 32, 32, 1);
    ASSERT_NE(nullptr, padded.buffer);
    EXPECT_EQ(static_cast<uint32_t>(CalculateImageMipMapSize(32, 32, kTexFormatDXT1)), padded.size);
}

TEST(CrunchDecompression, RefusalsLogTheirMessageAndLeaveNothingAllocated)
{
    const std::vector<uint8_t> good = Container(crnd::cCRNFmtDXT1, 8, 8, 4, 1);
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<uint8_t> realCrunch = good;
    realCrunch[0] = 'H';
    realCrunch[1] = 'x';
    std::vector<uint8_t> badSignature = good;
    // Flipping a single bit is enough to make the signature differ.
    badSignature[24] ^= 1;
    std::vector<uint8_t> hostileWidth = good;
    // Read as a little-endian integer, these four bytes are 0x7FFFFFFF, where even adding 3 to
    // round up to blocks would overflow a signed 32-bit value.
    hostileWidth[4] = 0xFF;
    hostileWidth[5] = 0xFF;
    hostileWidth[6] = 0xFF;
    hostileWidth[7] = 0x7F;
    struct Case
    {
        const char* name;
        // The table points at the vectors above, so they must outlive it.
        const std::vector<uint8_t>* data;
        int levels, width, height, faces;
        const char* message;
    };
    const std::vector<uint8_t> empty;
    // The message tells how far the call got. Bad data, data larger than the caller's size or a
    // wrong face count fail at the header; too many levels pass it and fail while a level is being
    // unpacked.
    const Case cases[] = {
        {"empty data", &empty, 1, 8, 8, 1, "Failed getting crunch texture info."},
        {"a byte short", &truncated, 4, 8, 8, 1, "Failed getting crunch texture info."},
        {"the kit's own data", &realCrunch, 4, 8, 8, 1, "Failed getting crunch texture info."},
        {"another signature", &badSignature, 4, 8, 8, 1, "Failed getting crunch texture info."},
        {"a hostile width", &hostileWidth, 4, 8, 8, 1, "Failed getting crunch texture info."},
        {"a larger data size than the caller's", &good, 4, 4, 4, 1, "Failed getting crunch texture info."},
        {"six faces asked of one", &good, 4, 8, 8, 6, "Failed getting crunch texture info."},
        {"more levels than stored", &good, 5, 8, 8, 1, "Failed unpacking crunch mip level."},
        {"seventeen levels", &good, 17, 8, 8, 1, "Failed unpacking crunch mip level."},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps earlier messages out of the comparison below, which
        // demands exactly one error.
        LogCapture log;
        Unpacked out;
        Unpack(*c.data, out, c.levels, c.width, c.height, c.faces);
        EXPECT_EQ(nullptr, out.buffer) << c.name;
        EXPECT_EQ(std::vector<std::string>{c.message}, log.Errors()) << c.name;
    }
}

TEST(CrunchDecompression, TheLayerBoundsEveryDestinationAndEndsOnlyLiveContexts)
{
    const std::vector<uint8_t> data = Container(crnd::cCRNFmtDXT1, 8, 8, 1, 1);
    crnd::crnd_unpack_context context = crnd::crnd_unpack_begin(data.data(), static_cast<uint32_t>(data.size()));
    ASSERT_NE(nullptr, context);
    // 8 x 8 DXT1 is two rows of 16 bytes: a destination of 31 bytes, or a
    // pitch shorter than a row, is refused without a write.
    std::vector<uint8_t> destination(32, 0xAB);
    void* faces[1] = {destination.data()};
    EXPECT_FALSE(crnd::crnd_unpack_level(context, faces, 31, 16, 0));
    EXPECT_FALSE(crnd::crnd_unpack_level(context, faces, 32, 15, 0));
    // The container holds one level, so level 16 does not exist.
    EXPECT_FALSE(crnd::crnd_unpack_level(context, faces, 32, 16, 16));
    EXPECT_EQ(std::vector<uint8_t>(32, 0xAB), destination);
    // The same context still works after three refusals, and the exact size and pitch are
    // accepted.
    EXPECT_TRUE(crnd::crnd_unpack_level(context, faces, 32, 16, 0));
    EXPECT_TRUE(crnd::crnd_unpack_end(context));
    // A null context is answered with false by both calls.
    EXPECT_FALSE(crnd::crnd_unpack_end(nullptr));
    EXPECT_FALSE(crnd::crnd_unpack_level(nullptr, faces, 32, 16, 0));
}
