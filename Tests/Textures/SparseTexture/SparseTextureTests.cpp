// Sparse textures over the recording device (llvmpipe offers no sparse
// textures, so the GL devices answer the unsupported path, checked at the
// end): initialisation with its mip-count rules and refusals, a device that
// gives no tile size, tile sizes per level, the tile checks, raw and colour
// uploads with conversion and eviction, and the stored form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/SparseTexture/SparseTexture.h"
#include "Tests/Textures/Support/TextureTestSupport.h"

namespace
{
// Fixture for the tests below, which drive real SparseTexture objects and read back the device
// calls they cause as text lines. Each test starts from caps that allow everything and breaks only
// what it is about.
class SparseTextureTest : public TextureClassTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, so the caps and the tile size written after it are the ones
        // the tests see.
        TextureClassTest::SetUp();
        gGraphicsCaps.hasSparseTextures = 1;
        for (bool& supported : gGraphicsCaps.supportsTextureFormat)
            supported = true;
        // With tiles of 128, a 4096 wide texture has 32 tile columns. Tests that need other tiles
        // change this before InitTexture.
        Device().sparseTileSize = 128;
    }

    SparseTexture* NewSparse()
    {
        SparseTexture* texture = static_cast<SparseTexture*>(Object::Produce(kSparseTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->SetName("Sparse");
        // The instance ID is kept rather than the pointer, so the entry does not dangle when a
        // test destroys the texture itself, as the last test does.
        m_Made.push_back(texture->GetInstanceID());
        return texture;
    }
};
}  // namespace

TEST_F(SparseTextureTest, InitialisationClampsTheMipCountAndRefusesWhatTheDeviceCannotHold)
{
    struct MipCase
    {
        int requested, levels;
    };
    // The longer side, 4096, halves 12 times to reach 1, so the full chain has 13 levels. A
    // request of -1 asks for that chain, 20 is cut down to it, 0 and -5 are raised to one level,
    // and 4 fits and is kept.
    for (const MipCase c : {MipCase{-1, 13}, MipCase{0, 1}, MipCase{-5, 1}, MipCase{20, 13}, MipCase{4, 4}})
    {
        SCOPED_TRACE(c.requested);
        SparseTexture* texture = NewSparse();
        // Cleared after the texture is made, so that entry 0 below belongs to this InitTexture.
        ClearCalls();
        ASSERT_TRUE(texture->InitTexture(4096, 1024, kTexFormatARGB32, c.requested, true));
        EXPECT_EQ(c.levels, texture->CountMipmaps());
        EXPECT_EQ(128, texture->GetTileWidth());
        EXPECT_EQ(Format("CreateSparseTexture %u 4096 1024 5 %d 0", texture->GetTextureID().m_ID, c.levels), Calls("CreateSparseTexture").at(0));
        EXPECT_EQ(texture, Texture::FindTextureByID(texture->GetTextureID()));
    }
    // Level 12 of 4096 x 1024 is 1 x 1 whatever the tile size.
    SparseTexture* texture = NewSparse();
    // The last argument decides the colour space: false must be stored as sRGB.
    ASSERT_TRUE(texture->InitTexture(4096, 1024, kTexFormatARGB32, -1, false));
    EXPECT_EQ(kTexColorSpaceSRGB, texture->GetStoredColorSpace());
    int width = 0, height = 0;
    texture->GetUploadTileSize(12, width, height);
    EXPECT_EQ(1, width);
    EXPECT_EQ(1, height);
    // Level 3 is 512 x 128, so its height is exactly one tile and the full 128 x 128 comes back.
    texture->GetUploadTileSize(3, width, height);
    EXPECT_EQ(128, width);
    EXPECT_EQ(128, height);

    // One way for InitTexture to fail. The caps member is a plain function pointer, which the
    // captureless lambdas below convert to, and null means the fixture's caps stay as they are.
    struct Refusal
    {
        int width, height;
        TextureFormat format;
        void (*caps)();
        const char* message;
    };
    // Each row spoils a single thing, so the message shows which check answered. Set-up marks
    // every format as supported, which is why the DXT5 row must clear its own flag to reach the
    // last message.
    const Refusal refusals[] = {
        {64, 64, static_cast<TextureFormat>(25), nullptr, "Invalid texture format for SparseTexture"},
        {64, 64, kTexFormatARGB32, [] { gGraphicsCaps.hasSparseTextures = 0; }, "Sparse textures are not supported"},
        {16385, 64, kTexFormatARGB32, nullptr, "SparseTexture has out of range width / height"},
        {64, 0, kTexFormatARGB32, nullptr, "SparseTexture has out of range width / height"},
        {64, 64, kTexFormatDXT5, [] { gGraphicsCaps.supportsTextureFormat[kTexFormatDXT5] = false; },
         "SparseTexture format is not supported on this platform"},
    };
    for (const Refusal& r : refusals)
    {
        SCOPED_TRACE(r.message);
        // The caps are global and a row may edit them, so they are copied here and put back at the
        // end of the pass. Only EXPECT checks stand in between, because a failing ASSERT would
        // return before the restore.
        const GraphicsCaps saved = gGraphicsCaps;
        if (r.caps)
            r.caps();
        SparseTexture* refused = NewSparse();
        ClearCalls();
        LogCapture log;
        EXPECT_FALSE(refused->InitTexture(r.width, r.height, r.format, 1, true));
        EXPECT_EQ(std::vector<std::string>{r.message}, log.Errors());
        EXPECT_FALSE(refused->IsCreated());
        // A refusal has to come before the device is asked for anything.
        EXPECT_TRUE(Calls("CreateSparseTexture").empty());
        gGraphicsCaps = saved;
    }

    // A device that answers a tile size below 1 fails the texture instead of
    // leaving tile counts that divide by it.
    Device().sparseTileSize = -1;
    SparseTexture* noTiles = NewSparse();
    ClearCalls();
    LogCapture log;
    EXPECT_FALSE(noTiles->InitTexture(256, 256, kTexFormatARGB32, 1, true));
    EXPECT_EQ(1u, log.Errors().size());
    EXPECT_FALSE(noTiles->IsCreated());
    // Here the device texture had already been made when the tile size turned out unusable, so
    // InitTexture itself must delete it again.
    EXPECT_EQ(1u, Calls("DeleteTexture").size());
    // The tile check on the failed texture must answer false, even for tile 0, 0 of level 0.
    EXPECT_FALSE(noTiles->TileUploadErrorCheck(0, 0, 0));
}

