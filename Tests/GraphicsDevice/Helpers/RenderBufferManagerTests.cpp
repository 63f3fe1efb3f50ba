// The temporary render-texture pool over a small texture store of the test's own:
// the pool sees textures only through the operations the texture code installs.
#include <climits>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Tests/GraphicsDevice/Support/GfxDeviceTestFixture.h"
#include "Tests/Support/LogCapture.h"

namespace RenderBufferManagerTests
{
    // What the pool holds as a RenderTexture* in these tests. It records what was asked at
    // creation and how often it was prepared for reuse, so a test can read back what the pool did
    // to it.
    struct PoolTexture
    {
        int32_t instanceID;
        std::string name;
        RenderTextureDescription description;
        int reuses = 0;
        bool lastDiscard = false;
    };

    // Textures by instance ID; a destroyed one is gone from the map.
    struct PoolTextureStore
    {
        std::map<int32_t, std::unique_ptr<PoolTexture>> live;
        int32_t nextID = 1000;
        // Raised by Destroy alone. A test that erases from the map itself leaves it unchanged,
        // which tells textures the pool destroyed from those that vanished by other means.
        int destroyed = 0;
        bool failCreation = false;
    };
    // Points at the running fixture's store from SetUp to TearDown and is null otherwise, so the
    // operations below must not run outside that span.
    PoolTextureStore* s_Store = nullptr;
    RectInt s_Viewport(0, 0, 1024, 768);

    // The two casts only relabel a pointer: no real RenderTexture exists behind it. Code that
    // reached into one directly, instead of going through the installed operations, would read a
    // PoolTexture as something else.
    PoolTexture* AsPoolTexture(RenderTexture* texture) { return reinterpret_cast<PoolTexture*>(texture); }
    RenderTexture* AsRenderTexture(PoolTexture* texture) { return reinterpret_cast<RenderTexture*>(texture); }

    // Answers with the viewport alone and leaves the other fields of info as they came. It never
    // reports failure; a test that wants no camera uninstalls the query instead.
    class PoolCameraStandIn : public ICurrentCameraQuery
    {
    public:
        bool QueryCurrentCamera(CurrentCameraInfo& info) override
        {
            info.screenViewport = s_Viewport;
            return true;
        }
    };
    PoolCameraStandIn s_PoolCamera;

    // The pool's textures as stand-ins in the store.
    class PoolTextures : public ITemporaryRenderTextures
    {
    public:
        RenderTexture* Create(const RenderTextureDescription& description, const char* name) override
        {
            // A refused creation leaves no trace: neither the map nor the next ID changes.
            if (s_Store->failCreation)
                return nullptr;
            std::unique_ptr<PoolTexture> texture(new PoolTexture());
            // The ID is stepped before use, so the first texture gets 1002 and the next 1004. IDs
            // are not given twice within one store, even after a texture is gone.
            texture->instanceID = s_Store->nextID += 2;
            texture->name = name;
            texture->description = description;
            // Taken before the move below, which leaves the local unique_ptr empty.
            PoolTexture* result = texture.get();
            s_Store->live[result->instanceID] = std::move(texture);
            return AsRenderTexture(result);
        }
        // Null for an ID that is no longer in the map, which is how a texture destroyed behind the
        // pool's back shows itself.
        RenderTexture* Find(int32_t instanceID) override
        {
            auto found = s_Store->live.find(instanceID);
            return found == s_Store->live.end() ? nullptr : AsRenderTexture(found->second.get());
        }
        int32_t GetInstanceID(RenderTexture* texture) override { return AsPoolTexture(texture)->instanceID; }
        void GetDescription(RenderTexture* texture, RenderTextureDescription& description) override { description = AsPoolTexture(texture)->description; }
        void PrepareForReuse(RenderTexture* texture, bool discard) override
        {
            ++AsPoolTexture(texture)->reuses;
            AsPoolTexture(texture)->lastDiscard = discard;
        }
        void Destroy(RenderTexture* texture) override
        {
            ++s_Store->destroyed;
            // Erasing the map entry frees the object, so the caller's pointer dangles from here
            // on.
            s_Store->live.erase(AsPoolTexture(texture)->instanceID);
        }
    };
    PoolTextures s_PoolTextures;

