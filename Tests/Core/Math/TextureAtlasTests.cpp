#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Math/TextureAtlas.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Meaningful for the two DXT formats only: anything other than DXT1 yields 16, so callers check
// for compression first.
int BlockBytes(int format)
{
    return format == kAtlasFormatDXT1 ? 8 : 16;
}

// Everything but the two 4444 formats counts as four bytes, including compressed formats, for
// which the result must not be used.
int PixelBytes(int format)
{
    return format == kAtlasFormatARGB4444 || format == kAtlasFormatRGBA4444 ? 2 : 4;
}

// Compressed sizes round up to whole 4x4 blocks, so a 2x2 DXT5 level still takes 16 bytes, and a
// 64x64 DXT1 level takes 16 * 16 * 8 = 2048. A zero width or height gives zero bytes.
size_t LevelSize(int w, int h, int format)
{
    if (format == kAtlasFormatDXT1 || format == kAtlasFormatDXT5)
        return (size_t)((w + 3) / 4) * (size_t)((h + 3) / 4) * (size_t)BlockBytes(format);
    return (size_t)w * (size_t)h * (size_t)PixelBytes(format);
}

// Each side halves on its own and stays at 1 once it gets there: 8x2, 4x1, 2x1, 1x1 makes four
// levels. An empty 0x0 texture never enters the loop and counts as one level.
int LevelCount(int w, int h)
{
    int levels = 1;
    while (w > 1 || h > 1)
    {
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
        ++levels;
    }
    return levels;
}

// A texture whose pixel data lives in a byte vector; every pixel or block of a
// level holds the texture's fill byte, so copies into an atlas can be traced.
class FakeTexture : public AtlasTexture
{
public:
    FakeTexture(const char* name, int width, int height, int format, bool mipmaps, uint8_t fill, bool readable = true)
        : m_Name(name), m_Fill(fill), m_Readable(readable)
    {
        // Allocate has to run first, because it sizes the buffer and zeroes it; the fill byte then
        // covers all levels.
        Allocate(width, height, format, mipmaps);
        std::fill(m_Data.begin(), m_Data.end(), fill);
    }
    // The atlas: created empty, sized by InitTexture.
    explicit FakeTexture(const char* name) : m_Name(name), m_Fill(0), m_Readable(true) { Allocate(0, 0, kAtlasFormatARGB32, false); }

    const char* GetName() const override { return m_Name.c_str(); }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_Mipmaps; }
    int CountDataMipmaps() const override { return m_Mipmaps ? LevelCount(m_Width, m_Height) : 1; }
    // A null pointer stands for both an unreadable texture and one without any bytes.
    uint8_t* GetRawImageData() override { return m_Readable && !m_Data.empty() ? m_Data.data() : nullptr; }
    size_t GetRawImageDataSize() const override { return m_Data.size(); }
    int GetTextureFormat() const override { return m_Format; }
    bool GetWriteImageReference(AtlasImageReference* image, int, int mip) override
    {
        // Block-compressed data has no rows of single pixels to point at, so such textures are
        // reached through the raw data or ExtractImage instead.
        if (!m_Readable || m_Format == kAtlasFormatDXT1 || m_Format == kAtlasFormatDXT5)
            return false;
        image->width = std::max(m_Width >> mip, 1);
        image->height = std::max(m_Height >> mip, 1);
        image->rowBytes = image->width * PixelBytes(m_Format);
        image->format = m_Format;
        // The reference points straight into m_Data, so it holds only until the next Allocate
        // replaces the contents.
        image->pixels = m_Data.data() + Offset(mip);
        return true;
    }
    // Decoding: every pixel gets the fill byte.
    void ExtractImage(AtlasImageReference* image, int) override
    {
        ++extracted;
        // Rows are written as width * 4 bytes, so the image handed in must use a four-byte pixel
        // format.
        for (int y = 0; y < image->height; ++y)
            std::memset(image->pixels + y * image->rowBytes, m_Fill, (size_t)image->width * 4);
    }
    bool InitTexture(int width, int height, int format, int flags, int imageCount, intptr_t native) override
    {
        // Counted before the refusal below, so a failed attempt is counted too and a count of zero
        // proves that no attempt was made.
        ++initCalls;
        initFlags = flags;
        if (failInit || imageCount != 1 || native != -1)
            return false;
        // The mip chain follows from the flag alone; its length comes from the new size.
        Allocate(width, height, format, (flags & kAtlasTextureCreateMipmap) != 0);
        std::fill(m_Data.begin(), m_Data.end(), 0xEE);  // the packer must clear it
        return true;
    }
    void UnshareTextureData() override { ++unshareCalls; }
    void RebuildMipMap() override { ++rebuildCalls; }
    void SetIsReadable(bool readable) override { isReadable = readable; }
    void SetIsUnreloadable(bool unreloadable) override { isUnreloadable = unreloadable; }
    void AwakeFromLoad(int mode) override { awakeModes.push_back(mode); }

    // Levels lie back to back, largest first. For a 64x64 DXT5 texture level 0 takes 4096 bytes
    // and level 1 takes 1024, so level 1 starts at 4096 and level 2 at 5120.
    size_t Offset(int mip) const
    {
        size_t offset = 0;
        for (int l = 0; l < mip; ++l)
            offset += LevelSize(std::max(m_Width >> l, 1), std::max(m_Height >> l, 1), m_Format);
        return offset;
    }
    // Byte at pixel (x, y) of a level of an uncompressed texture.
    uint8_t PixelByte(int x, int y, int mip = 0) const
    {
        int w = std::max(m_Width >> mip, 1);
        // Returns just the first byte of the pixel, which is enough because the fill and the fake
        // blit write the same value to all its bytes.
        return m_Data[Offset(mip) + ((size_t)y * w + x) * PixelBytes(m_Format)];
    }
    // First byte of block (bx, by) of a level of a compressed texture.
    const uint8_t* Block(int bx, int by, int mip = 0) const
    {
        // The row length in blocks comes from this level's own width, rounded up, not from the
        // width of level 0.
        int w = std::max(m_Width >> mip, 1);
        return &m_Data[Offset(mip) + ((size_t)by * ((w + 3) / 4) + bx) * BlockBytes(m_Format)];
    }

    // initFlags starts at -1 so that a recorded 0 means InitTexture ran without flags, rather than
    // never having run.
    int initCalls = 0, initFlags = -1, unshareCalls = 0, rebuildCalls = 0, extracted = 0;
    // isReadable merely records what SetIsReadable was told; access to the pixels depends on
    // m_Readable. Both recorded flags start as true, so finding them false proves the setters were
    // called.
    bool failInit = false, isReadable = true, isUnreloadable = true;
    std::vector<int> awakeModes;

