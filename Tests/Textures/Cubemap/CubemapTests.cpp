// Cube textures: face size rules, the six-face upload (crunched faces
// unpacked first, the wrap forced to clamp), refusals of storage that is no
// cube, the mip rebuild, the seam fix-up through linear float faces, and the
// six source references they store, and stored cubes with random bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Textures/Cubemap/Cubemap.h"
#include "Runtime/Textures/Image/CubemapFilter.h"
#include "Runtime/Textures/Image/ImagePixelAccess.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/Texture2D/SharedTextureStorage.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Textures/Support/TextureTestSupport.h"
#include "Tools/CrunchPack/CrunchWriter.h"

namespace
{
// The current stored form of a cube holding crunched DXT5 faces.
struct CrunchedCubeLayout
{
    // The defaults describe a 16 x 16 cube whose five levels are 16, 8, 4, 2 and 1 texels wide.
    // The image size starts at 0 and the pixels empty, so a test must fill in both before storing
    // the layout.
    std::string name = "crunched";
    int width = 16, height = 16, imageSize = 0, format = kTexFormatDXT5Crunched, mipCount = 5;
    bool readable = true, readAllowed = true;
    int imageCount = 6, dimension = kTexDimCUBE;
    TextureSettings settings;
    int usage = 0, colorSpace = 0;
    std::vector<uint8_t> pixels;
    std::vector<PPtr<Texture2D> > sources = std::vector<PPtr<Texture2D> >(6);

    // The order of the calls is the order of the stored fields, so a field moved here changes the
    // bytes that the cube reads back.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(imageSize, "m_CompleteImageSize");
        transfer.Transfer(format, "m_TextureFormat");
        transfer.Transfer(mipCount, "m_MipCount");
        transfer.Transfer(readable, "m_IsReadable");
        transfer.Transfer(readAllowed, "m_ReadAllowed");
        // The two flags before this can leave the position between 4-byte boundaries; the image
        // count that follows must start on one.
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount");
        transfer.Transfer(dimension, "m_TextureDimension");
        transfer.Transfer(settings, "m_TextureSettings");
        transfer.Transfer(usage, "m_LightmapFormat");
        transfer.Transfer(colorSpace, "m_ColorSpace");
        // The length goes out ahead of the bytes and is taken from the vector at this moment, so
        // the pixels must be complete before the layout is stored.
        uint32_t size = static_cast<uint32_t>(pixels.size());
        transfer.TransferTypeless(size, "image data");
        transfer.TransferTypelessData(size, pixels.data());
        transfer.Transfer(sources, "m_SourceTextures");
    }
};

class CubemapTest : public TextureClassTest
{
protected:
    // Each face one colour: face f has red f x 40.
    Cubemap* MakeCube(int size, TextureFormat format, int options)
    {
        // EXPECT is used for the check below because a gtest ASSERT returns without a value, which
        // a function returning a pointer cannot do.
        Cubemap* cube = NewCubemap();
        EXPECT_TRUE(cube->InitTexture(size, size, format, options, 1));
        // In an 8-bit format the reds come out as 0, 40, 80, 120, 160 and 200, so a test can tell
        // from one texel which face it reads. SetPixel is given no level: only the base level gets
        // these colours.
        for (int face = 0; face < 6; ++face)
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    cube->SetPixel(face, x, y, ColorRGBAf(face * 40 / 255.0f, 0.5f, 0.25f, 1.0f));
        return cube;
    }
};
}  // namespace

TEST_F(CubemapTest, FacesArePowerOfTwoSquaresAndAlwaysSix)
{
    Cubemap* cube = NewCubemap();
    struct Case
    {
        int width, height;
        const char* message;
    };
    // Each size breaks one rule only. 128 and 64 are both powers of two but differ; 96 x 96 is
    // square, but 96 is 64 + 32. That is why exactly one message is expected for each.
    const Case cases[] = {{128, 64, "Cubemap faces must be square"}, {96, 96, "Texture has non-power of two size"}};
    for (const Case& c : cases)
    {
        // A capture made anew in each round holds the errors of that case alone.
        LogCapture log;
        EXPECT_FALSE(cube->InitTexture(c.width, c.height, kTexFormatARGB32, 0, 6));
        EXPECT_EQ(std::vector<std::string>{c.message}, log.Errors());
    }
    // The cube that has just refused two sizes must still accept a good one. It asks for one image
    // and gets six, whereas the refused calls asked for six.
    ASSERT_TRUE(cube->InitTexture(64, 64, kTexFormatARGB32, 0, 1));
    EXPECT_EQ(6, cube->GetImageCount());
    EXPECT_EQ(kTexDimCUBE, cube->GetDimension());
}

