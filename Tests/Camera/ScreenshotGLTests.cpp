// Screenshots of on-screen cameras on the GL core device made off screen on
// Mesa: the PNG the writer thread stores against glReadPixels of the same
// frame, and super-sized shots against a GLM oracle of every shifted pass,
// with the textures, anisotropy limits and cameras restored afterwards. Then
// the frame's global shader times, refreshed by every camera that renders.
#include <climits>
#include <cmath>
#include <unistd.h>

#include <glm/gtc/matrix_transform.hpp>
#include <png.h>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Screenshot/ScreenshotQueue.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/OpenGL/Core/ApiGLES.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/Player/Graphics/GfxDevicePlayerServices.h"
#include "Runtime/Textures/Base/TextureSettings.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Camera/Support/CameraTestSupport.h"
#include "Tests/Camera/Support/TestRenderLoop.h"
#include "Tests/OpenGL/Support/SystemGLHeaders.h"
#include "Tests/Player/Support/PlayerLoopTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
// Has static storage because GetGraphicsAPIs hands out its address, which must outlive the call.
const int32_t s_ShotCore = kGfxRendererOpenGLCore;
// Offers a single API, so device creation either yields OpenGL core or fails. It cannot fall back
// to another renderer and let the tests pass on that.
struct ShotCoreOnlyList final : IGraphicsAPIList
{
    bool GetGraphicsAPIs(const int32_t** apis, size_t* count) override
    {
        *apis = &s_ShotCore;
        *count = 1;
        return true;
    }
};
ShotCoreOnlyList s_ShotCoreOnlyList;

struct ShotPicture
{
    int width = 0;
    int height = 0;
    bool hasAlpha = true;
    std::vector<uint8_t> rgb;  // top row first
};

// Uses libpng's simplified two-step read: the begin call parses the header, the finish call
// decodes into the caller's buffer. Returns false if either step fails, and out may then be partly
// filled.
bool ReadShot(const std::string& path, ShotPicture& out)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // The file's own alpha flag has to be read before the next line replaces the format with the
    // one wanted for output.
    out.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGB;
    out.width = int(image.width);
    out.height = int(image.height);
    // The size macro works from the width, height and format in image, so it must come after the
    // format is set to RGB. A 48 x 32 picture needs 48 * 32 * 3 = 4608 bytes.
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

// What a pass saw of the process-wide texture state, from inside the render loop.
struct PassObservation
{
    float mipMappedBias;
    float plainBias;
    int anisoMinimum;
    int anisoMaximum;
    Vector4f time;
};
// When set, each camera's render moves the clock on by a second.
TimeManager* s_AdvancedClock = nullptr;
// One entry per camera render, in render order. Tests clear it before the frame they want to
// inspect.
std::vector<PassObservation> s_Observations;
// The textures are kept as instance IDs and looked up on each render, so an ID that no longer
// names a texture just leaves its bias at zero.
int s_MipMappedID = 0;
int s_PlainID = 0;

// Installed as the custom render loop, so it runs once for every camera render, including the
// extra passes of a super-sized shot. It samples the global state first and then passes the camera
// on to the test loop, which does the drawing.
void ObservingRenderLoop(Camera& camera, CullResults& results)
{
    PassObservation seen{0, 0, 0, 0, Vector4f(0, 0, 0, 0)};
    if (Texture2D* texture = dynamic_cast<Texture2D*>(Object::IDToPointer(s_MipMappedID)))
        seen.mipMappedBias = texture->GetSettings().m_MipBias;
    if (Texture2D* texture = dynamic_cast<Texture2D*>(Object::IDToPointer(s_PlainID)))
        seen.plainBias = texture->GetSettings().m_MipBias;
    TextureSettings::GetAnisoLimits(seen.anisoMinimum, seen.anisoMaximum);
    int index = -1;
    if (IsVectorBuiltinParam("_Time", &index))
        seen.time = GetGfxDevice()->GetBuiltinParamValues().GetVectorParam(static_cast<BuiltinShaderVectorParam>(index));
    s_Observations.push_back(seen);
    // The clock moves only after this camera's time was recorded. The step is therefore visible to
    // the next camera and not to this one.
    if (s_AdvancedClock != nullptr)
        s_AdvancedClock->SetTime(s_AdvancedClock->GetTimeSinceLevelLoad() + 1.0);
    testloop::RenderVisibleNodes(camera, results);
}