TEST_F(SparseTextureTest, TilesAreCheckedAgainstLevelZerosTileCountsAndUploadedOrEvicted)
{
    SparseTexture* texture = NewSparse();
    {
        LogCapture log;
        texture->UploadTile(0, 0, 0, nullptr, 0);
        EXPECT_EQ(std::vector<std::string>{"Uploading sparse texture tile before the texture is initialized!"}, log.Errors());
    }
    // Gives 4096 / 128 = 32 columns (0 to 31), 8 rows (0 to 7) and 13 levels (0 to 12). The cases
    // below sit on both sides of these limits.
    ASSERT_TRUE(texture->InitTexture(4096, 1000, kTexFormatARGB32, -1, true));
    const uint32_t id = texture->GetTextureID().m_ID;
    struct TileCase
    {
        int x, y, level;
        const char* error;   // null: accepted
    };
    const TileCase cases[] = {
        {31, 7, 0, nullptr},   // 1000 / 128 rounds up to 8 rows of tiles
        {31, 7, 12, nullptr},  // level 0's counts bound every level
        {32, 0, 0, "Invalid tile X index for sparse texture tile upload"},
        {-1, 0, 0, "Invalid tile X index for sparse texture tile upload"},
        {0, 8, 0, "Invalid tile Y index for sparse texture tile upload"},
        {0, 0, 13, "Invalid mip level for sparse texture tile upload"},
        {0, 0, -1, "Invalid mip level for sparse texture tile upload"},
    };
    for (const TileCase& c : cases)
    {
        SCOPED_TRACE(Format("%d %d %d", c.x, c.y, c.level));
        LogCapture log;
        EXPECT_EQ(c.error == nullptr, texture->TileUploadErrorCheck(c.x, c.y, c.level));
        // An accepted tile must also log nothing, hence the empty list.
        EXPECT_EQ(c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{}, log.Errors());
    }

    // One full ARGB32 tile: 128 * 128 * 4 = 65536 bytes, in rows of 128 * 4 = 512. Both numbers
    // are looked for in the recorded upload.
    std::vector<uint8_t> tile(128 * 128 * 4, 7);
    ClearCalls();
    texture->UploadTile(1, 2, 0, tile.data(), static_cast<int>(tile.size()));
    // A short buffer is refused; null evicts without a size check.
    {
        LogCapture log;
        texture->UploadTile(1, 2, 0, tile.data(), static_cast<int>(tile.size()) - 1);
        EXPECT_EQ(std::vector<std::string>{"Not enough data passed for sparse texture tile upload"}, log.Errors());
    }
    // The size passed with null is deliberately odd: the device must be told 0, not 12345.
    texture->UploadTile(1, 2, 0, nullptr, 12345);
    // Level 11: a 2 x 1 tile, 8 bytes in rows of 8.
    texture->UploadTile(0, 0, 11, tile.data(), 8);
    const std::vector<std::string> uploads = Calls("UploadSparseTextureTile");
    // Four uploads were tried, and the short one must not have reached the device. Entry 1 is
    // therefore the eviction and entry 2 the level 11 tile.
    ASSERT_EQ(3u, uploads.size());
    EXPECT_EQ(0u, uploads[0].find(Format("UploadSparseTextureTile %u 1 2 0 ", id)));
    EXPECT_NE(std::string::npos, uploads[0].find(" 65536 512"));
    EXPECT_NE(std::string::npos, uploads[1].find(" 0 512"));
    // At level 11 the width is 4096 >> 11 = 2, and 1000 >> 11 = 0 is raised to 1, so the tile
    // takes 2 * 1 * 4 = 8 bytes.
    EXPECT_NE(std::string::npos, uploads[2].find(" 8 8"));

    // Unsupported devices: tile calls fail silently.
    gGraphicsCaps.hasSparseTextures = 0;
    // The texture was initialised while support was on, so this shows that an upload looks at the
    // caps at the time of the call.
    LogCapture log;
    ClearCalls();
    texture->UploadTile(0, 0, 0, tile.data(), static_cast<int>(tile.size()));
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_TRUE(Calls("UploadSparseTextureTile").empty());
}