TEST_F(CubemapTest, TheUploadSendsSixFacesClampedAndAStorageOfFiveImagesStopsAtItsMessage)
{
    Cubemap* cube = MakeCube(8, kTexFormatARGB32, Texture2D::kMipmapMask);
    // Repeat is set on purpose, so that finding clamp after the upload proves that the upload
    // changed it.
    cube->GetSettings().m_WrapMode = kTexWrapRepeat;
    // Drops whatever was recorded while the cube was being made, so the count of one below belongs
    // to the upload.
    ClearCalls();
    cube->UploadTexture(true);
    const std::vector<std::string> uploads = Calls("UploadTextureCube");
    ASSERT_EQ(1u, uploads.size());
    // The levels 8, 4, 2 and 1 have 64 + 16 + 4 + 1 = 85 texels, at 4 bytes each 340 bytes a face.
    // The text searched for holds the face size, the width 8, the format, the 4 levels and the
    // flags, in that order.
    const int face = CalculateImageMipMapSize(8, 8, kTexFormatARGB32);
    EXPECT_NE(std::string::npos, uploads[0].find(" " + std::to_string(face) + " 8 5 4 3 ")) << uploads[0];
    EXPECT_EQ(kTexWrapClamp, cube->GetSettings().m_WrapMode);
    // A count of one means that nothing still holds a reference to the pixel storage once the
    // upload has returned.
    EXPECT_EQ(1, cube->GetSharedTextureData()->GetRefCount());

    // Stored data of five images (a file says so): nothing reaches the device.
    Cubemap* five = NewCubemap();
    // The qualified call goes past the cube's own InitTexture, which would make six images
    // whatever count it is given, and so leaves a cube with five.
    ASSERT_TRUE(five->Texture2D::InitTexture(8, 8, kTexFormatARGB32, 0, 5));
    LogCapture log;
    ClearCalls();
    five->UploadTexture(false);
    // The faces are square, so of the two conditions in the message it is the image count that
    // stops this upload.
    EXPECT_EQ(std::vector<std::string>{"GetGLWidth() != GetGLHeight() || GetImageCount() != 6"}, log.Errors());
    EXPECT_TRUE(Calls("UploadTextureCube").empty());
}

