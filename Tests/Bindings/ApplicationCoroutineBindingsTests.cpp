// Application's identity, level loading, user authorisation and screenshots as
// scripts call them, and the managed Coroutine handing its record back from the
// collector's thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Camera/Screenshot/ScreenshotQueue.h"
#include "Runtime/Core/Misc/ApplicationInfo.h"
#include "Runtime/Core/Misc/AsyncOperation.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/UserAuthorization.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Files/File.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Scripts/Coroutine.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/SceneManager.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
MonoObject* AppBoxedInt(int value)
{
    return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value);
}

MonoObject* AppBoxedBool(bool value)
{
    MonoBoolean byte = value ? 1 : 0;
    return mono_value_box(mono_domain_get(), mono_get_boolean_class(), &byte);
}

MonoObject* AppText(const std::string& text)
{
    return reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text.c_str()));
}
}  // namespace

class ApplicationBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }
};

// The identity comes from the bundle's Info.plist, read once and cached.
TEST_F(ApplicationBindings, VersionAndBundleIdentifierComeFromTheBundle)
{
    TemporaryFolder folder("app-identity");
    std::ofstream(folder.Path("Info.plist"))
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>org.example.probe</string>"
           "<key>CFBundleShortVersionString</key><string>2.5.1</string>"
           "</dict></plist>\n";
    ApplicationInfo& info = GetApplicationInfo();
    std::string oldPath = info.GetInfoPlistPath();
    info.SetInfoPlistPath(folder.Path("Info.plist"));
    info.SetVersion("");
    info.SetBundleIdentifier("");
    EXPECT_EQ("2.5.1|org.example.probe", CallProbe("Identity"));

    // A data folder without an Info.plist: the player settings name the game.
    info.SetInfoPlistPath(folder.Path("missing.plist"));
    info.SetVersion("");
    info.SetBundleIdentifier("");
    EXPECT_EQ("|", CallProbe("Identity"));
    PlayerSettings* settings = static_cast<PlayerSettings*>(Object::Produce(kPlayerSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    settings->bundleVersion = "0.9";
    settings->bundleIdentifier = "org.example.settings";
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
    EXPECT_EQ("0.9|org.example.settings", CallProbe("Identity"));
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
    DestroySingleObject(settings);

    info.SetInfoPlistPath(oldPath);
    info.SetVersion("");
    info.SetBundleIdentifier("");
}

namespace
{
class AppRecordedOperation : public AsyncOperation
{
public:
    bool IsDone() override { return false; }
    float GetProgress() override { return 0.0f; }
};

// Stands for the loading pipeline: records what the scene manager asks of it.
class AppRecordingLoader : public ISceneLoadingHost
{
public:
    AsyncOperation* CreateLoadSceneOperation(VezodScene&, const std::string& path, SceneManager::LoadingMode mode,
                                             bool mustCompleteNextFrame) override
    {
        AsyncOperation* operation = new AppRecordedOperation();
        calls.push_back(Format("load %s %d %d", path.c_str(), static_cast<int>(mode), mustCompleteNextFrame ? 1 : 0));
        created.push_back(operation);
        return operation;
    }
    void AddToQueue(AsyncOperation& operation) override
    {
        operation.Retain();
        queue.push_back(&operation);
    }
    void WaitForAllAsyncOperationsToComplete() override
    {
        for (AsyncOperation* operation : queue)
            operation->Release();
        queue.clear();
    }
    AsyncOperation* CreateUnloadUnusedAssetsOperation(bool) override { return new AppRecordedOperation(); }
    bool HasMemoryOrCachedSerializedFile(const std::string&) override { return false; }

    std::vector<std::string> calls;
    std::vector<AsyncOperation*> created;
    std::vector<AsyncOperation*> queue;
};

class AppSceneDirectory : public ISceneDirectory
{
public:
    std::string GetAssetBundleScenePath(const std::string&) override { return std::string(); }
    int GetSceneIndex(const std::string& name) override
    {
        for (size_t i = 0; i < scenes.size(); ++i)
        {
            if (scenes[i].first == name)
                return static_cast<int>(i);
        }
        return -1;
    }
    std::string GetScenePathName(int index) override
    {
        return index >= 0 && index < static_cast<int>(scenes.size()) ? scenes[index].second : std::string();
    }

    std::vector<std::pair<std::string, std::string>> scenes = {
        {"Title", "Assets/Title.scene"}, {"Arena", "Assets/Arena.scene"}, {"Cellar", "Assets/Cellar.scene"}};
};

std::string AppPointerText(const void* pointer)
{
    return Format("%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)));
}
}  // namespace

class ApplicationLevelBindings : public ApplicationBindings
{
protected:
    void SetUp() override
    {
        StaticInitializeSceneManager();
        ASSERT_EQ(0, GetSceneManager().GetSceneCount());
        SetSceneLoadingHost(&m_Loader);
        SetSceneDirectory(&m_Directory);
    }
    void TearDown() override
    {
        m_Loader.WaitForAllAsyncOperationsToComplete();
        // Loads still running keep their records: finish them, then forget all.
        SceneManager& manager = GetSceneManager();
        for (int i = 0; i < manager.GetSceneCount(); ++i)
        {
            if (!manager.GetSceneAt(i)->IsLoaded())
                Integrate(manager.GetSceneAt(i)->GetPath().c_str());
        }
        manager.UnloadAllScenesWithoutDestroyingGameObjects();
        EXPECT_EQ(0, manager.GetSceneCount());
        SetSceneLoadingHost(nullptr);
        SetSceneDirectory(nullptr);
    }

    void Integrate(const char* path)
    {
        SceneManager& manager = GetSceneManager();
        manager.BeginIntegrateMainThread(manager.FindSceneByPath(path));
        manager.EndIntegrateMainThread();
    }

    AppRecordingLoader m_Loader;
    AppSceneDirectory m_Directory;
};

// A load by name or by index resolves the scene and its shared assets, queues
// an additive load and hands the script the engine's operation.
TEST_F(ApplicationLevelBindings, LoadLevelAsyncQueuesTheResolvedSceneAndWrapsItsOperation)
{
    std::string byName = CallProbe("LoadLevel", AppText("Arena"), AppBoxedInt(-1));
    std::string byIndex = CallProbe("LoadLevel", AppText(""), AppBoxedInt(2));
    ASSERT_EQ(2u, m_Loader.created.size());
    EXPECT_EQ(AppPointerText(m_Loader.created[0]), byName);
    EXPECT_EQ(AppPointerText(m_Loader.created[1]), byIndex);
    EXPECT_EQ((std::vector<std::string>{"load Assets/Arena.scene 1 1", "load Assets/Cellar.scene 1 1"}), m_Loader.calls);
    EXPECT_EQ(1, GetSceneManager().FindSceneByPath("Assets/Arena.scene")->GetBuildIndex());
}

TEST_F(ApplicationLevelBindings, UnknownLevelsAreReportedAndGiveNullOrFalse)
{
    struct Case
    {
        const char* probe;
        const char* name;
        int index;
        const char* result;
        const char* message;
    };
    const Case cases[] = {
        {"LoadLevel", "Nowhere", -1, "null", "Scene 'Nowhere' (-1) couldn't be loaded because it has not been added to the build settings"},
        {"LoadLevel", "", 7, "null", "Scene '' (7) couldn't be loaded"},
        {"UnloadLevel", "Nowhere", -1, "False", "Scene 'Nowhere' (-1) couldn't be loaded"},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        EXPECT_EQ(c.result, CallProbe(c.probe, AppText(c.name), AppBoxedInt(c.index))) << c.probe << " " << c.name;
        ASSERT_EQ(1u, capture.Errors().size()) << c.probe << " " << c.name;
        EXPECT_NE(std::string::npos, capture.Errors()[0].find(c.message)) << capture.Errors()[0];
    }
    EXPECT_TRUE(m_Loader.calls.empty());
}

// Only a loaded scene that is not the first one can be unloaded.
TEST_F(ApplicationLevelBindings, UnloadLevelRefusesScenesNotLoadedAndTheFirstScene)
{
    CallProbe("LoadLevel", AppText("Arena"), AppBoxedInt(-1));
    CallProbe("LoadLevel", AppText("Cellar"), AppBoxedInt(-1));
    EXPECT_EQ("False", CallProbe("UnloadLevel", AppText("Title"), AppBoxedInt(-1)));
    Integrate("Assets/Arena.scene");
    Integrate("Assets/Cellar.scene");
    EXPECT_EQ("True", CallProbe("UnloadLevel", AppText(""), AppBoxedInt(2)));
    EXPECT_EQ(nullptr, GetSceneManager().FindSceneByPath("Assets/Cellar.scene"));
    LogCapture capture;
    EXPECT_EQ("False", CallProbe("UnloadLevel", AppText("Arena"), AppBoxedInt(-1)));
    EXPECT_TRUE(capture.Contains("Unloading the first loaded scene")) << capture.Console();
    EXPECT_NE(nullptr, GetSceneManager().FindSceneByPath("Assets/Arena.scene"));
}

// Without a permission back-end both devices start granted; other modes wait
// for a reply, and a second request meanwhile is refused but still answered.
TEST_F(ApplicationBindings, UserAuthorisationGrantsAnswersAndRefusesASecondRequest)
{
    UserAuthorizationManager& manager = GetUserAuthorizationManager();
    manager.Reset();
    // request returned, pending mode, granted before the reply, granted after, pending after, mode 0 granted
    EXPECT_EQ("True,0,True,True,0,True", CallProbe("Authorise", AppBoxedInt(3), nullptr));
    EXPECT_EQ("True,4,False,True,0,True", CallProbe("Authorise", AppBoxedInt(4), AppBoxedBool(true)));
    EXPECT_EQ("True,8,False,False,0,True", CallProbe("Authorise", AppBoxedInt(8), AppBoxedBool(false)));

    EXPECT_EQ("True,16,False,False,16,True", CallProbe("Authorise", AppBoxedInt(16), nullptr));
    {
        LogCapture capture;
        EXPECT_EQ("True,16,False,False,16,True", CallProbe("Authorise", AppBoxedInt(32), nullptr));
        ASSERT_EQ(1u, capture.Errors().size());
        EXPECT_EQ("A RequestUserAuthorization is already pending.", capture.Errors()[0]);
    }
    manager.Reset();
}

namespace
{
struct AppPixels
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // top row first
    bool fileHasAlpha = false;
};

bool AppReadPNG(const std::string& path, AppPixels& out)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    out.fileHasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
}

// A 3 x 2 back buffer, bottom row first as the device reads it, with alpha 0.
bool AppReadBackBuffer(int width, int height, uint8_t* rgba)
{
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            uint8_t* pixel = rgba + (static_cast<size_t>(y) * width + x) * 4;
            pixel[0] = static_cast<uint8_t>(x * 100);
            pixel[1] = static_cast<uint8_t>(y * 200);
            pixel[2] = 7;
            pixel[3] = 0;
        }
    }
    return true;
}