private:
    void Allocate(int width, int height, int format, bool mipmaps)
    {
        // These members must be set before the loop below, since CountDataMipmaps reads the size
        // and the mip flag from them.
        m_Width = width;
        m_Height = height;
        m_Format = format;
        m_Mipmaps = mipmaps;
        size_t total = 0;
        for (int l = 0; l < CountDataMipmaps(); ++l)
            total += LevelSize(std::max(width >> l, 1), std::max(height >> l, 1), format);
        m_Data.assign(total, 0);
    }

    std::string m_Name;
    uint8_t m_Fill;
    bool m_Readable;
    int m_Width = 0, m_Height = 0, m_Format = kAtlasFormatARGB32;
    bool m_Mipmaps = false;
    std::vector<uint8_t> m_Data;
};

class FakeImageServices : public AtlasImageServices
{
public:
    size_t CalculateImageSize(int width, int height, int format) const override { return LevelSize(width, height, format); }
    void BlitCopyCompressedImage(int format, const uint8_t* source, int sw, int sh, uint8_t* destination, int dw, int,
                                 bool) override
    {
        // Copies one row of blocks at a time. The destination pointer already addresses the first
        // target block, and dw serves only to step from one block row of the atlas to the next.
        int bytes = BlockBytes(format);
        for (int by = 0; by < (sh + 3) / 4; ++by)
            std::memcpy(destination + (size_t)by * ((dw + 3) / 4) * bytes, source + (size_t)by * ((sw + 3) / 4) * bytes,
                        (size_t)((sw + 3) / 4) * bytes);
        ++blockCopies;
    }
    // Each 8-byte DXT1 block turns into the second half of a 16-byte DXT5 block, whose first half
    // holds alpha. Source and destination therefore step by different block sizes.
    void BlitCopyCompressedDXT1ToDXT5(const uint8_t* source, int sw, int sh, uint8_t* destination, int dw, int) override
    {
        for (int by = 0; by < (sh + 3) / 4; ++by)
            for (int bx = 0; bx < (sw + 3) / 4; ++bx)
            {
                uint8_t* out = destination + ((size_t)by * ((dw + 3) / 4) + bx) * 16;
                const uint8_t* in = source + ((size_t)by * ((sw + 3) / 4) + bx) * 8;
                // Zeroed alpha indices select the first alpha end point for all 16 pixels, and
                // that end point is set to 0xFF next.
                std::memset(out, 0, 8);
                out[0] = out[1] = 0xFF;  // opaque alpha block
                std::memcpy(out + 8, in, 8);
            }
        ++convertedCopies;
    }
    // The origin is clamped into the image first, then the size is cut to what remains: x = 48 and
    // width = 32 in a 64-pixel row leave 16. The result shares the pixels and keeps the parent's
    // rowBytes, because its rows are still that far apart.
    AtlasImageReference ClipImage(const AtlasImageReference& image, int x, int y, int width, int height) const override
    {
        AtlasImageReference clipped = image;
        x = std::min(std::max(x, 0), image.width);
        y = std::min(std::max(y, 0), image.height);
        clipped.width = std::min(width, image.width - x);
        clipped.height = std::min(height, image.height - y);
        clipped.pixels = image.pixels + (size_t)y * image.rowBytes + (size_t)x * PixelBytes(image.format);
        return clipped;
    }
    // Nearest-neighbour copy of the first byte of each pixel into every byte.
    void BlitImage(AtlasImageReference& destination, const AtlasImageReference& source, int mode) override
    {
        // Recorded so that tests can count the blits and tell scaled copies from unscaled ones.
        blitModes.push_back(mode);
        for (int y = 0; y < destination.height; ++y)
            for (int x = 0; x < destination.width; ++x)
            {
                // Multiplying before dividing keeps the integer mapping exact: going from 4096 to
                // 1024 pixels, x = 1023 reads source column 4092.
                int sx = x * source.width / destination.width, sy = y * source.height / destination.height;
                uint8_t value = source.pixels[(size_t)sy * source.rowBytes + (size_t)sx * PixelBytes(source.format)];
                std::memset(destination.pixels + (size_t)y * destination.rowBytes + (size_t)x * PixelBytes(destination.format),
                            value, (size_t)PixelBytes(destination.format));
            }
    }