// Shares one GL device among the tests of a suite, while each test gets its own folder, cameras
// and textures. A test calls RenderFrame, may read the back buffer, then calls EndFrame, which
// takes the queued shot. FinishAllCaptureScreenshot must follow before the PNG is opened.
class ScreenshotGLTest : public CameraTest
{
protected:
    static void SetUpTestSuite()
    {
        CameraTest::SetUpTestSuite();
        SetGraphicsBatchMode(true);
        InstallGLPlayerDevice();
        // The batch mode, the player device, the API list and the threading mode are all settled
        // before InitializeGfxDevice, which creates the device from them.
        SetGraphicsAPIList(&s_ShotCoreOnlyList);
        s_SavedThreading = g_ForcedGfxThreadingMode;
        // ReadBackBuffer calls GL from the test's own thread, and a GL context serves only the
        // thread it is current on. The previous mode is saved above and put back at teardown.
        g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
        LogCapture quiet;
        // A failure is only recorded here. The assertion in SetUp then reports it for each test
        // before any of them touches the device.
        s_HasDevice = InitializeGfxDevice();
        RenderBufferManager::InitRenderBufferManager();
    }

    static void TearDownTestSuite()
    {
        // Render buffers and vertex formats belong to the device, so they are released while it
        // still exists.
        RenderBufferManager::CleanupRenderBufferManager();
        GetMeshVertexFormatManager().ReleaseAll();
        DestroyGfxDevice();
        SetGraphicsAPIList(nullptr);
        g_ForcedGfxThreadingMode = s_SavedThreading;
    }

    void SetUp() override
    {
        CameraTest::SetUp();
        ASSERT_TRUE(s_HasDevice);
        ASSERT_FALSE(m_Folder.Path().empty());
        // Shots are written below the current folder: the test's own.
        char old[PATH_MAX];
        ASSERT_NE(nullptr, getcwd(old, sizeof(old)));
        // Stays empty if getcwd fails, which tells TearDown that there is no folder to go back to.
        m_OldCurrent = old;
        ASSERT_EQ(0, chdir(m_Folder.Path().c_str()));
        Camera::SetCustomRenderLoop(&ObservingRenderLoop);
        testloop::DrawnFrames().clear();
        s_Observations.clear();
        ClearQueuedScreenshot();
    }

    void TearDown() override
    {
        // Waits for shots still being written before the current folder changes and the temporary
        // folder goes away with the fixture.
        FinishAllCaptureScreenshot();
        ClearQueuedScreenshot();
        Camera::SetCustomRenderLoop(nullptr);
        RenderTexture::SetActive(nullptr);
        CameraTest::TearDown();
        // Goes by ID, so a texture that a test has already destroyed is skipped and not destroyed
        // twice.
        for (int id : m_Textures)
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
        GetScreenManager().SwitchToBatchmode();
        if (!m_OldCurrent.empty())
        {
            EXPECT_EQ(0, chdir(m_OldCurrent.c_str()));
        }
    }

    // Renders off-screen cameras before on-screen ones and leaves the frame open, so the back
    // buffer can still be read. The caller has to end the frame.
    static void RenderFrame()
    {
        GfxDevice& device = *GetGfxDevice();
        device.BeginFrame();
        GetPlayerGraphicsServices().RenderOffscreenCameras();
        GetPlayerGraphicsServices().RenderCameras();
    }

    // The frame's end as the player loop takes it: the queued shot from the
    // player's view of the device, then the frame ends.
    static void EndFrame()
    {
        PlayerGfxDeviceAdapter player;
        player.Attach(GetGfxDevice());
        // The capture must come before the device's EndFrame, while the back buffer still holds
        // this frame's picture.
        CaptureQueuedScreenshot(&player);
        GetGfxDevice()->EndFrame();
    }