bool AppExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}
}  // namespace

// The game's folders, a folder outside both and a link from the game's folder to it.
class ApplicationScreenshotBindings : public ApplicationBindings
{
protected:
    ApplicationScreenshotBindings()
        : m_Root("app-shots"), m_Data("XDG_DATA_HOME", m_Root.Path("data")), m_Cache("XDG_CACHE_HOME", m_Root.Path("cache"))
    {
    }
    void SetUp() override
    {
        for (const char* name : {"game", "game/sub", "outside", "data"})
            ASSERT_EQ(0, mkdir(m_Root.Path(name).c_str(), 0755));
        ASSERT_EQ(0, symlink(m_Root.Path("outside").c_str(), m_Root.Path("game/escape").c_str()));
        m_OldCurrent = File::GetCurrentDirectory();
        File::SetCurrentDirectory(m_Root.Path("game"));
        GetApplicationInfo().SetBundleIdentifier("org.example.shots");
        ClearQueuedScreenshot();
    }
    void TearDown() override
    {
        ClearQueuedScreenshot();
        GetApplicationInfo().SetBundleIdentifier("");
        File::SetCurrentDirectory(m_OldCurrent);
    }

    // What the call queued: the path and the factor, or "refused".
    std::string Queue(const std::string& name, int superSize)
    {
        ClearQueuedScreenshot();
        CallProbe("Screenshot", AppText(name), AppBoxedInt(superSize));
        const QueuedScreenshot* shot = GetQueuedScreenshot();
        return shot != nullptr ? Format("%s %d", shot->path.c_str(), shot->superSize) : std::string("refused");
    }