    const RenderTextureFormat kPoolARGB32 = static_cast<RenderTextureFormat>(0);
    const RenderTextureFormat kPoolHalf = static_cast<RenderTextureFormat>(2);
    const RenderTextureFormat kPoolDepth = static_cast<RenderTextureFormat>(1);
    // This value and the HDR one below are used in requests only: the pool replaces them by the
    // device's own default formats, and the description of the texture made holds the resolved
    // format.
    const RenderTextureFormat kPoolDefault = static_cast<RenderTextureFormat>(7);
    const RenderTextureFormat kPoolDefaultHDR = static_cast<RenderTextureFormat>(9);

    class RenderBufferPool : public GfxDeviceTest
    {
    protected:
        // The device, the store and both services are in place before the pool is made. The
        // viewport is a shared global, so it is set back to 1024x768 for each test.
        void SetUp() override
        {
            GfxDeviceTest::SetUp();
            MakeDevice();
            s_Store = &m_Store;
            s_Viewport = RectInt(0, 0, 1024, 768);
            SetTemporaryRenderTextures(&s_PoolTextures);
            SetCurrentCameraQuery(&s_PoolCamera);
            RenderBufferManager::InitRenderBufferManager();
        }
        void TearDown() override
        {
            // The pool goes first, because it destroys its remaining textures through the
            // installed operations, and those still need s_Store.
            RenderBufferManager::CleanupRenderBufferManager();
            SetCurrentCameraQuery(nullptr);
            SetTemporaryRenderTextures(nullptr);
            s_Store = nullptr;
            GfxDeviceTest::TearDown();
        }
        RenderBufferManager& Pool() { return GetRenderBufferManager(); }
        // Shorthand whose defaults make a plain linear 2D request, so a test spells out only what
        // it varies. Mind the order: the depth format comes last here but before the colour format
        // in GetTempBuffer.
        PoolTexture* Get(int width, int height, uint32_t flags = 0, int antiAliasing = 1, RenderTextureReadWrite readWrite = kRTReadWriteLinear,
                         RenderTextureFormat format = kPoolARGB32, DepthBufferFormat depth = kDepthFormat24)
        {
            return AsPoolTexture(Pool().GetTempBuffer(width, height, depth, format, flags, readWrite, antiAliasing));
        }
        void Release(PoolTexture* texture) { Pool().ReleaseTempBuffer(AsRenderTexture(texture)); }

        PoolTextureStore m_Store;
    };
}
using namespace RenderBufferManagerTests;

TEST_F(RenderBufferPool, AReleasedTextureServesTheSameRequestAgainWithItsSettingsReset)
{
    PoolTexture* first = Get(256, 256);
    ASSERT_NE(nullptr, first);
    // The name carries a running number and the size.
    EXPECT_EQ("TempBuffer 1 256x256", first->name);
    EXPECT_EQ(1, Pool().GetTakenCount());
    Release(first);
    EXPECT_EQ(0, Pool().GetTakenCount());
    EXPECT_EQ(1, Pool().GetFreeCount());

    PoolTexture* again = Get(256, 256, kRBDiscardContents);
    EXPECT_EQ(first, again);
    // One, not two: the texture was prepared when it was handed out again, not when it was first
    // created.
    EXPECT_EQ(1, again->reuses);
    EXPECT_TRUE(again->lastDiscard);
    EXPECT_EQ(1, Pool().GetTakenCount());
    EXPECT_EQ(0, Pool().GetFreeCount());
    // Taken textures are never handed out twice.
    PoolTexture* second = Get(256, 256);
    EXPECT_NE(first, second);
    EXPECT_EQ("TempBuffer 2 256x256", second->name);
    EXPECT_EQ(2u, m_Store.live.size());
}