TEST_F(SparseTextureTest, ColourTilesAreConvertedToTheTexturesFormat)
{
    // Tiles of 2 x 2 keep the data small: four colours fill one tile, and a 4 x 4 texture has
    // tiles 0 and 1 each way.
    Device().sparseTileSize = 2;
    SparseTexture* rgb = NewSparse();
    ASSERT_TRUE(rgb->InitTexture(4, 4, kTexFormatRGB24, 1, true));
    const std::vector<ColorRGBA32> colors = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(5, 6, 7, 8), ColorRGBA32(9, 10, 11, 12), ColorRGBA32(13, 14, 15, 16)};
    ClearCalls();
    // The last argument counts colours, not bytes: 4 is accepted here, and 3 is refused further
    // down.
    rgb->UploadTileColor32(1, 1, 0, colors.data(), 4);
    // The same bytes uploaded raw: the conversion dropped alpha.
    SparseTexture* raw = NewSparse();
    ASSERT_TRUE(raw->InitTexture(4, 4, kTexFormatRGB24, 1, true));
    const uint8_t bytes[] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15};
    raw->UploadTile(1, 1, 0, bytes, 12);
    std::vector<std::string> uploads = Calls("UploadSparseTextureTile");
    ASSERT_EQ(2u, uploads.size());
    // The two textures have different IDs, so the lines are compared only from the tile position
    // onwards.
    const auto tail = [](const std::string& line) { return line.substr(line.find(" 1 1 0 ")); };
    EXPECT_EQ(tail(uploads[1]), tail(uploads[0]));
    // RGB24 takes 3 bytes a pixel, so the tile is 2 * 2 * 3 = 12 bytes in rows of 6.
    EXPECT_NE(std::string::npos, uploads[0].find(" 12 6"));

    LogCapture log;
    rgb->UploadTileColor32(0, 0, 0, colors.data(), 3);
    SparseTexture* compressed = NewSparse();
    ASSERT_TRUE(compressed->InitTexture(16, 16, kTexFormatDXT5, 1, true));
    compressed->UploadTileColor32(0, 0, 0, colors.data(), 4);
    // One capture spans both refused uploads, so this checks their order too, and that nothing
    // else was logged.
    EXPECT_EQ((std::vector<std::string>{"Not enough data passed for sparse texture tile upload", "Can't upload color data into a compressed sparse texture"}),
              log.Errors());
    ClearCalls();
    // Null colours evict the tile just as null bytes do in UploadTile, so a count of 0 is not
    // reported as too little data. The row size of 6 is still passed on.
    rgb->UploadTileColor32(0, 0, 0, nullptr, 0);
    uploads = Calls("UploadSparseTextureTile");
    ASSERT_EQ(1u, uploads.size());
    EXPECT_NE(std::string::npos, uploads[0].find(" 0 6"));
}

TEST_F(SparseTextureTest, ALoadedTextureKeepsItsDescriptionButHasNoDeviceTextureUntilInitialised)
{
    SparseTexture* texture = NewSparse();
    ASSERT_TRUE(texture->InitTexture(512, 256, kTexFormatRGBA32, 3, false));
    const std::vector<uint8_t> bytes = texturestore::Write(*texture, false);
    SparseTexture* loaded = NewSparse();
    // The target has only been reset, never initialised, so the values checked below must come
    // from the stored bytes.
    ASSERT_TRUE(texturestore::ReadStreamed(*loaded, bytes, false));
    EXPECT_EQ(512, loaded->GetDataWidth());
    EXPECT_EQ(256, loaded->GetDataHeight());
    EXPECT_EQ(3, loaded->CountMipmaps());
    EXPECT_EQ(kTexFormatRGBA32, loaded->GetFormat());
    EXPECT_EQ(kTexColorSpaceSRGB, loaded->GetStoredColorSpace());
    EXPECT_FALSE(loaded->IsCreated());
    LogCapture log;
    loaded->UploadTile(0, 0, 0, nullptr, 0);
    EXPECT_EQ(std::vector<std::string>{"Uploading sparse texture tile before the texture is initialized!"}, log.Errors());

    // Unloading and destruction delete the device texture once.
    ClearCalls();
    // Both steps run under one cleared call list, so the single DeleteTexture expected at the end
    // shows that destruction does not delete again what unloading released.
    texture->UnloadFromGfxDevice(false);
    EXPECT_FALSE(texture->IsCreated());
    DestroySingleObject(texture);
    EXPECT_EQ(1u, Calls("DeleteTexture").size());
}