    // The back buffer as GL reads it, bottom row first.
    static std::vector<uint8_t> ReadBackBuffer(int width, int height)
    {
        RenderTexture::SetActive(nullptr);
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        GLint draw = 0;
        // Clearing the active render texture binds the back buffer for drawing, but this device
        // renders off screen, so that need not be framebuffer 0. The draw binding is queried and
        // used for reading too, because glReadPixels reads from the read framebuffer.
        gGL->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        gGL->BindFramebuffer(gl::kReadFramebuffer, GLuint(draw));
        // Rows must be packed without padding, as pixels has exactly width * 4 bytes per row. An
        // alignment of 8 left set by other code would pad rows of odd width.
        gGL->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gGL->glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // Makes an 8 x 8 texture and records its ID so that TearDown destroys it. The mip chain is
    // optional because a super-sized shot treats textures with and without one differently.
    Texture2D& MakeTexture(bool mipMaps, float bias)
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->InitTexture(8, 8, kTexFormatRGBA32, mipMaps ? Texture2D::kMipmapMask : 0);
        texture->AwakeFromLoad(kDefaultAwakeFromLoad);
        texture->SetMipMapBias(bias);
        m_Textures.push_back(texture->GetInstanceID());
        return *texture;
    }

    TemporaryFolder m_Folder{"vezod-shots"};
    std::string m_OldCurrent;
    std::vector<int> m_Textures;
    static bool s_HasDevice;
    static int32_t s_SavedThreading;
};

bool ScreenshotGLTest::s_HasDevice = false;
int32_t ScreenshotGLTest::s_SavedThreading = 0;

// A box's screen extent as GLM projects it for an unrotated camera looking
// along +Z: perspective or orthographic, in the camera's pixel viewport.
struct ShotBox
{
    Vector3f centre;
    Vector3f extent;
};

struct ShotRect
{
    double x0, y0, x1, y1;
};

// Projects all eight corners and returns their bounding rectangle in window pixels, with y counted
// up from the bottom as in GL. It is independent of the camera's own matrices: only position,
// field of view, orthographic size and clip planes are taken from it, and the aspect comes from
// the viewport passed in.
ShotRect ProjectShotBox(const Camera& camera, const ShotBox& box, const glm::vec4& viewport)
{
    const Vector3f p = camera.GetPosition();
    // GLM's projections look along -Z, while these cameras look along +Z, so z is flipped after
    // the translation. For a camera at z = -5, a point at z = 0 first moves to 5 and then to -5,
    // in front of the GLM camera.
    const glm::dmat4 view = glm::scale(glm::dmat4(1.0), glm::dvec3(1, 1, -1)) * glm::translate(glm::dmat4(1.0), glm::dvec3(-p.x, -p.y, -p.z));
    const double aspect = double(viewport.z) / double(viewport.w);
    const glm::dmat4 projection = camera.GetOrthographic() ?
        glm::ortho(-camera.GetOrthographicSize() * aspect, camera.GetOrthographicSize() * aspect, -double(camera.GetOrthographicSize()),
                   double(camera.GetOrthographicSize()), double(camera.GetNear()), double(camera.GetFar())) :
        glm::perspective(glm::radians(double(camera.GetFov())), aspect, double(camera.GetNear()), double(camera.GetFar()));
    // Starts inside out, so the first corner replaces all four bounds.
    ShotRect rect{1e30, 1e30, -1e30, -1e30};
    for (int corner = 0; corner < 8; ++corner)
    {
        // The three bits of corner choose the sign on each axis: corner 5 is binary 101, giving
        // +x, -y, +z.
        const glm::dvec3 q(box.centre.x + ((corner & 1) ? box.extent.x : -box.extent.x), box.centre.y + ((corner & 2) ? box.extent.y : -box.extent.y),
                           box.centre.z + ((corner & 4) ? box.extent.z : -box.extent.z));
        const glm::dvec3 s = glm::project(q, view, projection, glm::dvec4(viewport));
        rect.x0 = std::min(rect.x0, s.x);
        rect.y0 = std::min(rect.y0, s.y);
        rect.x1 = std::max(rect.x1, s.x);
        rect.y1 = std::max(rect.y1, s.y);
    }
    return rect;
}

// Measures how close an edge lies to a pixel boundary: 2.9995 gives 0.0005, which the 1e-3 check
// below would reject.
double DistanceToInteger(double v)
{
    return std::fabs(v - std::round(v));
}
}  // namespace

