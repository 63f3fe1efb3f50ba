// Webcam textures over the fake camera provider: unique device names, the
// preset and frame-rate choices, the texture's life cycle (a missing device,
// the first frame sizing the buffer, pause and stop), frames from a file
// against a BT.601 conversion in double, frames of odd and changing sizes,
// a camera that vanishes, the read-backs' refusals and the provider registry.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "External/VideoCapture/VideoCapture.h"
#include "Runtime/Audio/Video/WebCamTexture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Textures/Support/TextureTestSupport.h"

namespace
{
// Tests set VEZOD_FAKE_WEBCAMS first, then take their textures from Make, which leaves them
// stopped. Uploads are counted from the device calls that the base fixture records, so a test can
// wait for real frames without looking inside the texture.
class WebCamTextureTest : public TextureClassTest
{
protected:
    static void SetUpTestSuite() {}
    WebCamTexture* Make(const std::string& device, int width = 0)
    {
        WebCamTexture* texture = static_cast<WebCamTexture*>(Object::Produce(kWebCamTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->SetDevice(device);
        texture->SetRequestedWidth(width);
        texture->SetRequestedFPS(30);
        m_Cams.push_back(texture);
        return texture;
    }
    // Runs the texture's frame update until it has uploaded `uploads` frames.
    bool UpdateUntilUploads(WebCamTexture* texture, int uploads)
    {
        // Frames arrive in real time, so the wait is bounded: a camera that delivers nothing fails
        // the test after ten seconds and does not hang it.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int done = 0;
        while (done < uploads && std::chrono::steady_clock::now() < end)
        {
            texture->Update();
            // The record is cleared after each count, or the next pass would count the same
            // uploads again. Uploads recorded before the first pass are counted too.
            done += int(Calls("UploadTextureSubData2D").size());
            ClearCalls();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done >= uploads;
    }
    // Runs after the test body has ended, so its ScopedEnvironmentVariable is already gone when
    // the textures are destroyed. They go before the base fixture's own TearDown.
    void TearDown() override
    {
        for (WebCamTexture* texture : m_Cams)
            DestroySingleObject(texture);
        m_Cams.clear();
        TextureClassTest::TearDown();
    }
    // Holds each texture from Make until TearDown destroys it; a test that destroyed one itself
    // would have it destroyed twice.
    std::vector<WebCamTexture*> m_Cams;
};

std::vector<std::string> DeviceNames()
{
    WebCamDeviceList list(kMemWebCam);
    WebCamTexture::GetDeviceNames(list, false);
    std::vector<std::string> names;
    for (const MonoWebCamDevice& device : list)
        names.push_back(device.name);
    return names;
}

// BT.601 video range in double, rounded.
void OracleBGRA(int y, int u, int v, uint8_t out[4])
{
    // Luma 16 to 235 is stretched to 0 to 255: 235 gives 1.164383 * 219, about 255. Chroma is
    // centred on 128, so u = v = 128 adds no colour.
    double c = 1.164383 * (y - 16), d = u - 128.0, e = v - 128.0;
    // Limits come before the narrowing cast, which would otherwise wrap: 300 would turn into 44.
    auto clamp = [](double x) { return uint8_t(x < 0 ? 0 : x > 255 ? 255 : std::lround(x)); };
    out[0] = clamp(c + 2.017232 * d);
    out[1] = clamp(c - 0.391762 * d - 0.812968 * e);
    out[2] = clamp(c + 1.596027 * e);
    out[3] = 255;
}
}  // namespace

TEST_F(WebCamTextureTest, DuplicateNamesAccumulateTheirSuffixes)
{
    ScopedEnvironmentVariable cams("VEZOD_FAKE_WEBCAMS", "Cam;Cam;Cam;Cam;Other;Cam 1");
    // A taken name gets " 1", then " 2" and so on, added to the name already extended. The third
    // "Cam" finds "Cam" and "Cam 1" taken and ends as "Cam 1 2". The last entry, itself "Cam 1",
    // starts again at 1 and becomes "Cam 1 1".
    EXPECT_EQ((std::vector<std::string>{"Cam", "Cam 1", "Cam 1 2", "Cam 1 2 3", "Other", "Cam 1 1"}), DeviceNames());
    // The id is the position in the list, counted from 0.
    EXPECT_EQ(2, WebCamTexture::GetDeviceIdFromDeviceList("Cam 1 2"));
    EXPECT_EQ(0, WebCamTexture::GetDeviceIdFromDeviceList(""));
    LogCapture log;
    // "Cam 2" never arises, because a suffix is added to the one before and does not replace it.
    EXPECT_EQ(-1, WebCamTexture::GetDeviceIdFromDeviceList("Cam 2"));
    EXPECT_TRUE(log.Contains("Cannot find webcam device Cam 2."));
}

TEST_F(WebCamTextureTest, PresetAndRateChoices)
{
    struct Case
    {
        int width;
        int row;
    };
    // Every row is accepted here, so the width alone decides. Widths beyond the table settle on an
    // end row: -50 on row 0, the largest int on row 5.
    const Case cases[] = {{1000, 4}, {0, 0}, {2000, 5}, {400, 1}, {-50, 0}, {2147483647, 5}, {560, 2}, {800, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(c.row, ChooseWebCamResolution(c.width, [](int) { return true; })) << c.width;
    EXPECT_EQ(-1, ChooseWebCamResolution(1000, [](int) { return false; }));
    // Only the smallest and largest rows accepted.
    EXPECT_EQ(5, ChooseWebCamResolution(1000, [](int row) { return row == 0 || row == 5; }));
    EXPECT_EQ(0, ChooseWebCamResolution(400, [](int row) { return row == 0 || row == 5; }));

    const WebCamRateRange one[] = {{1, 30}};
    const WebCamRateRange two[] = {{1, 15}, {1, 30}};
    // When several ranges contain the rate, the first wins: 15 fits both entries of `two` and
    // gives 0. A rate above them all, 60, gives the range reaching highest, and a count of 0 gives
    // -1.
    EXPECT_EQ(0, ChooseWebCamRateRange(15, one, 1));
    EXPECT_EQ(0, ChooseWebCamRateRange(15, two, 2));
    EXPECT_EQ(1, ChooseWebCamRateRange(60, two, 2));
    EXPECT_EQ(-1, ChooseWebCamRateRange(15, two, 0));
}

TEST_F(WebCamTextureTest, AMissingDeviceLogsAndStillPlays)
{
    ScopedEnvironmentVariable cams("VEZOD_FAKE_WEBCAMS", "Front,front=1");
    WebCamTexture* texture = Make("Back");
    LogCapture log;
    texture->Play();
    EXPECT_TRUE(log.Contains("Cannot find webcam device Back."));
    // Playing and running are separate states: Play takes effect on the first even when no capture
    // could start.
    EXPECT_TRUE(texture->IsPlaying());
    EXPECT_FALSE(texture->IsRunning());
    EXPECT_FALSE(texture->GetPixels(kTexFormatRGBA32, nullptr, 0));
    EXPECT_TRUE(log.Contains("Cannot get pixels when webcam is not running"));
    texture->Stop();
    EXPECT_FALSE(texture->IsPlaying());
}

TEST_F(WebCamTextureTest, WithoutCamerasTheDeviceIsNoCameraAvailable)
{
    ScopedEnvironmentVariable cams("VEZOD_FAKE_WEBCAMS", "");
    WebCamTexture* texture = Make("");
    // GetDevice answers with a message when there is no camera, while the stored name stays as
    // Make set it.
    EXPECT_EQ("no camera available.", texture->GetDevice());
    EXPECT_EQ("", texture->GetStoredDevice());
    LogCapture log;
    EXPECT_EQ(-1, WebCamTexture::GetDeviceIdFromDeviceList(""));
    EXPECT_TRUE(log.Contains("No available webcams are found."));
}

TEST_F(WebCamTextureTest, FramesFromAFileMatchTheConversionInDouble)
{
    TemporaryFolder folder("vezod-webcam");
    const int w = 160, h = 120;
    // Four bytes carry two pixels as luma, U, luma, V, hence two bytes a pixel: 160 x 120 takes
    // 38400.
    std::vector<uint8_t> frame(size_t(w) * h * 2);
    for (int y = 0; y < h; ++y)
        for (int p = 0; p < w / 2; ++p)
        {
            uint8_t* q = &frame[(size_t(y) * w / 2 + p) * 4];
            // Each byte varies by its own rule, so swapped channels or shifted rows show up. Luma
            // also leaves the video range (the first is 0), which exercises the clamping.
            q[0] = uint8_t((p * 7 + y * 3) % 256);
            q[1] = uint8_t((y * 5 + 40) % 256);
            q[2] = uint8_t((p * 11 + 90) % 256);
            q[3] = uint8_t((p + y * 2 + 17) % 256);
        }
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // camera reads it.
    std::ofstream(folder.Path("frame.yuyv"), std::ios::binary).write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size()));
    ScopedEnvironmentVariable cams("VEZOD_FAKE_WEBCAMS", "File cam,size=160x120,file=" + folder.Path("frame.yuyv"));
    WebCamTexture* texture = Make("", 640);
    EXPECT_EQ("File cam", texture->GetDevice());
    texture->Play();
    ASSERT_TRUE(texture->IsRunning());
    // Before the first frame the read-back succeeds and leaves the array alone.
    std::vector<uint8_t> untouched(16 * 16 * 4, 7);
    EXPECT_TRUE(texture->GetPixels(kTexFormatRGBA32, untouched.data(), untouched.size()));
    EXPECT_EQ(std::vector<uint8_t>(16 * 16 * 4, 7), untouched);
    ASSERT_TRUE(UpdateUntilUploads(texture, 2));
    // The frame's size wins over the requested width of 640.
    ASSERT_EQ(w, texture->GetDataWidth());
    ASSERT_EQ(h, texture->GetDataHeight());
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    ASSERT_TRUE(texture->GetPixels(kTexFormatRGBA32, rgba.data(), rgba.size()));
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Two neighbours share a group and its chroma: x = 5 takes group 2 and its second
            // luma, q[2].
            const uint8_t* q = &frame[(size_t(y) * w / 2 + x / 2) * 4];
            uint8_t expected[4];
            OracleBGRA(q[(x & 1) * 2], q[1], q[3], expected);
            // The buffer holds the bottom row first.
            const uint8_t* got = &rgba[(size_t(h - 1 - y) * w + x) * 4];
            // The read-back is red first and the oracle blue first, so indices 0 and 2 cross over.
            worst = std::max({worst, std::abs(got[0] - expected[2]), std::abs(got[1] - expected[1]), std::abs(got[2] - expected[0])});
            EXPECT_EQ(255, got[3]);
        }
    EXPECT_LE(worst, 1);
    // With the bottom row first, y = h - 1 is the frame's top row, so this pixel comes from the
    // first four bytes of the file.
    ColorRGBAf corner = texture->GetPixel(0, h - 1);
    uint8_t expected[4];
    OracleBGRA(frame[0], frame[1], frame[3], expected);
    EXPECT_NEAR(expected[2] / 255.0, corner.r, 1.5 / 255.0);

    // Too small a destination is refused; pause keeps the buffer; stop drops it.
    LogCapture log;
    EXPECT_FALSE(texture->GetPixels(kTexFormatRGBA32, rgba.data(), rgba.size() - 1));
    EXPECT_TRUE(log.Contains("Buffer is too small to get image data"));
    texture->Pause();
    EXPECT_FALSE(texture->IsPlaying());
    EXPECT_NE(nullptr, texture->GetImageBuffer());
    texture->Play();
    EXPECT_TRUE(texture->IsPlaying());
    texture->Stop();
    EXPECT_EQ(nullptr, texture->GetImageBuffer());
    EXPECT_FALSE(texture->IsRunning());
}

TEST_F(WebCamTextureTest, OddAndChangingFrameSizesStayInsideTheBuffer)
{
    ScopedEnvironmentVariable cams("VEZOD_FAKE_WEBCAMS", "Odd,size=7x5,resize=3:33x2;Short,size=64x64,file=/nonexistent-dir/none.yuyv");
    WebCamTexture* odd = Make("Odd");
    odd->Play();
    ASSERT_TRUE(UpdateUntilUploads(odd, 6));
    // The buffer keeps the first frame's 7 x 5 although the camera is set to change to 33 x 2,
    // which is wider but has fewer rows.
    EXPECT_EQ(7, odd->GetDataWidth());
    EXPECT_EQ(5, odd->GetDataHeight());
    std::vector<ColorRGBAf> block(7 * 5);
    EXPECT_TRUE(odd->GetPixels(0, 0, 7, 5, block.data()));
    // A block of zero width reads nothing and succeeds.
    EXPECT_TRUE(odd->GetPixels(0, 0, 0, 5, nullptr));
    // A pattern frame has a luma ramp: not all pixels alike.
    bool differs = false;
    for (const ColorRGBAf& c : block)
        differs = differs || std::fabs(c.r - block[0].r) > 0.01f;
    EXPECT_TRUE(differs);
    odd->Stop();
}

TEST_F(WebCamTextureTest, AVanishingCameraIsReportedOnceAndStopsCleanly)
{
    ScopedEnvironmentVariable cams("VEZOD_FAKE_WEBCAMS", "Brief,size=32x16,frames=3");
    WebCamTexture* texture = Make("Brief");
    texture->Play();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Update is not called while waiting, so the loss has to be noticed by the capture itself.
    while (!texture->IsCaptureLost() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(texture->IsCaptureLost());
    // Capturing starts before both updates, so the single error counted below shows that the
    // second one stayed silent.
    LogCapture log;
    texture->Update();
    texture->Update();
    EXPECT_EQ(1u, log.Errors().size());
    EXPECT_TRUE(log.Contains("Webcam device Brief stopped delivering frames."));
    EXPECT_TRUE(texture->IsPlaying());
    texture->Stop();
    EXPECT_FALSE(texture->IsRunning());
}

TEST_F(WebCamTextureTest, TheProviderRegistry)
{
    ScopedEnvironmentVariable cams("VEZOD_FAKE_WEBCAMS", "Cam");
    // Static, so that the lambdas can reach it without a capture. They add 1 and 100, so the total
    // tells which of them ran.
    static int made = 0;
    auto first = []() -> BaseWebCamTexture* {
        ++made;
        return nullptr;
    };
    auto second = []() -> BaseWebCamTexture* {
        made += 100;
        return nullptr;
    };
    RegisterWebCamDevice("Virtual", true, first);
    // A second registration under a taken name changes nothing: the total of 1 below shows the
    // first function still in place, and flags of 1 show its `true` kept.
    RegisterWebCamDevice("Virtual", false, second);
    RegisterWebCamDevice("Cam", false, second);
    EXPECT_TRUE(IsWebCamDeviceRegistered("Virtual"));
    EXPECT_FALSE(IsWebCamDeviceRegistered("virtual"));
    CreateWebCamTexture("Virtual");
    EXPECT_EQ(1, made);
    WebCamDeviceList list(kMemWebCam);
    WebCamTexture::GetDeviceNames(list, false);
    GetRegisteredWebCamDevices(list);
    // "Cam" is both a provider camera and a registered name, yet it is listed once.
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ("Cam", list[0].name);
    EXPECT_EQ("Virtual", list[1].name);
    EXPECT_EQ(1, list[1].flags);
    // Registrations are not tied to the fixture, so the test removes its own.
    UnregisterWebCamDevice("Virtual");
    UnregisterWebCamDevice("Cam");
    EXPECT_FALSE(IsWebCamDeviceRegistered("Virtual"));
    EXPECT_EQ(nullptr, CreateWebCamTexture("Virtual"));
}

TEST(WebCamConversion, RefusesShortAndHostileFrames)
{
    std::vector<uint8_t> out(8 * 8 * 4, 0xAB);
    std::vector<uint8_t> data(8 * 8 * 2, 128);
    struct Case
    {
        int width, height, stride;
        size_t size;
        bool ok;
    };
    // An 8 x 8 frame needs 16 bytes a row and 128 in all, so 127 bytes or a stride of 8 is
    // refused. An odd width rounds up to whole pairs: 3 pixels take 8 bytes, and three such rows
    // make the 24 accepted. The 16 x 16 frame would need 512.
    const Case cases[] = {
        {8, 8, 16, data.size(), true},      {8, 8, 16, data.size() - 1, false}, {8, 8, 8, data.size(), false},
        {0, 8, 16, data.size(), false},     {8, -1, 16, data.size(), false},    {100000, 8, 16, data.size(), false},
        {3, 3, 8, 8 * 2 + 8, true},         {16, 16, 32, data.size(), false},
    };
    for (const Case& c : cases)
    {
        videocapture::Frame frame;
        frame.data = data.data();
        frame.size = c.size;
        frame.width = c.width;
        frame.height = c.height;
        frame.stride = c.stride;
        // The destination is 8 x 8 at four bytes a pixel, hence the row length of 32.
        EXPECT_EQ(c.ok, videocapture::ConvertToBGRA(frame, out.data(), 8, 8, 32, false)) << c.width << "x" << c.height << " " << c.size;
    }
    videocapture::Frame jpeg;
    jpeg.format = videocapture::kPixelFormatMJPEG;
    const uint8_t garbage[] = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 5};
    jpeg.data = garbage;
    jpeg.size = sizeof(garbage);
    jpeg.width = jpeg.height = 8;
    EXPECT_FALSE(videocapture::ConvertToBGRA(jpeg, out.data(), 8, 8, 32, false));
}