    TemporaryFolder m_Root;
    ScopedEnvironmentVariable m_Data;
    ScopedEnvironmentVariable m_Cache;
    std::string m_OldCurrent;
};

TEST_F(ApplicationScreenshotBindings, OnlyFilesBelowTheGameFoldersAreQueued)
{
    std::string game = m_Root.Path("game");
    std::string persistent = m_Root.Path("data/org.example.shots");
    struct Case
    {
        std::string name;
        int superSize;
        std::string expected;
    };
    const Case cases[] = {
        {"shot.png", 2, game + "/shot.png 2"},
        {"sub/../inside.png", 0, game + "/inside.png 0"},
        {"sub/big.png", 20, game + "/sub/big.png 16"},
        {"small.png", -3, game + "/small.png 0"},
        {persistent + "/saved.png", 1, persistent + "/saved.png 1"},
        {"../x.png", 1, "refused"},
        {"sub/../../x.png", 1, "refused"},
        {m_Root.Path("outside/abs.png"), 1, "refused"},
        {"/etc/vezod-shot.png", 1, "refused"},
        {"escape/y.png", 1, "refused"},
        {"missing/z.png", 1, "refused"},
        {"", 1, "refused"},
        {"..", 1, "refused"},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        EXPECT_EQ(c.expected, Queue(c.name, c.superSize)) << c.name;
        bool refused = c.expected == "refused";
        EXPECT_EQ(refused ? 1u : 0u, capture.Errors().size()) << c.name;
        if (refused && !capture.Errors().empty())
        {
            EXPECT_NE(std::string::npos, capture.Errors()[0].find("is refused")) << capture.Errors()[0];
        }
    }
}