// Each row departs from the base request in one respect. The base texture is free while the other
// request is made, so a comparison that overlooked that respect would hand it out and fail the
// test.
TEST_F(RenderBufferPool, AnyDifferenceInTheDescriptionGetsANewTexture)
{
    struct Case
    {
        const char* what;
        int width, height;
        uint32_t flags;
        int antiAliasing;
        RenderTextureReadWrite readWrite;
        RenderTextureFormat format;
        DepthBufferFormat depth;
    };
    const Case cases[] = {
        {"antialiasing", 128, 128, 0, 2, kRTReadWriteLinear, kPoolARGB32, kDepthFormat24},
        {"read/write mode", 128, 128, 0, 1, kRTReadWriteSRGB, kPoolARGB32, kDepthFormat24},
        {"creation flag", 128, 128, kRBCreateFlag, 1, kRTReadWriteLinear, kPoolARGB32, kDepthFormat24},
        {"colour format", 128, 128, 0, 1, kRTReadWriteLinear, kPoolDepth, kDepthFormat24},
        {"depth format", 128, 128, 0, 1, kRTReadWriteLinear, kPoolARGB32, kDepthFormat16},
        {"size", 128, 64, 0, 1, kRTReadWriteLinear, kPoolARGB32, kDepthFormat24},
        {"dimension", 128, 128, kRBCubemap, 1, kRTReadWriteLinear, kPoolARGB32, kDepthFormat24},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PoolTexture* base = Get(128, 128);
        ASSERT_NE(nullptr, base);
        Release(base);
        PoolTexture* other = Get(c.width, c.height, c.flags, c.antiAliasing, c.readWrite, c.format, c.depth);
        ASSERT_NE(nullptr, other);
        EXPECT_NE(base, other);
        Release(other);
        // The base description still finds its own texture.
        EXPECT_EQ(base, Get(128, 128));
        // Put back so that the next row finds this texture free instead of making a second one
        // like it.
        Release(base);
    }
    // The discard flag is not part of the description.
    PoolTexture* base = Get(128, 128);
    Release(base);
    EXPECT_EQ(base, Get(128, 128, kRBDiscardContents));
}

// Both requests ask for sRGB. The ordinary default format keeps it, while the HDR default drops it
// in the stored description.
TEST_F(RenderBufferPool, DefaultFormatsAreTheDevicesAndTheHDRDefaultIsNeverSRGB)
{
    PoolTexture* ldr = Get(64, 64, 0, 1, kRTReadWriteSRGB, kPoolDefault);
    ASSERT_NE(nullptr, ldr);
    EXPECT_EQ(Device().GetDefaultRTFormat(), ldr->description.colorFormat);
    EXPECT_TRUE(ldr->description.sRGB);
    PoolTexture* hdr = Get(64, 64, 0, 1, kRTReadWriteSRGB, kPoolDefaultHDR);
    ASSERT_NE(nullptr, hdr);
    EXPECT_EQ(Device().GetDefaultHDRRTFormat(), hdr->description.colorFormat);
    EXPECT_FALSE(hdr->description.sRGB);
    // Asked by its own value, the HDR format is not sRGB either, so the two
    // requests share the texture.
    Release(hdr);
    // Matches only because descriptions are compared after resolving: the default HDR request was
    // stored as the device's format, here kPoolHalf, with sRGB off, and this request comes to the
    // same.
    EXPECT_EQ(hdr, Get(64, 64, 0, 1, kRTReadWriteSRGB, kPoolHalf));
    // The first texture is no candidate here: it is still taken, and it is sRGB.
    PoolTexture* linear = Get(64, 64, 0, 1, kRTReadWriteLinear, kPoolARGB32);
    EXPECT_FALSE(linear->description.sRGB);
    EXPECT_EQ(kTexDim2D, linear->description.dimension);
}

// A negative size divides the viewport by its magnitude, rounding down: -2 x -2 gives 1024/2 = 512
// by 768/2 = 384, and -3 gives 1024/3 = 341. Zero stands for the full viewport. One size of zero
// or below puts both under this rule, and a positive partner then also yields the full extent.
// Nothing is released in the loop, so every row gets a texture of its own.
TEST_F(RenderBufferPool, SizesOfZeroOrBelowFollowTheCameraViewport)
{
    struct Case
    {
        int width, height, expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {-2, -2, 512, 384},
        {0, 100, 1024, 768},  // both follow the viewport, also the positive one
        {256, 0, 1024, 768},
        {-3, -1, 341, 768},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        PoolTexture* texture = Get(c.width, c.height);
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(c.expectedWidth, texture->description.width);
        EXPECT_EQ(c.expectedHeight, texture->description.height);
        // The name shows the resolved size, not the one asked for.
        EXPECT_NE(std::string::npos, texture->name.find(std::to_string(c.expectedWidth) + "x" + std::to_string(c.expectedHeight)));
    }
}

