// vezod-crunch-pack as its users run it: a PNG of faces stacked top to bottom
// becomes crunched data that the texture code unpacks, face by face with the
// rows bottom first; bad command lines and pictures exit with their codes and
// write nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Textures/Image/CrunchDecompression.h"
#include "Runtime/Textures/Image/DXTDecompression.h"
#include "Tests/Textures/Support/ImageFileFixtures.h"

namespace
{
// Solid 4-row bands (colours exact in 5-6-5): each 8 x 8 face is its top band
// over its bottom band.
const uint8_t kBands[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

std::string StackedFaces(int faces)
{
    imagefixtures::PngSpec spec;
    spec.width = 8;
    spec.height = 8 * faces;
    spec.colorType = 2;
    for (int row = 0; row < spec.height; ++row)
        for (int x = 0; x < spec.width; ++x)
            for (int c = 0; c < 3; ++c)
                spec.samples.push_back(kBands[(row / 4) % 4][c]);
    const std::string path = imagefixtures::ScratchFolder() + "/stacked-" + std::to_string(faces) + ".png";
    EXPECT_TRUE(imagefixtures::WriteFile(path, imagefixtures::WritePng(spec)));
    return path;
}

int Pack(const std::string& arguments, std::string* output = nullptr)
{
    return imagefixtures::RunCommand("'" + std::string(VEZOD_CRUNCH_PACK) + "' " + arguments, output);
}

uint32_t Rgba(const uint8_t* rgb)
{
    return rgb[0] | rgb[1] << 8 | rgb[2] << 16 | 0xFFu << 24;
}
}  // namespace

TEST(CrunchPack, StackedFacesUnpackInOrderWithTheirRowsBottomFirst)
{
    const std::string out = imagefixtures::ScratchFolder() + "/two-faces.crn";
    std::string printed;
    ASSERT_EQ(0, Pack("--faces 2 '" + StackedFaces(2) + "' '" + out + "'", &printed)) << printed;
    EXPECT_NE(printed.find("8 x 8, 4 levels, 2 faces, DXT1"), std::string::npos) << printed;

    const std::vector<uint8_t> data = imagefixtures::ReadFile(out);
    uint32_t size = static_cast<uint32_t>(data.size());
    TextureFormat format = kTexFormatDXT1Crunched;
    uint8_t* unpacked = DecompressCrunch(data.data(), size, format, 4, 8, 8, 2);
    ASSERT_NE(nullptr, unpacked);
    EXPECT_EQ(kTexFormatDXT1, format);
    const uint32_t faceBytes = size / 2;
    // Face 0 is the top of the file: red over green, so its row 0 is green.
    for (int face = 0; face < 2; ++face)
    {
        std::vector<uint32_t> pixels(64);
        ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatDXT1, 8, 8, unpacked + face * faceBytes, 8, 8, pixels.data()));
        EXPECT_EQ(Rgba(kBands[face * 2 + 1]), pixels[0]) << face;
        EXPECT_EQ(Rgba(kBands[face * 2]), pixels[7 * 8 + 7]) << face;
    }
    VEZOD_FREE(kMemTempAlloc, unpacked);

    // DXT5 with a shorter chain names its format and its level count.
    ASSERT_EQ(0, Pack("--dxt5 --levels 2 '" + StackedFaces(1) + "' '" + out + "'", &printed)) << printed;
    EXPECT_NE(printed.find("8 x 8, 2 levels, 1 faces, DXT5"), std::string::npos) << printed;
}

TEST(CrunchPack, BadCommandLinesAndPicturesExitWithTheirCodesAndWriteNothing)
{
    const std::string folder = imagefixtures::ScratchFolder();
    const std::string text = folder + "/not-a-picture.png";
    ASSERT_TRUE(imagefixtures::WriteFile(text, std::vector<uint8_t>{'n', 'o', 'p', 'e'}));
    const std::string png = StackedFaces(1);
    struct Case
    {
        std::string arguments;
        int code;
    };
    const std::string out = folder + "/refused.crn";
    const Case cases[] = {
        {"", 2},
        {"'" + png + "'", 2},
        {"--faces 0 '" + png + "' '" + out + "'", 2},
        {"'" + folder + "/missing.png' '" + out + "'", 1},
        {"'" + text + "' '" + out + "'", 1},
        {"--faces 3 '" + png + "' '" + out + "'", 1},    // 8 rows are no 3 faces
        {"--levels 9 '" + png + "' '" + out + "'", 1},   // 8 x 8 has 4 levels
        {"'" + png + "' '" + folder + "/no-such-folder/out.crn'", 1},
    };
    for (const Case& c : cases)
    {
        std::string printed;
        EXPECT_EQ(c.code, Pack(c.arguments, &printed)) << c.arguments << "\n" << printed;
        struct stat info;
        EXPECT_NE(0, stat(out.c_str(), &info)) << c.arguments;
    }
}