TEST_F(ScreenshotGLTest, TheWrittenShotIsTheBackBufferOfItsFrame)
{
    const int width = 48, height = 32;
    ASSERT_TRUE(GetScreenManager().SetResolutionImmediate(width, height, false, 0));
    Camera& camera = MakeCamera(Vector3f(0, 0, -10));
    camera.SetClearFlags(kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.25f, 0.5f, 1.0f));
    MakeBox(Vector3f(-2.0f, 0.5f, 0.0f), 0, Vector3f(1.5f, 1.5f, 0.5f));
    MakeBox(Vector3f(2.5f, -1.0f, 2.0f), 0, Vector3f(1.5f, 1.5f, 0.5f));
    ASSERT_TRUE(QueueScreenshot("frame.png", 1));
    EXPECT_TRUE(IsScreenshotQueued());
    RenderFrame();
    // Must be read between RenderFrame and EndFrame: the frame is complete and the device has not
    // ended it yet.
    const std::vector<uint8_t> expected = ReadBackBuffer(width, height);
    EndFrame();
    // The queue is already empty once the picture is captured, but the file is only complete after
    // the wait that follows.
    EXPECT_FALSE(IsScreenshotQueued());
    FinishAllCaptureScreenshot();

    ShotPicture shot;
    ASSERT_TRUE(ReadShot(m_Folder.Path("frame.png"), shot));
    EXPECT_FALSE(shot.hasAlpha);
    ASSERT_EQ(width, shot.width);
    ASSERT_EQ(height, shot.height);
    size_t wrong = 0, colours = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // GL rows run from the bottom and PNG rows from the top, so file row 0 is compared
            // with GL row 31. The strides differ too: 4 bytes per pixel from GL and 3 from the
            // file.
            const uint8_t* gl = &expected[(size_t(height - 1 - y) * width + x) * 4];
            const uint8_t* file = &shot.rgb[(size_t(y) * width + x) * 3];
            wrong += gl[0] != file[0] || gl[1] != file[1] || gl[2] != file[2];
            colours += gl[0] == 255;  // the boxes are red and green, the clear is not
        }
    EXPECT_EQ(0u, wrong);
    // Guards against a match between two empty pictures: some box pixels must really have been
    // drawn.
    EXPECT_GT(colours, 20u);
}