// Two kinds of refusal: unsuitable cube maps and sample counts answer null silently, while
// viewport-relative sizes that cannot be resolved also log an error. INT_MIN has no positive
// counterpart in an int, and -2000 would give 1024/2000 = 0 pixels.
TEST_F(RenderBufferPool, ImpossibleRequestsAnswerNullAndCreateNothing)
{
    struct Case
    {
        const char* what;
        int width, height;
        uint32_t flags;
        int antiAliasing;
        bool logged;
    };
    const Case cases[] = {
        {"cube map not a power of two", 100, 100, kRBCubemap, 1, false},
        {"cube map not square", 128, 64, kRBCubemap, 1, false},
        {"cube map following the viewport", 0, 0, kRBCubemap, 1, false},
        {"antialiasing 0", 64, 64, 0, 0, false},
        {"antialiasing 3", 64, 64, 0, 3, false},
        {"antialiasing 16", 64, 64, 0, 16, false},
        {"most negative width", INT_MIN, 64, 0, 1, true},
        {"most negative height", 64, INT_MIN, 0, 1, true},
        {"less than a pixel of the viewport", -2000, -2, 0, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // One capture per row, so an error logged by one request is not counted against the next.
        LogCapture log;
        EXPECT_EQ(nullptr, Get(c.width, c.height, c.flags, c.antiAliasing));
        EXPECT_EQ(c.logged, !log.Errors().empty());
    }
    EXPECT_TRUE(m_Store.live.empty());
    EXPECT_EQ(0, Pool().GetTakenCount());

    // A valid cube map after all the refusals. Its number 1 shows that they did not use up any.
    PoolTexture* cube = Get(128, 128, kRBCubemap);
    ASSERT_NE(nullptr, cube);
    EXPECT_EQ(kTexDimCUBE, cube->description.dimension);
    // The count in the names counts only textures made.
    EXPECT_EQ("TempBuffer 1 128x128", cube->name);
}

TEST_F(RenderBufferPool, AViewportRelativeRequestWithoutACameraIsRefusedWithAnError)
{
    // Takes away the query that SetUp installed; TearDown clearing it again does no harm.
    SetCurrentCameraQuery(nullptr);
    LogCapture log;
    EXPECT_EQ(nullptr, Get(-2, -2));
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_NE(std::string::npos, log.Errors()[0].find("no current camera"));
    EXPECT_TRUE(m_Store.live.empty());
    // Absolute sizes need no camera.
    EXPECT_NE(nullptr, Get(32, 32));
}

// Three kinds of bad release: null is ignored without a word, while a second release of the same
// texture and a texture the pool never made log one error apiece. The free count stays at one, so
// the double release did not list the texture twice.
TEST_F(RenderBufferPool, ReleasingWhatIsNotTakenLogsAnErrorAndChangesNothing)
{
    PoolTexture* texture = Get(64, 64);
    PoolTexture stranger;
    // Below every ID the store gives out, so it cannot be mistaken for a pooled texture.
    stranger.instanceID = 7;
    LogCapture log;
    Release(nullptr);
    EXPECT_TRUE(log.Errors().empty());
    Release(texture);
    Release(texture);
    Release(&stranger);
    ASSERT_EQ(2u, log.Errors().size());
    for (const std::string& error : log.Errors())
        EXPECT_NE(std::string::npos, error.find("Attempting to release RenderTexture that were not gotten as a temp buffer"));
    EXPECT_EQ(1, Pool().GetFreeCount());
    EXPECT_EQ(0, Pool().GetTakenCount());
}

TEST_F(RenderBufferPool, FreeTexturesAreReusedOldestFirstAndCollectedWhenTooOld)
{
    // With nothing to collect, each call just advances the frame counter by one, which makes the
    // release stamps below start from 10.
    for (int i = 0; i < 10; ++i)
        Pool().GarbageCollect(15);
    ASSERT_EQ(10u, Pool().GetFrameCounter());
    PoolTexture* older = Get(64, 64);
    PoolTexture* newer = Get(64, 64);
    Release(older);
    Pool().GarbageCollect(15);
    Release(newer);
    // Both are free and fit equally well; the one released at stamp 10 comes before the one
    // released at 11.
    EXPECT_EQ(older, Get(64, 64));
    Release(older);  // now released after newer, at stamp 11
    EXPECT_EQ(newer, Get(64, 64));
    Release(newer);  // stamp 11 too

    // Released at stamp 11: alive while the counter is at most 26.
    while (Pool().GetFrameCounter() < 26)
        Pool().GarbageCollect(15);
    EXPECT_EQ(2, Pool().GetFreeCount());
    EXPECT_EQ(0, m_Store.destroyed);
    // At 26 the two were 15 frames old, which is still within the limit. This call takes the
    // counter to 27, an age of 16, and both go.
    Pool().GarbageCollect(15);
    EXPECT_EQ(0, Pool().GetFreeCount());
    EXPECT_EQ(2, m_Store.destroyed);
    EXPECT_TRUE(m_Store.live.empty());

    // After a level load every free texture goes; taken ones stay.
    PoolTexture* kept = Get(64, 64);
    Release(Get(32, 32));
    // With a limit of 0 even a texture released in the current frame goes at the next collection.
    Pool().GarbageCollect(0);
    EXPECT_EQ(0, Pool().GetFreeCount());
    EXPECT_EQ(1u, m_Store.live.count(kept->instanceID));
}

TEST_F(RenderBufferPool, TexturesDestroyedElsewhereAreSkippedAndCleanupDestroysTheRest)
{
    PoolTexture* gone = Get(64, 64);
    // Copied now, because erasing the store's entry below frees the object that gone points to.
    const int32_t goneID = gone->instanceID;
    Release(gone);
    m_Store.live.erase(goneID);
    PoolTexture* fresh = Get(64, 64);
    ASSERT_NE(nullptr, fresh);
    EXPECT_NE(goneID, fresh->instanceID);
    // The entry of the vanished texture is passed over by the search but stays in the free list
    // until the next collection, which drops it without calling Destroy.
    EXPECT_EQ(1, Pool().GetFreeCount());
    Pool().GarbageCollect(0);
    EXPECT_EQ(0, Pool().GetFreeCount());
    EXPECT_EQ(0, m_Store.destroyed);

    Release(Get(8, 8));
    // One texture is taken and one is free at this point, hence two destroyed. The pool itself
    // remains usable, as the request further down shows.
    Pool().Cleanup();
    EXPECT_EQ(2, m_Store.destroyed);
    EXPECT_TRUE(m_Store.live.empty());
    EXPECT_EQ(0, Pool().GetTakenCount());
    EXPECT_EQ(0, Pool().GetFreeCount());

    // A texture that could not be had at all answers null and is not taken.
    m_Store.failCreation = true;
    // A failed creation must not leave an entry behind, or the taken count would never return to
    // zero.
    EXPECT_EQ(nullptr, Get(8, 8));
    EXPECT_EQ(0, Pool().GetTakenCount());
}

// Freeing the pool destroys what it still holds, taken and free, and a pool
// made afterwards starts empty.
TEST_F(RenderBufferPool, FreeingThePoolDestroysItsTextures)
{
    PoolTexture* taken = Get(64, 64);
    ASSERT_NE(nullptr, taken);
    Release(Get(32, 32));
    ASSERT_EQ(2u, m_Store.live.size());
    // Frees the pool object itself, unlike Cleanup, which only empties it; the global pointer is
    // null until the next Init.
    RenderBufferManager::CleanupRenderBufferManager();
    EXPECT_EQ(nullptr, GetRenderBufferManagerPtr());
    EXPECT_EQ(2, m_Store.destroyed);
    EXPECT_TRUE(m_Store.live.empty());
    // The new pool is also the one that TearDown frees.
    RenderBufferManager::InitRenderBufferManager();
    EXPECT_EQ(0, Pool().GetTakenCount());
    EXPECT_EQ(0, Pool().GetFreeCount());
}
