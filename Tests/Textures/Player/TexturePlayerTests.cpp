// The texture bindings in the real player: a game's start-up script run in
// batch mode sets pixels, applies, encodes to PNG and loads the file again;
// the file it prints is decoded here by libpng itself and checked by pngcheck.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Platform/Player/PlayerProcessSupport.h"
#include "Tests/Textures/Support/ImageFileFixtures.h"

namespace
{
// Texel (x, y) of TextureRoundTrip.cs, bytes R, G, B, A.
std::vector<uint8_t> PatternTexel(int x, int y)
{
    return {static_cast<uint8_t>(50 * x + 5), static_cast<uint8_t>(100 * y + 10), static_cast<uint8_t>(20 * x * y),
            static_cast<uint8_t>(x == 4 && y == 2 ? 64 : 255)};
}

// The rest of the first output line that starts with the prefix.
std::string LineAfter(const std::string& output, const std::string& prefix)
{
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        if (line.compare(0, prefix.size(), prefix) == 0)
            return line.substr(prefix.size());
    return std::string();
}

std::vector<uint8_t> FromHex(const std::string& text)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The player's output after a batch-mode run of the demo's data with the
// script assembly; empty (with the failure) when it did not start or end well.
std::string RunGame(const char* name, const char* scripts)
{
    PlayerBundle bundle(name);
    const std::string data = bundle.Path() + "/Contents/Resources/Data";
    bundle.AddDemoData(data);
    bundle.UseScriptAssembly(data, scripts);
    PlayerProcess player(bundle, {"-batchmode"});
    if (!player.Started() || !player.WaitForExit(kPlayerRunTimeout))
    {
        ADD_FAILURE() << "the player did not run to its end\n" << player.Output();
        return std::string();
    }
    const std::string output = player.Output();
    EXPECT_EQ(0, player.TermSignal()) << output;
    EXPECT_EQ(0, player.ExitCode()) << output;
    return output;
}
}  // namespace

TEST(TexturePlayer, AScriptsPixelsGoThroughPngAndBackInThePlayer)
{
    const std::string output = RunGame("TextureRoundTrip", VEZOD_TEXTURE_ROUND_TRIP_SCRIPTS);
    ASSERT_FALSE(output.empty());

    // The file: a valid PNG of colour type 6 (the picture has alpha), whose
    // first row is the texture's top row.
    const std::vector<uint8_t> png = FromHex(LineAfter(output, "TextureRoundTrip: png "));
    ASSERT_GT(png.size(), 8u) << output;
    int width = 0, height = 0, colorType = 0, bitDepth = 0;
    ASSERT_TRUE(imagefixtures::ReadPngHeader(png, width, height, colorType, bitDepth));
    EXPECT_EQ(6, colorType);
    EXPECT_EQ(8, bitDepth);
    const std::string path = imagefixtures::ScratchFolder() + "/player-round-trip.png";
    ASSERT_TRUE(imagefixtures::WriteFile(path, png));
    std::string pngcheck;
    EXPECT_EQ(0, imagefixtures::RunCommand(std::string(VEZOD_PNGCHECK) + " '" + path + "'", &pngcheck)) << pngcheck;
    const std::vector<uint8_t> rgba = imagefixtures::DecodePngRGBA(png, width, height);
    ASSERT_EQ(5, width);
    ASSERT_EQ(3, height);
    ASSERT_EQ(5u * 3u * 4u, rgba.size());
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(PatternTexel(x, 2 - row), std::vector<uint8_t>(rgba.begin() + (row * 5 + x) * 4, rgba.begin() + (row * 5 + x) * 4 + 4))
                << x << "," << row;

    // Loaded again: ARGB 32 of the file's size, every texel as the script set it.
    std::string expected = "True 5x3 ARGB32";
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
        {
            const std::vector<uint8_t> texel = PatternTexel(x, y);
            expected += " " + std::to_string(texel[0]) + "/" + std::to_string(texel[1]) + "/" + std::to_string(texel[2]) + "/" + std::to_string(texel[3]);
        }
    EXPECT_EQ(expected, LineAfter(output, "TextureRoundTrip: loaded ")) << output;
}

// Render textures driven by a script in the real player, in batch mode on the
// GL device: what the script prints, and the refusals the engine logs.
TEST(TexturePlayer, AScriptMakesReadsAndReleasesRenderTexturesInThePlayer)
{
    const std::string output = RunGame("RenderTextureScript", VEZOD_RENDER_TEXTURE_SCRIPTS);
    ASSERT_FALSE(output.empty());
    const char* const prefix = "RenderTextureScript: ";
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"enabled ", "True"},
        {"made ", "16x8 depth 24 created False"},
        {"create ", "True created True"},
        // Both setters refused: the size is that of the surfaces, 3 samples never valid.
        {"after setters ", "16x8 aa 1"},
        // 8 depth bits give a 16-bit buffer.
        {"temporary ", "32x16 depth 16 created True"},
        {"read made ", "16x8 128 pixels active True"},
        {"read temporary ", "32x16 512 pixels active True"},
        {"back buffer active ", "True"},
        {"depth bits ", "24 0 power of two True False"},
        {"switched off enabled ", "False created False"},
        {"released and resized ", "8 create True"},
    };
    for (const auto& line : expected)
        EXPECT_EQ(line.second, LineAfter(output, prefix + line.first)) << output;
    for (const char* message : {"Setting width of already created render texture is not supported!", "Invalid antiAliasing value (must be 1, 2, 4 or 8)",
                                "Attempting to release RenderTexture that were not gotten as a temp buffer"})
        EXPECT_NE(std::string::npos, output.find(message)) << message << "\n" << output;
    EXPECT_EQ(std::string::npos, output.find("ReadPixels")) << output;
}