// Factor s renders the on-screen cameras s x s times; pass (k, j) shifts every
// camera's picture by (k/s - 0.5, j/s - 0.5) pixels and fills file pixels
// (x s + k, y s + j). Perspective and orthographic cameras shift alike.
TEST_F(ScreenshotGLTest, SuperSizedShotsInterleaveShiftedPassesAndRestoreTheScene)
{
    const int width = 24, height = 16;
    ASSERT_TRUE(GetScreenManager().SetResolutionImmediate(width, height, false, 0));
    Camera& wide = MakeCamera(Vector3f(0, 0, -5));
    wide.SetClearFlags(kClearSolidColor);
    wide.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.25f, 1.0f));
    Camera& flat = MakeCamera(Vector3f(0, 0, -10));
    flat.SetDepth(1.0f);
    flat.SetOrthographic(true);
    flat.SetOrthographicSize(2.0f);
    flat.SetClearFlags(kClearSolidColor);
    flat.SetBackgroundColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    // The right half of the screen, pixels 12 to 23. With depth 1 this camera draws after wide and
    // covers that half of its picture.
    const Rectf flatViewport(0.5f, 0.0f, 0.5f, 1.0f);
    flat.SetNormalizedViewportRect(flatViewport);
    // A script's explicit projection is not kept after the shot.
    Matrix4x4f scripted;
    scripted.SetIdentity();
    wide.SetProjectionMatrix(scripted);
    // Both boxes in view of both cameras, so each camera draws them in this order.
    const ShotBox boxes[] = {{Vector3f(-0.93f, 0.37f, 0.0f), Vector3f(0.41f, 0.53f, 0.5f)}, {Vector3f(0.71f, -0.29f, 0.0f), Vector3f(0.43f, 0.67f, 0.5f)}};
    for (const ShotBox& box : boxes)
        MakeBox(box.centre, 0, box.extent);
    Texture2D& mipMapped = MakeTexture(true, 0.25f);
    Texture2D& plain = MakeTexture(false, 0.5f);
    s_MipMappedID = mipMapped.GetInstanceID();
    s_PlainID = plain.GetInstanceID();
    // Chosen to differ from the 16 and 16 expected during the passes, so both the override and the
    // restore can be seen.
    TextureSettings::SetAnisoLimits(2, 8);

    for (int factor : {2, 3})
    {
        SCOPED_TRACE(factor);
        const std::string name = "big" + std::to_string(factor) + ".png";
        ASSERT_TRUE(QueueScreenshot(name, factor));
        testloop::DrawnFrames().clear();
        s_Observations.clear();
        RenderFrame();
        EndFrame();
        FinishAllCaptureScreenshot();
        // The frame's own render, then s x s passes of both cameras.
        ASSERT_EQ(size_t(2 + 2 * factor * factor), testloop::DrawnFrames().size());
        // Starts at 2 to skip the frame's ordinary renders of the two cameras. Factor 2 gives 2 +
        // 2 * 4 = 10 renders in all, factor 3 gives 20.
        for (size_t pass = 2; pass < s_Observations.size(); ++pass)
        {
            // The bias drops by 1 + log2(factor): at factor 2 it goes from 0.25 to -1.75. The
            // texture without mip maps keeps its 0.5.
            EXPECT_FLOAT_EQ(0.25f - (1.0f + std::log2(float(factor))), s_Observations[pass].mipMappedBias);
            EXPECT_FLOAT_EQ(0.5f, s_Observations[pass].plainBias);
            EXPECT_EQ(16, s_Observations[pass].anisoMinimum);
            EXPECT_EQ(16, s_Observations[pass].anisoMaximum);
        }

        ShotPicture shot;
        ASSERT_TRUE(ReadShot(m_Folder.Path(name), shot));
        ASSERT_EQ(width * factor, shot.width);
        ASSERT_EQ(height * factor, shot.height);
        // What one camera contributes to the expected picture. The clear colours are bytes rounded
        // from the cameras' floats: 0.25 * 255 = 63.75 becomes 64, and 0.5 * 255 = 127.5 becomes
        // 128.
        struct Layer
        {
            const Camera* camera;
            glm::vec4 viewport;
            uint8_t clear[3];
        };
        // Must be listed in depth order, since a later layer overwrites an earlier one just as
        // flat draws over wide.
        const Layer layers[] = {{&wide, glm::vec4(0, 0, width, height), {0, 0, 64}}, {&flat, glm::vec4(width / 2, 0, width / 2, height), {128, 128, 128}}};
        size_t wrong = 0, boxPixels = 0;
        for (int j = 0; j < factor; ++j)
            for (int k = 0; k < factor; ++k)
            {
                // At factor 2 the offsets are -0.5 and 0, at factor 3 they are -0.5, -1/6 and 1/6.
                // Subtracting them from a box's edges below places the box on the pixel grid of
                // that pass.
                const double ox = double(k) / factor - 0.5, oy = double(j) / factor - 0.5;
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                    {
                        uint8_t expected[3] = {0, 0, 0};
                        for (const Layer& layer : layers)
                        {
                            if (x < layer.viewport.x || x >= layer.viewport.x + layer.viewport.z)
                                continue;
                            // The clear wipes whatever the earlier camera left at this pixel,
                            // boxes included. The boxes are then laid over it in draw order, so
                            // the last one covering the pixel wins.
                            std::copy(layer.clear, layer.clear + 3, expected);
                            for (int b = 0; b < 2; ++b)
                            {
                                const ShotRect r = ProjectShotBox(*layer.camera, boxes[b], layer.viewport);
                                // The oracle is only sharp away from pixel edges.
                                for (double edge : {r.x0 - ox, r.x1 - ox, r.y0 - oy, r.y1 - oy})
                                    ASSERT_GT(DistanceToInteger(edge), 1e-3) << "box " << b;
                                // A pixel counts as covered if the box touches any part of it:
                                // edges at 3.2 and 5.4 cover pixels 3, 4 and 5.
                                if (x >= std::floor(r.x0 - ox) && x < std::ceil(r.x1 - ox) && y >= std::floor(r.y0 - oy) && y < std::ceil(r.y1 - oy))
                                {
                                    const ColorRGBAf c = testloop::NodeColor(b);
                                    expected[0] = uint8_t(c.r * 255), expected[1] = uint8_t(c.g * 255), expected[2] = uint8_t(c.b * 255);
                                }
                            }
                        }
                        // Column and row are interleaved by pass, with the row flipped because the
                        // file starts at the top. At factor 2, x = 5 and k = 1 give column 11,
                        // while y = 0 gives row 31 for j = 0 and row 30 for j = 1.
                        const int fileX = x * factor + k, fileY = shot.height - 1 - (y * factor + j);
                        const uint8_t* got = &shot.rgb[(size_t(fileY) * shot.width + fileX) * 3];
                        bool same = true;
                        // One step of difference per channel is allowed, because the expected box
                        // colours are truncated to bytes while the GPU rounds.
                        for (int c = 0; c < 3; ++c)
                            same = same && std::abs(int(got[c]) - int(expected[c])) <= 1;
                        wrong += !same;
                        boxPixels += expected[0] == 255 || expected[1] == 255;
                    }
            }
        EXPECT_EQ(0u, wrong);
        // Ensures that the comparison covered a fair number of box pixels and not just clear
        // colour. The bound grows with the picture: 160 at factor 2 and 360 at factor 3.
        EXPECT_GT(boxPixels, size_t(40 * factor * factor));

        // Everything as it was.
        EXPECT_FLOAT_EQ(0.25f, mipMapped.GetSettings().m_MipBias);
        EXPECT_FLOAT_EQ(0.5f, plain.GetSettings().m_MipBias);
        int minimum = 0, maximum = 0;
        TextureSettings::GetAnisoLimits(minimum, maximum);
        EXPECT_EQ(2, minimum);
        EXPECT_EQ(8, maximum);
        // Both cameras must be back on projections derived from their own settings, so no shifted
        // matrix from the last pass stays behind. These checks sit inside the loop, so the second
        // factor also starts from restored state.
        EXPECT_TRUE(wide.IsImplicitProjection());
        EXPECT_TRUE(flat.IsImplicitProjection());
        EXPECT_EQ(flatViewport, flat.GetNormalizedViewportRect());
    }
    // The limits are process-wide, so they must not stay at this test's values for the tests that
    // run after it.
    TextureSettings::SetAnisoLimits(1, 16);
}