    int blockCopies = 0, convertedCopies = 0;
    std::vector<int> blitModes;
};

class FakeCaps : public AtlasDeviceCaps
{
public:
    int GetMaxTextureSize() const override { return maxTextureSize; }
    bool IsFormatSupported(int format) const override
    {
        return std::find(supported.begin(), supported.end(), format) != supported.end();
    }
    // Both values are public so that a test can change them before packing.
    int maxTextureSize = 4096;
    // No DXT format is listed, yet the tests still expect DXT atlases: this list matters for the
    // 16-bit choice.
    std::vector<int> supported = {kAtlasFormatARGB4444, kAtlasFormatRGBA4444};
};

class TextureAtlasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The globals receive pointers to members of this fixture, so they are valid only while
        // the current test object lives.
        SetAtlasImageServices(&services);
        SetAtlasDeviceCaps(&caps);
    }
    void TearDown() override
    {
        // Reset before the fixture is destroyed; otherwise the globals would keep pointing at dead
        // objects during later tests.
        SetAtlasImageServices(nullptr);
        SetAtlasDeviceCaps(nullptr);
    }

    FakeImageServices services;
    FakeCaps caps;
};

::testing::AssertionResult RectIs(const RectT<float>& r, float x, float y, float w, float h)
{
    if (std::fabs(r.x - x) < 1e-6f && std::fabs(r.y - y) < 1e-6f && std::fabs(r.width - w) < 1e-6f && std::fabs(r.height - h) < 1e-6f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rect (" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
} // namespace

TEST(TextureAtlasNode, InsertSplitsAndTakesLeaves)
{
    Node root(0, 0, 64, 64);
    Node* placed = root.Insert(30, 30, 0, false);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->x, 0.0f);
    EXPECT_EQ(placed->y, 0.0f);
    EXPECT_EQ(placed->width, 30.0f);
    EXPECT_EQ(placed->height, 30.0f);
    EXPECT_TRUE(placed->taken);
    // Equal leftovers cut horizontally first, then the strip vertically.
    ASSERT_NE(root.left, nullptr);
    // The leftovers are 64 - 30 = 34 both ways. The root becomes a 64x30 strip above a 64x34
    // remainder in y order, and the strip splits again into the 30x30 leaf and a 34x30 one.
    EXPECT_EQ(root.left->height, 30.0f);
    EXPECT_EQ(root.right->y, 30.0f);
    EXPECT_EQ(root.right->height, 34.0f);
    EXPECT_EQ(root.left->right->x, 30.0f);
    EXPECT_EQ(root.left->right->width, 34.0f);

    // The next rectangle fills the free remainder of the strip.
    Node* second = root.Insert(30, 30, 0, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->x, 30.0f);
    EXPECT_EQ(second->y, 0.0f);
    // Wider than the root itself, so no leaf can hold it and the result is null.
    EXPECT_EQ(root.Insert(70, 10, 0, false), nullptr);

    // Padding 2: a 30x30 rectangle is taken by a 32x32 leaf without a split.
    Node leaf(0, 0, 32, 32);
    // Both the returned address and the missing child show that the node took the rectangle
    // itself: 30 + 2 equals 32 exactly.
    EXPECT_EQ(leaf.Insert(30, 30, 2, false), &leaf);
    EXPECT_EQ(leaf.left, nullptr);
    // A taken leaf refuses even the smallest rectangle.
    EXPECT_EQ(leaf.Insert(1, 1, 0, false), nullptr);

    // Aligned splits step in multiples of four.
    Node aligned(0, 0, 64, 64);
    ASSERT_NE(aligned.Insert(10, 30, 0, true), nullptr);
    // The leftover is larger across (54 against 34), so the first cut is vertical, at x = 10
    // rounded up to 12.
    EXPECT_EQ(aligned.right->x, 12.0f);
}

TEST(TextureAtlasNode, ManySmallRectanglesFillAnAtlas)
{
    // 4096 unit squares fill a 64x64 root exactly; the tree grows deep.
    Node root(0, 0, 64, 64);
    // One flag per unit cell, indexed as y * 64 + x. Meeting a set flag would mean that two
    // rectangles were given the same place.
    std::vector<char> used(64 * 64, 0);
    for (int i = 0; i < 4096; ++i)
    {
        Node* n = root.Insert(1, 1, 0, false);
        ASSERT_NE(n, nullptr) << i;
        int index = (int)n->y * 64 + (int)n->x;
        ASSERT_EQ(used[index], 0) << i;
        used[index] = 1;
    }
    // All 64 * 64 cells are used up, so one more must fail.
    EXPECT_EQ(root.Insert(1, 1, 0, false), nullptr);
}

TEST(TextureAtlasPack, PackAtlases)
{
    dynamic_array<Vector2f> sizes;
    sizes.push_back(Vector2f(600, 600));
    sizes.push_back(Vector2f(600, 600));
    sizes.push_back(Vector2f(600, 600));
    sizes.push_back(Vector2f(2000, 1000));
    sizes.push_back(Vector2f(100, 100));
    dynamic_array<Vector2f> positions;
    dynamic_array<int> indices;
    // Starts at a value no successful call can produce, so the check below proves that count was
    // written.
    int count = -1;
    ASSERT_TRUE(PackAtlases(sizes, 1024, 1024, 0.0f, positions, indices, count, nullptr));
    EXPECT_EQ(count, 4);
    ASSERT_EQ(positions.size(), 5u);
    // Two 600-wide squares need 1200 > 1024, so each opens its own atlas, and the large entry fits
    // beside none of them. The 100x100 one goes back into the room left in atlas 0.
    const int expectedAtlas[] = {0, 1, 2, 3, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(indices[i], expectedAtlas[i]) << i;
    // The oversized entry is shrunk in place to the atlas, keeping its aspect ratio.
    EXPECT_EQ(sizes[3], Vector2f(1024, 512));
    EXPECT_EQ(positions[3], Vector2f(0, 0));
    EXPECT_EQ(positions[0], Vector2f(0, 0));
}

TEST(TextureAtlasPack, PackAtlasesRefusals)
{
    dynamic_array<Vector2f> sizes;
    sizes.push_back(Vector2f(10, 10));
    dynamic_array<Vector2f> positions;
    dynamic_array<int> indices;
    // A stale non-zero value makes it visible that a refused call also resets the count.
    int count = 7;
    EXPECT_FALSE(PackAtlases(sizes, 64, 64, -1.0f, positions, indices, count, nullptr));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(PackAtlases(sizes, -64, 64, 0.0f, positions, indices, count, nullptr));
    EXPECT_FALSE(PackAtlases(sizes, 64, -1, 0.0f, positions, indices, count, nullptr));
    EXPECT_TRUE(positions.empty());

    // A negative entry is refused just like a negative atlas size or padding.
    sizes[0] = Vector2f(-3, 10);
    EXPECT_FALSE(PackAtlases(sizes, 64, 64, 0.0f, positions, indices, count, nullptr));

    // The cancel flag is passed by pointer and may be null. When it is already set, the call
    // returns false; when clear, packing runs to its end.
    bool cancel = true;
    sizes[0] = Vector2f(10, 10);
    EXPECT_FALSE(PackAtlases(sizes, 64, 64, 0.0f, positions, indices, count, &cancel));
    cancel = false;
    EXPECT_TRUE(PackAtlases(sizes, 64, 64, 0.0f, positions, indices, count, &cancel));
    EXPECT_EQ(count, 1);

    dynamic_array<Vector2f> none;
    // An empty list is a success with zero atlases, not a refusal.
    EXPECT_TRUE(PackAtlases(none, 64, 64, 0.0f, positions, indices, count, nullptr));
    EXPECT_EQ(count, 0);
}

TEST_F(TextureAtlasTest, FourEqualTexturesMakeASquareAtlas)
{
    FakeTexture a("a", 256, 256, kAtlasFormatRGBA32, false, 10), b("b", 256, 256, kAtlasFormatRGBA32, false, 20),
        c("c", 256, 256, kAtlasFormatRGBA32, false, 30), d("d", 256, 256, kAtlasFormatRGBA32, false, 40);
    AtlasTexture* sources[] = {&a, &b, &c, &d};
    FakeTexture atlas("atlas");
    RectT<float> rects[4];
    ASSERT_TRUE(PackTextureAtlas(&atlas, 2048, 4, sources, rects, 0, 0));
    // Four times 256 * 256 pixels is exactly 512 * 512, so the smallest square that fits has no
    // room to spare.
    EXPECT_EQ(atlas.GetDataWidth(), 512);
    EXPECT_EQ(atlas.GetDataHeight(), 512);
    EXPECT_EQ(atlas.GetTextureFormat(), kAtlasFormatARGB32);
    // No source has mip levels, so the atlas is created without the mipmap flag.
    EXPECT_EQ(atlas.initFlags, 0);
    EXPECT_EQ(atlas.unshareCalls, 1);
    const uint8_t fills[] = {10, 20, 30, 40};
    std::vector<std::pair<float, float> > corners;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(rects[i].width, 0.5f);
        EXPECT_FLOAT_EQ(rects[i].height, 0.5f);
        corners.push_back(std::make_pair(rects[i].x, rects[i].y));
        // The texture's pixels sit where its rect says.
        int px = (int)(rects[i].x * 512), py = (int)(rects[i].y * 512);
        EXPECT_EQ(atlas.PixelByte(px, py), fills[i]);
        // Checking the far corner as well catches a copy that is cut short or overwritten by a
        // neighbour.
        EXPECT_EQ(atlas.PixelByte(px + 255, py + 255), fills[i]);
    }
    // std::unique removes only adjacent duplicates, so the corners must be sorted before it can
    // show that all four differ.
    std::sort(corners.begin(), corners.end());
    EXPECT_TRUE(std::unique(corners.begin(), corners.end()) == corners.end());
    // Mode 0 is what unscaled copies are expected to use; the test of a halved source below
    // expects 2.
    for (int mode : services.blitModes)
        EXPECT_EQ(mode, 0);
}

TEST_F(TextureAtlasTest, OversizedSourceIsHalvedAndNotBlockCopied)
{
    FakeTexture big("big", 4096, 4096, kAtlasFormatDXT1, false, 0x55);
    AtlasTexture* sources[] = {&big};
    FakeTexture atlas("atlas");
    RectT<float> rect;
    ASSERT_TRUE(PackTextureAtlas(&atlas, 1024, 1, sources, &rect, 0, 0));
    // 4096 is halved twice, to 2048 and then 1024, to fit the maximum.
    EXPECT_EQ(atlas.GetDataWidth(), 1024);
    EXPECT_EQ(atlas.GetDataHeight(), 1024);
    // Compressed blocks cannot be resized by copying, so the atlas becomes uncompressed although
    // its only source is DXT1.
    EXPECT_EQ(atlas.GetTextureFormat(), kAtlasFormatARGB32);
    EXPECT_TRUE(RectIs(rect, 0, 0, 1, 1));
    // Decoded through a temporary image and scaled down into the atlas.
    EXPECT_EQ(big.extracted, 1);
    EXPECT_EQ(services.blockCopies, 0);
    ASSERT_EQ(services.blitModes.size(), 1u);
    EXPECT_EQ(services.blitModes[0], 2);
    EXPECT_EQ(atlas.PixelByte(1023, 1023), 0x55);
}

TEST_F(TextureAtlasTest, CompressedSourcesAreCopiedAsBlocks)
{
    // Two DXT1 sources and one DXT5 one, all with mip levels: the atlas is DXT5 and
    // DXT1 blocks are converted on the way.
    FakeTexture a("a", 64, 64, kAtlasFormatDXT1, true, 0x11), b("b", 32, 32, kAtlasFormatDXT1, true, 0x22),
        c("c", 64, 64, kAtlasFormatDXT5, true, 0x33);
    AtlasTexture* sources[] = {&a, &b, &c};
    FakeTexture atlas("atlas");
    RectT<float> rects[3];
    ASSERT_TRUE(PackTextureAtlas(&atlas, 2048, 3, sources, rects, 0, 0));
    EXPECT_EQ(atlas.GetTextureFormat(), kAtlasFormatDXT5);
    EXPECT_EQ(atlas.initFlags, kAtlasTextureCreateMipmap);
    // Same-format and converted copies must both occur: the DXT5 source takes the first path, the
    // DXT1 sources the second.
    EXPECT_GT(services.blockCopies, 0);
    EXPECT_GT(services.convertedCopies, 0);

    const uint8_t fills[] = {0x11, 0x22, 0x33};
    int w = atlas.GetDataWidth(), h = atlas.GetDataHeight();
    for (int i = 0; i < 3; ++i)
    {
        int x = (int)(rects[i].x * w), y = (int)(rects[i].y * h);
        // A 4x4 block can only be copied to a block boundary, so the layout has to place these
        // sources at multiples of four.
        ASSERT_EQ(x % 4, 0);
        ASSERT_EQ(y % 4, 0);
        const uint8_t* block = atlas.Block(x / 4, y / 4);
        // Byte 8 is where the colour half of a DXT5 block starts; in a converted block it holds
        // the first byte of the DXT1 source block.
        EXPECT_EQ(block[8], fills[i]) << i;
        // Converted DXT1 blocks carry an opaque alpha block.
        EXPECT_EQ(block[0], i < 2 ? 0xFF : fills[i]) << i;
        // The next level holds the same source at half the position.
        if ((x / 2) % 4 == 0 && (y / 2) % 4 == 0)
        {
            // Level 1 is half the size, so pixel x becomes x / 2 and its block is x / 8. A source
            // at x = 4 would land at pixel 2, inside a block, and is left out by the condition
            // above.
            EXPECT_EQ(atlas.Block(x / 8, y / 8, 1)[8], fills[i]) << i;
        }
    }
}

TEST_F(TextureAtlasTest, FormatChoice)
{
    struct Case
    {
        const char* name;
        int formatA, formatB;
        bool mipsA, mipsB;
        // Replaces the supported list of the fake device for one case; an empty list means that no
        // format is reported as supported.
        std::vector<int> supported;
        int expected;
    };
    const Case cases[] = {
        {"16-bit, both supported", kAtlasFormatARGB4444, kAtlasFormatRGBA4444, false, false, {2, 13}, kAtlasFormatARGB4444},
        {"16-bit, only 13", kAtlasFormatARGB4444, kAtlasFormatARGB4444, false, false, {13}, kAtlasFormatRGBA4444},
        {"16-bit, unsupported", kAtlasFormatARGB4444, kAtlasFormatARGB4444, false, false, {}, kAtlasFormatARGB32},
        {"mixed depth", kAtlasFormatARGB4444, kAtlasFormatRGBA32, false, false, {2, 13}, kAtlasFormatARGB32},
        {"DXT1 only", kAtlasFormatDXT1, kAtlasFormatDXT1, false, false, {}, kAtlasFormatDXT1},
        {"DXT and plain", kAtlasFormatDXT1, kAtlasFormatRGBA32, false, false, {}, kAtlasFormatARGB32},
        // One source without mip levels while another has them: no block copying.
        {"DXT, mixed mips", kAtlasFormatDXT5, kAtlasFormatDXT5, true, false, {}, kAtlasFormatARGB32},
    };
    for (const Case& c : cases)
    {
        // Must be set before the pack call below, which asks the device limits while it chooses
        // the format.
        caps.supported = c.supported;
        FakeTexture a("a", 32, 32, c.formatA, c.mipsA, 1), b("b", 16, 16, c.formatB, c.mipsB, 2);
        AtlasTexture* sources[] = {&a, &b};
        FakeTexture atlas("atlas");
        RectT<float> rects[2];
        ASSERT_TRUE(PackTextureAtlas(&atlas, 2048, 2, sources, rects, 0, 0)) << c.name;
        EXPECT_EQ(atlas.GetTextureFormat(), c.expected) << c.name;
        // One source with mip levels is enough to request them for the whole atlas, even when the
        // other has none and the format falls back to ARGB32.
        EXPECT_EQ(atlas.initFlags, c.mipsA || c.mipsB ? kAtlasTextureCreateMipmap : 0) << c.name;
    }
}

TEST_F(TextureAtlasTest, ShrinkPasses)
{
    // Two 8x8 sources never fit one 8x8 atlas; shrunk to 6x6 they still do not, at
    // 4x4 they do.
    FakeTexture a("a", 8, 8, kAtlasFormatRGBA32, false, 1), b("b", 8, 8, kAtlasFormatRGBA32, false, 2);
    AtlasTexture* pair[] = {&a, &b};
    FakeTexture atlas("atlas");
    RectT<float> rects[2];
    // The maximum of 8 leaves shrinking the sources as the only way to make them fit.
    ASSERT_TRUE(PackTextureAtlas(&atlas, 8, 2, pair, rects, 0, 0));
    EXPECT_EQ(atlas.GetDataWidth(), 8);
    // 4 of 8 pixels, hence one half.
    EXPECT_FLOAT_EQ(rects[0].width, 0.5f);
    EXPECT_FLOAT_EQ(rects[1].height, 0.5f);

    // Five sources stop shrinking at 4x4 and never fit: the call gives up and the
    // atlas is left alone.
    FakeTexture c("c", 8, 8, kAtlasFormatRGBA32, false, 3), d("d", 8, 8, kAtlasFormatRGBA32, false, 4),
        e("e", 8, 8, kAtlasFormatRGBA32, false, 5);
    AtlasTexture* five[] = {&a, &b, &c, &d, &e};
    FakeTexture untouched("untouched");
    RectT<float> five_rects[5];
    EXPECT_FALSE(PackTextureAtlas(&untouched, 8, 5, five, five_rects, 0, 0));
    // Even at 4x4 the five sources need 5 * 16 = 80 pixels and the atlas has 64. The layout fails
    // before the atlas texture is touched.
    EXPECT_EQ(untouched.initCalls, 0);
}

TEST_F(TextureAtlasTest, GrowthStopsAtAMaximumThatIsNoPowerOfTwo)
{
    FakeTexture a("a", 600, 600, kAtlasFormatRGBA32, false, 1), b("b", 600, 600, kAtlasFormatRGBA32, false, 2),
        c("c", 600, 600, kAtlasFormatRGBA32, false, 3);
    AtlasTexture* sources[] = {&a, &b, &c};
    FakeTexture atlas("atlas");
    RectT<float> rects[3];
    // Two 600-pixel sources side by side need 1200, so they have to shrink as well. Doubling a
    // power of two would step from 512 to 1024, past the limit, so the size must be capped at 1000
    // itself.
    ASSERT_TRUE(PackTextureAtlas(&atlas, 1000, 3, sources, rects, 0, 0));
    EXPECT_EQ(atlas.GetDataWidth(), 1000);
    EXPECT_EQ(atlas.GetDataHeight(), 1000);
    // Rects are fractions of the atlas, so each must stay within 0 to 1; the small margin absorbs
    // float rounding.
    for (const RectT<float>& r : rects)
    {
        EXPECT_GE(r.x, 0.0f);
        EXPECT_LE(r.x + r.width, 1.0f + 1e-6f);
        EXPECT_LE(r.y + r.height, 1.0f + 1e-6f);
    }
}

TEST_F(TextureAtlasTest, RefusalsAndLoggedFailures)
{
    FakeTexture atlas("atlas");
    RectT<float> rect;

    // No source with any area: refused before any layout.
    FakeTexture empty("empty", 0, 16, kAtlasFormatRGBA32, false, 1);
    AtlasTexture* emptySources[] = {&empty};
    {
        // Each block has its own capture, so its checks see only the messages logged inside that
        // scope.
        LogCapture log;
        EXPECT_FALSE(PackTextureAtlas(&atlas, 1024, 1, emptySources, &rect, 0, 0));
        EXPECT_FALSE(PackTextureAtlas(&atlas, 1024, 0, emptySources, &rect, 0, 0));
        AtlasTexture* missing[] = {nullptr};
        EXPECT_FALSE(PackTextureAtlas(&atlas, 1024, 1, missing, &rect, 0, 0));
        // The zero-area source, the zero count and the null entry log one error each.
        EXPECT_EQ(log.Errors().size(), 3u);
    }
    // None of the refusals got as far as creating the atlas texture.
    EXPECT_EQ(atlas.initCalls, 0);

    // The atlas texture cannot be created.
    FakeTexture a("a", 16, 16, kAtlasFormatRGBA32, false, 1);
    AtlasTexture* one[] = {&a};
    atlas.failInit = true;
    {
        LogCapture log;
        EXPECT_FALSE(PackTextureAtlas(&atlas, 1024, 1, one, &rect, 0, 0));
        EXPECT_TRUE(log.Contains("Unable to init atlas texture"));
    }
    // The same atlas object is packed again below, so the forced failure has to be switched off
    // first.
    atlas.failInit = false;

    // An unreadable source is logged by name and left blank; packing succeeds.
    FakeTexture hidden("hidden", 16, 16, kAtlasFormatRGBA32, false, 9, false);
    AtlasTexture* mixed[] = {&a, &hidden};
    RectT<float> rects[2];
    {
        LogCapture log;
        EXPECT_TRUE(PackTextureAtlas(&atlas, 1024, 2, mixed, rects, 0, 0));
        EXPECT_TRUE(log.Contains("Could not read texture data for texture 'hidden'. Make sure that Read/Write access is "
                                 "enabled in the texture importer advanced settings"));
    }
    // The unreadable source still gets a place and a rect, so callers can use the result by index
    // as usual.
    int hx = (int)(rects[1].x * atlas.GetDataWidth()), hy = (int)(rects[1].y * atlas.GetDataHeight());
    // InitTexture filled the buffer with 0xEE, so a zero here can only come from clearing the
    // atlas before the copies.
    EXPECT_EQ(atlas.PixelByte(hx, hy), 0) << "cleared, not the stale 0xEE";

    // Without the device and texture services nothing is packed.
    SetAtlasDeviceCaps(nullptr);
    {
        LogCapture log;
        EXPECT_FALSE(PackTextureAtlas(&atlas, 1024, 1, one, &rect, 0, 0));
        EXPECT_FALSE(PackTextureAtlasSimple(&atlas, 1024, 1, one, &rect, 0, false, false));
        // One error for each of the two entry points.
        EXPECT_EQ(log.Errors().size(), 2u);
    }
}

TEST_F(TextureAtlasTest, SimpleFrontEndDropsNullsAndRepeats)
{
    // Smaller than both the source and the maximum passed in, so the source has to be halved from
    // 512 to 256.
    caps.maxTextureSize = 256;
    FakeTexture a("a", 512, 512, kAtlasFormatRGBA32, false, 7);
    AtlasTexture* entries[] = {&a, nullptr, &a};
    FakeTexture atlas("atlas");
    RectT<float> rects[3];
    ASSERT_TRUE(PackTextureAtlasSimple(&atlas, 4096, 3, entries, rects, 0, true, true));
    // The device limit wins over the caller's maximum.
    EXPECT_EQ(atlas.GetDataWidth(), 256);
    EXPECT_TRUE(RectIs(rects[0], 0, 0, 1, 1));
    // The repeated entry gets the rect of its first occurrence instead of a second place in the
    // atlas.
    EXPECT_TRUE(rects[2] == rects[0]);
    // A null entry gets an all-zero rect at its own index, which keeps the rects parallel to the
    // entries.
    EXPECT_TRUE(RectIs(rects[1], 0, 0, 0, 0));
    ASSERT_EQ(services.blitModes.size(), 1u) << "a is copied once";

    // Upload: mip levels rebuilt for an uncompressed atlas, flags cleared, uploaded.
    EXPECT_EQ(atlas.rebuildCalls, 1);
    EXPECT_FALSE(atlas.isReadable);
    EXPECT_FALSE(atlas.isUnreloadable);
    ASSERT_EQ(atlas.awakeModes.size(), 1u);
    EXPECT_EQ(atlas.awakeModes[0], 0);

    // Only null entries: nothing to pack, still a success.
    AtlasTexture* nulls[] = {nullptr, nullptr};
    FakeTexture other("other");
    // rects still holds the values of the previous call, so the zero rect checked next proves that
    // null entries are written even when nothing is packed.
    EXPECT_TRUE(PackTextureAtlasSimple(&other, 4096, 2, nulls, rects, 0, false, false));
    EXPECT_TRUE(RectIs(rects[0], 0, 0, 0, 0));
    EXPECT_EQ(other.initCalls, 0);
}

TEST_F(TextureAtlasTest, UploadOfACompressedAtlasKeepsItsLevels)
{
    FakeTexture atlas("atlas", 64, 64, kAtlasFormatDXT5, true, 0);
    UploadTextureAtlas(&atlas, false);
    // For a compressed atlas the existing mip levels are kept, in contrast to the uncompressed one
    // in the previous test, which rebuilds them once.
    EXPECT_EQ(atlas.rebuildCalls, 0);
    EXPECT_TRUE(atlas.isReadable);
    ASSERT_EQ(atlas.awakeModes.size(), 1u);

    const int compressed[] = {10, 11, 12, 28, 36, 41, 59};
    // Many of these codes sit right next to a compressed one, such as 9 and 13 around 10 to 12, or
    // 27 before 28, so a range check that is off by one would fail here.
    const int plain[] = {1, 2, 4, 5, 9, 13, 27, 37, 40, 60};
    for (int f : compressed)
        EXPECT_TRUE(IsCompressedAtlasFormat(f)) << f;
    for (int f : plain)
        EXPECT_FALSE(IsCompressedAtlasFormat(f)) << f;
}