TEST_F(CubemapTest, CrunchedFacesUploadAsDXTWithASixthOfTheUnpackedSizePerFace)
{
    // A 16 x 16 RGBA face takes 1024 bytes, so i / 1024 is the face index and every byte of face
    // f, alpha included, is f x 40.
    std::vector<uint8_t> rgba(16 * 16 * 4 * 6);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>(i / 1024 * 40);
    std::vector<uint8_t> container;
    ASSERT_TRUE(WriteCrunchedTexture(rgba.data(), rgba.size(), 16, 16, 5, 6, true, container));
    // As a file stores a crunched cube: the crunched bytes over six images.
    container.resize((container.size() + 5) / 6 * 6, 0);
    CrunchedCubeLayout layout;
    // The padding above makes this division exact. A container of 1000 bytes, for example, grows
    // to 1002 and gives 167 per image, so six times the stored image size is again the whole pixel
    // length.
    layout.imageSize = static_cast<int>(container.size() / 6);
    layout.pixels = container;
    Cubemap* cube = NewCubemap();
    ASSERT_TRUE(ReadTolerantly(*cube, StoreLayout(layout, "Cubemap")));
    ASSERT_EQ(6, cube->GetImageCount());
    ClearCalls();
    cube->UploadTexture(true);
    const std::vector<std::string> uploads = Calls("UploadTextureCube");
    ASSERT_EQ(1u, uploads.size());
    // DXT5 takes 16 bytes per 4 x 4 block and at least one block per level: 256 + 64 + 16 + 16 +
    // 16 = 368 bytes a face, 2208 for the six. Sizes of the crunched bytes would not match these.
    const int face = CalculateImageMipMapSize(16, 16, kTexFormatDXT5);
    // Total, face size, size, DXT5, 5 levels, flags 2 (copied: the unpacked bytes go away).
    EXPECT_NE(std::string::npos, uploads[0].find(" " + std::to_string(6 * face) + " ")) << uploads[0];
    EXPECT_NE(std::string::npos, uploads[0].find(" " + std::to_string(face) + " 16 12 5 2 ")) << uploads[0];

    // The same length with every byte overwritten, header included. The cube still reads, because
    // reading does not unpack; the failure only shows when the upload asks for the unpacked faces.
    CrunchedCubeLayout broken = layout;
    std::fill(broken.pixels.begin(), broken.pixels.end(), 0x11);
    Cubemap* bad = NewCubemap();
    ASSERT_TRUE(ReadTolerantly(*bad, StoreLayout(broken, "Cubemap")));
    LogCapture log;
    ClearCalls();
    bad->UploadTexture(true);
    EXPECT_TRUE(Calls("UploadTextureCube").empty());
    // The order matters in this comparison: the failed look at the container is logged first, then
    // the unpacking that depended on it.
    EXPECT_EQ((std::vector<std::string>{"Failed getting crunch texture info.", "Decrunching failed."}), log.Errors());
}

TEST_F(CubemapTest, RebuildingMipsOfACompressedCubeIsRefused)
{
    Cubemap* cube = NewCubemap();
    ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatDXT1, Texture2D::kMipmapMask));
    LogCapture log;
    // The call returns nothing, so the logged message is the only sign of the refusal.
    cube->RebuildMipMap();
    EXPECT_EQ(std::vector<std::string>{"Rebuilding mipmaps of compressed textures is not supported"}, log.Errors());
    // An uncompressed cube rebuilds each face from its level 0.
    Cubemap* plain = MakeCube(4, kTexFormatARGB32, Texture2D::kMipmapMask);
    // MakeCube filled only level 0, so the colour checked in level 1 can only have come from this
    // rebuild.
    plain->RebuildMipMap();
    // Level 1 of a 4 x 4 face is 2 x 2, hence four texels. Face 3 has red 3 x 40 = 120 throughout,
    // and averaging equal texels keeps that value.
    std::vector<ColorRGBA32> level(4);
    ASSERT_TRUE(plain->GetPixels(0, 0, 2, 2, 1, level.data(), 3));
    EXPECT_EQ(120, level[0].r);
}

