// Downloads in the real player: the demo's scene with a camera script that
// fetches a text file with WWW and a PNG with a request and a texture handler
// from a loopback server of the test's. The logged sizes and SHA-256 are the
// served bytes', the texture's texels are libpng's decoding of the file, and
// the saved frame shows the picture drawn over the whole screen.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Platform/Player/PlayerProcessSupport.h"
#include "Tests/WebRequest/Support/LoopbackHttpServer.h"

namespace
{
void AppendPng(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// An 8-bit RGBA PNG of the rows (top first), with no gamma chunk.
std::string WritePng(const std::vector<uint8_t>& rows, uint32_t width, uint32_t height)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return std::string();
    }
    png_set_write_fn(png, &out, &AppendPng, nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rows.data() + size_t(y) * width * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// libpng's own decoding into RGBA rows, top first.
std::vector<uint8_t> DecodePng(const std::string& file, uint32_t& width, uint32_t& height)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
        return {};
    width = image.width;
    height = image.height;
    return rgba;
}

std::vector<std::string> WebLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        if (line.compare(0, 5, "Web: ") == 0)
            lines.push_back(line.substr(5));
    return lines;
}
}  // namespace

TEST(WebFetchPlayer, TheDemoDownloadsATextAndAPictureFromALoopbackServer)
{
    // 8 x 4 texels, every one different, some see-through.
    const uint32_t width = 8, height = 4;
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            rows.insert(rows.end(), {uint8_t(30 * x + 5), uint8_t(60 * y + 7), uint8_t(11 * x * y), uint8_t(x == 7 ? 100 : 255)});
    const std::string png = WritePng(rows, width, height);
    ASSERT_FALSE(png.empty());
    const std::string text = "Hello from the loopback server";

    LoopbackHttpServer server;
    ASSERT_GT(server.Port(), 0);
    HttpAnswer textAnswer;
    textAnswer.body = text;
    textAnswer.headers = {{"Content-Type", "text/plain"}};
    server.Answer("/hello.txt", textAnswer);
    HttpAnswer pictureAnswer;
    pictureAnswer.body = png;
    pictureAnswer.headers = {{"Content-Type", "image/png"}};
    server.Answer("/picture.png", pictureAnswer);

    PlayerBundle bundle("WebFetch");
    const std::string data = bundle.Path() + "/Contents/Resources/Data";
    bundle.AddDemoData(data, true);
    bundle.UseScriptAssembly(data, VEZOD_WEB_FETCH_SCRIPTS);
    // The scene's camera runs only with a window: an off-screen one. The child
    // keeps the variables it starts with.
    const char* savedVideo = getenv("SDL_VIDEODRIVER");
    const std::string savedVideoValue = savedVideo ? savedVideo : "";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("VEZOD_WEB_DEMO_URL", server.Url("").c_str(), 1);
    PlayerProcess player(bundle, {});
    unsetenv("VEZOD_WEB_DEMO_URL");
    if (savedVideo)
        setenv("SDL_VIDEODRIVER", savedVideoValue.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    ASSERT_TRUE(player.WaitForExit(kPlayerRunTimeout)) << player.Output();
    const std::string output = player.Output();
    EXPECT_EQ(0, player.ExitCode()) << output;

    // The texels as the texture holds them: rows bottom first.
    uint32_t decodedWidth = 0, decodedHeight = 0;
    const std::vector<uint8_t> decoded = DecodePng(png, decodedWidth, decodedHeight);
    ASSERT_EQ(size_t(width) * height * 4, decoded.size());
    std::string texels;
    char hex[3];
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t i = 0; i < width * 4; ++i)
        {
            std::snprintf(hex, sizeof hex, "%02x", decoded[size_t(height - 1 - y) * width * 4 + i]);
            texels += hex;
        }
    const std::vector<std::string> expected = {
        "requests sent",
        "text error none, " + std::to_string(text.size()) + " bytes, sha256 " + Sha256Hex(text) + ", \"" + text + "\"",
        "picture status 200 error none, " + std::to_string(png.size()) + " bytes, sha256 " + Sha256Hex(png) + ", 8x4",
        "texels " + texels,
        "drew the picture",
    };
    EXPECT_EQ(expected, WebLines(output)) << output.substr(output.size() > 4000 ? output.size() - 4000 : 0);
    EXPECT_EQ(2u, server.RequestCount());

    // The frame: point sampled, each texel a block of the screen; the centre
    // of every block is the texel's colour (the screen has no alpha to show).
    // The scene's inset camera and title label cover parts of the right half,
    // so the left half's blocks are compared.
    std::ifstream file(data + "/web-frame.png", std::ios::binary);
    const std::string frame((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    uint32_t screenWidth = 0, screenHeight = 0;
    const std::vector<uint8_t> screen = DecodePng(frame, screenWidth, screenHeight);
    ASSERT_FALSE(screen.empty()) << "no frame was saved";
    ASSERT_GE(screenWidth, width);
    ASSERT_GE(screenHeight, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width / 2; ++x)
        {
            const size_t sx = (2 * x + 1) * screenWidth / (2 * width), sy = (2 * y + 1) * screenHeight / (2 * height);
            const uint8_t* shown = &screen[(sy * screenWidth + sx) * 4];
            const uint8_t* texel = &decoded[(size_t(y) * width + x) * 4];
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(int(texel[c]), int(shown[c]), 1) << "texel " << x << "," << y << " channel " << c;
        }
}