// The queued shot is written at the end of the frame as an opaque PNG, top row
// first; a link planted at the name after the call is not followed.
TEST_F(ApplicationScreenshotBindings, TheQueuedShotIsWrittenAsAnOpaquePNGAndLinksAreNotFollowed)
{
    EXPECT_FALSE(WriteQueuedScreenshot(3, 2, &AppReadBackBuffer));  // nothing queued
    ASSERT_NE("refused", Queue("shot.png", 1));
    ASSERT_TRUE(WriteQueuedScreenshot(3, 2, &AppReadBackBuffer));
    EXPECT_EQ(nullptr, GetQueuedScreenshot());
    // The writer thread encodes the file; shutdown waits for it the same way.
    FinishAllCaptureScreenshot();
    AppPixels pixels;
    ASSERT_TRUE(AppReadPNG(m_Root.Path("game/shot.png"), pixels));
    EXPECT_FALSE(pixels.fileHasAlpha);   // RGB: the back buffer's alpha is dropped
    ASSERT_EQ(3, pixels.width);
    ASSERT_EQ(2, pixels.height);
    const uint8_t expected[] = {0, 200, 7, 255, 100, 200, 7, 255, 200, 200, 7, 255, 0, 0, 7, 255, 100, 0, 7, 255, 200, 0, 7, 255};
    EXPECT_EQ(std::vector<uint8_t>(expected, expected + sizeof(expected)), pixels.rgba);

    ASSERT_NE("refused", Queue("planted.png", 1));
    ASSERT_EQ(0, symlink(m_Root.Path("outside/target.png").c_str(), m_Root.Path("game/planted.png").c_str()));
    {
        LogCapture capture;
        EXPECT_FALSE(WriteQueuedScreenshot(3, 2, &AppReadBackBuffer));
        EXPECT_EQ(std::vector<std::string>{"Failed to store screen shot"}, capture.Errors());
    }
    EXPECT_FALSE(AppExists(m_Root.Path("outside/target.png")));
}