TEST_F(CubemapTest, SeamFixUpBlendsNeighbouringFacesInLinearSpace)
{
    for (TextureColorSpace space : {kTexColorSpaceLinear, kTexColorSpaceSRGB})
    {
        SCOPED_TRACE(space);
        // Float texels keep the blended value without rounding it to 8 bits, which is what allows
        // the tight tolerances below.
        Cubemap* cube = MakeCube(8, kTexFormatARGBFloat, Texture2D::kMipmapMask);
        // Set after the pixels are written, so both rounds start from the same stored numbers and
        // differ only in how the fix-up interprets them.
        cube->SetStoredColorSpaceNoDirtyNoApply(space);
        // With a width of 3 this texel lies out of reach: it is four texels from the left border
        // and three from the right one.
        const float before = cube->GetPixel(0, 4, 4).r;
        cube->FixupEdges(3);
        // Face 0's left edge touches face 4's right edge: both take the average
        // of 0 and 160 in linear space; the middle of the faces stays.
        auto toLinear = [&](float v) { return space == kTexColorSpaceSRGB ? GammaToLinearSpace(v) : v; };
        auto fromLinear = [&](float v) { return space == kTexColorSpaceSRGB ? LinearToGammaSpace(v) : v; };
        // For linear storage this is 0.627 / 2, about 0.314. For sRGB, 0.627 becomes about 0.35,
        // is halved and goes back to about 0.46, so averaging the stored values directly would
        // miss the expected result clearly.
        const float seam = fromLinear((toLinear(0.0f) + toLinear(160.0f / 255.0f)) * 0.5f);
        EXPECT_NEAR(seam, cube->GetPixel(0, 0, 4).r, 1e-4f);
        EXPECT_NEAR(seam, cube->GetPixel(4, 7, 4).r, 1e-4f);
        EXPECT_NEAR(before, cube->GetPixel(0, 4, 4).r, 1e-6f);
        // Alpha is 1 on both sides of the seam and must come out as 1 in either colour space.
        EXPECT_NEAR(1.0f, cube->GetPixel(0, 0, 4).a, 1e-6f);
    }
    // Width 0 or no mip maps: nothing changes.
    Cubemap* flat = MakeCube(4, kTexFormatARGB32, 0);
    // The cube has no mip maps, so a good width must still do nothing. In the next case the mip
    // maps are there and the width is 0.
    flat->FixupEdges(2);
    Cubemap* zero = MakeCube(4, kTexFormatARGB32, Texture2D::kMipmapMask);
    zero->FixupEdges(0);
    // The texel lies on face 0's left edge, beside face 4 with red 160. Any blending would lift it
    // above 0.
    EXPECT_EQ(0.0f, flat->GetPixel(0, 0, 1).r);
    EXPECT_EQ(0.0f, zero->GetPixel(0, 0, 1).r);
    // A compressed cube has no pixels to draw into.
    Cubemap* compressed = NewCubemap();
    ASSERT_TRUE(compressed->InitTexture(8, 8, kTexFormatDXT1, Texture2D::kMipmapMask));
    LogCapture log;
    compressed->FixupEdges(1);
    EXPECT_FALSE(log.Errors().empty());
    // Only the first message is compared, so the test leaves open how many are logged.
    EXPECT_EQ("Can't draw into cubemap", log.Errors()[0]);
}

namespace
{
// The seam fix-up spelled out on whole float faces: every texel of every level
// read, made linear, repaired with FixupCubeEdges and written back.
float ReferenceCurve(float v, TextureColorSpace space, bool toLinear)
{
    // Converts one channel to linear or back. Values in linear storage pass through both ways
    // unchanged.
    if (space == kTexColorSpaceSRGB)
        return toLinear ? GammaToLinearSpace(v) : LinearToGammaSpace(v);
    if (space != kTexColorSpaceSRGBXenon)
        return v;
    // Straight segments that meet at 0.25, 0.375 and 0.75, with the results 0.0625, 0.125 and 0.5.
    // Negative input becomes 0, and from 1 upwards a power takes over, which float formats can
    // reach.
    if (toLinear)
        return v < 0.0f ? 0.0f : v < 0.25f ? v * 0.25f : v < 0.375f ? (v - 0.25f) * 0.5f + 0.0625f : v < 0.75f ? (v - 0.375f) + 0.125f
               : v < 1.0f                                                                    ? (v - 0.75f) * 2.0f + 0.5f
                                                                                             : std::pow(v, 2.2f);
    // The inverse, segment by segment, with its breaks at the results of the other direction. For
    // example 0.5 goes to 0.25 above, and here 0.25 - 0.125 + 0.375 gives 0.5 again.
    return v < 0.0f ? 0.0f : v < 0.0625f ? v * 4.0f : v < 0.125f ? (v - 0.0625f) * 2.0f + 0.25f : v < 0.5f ? (v - 0.125f) + 0.375f
           : v < 1.0f                                                                            ? (v - 0.5f) * 0.5f + 0.75f
                                                                                                 : std::pow(v, 0.45454547f);
}

void ReferenceFixupEdges(Cubemap& cube, int fixUpWidth)
{
    // A cube of one texel has no mip maps, and is left alone.
    if (!cube.HasMipMap())
        return;
    const TextureColorSpace space = cube.GetStoredColorSpace();
    for (int level = 0; level < cube.CountMipmaps(); ++level)
    {
        const int size = MipExtent(cube.GetDataWidth(), level);
        // All six faces of a level are loaded before any is repaired, because the repair mixes
        // texels across faces. Writing back also waits until the repair is done, so no face is
        // read half changed.
        CImageSurface faces[6];
        ImageReference images[6];
        for (int face = 0; face < 6; ++face)
        {
            // A failed ASSERT leaves only this helper, not the test that called it. The image
            // reference is kept, since the write-back below goes through it.
            ASSERT_TRUE(cube.GetWriteImageReference(&images[face], face, level));
            faces[face].Init(size, size, 4);
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                {
                    ColorRGBAf color =
                        GetImagePixel<ColorRGBAf>(images[face].GetImageData(), size, size, images[face].GetFormat(), kTexWrapClamp, x, y);
                    // The curve applies to the three colour channels; alpha is copied as it is,
                    // here and on the way back.
                    for (int c = 0; c < 4; ++c)
                        faces[face].GetSurfaceTexelPtr(x, y)[c] = c < 3 ? ReferenceCurve(color[c], space, true) : color[c];
                }
        }
        FixupCubeEdges(faces, kFixupPullSmooth, fixUpWidth);
        for (int face = 0; face < 6; ++face)
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                {
                    const float* texel = faces[face].GetSurfaceTexelPtr(x, y);
                    const ColorRGBAf color(ReferenceCurve(texel[0], space, false), ReferenceCurve(texel[1], space, false),
                                           ReferenceCurve(texel[2], space, false), texel[3]);
                    // Writing converts to the cube's own format, so even a texel the repair left
                    // alone has gone to linear and back and been rounded. The fix-up under test
                    // must match those bytes too.
                    SetImagePixel(images[face], x, y, kTexWrapClamp, color);
                }
    }
}
}  // namespace

