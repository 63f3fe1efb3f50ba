// Downloads in the real player: the demo's scene with a camera script that
// fetches a text file with WWW and a PNG with a request and a texture handler
// from a loopback server of the test's. The logged sizes and SHA-256 are the
// served bytes', the texture's texels are libpng's decoding of the file, and
// the saved frame shows the picture drawn over the whole screen.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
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
    PlayerProcess player(bundle, DemoPictureScreen());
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

namespace
{
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::vector<std::string> DemoWebLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        if (line.compare(0, 6, "Demo: ") == 0 && (line.find("hello.txt") != std::string::npos || line.find("picture.png") != std::string::npos ||
                                                  line.find("web server") != std::string::npos || line.find("downloads") != std::string::npos))
            lines.push_back(line.substr(6));
    return lines;
}
}  // namespace

// The demo as the run command starts it, told of a web server on 127.0.0.1
// that serves the files the run command's server serves: it downloads the
// text and the picture, logs the served bytes' sizes and SHA-256, and the
// picture of its own shows the PNG, as libpng decodes it, on the quad that
// fills the shot from top to bottom (each texel a square block).
TEST(WebFetchPlayer, TheDemoDownloadsFromTheWebServerItIsToldOf)
{
    const std::string folder = std::string(VEZOD_DEMO_WEB_FILES);
    const std::string text = ReadFile(folder + "/hello.txt");
    const std::string png = ReadFile(folder + "/picture.png");
    ASSERT_FALSE(text.empty());
    ASSERT_FALSE(png.empty());
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> decoded = DecodePng(png, width, height);
    ASSERT_EQ(8u, width);
    ASSERT_EQ(8u, height);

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

    PlayerBundle bundle("WebDemo");
    const std::string data = bundle.Path() + "/Contents/Resources/Data";
    bundle.AddDemoData(data, true);
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("VEZOD_DEMO_SCREENSHOT", "shot.png", 1);
    setenv("VEZOD_DEMO_WEB_SERVER", address.c_str(), 1);
    PlayerProcess player(bundle, DemoPictureScreen());
    for (const char* name : {"SDL_VIDEODRIVER", "VEZOD_DEMO_SCREENSHOT", "VEZOD_DEMO_WEB_SERVER"})
        unsetenv(name);
    ASSERT_TRUE(player.WaitForExit(kPlayerRunTimeout)) << player.Output();
    const std::string output = player.Output();
    ASSERT_EQ(0, player.ExitCode()) << output.substr(output.size() > 4000 ? output.size() - 4000 : 0);

    const std::vector<std::string> expected = {
        "downloading hello.txt with WWW and picture.png with a web request from http://" + address,
        "hello.txt: error none, " + std::to_string(text.size()) + " bytes, sha256 " + Sha256Hex(text) + ", \"" + text.substr(0, text.find('\n')) + "\"",
        "picture.png: status 200, error none, " + std::to_string(png.size()) + " bytes, sha256 " + Sha256Hex(png) + ", 8x8 texture",
    };
    EXPECT_EQ(expected, DemoWebLines(output)) << output;
    EXPECT_EQ(2u, server.RequestCount());
    EXPECT_NE(output.find("\nWeb: screenshot of the downloaded picture on its quad, frame "), std::string::npos) << output;

    // The quad fills the height, centred across: block (x, y) is texel
    // (x, y) of the file, top row first as the shot's.
    const std::vector<uint8_t> shot = [&] {
        uint32_t w = 0, h = 0;
        std::vector<uint8_t> pixels = DecodePng(ReadFile(data + "/shot-web.png"), w, h);
        width = w;
        height = h;
        return pixels;
    }();
    ASSERT_FALSE(shot.empty()) << "no picture of the quad was saved";
    ASSERT_GT(width, height);
    const uint32_t block = height / 8, left = (width - height) / 2;
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
        {
            const size_t sx = left + x * block + block / 2, sy = y * block + block / 2;
            const uint8_t* shown = &shot[(sy * width + sx) * 4];
            const uint8_t* texel = &decoded[(size_t(y) * 8 + x) * 4];
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(int(texel[c]), int(shown[c]), 1) << "texel " << x << "," << y << " channel " << c;
        }
    // Beside the quad: the camera's clear colour.
    const uint8_t* beside = &shot[(size_t(height / 2) * width + left / 2) * 4];
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(26, int(beside[c]), 1) << "channel " << c;
}

// A quit while the demo's picture is on its way: the server answers once the
// player has taken the quit signal, so the request's job ends (the download
// finished into a texture, which a main-thread job makes an object, or cut
// short) while the quit takes the objects and the job queues apart. The
// player ends as asked rather than waiting for a main thread that waits for it.
TEST(WebFetchPlayer, QuittingWhileThePictureDownloadsEndsCleanly)
{
    const std::string folder = std::string(VEZOD_DEMO_WEB_FILES);
    LoopbackHttpServer server;
    ASSERT_GT(server.Port(), 0);
    HttpAnswer textAnswer;
    textAnswer.body = ReadFile(folder + "/hello.txt");
    server.Answer("/hello.txt", textAnswer);
    HttpAnswer pictureAnswer;
    pictureAnswer.body = ReadFile(folder + "/picture.png");
    pictureAnswer.headers = {{"Content-Type", "image/png"}};
    ASSERT_FALSE(pictureAnswer.body.empty());
    std::mutex mutex;
    std::condition_variable changed;
    bool asked = false, released = false;
    server.Handle("/picture.png", [&](const RecordedRequest&) {
        std::unique_lock<std::mutex> lock(mutex);
        asked = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        return pictureAnswer;
    });
    const auto release = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    };
    // Released before the server goes, whatever the test's end: the server
    // waits for its connections.
    struct Releaser
    {
        std::function<void()> release;
        ~Releaser() { release(); }
    } releaser{release};

    PlayerBundle bundle("WebQuit");
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data", true);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("VEZOD_DEMO_WEB_SERVER", ("127.0.0.1:" + std::to_string(server.Port())).c_str(), 1);
    PlayerProcess player(bundle, DemoPictureScreen());
    for (const char* name : {"SDL_VIDEODRIVER", "VEZOD_DEMO_WEB_SERVER"})
        unsetenv(name);
    ASSERT_TRUE(player.Started());
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(int(kPlayerRunTimeout)), [&] { return asked; })) << player.Output();
    }
    player.Signal(SIGTERM);
    ASSERT_TRUE(player.WaitForOutput("Received signal 15 after ", kPlayerRunTimeout)) << EndOfOutputFirst(player.Output());
    release();
    ASSERT_TRUE(player.WaitForExit(kPlayerRunTimeout)) << "the quit hangs\n" << EndOfOutputFirst(player.Output());
    const std::string output = player.Output();
    EXPECT_EQ(player.TermSignal(), 0) << EndOfOutputFirst(output);
    EXPECT_EQ(player.ExitCode(), 0) << EndOfOutputFirst(output);
    EXPECT_NE(output.find("Lifecycle: OnDestroy\n"), std::string::npos) << EndOfOutputFirst(output);
}