// The writer's job: a file that takes no bytes (a full disk) is reported and
// the record says nothing was stored; a good one gets the picture without
// its alpha.
TEST_F(ApplicationScreenshotBindings, TheWriterJobReportsAFileItCouldNotStore)
{
    struct Case
    {
        std::string path;
        bool stored;
    };
    const Case cases[] = {{"/dev/full", false}, {m_Root.Path("game/job.png"), true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        ScreenshotWriteJob* job = VEZOD_NEW(ScreenshotWriteJob, kMemDefault)();
        job->path = c.path;
        job->image.SetImage(3, 2, kTexFormatRGBA32, true);
        ASSERT_TRUE(AppReadBackBuffer(3, 2, job->image.GetImageData()));
        job->file = OpenScreenshotFile(c.path);
        ASSERT_NE(nullptr, job->file);
        bool stored = !c.stored;
        job->stored = &stored;
        LogCapture capture;
        EXPECT_EQ(nullptr, WriteImageAsyncThread(job));
        EXPECT_EQ(c.stored, stored);
        EXPECT_EQ(c.stored ? std::vector<std::string>() : std::vector<std::string>{"Failed to store screen shot"}, capture.Errors());
    }
    AppPixels pixels;
    ASSERT_TRUE(AppReadPNG(m_Root.Path("game/job.png"), pixels));
    EXPECT_FALSE(pixels.fileHasAlpha);
    EXPECT_EQ(200, pixels.rgba[1]);   // top row first
}

// The finalizer runs on the collector's thread: it only queues the release, and
// the records are freed when the main thread takes the queue.
TEST_F(ApplicationBindings, DroppedCoroutinesAreFreedOnTheMainThreadAfterTheirFinalizers)
{
    Vezod::GameObject& gameObject = NewProbeObject("Coroutines");
    MonoObject* probe = Scripting::ScriptingWrapperFor(gameObject.GetComponentPtrAtIndex(1));
    Coroutine::ReleaseQueuedCoroutines();
    int before = Coroutine::GetLiveCount();
    const int count = 20;
    EXPECT_EQ("", CallProbe("DropCoroutines", probe, AppBoxedInt(count)));
    // Stopped, but kept while their managed objects may still be reachable. A
    // collection while they were being made (the collector-stress run forces
    // them) may already have queued some, and making the next coroutine takes
    // the queue, so some may be gone already.
    const int afterDrop = Coroutine::GetLiveCount();
    EXPECT_LE(afterDrop, before + count);
    EXPECT_EQ("", CallProbe("CollectGarbage"));
    // The finalizers only queued their releases: nothing is freed off the main thread.
    EXPECT_EQ(afterDrop, Coroutine::GetLiveCount());
    int released = Coroutine::ReleaseQueuedCoroutines();
    EXPECT_EQ(afterDrop - released, Coroutine::GetLiveCount());
    // The collector scans stacks conservatively: a stray word may keep one alive.
    EXPECT_LE(Coroutine::GetLiveCount(), before + 2);
    EXPECT_EQ(0, Coroutine::ReleaseQueuedCoroutines());
    Scripting::DestroyObjectFromScriptingImmediate(&gameObject);
}

namespace
{
// A device whose back buffer holds the pattern above.
class AppPatternDevice : public PlayerGfxDevice
{
public:
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba) override
    {
        reads.push_back(Format("%d %d %d %d", left, bottom, width, height));
        return !fail && AppReadBackBuffer(width, height, rgba);
    }
    std::vector<std::string> reads;
    bool fail = false;
};

}  // namespace