TEST_F(CubemapTest, SeamFixUpWritesWhatTheRepairOfWholeFloatFacesWould)
{
    // Random bytes in every level; the fix-up reads and writes only the texels
    // near the borders, converting the others both ways through tables or not
    // at all, and must end with the same bytes everywhere.
    struct Case
    {
        TextureFormat format;
        int size;
        int width;
    };
    // The widths include 100, far wider than the face, and the negative -2. Sizes 1, 2 and 4 cover
    // a cube without mip maps and faces so small that their borders meet. The remaining rows vary
    // the channel order, the bit depth and the number of channels.
    const Case cases[] = {
        {kTexFormatARGB32, 32, 1},  {kTexFormatARGB32, 32, 3},  {kTexFormatARGB32, 32, 100}, {kTexFormatARGB32, 32, -2},
        {kTexFormatARGB32, 1, 2},   {kTexFormatARGB32, 2, 1},   {kTexFormatARGB32, 4, 2},    {kTexFormatRGBA32, 16, 3},
        {kTexFormatBGRA32, 16, 5},  {kTexFormatRGB24, 16, 2},   {kTexFormatBGR24, 16, 8},    {kTexFormatAlpha8, 16, 3},
        {kTexFormatRGB565, 16, 3},  {kTexFormatARGB4444, 16, 2}, {kTexFormatRHalf, 16, 3},   {kTexFormatARGBFloat, 8, 3},
    };
    for (const Case& test : cases)
        for (TextureColorSpace space : {kTexColorSpaceLinear, kTexColorSpaceSRGB, kTexColorSpaceSRGBXenon})
        {
            SCOPED_TRACE(testing::Message() << "format " << test.format << ", size " << test.size << ", width " << test.width << ", space " << space);
            Cubemap* cubes[2];
            for (Cubemap*& cube : cubes)
            {
                cube = NewCubemap();
                ASSERT_TRUE(cube->InitTexture(test.size, test.size, test.format, Texture2D::kMipmapMask, 1));
                cube->SetStoredColorSpaceNoDirtyNoApply(space);
                // The generator is made anew for each cube from format and size alone, so both
                // cubes start with identical bytes; sharing one between them would make the
                // comparison meaningless.
                std::mt19937 random(test.format * 7 + test.size);
                for (int face = 0; face < 6; ++face)
                {
                    // For the two float formats the top byte of each value is masked with 0x3f
                    // below. That clears the sign and the highest exponent bit, so values lie from
                    // 0 up to just under 2 and also reach the part of the curves above 1.
                    uint8_t* bytes = cube->GetRawImageData(face);
                    for (int i = 0; i < cube->GetStorageImageSize(); ++i)
                        bytes[i] = static_cast<uint8_t>(random());
                    // Float texels stay finite.
                    if (test.format == kTexFormatARGBFloat || test.format == kTexFormatRHalf)
                        for (int i = 0; i < cube->GetStorageImageSize(); i += test.format == kTexFormatRHalf ? 2 : 4)
                            bytes[i + (test.format == kTexFormatRHalf ? 1 : 3)] &= 0x3f;
                }
            }
            cubes[0]->FixupEdges(test.width);
            ReferenceFixupEdges(*cubes[1], test.width);
            // The bytes are compared exactly, with no tolerance, over the whole storage of each
            // face.
            for (int face = 0; face < 6; ++face)
                EXPECT_TRUE(std::equal(cubes[0]->GetRawImageData(face), cubes[0]->GetRawImageData(face) + cubes[0]->GetStorageImageSize(),
                                       cubes[1]->GetRawImageData(face)))
                    << "face " << face;
        }
}