// Every camera refreshes the global times from the clock before it renders:
// the second camera of a frame sees the second the first one's render added.
using CameraFrameGLTest = ScreenshotGLTest;
// The alias gives the same fixture a second suite name, so the suite setup runs again and this
// test gets a device of its own.
TEST_F(CameraFrameGLTest, EachCameraRefreshesTheGlobalShaderTimes)
{
    ContextManager<TimeManager> clock(ManagerContext::kTimeManager);
    clock->SetTime(2.0);
    ASSERT_DOUBLE_EQ(2.0, clock->GetTimeSinceLevelLoad());
    for (float depth : {0.0f, 1.0f})
    {
        Camera& camera = MakeCamera(Vector3f(0, 0, -10));
        camera.SetDepth(depth);
        camera.SetClearFlags(kClearSolidColor);
    }
    int index = -1;
    ASSERT_TRUE(IsVectorBuiltinParam("_Time", &index));
    // Fills the parameter with values that no clock reading here produces, so a camera that fails
    // to refresh it cannot pass by accident.
    GetGfxDevice()->GetBuiltinParamValues().SetVectorParam(static_cast<BuiltinShaderVectorParam>(index), Vector4f(-1, -1, -1, -1));
    s_AdvancedClock = clock.Get();
    RenderFrame();
    GetGfxDevice()->EndFrame();
    // The pointer refers to this test's local clock, so it is set only around the render and
    // cleared before the clock goes out of scope.
    s_AdvancedClock = nullptr;
    ASSERT_EQ(2u, s_Observations.size());
    // The components are t/20, t, 2t and 3t. The first camera sees t = 2, giving 0.1, 2, 4, 6, and
    // the second sees t = 3 after the added second.
    const Vector4f expected[] = {Vector4f(0.1f, 2, 4, 6), Vector4f(0.15f, 3, 6, 9)};
    for (int i = 0; i < 2; ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(expected[i][c], s_Observations[size_t(i)].time[c], 1e-5f) << "camera " << i << " component " << c;
}

// A factor whose picture would be too large is lowered (the frame's end warns).
TEST(ScreenshotSuperSize, FactorsThatDoNotFitAreLowered)
{
    struct Case
    {
        int width, height, factor, expected;
    };
    // The factor falls only as far as needed: 7680 x 4320 at 2 is 15360 wide and accepted, while 3
    // would make it 23040. A side of exactly 16384 still fits, as 8192 at 2 shows, but 32768 does
    // not. A factor of 0 comes back as 0 and is not raised to 1.
    const Case cases[] = {{640, 480, 16, 16}, {7680, 4320, 16, 2}, {16384, 16384, 2, 1}, {8192, 8192, 2, 2}, {3, 2, 1, 1}, {3, 2, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FittingSuperSize(c.width, c.height, c.factor)) << c.width << " x " << c.height << " at " << c.factor;
}