// The frame's end reads the whole screen from the main device and writes the
// file; a frame with nothing queued reads nothing.
TEST_F(ApplicationScreenshotBindings, TheFrameEndReadsTheScreenAndWritesTheQueuedShot)
{
    bool ownScreen = GetScreenManagerPtr() == nullptr;
    if (ownScreen)
        InitScreenManager();
    ScreenManager& screen = GetScreenManager();
    int oldWidth = screen.GetWidth();
    int oldHeight = screen.GetHeight();
    ASSERT_TRUE(screen.SetResolutionImmediate(3, 2, false, 0));
    AppPatternDevice device;
    CaptureQueuedScreenshot(&device);
    EXPECT_TRUE(device.reads.empty());
    ASSERT_NE("refused", Queue("frame.png", 0));
    CaptureQueuedScreenshot(&device);
    EXPECT_EQ(std::vector<std::string>{"0 0 3 2"}, device.reads);
    FinishAllCaptureScreenshot();
    AppPixels pixels;
    ASSERT_TRUE(AppReadPNG(m_Root.Path("game/frame.png"), pixels));
    EXPECT_EQ(3, pixels.width);
    EXPECT_EQ(2, pixels.height);
    EXPECT_EQ(nullptr, GetQueuedScreenshot());
    // A failed read-back is reported and drops the request: the next frame
    // does not try again.
    device.fail = true;
    device.reads.clear();
    ASSERT_NE("refused", Queue("failed.png", 0));
    {
        LogCapture capture;
        CaptureQueuedScreenshot(&device);
        EXPECT_EQ(std::vector<std::string>{"Failed to capture screen shot"}, capture.Errors());
    }
    EXPECT_EQ(nullptr, GetQueuedScreenshot());
    CaptureQueuedScreenshot(&device);
    EXPECT_EQ(1u, device.reads.size());
    EXPECT_FALSE(AppExists(m_Root.Path("game/failed.png")));
    if (ownScreen)
        ReleaseScreenManager();
    else
        screen.SetResolutionImmediate(oldWidth, oldHeight, false, 0);
}

// An immediate capture reads the rectangle and writes the file before it
// returns, under the same rule for names as a queued one.
TEST_F(ApplicationScreenshotBindings, AnImmediateCaptureWritesTheRectangleAtOnce)
{
    AppPatternDevice device;
    ASSERT_TRUE(CaptureScreenshotImmediate(device, "now.png", 1, 0, 3, 2));
    EXPECT_EQ(std::vector<std::string>{"1 0 3 2"}, device.reads);
    AppPixels pixels;
    ASSERT_TRUE(AppReadPNG(m_Root.Path("game/now.png"), pixels));
    EXPECT_EQ(3, pixels.width);
    EXPECT_FALSE(pixels.fileHasAlpha);
    EXPECT_EQ(0, pixels.rgba[0]);     // top row first: x 0, y 1 of the pattern
    EXPECT_EQ(200, pixels.rgba[1]);

    struct Case
    {
        const char* name;
        bool fail;
        int width;
    };
    const Case refused[] = {{"escape/out.png", false, 3}, {"../outside/out.png", false, 3}, {"broken.png", true, 3}, {"empty.png", false, 0}};
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        device.fail = c.fail;
        EXPECT_FALSE(CaptureScreenshotImmediate(device, c.name, 0, 0, c.width, 2));
        EXPECT_EQ(1u, capture.Errors().size());
    }
    EXPECT_FALSE(AppExists(m_Root.Path("outside/out.png")));
    EXPECT_FALSE(AppExists(m_Root.Path("game/broken.png")));
}