TEST_F(CubemapTest, ANewCubeStoresSixNullSourcesAndReadsThemBack)
{
    Cubemap* cube = MakeCube(4, kTexFormatARGB32, 0);
    const StoredObject stored = StoreObject(*cube);
    TypeTreeIterator last;
    // Walks the direct children of the root; when the loop ends, the iterator holds the last one,
    // which shows that the sources are stored after all other fields.
    for (TypeTreeIterator child = stored.tree.Root().Children(); !child.IsNull(); child = child.Next())
        last = child;
    EXPECT_STREQ("m_SourceTextures", last.Name());
    EXPECT_STREQ("vector", last.Type());
    EXPECT_STREQ("Cubemap", stored.tree.Root().Type());
    // The number stands for no texture made here: the test follows the reference's instance ID
    // through storing and reading, not an object.
    cube->SetSourceTexture(2, PPtr<Texture2D>(1234));
    const StoredObject withSource = StoreObject(*cube);
    Cubemap* read = NewCubemap();
    ASSERT_TRUE(ReadTolerantly(*read, withSource));
    EXPECT_EQ(1234, read->GetSourceTexture(2).GetInstanceID());
    EXPECT_EQ(0, read->GetSourceTexture(0).GetInstanceID());
    EXPECT_EQ(6, read->GetImageCount());
    // Valid indices run from 0 to 5; an index beyond them must give a null reference.
    EXPECT_EQ(0, read->GetSourceTexture(9).GetInstanceID());
}

// Stored cubes with bytes changed at random, through both readers: what is
// read is consistent (its faces' pixels can be asked for) and nothing is read
// past the bytes.
TEST_F(CubemapTest, RandomBytesAreNeverReadPast)
{
    Cubemap* cube = MakeCube(4, kTexFormatARGB32, Texture2D::kMipmapMask);
    cube->SetSourceTexture(1, PPtr<Texture2D>(77));
    StoredObject stored = StoreObject(*cube);
    // Each round starts again from this copy, so damage does not pile up and a round has at most
    // four changed bytes.
    const std::vector<uint8_t> good = stored.bytes;
    LogCapture quiet;
    // One object takes all the reads, so each round also reads over whatever the previous,
    // possibly damaged, round left in it.
    Cubemap* read = NewCubemap();
    // A fixed seed makes every run go through the same damage, so a failure can be repeated.
    std::mt19937 random(89);
    for (int round = 0; round < 2000; ++round)
    {
        stored.bytes = good;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i)
            stored.bytes[random() % stored.bytes.size()] = static_cast<uint8_t>(random());
        // Even rounds give the reader the bytes alone, odd ones the type tree as well. The results
        // are ignored, because refusing damaged data is allowed.
        if (round % 2 == 0)
            ReadStreamed(*read, stored.bytes);
        else
            ReadTolerantly(*read, stored);
        // The loop trusts the count that the cube itself reports after reading, which need not be
        // six here. Texel 3, 3 is the last one of an undamaged 4 x 4 face.
        for (int face = 0; face < read->GetImageCount(); ++face)
            read->GetPixel(face, 3, 3);
        read->GetSourceTexture(5);
    }
}
